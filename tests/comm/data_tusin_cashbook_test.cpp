// The cash-book exchange through the dispatcher of the communication form:
// sends to the slot folders "/01" to "/03" of a local FTP server with the
// completion 1810 and the marking of the cash journals, receives of those
// packages merged into the data (or replacing it) with the server copy
// removed by 1750, and the deletes of a slot or a cloud-share area.
#include "comm/cash_book_loader_box.h"
#include "comm/tusin_dialogs.h"
#include "tests/comm/tusin_transfer_fixture.h"
#include "ui/xplbutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

using namespace transfertest;
using tusintest::OnModal;
using tusintest::RelayEnv;

const char* const kPassword = "cb01";
const char* const kNotReceived = "　\r\n受信処理が正常に終了していません。\r\n ";

bool Shown(const std::vector<std::string>& shown, const std::string& text)
{
    return std::find(shown.begin(), shown.end(), text) != shown.end();
}

class CashBookExchange : public TusinTransfer {
protected:
    void SetUp() override
    {
        TusinTransfer::SetUp();
        folder_ = demo_.companies.at(0).folder;
        file_ = folder_ + "/hxacc.fdb";
        Scalar(file_, std::string("UPDATE OR INSERT INTO TUSIN_ID (REC, HOLDER, PASWORD) VALUES (1, '") + FtpServer::User +
                          "', '" + kPassword + "') MATCHING (REC)");
        // The journal writer of the merge finds accounts through their whole-company rows.
        Scalar(file_, "INSERT INTO HOJOMST (KCODE, HCODE, HNAME) SELECT KCODE, ' ', '' FROM KAMOKUMST K WHERE NOT EXISTS "
                      "(SELECT 1 FROM HOJOMST H WHERE H.KCODE=K.KCODE AND H.HCODE=' ')");
        Scalar(file_, "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) SELECT ' ', KCODE, ' ', ' ' FROM KAMOKUMST K "
                      "WHERE NOT EXISTS (SELECT 1 FROM KAMOKU_SZ Z WHERE Z.KCODE=K.KCODE AND Z.SCODE=' ' AND Z.HCODE=' ' "
                      "AND Z.BCODE=' ')");
        for (const char* slot : {"01", "02", "03"}) fs::create_directories(ftp_.Path(slot));
        relay_.server.SetAnswer(1810, hxtest::RelayStampedAnswer("202612160312", "000"));
        relay_.server.SetAnswer(1750, hxtest::RelayStatusAnswer("000"));
        Rows({});
        Open(folder_);
        ASSERT_EQ(AccInf.TusinHolder[1], FtpServer::User);
    }

    // The server information of the cash-book ID: rows 0-2 with data as given.
    void Rows(std::initializer_list<int> filled, const std::string& password = kPassword)
    {
        std::vector<hxtest::RelaySlotLines> lines(10);
        for (int row : filled)
            lines[static_cast<std::size_t>(row)] = {
                "01", hxtest::RelayNameField(AccInf.SHOUGOU), "1",
                platform::FormatDateTime("yyyy/mm/dd", AccInf.KISHU) + " 00:00",
                platform::FormatDateTime("yyyy/mm/dd", AccInf.KIMATU) + " 00:00", "2026/12/16 03:12:00", password, "1200",
                "-", ""};
        relay_.server.SetAnswer(1720, hxtest::RelayServerInfoAnswer("000", "127.0.0.1", FtpServer::Password, lines, false));
    }

