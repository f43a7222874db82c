// The cash-book merge dialog: a shown run for cash-book data, hidden runs for
// accounting data, and the log it lists and writes.
#include "cash_book_fixture.h"
#include "comm/cash_book_loader_box.h"
#include "db/common/desktop_host.h"
#include "platform/sjis.h"
#include "tests/support/window_gap.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

using cashtest::CashBookMerge;
using exchtest::D;

namespace {

namespace fs = std::filesystem;

// Saves to a fixed path instead of asking.
class SavingHost : public IDesktopHost {
public:
    std::string path;
    TSaveDialogSpec seen;
    bool SaveDialog(TSaveDialogSpec& spec) override
    {
        seen = spec;
        spec.FileName = path;
        return true;
    }
};

class LoaderBox : public CashBookMerge {
protected:
    // Closes the dialog with its button once the run has ended.
    static void CloseWhenDone(TCashBookLoaderBox& box, std::function<void()> check)
    {
        auto* poll = new QTimer(&box);
        QObject::connect(poll, &QTimer::timeout, &box, [&box, poll, check] {
            if (!box.isVisible() || box.Running() || !box.btnCancel->isEnabled()) return;
            poll->stop();
            if (check) check();
            box.btnCancel->click();
        });
        poll->start(10);
    }
};

TEST_F(LoaderBox, CashBookDataIsMergedUnderTheShownDialog)
{
    AddReceived(D(2020, 5, 1), "111", "411", 1000, "売上");
    TCashBookLoaderBox box;
    EXPECT_FALSE(box.btnOk->isVisibleTo(&box));
    EXPECT_FALSE(box.btnCancel->isEnabled());
    EXPECT_EQ(box.btnCancel->text(), QStringLiteral("閉じる"));
    EXPECT_EQ(box.Timer1->interval(), 1500);
    box.SetReceiveDatabase(received_);
    box.Timer1->setInterval(0);   // no waiting in the test
    QString title1, title2, message;
    int rows = 0;
    CloseWhenDone(box, [&] {
        title1 = box.lblTitle1->text();
        title2 = box.lblTitle2->text();
        rows = box.ListView1->topLevelItemCount();
        message = box.RichEdit1->toPlainText();
        EXPECT_TRUE(box.btnOutput->isEnabled());
        box.btnOk->click();   // the run is over: nothing starts again
    });
    EXPECT_EQ(box.exec(), 1);
    EXPECT_EQ(box.GetLogResult(), 1);
    EXPECT_EQ(title1, QStringLiteral("現金出納帳データの取り込みを行いました。"));
    EXPECT_EQ(title2, QStringLiteral("下記の情報を確認して下さい。"));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(message, QStringLiteral("取り込み処理が成功しました。"));
    EXPECT_EQ(box.ListView1->topLevelItem(0)->text(0), QStringLiteral("情報"));
    EXPECT_EQ(box.Loader().Log.size(), 1u);
    EXPECT_EQ(OfficeInt("SELECT COUNT(*) FROM SIWAKE WHERE LOCALFLG=10"), 2);
}

TEST_F(LoaderBox, HiddenRunsShowTheDialogOnlyWhenTheyFail)
{
    {
        TCashBookLoaderBox box;
        box.DataKind = 1;
        box.SetReceiveDatabase(received_);
        box.StartLoad();
        EXPECT_EQ(box.GetLogResult(), 1);
        EXPECT_FALSE(box.ShownAfterRun);
    }
    ExecReceived("UPDATE ACCDEF1 SET BUMON=2 WHERE REC=1");
    TCashBookLoaderBox box;
    box.DataKind = 1;
    box.SetReceiveDatabase(received_);
    QString title1;
    int rows = 0;
    CloseWhenDone(box, [&] {
        title1 = box.lblTitle1->text();
        rows = box.ListView1->topLevelItemCount();
    });
    box.StartLoad();   // returns once the shown log was closed
    EXPECT_TRUE(box.ShownAfterRun);
    EXPECT_EQ(box.GetLogResult(), -107);
    EXPECT_EQ(title1, QStringLiteral("データの取り込みが中止されました。"));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(box.result(), 1);
}

// A replacing run reads and writes both databases, then moves the company
// file aside, copies the received database in its place and removes the one
// moved aside (a copy and a removal of a whole database): off the window
// thread, which keeps firing its timer meanwhile, the log filled as before.
// A statement of the run, the copy and the removal are slowed as a busy disk
// would make them.
TEST_F(LoaderBox, AReplacementRunsOffTheWindowThread)
{
    const hxtest::ScopedWindowHost host;
    TCashBookLoaderBox box;
    box.DataKind = 1;
    box.MergeKind = 0;
    box.SetReceiveDatabase(received_);
    hxtest::ScopedSlowStatements statements({"DELETE FROM OPINF"}, 200);
    hxtest::ScopedSlowFileOperations steps({"copy " + received_, "remove " + dataDir_ + "/hxacc.f00"}, 200);
    hxtest::WindowGap gap;
    gap.Watch([&] { box.StartLoad(); });
    EXPECT_EQ(box.GetLogResult(), 1);
    EXPECT_FALSE(fs::exists(dataDir_ + "/hxacc.f00"));
    ASSERT_GE(box.ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(box.ListView1->topLevelItem(box.ListView1->topLevelItemCount() - 1)->text(1),
              QStringLiteral("取り込み処理が成功しました。"));
    ASSERT_EQ(statements.Stretches().size(), 1u);
    ASSERT_EQ(steps.Stretches().size(), 2u);
    EXPECT_EQ(statements.OnWindowThread() + steps.OnWindowThread(), 0);
    EXPECT_LT(std::max(statements.LongestGap(gap), steps.LongestGap(gap)), 150) << gap.fired.size() << " firings";
}

TEST_F(LoaderBox, TheLogIsWrittenWhereTheSaveDialogSays)
{
    auto host = std::make_shared<SavingHost>();
    host->path = root_ / "docs/受信ログ.csv";
    fs::create_directories(fs::path(host->path).parent_path());
    SystemDef.DocumentsFolder = root_ / "docs";
    auto previous = SetDesktopHost(host);

    TCashBookLoaderBox box;
    box.DataKind = 1;
    box.SetReceiveDatabase(received_);
    box.StartLoad();
    ASSERT_EQ(box.GetLogResult(), 1);
    box.btnOutputClick();
    SetDesktopHost(previous);
    EXPECT_EQ(host->seen.Title, "ファイル出力");
    EXPECT_EQ(host->seen.FileName, "現金出納帳の受信ログ");
    EXPECT_EQ(host->seen.Filter, "ＣＳＶシート(*.csv)|*.CSV|テキストファイル(*.txt)|*.TXT");
    EXPECT_EQ(host->seen.InitialDir, SystemDef.DocumentsFolder);
    EXPECT_EQ(host->seen.DefaultExt, "csv");
    EXPECT_EQ(hxtest::ReadFileBytes(host->path), platform::Utf8ToSjis("'情報','1','取り込み処理が成功しました。',\r\n\r\n"));
}

}  // namespace
