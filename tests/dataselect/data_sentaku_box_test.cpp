// The data-selection dialog over a control database with a few data-list rows
// and data folders (tests/dataselect/sentaku_box_fixture.h).
#include "dataselect/forms/data_list_kensaku_box.h"
#include "dataselect/forms/data_sentaku_box.h"
#include "tests/dataselect/sentaku_box_fixture.h"
#include "dataselect/data_folder_copy.h"
#include "db/accreg.h"
#include "db/backup_restore_thread.h"
#include "db/data_infomation.h"
#include "platform/inifile.h"
#include "platform/share_roots.h"
#include "tests/db/dm_fixture.h"
#include "tests/ui/widget_test_util.h"
#include "tests/support/window_gap.h"
#include "platform/sjis.h"
#include "ui/key_controls.h"
#include "ui/xplbutton.h"

#include <QToolButton>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPointer>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

using namespace dmtest;
using platform::fb::Query;
using platform::fb::TransactionScope;

namespace {

// The parameters bring their own condition, major version 12, so the rows of version 11 and 0 drop
// out. The condition looks at the version and not at the name: the unnamed slot 0003 stays in the
// list with a blank code.
TEST_F(SentakuBox, WizardParametersListOnlyTheRequiredMajorWithBareKeys)
{
    Add({1, "0001", "山田商店", 12, 0, 0, "A1"});
    Add({2, "0002", "旧データ", 11, 1, 0, "A2"});
    Add({3, "0003", "", 12, 0, 0, "", 0, 0, false});   // an empty slot of version 12
    Add({4, "0004", "佐藤医院", 12, 3, 1, "B1"});
    Add({5, "0005", "", 0, 0, 0, "", 0, 0, false});
    TDataSentakuBox* box = Open(kWizardParams);
    EXPECT_EQ(box->SyoriType(), 3);
    EXPECT_EQ(Codes(*box), (std::vector<std::string>{"A1", "", "B1"}));
    EXPECT_EQ(box->SearchConditions().DATAVER, "12");
    EXPECT_EQ(box->SearchConditions().DATAVERMODE, 1);
    EXPECT_EQ(box->windowTitle().toStdString(), "データ選択");
    ASSERT_TRUE(box->SelectGridRow(0));
    // A key without an action keeps its number and colon. For this processing type just ESC and
    // F12 carry a text.
    const std::vector<std::pair<TSentakuKey, const char*>> keys = {
        {skEsc, "ESC:ｷｬﾝｾﾙ"}, {skF1, "F1:"}, {skF2, "F2:"}, {skF3, "F3:"}, {skF4, "F4:"}, {skF5, "F5:"},
        {skF6, "F6:"}, {skF7, "F7:"}, {skF8, "F8:"}, {skF12, "F12:選択"},
    };
    for (auto [key, caption] : keys) EXPECT_EQ(box->KeyCaption(key), caption) << key;
    EXPECT_FALSE(box->btnSearch->isEnabled());
    EXPECT_FALSE(box->btnSearchCancel->isEnabled());
    EXPECT_TRUE(box->btnCloudShare->isHidden());
    // F1 shows nothing: its caption is bare.
    box->PressKey(Qt::Key_F1);
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(SentakuBox, F12OnAnEmptyRowWarnsAndChoosesNothing)
{
    Add({1, "0001", "山田商店", 12, 0, 0, "A1"});
    Add({3, "0003", "", 12, 0, 0, "", 0, 0, false});
    // A marker value: F12 on an empty row must leave the path as it is, not clear it, and the
    // check below could not tell the two apart if it started out empty.
    SystemDef.DataListPath = "unchanged";
    TDataSentakuBox* box = Open(kWizardParams);
    ASSERT_TRUE(box->SelectDataFolder(Folder("0003")));
    box->F12Click();
    EXPECT_EQ(Warnings(), std::vector<std::string>{kNoData});
    EXPECT_EQ(dialogs_->shown.at(0).type, platform::MsgType::Warning);
    EXPECT_TRUE(box->isVisible());
    // Result 0 together with a visible window means that the dialog has not ended: the operator
    // can pick another row.
    EXPECT_EQ(box->result(), 0);
    EXPECT_EQ(SystemDef.DataDir, "");
    EXPECT_EQ(SystemDef.DataListPath, "unchanged");
    // Enter on the grid acts as F12 too.
    QTest::keyClick(box->PerfectGrid1, Qt::Key_Return);
    EXPECT_EQ(dialogs_->shown.size(), 2u);
    EXPECT_EQ(SystemDef.DataDir, "");
}

TEST_F(SentakuBox, F12OnAValidRowHandsTheFolderBack)
{
    Add({1, "0001", "山田商店", 12, 0, 0, "A1"});
    Add({4, "0004", "佐藤医院", 12, 3, 1, "B1"});
    TDataSentakuBox* box = Open(kWizardParams);
    // The folder is passed with a trailing slash but handed back without one, so the row has to be
    // found by a comparison that ignores it.
    EXPECT_TRUE(box->ChooseDataFolder(Folder("0004") + "/"));
    EXPECT_EQ(box->result(), 1);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(SystemDef.DataDir, Folder("0004"));
    EXPECT_EQ(SystemDef.DataListPath, Folder("0004"));
    EXPECT_TRUE(dialogs_->shown.empty());
    // The sort order went back to the operator's conditions.
    EXPECT_EQ(One("SELECT COUNT(*) FROM KENSAKUJYOKEN WHERE OPCODE=100010001 AND LISTTYPE=0"), "1");
}

// The row is named, but its folder holds a settings file and no database. F12 notices this, warns,
// and clears the name in the list, the grid row and the settings file. The entry itself stays as
// an empty area, so the row count is still 1.
TEST_F(SentakuBox, ANamedRowWhoseFolderLostItsDataBecomesAnEmptyArea)
{
    Add({1, "0001", "山田商店", 12, 0, 0, "A1", 0, 0, false});
    hxtest::WriteFileBytes(Folder("0001") + "/hxacc.ini", "[DATASTS]\r\nSTATUS=1\r\n");
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectDataFolder(Folder("0001")));
    box->F12Click();
    EXPECT_EQ(Warnings(), std::vector<std::string>{kNoData});
    EXPECT_EQ(SystemDef.DataDir, "");
    EXPECT_EQ(One("SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "");
    EXPECT_FALSE(std::filesystem::exists(Folder("0001") + "/hxacc.ini"));
    // With both dates blank, the period column shows just the mark that stands between them.
    EXPECT_EQ(box->GridRow(0).Cells[sentaku_col::Kikan], "～");
    EXPECT_EQ(box->GridRowCount(), 1);
}

// A refused value leaves the old one in force: after 6 has thrown, the type is still 4. Text that
// is no number is ignored without an exception, and parameter names match whatever their case.
TEST_F(SentakuBox, TheProcessingTypeIsCheckedWhenSet)
{
    TDataSentakuBox box;
    box.SetParams({"SyoriType=4"});
    EXPECT_EQ(box.SyoriType(), 4);
    try {
        box.SetParams({"SyoriType=6"});
        // Reached when the setter did not throw. ADD_FAILURE records the failure without throwing,
        // so the handler below does not take it for the expected exception.
        ADD_FAILURE() << "type 6 was taken";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "処理タイプに範囲外の値が設定されました。");
    }
    EXPECT_EQ(box.SyoriType(), 4);
    box.SetParams({"SyoriType=abc"});
    EXPECT_EQ(box.SyoriType(), 4);
    box.SetParams({"syoritype=5", "OnlySA_Syori=Restore", "OnlySA_BackupPath=/x"});
    EXPECT_EQ(box.SyoriType(), 5);
    box.SetParams({"ManualFree=1"});   // only with search conditions
    EXPECT_FALSE(box.FKeepOnClose);
    // The presence of JyokenSet is enough for ManualFree to count, even with the value 0.
    box.SetParams({"JyokenSet=0", "ManualFree=1"});
    EXPECT_TRUE(box.FKeepOnClose);
}

// The last value of the first row marks it as broken in the list itself, so it is red from the
// opening on. The F12 caption then goes bare, and both ways of choosing, the key and the double
// click, must do nothing.
TEST_F(SentakuBox, ABrokenRowIsRedAndCannotBeChosen)
{
    Add({1, "0001", "壊れた会社", 12, 0, 0, "A1", 0, 1});
    Add({2, "0002", "山田商店", 12, 0, 0, "A2"});
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectDataFolder(Folder("0001")));
    // The colour value keeps red in its low byte, so 0x0000FF is pure red, not blue.
    EXPECT_EQ(box->GridModel->RowBackColor(0), 0x0000FF);
    EXPECT_NE(box->GridModel->RowBackColor(1), 0x0000FF);
    EXPECT_EQ(box->KeyCaption(skF12), "F12:");
    EXPECT_EQ(box->KeyCaption(skF1), "F1:ヘルプ");
    box->F12Click();
    box->PerfectGrid1DblClick();
    EXPECT_EQ(SystemDef.DataDir, "");
    EXPECT_TRUE(box->isVisible());
    ASSERT_TRUE(box->SelectDataFolder(Folder("0002")));
    EXPECT_EQ(box->KeyCaption(skF12), "F12:選択");
}

// A full-width space as the path counts as no path. With automatic verification on, F12 hands such
// a row to DataVerifyProc, and the result 0 turns it into a broken one. The row is not red before
// F12, so the colour comes from the verification and not from the stored state.
TEST_F(SentakuBox, ABadPathThatTheVerificationFindsBrokenTurnsRed)
{
    Add({1, "0001", "", 12, 0, 0, "A1"});
    {
        // The inner block ends the transaction before Open() reads the list, so the dialog sees
        // the changed path.
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add("UPDATE DATALIST SET PASNAME=:P WHERE REC=1");
        q.ParamByName("P").SetString("　");
        q.ExecQuery();
        scope.Commit();
    }
    SystemDef.AutoDataVerify = 1;
    int verified = 0;
    DataVerifyProc = [&](const std::string&, const std::string&, int, int& result) {
        ++verified;
        result = 0;
    };
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectGridRow(0));
    EXPECT_NE(box->GridModel->RowBackColor(0), 0x0000FF);
    box->F12Click();
    // The hook refers to local variables of this test, so it is taken out before they go out of
    // scope.
    DataVerifyProc = nullptr;
    EXPECT_EQ(verified, 1);
    EXPECT_EQ(box->GridModel->RowBackColor(0), 0x0000FF);
    EXPECT_EQ(box->GridRow(0).Cells[sentaku_col::Status], "1");
    EXPECT_EQ(box->KeyCaption(skF12), "F12:");
    EXPECT_EQ(SystemDef.DataDir, "");
}