    // Runs a kind through the dispatcher as a host would.
    int Run(int kind)
    {
        Form& form = MakeForm(kind, ftp_, 0);
        dialogs_->shown.clear();
        requestsBefore_ = relay_.server.Requests().size();
        return form.Execute(true);
    }
    // The requests of the last run with a code.
    std::vector<std::string> Sent(int code)
    {
        const auto all = relay_.server.Requests();
        return WithCode(std::vector<std::string>(all.begin() + static_cast<long>(requestsBefore_), all.end()), code);
    }
    static std::string Cash() { return AccInf.SysKamokuCode[0]; }
    // Rows of live cash journals (both rows of each entry) and those linked by their own REC.
    std::string CashRows()
    {
        return Scalar(file_, "SELECT COUNT(*) FROM SIWAKE S WHERE S.DELFLG=0 AND EXISTS (SELECT 1 FROM SIWAKE T WHERE "
                             "T.SWKREC=S.SWKREC AND T.TAISHAKU=1 AND (T.KCODE='" + Cash() + "' OR T.R_KCODE='" + Cash() +
                             "' OR T.LINKREC>0))");
    }
    std::string LinkedRows()
    {
        return Scalar(file_, "SELECT COUNT(*) FROM SIWAKE S WHERE S.LINKKUB=10 AND S.LINKKEY=(SELECT CAST(T.REC AS "
                             "VARCHAR(20)) FROM SIWAKE T WHERE T.SWKREC=S.SWKREC AND T.TAISHAKU=1)");
    }
    // The merge dialog (of a client's cash book, or of a hidden run that
    // failed): started at once, its log kept and closed after its run.
    void CloseLoaderAfterItsRun()
    {
        OnModal<TCashBookLoaderBox>([this](TCashBookLoaderBox* box) {
            box->Timer1->start(0);
            auto* poll = new QTimer(box);
            QObject::connect(poll, &QTimer::timeout, box, [this, box, poll] {
                if (box->Running() || !box->btnCancel->isEnabled()) return;
                poll->stop();
                loaderLog_.clear();
                for (const auto& e : box->Loader().Log) loaderLog_ += std::to_string(e.Code) + " " + e.Message + "\n";
                box->btnCancel->click();
            });
            poll->start(10);
        });
    }
    std::string Dump() const { return ::testing::PrintToString(dialogs_->shown); }

    FtpServer ftp_;
    RelayEnv relay_;
    std::string folder_, file_;
    std::size_t requestsBefore_ = 0;
    std::string loaderLog_;
};

TEST_F(CashBookExchange, SendMarksTheCashJournalsAndAnAutomaticReceiveMergesRowOne)
{
    ASSERT_NE(CashRows(), "0");
    ASSERT_EQ(LinkedRows(), "0");
    EXPECT_EQ(Run(3), 1) << Dump();
    EXPECT_EQ(dialogs_->shown.back(), "　\r\n送信処理が終了しました。\r\n　") << Dump();
    EXPECT_GT(fs::file_size(ftp_.Path("02/hxacc.wen")), 0u);
    const auto done = Sent(1810);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_NE(done[0].find("sFName=" + std::string(FtpServer::User)), std::string::npos) << done[0];
    EXPECT_NE(done[0].find("fSname=02"), std::string::npos) << done[0];
    EXPECT_NE(done[0].find("fPa=" + std::string(kPassword)), std::string::npos) << done[0];
    // Every live cash journal carries its own REC as link key, on both rows.
    EXPECT_EQ(LinkedRows(), CashRows());
    EXPECT_EQ(FilesIn(TfmDataTusin::SendFolder()), 0u);

    // Kind 6 takes row 1 when row 2 is empty and removes the server copy after the merge.
    Rows({1});
    EXPECT_EQ(Run(6), 1) << Dump();
    EXPECT_TRUE(dialogs_->shown.empty() || !Shown(dialogs_->shown, kNotReceived)) << Dump();
    const auto removed = Sent(1750);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_NE(removed[0].find("fSname=02"), std::string::npos) << removed[0];
    EXPECT_NE(ftp_.Log().find("RETR " + ftp_.Path("02/hxacc.wen")), std::string::npos);
    EXPECT_FALSE(fs::exists(TfmDataTusin::RestoreWorkFolder() + "/" + AccDataFile));
    EXPECT_EQ(FilesIn(TfmDataTusin::ReceiveFolder()), 0u);
    EXPECT_TRUE(DM->IBDatabaseDAT.Connected());
}

