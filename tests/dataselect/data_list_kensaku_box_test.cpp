// The search-condition dialog's window and the data-selection dialog's
// search button, over a control database with operators and data-list rows.
#include "dataselect/forms/data_list_kensaku_box.h"
#include "dataselect/forms/data_sentaku_box.h"
#include "tests/db/dm_fixture.h"
#include "tests/ui/widget_test_util.h"
#include "ui/checked_combo_box.h"
#include "ui/key_controls.h"
#include "ui/xplbutton.h"

#include <QPointer>
#include <QToolButton>

#include <filesystem>

using namespace dmtest;
using platform::fb::Query;
using platform::fb::TransactionScope;

namespace {

// Fixture for both dialogs, working on a fresh control database that each test fills itself. The
// dialogs it opens are kept in forms_ and deleted in TearDown, so a test only borrows the pointers
// it gets from Dialog and Selection.
class Kensaku : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        SystemDef.GroupId = 10000;
        SystemDef.AppVerMajor = 12;
        SystemDef.DataRootFolder = root_.Path();
        // The control database has to exist before fnAccDefConnected, and the connection before
        // the Exec calls, since those run on DM's own database and transaction. Operators 55 and
        // 66 are the ones the operator list is checked against.
        MakeControlDb();
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        Exec("UPDATE OR INSERT INTO LEVELNAME (LEVELNO, NAME) VALUES (5, '担当者') MATCHING (LEVELNO)");
        Exec("INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL) VALUES (10000, 55, '鈴木', 5)");
        Exec("INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL) VALUES (10000, 66, '高橋', 5)");
    }
    void TearDown() override
    {
        // A QPointer turns null when its widget is destroyed elsewhere, so a dialog that is
        // already gone is not deleted twice. The dialogs go before DataRoot::TearDown takes down
        // what they work on.
        for (auto& f : forms_)
            if (f) delete f.data();
        DataRoot::TearDown();
    }
    // Runs one statement in a transaction of its own and commits it, so the dialogs, which are
    // opened later, find the data in place.
    void Exec(const std::string& sql)
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add(sql);
        q.ExecQuery();
        q.Close();
        scope.Commit();
    }
    std::string One(const std::string& sql)
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add(sql);
        q.ExecQuery();
        const std::string v = q.Eof() ? "<none>" : q.Fields(0).AsString();
        q.Close();
        scope.Commit();
        return v;
    }
    // A listed data set of a kind (the state is read from its information file).
    void Row(int rec, const std::string& code, int dataType, int codeType)
    {
        char name[8];
        // Pads to four digits, so rec 1 gets the folder "0001". The buffer takes at most seven
        // characters and the terminator.
        std::snprintf(name, sizeof name, "%.4d", rec);
        const std::string folder = sysDir_ + "/" + name;
        std::filesystem::create_directories(folder);
        hxtest::WriteFileBytes(folder + "/hxacc.fdb", "x");
        hxtest::WriteFileBytes(folder + "/hxacc.ini", "[DATASTS]\r\nSTATUS=1\r\n");
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add("INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,");
        q.SQL.Add("VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,DATACODE,GASSAN)");
        q.SQL.Add("VALUES (:REC,10000,:E,:E,:PAS,0,:DT,:CT,2,'2019-04-01','2020-03-31',12,0,0,'12.0',:CODE,0)");
        q.ParamByName("REC").SetInteger(rec);
        q.ParamByName("E").SetString("会社" + code);
        q.ParamByName("PAS").SetString(folder);
        q.ParamByName("DT").SetInteger(dataType);
        q.ParamByName("CT").SetInteger(codeType);
        q.ParamByName("CODE").SetString(code);
        q.ExecQuery();
        scope.Commit();
    }
    TDataListKensakuBox* Dialog()
    {
        auto* k = new TDataListKensakuBox;
        forms_.emplace_back(k);
        return k;
    }
    // Opens the data-selection dialog as a running program would see it: the parameters are set
    // before PrepareRun, and the window is shown and its events handled before the grid takes the
    // focus and the key captions are brought up to date. Rows must be in DATALIST before this call
    // to be listed.
    TDataSentakuBox* Selection()
    {
        auto* box = new TDataSentakuBox;
        forms_.emplace_back(box);
        std::vector<std::string> lines{"SyoriType=0", "FormStyle=2"};
        box->SetParams(lines);
        box->FKeepOnClose = true;
        box->PrepareRun();
        box->show();
        QCoreApplication::processEvents();
        box->PerfectGrid1->setFocus();
        box->UpdateKeyCaptions();
        return box;
    }
    static std::vector<std::string> Codes(TDataSentakuBox& box)
    {
        std::vector<std::string> v;
        for (int r = 0; r < box.GridRowCount(); ++r) v.push_back(box.GridRow(r).Cells[sentaku_col::Code]);
        return v;
    }
    static std::vector<std::string> Texts(QComboBox* c)
    {
        std::vector<std::string> v;
        for (int i = 0; i < c->count(); ++i) v.push_back(c->itemText(i).toStdString());
        return v;
    }

    std::vector<QPointer<QWidget>> forms_;
};

}  // namespace