// The three rows separate the two conditions for grey: marked with steps pending (version 11),
// marked with none pending (version 12), and pending but unmarked. Just the first is grey, and F12
// refuses it.
TEST_F(SentakuBox, RowsMarkedNotToBeUpdatedAreGreyWhileStepsArePending)
{
    Add({1, "0001", "更新待ち", 11, 0, 0, "A1", 1});
    Add({2, "0002", "最新", 12, 0, 0, "A2", 1});
    Add({3, "0003", "通常", 11, 0, 0, "A3", 0});
    for (int type : {0, 1}) {
        // The message list outlives a round, so it is emptied for the size check below to count
        // the refusal of this type alone.
        boxes_->box2.clear();
        TDataSentakuBox* box = Open("SyoriType=" + std::to_string(type));
        ASSERT_EQ(box->GridRowCount(), 3);
        EXPECT_EQ(box->GridRow(0).Cells[sentaku_col::UpdateLock], "1");
        EXPECT_EQ(box->GridModel->RowTextColor(0), 0x808080);
        EXPECT_EQ(box->GridRow(1).Cells[sentaku_col::UpdateLock], "0");   // no step after 12.0.0
        EXPECT_NE(box->GridModel->RowTextColor(1), 0x808080);
        EXPECT_NE(box->GridModel->RowTextColor(2), 0x808080);
        ASSERT_TRUE(box->SelectDataFolder(Folder("0001")));
        box->F12Click();
        ASSERT_EQ(boxes_->box2.size(), 1u) << type;
        EXPECT_EQ(boxes_->box2[0].Code, 0x1011);
        // The dialog hands over a code rather than a text; ResolveMessage2 turns it into the lines
        // the operator reads.
        EXPECT_EQ(ResolveMessage2(boxes_->box2[0]).Lines[0].Text, "このデータは「データの更新」処理を行うことが禁止されています。");
        EXPECT_EQ(SystemDef.DataDir, "");
        EXPECT_TRUE(box->isVisible());
        box->hide();
    }
    // Processing type 3 with major version 11 asked for takes no notice of the mark: the same row
    // that was refused above can be chosen here. The parameters are separated by carriage returns.
    TDataSentakuBox* wizard = Open("SyoriType=3\rJyokenSet=1\rDataVerMajor=11");
    EXPECT_EQ(Codes(*wizard), (std::vector<std::string>{"A1", "A3"}));
    EXPECT_TRUE(wizard->ChooseDataFolder(Folder("0001")));
    EXPECT_EQ(SystemDef.DataDir, Folder("0001"));
}

// Status 2 in the settings file says that the data set is in use. The dialog must refuse the
// choice, name the folder and the holder, and leave DataDir empty.
TEST_F(SentakuBox, AStateThatForbidsTheChoiceIsReportedWithItsHolder)
{
    Add({1, "0001", "使用中の会社", 12, 0, 0, "A1"});
    // The settings file is read as Shift-JIS, so the operator's name has to be converted before it
    // is written; in UTF-8 it would not come back as 鈴木.
    hxtest::WriteFileBytes(Folder("0001") + "/hxacc.ini",
                           platform::Utf8ToSjis("[DATASTS]\r\nSTATUS=2\r\nOPCODE=100010007\r\nOPERATOR=鈴木\r\n"));
    TDataSentakuBox* box = Open(kWizardParams);
    EXPECT_FALSE(box->ChooseDataFolder(Folder("0001")));
    ASSERT_EQ(boxes_->box1.size(), 1u);
    const TMessageInfoRec& m = boxes_->box1[0];
    EXPECT_EQ(m.Caption, "選択データの状態");
    EXPECT_EQ(m.MainText, "このデータは使用中のため処理が行えません。\r前回、異常終了した場合は情報ボタンを押してデータの状態を回復して下さい。");
    // The operator is shown without the group: 100010007 is group 10000 followed by operator
    // 10007.
    EXPECT_EQ(m.Lines, (std::vector<std::string>{"【データフォルダ】", "　" + Folder("0001"), "", "【オペレータ】", "　10007", "",
                                                 "【オペレータ名】", "　鈴木"}));
    EXPECT_EQ(SystemDef.DataDir, "");
}

// Typed keys gather in a text, and the search runs when the timer fires. The first key sets the
// wait to 500 and the second to 1000. The test calls the timer's slot itself instead of waiting,
// which keeps it independent of real time.
TEST_F(SentakuBox, TwoKeysWithinTheWaitSearchForTheirPrefix)
{
    Add({1, "0001", "一", 12, 0, 0, "AB9"});
    Add({2, "0002", "二", 12, 0, 0, "A1"});
    Add({3, "0003", "三", 12, 0, 0, "X1"});
    Add({4, "0004", "四", 12, 0, 0, "ab5"});
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectGridRow(1));
    QTest::keyClick(box->PerfectGrid1, Qt::Key_A);
    EXPECT_TRUE(box->IncSerchTimer->isActive());
    EXPECT_EQ(box->IncSerchTimer->interval(), 500);
    QTest::keyClick(box->PerfectGrid1, Qt::Key_B);
    EXPECT_EQ(box->IncSerchTimer->interval(), 1000);
    EXPECT_EQ(box->txtIncSerch->text().toStdString(), "AB");
    EXPECT_TRUE(box->txtIncSerch->isVisible());
    EXPECT_EQ(box->CurrentRow(), 1);   // nothing moves before the timer fires
    box->IncSerchTimerTimer();
    // From row 1 the search for "AB" passes X1 in row 2 and stops at ab5 in row 3. Row 0 holds AB9
    // and would match as well, but it lies before the starting point.
    EXPECT_EQ(box->CurrentRow(), 3);   // the next row after the current one, case ignored
    EXPECT_FALSE(box->IncSerchTimer->isActive());
    // The interval is put back to 0 together with the text field, so the next key starts a new
    // search text with the first wait.
    EXPECT_EQ(box->IncSerchTimer->interval(), 0);
    EXPECT_FALSE(box->txtIncSerch->isVisible());
    // Again from there: it wraps to the first row.
    QTest::keyClick(box->PerfectGrid1, Qt::Key_A);
    QTest::keyClick(box->PerfectGrid1, Qt::Key_B);
    box->IncSerchTimerTimer();
    EXPECT_EQ(box->CurrentRow(), 0);
    // Nine characters: eight are shown, the search uses all nine.
    for (Qt::Key k : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9})
        QTest::keyClick(box->PerfectGrid1, k);
    EXPECT_EQ(box->txtIncSerch->text().toStdString(), "12345678");
    EXPECT_EQ(box->IncText(), "123456789");
    box->IncSerchTimerTimer();
    EXPECT_EQ(box->CurrentRow(), 0);   // no code begins with it
}

// The folder names are in another order than the records and the codes, so a sorted list cannot be
// confused with an unsorted one. The first click on a header sorts upwards and the second
// downwards, with the mark in the header following.
TEST_F(SentakuBox, HeaderClicksSortByTheFolderAndTheOrderIsKept)
{
    Add({1, "b-folder", "一", 12, 0, 0, "C1"});
    Add({2, "c-folder", "二", 12, 0, 0, "C2"});
    Add({3, "a-folder", "三", 12, 0, 0, "C3"});
    TDataSentakuBox* box = Open("SyoriType=0");
    EXPECT_EQ(Codes(*box), (std::vector<std::string>{"C1", "C2", "C3"}));
    auto header = [&](int col) { return box->GridModel->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(); };
    EXPECT_EQ(header(6), "データフォルダ");
    // The first click goes through the header's signal, which also proves that it is connected;
    // the later ones call the slot directly.
    emit box->PerfectGrid1->horizontalHeader()->sectionClicked(6);
    EXPECT_EQ(header(6), "データフォルダ▲");
    EXPECT_EQ(Codes(*box), (std::vector<std::string>{"C3", "C1", "C2"}));
    box->PerfectGrid1HeaderClick(6);
    EXPECT_EQ(header(6), "データフォルダ▼");
    EXPECT_EQ(Codes(*box), (std::vector<std::string>{"C2", "C1", "C3"}));
    box->PerfectGrid1HeaderClick(2);   // the cloud column does not sort
    EXPECT_EQ(box->SortColumn(), 6);
    box->ESCClick();
    EXPECT_EQ(box->result(), 2);
    // The stored number is not the grid's column: the folder is column 6 in the grid and 4 in the
    // table. Type 1 stands for the descending order.
    EXPECT_EQ(One("SELECT SORTCOL FROM KENSAKUJYOKEN WHERE OPCODE=100010001 AND LISTTYPE=0"), "4");
    EXPECT_EQ(One("SELECT SORTTYPE FROM KENSAKUJYOKEN WHERE OPCODE=100010001 AND LISTTYPE=0"), "1");
    // The next opening sorts as it was left.
    TDataSentakuBox* again = Open("SyoriType=0");
    EXPECT_EQ(again->SortColumn(), 6);
    EXPECT_TRUE(again->SortDescending());
    EXPECT_EQ(Codes(*again), (std::vector<std::string>{"C2", "C1", "C3"}));
}