TEST_F(CashBookExchange, MasterSendPreparesTheLinksAndAFullReceiveReplacesTheData)
{
    // A deleted cash journal with the link of an earlier exchange.
    const std::string deleted = Scalar(file_, "SELECT FIRST 1 REC FROM SIWAKE WHERE DELFLG=0 AND TAISHAKU=1 AND (KCODE='" +
                                                  Cash() + "' OR R_KCODE='" + Cash() + "')");
    ASSERT_FALSE(deleted.empty());
    Scalar(file_, "UPDATE SIWAKE SET DELFLG=1,LINKKEY='old',LINKKUB=10 WHERE SWKREC=(SELECT SWKREC FROM SIWAKE WHERE REC=" +
                      deleted + ")");

    // Row 0 holds the cash book's data: it must be received first.
    Rows({0, 1});
    EXPECT_EQ(Run(5), -1);
    EXPECT_EQ(dialogs_->shown.back(), "　\r\n受信処理を行ってから、マスター送信して下さい。\r\n ") << Dump();
    EXPECT_TRUE(Sent(1750).empty());
    EXPECT_TRUE(Sent(1810).empty());

    // Row 1 is asked about and deleted, the master goes to "/03".
    Rows({1});
    EXPECT_EQ(Run(5), 1) << Dump();
    EXPECT_TRUE(Shown(dialogs_->shown, "中継サーバーに現金出納帳データが存在します。\r\nこのままマスター送信をすると、削除されます。"
                                       "続行しますか？"))
        << Dump();
    const auto removed = Sent(1750);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_NE(removed[0].find("fSname=02"), std::string::npos) << removed[0];
    ASSERT_EQ(Sent(1810).size(), 1u);
    EXPECT_NE(Sent(1810)[0].find("fSname=03"), std::string::npos);
    EXPECT_GT(fs::file_size(ftp_.Path("03/hxacc.wen")), 0u);
    EXPECT_EQ(LinkedRows(), CashRows());
    EXPECT_EQ(Scalar(file_, "SELECT LIST(DISTINCT RESERVE1 || '/' || LINKKEY || '/' || LINKKUB) FROM SIWAKE WHERE SWKREC="
                            "(SELECT SWKREC FROM SIWAKE WHERE REC=" + deleted + ")"),
              deleted + "//0");

    // A later change at the office is undone by the full data.
    Scalar(file_, "UPDATE SIWAKE SET TEKTEXT='変更後' WHERE REC=" + deleted);
    // With another password nothing is fetched.
    Rows({2}, "zz");
    EXPECT_EQ(Run(6), -1);
    EXPECT_EQ(dialogs_->shown, std::vector<std::string>{"　\r\nパスワードが違います。\r\n "});
    EXPECT_EQ(ftp_.Log().find("RETR"), std::string::npos);
    Rows({1, 2});
    EXPECT_EQ(Run(6), 2) << Dump();
    EXPECT_FALSE(Shown(dialogs_->shown, kNotReceived)) << Dump();
    ASSERT_EQ(Sent(1750).size(), 1u);
    EXPECT_NE(Sent(1750)[0].find("fSname=03"), std::string::npos);
    EXPECT_NE(ftp_.Log().find("RETR " + ftp_.Path("03/hxacc.wen")), std::string::npos);
    EXPECT_NE(Scalar(file_, "SELECT TEKTEXT FROM SIWAKE WHERE REC=" + deleted), "変更後");
    EXPECT_EQ(LinkedRows(), CashRows());
}

