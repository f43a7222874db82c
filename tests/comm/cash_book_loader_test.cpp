// The cash-book merge: a received company database (a copy of the office's,
// changed as the client's cash book would) merged into or replacing the
// office's, with the processing log.
#include "cash_book_fixture.h"
#include "platform/sjis.h"

#include <fstream>

using cashtest::CashBookMerge;
using exchtest::D;
using platform::fb::Database;

namespace {

namespace fs = std::filesystem;

// Four entries are received and three are expected at the office: the two cash sales and the
// linked transfer. The plain transfer is left out. A second run on the same data must then change
// nothing.
TEST_F(CashBookMerge, CashBookEntriesAreAddedLinkedAndNotWrittenTwice)
{
    const int cash = AddReceived(D(2020, 5, 1), "111", "411", 1000, "売上 現金");
    const int other = AddReceived(D(2020, 5, 2), "511", "411", 700, "振替");   // not cash, LINKREC 0
    const int linked = AddReceived(D(2020, 5, 3), "511", "411", 800, "振替 訂正");
    // A LINKREC other than 0 gets this entry taken although it touches no cash account. The SWKREC
    // comes from the debit REC: 5 would give (5 + 1) / 2 = 3.
    ExecReceived("UPDATE SIWAKE SET LINKREC=3 WHERE SWKREC=" + std::to_string((linked + 1) / 2));
    // Facility 02 can book this because SetUp gave it accounts 1110 and 4110 before the file was
    // copied.
    const int branch = AddReceived(D(2020, 5, 4), "111", "411", 900, "支店売上", "02");

    ASSERT_EQ(Run(0, 1), 1) << LogDump();
    EXPECT_TRUE(Logged(1, "取り込み処理が成功しました。")) << LogDump();
    // TAISHAKU=1 picks the debit row, so this counts entries and not rows.
    EXPECT_EQ(OfficeInt("SELECT COUNT(*) FROM SIWAKE WHERE TAISHAKU=1 AND DELFLG=0"), 3);
    // RESERVE1 holds the received REC, RESERVE2 the received LINKREC (0 here), and LOCALFLG is 10
    // on entries the merge wrote.
    EXPECT_EQ(Office("SELECT RESERVE1 || '/' || RESERVE2 || '/' || LOCALFLG || '/' || KINGAKU FROM SIWAKE "
                     "WHERE TAISHAKU=1 AND TEKTEXT='売上 現金'"),
              std::to_string(cash) + "/0/10/1000.0000");
    EXPECT_EQ(Office("SELECT COUNT(*) FROM SIWAKE WHERE RESERVE1=" + std::to_string(other)), "0");
    EXPECT_EQ(Office("SELECT RESERVE2 FROM SIWAKE WHERE TAISHAKU=1 AND RESERVE1=" + std::to_string(linked)), "3");
    // The branch entry switched the writer's facility and was booked there.
    EXPECT_EQ(Office("SELECT SCODE FROM SIWAKE WHERE TAISHAKU=1 AND RESERVE1=" + std::to_string(branch)), "02");
    EXPECT_EQ(facility_, "02");
    // Both rows of an entry carry the link.
    EXPECT_EQ(Office("SELECT COUNT(*) FROM SIWAKE WHERE RESERVE1=" + std::to_string(cash)), "2");

    // REC shows added or removed rows and RTIME is compared with it, so an entry written anew does
    // not pass just because its amounts are equal.
    const std::string before = Office("SELECT LIST(REC || ':' || RTIME, ',') FROM SIWAKE");
    ASSERT_EQ(Run(0, 1), 1) << LogDump();
    EXPECT_EQ(Office("SELECT LIST(REC || ':' || RTIME, ',') FROM SIWAKE"), before);
    // One entry means the success message alone: entries that were merged before are passed over
    // without a warning.
    EXPECT_EQ(log_.size(), 1u) << LogDump();
}

// Three office entries meet the cash book's answers. x was deleted here but corrected there, y is
// live here but deleted there, and z is deleted on both sides.
TEST_F(CashBookMerge, CorrectionsReviveAndDeletionsDeleteTheOfficePartner)
{
    // Office entries sent to the cash book: linked by their own REC.
    const int x = AddOffice(D(2020, 6, 1), "111", "411", 1000, "売上X");
    const int y = AddOffice(D(2020, 6, 2), "111", "411", 2000, "売上Y");
    const int z = AddOffice(D(2020, 6, 3), "111", "411", 3000, "売上Z");
    // Each entry gets its own REC as LINKKEY and RESERVE1, the value that the received rows below
    // carry in their RESERVE1 to name their partner.
    for (int r : {x, y, z})
        ExecOffice("UPDATE SIWAKE SET LINKKEY='" + std::to_string(r) + "',LINKKUB=10,RESERVE1=" + std::to_string(r) +
                   " WHERE SWKREC=" + std::to_string((r + 1) / 2));
    ExecOffice("SELECT * FROM SP_SIWAKE_DEL(" + std::to_string((x + 1) / 2) + ", 1)");   // x deleted at the office
    ExecOffice("SELECT * FROM SP_SIWAKE_DEL(" + std::to_string((z + 1) / 2) + ", 1)");   // z too
    // The cash book: x corrected (amount 1500), y and z deleted.
    const int cx = AddReceived(D(2020, 6, 1), "111", "411", 1500, "売上X");
    // The correction is taken once: its LINKREC 5 becomes the partner's RESERVE2, and at the
    // second run 5 is no longer above 5.
    ExecReceived("UPDATE SIWAKE SET RESERVE1=" + std::to_string(x) + ",LINKREC=5 WHERE SWKREC=" + std::to_string((cx + 1) / 2));
    for (int r : {y, z}) {
        const int c = AddReceived(D(2020, 6, 2), "111", "411", 2000, "売上");
        // DELFLG=1 on both rows makes this a deletion in the cash book; RESERVE1 says which office
        // entry it is meant for.
        ExecReceived("UPDATE SIWAKE SET DELFLG=1,RESERVE1=" + std::to_string(r) + " WHERE SWKREC=" + std::to_string((c + 1) / 2));
    }

    ASSERT_EQ(Run(0, 1), 1) << LogDump();
    EXPECT_TRUE(Logged(11, "受信データの訂正仕訳が優先されました。")) << LogDump();
    EXPECT_TRUE(Logged(12, "受信データの削除仕訳が優先されました。")) << LogDump();
    // The text quoted is the received row's 売上, not the office's 売上Y.
    EXPECT_TRUE(Logged(12, "(仕訳番号:" + std::to_string((y + 1) / 2) + " 日付:2020/06/02 相手科目:売上高 摘要:売上 金額:2,000)"))
        << LogDump();
    int deletions = 0;
    for (const auto& e : log_) deletions += e.Code == 12;
    EXPECT_EQ(deletions, 1) << LogDump();   // z was deleted already: nothing
    // x lives again with the cash book's amount, linked to the cash book's version.
    EXPECT_EQ(Office("SELECT KINGAKU || '/' || LOCALFLG || '/' || RESERVE2 FROM SIWAKE WHERE TAISHAKU=1 AND DELFLG=0 "
                     "AND SWKNO=" + std::to_string((x + 1) / 2)),
              "1500.0000/10/5");
    // A deletion keeps the row and sets its flag, so it can still be read by REC.
    EXPECT_EQ(Office("SELECT DELFLG FROM SIWAKE WHERE REC=" + std::to_string(y)), "1");

    // Received again: the correction's LINKREC is not above the partner's RESERVE2, nothing is written.
    const std::string before = Office("SELECT LIST(REC || ':' || DELFLG || ':' || RTIME, ',') FROM SIWAKE");
    ASSERT_EQ(Run(0, 1), 1) << LogDump();
    EXPECT_EQ(Office("SELECT LIST(REC || ':' || DELFLG || ':' || RTIME, ',') FROM SIWAKE"), before);
    EXPECT_FALSE(Logged(11)) << LogDump();
}

// The cash book deletes an entry that the office has audited. The refusal must stop the whole run,
// including a new entry that has nothing wrong with it.
TEST_F(CashBookMerge, AnAuditedOfficeEntryIsNotDeletedAndTheRunRollsBack)
{
    const int y = AddOffice(D(2020, 6, 2), "111", "411", 2000, "売上Y");
    // CTIME marks the entry as audited. It has an effect here together with KANSA_LOCK and
    // JobLevel, which are set just before the run.
    ExecOffice("UPDATE SIWAKE SET LINKKEY='" + std::to_string(y) + "',LINKKUB=10,CTIME=CURRENT_TIMESTAMP WHERE SWKREC=" +
               std::to_string((y + 1) / 2));
    const int c = AddReceived(D(2020, 6, 2), "111", "411", 2000, "売上Y");
    ExecReceived("UPDATE SIWAKE SET DELFLG=1,RESERVE1=" + std::to_string(y) + " WHERE SWKREC=" + std::to_string((c + 1) / 2));
    // Could be merged on its own, and so shows that accepted entries are undone along with the
    // refused one.
    const int n = AddReceived(D(2020, 7, 1), "111", "411", 500, "新規");

    const int result = Run(0, 1, [](TCashBookLoader&) {
        AccInf.KANSA_LOCK = 1;
        SystemDef.JobLevel = 1;
    });
    // KANSA_LOCK is global and SetAccInf does not reset it, so it is put back before the checks
    // and later tests.
    AccInf.KANSA_LOCK = 0;
    // The log also ends with -100, but the result is the first error in it, here the reason for
    // the refusal.
    EXPECT_EQ(result, -111) << LogDump();
    EXPECT_TRUE(Logged(-111, "(仕訳番号:-  日付:2020/06/02 相手科目:売上高 摘要:売上Y 金額:2,000) 監査済みの仕訳が設定されました。"))
        << LogDump();
    EXPECT_TRUE(Logged(-100, "取り込み処理を中止しました。")) << LogDump();
    EXPECT_EQ(Office("SELECT DELFLG FROM SIWAKE WHERE REC=" + std::to_string(y)), "0");
    EXPECT_EQ(Office("SELECT COUNT(*) FROM SIWAKE WHERE RESERVE1=" + std::to_string(n)), "0");   // rolled back too
}

// Received cash journals the merge cannot take, or took silently in the past:
// each named in the log with its reason and counted at the end; a refused one
// leaves the office's journal as it was.
TEST_F(CashBookMerge, EveryEntryNotTakenIsNamedAndCounted)
{
    const auto swkrec = [](int rec) { return std::to_string((rec + 1) / 2); };
    // The office's journal, row by row.
    const auto journal = [&] {
        // The inner query sorts by REC so that LIST gives the same text for the same rows. Deleted
        // rows are included, and so are the link fields, not just the amounts.
        return Office("SELECT LIST(T, ',') FROM (SELECT REC || ':' || DELFLG || ':' || KINGAKU || ':' || RESERVE1 || ':' || "
                      "RESERVE2 || ':' || LOCALFLG AS T FROM SIWAKE ORDER BY REC)");
    };
    struct Case {
        const char* name;
        // Runs on a clean pair of files, before the office's entries are counted.
        std::function<void()> prepare;
        int result;
        std::vector<std::pair<int, std::string>> logged;   // code, part of the message
        bool unchanged;   // the office's journal as it was, else its live entries changed by:
        // Added to the count of live entries taken after prepare, and not read when unchanged is
        // true.
        int liveChange;
        // Null skips this check, as for the cases that write no new entry.
        const char* merged = nullptr;   // the live entries the merge wrote: TEKTEXT/KINGAKU by date
    };
    const Case cases[] = {
        {"a counter account the received chart lacks",
         [&] {
             // A valid entry stands before the faulty one. As the journal must stay unchanged,
             // this one may not be kept either, and the closing count names one refused entry, not
             // two.
             AddReceived(D(2020, 5, 1), "111", "411", 500, "普通の売上");
             const int r = AddReceived(D(2020, 5, 2), "111", "411", 1000, "消えた科目");
             // The code is changed in the debit row after the entry was written, since AddEntry
             // throws on an entry the writer refuses.
             ExecReceived("UPDATE SIWAKE SET R_KCODE='7110' WHERE TAISHAKU=1 AND REC=" + std::to_string(r));
         },
         -111,
         {{-111, "(仕訳番号:-  日付:2020/05/02 相手科目:売上高 摘要:消えた科目 金額:1,000) "
                 "受信データの科目に貸方の科目コード(7110)が見つかりません。"},
          {-100, "取り込み処理を中止しました。 （取り込めない仕訳: 1件）"}},
         true, 0},
        {"a cash-book deletion whose account the received chart lacks",
         [&] {
             const int y = AddOffice(D(2020, 6, 2), "111", "411", 2000, "売上Y");
             ExecOffice("UPDATE SIWAKE SET LINKKEY='" + std::to_string(y) + "',LINKKUB=10 WHERE SWKREC=" + swkrec(y));
             const int c = AddReceived(D(2020, 6, 2), "111", "411", 2000, "売上Y");
             // The missing account 7110 does not hold up a deletion. The office entry named by
             // RESERVE1 goes from live to deleted, which is the change of -1.
             ExecReceived("UPDATE SIWAKE SET DELFLG=1,RESERVE1=" + std::to_string(y) + ",R_KCODE='7110' WHERE SWKREC=" +
                          swkrec(c));
         },
         1,
         {{12, "日付:2020/06/02 相手科目:売上高 摘要:売上Y 金額:2,000) 受信データの削除仕訳が優先されました。"},
          {1, "取り込み処理が成功しました。"}},
         false, -1},
        {"two new entries with one entry number",
         [&] {
             const int first = AddReceived(D(2020, 5, 1), "111", "411", 1000, "一件目");
             const int second = AddReceived(D(2020, 5, 3), "111", "411", 3000, "二件目");
             // Both entries now have the first one's number, 1. They are still two entries: both
             // are merged, giving +2, and the second is reported with code 13.
             ExecReceived("UPDATE SIWAKE SET SWKNO=" + swkrec(first) + " WHERE SWKREC=" + swkrec(second));
         },
         1,
         {{13, "日付:2020/05/03 相手科目:売上高 摘要:二件目 金額:3,000) 受信データの仕訳番号(1)が他の仕訳と重なって"
               "いたため、別の仕訳として取り込みました。"},
          {1, "取り込み処理が成功しました。"}},
         false, 2, "一件目/1000.0000,二件目/3000.0000"},
        {"a new entry with the number of a corrected one",
         [&] {
             // Merged before: the office entry is linked to the cash book's first version.
             const int x = AddReceived(D(2020, 5, 1), "111", "411", 1000, "訂正前");
             const int o = AddOffice(D(2020, 5, 1), "111", "411", 1000, "訂正前");
             // RESERVE1 is the REC of the cash book's first version, as a former merge would have
             // left it.
             ExecOffice("UPDATE SIWAKE SET RESERVE1=" + std::to_string(x) + ",LOCALFLG=10 WHERE SWKREC=" + swkrec(o));
             // Corrected in the cash book; then a new entry given the same number.
             ExecReceived("UPDATE SIWAKE SET DELFLG=2 WHERE SWKREC=" + swkrec(x));
             const int cx = AddReceived(D(2020, 5, 1), "111", "411", 1500, "訂正後");
             // LINKREC is the REC of the replaced version, the same value the office entry holds
             // in RESERVE1.
             ExecReceived("UPDATE SIWAKE SET SWKNO=" + swkrec(x) + ",LINKREC=" + std::to_string(x) + " WHERE SWKREC=" +
                          swkrec(cx));
             const int y = AddReceived(D(2020, 5, 3), "111", "411", 3000, "同じ番号");
             // The number is now shared by the replaced version, its correction and this new
             // entry. The correction takes the place of a live office entry, a change of 0, and
             // this one adds 1, so liveChange is 1.
             ExecReceived("UPDATE SIWAKE SET SWKNO=" + swkrec(x) + " WHERE SWKREC=" + swkrec(y));
         },
         1,
         {{11, "摘要:訂正後 金額:1,500) 受信データの訂正仕訳が優先されました。"},
          {13, "摘要:同じ番号 金額:3,000) 受信データの仕訳番号("},
          {1, "取り込み処理が成功しました。"}},
         false, 1, "訂正後/1500.0000,同じ番号/3000.0000"},
        {"an amount of 0 and a date outside the fiscal year",
         [&] {
             const int r = AddReceived(D(2020, 5, 1), "111", "411", 1000, "ゼロ円");
             // Set by SQL on both rows after a valid entry was written.
             ExecReceived("UPDATE SIWAKE SET KINGAKU=0 WHERE SWKREC=" + swkrec(r));
             const int old = AddReceived(D(2020, 5, 2), "111", "411", 700, "前期");
             // One day before the fiscal year that SetAccInf starts on 2020-04-01.
             ExecReceived("UPDATE SIWAKE SET HIZUKE='2020-03-31' WHERE SWKREC=" + swkrec(old));
             // The run goes on after the first refusal, so both faulty entries are named and
             // counted. This valid one is still not kept, because any refusal ends the run with
             // -111.
             AddReceived(D(2020, 5, 3), "111", "411", 800, "正しい仕訳");
         },
         -111,
         {{-111, "摘要:ゼロ円 金額:0) 金額の設定が不正です。（０円 または null）"},
          {-111, "日付:2020/03/31 相手科目:売上高 摘要:前期 金額:700) 日付が会計期間外または、決算区分の設定が不正です。"},
          {-100, "取り込み処理を中止しました。 （取り込めない仕訳: 2件）"}},
         true, 0},
        {"a link number that is not one",
         [&] {
             const int r = AddReceived(D(2020, 5, 1), "111", "411", 1000, "壊れた連携");
             // A broken link is passed over, not refused. The run succeeds with 1, the entry is
             // logged with code 14 and counted in the success message, and nothing is added.
             ExecReceived("UPDATE SIWAKE SET RESERVE1=-5 WHERE SWKREC=" + swkrec(r));
         },
         1,
         {{14, "(仕訳番号:-  日付:2020/05/01 相手科目:売上高 摘要:壊れた連携 金額:1,000) 連携情報が正しくないため、"
               "取り込みませんでした。"},
          {1, "取り込み処理が成功しました。 （取り込まなかった仕訳: 1件）"}},
         false, 0},
    };

    // Closed so that the snapshots are taken from a file that is not in use.
    DM->IBDatabaseDAT.Close();
    const std::string office = dataDir_ + "/hxacc.fdb";
    const std::string cleanOffice = root_ / "clean-office.fdb", cleanReceived = root_ / "clean-received.fdb";
    fs::copy_file(office, cleanOffice);
    fs::copy_file(received_, cleanReceived);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The office file is closed before it is overwritten. Starting from the same pair also
        // restarts the numbering, on which the message with entry number 1 relies.
        DM->IBDatabaseDAT.Close();
        fs::copy_file(cleanOffice, office, fs::copy_options::overwrite_existing);
        fs::copy_file(cleanReceived, received_, fs::copy_options::overwrite_existing);
        ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
        c.prepare();
        // Counted after prepare, so office entries added there are part of the base. In the
        // deletion case the base is 1 and the run leaves 0.
        const long entries = OfficeInt("SELECT COUNT(*) FROM SIWAKE WHERE TAISHAKU=1 AND DELFLG=0");
        const std::string before = journal();

        // A failed expectation does not end the loop, so the other cases still run; SCOPED_TRACE
        // names the one that failed.
        EXPECT_EQ(Run(0, 1), c.result) << LogDump();
        for (const auto& [code, part] : c.logged) EXPECT_TRUE(Logged(code, part)) << code << " " << part << "\n" << LogDump();
        if (c.unchanged) {
            EXPECT_EQ(journal(), before);
        } else {
            EXPECT_EQ(OfficeInt("SELECT COUNT(*) FROM SIWAKE WHERE TAISHAKU=1 AND DELFLG=0"), entries + c.liveChange);
            if (c.merged) {
                // LOCALFLG=10 limits the list to what the merge wrote, and the sort by date and
                // REC fixes its order for the comparison.
                EXPECT_EQ(Office("SELECT LIST(T, ',') FROM (SELECT TEKTEXT || '/' || KINGAKU AS T FROM SIWAKE WHERE "
                                 "TAISHAKU=1 AND DELFLG=0 AND LOCALFLG=10 ORDER BY HIZUKE, REC)"),
                          c.merged);
            }
            // Merged once, nothing is taken again.
            const std::string merged = journal();
            // The repeat must succeed even where the first run dealt with shared numbers, a
            // deletion or a broken link.
            EXPECT_EQ(Run(0, 1), 1) << LogDump();
            EXPECT_EQ(journal(), merged);
        }
    }
}