// Follows one operator's record: inserted at the first read, changed in part, changed as a whole,
// then used as a filter. The count stays 1 throughout, so a second read finds the record instead
// of adding another.
TEST_F(SentakuBox, TheSearchConditionsOfAnOperatorAreInsertedOnceAndTranslated)
{
    TDataListKensakuBox k;
    TDataKensakuRec rec;
    // A value left in the caller's record must be overwritten by the read, even when the row has
    // just been inserted.
    rec.DATANAME = "leftover";
    ASSERT_TRUE(k.SelectRecord(rec));
    EXPECT_EQ(rec.OPCODE, 100010001);
    EXPECT_EQ(rec.DATANAME, "");
    EXPECT_EQ(rec.SORTCOL, 0);
    EXPECT_EQ(One("SELECT COUNT(*) FROM KENSAKUJYOKEN"), "1");
    rec.SORTCOL = 1;
    rec.SORTTYPE = 1;
    rec.DATANAME = "not written";
    // Writes the two sort fields and nothing else: the data name set just above must not reach the
    // table, as the next read shows.
    ASSERT_TRUE(k.UpdateRecordSortField(rec));
    // Grid column 1 is stored as 6, and the read translates it back to 1.
    EXPECT_EQ(One("SELECT SORTCOL FROM KENSAKUJYOKEN"), "6");
    TDataKensakuRec back;
    ASSERT_TRUE(k.SelectRecord(back));
    EXPECT_EQ(back.SORTCOL, 1);
    EXPECT_EQ(back.SORTTYPE, 1);
    EXPECT_EQ(back.DATANAME, "");
    EXPECT_EQ(One("SELECT COUNT(*) FROM KENSAKUJYOKEN"), "1");
    back.SORTCOL = 2;   // the cloud column has no stored number
    back.SORTTYPE = 0;
    back.JYOKENUSE = 1;
    back.DATACODE = "A";
    ASSERT_TRUE(k.UpdateRecord(back));
    ASSERT_TRUE(k.SelectRecord(rec));
    // Column 2 went in without a stored number, so the read gives column 0 instead of an unrelated
    // one.
    EXPECT_EQ(rec.SORTCOL, 0);
    EXPECT_EQ(rec.DATACODE, "A");
    EXPECT_EQ(rec.JYOKENUSE, 1);
    // Stored conditions in use filter the list when no parameters carry their own.
    Add({1, "0001", "一", 12, 0, 0, "A1"});
    Add({2, "0002", "二", 12, 0, 0, "B1"});
    TDataSentakuBox* box = Open("SyoriType=0");
    EXPECT_EQ(Codes(*box), std::vector<std::string>{"A1"});
    EXPECT_TRUE(box->btnSearchCancel->isEnabled());
    box->btnSearchCancelClick();
    EXPECT_EQ(Codes(*box), (std::vector<std::string>{"A1", "B1"}));
    EXPECT_FALSE(box->btnSearchCancel->isEnabled());
    EXPECT_EQ(One("SELECT DATACODE FROM KENSAKUJYOKEN"), "A");   // cancelled for this run only
}

// ESC looks at the data set that was open before. What happens depends on the processing type and
// on whether that folder is still there: type 3 closes in each of its cases here, type 1 stays
// open while it has no data set to go back to.
TEST_F(SentakuBox, ClosingChecksThePreviousDataSet)
{
    Add({1, "0001", "一", 12, 0, 0, "A1"});
    // Type 3: the previous data set was deleted meanwhile: warned, closed with cancel.
    SystemDef.DataDir = Folder("gone");
    TDataSentakuBox* wizard = Open(kWizardParams);
    wizard->ESCClick();
    EXPECT_EQ(Warnings(), std::vector<std::string>{kNoData});
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->result(), 2);
    // The warning does not clear the path: the caller still finds the folder it came with.
    EXPECT_EQ(SystemDef.DataDir, Folder("gone"));
    // The same in type 1 keeps the dialog open.
    dialogs_->shown.clear();
    TDataSentakuBox* start = Open("SyoriType=1");
    start->ESCClick();
    EXPECT_EQ(Warnings(), std::vector<std::string>{kNoData});
    EXPECT_TRUE(start->isVisible());
    // Type 1 without a previous data set: the bad path is reported and it stays open.
    dialogs_->shown.clear();
    SystemDef.DataDir.clear();
    TDataSentakuBox* empty = Open("SyoriType=1");
    empty->ESCClick();
    EXPECT_EQ(Warnings(), std::vector<std::string>{"データフォルダパスが不正です。\r処理を中止します。"});
    EXPECT_TRUE(empty->isVisible());
    // A type-3 dialog closes.
    TDataSentakuBox* plain = Open(kWizardParams);
    plain->ESCClick();
    EXPECT_FALSE(plain->isVisible());
    // A previous data set that is still there is taken back.
    SystemDef.DataDir = Folder("0001") + "/";
    SystemDef.DataListPath = "x";
    TDataSentakuBox* back = Open(kWizardParams);
    back->ESCClick();
    // The folder is taken back without its trailing slash, and DataListPath is emptied, since
    // nothing was chosen from the list.
    EXPECT_EQ(SystemDef.DataDir, Folder("0001"));
    EXPECT_EQ(SystemDef.DataListPath, "");
}

// Closing the window is not the same as ESC here: it asks whether to end the application. Answer 2
// keeps the dialog open, answer 1 closes it with result 3, which the caller can tell from 1 for a
// choice and 2 for a cancel.
TEST_F(SentakuBox, TheCloseBoxOfAStartDialogAsksToEndTheApplication)
{
    Add({1, "0001", "一", 12, 0, 0, "A1"});
    SystemDef.AppCaption = "テスト製品";
    SystemDef.DataDir = Folder("0001");
    TDataSentakuBox* box = Open("SyoriType=1");
    boxes_->answer2 = 2;
    box->close();
    ASSERT_EQ(boxes_->box2.size(), 1u);
    EXPECT_EQ(boxes_->box2[0].Kind, 3);
    EXPECT_EQ(boxes_->box2[0].Lines[0].Text, "テスト製品を終了します。よろしいですか？");
    EXPECT_TRUE(box->isVisible());
    boxes_->answer2 = 1;
    box->close();
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->result(), 3);
}

