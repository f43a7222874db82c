#pragma once
// The list grid that the data-selection and the shared-data dialogs show,
// and the set-up both give it: the grid's model rows and columns, its
// events, the key buttons below it, the tool buttons above it and the box
// of the incremental search.
// Qt's headers come first: moc reads the standard library's concepts
// header wrongly when it meets it before them.
#include <QAbstractTableModel>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QTableView>

#include "dataselect/forms/data_sentaku_logic.h"
#include "ui/qt_convert.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QKeyEvent;
class QTimer;
class QToolButton;
class TxEdit;
class TxAnimeProgressDialog;
class TxPlButton;

// A list grid's rows and column headers. Row is the dialog's row type,
// Columns its column count.
template <class Row, int Columns>
class TListGridModel : public QAbstractTableModel {
public:
    explicit TListGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    std::vector<Row> Rows;
    std::array<std::string, Columns> Headers{};
    int CurrentRow = -1;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(Rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : Columns; }

    // New rows; no row is current.
    void Reset(std::vector<Row> rows)
    {
        beginResetModel();
        Rows = std::move(rows);
        CurrentRow = -1;
        endResetModel();
    }
    // The rows first .. last (clipped to the list) are drawn again.
    void RowsChanged(int first, int last)
    {
        if (Rows.empty()) return;
        first = std::max(first, 0);
        last = std::min(last, static_cast<int>(Rows.size()) - 1);
        if (first <= last) emit dataChanged(index(first, 0), index(last, Columns - 1));
    }
    void HeadersChanged() { emit headerDataChanged(Qt::Horizontal, 0, Columns - 1); }

    // The headers from texts; a column of width 0 is hidden, the others take their width.
    void SetColumns(QTableView* view, const std::array<const char*, Columns>& texts, const std::array<int, Columns>& widths)
    {
        for (int c = 0; c < Columns; ++c) {
            Headers[static_cast<std::size_t>(c)] = texts[static_cast<std::size_t>(c)];
            const int w = widths[static_cast<std::size_t>(c)];
            view->setColumnHidden(c, w == 0);
            if (w > 0) view->setColumnWidth(c, w);
        }
        HeadersChanged();
    }

protected:
    // A column header's text and alignment (centred).
    QVariant ColumnHeader(int section, int role) const
    {
        if (section < 0 || section >= Columns) return {};
        if (role == Qt::DisplayRole) return Q(Headers[static_cast<std::size_t>(section)]);
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        return {};
    }
};

// The list grid: Enter acts as a double-click; other keys go to the dialog's
// incremental search first.
class TSentakuGrid : public QTableView {
    Q_OBJECT
public:
    explicit TSentakuGrid(QWidget* parent = nullptr);
    // Shows model: whole rows, one at a time, read-only, no row headers,
    // clickable column headers.
    void UseModel(QAbstractItemModel* model);
    std::function<bool(QKeyEvent*)> KeyDownHook;   // true: the key is consumed

signals:
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// What a list grid's events call in its dialog.
struct TListGridEvents {
    std::function<bool(QKeyEvent*)> KeyDown;    // the grid's KeyDownHook
    std::function<void()> Choose;               // Enter or a double-click
    std::function<void(int column)> HeaderClick;
    std::function<void(int row)> RowChanged;    // -1 when no row is current
};

// Connects the grid's events (the grid shows its model already); context
// is the dialog the calls go to.
void ConnectListGrid(TSentakuGrid* grid, QObject* context, TListGridEvents events);

// Names the grid "PerfectGrid1", places it, gives it a Model of its own and
// connects its events.
template <class Model>
Model* SetUpListGrid(TSentakuGrid* grid, const QRect& geometry, QObject* context, TListGridEvents events)
{
    grid->setObjectName(QStringLiteral("PerfectGrid1"));
    grid->setGeometry(geometry);
    auto* model = new Model(grid);
    grid->UseModel(model);
    ConnectListGrid(grid, context, std::move(events));
    return model;
}

// The panel of key buttons (ESC, F1 .. F8, F12) along the dialog's foot,
// each with its first caption, F12 at the right edge, none a Tab stop.
// clickKeepsFocus: a click leaves the focus where it is.
QWidget* MakeKeyBar(QWidget* owner, const char* const (&captions)[skCount], bool clickKeepsFocus,
                    std::array<TxPlButton*, skCount>& keys);

// A tool button of the row above the grid, at x.
QToolButton* MakeToolButton(QWidget* owner, const char* caption, int x, bool enabled);

// The hidden box over a list grid that shows the text of the incremental search.
TxEdit* MakeIncSearchBox(QWidget* parent);
// The incremental search's timer: interval 0 until a key starts it; tick on its timeout.
QTimer* MakeIncSearchTimer(QObject* owner, std::function<void()> tick);
// Shows text in the box at at and starts the timer again with its next interval.
void ShowIncSearch(TxEdit* box, QTimer* timer, const QPoint& at, const std::string& text);
// Stops the timer (interval 0 again) and clears and hides the box.
void EndIncSearch(TxEdit* box, QTimer* timer);

// Runs job under the list update's progress window ("更新中", with a Cancel
// button) over owner, then brings owner to the front again.
void RunListUpdate(QWidget* owner, const std::function<void(TxAnimeProgressDialog&)>& job);

// The cloud column's picture, grey when off, blue when on.
QPixmap CloudPicture(bool on);
// The same as an icon whose selected form (on the selection colour) is white and outlined.
QIcon CloudIcon(bool on);