// Settings and accounts are compared before anything is written. The same received file is changed
// step by step, from a stop to a mere warning and then to errors under the other data kind.
TEST_F(CashBookMerge, AccountStructureDifferencesStopBeforeAnyJournal)
{
    AddReceived(D(2020, 5, 1), "111", "411", 1000, "売上");
    // Exists in the received data alone, so its presence at the office tells whether a run got as
    // far as merging sub-accounts.
    ExecReceived("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('1210', '003', '補助003')");

    // The office runs with SITEN 0, so 1 is a difference in the branch setting.
    ExecReceived("UPDATE ACCDEF1 SET SITEN=1 WHERE REC=1");
    // Two errors are logged, the difference itself with -106 and the closing -103, and the result
    // is the first of them.
    EXPECT_EQ(Run(0, 1), -106) << LogDump();
    ASSERT_EQ(log_.size(), 2u) << LogDump();
    EXPECT_EQ(log_[0].Message,
              "(使用データ:本・支店管理を行わない ≠ 受信データ:本・支店管理を行う) "
              "受信データの本・支店管理区分の設定内容に違いがありました。");
    EXPECT_EQ(log_[1].Code, -103);
    EXPECT_EQ(log_[1].Message, "データの設定変更により科目体系に差異が発生しています。マスター送信を行って下さい。");
    EXPECT_EQ(OfficeInt("SELECT COUNT(*) FROM SIWAKE"), 0);
    EXPECT_EQ(OfficeInt("SELECT COUNT(*) FROM HOJOMST WHERE HCODE='003'"), 0);
    // The two rows of the received entry are still there: a stopped run leaves that side alone
    // too.
    EXPECT_EQ(ScalarReceived("SELECT COUNT(*) FROM SIWAKE"), "2");

    // An account the cash book does not use: a warning for cash-book data, an error for accounting data.
    ExecReceived("UPDATE ACCDEF1 SET SITEN=0 WHERE REC=1");
    ExecReceived("UPDATE KAMOKUMST SET USE=0 WHERE KCODE='5110'");
    EXPECT_EQ(Run(0, 1), 1) << LogDump();
    EXPECT_TRUE(Logged(101, "(使用データ:511 仕入高) 受信データの当科目は[使用しない]に設定されています。")) << LogDump();
    EXPECT_EQ(log_.back().Message, "取り込み処理が成功しました。 （次回の送信時は、マスター送信を行って下さい。）");
    // Unlike the stopped run above, a warning lets the merge go on, and sub-account 003 arrives.
    EXPECT_EQ(OfficeInt("SELECT COUNT(*) FROM HOJOMST WHERE HCODE='003'"), 1);

    ExecReceived("DELETE FROM KAMOKUMST WHERE KCODE='6110'");
    // Now run as accounting data. The result is -105 although -104 is logged for account 611,
    // because the first error in the log decides it.
    EXPECT_EQ(Run(1, 1), -105) << LogDump();
    EXPECT_TRUE(Logged(-104, "(使用データ:611 給料) 科目コードが見つかりません。")) << LogDump();
    EXPECT_EQ(log_.back().Message, "データ送信元の設定変更により科目体系に差異が発生しています。データ送信元にご連絡して下さい。");
}

