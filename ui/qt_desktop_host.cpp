/*
 * Carries out desktop requests on Qt widgets, and only on the user-interface thread: elsewhere the
 * window calls do nothing, the choosers return false and the metrics come from the base class,
 * while RunOffWindow is passed on without that test. Handles become widgets through WidgetOf, so a
 * handle that is no widget of this process is ignored. A save request runs from SaveDialog through
 * RunSaveDialog and BuildSaveDialog to QtFileFilter, and the chosen path and filter travel back in
 * the spec. The choosers write to the caller's variables only after the operator has accepted, so
 * a cancelled dialog leaves them as they were.
 */
#include "ui/qt_desktop_host.h"
#include "ui/japanese_qt_texts.h"
#include "ui/off_window.h"

#include "platform/dialogs.h"
#include "ui/qt_convert.h"
#include "ui/sdi.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include <netdb.h>
#include <sys/socket.h>

namespace {

// True when the name resolves to at least one address.
bool Resolves(const std::string& name)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // The lookup is synchronous, so the caller waits until the resolver answers. A numeric address
    // passes too, and with AF_UNSPEC either IPv4 or IPv6 will do. The list is set only on success,
    // which is why the failing path has nothing to free.
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0) return false;
    ::freeaddrinfo(list);
    return true;
}

// qApp is null until the application object exists, so an early call counts as being off the
// thread.
bool OnGuiThread() { return qApp && QThread::currentThread() == qApp->thread(); }

QWidget* WidgetOf(TWindowHandle window)
{
    if (!window || !OnGuiThread()) return nullptr;
    return QWidget::find(static_cast<WId>(window));
}

// Swallows mouse and key input meant for one window while pending events are handled.
class InputEater : public QObject {
public:
    explicit InputEater(QWidget* window) : window_(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel: {
            // The filter sits on the application and sees the events of other windows too. Those
            // go through, as do events whose receiver is not a widget; isAncestorOf does not reach
            // into separate child windows, so a dialog opened from this window keeps its input.
            auto* w = qobject_cast<QWidget*>(watched);
            return w && (w == window_ || window_->isAncestorOf(w));
        }
        default: return false;
        }
    }

private:
    QWidget* window_;
};

}  // namespace

// "XML|*.xml;*.XML|All (*.*)|*.*" becomes "XML (*.xml);;All (*)": the second spelling of the first
// pattern is dropped, and "*.*" turns into "*", which differs from the list shown in the text and
// so replaces it.
std::string QtFileFilter(const std::string& filter)
{
    const QStringList parts = Q(filter).split('|');
    QStringList out;
    // Text and patterns are taken in pairs; a last text without patterns is left out, and an empty
    // filter gives an empty result.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // The dialog matches names ignoring case, so each pattern once.
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            const QString t = p.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*") : p.trimmed();
            if (!patterns.contains(t, Qt::CaseInsensitive)) patterns << t;
        }
        const QString list = patterns.join(' ');
        // Qt reads the patterns from the text's last "(...)": a text that shows
        // them already keeps its own spelling, another list is replaced.
        QString label = parts[i];
        const int open = label.lastIndexOf('(');
        if (label.endsWith(')') && open >= 0) {
            const QString shown = label.mid(open + 1, label.size() - open - 2).trimmed();
            if (shown.compare(list, Qt::CaseInsensitive) != 0) label = label.left(open + 1) + list + QStringLiteral(")");
        } else {
            label += QStringLiteral(" (") + list + QStringLiteral(")");
        }
        out << label;
    }
    return out.join(QStringLiteral(";;")).toStdString();
}

std::unique_ptr<QFileDialog> BuildSaveDialog(QWidget* owner, const TSaveDialogSpec& spec)
{
    auto dlg = std::make_unique<QFileDialog>(owner, Q(spec.Title), Q(spec.InitialDir));
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    ShowJapaneseFileColumns(*dlg);
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    // The dialog returns an existing path without asking, so a question about overwriting is left
    // to the caller.
    dlg->setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = Q(QtFileFilter(spec.Filter)).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    if (!filters.isEmpty()) {
        dlg->setNameFilters(filters);
        // FilterIndex counts from 1, so 2 selects filters[1]. An index outside the list is passed
        // over and Qt's own first choice stands.
        if (spec.FilterIndex >= 1 && spec.FilterIndex <= filters.size())
            dlg->selectNameFilter(filters[spec.FilterIndex - 1]);
    }
    dlg->setDefaultSuffix(Q(spec.DefaultExt));
    if (!spec.FileName.empty()) dlg->selectFile(Q(spec.FileName));
    return dlg;
}

bool RunSaveDialog(QWidget* owner, TSaveDialogSpec& spec)
{
    auto dlg = BuildSaveDialog(owner, spec);
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return false;
    spec.FileName = dlg->selectedFiles().first().toStdString();
    // The way back from Qt's 0-based position to the 1-based index. Two filters with the same text
    // both give the index of the first; a text that is not found leaves the old index.
    const int index = dlg->nameFilters().indexOf(dlg->selectedNameFilter());
    if (index >= 0) spec.FilterIndex = index + 1;
    return true;
}