TEST_F(Kensaku, TheKindListHidesTheMedicalKindsWithTheBlindOption)
{
    TDataListKensakuBox* all = Dialog();
    EXPECT_EQ(Texts(all->cmbDataKbn), (std::vector<std::string>{"選択なし", "法人", "個人(一般)", "個人(不動産)", "医療法人",
                                                                 "個人(クリニック)", "個人(農業)"}));
    // Set between the two constructions: the first dialog has already built its seven entries and
    // keeps them for the cases at the end, while the second one is built with five.
    AccOptionBlind = true;
    TDataListKensakuBox* blind = Dialog();
    ASSERT_EQ(blind->cmbDataKbn->count(), 5);
    EXPECT_EQ(blind->cmbDataKbn->itemText(4).toStdString(), "個人(農業)");
    blind->ApplySettings(1);
    // Index 4 is 個人(農業) in the short list but 医療法人 in the full one. The expected 2 and 4 show that
    // OK stores the kind of the entry and not its position.
    blind->cmbDataKbn->setCurrentIndex(4);
    blind->btnOKClick();
    EXPECT_EQ(blind->result(), 1);
    EXPECT_EQ(blind->Rec.DATATYPE, 2);
    EXPECT_EQ(blind->Rec.CODETYPE, 4);
    // A stored medical kind has no entry: "選択なし".
    blind->Rec.DATATYPE = 3;
    blind->Rec.CODETYPE = 1;
    blind->LoadControls();
    EXPECT_EQ(blind->cmbDataKbn->currentIndex(), 0);

    struct Case {
        int dataType, codeType;
        const char* shown;
    };
    // DATATYPE 1 shows 法人 with code type 1 as well as 7, so the code type does not matter there.
    // DATATYPE 2 needs a known code type: 3 finds the clinic entry, 9 finds none and falls back to
    // the first entry.
    const Case cases[] = {{1, 1, "法人"}, {1, 7, "法人"}, {2, 3, "個人(クリニック)"}, {2, 9, "選択なし"}, {0, 0, "選択なし"}};
    for (const Case& c : cases) {
        all->Rec.DATATYPE = c.dataType;
        all->Rec.CODETYPE = c.codeType;
        all->LoadControls();
        EXPECT_EQ(all->cmbDataKbn->currentText().toStdString(), c.shown) << c.dataType << "," << c.codeType;
    }
}

// The code and name conditions hold what the list's columns hold, in
// Shift-JIS bytes; the code box has no input method and takes full-width
// ASCII as half width.
TEST_F(Kensaku, TheCodeAndNameConditionsCountShiftJisBytes)
{
    TDataListKensakuBox* k = Dialog();
    k->ApplySettings(1);
    ShowActive(*k);
    // The code typed has nine characters, which become AB1234567 in half width and are cut to 8.
    // 山田商店 takes 8 bytes, so 40 bytes hold five of the six repeats. The pasted text is 1 + 19 * 2
    // = 39 bytes; a twentieth 山 would make 41 and is dropped whole, not split.
    CheckEntries({
        {"code typed full width", k->txtCode, EditEntry::Type, QStringLiteral("ＡＢ１２３４５６７"), QStringLiteral("AB123456")},
        {"name typed", k->txtListName, EditEntry::Type, QStringLiteral("山田商店").repeated(6), QStringLiteral("山田商店").repeated(5)},
        {"name pasted", k->txtListName, EditEntry::Paste, QStringLiteral("a") + QStringLiteral("山").repeated(20),
         QStringLiteral("a") + QStringLiteral("山").repeated(19)},
    });
    // The entries run in order on the same boxes, so OK stores what the last one left in the name
    // box, the pasted text.
    k->btnOKClick();
    EXPECT_EQ(k->Rec.DATACODE, "AB123456");
    EXPECT_EQ(k->Rec.DATANAME, "a" + QStringLiteral("山").repeated(19).toStdString());
}