// With accounting data the merge brings over a new sub-account, a changed name and the opening
// balance of cash, but leaves the office's own settings and its KAISIZAN alone.
TEST_F(CashBookMerge, SubAccountsAndCashOpeningBalancesAreMerged)
{
    ExecReceived("INSERT INTO HOJOMST (KCODE, HCODE, HKANA, HNAME, BPFLG) VALUES ('1210', '003', 'ﾎｼﾞｮ', '新補助', 'P')");
    ExecReceived("UPDATE HOJOMST SET HNAME='改名補助' WHERE KCODE='1210' AND HCODE='001'");
    // KAISIZAN is set to 9 to show that it is not carried over; only the two KISHU amounts should
    // reach the office.
    ExecReceived("UPDATE KAMOKU_SZ SET KAISIZAN=9, KISHU_KOMI=5000, KISHU_NUKI=4000 WHERE KCODE='1110' AND SCODE=' '");
    // A value the test can recognise after the run, which must leave this setting as the office
    // had it.
    ExecOffice("UPDATE ACCDEF1 SET HOJO_INS_MODE=2 WHERE REC=1");

    ASSERT_EQ(Run(1, 1), 1) << LogDump();
    // The new row carries the operator who runs the merge.
    EXPECT_EQ(Office("SELECT HNAME || '/' || BPFLG || '/' || OPCODE FROM HOJOMST WHERE KCODE='1210' AND HCODE='003'"),
              "新補助/P/" + std::to_string(SystemDef.OpCode));
    EXPECT_EQ(Office("SELECT HNAME FROM HOJOMST WHERE KCODE='1210' AND HCODE='001'"), "改名補助");
    // A new sub-account also needs its balance row, here for the blank facility and the blank
    // BCODE.
    EXPECT_EQ(Office("SELECT COUNT(*) FROM KAMOKU_SZ WHERE KCODE='1210' AND HCODE='003' AND SCODE=' ' AND BCODE=' '"), "1");
    EXPECT_EQ(Office("SELECT KAISIZAN || '/' || KISHU_KOMI || '/' || KISHU_NUKI FROM KAMOKU_SZ WHERE KCODE='1110' AND SCODE=' '"),
              "0.0000/5000.0000/4000.0000");
    // The balance was changed for the blank facility, so facility 02 keeps its 0.
    EXPECT_EQ(Office("SELECT KISHU_KOMI FROM KAMOKU_SZ WHERE KCODE='1110' AND SCODE='02'"), "0");
    EXPECT_EQ(Office("SELECT HOJO_INS_MODE FROM ACCDEF1 WHERE REC=1"), "2");
}