// Three rows, each with its own fault between list and folder: a database whose name the list does
// not know, a damaged database, and a folder without one. A single click on the refresh button has
// to settle all three and leave three rows.
TEST_F(SentakuBox, TheRefreshButtonReadsEachRowFromItsFolder)
{
    Add({1, "0001", "", 12, 0, 0, "A1"});   // a data set put into a listed slot by hand
    Company("0001", "新しい商号", 1, 11);
    Add({2, "0002", "壊れる会社", 12, 0, 0, "A2"});
    Company("0002", "壊れる会社", 0, 12);
    {
        // The database header is overwritten: the file no longer opens.
        std::fstream f(Folder("0002") + "/hxacc.fdb", std::ios::in | std::ios::out | std::ios::binary);
        // Opening for both reading and writing keeps the rest of the file, so just its first 1024
        // bytes turn to junk. The block closes the stream, which writes them out before the dialog
        // looks at the file.
        const std::string junk(1024, 'Z');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    Add({3, "0003", "消えた会社", 12, 0, 0, "A3", 0, 0, false});
    hxtest::WriteFileBytes(Folder("0003") + "/hxacc.ini", "[DATASTS]\r\nSTATUS=1\r\n");
    SystemDef.AutoDataVerify = 1;
    std::vector<std::string> verified;
    // Stands in for the real verification: notes which folder it was asked about and reports a
    // broken data set with the result 0.
    DataVerifyProc = [&](const std::string&, const std::string& folder, int, int& result) {
        verified.push_back(folder);
        SystemDef.DataBroken = 1;
        result = 0;
    };
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_EQ(box->GridRowCount(), 3);
    EXPECT_NE(box->GridModel->RowTextColor(0), 0x808080);
    EXPECT_NE(box->GridModel->RowBackColor(1), 0x0000FF);

    {
        // The removal of the settings file whose database is gone, slowed as
        // a busy disk makes it: off the window thread, which keeps firing.
        hxtest::ScopedSlowFileOperations removals({"remove " + Folder("0003") + "/hxacc.ini"}, 150);
        hxtest::WindowGap gap;
        gap.Watch([&] { box->btnListUpdate->click(); });
        EXPECT_EQ(removals.Stretches().size(), 1u);
        EXPECT_EQ(removals.OnWindowThread(), 0);
        EXPECT_LT(removals.LongestGap(gap), 120) << gap.fired.size() << " firings";
    }
    DataVerifyProc = nullptr;

    ASSERT_EQ(box->GridRowCount(), 3);
    // The company data came into the row, the data list and the information file.
    EXPECT_EQ(box->GridRow(0).Cells[sentaku_col::Name], "新しい商号");
    // The list said A1; K9 is the code in the company database, so the cell was filled from the
    // folder.
    EXPECT_EQ(box->GridRow(0).Cells[sentaku_col::Code], "K9");
    EXPECT_EQ(box->GridRow(0).Cells[sentaku_col::Nendo], "7 期");
    EXPECT_EQ(box->GridRow(0).Cells[sentaku_col::UpdateLock], "1");
    EXPECT_EQ(box->GridModel->RowTextColor(0), 0x808080);   // version 11 still has steps pending
    // Joins five fields into one text so that one query checks the whole row; a NULL in any of
    // them would make the result NULL and fail.
    EXPECT_EQ(One("SELECT ENTTEXT||':'||SHOUGOU||':'||UPDATE_LOCK||':'||VER_MAJOR||':'||DATACODE FROM DATALIST WHERE REC=1"),
              "新しい商号:新しい商号:1:11:K9");
    const platform::IniFile ini(TDataInfomation::IniFileName(Folder("0001")));
    EXPECT_EQ(ini.ReadString("DATAINFO", "SHOUGOU", ""), "新しい商号");
    EXPECT_EQ(ini.ReadString("DATASTS", "UPDATE_LOCK", ""), "1");
    EXPECT_EQ(ini.ReadString("DATASTS", "STATUS", ""), "1");
    // The damaged data set was verified and is red.
    EXPECT_EQ(verified, std::vector<std::string>{Folder("0002")});
    EXPECT_EQ(box->GridRow(1).Cells[sentaku_col::Status], "1");
    EXPECT_EQ(box->GridModel->RowBackColor(1), 0x0000FF);
    EXPECT_EQ(box->GridRow(1).Cells[sentaku_col::Name], "壊れる会社");
    // The row whose folder lost its database is an empty area again.
    EXPECT_EQ(box->GridRow(2).Cells[sentaku_col::Name], "");
    EXPECT_EQ(One("SELECT ENTTEXT FROM DATALIST WHERE REC=3"), "");
    EXPECT_FALSE(std::filesystem::exists(Folder("0003") + "/hxacc.ini"));
    const std::vector<std::string> asked = Warnings();
    ASSERT_FALSE(asked.empty());
    // The first message is the question before the refresh. Others may follow it, so the test does
    // not fix their number.
    EXPECT_EQ(asked[0], "データリストの更新を行います。\rよろしいですか？");
}

// Drives the steps of a refresh by hand: CheckDataState() reads the settings file into InfoRec(),
// InfoToListRec() carries it into a list record, and SaveListRec() writes the record to the table.
TEST_F(SentakuBox, FillingARowKeepsItsNameAndFetchedMarkAndRefusesAnEmptyFolder)
{
    Add({1, "0001", "一覧名", 12, 0, 0, "A1"});
    TDataSentakuBox* box = Open("SyoriType=0");
    // The information record of the state check fills the row.
    hxtest::WriteFileBytes(Folder("0001") + "/hxacc.ini",
                           platform::Utf8ToSjis("[DATASTS]\r\nSTATUS=3\r\nOPCODE=100010007\r\n"
                                                "[DATAINFO]\r\nSHOUGOU=商号\r\nCODE=C7\r\nNENDO=4\r\n"
                                                "KISHU=2020/04/01\r\nKIMATU=2021/03/31\r\nVERSION1=12.1.0\r\n"));
    box->CheckDataState(Folder("0001"), false, false);
    ASSERT_EQ(box->InfoRec().Status, 3);
    // A copy of the row's record: the changes below stay local until SaveListRec() writes them.
    TDataListRec rec = box->RowRec(0);
    rec.KYOYULOCK = 1;
    box->InfoToListRec(rec, false);
    // The name given in the list goes before the company's own. Once ENTTEXT is cleared, the
    // company name takes its place on display, and saving stores it as the list name.
    EXPECT_EQ(rec.ENTTEXT, "一覧名");
    EXPECT_EQ(rec.DispName, "一覧名");
    EXPECT_EQ(rec.SHOUGOU, "商号");
    EXPECT_EQ(rec.DATACODE, "C7");
    EXPECT_EQ(rec.DATALOCK, 10007);   // the operator code within the group
    EXPECT_EQ(rec.KYOYULOCK, 1);   // not this operator's shared copy: the mark stays
    // VERSION1 is split at its dots: 12.1.0 gives 1 as the first minor number.
    EXPECT_EQ(rec.VER_MINOR1, 1);
    EXPECT_EQ(rec.KikanText, "2020/04/01 ～ 2021/03/31");
    rec.ENTTEXT.clear();
    box->InfoToListRec(rec, false);
    EXPECT_EQ(rec.DispName, "商号");
    box->SaveListRec(rec);
    EXPECT_EQ(One("SELECT ENTTEXT||':'||DATALOCK FROM DATALIST WHERE REC=1"), "商号:10007");

    // The second argument asks for an emptied record: REC stays, so the record still belongs to
    // its slot, while the name, the year and the lock go back to their starting values.
    box->InfoToListRec(rec, true);
    EXPECT_EQ(rec.REC, 1);
    EXPECT_EQ(rec.ENTTEXT, "");
    EXPECT_EQ(rec.NENDO, 1);
    EXPECT_EQ(rec.DATALOCK, 0);
    // A full-width space counts as an empty folder. The exception has to come before the statement
    // runs, so the table keeps the name saved earlier.
    rec.PASNAME = "　";
    try {
        box->SaveListRec(rec);
        ADD_FAILURE() << "an empty folder was written";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "データフォルダパスが不正です。\r処理を中止します。");
    }
    EXPECT_EQ(One("SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "商号");
}

TEST_F(SentakuBox, RefreshingAFetchedSharedRowWritesTheSharedListAndItsInformationFile)
{
    // Two rows whose data sets were fetched from areas of one share root (the
    // copies are in the rows' local folders); only the first is marked as
    // held by this computer (KYOYULOCK 1).
    AccShareDir = "rideraridir";
    const std::string share = root_.Path() + "/share/rideraridir";
    std::filesystem::create_directories(share + "/sv0001");
    std::filesystem::create_directories(share + "/sv0002");
    std::string key;
    // Registers the share and gives back its key, which the shared rows below carry as
    // DRIVELETTER; the rows are tied to their share root through it.
    ASSERT_TRUE(platform::AddShareRoot(root_.Path() + "/share", key));
    Add({1, "0001", "一覧名", 12, 0, 0, "A1"});
    Company("0001", "共有商事", 1, 12);
    Add({2, "0002", "二番", 12, 0, 0, "A2"});
    Company("0002", "別の商号", 1, 12);
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        // One statement sets both rows: IIF marks just REC 1 as held, and the path is built from
        // REC, so REC 1 points to sv0001 and REC 2 to sv0002.
        q.SQL.Add("UPDATE DATALIST SET NETDRIVE=1, KYOYULOCK=IIF(REC=1,1,0), PASNAME=:S||'/sv000'||REC");
        q.ParamByName("S").SetString(share);
        q.ExecQuery();
        for (int rec : {1, 2}) {
            // The query object is used again for another statement, so the old cursor is closed
            // and the old text cleared first.
            q.Close();
            q.SQL.Clear();
            q.SQL.Add("INSERT INTO SERVERDATALIST (GROUPID,DRIVELETTER,REC,ENTTEXT,SHOUGOU,PASNAME,UPDATE_LOCK,GASSAN)");
            q.SQL.Add("VALUES (10000,:K,:R,'古い名前','古い商号',:P,0,0)");
            q.ParamByName("K").SetString(key);
            q.ParamByName("R").SetInteger(rec);
            q.ParamByName("P").SetString(share + "/sv000" + std::to_string(rec));
            q.ExecQuery();
        }
        scope.Commit();
    }
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_EQ(box->GridRowCount(), 2);
    box->DataListRefresh(0);
    box->DataListRefresh(1);

    // Both local rows and, through the list, both shared rows are refreshed.
    EXPECT_EQ(One("SELECT LIST(SHOUGOU) FROM (SELECT SHOUGOU FROM DATALIST ORDER BY REC)"), "共有商事,別の商号");
    // The shared rows started with an old name, an old company name and lock 0, so each of the
    // three values shows that the refresh wrote them. The inner ORDER BY gives LIST its order.
    EXPECT_EQ(One("SELECT LIST(REC||'='||ENTTEXT||'/'||SHOUGOU||'/'||UPDATE_LOCK) FROM "
                  "(SELECT REC,ENTTEXT,SHOUGOU,UPDATE_LOCK FROM SERVERDATALIST ORDER BY REC)"),
              "1=一覧名/共有商事/1,2=二番/別の商号/1");
    // The held area's information file carries the list name and the lock;
    // the other area's is not written.
    const platform::IniFile ini(TDataInfomation::IniFileName(share + "/sv0001"));
    EXPECT_EQ(ini.ReadString("DATAINFO", "DATALISTNAME", ""), "一覧名");
    EXPECT_EQ(ini.ReadString("DATASTS", "UPDATE_LOCK", ""), "1");
    EXPECT_FALSE(std::filesystem::exists(TDataInfomation::IniFileName(share + "/sv0002")));
}

// In server mode the refresh of the whole list also closes the gaps in the numbers: 121, 125 and
// 130 become 121, 122 and 123. The current row is kept by its entry, not by its number, since the
// chosen 130 is now 123.
TEST_F(SentakuBox, TheServerRefreshRenumbersTheListAndKeepsTheCurrentEntry)
{
    ConnectMode = 1;
    SystemDef.HostName = "127.0.0.1";
    Add({121, "0121", "一", 12, 0, 0, "A1"});
    Add({125, "0125", "", 12, 0, 0, "A2"});
    Company("0125", "サーバー商事", 0, 12);
    Add({130, "0130", "三", 12, 0, 0, "A3"});
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_EQ(box->GridRowCount(), 3);
    ASSERT_TRUE(box->SelectDataFolder(Folder("0130")));
    // The argument -1 refreshes the whole list, where an index of 0 or more refreshes that one
    // entry.
    box->DataListRefresh(-1);
    ConnectMode = 0;

    // A2 turned into K9 because slot 0125 has a company database to read the code from; the other
    // two have kept the codes of the list.
    EXPECT_EQ(One("SELECT LIST(REC||'='||DATACODE) FROM (SELECT REC,DATACODE FROM DATALIST ORDER BY REC)"),
              "121=A1,122=K9,123=A3");
    ASSERT_EQ(box->GridRowCount(), 3);
    EXPECT_EQ(box->GridRow(2).RowHeader, "123");
    EXPECT_EQ(box->CurrentRow(), 2);
    EXPECT_EQ(box->PerfectGrid1->currentIndex().column(), sentaku_col::Name);
    // The list must not scroll when it is filled again: the first row is still at the top.
    EXPECT_EQ(box->TopRow(), 0);
    // The company data of the slot that had no name came in; the others keep theirs.
    EXPECT_EQ(box->GridRow(1).Cells[sentaku_col::Name], "サーバー商事");
    EXPECT_EQ(box->GridRow(0).Cells[sentaku_col::Name], "一");
    EXPECT_EQ(box->GridRow(2).Cells[sentaku_col::Name], "三");
}

// An entry marked as combined is followed by its children from CHILD_DATALIST, so three entries
// and two children make five grid rows. Grid rows and list entries therefore differ from the first
// child on.
TEST_F(SentakuBox, ACombinedEntryListsItsChildrenNumberedUnderIt)
{
    Add({1, "0001", "一", 12, 0, 0, "A1"});
    Add({2, "0002", "合算", 12, 0, 0, "A2"});
    Add({3, "0003", "三", 12, 0, 0, "A3"});
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add("UPDATE DATALIST SET GASSAN=1 WHERE REC=2");
        q.ExecQuery();
        // The pairs are ROWNO and name. The grid puts ROWNO in front of the name with two digits,
        // so row 1 reads "01 本店".
        for (const auto& [row, name] : {std::pair{1, "本店"}, std::pair{2, "支店"}}) {
            q.Close();
            q.SQL.Clear();
            q.SQL.Add("INSERT INTO CHILD_DATALIST (REC,ROWNO,GROUPID,ENTTEXT,PASNAME,NETDRIVE,GASSAN) VALUES (2,:R,10000,:E,:P,0,10)");
            q.ParamByName("R").SetInteger(row);
            q.ParamByName("E").SetString(name);
            q.ParamByName("P").SetString(Folder("0002/0" + std::to_string(row)));
            q.ExecQuery();
        }
        scope.Commit();
    }
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_EQ(box->GridRowCount(), 5);
    // The entry is the index in the data list: children share their parent's, which is why the
    // last grid row, 4, belongs to entry 2. The child index is 0 for an entry itself and counts
    // from 1 below it.
    struct Want {
        const char* no;
        const char* name;
        bool child;
        int entry, childIndex;
        std::string path;
    };
    const std::vector<Want> want = {
        {"1", "一", false, 0, 0, Folder("0001")},
        {"2", "合算", false, 1, 0, Folder("0002")},
        {"", "01 本店", true, 1, 1, Folder("0002/01")},
        {"", "02 支店", true, 1, 2, Folder("0002/02")},
        {"3", "三", false, 2, 0, Folder("0003")},
    };
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        const TSentakuGridRow& row = box->GridRow(r);
        const Want& w = want[static_cast<std::size_t>(r)];
        EXPECT_EQ(row.Cells[sentaku_col::No], w.no);
        EXPECT_EQ(row.Cells[sentaku_col::Name], w.name);
        EXPECT_EQ(row.IsChild(), w.child);
        EXPECT_EQ(row.Entry(), w.entry);
        EXPECT_EQ(row.ChildIndex(), w.childIndex);
        EXPECT_EQ(box->RowDataPath(r), w.path);
        // A child leads to the grid row of its entry, here 1; any other row is its own parent.
        EXPECT_EQ(box->ParentRow(r), w.child ? 1 : r);
    }
}

