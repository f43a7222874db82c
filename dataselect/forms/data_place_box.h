#pragma once
// TDataPlaceBox ("データの場所の設定"): names, renames, deletes and reorders
// the data places of the server modes; every change is written when it is
// made. The data-selection dialog keeps one and also asks it, unshown, for
// the named places of its place list (GetPlaceNames, GetPlaceRec, ...).
// Caller: ApplySettings(1), exec(); the form hides on close.
#include "ui/sdi.h"   // first: it brings Qt's headers before the standard library's (moc)

#include "dataselect/data_place.h"
#include "db/common/accrecord.h"
#include "db/input_dialog.h"

#include <array>
#include <string>

class QPlainTextEdit;
class QStandardItemModel;
class QTableView;
class TxPlButton;

class TDataPlaceBox : public TBSDI {
    Q_OBJECT
public:
    explicit TDataPlaceBox(QWidget* owner = nullptr);
    ~TDataPlaceBox() override;

    TDataPlaceList Places;

    void ApplySettings(Byte display);
    bool LoadPlaces(bool namedOnly);
    void LoadGrid();
    void UpdateFunctionKeys();
    void SaveChanges();
    bool HasDataSets(int rec);

    // The named places' names, each followed by a carriage return.
    void GetPlaceNames(std::string& text);
    int GetPlaceRec(int index) const;
    void GetPlacePath(int index, std::string& path) const;
    int IndexOfPlace(int rec) const;
    void GetPlacePathByRec(int rec, std::string& path) const;

    // The keys and buttons.
    void F2Click();   // new
    void F3Click();   // rename
    void F5Click();   // delete
    void btnUpClick();
    void btnDownClick();
    void PressKey(int key);

    int CurrentRow() const;
    bool SelectRow(int row);
    std::string Cell(int row, int column) const;   // 0 key, 1 No, 2 名称, 3 フォルダパス

    enum Key { kF1, kF2, kF3, kF5, kUp, kDown, kKeyCount };
    std::array<TxPlButton*, kKeyCount> FKeys{};
    TxPlButton* btnOK = nullptr;
    TxPlButton* btnCancel = nullptr;
    QTableView* PerfectGrid1 = nullptr;
    QPlainTextEdit* HintArea = nullptr;

protected:
    void FormKeyUp(int& key, Qt::KeyboardModifiers shift) override;
    void FormShowing() override;

private:
    void BuildControls();
    void SetHints();
    void PaintRows();
    void FillRow(int row);
    // The input dialog for a name; false on cancel.
    bool AskName(const char* caption, const char* prompt, const char* hint, std::string& name);

    Byte display_ = 0;
    QStandardItemModel* model_ = nullptr;
    TInputDlgBox input_;
};