TEST_F(CashBookMerge, ADifferentCashBalanceWarnsAndCommits)
{
    AddReceived(D(2020, 5, 1), "111", "411", 1000, "売上");
    // The sale of 1,000 ends up on both sides, so the opening amount makes the whole difference:
    // 1,300 in the cash book against 1,000 at the office.
    ExecReceived("UPDATE KAMOKU_SZ SET KISHU_KOMI=300 WHERE KCODE='1110' AND SCODE=' '");
    // The difference is logged as a warning, and the success entry still makes the result 1.
    ASSERT_EQ(Run(0, 1), 1) << LogDump();
    EXPECT_TRUE(Logged(201, "本データと出納帳データの間で現金残高の違いが発生しました。")) << LogDump();
    EXPECT_EQ(log_.back().Message, "取り込み処理が成功しました。");
    EXPECT_EQ(OfficeInt("SELECT COUNT(*) FROM SIWAKE WHERE LOCALFLG=10"), 2);
    EXPECT_EQ(Office("SELECT KISHU_KOMI FROM KAMOKU_SZ WHERE KCODE='1110' AND SCODE=' '"), "0");   // kind 0: not merged

    // The same balance on both sides: no warning.
    ExecOffice("UPDATE KAMOKU_SZ SET KISHU_KOMI=300 WHERE KCODE='1110' AND SCODE=' '");
    // The sale was merged by the first run and is not written twice, so both sides now come to
    // 1,300.
    ASSERT_EQ(Run(0, 1), 1) << LogDump();
    EXPECT_FALSE(Logged(201)) << LogDump();
}