TEST_F(CashBookExchange, CashBookDataIsReceivedUnderTheDialogAndKeptOnTheServerAfterAFailure)
{
    // The sends the cash book takes go to "/01"; kind 7 ends without a message.
    EXPECT_EQ(Run(7), 1) << Dump();
    EXPECT_FALSE(Shown(dialogs_->shown, "　\r\n送信処理が終了しました。\r\n　")) << Dump();
    ASSERT_EQ(Sent(1810).size(), 1u);
    EXPECT_NE(Sent(1810)[0].find("fSname=01"), std::string::npos);
    EXPECT_EQ(Run(9), 1) << Dump();
    EXPECT_EQ(dialogs_->shown.back(), "　\r\n送信処理が終了しました。\r\n　") << Dump();
    EXPECT_GT(fs::file_size(ftp_.Path("01/hxacc.wen")), 0u);

    // A merge that fails keeps the server copy: the loader has reported it.
    Scalar(file_, "UPDATE ACCDEF1 SET BUMON=2 WHERE REC=1");
    Open(folder_);
    Rows({0});
    CloseLoaderAfterItsRun();
    EXPECT_EQ(Run(4), -1) << Dump();
    EXPECT_NE(loaderLog_.find("-107 "), std::string::npos) << loaderLog_;
    EXPECT_FALSE(Shown(dialogs_->shown, kNotReceived)) << Dump();
    EXPECT_TRUE(Sent(1750).empty());
    EXPECT_FALSE(fs::exists(TfmDataTusin::RestoreWorkFolder() + "/" + AccDataFile));

    Scalar(file_, "UPDATE ACCDEF1 SET BUMON=0 WHERE REC=1");
    Open(folder_);
    CloseLoaderAfterItsRun();
    EXPECT_EQ(Run(4), 1) << Dump() << loaderLog_;
    EXPECT_TRUE(Shown(dialogs_->shown, "　\r\nこれよりデータを受信します。\r\n ")) << Dump();
    EXPECT_FALSE(Shown(dialogs_->shown, kNotReceived)) << Dump();
    ASSERT_EQ(Sent(1750).size(), 1u);
    EXPECT_NE(Sent(1750)[0].find("fSname=01"), std::string::npos);

    // A failed download: False, the message of the dispatcher, no delete.
    fs::remove(ftp_.Path("01/hxacc.wen"));
    EXPECT_EQ(Run(4), -1) << Dump();
    EXPECT_TRUE(Shown(dialogs_->shown, "　\r\nダウンロードファイルが見つかりません。\r\n ")) << Dump();
    EXPECT_EQ(dialogs_->shown.back(), kNotReceived) << Dump();
    EXPECT_TRUE(Sent(1750).empty());

    // Kind 10 asks first; with nothing in rows 1 and 2 it says so.
    Rows({0});
    EXPECT_EQ(Run(10), 0);
    EXPECT_EQ(dialogs_->shown, std::vector<std::string>{"　\r\n受信データがありません。\r\n "});
}