// ---- copy, paste, new data, distributed data, areas and delete ----

std::string IniValue(const std::string& folder, const char* section, const char* key)
{
    // The default tells an absent file or key from one that is there but empty.
    return platform::IniFile(folder + "/hxacc.ini").ReadString(section, key, "<none>");
}

// Writes the combined kind into a company database's settings.
void SetCompanyGassan(const std::string& folder, int kind)
{
    ASSERT_TRUE(DM->fnAccDatConnected("", folder, 0));
    // PutAccReg takes no folder: it works on the company database that is connected, so it has to
    // stand between the connect and the disconnect.
    PutAccReg("基本設定", "合算データ区分", "整数", TVariant(kind));
    DM->fnAccDatDisconnect(folder, 0, 0);
}

// Adds the rows 1 to count with folders numbered from 101: the second child of 0002 gets 0002/102.
// The folders are not made on disk; a test that needs them makes them itself.
void AddChildRows(int rec, const std::string& parent, int count)
{
    TransactionScope scope(DM->IBTransactionDEF);
    Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
    q.SQL.Add("INSERT INTO CHILD_DATALIST (REC,ROWNO,GROUPID,ENTTEXT,PASNAME,NETDRIVE,GASSAN) VALUES (:REC,:R,10000,:E,:P,0,10)");
    for (int i = 1; i <= count; ++i) {
        q.ParamByName("REC").SetInteger(rec);
        q.ParamByName("R").SetInteger(i);
        q.ParamByName("E").SetString("分散" + std::to_string(i));
        q.ParamByName("P").SetString(parent + "/" + std::to_string(100 + i));
        q.ExecQuery();
        // The statement runs again with new parameters in the next round, so its cursor is closed
        // first.
        q.Close();
    }
    scope.Commit();
}

// Sets the combined kind in the data list alone. The company database keeps its own value, written
// by SetCompanyGassan(), and a test that needs both to agree calls both.
void SetListGassan(int rec, int kind)
{
    TransactionScope scope(DM->IBTransactionDEF);
    Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
    q.SQL.Add("UPDATE DATALIST SET GASSAN=:G WHERE REC=:R");
    q.ParamByName("G").SetInteger(kind);
    q.ParamByName("R").SetInteger(rec);
    q.ExecQuery();
    scope.Commit();
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string and
// no error.
std::string FileText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Adds to the dialog's fixture what the tests that change data sets need: an operator without
// limits, prepared source and target rows, and a copy hook that goes back to its old value after
// each test.
class SentakuManage : public SentakuBox {
protected:
    void SetUp() override
    {
        SentakuBox::SetUp();
        SystemDef.JobLevel = 9;   // no facility limits: every operator may use every data set
        SystemDef.OpCode = 100010001;
    }
    void TearDown() override
    {
        // Put back even when a test ended early at an ASSERT, since the hook is shared by the
        // tests of this process.
        FolderCopyFileProc = savedCopy_;
        SentakuBox::TearDown();
    }
    // The two data sets of a paste: "ABC" in 0001 and an empty slot 0002.
    TDataSentakuBox* OpenSourceAndSlot()
    {
        Add({1, "0001", "ABC", 12, 0, 0, "A1"});
        Company("0001", "ABC商事", 0, 12);
        Add({2, "0002", "", 12, 0, 0, "", 0, 0, false});
        return Open("SyoriType=0");
    }
    // The same in server mode, 0001 copied and the slot chosen: the next F2 pastes.
    TDataSentakuBox* ServerPasteReady()
    {
        // The list is opened first and the server mode set afterwards, so the mode applies to the
        // copy and the paste. The caller has to put ConnectMode back to 0.
        TDataSentakuBox* box = OpenSourceAndSlot();
        ConnectMode = 1;
        SystemDef.HostName = "127.0.0.1";
        SystemDef.ServerTempDir = sysDir_ + "/stemp";
        EXPECT_TRUE(box->SelectDataFolder(Folder("0001")));
        box->PressKey(Qt::Key_F2);
        EXPECT_TRUE(box->CopyPending());
        EXPECT_TRUE(box->SelectDataFolder(Folder("0002")));
        return box;
    }
    // Taken when the fixture object is made, before a test can replace the hook. The test with the
    // failing copy also calls it to do the real copying.
    std::function<bool(const std::filesystem::path&, const std::filesystem::path&)> savedCopy_ = FolderCopyFileProc;
};

// F2 has two meanings: on the source it starts a copy, and while that is pending it pastes into
// the chosen row. The test checks the captions for both, then the files, the list row and the
// settings files that the paste leaves behind.
TEST_F(SentakuManage, ACopyPastedIntoAnEmptyRowOpensWithTheSourcesDataAndTheCopyName)
{
    TDataSentakuBox* box = OpenSourceAndSlot();
    ASSERT_TRUE(box->SelectDataFolder(Folder("0001")));
    EXPECT_EQ(box->KeyCaption(skF2), "F2:コピー");
    box->PressKey(Qt::Key_F2);
    ASSERT_TRUE(box->CopyPending());
    EXPECT_EQ(box->CopyName(), "ABC～コピー");
    // The source is marked with status 6 while its copy is pending, and must be back at 1 once the
    // paste is done.
    EXPECT_EQ(IniValue(Folder("0001"), "DATASTS", "STATUS"), "6");
    ASSERT_TRUE(box->SelectDataFolder(Folder("0002")));
    EXPECT_EQ(box->KeyCaption(skF2), "F2:貼り付け");
    box->PressKey(Qt::Key_F2);

    EXPECT_TRUE(Warnings().empty()) << Warnings().at(0);
    EXPECT_FALSE(box->CopyPending());
    EXPECT_TRUE(FileText(Folder("0002") + "/hxacc.fdb").size() == FileText(Folder("0001") + "/hxacc.fdb").size());
    EXPECT_EQ(One("SELECT ENTTEXT FROM DATALIST WHERE REC=2"), "ABC～コピー");
    EXPECT_EQ(One("SELECT SHOUGOU FROM DATALIST WHERE REC=2"), "ABC商事");
    EXPECT_EQ(One("SELECT DATACODE FROM DATALIST WHERE REC=2"), "K9");
    EXPECT_EQ(IniValue(Folder("0002"), "DATAINFO", "DATALISTNAME"), "ABC～コピー");
    TDataInfomation di;
    TDataInfomationRec source;
    // Reads the summary from the source's own database, so the count in the target's settings file
    // is compared with the real figure and not with a fixed number.
    ASSERT_EQ(di.ReadDataInfo(Folder("0001"), source), 1);
    EXPECT_EQ(IniValue(Folder("0002"), "DATAINFO", "TOTALSIWAKE"), std::to_string(source.TotalSiwake));
    EXPECT_EQ(IniValue(Folder("0002"), "DATAINFO", "SHOUGOU"), "ABC商事");
    EXPECT_EQ(IniValue(Folder("0001"), "DATASTS", "STATUS"), "1");
    EXPECT_EQ(IniValue(Folder("0002"), "DATASTS", "STATUS"), "1");
    EXPECT_EQ(box->GridRow(1).Cells[sentaku_col::Name], "ABC～コピー");
    // The paste leaves the cursor on the target, the second row.
    EXPECT_EQ(box->CurrentRow(), 1);
    // The target opens with the source's company data.
    ASSERT_TRUE(DM->fnAccDatConnected("", Folder("0002"), 0));
    DM->fnAccDatDisconnect(Folder("0002"), 0, 0);
    // The copy goes through a work folder beside the target, named after it; nothing of it may
    // remain.
    EXPECT_FALSE(std::filesystem::exists(sysDir_ + "/.0002.copy"));
}

TEST_F(SentakuManage, AFailedCopyIsReportedAndLeavesTheTargetAsItWas)
{
    Add({1, "0001", "ABC", 12, 0, 0, "A1"});
    Company("0001", "ABC商事", 0, 12);
    Add({2, "0002", "旧データ", 12, 0, 0, "B2"});
    Company("0002", "旧商事", 0, 12);
    TDataSentakuBox* box = Open("SyoriType=0");
    // Brings the target's settings file up to date first, so that the value remembered below is
    // the one a failed paste has to leave alone.
    box->DataListRefresh(1);
    const std::string info = IniValue(Folder("0002"), "DATAINFO", "DATALISTNAME");
    int copies = 0;
    FolderCopyFileProc = [&](const std::filesystem::path& from, const std::filesystem::path& to) {
        // The second file fails: the first is already in the work folder.
        return ++copies < 2 && savedCopy_(from, to);
    };
    ASSERT_TRUE(box->SelectDataFolder(Folder("0001")));
    box->PressKey(Qt::Key_F2);
    ASSERT_TRUE(box->SelectDataFolder(Folder("0002")));
    box->PressKey(Qt::Key_F2);

    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0].rfind("データのコピーに失敗しました。", 0), 0u) << Warnings()[0];
    EXPECT_EQ(dialogs_->shown[0].type, platform::MsgType::Error);
    // The comparison asked first (the names differ), then the copy failed.
    ASSERT_EQ(boxes_->box1.size(), 1u);
    EXPECT_EQ(boxes_->box1[0].Lines.at(0), "会社名に違いがありました。");
    TDataInfomation di;
    TDataInfomationRec target;
    // The target database must still open and show its old company. That holds because the files
    // go to the work folder first and a failure is found before they replace anything.
    ASSERT_EQ(di.ReadDataInfo(Folder("0002"), target), 1);
    EXPECT_EQ(target.Shougou, "旧商事");
    EXPECT_EQ(IniValue(Folder("0002"), "DATAINFO", "DATALISTNAME"), info);
    EXPECT_EQ(One("SELECT ENTTEXT FROM DATALIST WHERE REC=2"), "旧データ");
    EXPECT_EQ(IniValue(Folder("0001"), "DATASTS", "STATUS"), "1");
    EXPECT_EQ(IniValue(Folder("0002"), "DATASTS", "STATUS"), "1");
    EXPECT_FALSE(std::filesystem::exists(sysDir_ + "/.0002.copy"));
}