// An exception is thrown after a chosen step, once in a merge and once in a replacement. Neither
// side may keep part of the work.
TEST_F(CashBookMerge, AFailureInTheMiddleLeavesBothDatabasesAsTheyWere)
{
    struct Case {
        int mergeKind;
        const char* failAfter;
    };
    for (const Case c : {Case{1, "MergeSubAccounts"}, Case{0, "CarryDataListName"}}) {
        SCOPED_TRACE(c.failAfter);
        AddReceived(D(2020, 5, 1), "111", "411", 1000, "売上");
        // Both passes use the same received file, so the code has to differ: mergeKind 1 gives 006
        // and mergeKind 0 gives 005.
        ExecReceived("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('1210', '00" + std::to_string(5 + c.mergeKind) +
                     "', '新補助')");
        const std::string office = Office("SELECT LIST(KCODE || HCODE || HNAME) FROM HOJOMST") +
                                   Office("SELECT COUNT(*) FROM SIWAKE") + Office("SELECT ENTTEXT FROM ACCDEF1");
        // A replacement writes the office's name and lock into the received data before copying
        // it, so this side has to be compared as well.
        const std::string received = ScalarReceived("SELECT ENTTEXT || PASWORD FROM ACCDEF1");
        const int result = Run(1, c.mergeKind, [&](TCashBookLoader& l) {
            l.AfterStep = [&](const std::string& step) {
                // Execute has to catch this itself and turn it into a result; if it let the
                // exception out, the test would end here.
                if (step == c.failAfter) throw std::runtime_error("injected");
            };
        });
        EXPECT_LE(result, 0) << LogDump();
        EXPECT_EQ(Office("SELECT LIST(KCODE || HCODE || HNAME) FROM HOJOMST") + Office("SELECT COUNT(*) FROM SIWAKE") +
                      Office("SELECT ENTTEXT FROM ACCDEF1"),
                  office);
        EXPECT_EQ(ScalarReceived("SELECT ENTTEXT || PASWORD FROM ACCDEF1"), received);
        EXPECT_FALSE(fs::exists(dataDir_ + "/hxacc.f00"));
    }
}