TEST_F(Kensaku, OperatorsAndVersionsShowTheStoredChoiceOrNone)
{
    TDataListKensakuBox* k = Dialog();
    EXPECT_EQ(k->cmbTanto->itemText(0).toStdString(), "選択なし");
    EXPECT_EQ(k->cmbDataVer->itemText(0).toStdString(), "選択なし");
    EXPECT_TRUE(k->cmbTanto2->isHidden());
    EXPECT_EQ(k->cmbTanto2->DisplayText().toStdString(), "選択なし");
    EXPECT_EQ(k->txtCode->maxLength(), 8);
    EXPECT_EQ(k->txtListName->maxLength(), 40);

    // The conditions are put into Rec first; ApplySettings then carries them into the controls,
    // and btnOKClick carries the controls back into Rec.
    k->Rec.TANTO = 66;
    k->Rec.SEIHINNAME = "10版";
    k->Rec.JYOKENUSE = 1;
    k->Rec.DATACODE = "A";
    k->Rec.DATANAME = "商店";
    k->ApplySettings(1);
    EXPECT_EQ(k->cmbTanto->currentText().toStdString(), "66:高橋");
    EXPECT_EQ(k->cmbDataVer->currentText().toStdString(), "10版");
    EXPECT_TRUE(k->cboxYukou->isChecked());
    EXPECT_EQ(k->txtCode->text().toStdString(), "A");
    EXPECT_EQ(k->txtListName->text().toStdString(), "商店");
    EXPECT_FALSE(k->cmbDataKbn->toolTip().isEmpty());

    k->btnOKClick();
    EXPECT_EQ(k->Rec.TANTO, 66);
    // The test never set DATAVER. OK fills it from the version entry chosen by the name 10版.
    EXPECT_EQ(k->Rec.DATAVER, "2.0");
    EXPECT_EQ(k->Rec.SEIHINNAME, "10版");
    EXPECT_EQ(k->Rec.JYOKENUSE, 1);

    // An operator who left the list and a version that is not offered: "選択なし".
    k->Rec.TANTO = 77;
    k->Rec.SEIHINNAME = "99版";
    // A leftover value, there to show that OK clears both version fields when no version is
    // chosen.
    k->Rec.DATAVER2 = "x";
    k->Rec.JYOKENUSE = 0;
    k->ApplySettings(1);
    EXPECT_EQ(k->cmbTanto->currentIndex(), 0);
    EXPECT_EQ(k->cmbDataVer->currentIndex(), 0);
    EXPECT_FALSE(k->cboxYukou->isChecked());
    k->btnOKClick();
    // The stored operator 77 is not kept: once the list shows 選択なし, OK writes 0 over it.
    EXPECT_EQ(k->Rec.TANTO, 0);
    EXPECT_EQ(k->Rec.DATAVER, "");
    EXPECT_EQ(k->Rec.DATAVER2, "");
}

TEST_F(Kensaku, TheSearchButtonStoresTheConditionsAndTheCancelLastsForOneRun)
{
    // Only A1 and D1 are of kind 1,1, which is what 法人 selects; B1 and C1 differ in DATATYPE and
    // must vanish under the filter.
    Row(1, "A1", 1, 1);
    Row(2, "B1", 2, 1);
    Row(3, "C1", 3, 1);
    Row(4, "D1", 1, 1);
    TDataSentakuBox* box = Selection();
    ASSERT_TRUE(box->btnSearch->isEnabled());
    EXPECT_FALSE(box->btnSearchCancel->isEnabled());
    EXPECT_EQ(Codes(*box), (std::vector<std::string>{"A1", "B1", "C1", "D1"}));

    // The handler is registered before the click, because the click opens the dialog and the test
    // goes on only after it has been answered.
    WhenModal([](QWidget* m) {
        auto* k = qobject_cast<TDataListKensakuBox*>(m);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->cmbDataKbn->currentIndex(), 0);
        k->cmbDataKbn->setCurrentIndex(1);   // 法人
        k->cboxYukou->setChecked(true);
        k->btnOKClick();
    });
    box->btnSearch->click();
    EXPECT_EQ(Codes(*box), (std::vector<std::string>{"A1", "D1"}));
    EXPECT_TRUE(box->btnSearchCancel->isEnabled());
    // The three values are the kind 法人 (1 and 1) and the ticked cboxYukou, written to the database
    // and not just held by the open dialog.
    EXPECT_EQ(One("SELECT DATATYPE || ',' || CODETYPE || ',' || JYOKENUSE FROM KENSAKUJYOKEN"), "1,1,1");

    box->btnSearchCancel->click();
    EXPECT_EQ(Codes(*box), (std::vector<std::string>{"A1", "B1", "C1", "D1"}));
    EXPECT_FALSE(box->btnSearchCancel->isEnabled());
    // The search cancel brings back all four rows but leaves the stored conditions alone, which is
    // why the next opening can filter by them again.
    EXPECT_EQ(One("SELECT DATATYPE FROM KENSAKUJYOKEN"), "1");

    // The dialog offers the stored conditions again; Cancel changes nothing.
    WhenModal([](QWidget* m) {
        auto* k = qobject_cast<TDataListKensakuBox*>(m);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->cmbDataKbn->currentText().toStdString(), "法人");
        EXPECT_TRUE(k->cboxYukou->isChecked());
        k->btnCancel->Click();
    });
    box->btnSearch->click();
    // Still the full list: leaving the dialog by Cancel does not bring back the filter that was
    // lifted before.
    EXPECT_EQ(Codes(*box), (std::vector<std::string>{"A1", "B1", "C1", "D1"}));
    box->close();

    // The next opening filters by them again.
    TDataSentakuBox* again = Selection();
    EXPECT_EQ(Codes(*again), (std::vector<std::string>{"A1", "D1"}));
    EXPECT_TRUE(again->btnSearchCancel->isEnabled());
}