// The backup and restore job is replaced by one that fails at once. The paste must then show the
// job's own message, free the slot, and leave neither a name in the list nor a database in the
// folder.
TEST_F(SentakuManage, AFailedServerCopyChangesNothingAndStoresNothing)
{
    TDataSentakuBox* box = OpenSourceAndSlot();
    ConnectMode = 1;
    SystemDef.HostName = "127.0.0.1";
    int runs = 0;
    std::string target;
    const auto saved = TDataSentakuBox::RunCopyJobProc;
    TDataSentakuBox::RunCopyJobProc = [&](TBackupRestoreThread& worker) {
        ++runs;
        target = worker.TargetPath;
        EXPECT_EQ(worker.Job, 2);
        // The backup file ends in a dot and the operator code, ten characters in all, so the
        // copies of two operators do not share a name.
        EXPECT_EQ(worker.BackupPath.substr(worker.BackupPath.size() - 10), ".100010001");
        worker.ErrMessage = "gbak failed";
        return false;
    };
    ASSERT_TRUE(box->SelectDataFolder(Folder("0001")));
    box->PressKey(Qt::Key_F2);
    ASSERT_TRUE(box->SelectDataFolder(Folder("0002")));
    box->PressKey(Qt::Key_F2);
    // The hook is a static member and refers to locals of this test, so it goes back as soon as
    // the key press is over.
    TDataSentakuBox::RunCopyJobProc = saved;
    ConnectMode = 0;
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(target, Folder("0002") + "/hxacc.fdb");
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("gbak failed"), std::string::npos);
    EXPECT_EQ(One("SELECT ENTTEXT FROM DATALIST WHERE REC=2"), "");
    // The slot is locked for no operator after the failure, so it can be chosen again.
    EXPECT_EQ(One("SELECT DATALOCK FROM DATALIST WHERE REC=2"), "0");
    EXPECT_FALSE(std::filesystem::exists(Folder("0002") + "/hxacc.fdb"));
}

// The counterpart of the failing job: the real one runs, and the target gets its database by a
// backup into ServerTempDir and a restore from there. The list row and the company data are then
// checked as after a plain copy.
TEST_F(SentakuManage, AServerPasteCopiesTheDatabaseThroughABackupAndRestore)
{
    TDataSentakuBox* box = ServerPasteReady();
    box->PressKey(Qt::Key_F2);
    ConnectMode = 0;
    EXPECT_TRUE(Warnings().empty()) << Warnings().at(0);
    EXPECT_TRUE(std::filesystem::is_directory(sysDir_ + "/stemp"));
    EXPECT_EQ(One("SELECT ENTTEXT FROM DATALIST WHERE REC=2"), "ABC～コピー");
    EXPECT_EQ(One("SELECT DATALOCK FROM DATALIST WHERE REC=2"), "0");
    // The target opens with the source's company data.
    TDataInfomation di;
    TDataInfomationRec target;
    ASSERT_EQ(di.ReadDataInfo(Folder("0002"), target), 1);
    EXPECT_EQ(target.Shougou, "ABC商事");
    EXPECT_EQ(target.Code, "K9");
}

// The server paste's summaries (the target's combined kind is written and
// released, the summary read and written back, the row refreshed) scan the
// journal off the window thread.
TEST_F(SentakuManage, TheWindowThreadRunsWhileAServerPasteReadsTheSummaries)
{
    TDataSentakuBox* box = ServerPasteReady();
    hxtest::WindowGap gap;
    std::size_t slowed = 0;
    int onWindowThread = 0;
    long long longest = 0;
    {
        hxtest::ScopedWindowHost host;
        // The statements that contain one of these texts are slowed by 600, twice the limit of 300
        // below, so one that ran on the window thread could not stay unnoticed.
        hxtest::ScopedSlowStatements counts({"DELFLG IN (1,2)", "ACCVERSION"}, 600);
        gap.Watch([&] {
            box->PressKey(Qt::Key_F2);
            return 0;
        });
        // The figures are taken out while the slowing object still exists; the checks come after
        // its block has ended and the mode has been put back.
        slowed = counts.Stretches().size();
        onWindowThread = counts.OnWindowThread();
        longest = counts.LongestGap(gap);
    }
    ConnectMode = 0;
    EXPECT_TRUE(Warnings().empty()) << Warnings().at(0);
    // At least one statement must have been slowed, or the two checks after it would prove
    // nothing.
    EXPECT_GE(slowed, 1u);
    EXPECT_EQ(onWindowThread, 0) << "of " << slowed << " counts";
    EXPECT_LT(longest, 300) << gap.fired.size() << " firings";
    EXPECT_EQ(One("SELECT ENTTEXT FROM DATALIST WHERE REC=2"), "ABC～コピー");
}