// The received file becomes the company file. What belongs to the office, such as its name, lock
// and text dictionary, is carried into it first, and the operator and web data that came with it
// are cleared.
TEST_F(CashBookMerge, ReplacementCarriesTheOfficeSettingsAndReplacesTheFile)
{
    // The folder has to exist before the run, which leaves hxzjisyo.txt in it.
    SystemDef.WinTempFolder = root_ / "temp";
    fs::create_directories(SystemDef.WinTempFolder);
    ExecOffice("INSERT INTO TEKDICTI (CREC, SCODE, SORTCODE, TEXT) VALUES (1, ' ', 1, '売上')");
    ExecOffice("INSERT INTO TEKDIC (TEKCODE, CREC, KANA, TEXT, SCODE) VALUES (1, 1, 'ｹﾞﾝｷﾝ', '現金売上', ' ')");
    // Has the same CREC as the office's heading, so a wrong merge of the two dictionaries would
    // show in the joined query below.
    ExecReceived("INSERT INTO TEKDICTI (CREC, SCODE, SORTCODE, TEXT) VALUES (1, ' ', 1, '受信見出し')");
    // Each value differs from what is expected afterwards, so a field that was not reset or
    // carried over is noticed.
    ExecReceived("UPDATE ACCDEF1 SET ENTTEXT='受信データ', DATALOCK=0, PASWORD='abc', WEB_HOLDER='h1', READ_ONLY=1");
    ExecReceived("INSERT INTO OPINF (OPCODE, JOBNAME) VALUES (1, '仕訳入力')");
    ExecReceived("INSERT INTO OPHIST (OPCODE, JOBNAME) VALUES (1, '仕訳入力')");
    ExecReceived("INSERT INTO OPLICENSE (OPCODE, SCODE) VALUES (1, ' ')");
    ExecReceived("INSERT INTO OPDEFSISETU (OPCODE, SCODE) VALUES (1, ' ')");
    ExecReceived("INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '合算データ区分', '整数', '1')");
    AddReceived(D(2020, 8, 1), "111", "411", 4321, "受信側の仕訳");

    ASSERT_EQ(Run(1, 0), 1) << LogDump();
    EXPECT_EQ(log_.back().Message, "取り込み処理が成功しました。");
    EXPECT_FALSE(fs::exists(dataDir_ + "/hxacc.f00"));
    // The company file is the received data now, with the office's name, lock and dictionaries.
    EXPECT_EQ(Office("SELECT TEKTEXT FROM SIWAKE WHERE TAISHAKU=1"), "受信側の仕訳");
    // Name and lock are the office's, and nothing is left of the received PASWORD, WEB_HOLDER and
    // READ_ONLY values.
    EXPECT_EQ(Office("SELECT ENTTEXT || '/' || DATALOCK || '/' || PASWORD || '/' || WEB_HOLDER || '/' || READ_ONLY "
                     "FROM ACCDEF1"),
              "本社データ/1///0");
    // The four counts are added up, so 0 proves that each of the tables is empty.
    EXPECT_EQ(Office("SELECT (SELECT COUNT(*) FROM OPINF) + (SELECT COUNT(*) FROM OPHIST) + (SELECT COUNT(*) FROM "
                     "OPLICENSE) + (SELECT COUNT(*) FROM OPDEFSISETU) FROM RDB$DATABASE"),
              "0");
    // Deleted; the settings reload after the run writes its default back.
    EXPECT_EQ(Office("SELECT COUNT(*) FROM ACCREG WHERE ACODE='合算データ区分' AND ATEXT='1'"), "0");
    EXPECT_EQ(Office("SELECT H.TEXT || '/' || T.TEXT FROM TEKDIC T JOIN TEKDICTI H ON H.CREC=T.CREC"), "売上/現金売上");
    EXPECT_TRUE(fs::exists(fs::path(SystemDef.WinTempFolder) / "hxzjisyo.txt"));
}