TComputerNameBox::TComputerNameBox(const std::string& caption, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TComputerNameBox"));
    setWindowTitle(QStringLiteral("コンピュータの参照"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(Q(caption), this);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addWidget(new QLabel(QStringLiteral("コンピュータ名またはIPアドレス:"), this));
    txtName = new QLineEdit(this);
    layout->addWidget(txtName);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    // accept is virtual, so OK arrives in the override below, which can refuse to close the box.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

std::string TComputerNameBox::Name() const { return txtName->text().trimmed().toStdString(); }

// Returning without QDialog::accept keeps the box open with the text still in it, so the operator
// can correct the name. The text is trimmed as in Name(), which means the name tested is the name
// the caller receives.
void TComputerNameBox::accept()
{
    const QString name = txtName->text().trimmed();
    if (name.isEmpty()) {
        platform::MessageDlg("コンピュータ名を入力して下さい。", platform::MsgType::Warning, platform::mbOK);
        return;
    }
    if (!Resolves(name.toStdString())) {
        platform::MessageDlg("コンピュータ「" + name.toStdString() +
                                 "」が見つかりません。\rコンピュータ名またはIPアドレスを確かめて下さい。",
                             platform::MsgType::Warning, platform::mbOK);
        return;
    }
    QDialog::accept();
}

void QtDesktopHost::ForceForeground(TWindowHandle window)
{
    QWidget* w = WidgetOf(window);
    if (!w) return;
    QWidget* top = w->window();
    // Raising does not restore a minimized window, so that comes first.
    if (top->isMinimized()) top->showNormal();
    top->raise();
    top->activateWindow();
}

void QtDesktopHost::FlushInput(TWindowHandle window)
{
    QWidget* w = WidgetOf(window);
    if (!w) return;
    InputEater eater(w->window());
    // The filter is in place for this one pass over the pending events. Painting, timers and input
    // for other windows are still handled in it, so handlers elsewhere in the program may run
    // before this returns.
    qApp->installEventFilter(&eater);
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&eater);
}

TWindowHandle QtDesktopHost::FindWindow(const std::string& className, const std::string& caption)
{
    if (!OnGuiThread() || (className.empty() && caption.empty())) return 0;
    const QString cls = Q(className), title = Q(caption);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Only windows that exist on the screen side have a handle.
        if (!w->internalWinId()) continue;
        // An empty argument is not compared, so a class name or a caption alone is enough; with
        // both empty the search has already ended with 0. The first match in Qt's list is
        // returned.
        if (!cls.isEmpty() && w->objectName() != cls) continue;
        if (!title.isEmpty() && w->windowTitle() != title) continue;
        // internalWinId reads the handle as it is, whereas winId() would create a native window
        // merely by being asked.
        return static_cast<TWindowHandle>(w->internalWinId());
    }
    return 0;
}

void QtDesktopHost::ProcessMessages()
{
    if (OnGuiThread()) QCoreApplication::processEvents();
}

void QtDesktopHost::RunOffWindow(const std::function<void()>& work) { offwindow::RunOffWindow(work); }

int QtDesktopHost::PixelsPerInch()
{
    if (!OnGuiThread()) return IDesktopHost::PixelsPerInch();
    QWidget* main = ApplicationMainForm();
    QScreen* screen = main ? main->screen() : QGuiApplication::primaryScreen();
    // Adding 0.5 before the cast rounds to the nearest whole number: 95.6 gives 96.
    return screen ? static_cast<int>(screen->logicalDotsPerInch() + 0.5) : IDesktopHost::PixelsPerInch();
}

int QtDesktopHost::SizingFrame()
{
    if (!OnGuiThread()) return IDesktopHost::SizingFrame();
    QWidget* main = ApplicationMainForm();
    // The window manager's frame where the main form has one, else the style's.
    if (main && main->isVisible()) {
        // The frame's extra width is shared by the left and right edges: 1016 outside and 1000
        // inside give 8. Zero means there is no frame to measure, and the style is asked instead.
        const int frame = (main->frameGeometry().width() - main->geometry().width()) / 2;
        if (frame > 0) return frame;
    }
    QStyle* style = main ? main->style() : QApplication::style();
    const int metric = style ? style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, main) : 0;
    return metric > 0 ? metric : IDesktopHost::SizingFrame();
}

bool QtDesktopHost::BrowseFolder(const std::string& caption, const std::string& root, const std::string& initial,
                                 std::string& chosen)
{
    if (!OnGuiThread()) return false;
    // root is merely the starting folder when initial is empty; it does not keep the operator from
    // moving above it.
    QFileDialog dlg(QApplication::activeWindow(), Q(caption), Q(initial.empty() ? root : initial));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    ShowJapaneseFileColumns(dlg);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    chosen = dlg.selectedFiles().first().toStdString();
    return true;
}

bool QtDesktopHost::SaveDialog(TSaveDialogSpec& dialog)
{
    return OnGuiThread() && RunSaveDialog(QApplication::activeWindow(), dialog);
}

bool QtDesktopHost::BrowseComputer(const std::string& caption, std::string& name)
{
    if (!OnGuiThread()) return false;
    TComputerNameBox box(caption, QApplication::activeWindow());
    box.txtName->setText(Q(name));
    if (box.exec() != QDialog::Accepted) return false;
    name = box.Name();
    return true;
}

void InstallDesktopHost() { SetDesktopHost(std::make_shared<QtDesktopHost>()); }
