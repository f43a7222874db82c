// The send preparation of the cash book: the office's cash journals marked
// with their link keys, and the master preparation before a full send.
#include "cash_book_fixture.h"
#include "comm/exchange/cash_book_sender.h"
#include "tests/support/recording_dialog_host.h"

using cashtest::CashBookMerge;
using exchtest::D;

namespace {

// Runs TCashBookSender against the office database and compares the link columns of the journals
// as text. Kind 1 marks live cash entries that were not marked before, kind 0 resets cash and
// linked entries for a full send, and MarkOnly forces kind 1. Entries come from the inherited
// fixture and are addressed by the REC of their debit row, while log_ keeps the log of the last
// run. The last tests cover the transaction: one that the caller started stays open, the sender's
// own is rolled back on an error.
class CashBookSend : public CashBookMerge {
protected:
    int Send(int kind, bool markOnly)
    {
        TCashBookSender s;
        s.SendKind = kind;
        s.MarkOnly = markOnly;
        s.Execute();
        log_ = s.Log;
        return s.GetLogResult();
    }
    // The two rows of an entry have neighbouring RECs, so integer division gives the entry number:
    // RECs 5 and 6 both give 3.
    static std::string Swk(int rec) { return std::to_string((rec + 1) / 2); }
    // LINKKEY/LINKKUB/RESERVE1/RESERVE2/LINKREC/LOCALFLG of both rows of an entry.
    std::string Link(int rec)
    {
        // A NULL in one column would turn the whole concatenation into NULL, and LIST would skip
        // that row. A match therefore also shows that no column is NULL.
        return Office("SELECT LIST(LINKKEY || '/' || LINKKUB || '/' || RESERVE1 || '/' || RESERVE2 || '/' || LINKREC || "
                      "'/' || LOCALFLG, ' ') FROM (SELECT * FROM SIWAKE WHERE SWKREC=" +
                      Swk(rec) + " ORDER BY TAISHAKU)");
    }
    std::string All()
    {
        return Office("SELECT LIST(REC || ':' || LINKKEY || '/' || LINKKUB || '/' || RESERVE1 || '/' || RESERVE2 || '/' "
                      "|| LINKREC || '/' || LOCALFLG, ' ') FROM (SELECT * FROM SIWAKE ORDER BY REC)");
    }
    static std::string Both(const std::string& row) { return row + " " + row; }
};

TEST_F(CashBookSend, MarkingLinksLiveCashJournalsOnceAndNothingElse)
{
    const int debit = AddOffice(D(2020, 5, 1), "111", "411", 1000, "現金売上");
    const int credit = AddOffice(D(2020, 5, 2), "511", "111", 700, "現金仕入");
    const int other = AddOffice(D(2020, 5, 3), "511", "411", 500, "振替");
    const int linked = AddOffice(D(2020, 5, 4), "511", "411", 300, "振替 連動");
    // LINKREC above 0 makes this entry count for the marking although neither side is the cash
    // account 111.
    ExecOffice("UPDATE SIWAKE SET LINKREC=4 WHERE SWKREC=" + Swk(linked));
    const int gone = AddOffice(D(2020, 5, 5), "111", "411", 200, "削除");
    ExecOffice("SELECT * FROM SP_SIWAKE_DEL(" + Swk(gone) + ", 1)");

    ASSERT_EQ(Send(1, false), 1);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].Name, "CashBookSender");
    EXPECT_EQ(log_[0].Kind, 1);
    EXPECT_EQ(log_[0].Message, "出納帳データの送信処理が成功しました。");
    // The key is the debit row's REC, on both rows of the entry.
    EXPECT_EQ(Link(debit), Both(std::to_string(debit) + "/10/0/0/0/0"));
    EXPECT_EQ(Link(credit), Both(std::to_string(credit) + "/10/0/0/0/0"));
    EXPECT_EQ(Link(linked), Both(std::to_string(linked) + "/10/0/0/4/0"));
    EXPECT_EQ(Link(other), Both("/0/0/0/0/0"));
    EXPECT_EQ(Link(gone), Both("/0/0/0/0/0"));

    // A second run selects nothing: a key changed since stays as it is.
    ExecOffice("UPDATE SIWAKE SET LINKKEY='X' WHERE SWKREC=" + Swk(debit));
    // Taken after the key was changed to X, so the comparison fails if the second run writes the
    // debit row's REC again.
    const std::string before = All();
    ASSERT_EQ(Send(1, false), 1);
    EXPECT_EQ(All(), before);
}

