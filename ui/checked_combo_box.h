#pragma once
// TxCheckedComboBox: several entries of a list picked in the space of one
// combo box. A one-line display with a drop-down button; the button (or F4)
// opens a borderless window with a check list, whose context menu selects or
// deselects all. The display shows how many entries are checked or their
// texts (TCheckedComboModel holds that logic).
#include <QFrame>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include "ui/model/checked_combo_model.h"

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class TxCheckedComboBox;

// The drop-down window: closing it (losing activation) is the close-up.
class TxCheckedDropDown : public QFrame {
    Q_OBJECT
public:
    explicit TxCheckedDropDown(TxCheckedComboBox* owner);
    QListWidget* List = nullptr;
    QMenu* Menu = nullptr;
    QAction* SelectAllItem = nullptr;
    QAction* DeSelectAllItem = nullptr;

protected:
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TxCheckedComboBox* owner_;
};

class TxCheckedComboBox : public QWidget {
    Q_OBJECT
public:
    explicit TxCheckedComboBox(QWidget* parent = nullptr);
    ~TxCheckedComboBox() override;

    // ---- settings ----
    QStringList Items() const;
    void SetItems(const QStringList& items);
    void AddItem(const QString& text);
    void DeleteItem(int index);
    bool Sorted() const { return model_.Sorted(); }
    void SetSorted(bool on);
    bool MultiSelect() const { return model_.MultiSelect; }
    void SetMultiSelect(bool on);
    TCHBDispStyle DispStyle() const { return model_.DispStyle; }
    void SetDispStyle(TCHBDispStyle s);
    QString EmptyValue() const { return QString::fromStdString(model_.EmptyValue()); }
    void SetEmptyValue(const QString& v);
    QString KensuValueFormat() const { return QString::fromStdString(model_.KensuValueFormat); }
    void SetKensuValueFormat(const QString& v);
    bool SortDisplay() const { return model_.SortDisplay; }
    void SetSortDisplay(bool on);
    QString CapSelectAll = QStringLiteral("&全て選択");
    QString CapDeSelectAll = QStringLiteral("&選択解除");
    int DropDownLines() const { return model_.DropDownLines(); }
    void SetDropDownLines(int lines) { model_.SetDropDownLines(lines); }
    int Columns() const { return model_.Columns; }
    void SetColumns(int n);
    int DropDownWidth() const { return model_.DropDownWidth; }
    void SetDropDownWidth(int w) { model_.DropDownWidth = w; }
    // Kept as settings only.
    TCHBQuoteStyle QuoteStyle = TCHBQuoteStyle::qsNone;
    bool KeyUse = false;
    int KeyLength = 0;
    QString KeyDelimiter = QStringLiteral(":");
    QString Version() const { return QStringLiteral("1.0.3"); }
    void SetVersion(const QString&) {}
    bool Ctl3D = false;

    // ---- state ----
    const TCheckedComboModel& Model() const { return model_; }
    QString SelectionText() const { return QString::fromStdString(model_.SelectionText()); }
    int CheckedCount() const { return model_.Count(); }
    QString DisplayText() const;
    bool CloseMark() const { return closeMark_; }
    // The button's picture: "DROPDOWN_NORMAL", "_HOT", "_PRESS" or "_GRAY".
    const QString& PictureName() const { return picture_; }
    QLabel* DisplayPanel() const { return panel_; }
    QLabel* Button() const { return button_; }
    TxCheckedDropDown* DropDown() const { return drop_; }
    // The height of one line of the check list.
    int ItemHeight() const;

    // ---- actions ----
    // The button's click (and F4): opens the drop-down, then buttonClick.
    void ButtonClick();
    void DropDownList();
    // Closes the drop-down window; the close-up follows.
    void CloseUp();
    // The check list's entry was checked or unchecked by the user.
    void ClickCheck(int index, bool checked);
    void SelectAll();
    void DeSelectAll();
    // Tab, Enter (forward) or Shift+Tab (back) in the check list.
    void LeaveList(bool forward);

    QSize sizeHint() const override;

signals:
    void changed();
    void clickCheck();
    void closeUp();
    void panelClick();
    void buttonClick();
    void clicked();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    friend class TxCheckedDropDown;
    void ClosedUp();
    void Layout();
    void RefreshDisplay();
    void LoadList();
    void SyncChecks();
    void SetPicture(const char* name);
    void FocusNext(bool forward);

    TCheckedComboModel model_;
    QLabel* panel_ = nullptr;
    QLabel* button_ = nullptr;
    TxCheckedDropDown* drop_ = nullptr;
    QString picture_;
    bool closeMark_ = false;
    bool syncing_ = false;
};