// Three refusals for three reasons: the combined kinds do not fit, the target lies inside the
// source, and both are children of one entry. Each must end the pending copy and put the source
// back to status 1.
TEST_F(SentakuManage, PastesThatTheKindsOrTheFoldersForbidAreRefusedAndFreeTheSource)
{
    Add({1, "0001", "通常", 12, 0, 0, "A1"});
    Company("0001", "通常商事", 0, 12);
    Add({2, "0002", "合算", 12, 0, 0, "A2"});
    Company("0002", "合算商事", 0, 12);
    // Both the company database and the list are marked, since the two hold the kind separately.
    SetCompanyGassan(Folder("0002"), 1);
    SetListGassan(2, 1);
    AddChildRows(2, Folder("0002"), 2);
    Add({3, "0001/sub", "", 12, 0, 0, "", 0, 0, false});
    TDataSentakuBox* box = Open("SyoriType=0");
    // One full attempt: copy, choose the target, paste. It also checks what the refusals have in
    // common, that nothing is pending any more and that the source is free. An ASSERT in here
    // leaves the lambda, not the test.
    auto paste = [&](const std::string& from, const std::string& to) {
        ASSERT_TRUE(box->SelectDataFolder(from));
        box->PressKey(Qt::Key_F2);
        ASSERT_TRUE(box->CopyPending());
        ASSERT_TRUE(box->SelectDataFolder(to));
        box->PressKey(Qt::Key_F2);
        EXPECT_FALSE(box->CopyPending());
        EXPECT_EQ(IniValue(from, "DATASTS", "STATUS"), "1");
    };
    // A normal data set onto a combined one.
    paste(Folder("0001"), Folder("0002"));
    ASSERT_EQ(boxes_->box1.size(), 1u);
    EXPECT_EQ(boxes_->box1[0].MainText, "貼り付け先の合算データ区分が妥当ではありません。\rデータリストの空行を選んで処理を行って下さい。");
    EXPECT_EQ(boxes_->box1[0].Caption, "警告");
    EXPECT_EQ(boxes_->box1[0].Lines.size(), 5u);
    EXPECT_EQ(boxes_->box1[0].Lines[4], " ④合算本支店データ を 合算データ へ");
    EXPECT_EQ(One("SELECT ENTTEXT FROM DATALIST WHERE REC=2"), "合算");
    EXPECT_EQ(IniValue(Folder("0002"), "DATASTS", "STATUS"), "1");

    // A target inside its own source.
    paste(Folder("0001"), Folder("0001/sub"));
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], "貼付先にコピー元のパスが含まれています。処理を中断します。");
    // The target had no information file: the one of the paste is gone again.
    EXPECT_FALSE(std::filesystem::exists(Folder("0001/sub/hxacc.ini")));

    // A distributed child into a row of its own entry.
    ASSERT_EQ(box->GridRowCount(), 5);
    for (const char* child : {"101", "102"}) {
        std::filesystem::create_directories(Folder("0002/") + child);
        // The children get a real database, so the paste is refused for their common parent and
        // not for an empty folder.
        std::filesystem::copy_file(Folder("0001/hxacc.fdb"), Folder("0002/") + child + "/hxacc.fdb");
        hxtest::WriteFileBytes(Folder("0002/") + child + "/hxacc.ini", "[DATASTS]\r\nSTATUS=1\r\n");
    }
    paste(Folder("0002/101"), Folder("0002/102"));
    // The messages are not cleared between the attempts, so this one is the second after the
    // refusal of the inner folder.
    ASSERT_EQ(dialogs_->shown.size(), 2u);
    EXPECT_EQ(Warnings()[1], "同ブロックの分散入力データからの貼り付けは行えません。");
}

// The opposite direction of the first refusal above is allowed: the target takes over the combined
// kind 1 along with the data. Both companies have the same name, so the comparison finds nothing
// to ask about.
TEST_F(SentakuManage, ACombinedDataSetMayBePastedOntoANormalOne)
{
    Add({1, "0001", "合算", 12, 0, 0, "A1"});
    Company("0001", "合算商事", 0, 12);
    SetCompanyGassan(Folder("0001"), 1);
    SetListGassan(1, 1);
    Add({2, "0002", "通常", 12, 0, 0, "A2"});
    Company("0002", "合算商事", 0, 12);
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectDataFolder(Folder("0001")));
    box->PressKey(Qt::Key_F2);
    ASSERT_TRUE(box->SelectDataFolder(Folder("0002")));
    box->PressKey(Qt::Key_F2);
    EXPECT_TRUE(boxes_->box1.empty());
    EXPECT_TRUE(Warnings().empty()) << Warnings().at(0);
    EXPECT_EQ(One("SELECT ENTTEXT FROM DATALIST WHERE REC=2"), "合算～コピー");
    EXPECT_EQ(One("SELECT GASSAN FROM DATALIST WHERE REC=2"), "1");
}

// The list row is not marked as combined; the refresh learns the kind from the company database
// and then looks for children in the numbered subfolders. The folder name gives the row number, so
// 002 and 003 become 2 and 3, and the numbers are not closed up when 001 is left out.
TEST_F(SentakuManage, ARefreshFindsTheChildrenInTheFoldersOfACombinedEntry)
{
    Add({1, "0001", "合算", 12, 0, 0, "A1"});
    Company("0001", "合算商事", 0, 12);
    SetCompanyGassan(Folder("0001"), 1);
    std::filesystem::create_directories(Folder("0001/001"));   // no database: no child
    for (const char* child : {"002", "003"}) {
        std::filesystem::create_directories(Folder("0001/") + child);
        std::filesystem::copy_file(Folder("0001/hxacc.fdb"), Folder("0001/") + child + "/hxacc.fdb");
    }
    TDataSentakuBox* box = Open("SyoriType=0");
    box->DataListRefresh(0);
    ASSERT_EQ(box->GridRowCount(), 3);
    EXPECT_EQ(box->RowRec(1).ROWNO, 2);
    EXPECT_EQ(box->RowRec(2).ROWNO, 3);
    EXPECT_EQ(box->RowDataPath(2), Folder("0001/003"));
    EXPECT_EQ(box->RowRec(1).GASSAN, gkBunsan);
    EXPECT_EQ(One("SELECT LIST(ROWNO) FROM (SELECT ROWNO FROM CHILD_DATALIST WHERE REC=1 ORDER BY ROWNO)"), "2,3");
    // The refresh also wrote the child's settings file, with the company name from the database
    // copied into its folder.
    EXPECT_EQ(IniValue(Folder("0001/002"), "DATAINFO", "SHOUGOU"), "合算商事");
}

// The entry already has the 99 children that the message names as the limit, so F3 must stop with
// the warning although its caption still offers the action.
TEST_F(SentakuManage, TheHundredthDistributedChildIsRefused)
{
    Add({1, "0001", "合算", 12, 0, 0, "A1"});
    SetListGassan(1, 1);
    AddChildRows(1, Folder("0001"), 99);
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectDataFolder(Folder("0001")));
    EXPECT_EQ(box->KeyCaption(skF3), "F3:分散追加");
    box->PressKey(Qt::Key_F3);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"これ以上の分散データの追加は行えません。(最大99件)\r"});
}

// F3 on an empty row makes the folder, marks it and starts the wizard. The wizard is not
// registered here, so the start fails, and what was put into the folder has to be taken out again.
TEST_F(SentakuManage, F3OnAnEmptyRowReportsTheMissingWizardAndLeavesAnEmptyFolder)
{
    Add({1, "0001", "一", 12, 0, 0, "A1"});
    Add({2, "0002", "", 12, 0, 0, "", 0, 0, false});
    // The folder is removed so that F3 has to make it; its presence at the end is then the work of
    // the dialog.
    std::filesystem::remove_all(Folder("0002"));
    RegisterDataSentakuBox();
    std::string statusWhileStarting;
    // Looks at the settings file at the moment the wizard would start, the one time at which the
    // mark is visible, and passes the call on to the registry. The handle at the end of the
    // parameters differs from run to run, so just the part before it is compared.
    RunProcessProc = [&](const std::string& name, int modal, const std::string& params) {
        if (name == "RvKihonWiz") {
            statusWhileStarting = IniValue(Folder("0002"), "DATASTS", "STATUS");
            EXPECT_EQ(params.rfind("DataPath=" + Folder("0002") + "\rDataListRec=2\rPHandle=", 0), 0u);
        }
        return RunRegisteredProcess(name, modal, params);
    };
    bool pressed = false;
    // Set up before the modal run, which does not return until the dialog closes. Closing it at
    // the end of the callback lets the test go on.
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<TDataSentakuBox*>(w);
        if (box && box->SelectDataFolder(Folder("0002"))) {
            pressed = box->KeyCaption(skF3) == "F3:新規作成";
            box->PressKey(Qt::Key_F3);
        }
        w->close();
    });
    RunRegisteredProcess("RvDataSenkaku", 1, "SyoriType=1");
    RunProcessProc = nullptr;
    // The dialog deletes itself later, through a posted event; this carries the deletion out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pressed);
    // Status 9 marked the folder while the wizard was being started.
    EXPECT_EQ(statusWhileStarting, "9");
    EXPECT_EQ(Warnings(), std::vector<std::string>{"処理を起動するためのインターフェースが実装されていません。\r"
                                                   "ライブラリのロードに失敗した可能性があります。"});
    EXPECT_TRUE(std::filesystem::is_directory(Folder("0002")));
    EXPECT_TRUE(std::filesystem::is_empty(Folder("0002")));
}