TEST_F(CashBookSend, MarkOnlyOverridesTheMasterKind)
{
    const int cash = AddOffice(D(2020, 5, 1), "111", "411", 1000, "現金売上");
    const int gone = AddOffice(D(2020, 5, 5), "111", "411", 200, "削除");
    ExecOffice("SELECT * FROM SP_SIWAKE_DEL(" + Swk(gone) + ", 1)");
    TCashBookSender s;
    // Set up without Send, because the test reads SendKind back after Execute to see that it went
    // from 0 to 1.
    s.SendKind = 0;
    s.MarkOnly = true;
    s.Execute();
    EXPECT_EQ(s.SendKind, 1);
    EXPECT_EQ(s.GetLogResult(), 1);
    EXPECT_EQ(s.Result, 1);
    EXPECT_EQ(Link(cash), Both(std::to_string(cash) + "/10/0/0/0/0"));
    EXPECT_EQ(Link(gone), Both("/0/0/0/0/0"));   // the master kind would have set RESERVE1
}

TEST_F(CashBookSend, MasterPreparationResetsEveryCashJournal)
{
    // Without cash journals: success, nothing changes.
    const int other = AddOffice(D(2020, 5, 3), "511", "411", 500, "振替");
    // Has no WHERE, so it must run before the cash entries below are added.
    ExecOffice("UPDATE SIWAKE SET LINKKEY='K',LINKKUB=10,RESERVE1=9,RESERVE2=9,LOCALFLG=10");
    const std::string untouched = All();
    ASSERT_EQ(Send(0, false), 1);
    EXPECT_EQ(log_.back().Message, "出納帳データの送信処理が成功しました。");
    EXPECT_EQ(All(), untouched);

    const int live = AddOffice(D(2020, 5, 1), "111", "411", 1000, "現金売上");
    const int gone = AddOffice(D(2020, 5, 5), "511", "111", 200, "削除");
    const int linked = AddOffice(D(2020, 5, 4), "511", "411", 300, "振替 連動");
    ExecOffice("SELECT * FROM SP_SIWAKE_DEL(" + Swk(gone) + ", 1)");
    // Left-overs of an earlier exchange on all of them.
    ExecOffice("UPDATE SIWAKE SET LINKKEY='old',LINKKUB=10,RESERVE1=9,RESERVE2=9,LOCALFLG=10 WHERE SWKREC<>" + Swk(other));
    ExecOffice("UPDATE SIWAKE SET LINKREC=4 WHERE SWKREC=" + Swk(linked));

    ASSERT_EQ(Send(0, false), 1);
    // With a REC of 3 the expected row is 3/10/3/0/0/0: the REC serves as key and as RESERVE1, and
    // the left-over 9 and 10 are gone.
    EXPECT_EQ(Link(live), Both(std::to_string(live) + "/10/" + std::to_string(live) + "/0/0/0"));
    // A deleted cash journal keeps its REC for the merge but no link.
    EXPECT_EQ(Link(gone), Both("/0/" + std::to_string(gone) + "/0/0/0"));
    // Not cash but LINKREC above 0: cleared altogether.
    EXPECT_EQ(Link(linked), Both("/0/0/0/0/0"));
    EXPECT_EQ(Link(other), Both("K/10/9/9/0/10"));
}

TEST_F(CashBookSend, RunningTransactionIsLeftToTheCaller)
{
    const int cash = AddOffice(D(2020, 5, 1), "111", "411", 1000, "現金売上");
    tr().StartTransaction();
    ASSERT_EQ(Send(1, false), 1);
    ASSERT_TRUE(tr().InTransaction());
    // Undoes the marking together with the transaction. Had the sender committed by itself, the
    // key would still be there afterwards.
    tr().Rollback();
    EXPECT_EQ(Link(cash), Both("/0/0/0/0/0"));
}

TEST_F(CashBookSend, FailureIsLoggedShownAndRolledBack)
{
    const int cash = AddOffice(D(2020, 5, 1), "111", "411", 1000, "現金売上");
    // A trigger refuses the marking update.
    ExecOffice("CREATE EXCEPTION SENDER_TEST 'no updates'");
    // The condition on LINKKUB lets other updates of SIWAKE pass, so it is the marking step that
    // fails.
    ExecOffice("CREATE TRIGGER SENDER_TEST_BU FOR SIWAKE BEFORE UPDATE AS BEGIN IF (NEW.LINKKUB = 10) THEN "
               "EXCEPTION SENDER_TEST; END");
    // Must exist before the run, since the failure opens a message that is recorded here.
    ScopedDialogHost dialogs;
    EXPECT_EQ(Send(1, false), -100);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].Kind, 3);
    // Compares just the start of the text, because the cause that follows comes from the database.
    EXPECT_EQ(log_[0].Message.rfind("出納帳データの送信処理に失敗しました。 原因: ", 0), 0u) << log_[0].Message;
    ASSERT_EQ(dialogs.host->shown.size(), 1u);
    EXPECT_EQ(dialogs.host->shown[0].rfind("出納帳データの送信処理中にエラーが発生しました。\r\r原因: ", 0), 0u);
    EXPECT_FALSE(tr().InTransaction());
    EXPECT_EQ(Link(cash), Both("/0/0/0/0/0"));
}

}  // namespace
