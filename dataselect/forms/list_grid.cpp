/*
 * Turns a table view into a read-only row picker and builds the small widgets around it. A key
 * press goes from the grid to the dialog's callbacks: Enter becomes the same choice as a
 * double-click, another key is offered to KeyDownHook, and what the hook declines falls to Qt's
 * own handling. The search box and its timer work as a pair that ShowIncSearch and EndIncSearch
 * change together, with the timer's interval as the state kept between keys. UseModel must run
 * before ConnectListGrid, which needs the selection model that comes with the model.
 */
#include "dataselect/forms/list_grid.h"

#include "db/common/appinfo.h"
#include "ui/key_controls.h"
#include "ui/progress_dialog.h"
#include "ui/xplbutton.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

// ---- grid ----

TSentakuGrid::TSentakuGrid(QWidget* parent) : QTableView(parent)
{
    // Tab and Shift+Tab go on to the dialog's other controls, not to the next cell.
    setTabKeyNavigation(false);
}

void TSentakuGrid::UseModel(QAbstractItemModel* model)
{
    // setModel gives the view a new selection model, so the row-change connection made in
    // ConnectListGrid does not follow a later call of UseModel.
    setModel(model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
}

void TSentakuGrid::keyPressEvent(QKeyEvent* e)
{
    // Tested before the hook, so KeyDownHook never sees Enter. Accepting the event keeps it from
    // going on to the parent dialog.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        emit enterPressed();
        return;
    }
    // The hook may be unset, and calling an empty std::function would throw.
    if (KeyDownHook && KeyDownHook(e)) {
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void ConnectListGrid(TSentakuGrid* grid, QObject* context, TListGridEvents events)
{
    grid->KeyDownHook = std::move(events.KeyDown);
    // Choose is copied because two connections need it; the other callbacks are moved out of
    // events, which belongs to this call. With context as the receiver, the connections end when
    // the dialog is destroyed.
    QObject::connect(grid, &TSentakuGrid::enterPressed, context, [choose = events.Choose] { choose(); });
    QObject::connect(grid, &QTableView::doubleClicked, context, [choose = events.Choose](const QModelIndex&) { choose(); });
    QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, context,
                     [click = std::move(events.HeaderClick)](int column) { click(column); });
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, context,
                     [changed = std::move(events.RowChanged)](const QModelIndex& now, const QModelIndex&) {
                         changed(now.isValid() ? now.row() : -1);
                     });
}

// ---- buttons ----

QWidget* MakeKeyBar(QWidget* owner, const char* const (&captions)[skCount], bool clickKeepsFocus,
                    std::array<TxPlButton*, skCount>& keys)
{
    auto* panel = new QWidget(owner);
    panel->setGeometry(0, 520, 992, 44);
    for (int k = 0; k < skCount; ++k) {
        auto* b = new TxPlButton(panel);
        // Buttons are 90 wide at a pitch of 94: k 0 stands at 8, k 1 at 102. F12 leaves this
        // series and stands at 892, whatever its index.
        const int x = k == skF12 ? 992 - 8 - 92 : 8 + k * 94;
        b->setGeometry(x, 8, 90, 28);
        b->CaptionA().SetCaption(QString::fromUtf8(captions[k]));
        b->SetTabStop(false);
        if (clickKeepsFocus) b->SetHasFocus(false);
        keys[static_cast<std::size_t>(k)] = b;
    }
    return panel;
}

QToolButton* MakeToolButton(QWidget* owner, const char* caption, int x, bool enabled)
{
    auto* b = new QToolButton(owner);
    b->setText(QString::fromUtf8(caption));
    b->setGeometry(x, 8, 70, 24);
    b->setEnabled(enabled);
    return b;
}

// ---- incremental search ----

TxEdit* MakeIncSearchBox(QWidget* parent)
{
    auto* box = new TxEdit(parent);
    box->setReadOnly(true);
    box->setMaxLength(static_cast<int>(kIncSearchShown));
    QFont bold = box->font();
    bold.setBold(true);
    box->setFont(bold);
    box->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: palette(highlight); }"));
    box->setGeometry(0, 0, 90, 22);
    box->hide();
    return box;
}

// The timer repeats, so tick comes again at each interval until EndIncSearch stops it.
QTimer* MakeIncSearchTimer(QObject* owner, std::function<void()> tick)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, owner, [tick = std::move(tick)] { tick(); });
    return timer;
}

void ShowIncSearch(TxEdit* box, QTimer* timer, const QPoint& at, const std::string& text)
{
    box->move(at);
    box->setText(Q(text));
    box->show();
    box->raise();
    // The next interval is worked out from the present one, so it must be read before it is
    // replaced. start() on a running timer begins the wait anew, which puts off the tick with each
    // further key.
    timer->setInterval(IncSearchNextInterval(timer->interval()));
    timer->start();
}

void EndIncSearch(TxEdit* box, QTimer* timer)
{
    timer->stop();
    // Without this the next search would go on from the last interval of this one.
    timer->setInterval(0);
    box->clear();
    box->hide();
}

// ---- the list update ----

void RunListUpdate(QWidget* owner, const std::function<void(TxAnimeProgressDialog&)>& job)
{
    TxAnimeProgressDialog progress(owner);
    progress.SetCaption(QStringLiteral("更新中"));
    progress.SetInfoLabel(QStringLiteral("データリストの更新中…"));
    progress.SetAviFile(Q(SystemDef.ExeFolder + "/progress.avi"));
    progress.SetCancelBtnShow(true);
    // The lambda holds references to a local and to the caller's job, so it must not run after
    // this function has returned.
    progress.OnShow = [&](QWidget*) { job(progress); };
    // The progress window ends itself when the job returns; it is closed
    // after Execute, never from inside the job.
    progress.Execute(owner);
    progress.CloseDialog();
    owner->activateWindow();
    owner->raise();
}

// ---- pictures ----

namespace {

QPixmap CloudPixmap(bool on, bool outlined)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QPainterPath cloud;
    cloud.addEllipse(1, 6, 8, 7);
    cloud.addEllipse(5, 3, 8, 9);
    cloud.addEllipse(8, 6, 7, 7);
    cloud = cloud.simplified();
    // On the (blue) selection colour the mark has a white outline and the
    // mark that is on is white itself.
    if (outlined) g.strokePath(cloud, QPen(Qt::white, 2.0));
    // Filled after the stroke: the fill covers the inner half of the 2 wide pen line and leaves a
    // white rim outside the shape.
    const QColor fill = on ? (outlined ? QColor(Qt::white) : QColor(60, 140, 230)) : QColor(200, 200, 200);
    g.fillPath(cloud, fill);
    return p;
}

}  // namespace

QPixmap CloudPicture(bool on) { return CloudPixmap(on, false); }

QIcon CloudIcon(bool on)
{
    QIcon icon;
    icon.addPixmap(CloudPixmap(on, false), QIcon::Normal);
    icon.addPixmap(CloudPixmap(on, true), QIcon::Selected);
    return icon;
}