// The data set in DataDir is protected, and the refusal comes before the question for consent. The
// other one goes after the consent: its folder is removed, while its list row stays as an empty
// slot.
TEST_F(SentakuManage, F5RemovesTheDataSetWithConsentButNotTheOneChosenLast)
{
    Add({1, "0001", "消す会社", 12, 0, 0, "A1"});
    Company("0001", "消す会社", 0, 12);
    Add({2, "0002", "前回の会社", 12, 0, 0, "A2"});
    Company("0002", "前回の会社", 0, 12);
    SystemDef.DataDir = Folder("0002");
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_TRUE(box->SelectDataFolder(Folder("0002")));
    box->PressKey(Qt::Key_F5);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"このデータは前回起動データのため削除は行えません。"});
    EXPECT_TRUE(boxes_->box1.empty());
    EXPECT_TRUE(std::filesystem::exists(Folder("0002/hxacc.fdb")));

    ASSERT_TRUE(box->SelectDataFolder(Folder("0001")));
    EXPECT_EQ(box->KeyCaption(skF5), "F5:ﾃﾞｰﾀ削除");
    box->PressKey(Qt::Key_F5);
    ASSERT_EQ(boxes_->box1.size(), 1u);
    EXPECT_EQ(boxes_->box1[0].AgreeCaption, "データの削除に同意します");
    // The line under the heading names the data set, indented by a full-width space, so the
    // operator sees what the consent is for.
    EXPECT_EQ(boxes_->box1[0].Lines.at(1), "　消す会社");
    EXPECT_FALSE(std::filesystem::exists(Folder("0001")));
    EXPECT_EQ(One("SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "");
    EXPECT_EQ(box->GridRow(0).Cells[sentaku_col::Name], "");
}

// The list starts one row below the limit. The first F4 adds the 2000th area; the second must be
// refused before it asks for a name.
TEST_F(SentakuManage, AreasAreAddedInTheServerModesUpToTwoThousand)
{
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add("INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,PASNAME,NETDRIVE,NENDO) VALUES (:R,10000,'',:P,0,1)");
        // The numbers run from 121 to 2119, which makes 1999 rows.
        for (int r = 121; r < 121 + 1999; ++r) {
            q.ParamByName("R").SetInteger(r);
            q.ParamByName("P").SetString(Folder("x" + std::to_string(r)));
            q.ExecQuery();
            q.Close();
        }
        scope.Commit();
    }
    ConnectMode = 1;
    SystemDef.HostName = "127.0.0.1";
    TDataSentakuBox* box = Open("SyoriType=0");
    ASSERT_EQ(box->DataList().size(), 1999u);
    ASSERT_TRUE(box->SelectGridRow(0));
    EXPECT_EQ(box->KeyCaption(skF4), "F4:領域追加");
    std::string offered;
    input_->script = {[&](TInputDlgBox& dlg) {
        offered = dlg.InputText;
        EXPECT_EQ(dlg.DlgCaption, "データの領域追加");
        EXPECT_EQ(dlg.MaxInputLength, 8);
        // Four backspaces take away the offered text before the new name is typed. The stored path
        // ends in /new1, so nothing of the offer is left in it.
        return TypeAndOk(dlg, U"\b\b\b\bnew1");
    }};
    box->PressKey(Qt::Key_F4);
    EXPECT_TRUE(Warnings().empty()) << Warnings().at(0);
    EXPECT_EQ(box->DataList().size(), 2000u);
    EXPECT_EQ(One("SELECT COUNT(*) FROM DATALIST WHERE PASNAME='" + SystemDef.SysDir + "/new1'"), "1");
    EXPECT_EQ(box->RowDataPath(box->CurrentRow()), SystemDef.SysDir + "/new1");
    box->PressKey(Qt::Key_F4);
    ConnectMode = 0;
    EXPECT_EQ(Warnings(), std::vector<std::string>{"これ以上の領域追加は行えません。(最大2000件)"});
    // One input dialog was seen in all: the refused attempt did not open a second one.
    EXPECT_EQ(input_->seen.size(), 1u);
}

// Runs the dialog by its registered name, as a caller without its header would. The run returns
// the dialog's result, and the dialog deletes itself afterwards.
TEST_F(SentakuBox, TheRegisteredFormRunsModallyAndFreesItself)
{
    Add({1, "0001", "一", 12, 0, 0, "A1"});
    Add({2, "0002", "二", 12, 0, 0, "A2"});
    RegisterDataSentakuBox();
    // The name is found although its case differs from the one used to run it below.
    ASSERT_GE(FormClassRegistry().IndexOf("rvdatasenkaku"), 0);
    // QPointer turns null when its object is destroyed, so it can show at the end that the dialog
    // is gone.
    QPointer<TDataSentakuBox> seen;
    bool chose = false;
    WhenModal([&](QWidget* w) {
        seen = qobject_cast<TDataSentakuBox*>(w);
        if (seen) chose = seen->ChooseDataFolder(Folder("0002"));
        // A refused choice must end the run, not leave the dialog waiting.
        if (!chose) w->close();
    });
    EXPECT_EQ(RunRegisteredProcess("RvDataSenkaku", 1, kWizardParams), 1);
    EXPECT_TRUE(chose);
    EXPECT_EQ(SystemDef.DataDir, Folder("0002"));
    // Deletion with deleteLater() waits for the event loop; sending the posted events carries it
    // out before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seen.isNull());
}

}  // namespace

// The widths of the short columns are taken from the characters' advances
// where no two neighbours kern or join; they must equal the font's own measure
// of the whole text, also in a font that kerns ("AV", "To") and joins ("ff").
TEST(GridTextWidths, EachTextMeasuresAsTheFontShapesItWhole)
{
    // Besides kerning pairs and possible ligatures, the list has the empty text, blanks,
    // full-width characters, mixtures with ASCII and control characters, where adding up single
    // widths may go astray.
    const std::vector<std::string> texts = {
        "", "0", "7", "20000", "000123", "AV", "AVAVAVAVAV", "To.", "office", "ffi", "r.7,", "WAVE-LT", "12.0", "12.0.3",
        "A B", "  ", "2 期", "2019/04/01 ～ 2020/03/31", "～", "ＡＢ１", "A期V", "a\tb", "x\x7fy", "AV",
    };
    // Remembers whether at least one font kerned "AV". The last check fails if none did, since the
    // comparison would then hold for simple addition as well.
    bool kerned = false;
    for (const QFont& font : {QFont("DejaVu Sans", 9), QFont("DejaVu Sans", 13, QFont::Bold), QFont("IPAPGothic", 10),
                              QApplication::font()}) {
        SCOPED_TRACE(font.toString().toStdString());
        const QFontMetrics shaped(font);
        const QFontMetricsF exact(font);
        kerned = kerned || exact.horizontalAdvance("AV") != exact.horizontalAdvance("A") + exact.horizontalAdvance("V");
        TGridTextWidths widths(font);
        for (int pass = 0; pass < 2; ++pass)   // measured first, then from what was learnt
            for (const std::string& t : texts) {
                // The expected width comes from Qt's own measure of the whole text, and both
                // Width() and Shaped() have to equal it to the pixel.
                const int want = shaped.horizontalAdvance(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())));
                EXPECT_EQ(widths.Width(t), want) << "'" << t << "' pass " << pass;
                EXPECT_EQ(widths.Shaped(t), want) << "'" << t << "' pass " << pass;
            }
    }
    EXPECT_TRUE(kerned) << "no kerning font among the fonts measured: the case above does not bite";
}

// Compares the columns of a filled list with a width worked out here from the font itself: the
// widest of the header and the cells plus a margin, but not less than the column had in an empty
// list.
TEST_F(SentakuBox, TheShortColumnsFitTheirWidestTextAsTheFontShapesIt)
{
    TDataSentakuBox* empty = Open("SyoriType=0");
    ASSERT_EQ(empty->GridRowCount(), 0);
    std::array<int, sentaku_col::Count> least{};
    // With no rows, the columns have their least widths, which the final comparison uses as the
    // lower bound.
    for (int c = 0; c < sentaku_col::Count; ++c) least[static_cast<std::size_t>(c)] = empty->PerfectGrid1->columnWidth(c);
    // Codes that kern in a font that kerns, so that adding up their letters
    // would give another width than the font gives the whole code.
    const std::vector<std::string> codes = {"AVAVAVAVAV", "To.To.To.", "0123456789", "ffiffiffi", "A1"};
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::string n = std::to_string(1000 + i);
        Add({static_cast<int>(1000 + i), n, "名" + n, 12, 0, 0, codes[i]});
    }
    // Built by hand instead of through Open(), because the font has to be set before PrepareRun()
    // fills the grid and measures its texts. The fixture's list keeps the dialog until the end.
    auto* box = new TDataSentakuBox;
    forms_.emplace_back(box);
    box->PerfectGrid1->setFont(QFont("DejaVu Sans", 9));
    box->SetParams({"SyoriType=0", "FormStyle=2"});
    box->FKeepOnClose = true;
    box->PrepareRun();
    box->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(box->GridRowCount(), static_cast<int>(codes.size()));
    QTableView& grid = *box->PerfectGrid1;
    const QFontMetrics cells(grid.font());
    const QFontMetricsF exact(grid.font());
    double letters = 0;
    // Adds up the letters one by one. The sum must differ from the width of the whole code, or a
    // column measured by simple addition would pass too.
    for (const char ch : std::string("AVAVAVAVAV")) letters += exact.horizontalAdvance(QString(QChar(ch)));
    ASSERT_NE(qRound(letters), cells.horizontalAdvance("AVAVAVAVAV")) << "the font does not kern: the case does not bite";
    const QFontMetrics headers(grid.horizontalHeader()->font());
    // The margin follows the style: with a focus margin of 2 it is 2 x (2 + 1) + 6 = 12.
    const int margin = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 6;
    for (const int c : {sentaku_col::No, sentaku_col::Code, sentaku_col::Nendo, sentaku_col::Kikan, sentaku_col::VerText}) {
        SCOPED_TRACE(c);
        // The header is measured with the sort mark, so the column has room for it before it is
        // sorted.
        int need = headers.horizontalAdvance(QString::fromStdString(box->GridModel->Headers[static_cast<std::size_t>(c)] + "▲"));
        for (int r = 0; r < box->GridRowCount(); ++r)
            need = std::max(need, cells.horizontalAdvance(QString::fromStdString(box->GridRow(r).Cells[static_cast<std::size_t>(c)])));
        // The wider of the two counts: short texts leave the column at its least width, long ones
        // widen it to the text plus the margin.
        EXPECT_EQ(grid.columnWidth(c), std::max(least[static_cast<std::size_t>(c)], need + margin));
    }
    // Shows that the codes really went beyond the least width; otherwise the comparison above
    // would test the lower bound alone.
    EXPECT_GT(grid.columnWidth(sentaku_col::Code), least[sentaku_col::Code]) << "the codes widen their column";
}