TEST_F(CashBookExchange, SlotAndAreaDeletes)
{
    QTableWidget* grid = nullptr;
    auto setRow = [&grid](int row, int nameColumn, const std::string& name) {
        for (int col = 0; col < grid->columnCount(); ++col)
            grid->setItem(row, col, new QTableWidgetItem(QString::fromStdString(col == nameColumn ? name : "x")));
    };

    // A data-set slot: asked, 1750 with the slot, the row emptied.
    Form& slotForm = MakeForm(1, ftp_, 2);
    grid = slotForm.PerfectGrid1();
    grid->setColumnCount(7);
    setRow(2, 1, "本社");
    dialogs_->shown.clear();
    slotForm.F1Click(slotForm.F5());
    EXPECT_EQ(dialogs_->shown,
              (std::vector<std::string>{"　\r\n選択した中継サーバーのデータを削除します。実行しますか？\r\n ",
                                        "　\r\n中継サーバーのデータを削除しました。\r\n "}));
    auto removed = WithCode(relay_.server.Requests(), 1750);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_NE(removed[0].find("sFName=" + std::string(FtpServer::User) + "&fSname=03"), std::string::npos) << removed[0];
    for (int col = 1; col <= 6; ++col) EXPECT_EQ(Cell(2, col), "") << col;
    EXPECT_EQ(Cell(2, 0), "x");
    // An empty row: told, nothing sent; a server error keeps the row.
    slotForm.PerfectGrid1()->setCurrentCell(0, 0);
    dialogs_->shown.clear();
    slotForm.F1Click(slotForm.F5());
    EXPECT_EQ(dialogs_->shown, std::vector<std::string>{"　\r\n選択したフォルダには、データは存在しません。\r\n "});
    relay_.server.SetAnswer(1750, hxtest::RelayStatusAnswer("920"));
    setRow(4, 1, "支店");
    slotForm.PerfectGrid1()->setCurrentCell(4, 0);
    dialogs_->shown.clear();
    slotForm.F1Click(slotForm.F5());
    EXPECT_EQ(dialogs_->shown.back(), "　\r\nサーバーエラー(920)\r\n ");
    EXPECT_EQ(Cell(4, 1), "支店");
    EXPECT_EQ(WithCode(relay_.server.Requests(), 1750).size(), 2u);
    relay_.server.SetAnswer(1750, hxtest::RelayStatusAnswer("000"));

    // Cloud-share areas: one in use is refused, an empty one does nothing,
    // a free one is deleted after the password.
    relay_.server.SetAnswer(1753, hxtest::RelayStatusAnswer("000"));
    Form& areas = MakeForm(25, ftp_, 0);
    grid = areas.PerfectGrid1();
    grid->setColumnCount(8);
    setRow(0, 2, "使用中データ");
    areas.FServerInfo.Slots[0].ShareState = "2";
    setRow(3, 2, "本社データ");
    areas.FServerInfo.Slots[3].ShareState = "1";
    areas.FServerInfo.Slots[3].DataPassword = "ab12";
    AccInf.CLOUD_LINE = 4;
    areas.FSelectedDataName = "本社データ";
    dialogs_->shown.clear();
    areas.F1Click(areas.F5());
    EXPECT_EQ(dialogs_->shown, std::vector<std::string>{"現在使用中のため削除できません。 "});
    areas.PerfectGrid1()->setCurrentCell(1, 0);
    dialogs_->shown.clear();
    areas.F1Click(areas.F5());
    EXPECT_TRUE(dialogs_->shown.empty()) << Dump();
    EXPECT_TRUE(WithCode(relay_.server.Requests(), 1753).empty());
    areas.PerfectGrid1()->setCurrentCell(3, 0);
    OnModal<TfmTusinSettiPas>([](TfmTusinSettiPas* p) {
        p->CheckBox1()->setChecked(true);
        p->txtConPasswd()->setText(QStringLiteral("ab12"));
        p->btnOK()->Click();
    });
    areas.F5()->setEnabled(true);
    areas.F1Click(areas.F5());
    EXPECT_EQ(dialogs_->shown, std::vector<std::string>{"　\r\nクラウドシェアのデータを削除しました。\r\n "});
    const auto area = WithCode(relay_.server.Requests(), 1753);
    ASSERT_EQ(area.size(), 1u);
    EXPECT_NE(area[0].find("fSname=04"), std::string::npos) << area[0];
    for (int col = 1; col <= 7; ++col) EXPECT_EQ(Cell(3, col), "") << col;
    EXPECT_FALSE(areas.F5()->isEnabled());
    EXPECT_TRUE(areas.FSelectedDataName.empty());

    // The overview's rows: slot "02" of the cash-book ID; an empty row is refused.
    Form& overview = MakeForm(8, ftp_, 1);
    grid = overview.PerfectGrid1();
    grid->setColumnCount(7);
    setRow(1, 1, "株式会社");
    dialogs_->shown.clear();
    overview.F1Click(overview.F5());
    EXPECT_EQ(dialogs_->shown, std::vector<std::string>{"　\r\n中継サーバーのデータを削除しました。\r\n "});
    removed = WithCode(relay_.server.Requests(), 1750);
    ASSERT_EQ(removed.size(), 3u);
    EXPECT_NE(removed[2].find("sFName=" + std::string(FtpServer::User) + "&fSname=02"), std::string::npos) << removed[2];
    for (int col = 1; col <= 6; ++col) EXPECT_EQ(Cell(1, col), "") << col;
    overview.PerfectGrid1()->setCurrentCell(0, 0);
    dialogs_->shown.clear();
    overview.F1Click(overview.F5());
    EXPECT_EQ(dialogs_->shown, std::vector<std::string>{"　\r\n選択したフォルダには、データは存在しません。\r\n "});
    EXPECT_EQ(WithCode(relay_.server.Requests(), 1750).size(), 3u);
}

}  // namespace