TEST_F(CashBookMerge, AFailedReplacementKeepsTheCompanyFileAndFailsTheRun)
{
    // The received file goes (or turns to garbage) after its last step, before the copy.
    for (bool garbage : {false, true}) {
        SCOPED_TRACE(garbage ? "garbage" : "missing");
        // The pass before has removed or spoilt this file, so each one begins with a new copy.
        fs::remove(received_);
        fs::copy_file(dataDir_ + "/hxacc.fdb", received_);
        ExecReceived("UPDATE ACCDEF1 SET ENTTEXT='受信データ'");
        const int result = Run(1, 0, [&](TCashBookLoader& l) {
            l.AfterStep = [&](const std::string& step) {
                // The hook is called after each step; this one has to wait until the work on the
                // received data is done.
                if (step != "CleanReceivedData") return;
                fs::remove(received_);   // the open file stays readable to the engine
                // A file that can be copied but is no database, so a successful copy alone must
                // not count as a successful replacement.
                if (garbage) std::ofstream(received_) << "not a database";
            };
        });
        EXPECT_EQ(result, -100) << LogDump();
        ASSERT_GE(log_.size(), 2u);
        // The reason comes just before the closing entry, which is the last in the log.
        EXPECT_EQ(log_[log_.size() - 2].Message, "受信データの移行処理後のコピーに失敗しました。");
        EXPECT_EQ(log_.back().Message, "取り込み処理を中止しました。");
        // A success entry would outrank the errors in the result, so none may have been logged
        // before the copy failed.
        EXPECT_FALSE(Logged(1)) << LogDump();
        // The company file was moved aside for the copy and has to be back in place, with its own
        // name.
        EXPECT_EQ(Office("SELECT ENTTEXT FROM ACCDEF1"), "本社データ");
        EXPECT_FALSE(fs::exists(dataDir_ + "/hxacc.f00"));
    }
}

TEST_F(CashBookMerge, RunsThatCannotStartAreLoggedAsErrors)
{
    // Another connection holds the company data.
    {
        // The braces limit this connection to one run; left open, it would also block the runs
        // below.
        Database other;
        other.DatabaseName = dataDir_ + "/hxacc.fdb";
        other.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
        other.Open();
        EXPECT_EQ(Run(0, 1), -100);
        EXPECT_TRUE(Logged(-100, "現在、他のユーザーがデータを使用中です。")) << LogDump();
    }
    // No received file.
    fs::remove(received_);
    EXPECT_EQ(Run(0, 1), -100);
    EXPECT_TRUE(Logged(-100, "会計データの接続に失敗しました。")) << LogDump();
    // Cash-book data cannot replace the company data: nothing runs, the empty log gives 0.
    fs::copy_file(dataDir_ + "/hxacc.fdb", received_);
    // The result 0 comes from an empty log, so a caller can tell it from success (1) and from
    // errors (below 0).
    EXPECT_EQ(Run(0, 0), 0);
    EXPECT_TRUE(log_.empty());
}

TEST(CashBookLog, FileText)
{
    // The fields are name, kind, code and message. Kind 3 is written as エラー, 1 as 情報 and 0 as an
    // empty text.
    TSelvaneSyoriLog log = {{"", 3, -100, "a'b,c"}, {"", 1, 1, "取り込み処理が成功しました。"}, {"", 0, 5, ""}};
    // With true, fields are put in single quotes and followed by commas, and each entry ends with
    // two line breaks. The quote in a'b,c is written as it is, not doubled.
    EXPECT_EQ(TCashBookLoader::LogFileText(log, true),
              "'エラー','-100','a'b,c',\r\n\r\n'情報','1','取り込み処理が成功しました。',\r\n\r\n'','5','',\r\n\r\n");
    // With false, a tab follows each field and there are no quotes.
    EXPECT_EQ(TCashBookLoader::LogFileText(log, false),
              "エラー\t-100\ta'b,c\t\r\n\r\n情報\t1\t取り込み処理が成功しました。\t\r\n\r\n\t5\t\t\r\n\r\n");
}

TEST_F(CashBookMerge, TheLoaderKeepsItsLogResultAndWritesTheLogFile)
{
    struct Case {
        std::vector<std::pair<int, int>> entries;   // kind, code
        int result;
    };
    // The order of preference is success, then the first error, then a warning. So 101, 1, -100
    // gives 1, and 11, -111, -100 gives -111, although the warning 11 was logged first.
    const Case cases[] = {
        {{}, 0},
        {{{2, 201}}, 201},
        {{{2, 101}, {1, 1}, {3, -100}}, 1},
        {{{2, 11}, {3, -111}, {3, -100}}, -111},
        {{{3, -106}, {3, -103}}, -106},
    };
    for (const Case& c : cases) {
        TCashBookLoader l;
        for (auto [kind, code] : c.entries) l.AddLog(static_cast<Byte>(kind), code, "m");
        EXPECT_EQ(l.GetLogResult(), c.result);
        EXPECT_EQ(l.Result, c.result);
    }

    TCashBookLoader loader;
    EXPECT_EQ(loader.GetLogResult(), 0);
    EXPECT_EQ(loader.CurrentInfo.Name, "CashBookLoader");
    std::vector<int> seen;
    // Called once per added entry, in the order in which they were logged.
    loader.OnLogAdded = [&](const TSelvaneSyoriInfo& e) { seen.push_back(e.Code); };
    loader.AddLog(2, 201, "警告です");
    // AddLog brings Result up to date itself, with no call of GetLogResult in between.
    EXPECT_EQ(loader.Result, 201);
    loader.AddLog(1, 1, "成功, 'です'");
    loader.AddLog(3, -100, "後の失敗");
    EXPECT_EQ(loader.Result, 1);   // the success entry comes first
    EXPECT_EQ(seen, (std::vector<int>{201, 1, -100}));
    EXPECT_TRUE(loader.Log[0].Name.empty());

    const std::string csv = root_ / "out/現金出納帳の受信ログ.csv";
    fs::create_directories(fs::path(csv).parent_path());
    // The .csv ending selects the quoted form, and the bytes are written as Shift_JIS.
    ASSERT_TRUE(loader.WriteLogFile(csv));
    EXPECT_EQ(hxtest::ReadFileBytes(csv), platform::Utf8ToSjis(TCashBookLoader::LogFileText(loader.Log, true)));
    // An ending other than .csv, here in capitals, gives the form with tabs.
    const std::string txt = root_ / "out/log.TXT";
    ASSERT_TRUE(loader.WriteLogFile(txt));
    EXPECT_EQ(hxtest::ReadFileBytes(txt), platform::Utf8ToSjis(TCashBookLoader::LogFileText(loader.Log, false)));
    // An empty path is answered with false, not with an exception.
    EXPECT_FALSE(loader.WriteLogFile(""));
}

}  // namespace
