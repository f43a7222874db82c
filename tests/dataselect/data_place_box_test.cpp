// Data places: the 100 slots of DATAPLACEMAN, their data-list blocks and the
// dialog's keys, over the embedded engine and a real server on 127.0.0.1.
#include "dataselect/forms/data_place_box.h"
#include "tests/db/dm_fixture.h"
#include "platform/sjis.h"
#include "tests/support/firebird_server.h"
#include "tests/support/window_gap.h"
#include "ui/xplbutton.h"

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>

using namespace dmtest;
using platform::fb::Query;
using platform::fb::TransactionScope;
namespace fs = std::filesystem;

namespace {

// The same cases run once per mode, so the embedded path and the server path have to give equal
// results for folders, rows and captions.
enum class Mode { Embedded, Server };

// The function-local static starts the server at the first Server case and keeps it for the later
// ones. Embedded cases do not call this, so a run of those alone starts no server.
hxtest::FirebirdServer& Server()
{
    static auto server = std::make_unique<hxtest::FirebirdServer>();
    return *server;
}

std::string Caption(TxPlButton* b) { return b->CaptionA().Caption().toStdString(); }

// The parameter decides in SetUp which engine DM connects to. The tests act through Box() and
// check the outcome with Column(), which reads the tables themselves and not the dialog's memory.
class DataPlaces : public DataRoot, public ::testing::WithParamInterface<Mode> {
protected:
    void SetUp() override
    {
        ::setenv("HX_SERVER_WORK_DIR", "/nonexistent-hx-work", 1);
        // The places' folders lie beside the system folder. The server keeps the
        // environment of the first server test of this process, so it may reach
        // the data root of every test: the temporary folder that holds them.
        ::setenv("HX_SERVER_DATA_ROOTS", fs::temp_directory_path().c_str(), 1);
        // The two environment variables above have to be set before Server() can start a process
        // that inherits them, and the connection settings below before fnAccDefConnected() uses
        // them.
        DataRoot::SetUp();
        SystemDef.GroupId = 10000;
        MakeControlDb();
        if (GetParam() == Mode::Server) {
            // Switched after MakeControlDb(), so the control database is made before the server
            // mode applies. TearDown puts the mode back to 0.
            ConnectMode = 1;
            SystemDef.HostName = Server().Host();
            SystemDef.DbUser = Server().User();
            SystemDef.DbPassword = Server().Password();
        }
        ASSERT_TRUE(DM->fnAccDefConnected(SystemDef.HostName, 1));
        // Size of a place's block of data-list rows: naming slot 3 below yields 120 rows, from
        // folder 0001 to 0120.
        AccDataListCnt = 120;
    }
    void TearDown() override
    {
        // The box goes while the data root it works on still stands. It is null when a test did
        // not call Box(), and deleting null does nothing.
        delete box_;
        ConnectMode = 0;
        DataRoot::TearDown();
    }
    // Returns the first field of each row as text, so a count compares as "100". An empty result
    // gives an empty vector.
    std::vector<std::string> Column(const std::string& sql)
    {
        TransactionScope scope(DM->IBTransactionDEF);
        Query q(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        q.SQL.Add(sql);
        std::vector<std::string> out;
        for (q.ExecQuery(); !q.Eof(); q.Next()) out.push_back(q.Fields(0).AsString());
        q.Close();
        scope.Commit();
        return out;
    }
    // Creates the dialog at the first call and applies the settings at each one, so a second call
    // in a test works on the same object.
    TDataPlaceBox& Box()
    {
        if (!box_) box_ = new TDataPlaceBox;
        box_->ApplySettings(1);
        return *box_;
    }
    TDataPlaceBox* box_ = nullptr;
};

TEST_P(DataPlaces, AnEmptyTableGetsItsHundredSlotsAndTheKeysFollowTheRow)
{
    TDataPlaceBox& box = Box();
    ASSERT_EQ(box.Places.size(), 100u);
    EXPECT_EQ(Column("SELECT COUNT(*) FROM DATAPLACEMAN"), (std::vector<std::string>{"100"}));
    EXPECT_EQ(box.Cell(0, 2), sysDir_);   // the system folder is short: the first slot is named after it
    EXPECT_EQ(box.Cell(0, 3), sysDir_);
    // The path of an unnamed slot is the system folder plus its REC in two digits: REC 7 gives
    // "07". Column 1 counts from 1, so row 99 shows "100".
    EXPECT_EQ(box.Cell(7, 3), sysDir_ + "07");
    EXPECT_EQ(box.Cell(99, 1), "100");
    EXPECT_EQ(Column("SELECT PATH FROM DATAPLACEMAN WHERE REC=7"), (std::vector<std::string>{sysDir_ + "07"}));
    std::string names;
    box.GetPlaceNames(names);
    // One of the 100 slots is named, so the list holds that one name, ended by a carriage return.
    EXPECT_EQ(names, sysDir_ + "\r");

    // REC 0 is named: rename, never delete; a free slot: new only.
    ASSERT_TRUE(box.SelectRow(0));
    box.LoadGrid();
    EXPECT_EQ(Caption(box.FKeys[TDataPlaceBox::kF2]), "F2:");
    EXPECT_EQ(Caption(box.FKeys[TDataPlaceBox::kF3]), "F3:名称変更");
    EXPECT_EQ(Caption(box.FKeys[TDataPlaceBox::kF5]), "F5:");
    EXPECT_FALSE(box.FKeys[TDataPlaceBox::kUp]->isEnabled());
    ASSERT_TRUE(box.SelectRow(5));
    EXPECT_EQ(Caption(box.FKeys[TDataPlaceBox::kF2]), "F2:新規作成");
    EXPECT_EQ(Caption(box.FKeys[TDataPlaceBox::kF3]), "F3:");
    EXPECT_EQ(Caption(box.FKeys[TDataPlaceBox::kF5]), "F5:");
    box.F5Click();   // bare: nothing
    EXPECT_TRUE(dialogs_->shown.empty());
    ASSERT_TRUE(box.SelectRow(99));
    EXPECT_FALSE(box.FKeys[TDataPlaceBox::kDown]->isEnabled());
}

// Takes slot 3 through a whole cycle: named, kept because data exist, deleted, named again. The
// recorded dialogs are not cleared in between, so their number grows from 0 to 3 and each step
// reads the newest by its index.
TEST_P(DataPlaces, NamingAFreeSlotMakesItsFolderAndRowsAndDeletingItTakesThemAway)
{
    TDataPlaceBox& box = Box();
    const std::string folder = sysDir_ + "03";
    ASSERT_FALSE(fs::exists(folder));
    input_->script.push_back([](TInputDlgBox& d) {
        EXPECT_EQ(d.DlgCaption, "新規作成");
        EXPECT_EQ(d.MaxInputLength, 20);
        // The name has a full-width space in front and an ordinary one behind; the cell and the
        // table must hold it without either.
        return d.OkClick("　本店 ") ? 1 : 0;
    });
    ASSERT_TRUE(box.SelectRow(3));
    box.PressKey(Qt::Key_F2);
    EXPECT_TRUE(fs::is_directory(folder)) << "made through the server's file procedure in client/server mode";
    // The streamed part is evaluated only when the check fails, that is when a dialog was shown,
    // so front() has an element to return.
    EXPECT_TRUE(dialogs_->shown.empty()) << dialogs_->shown.front().text;
    EXPECT_EQ(box.Cell(3, 2), "本店");
    EXPECT_EQ(Column("SELECT NAME FROM DATAPLACEMAN WHERE REC=3"), (std::vector<std::string>{"本店"}));
    const auto rows = Column("SELECT REC||'='||PASNAME FROM DATALIST_EX WHERE DATAPLACEREC=3 ORDER BY REC");
    ASSERT_EQ(rows.size(), 120u);
    EXPECT_EQ(rows.front(), "1=" + folder + "/0001");
    EXPECT_EQ(rows.back(), "120=" + folder + "/0120");
    EXPECT_EQ(Caption(box.FKeys[TDataPlaceBox::kF5]), "F5:削除");

    // A data set in one of its folders keeps the place.
    fs::create_directories(folder + "/0007");
    box.PressKey(Qt::Key_F5);
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    // rfind() with position 0 tests for a prefix, so the message may go on after this sentence.
    EXPECT_EQ(dialogs_->shown[0].text.rfind("このフォルダ配下には会計データが存在しているため削除することが出来ません。", 0), 0u);
    EXPECT_EQ(Column("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=3"), (std::vector<std::string>{"120"}));

    fs::remove(folder + "/0007");
    box.PressKey(Qt::Key_F5);
    ASSERT_EQ(dialogs_->shown.size(), 2u);
    EXPECT_EQ(dialogs_->shown[1].text, "[本店]を削除します。よろしいですか？");
    EXPECT_EQ(Column("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=3"), (std::vector<std::string>{"0"}));
    // Deletion empties the name but keeps the row and its path, which makes the slot free again.
    // The name has to be an empty string: with NULL the whole concatenation would be NULL.
    EXPECT_EQ(Column("SELECT NAME||'|'||PATH FROM DATAPLACEMAN WHERE REC=3"), (std::vector<std::string>{"|" + folder}));
    EXPECT_EQ(Caption(box.FKeys[TDataPlaceBox::kF2]), "F2:新規作成");

    // Named again: a folder already there is reported and the rows come back.
    input_->script.push_back([](TInputDlgBox& d) { return d.OkClick("支店") ? 1 : 0; });
    box.PressKey(Qt::Key_F2);
    ASSERT_EQ(dialogs_->shown.size(), 3u);
    EXPECT_EQ(dialogs_->shown[2].text, "既にデータサーバーにフォルダが作成されています。");
    EXPECT_EQ(Column("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=3"), (std::vector<std::string>{"120"}));
}

// On a data server, naming a free slot asks the server's file routines for
// its folder and makes it, and deleting the place asks for its data sets'
// folders: off the window thread, whose timer keeps firing, with the
// messages as they were. The requests named are slowed as a busy server
// would make them.
TEST_P(DataPlaces, OnAServerThePlacesFoldersAreAskedForOffTheWindowThread)
{
    if (GetParam() != Mode::Server) GTEST_SKIP() << "the server's file routines only";
    AccDataListCnt = 3;   // three data sets' folders to ask for
    TDataPlaceBox& box = Box();
    const std::string folder = sysDir_ + "03";
    auto request = [](const char* mode, const std::string& path) { return "server " + std::string(mode) + " " + path + " "; };
    input_->script.push_back([](TInputDlgBox& d) { return d.OkClick("本店") ? 1 : 0; });
    ASSERT_TRUE(box.SelectRow(3));
    struct Case {
        const char* what;
        int key;
        std::vector<std::string> requests;
        std::vector<std::string> messages;
    };
    // The order counts: the second case deletes the place that the first one made.
    const Case cases[] = {
        {"the new place", Qt::Key_F2, {request("MKDIR", folder)}, {}},
        {"its deletion", Qt::Key_F5, {request("DEXIST", folder + "/0001")}, {"[本店]を削除します。よろしいですか？"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs_->shown.clear();
        // The delay of 250 lies above the limit of 200 checked below, so a window thread that
        // waited out one slowed request would leave a gap over the limit.
        hxtest::ScopedSlowFileOperations requests(c.requests, 250);
        hxtest::WindowGap gap;
        gap.Watch([&] {
            box.PressKey(c.key);
            return 0;
        });
        std::vector<std::string> shown;
        for (const Shown& m : dialogs_->shown) shown.push_back(m.text);
        EXPECT_EQ(shown, c.messages);
        // Proves that the named requests ran and were slowed; without a match the two checks below
        // would pass for nothing.
        EXPECT_EQ(requests.Stretches().size(), c.requests.size());
        EXPECT_EQ(requests.OnWindowThread(), 0) << "of " << requests.Stretches().size() << " requests";
        EXPECT_LT(requests.LongestGap(gap), 200) << gap.fired.size() << " firings";
    }
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(Column("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=3"), (std::vector<std::string>{"0"}));
}

// The generator ends the test names in /Embedded and /Server instead of /0 and /1.
INSTANTIATE_TEST_SUITE_P(Modes, DataPlaces, ::testing::Values(Mode::Embedded, Mode::Server),
                         [](const auto& info) { return info.param == Mode::Server ? "Server" : "Embedded"; });

class DataPlaceRules : public DataRoot {};

TEST_F(DataPlaceRules, TheFirstSlotIsNamedAfterAFolderOfUpToFortyBytes)
{
    // The limit counts Shift-JIS bytes: 1 + 32 + 1 for the ASCII part and 3 x 2 for the kana make
    // 40, where UTF-8 would need 43. One more letter makes 41, and the standard name takes the
    // path's place.
    const std::string forty = "/" + std::string(32, 'a') + "/データ";
    ASSERT_EQ(platform::SjisByteLength(forty), 40u);
    struct Case {
        std::string sysDir, name;
    } cases[] = {{forty, forty}, {forty + "x", "標準の場所"}, {"/srv/data", "/srv/data"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sysDir);
        const TDataPlaceList places = dataplace::InitialPlaces(c.sysDir);
        ASSERT_EQ(places.size(), 100u);
        EXPECT_EQ(places[0].NAME, c.name);
        EXPECT_EQ(places[0].PATH, c.sysDir);
        EXPECT_EQ(places[7].PATH, c.sysDir + "07");
        EXPECT_EQ(places[7].ORDERKBN, 8);
        EXPECT_EQ(places[7].NAME, "");
    }
}

TEST_F(DataPlaceRules, MovingRenumbersTheOrderAndStopsAtTheEnds)
{
    // The RECs 0, 10 and 20 differ from the positions, so an entry can be recognised after it has
    // moved.
    TDataPlaceList places(3);
    for (int i = 0; i < 3; ++i) {
        places[static_cast<std::size_t>(i)].REC = i * 10;
        places[static_cast<std::size_t>(i)].ORDERKBN = i + 1;
    }
    EXPECT_EQ(dataplace::MovePlace(places, 0, true), 0);
    EXPECT_EQ(dataplace::MovePlace(places, 2, false), 2);
    for (const auto& p : places) EXPECT_EQ(p.State, 0);
    // Moving index 2 up swaps it with index 1: the RECs become 0, 20, 10. ORDERKBN stays with the
    // position (2 and 3), and just the two swapped entries are marked as changed.
    EXPECT_EQ(dataplace::MovePlace(places, 2, true), 1);
    EXPECT_EQ(places[1].REC, 20);
    EXPECT_EQ(places[1].ORDERKBN, 2);
    EXPECT_EQ(places[2].REC, 10);
    EXPECT_EQ(places[2].ORDERKBN, 3);
    EXPECT_EQ(places[0].State, 0);
    EXPECT_EQ(places[1].State, dataplace::kStateChanged);
    EXPECT_EQ(places[2].State, dataplace::kStateChanged);
    TDataPlaceList one(1);
    EXPECT_EQ(dataplace::MovePlace(one, 0, false), 0);
}

// REC is the identity of a place and the row its present position. After REC 2 moves up, row 1
// answers 2 and row 2 answers 1, while the path is still found by REC.
TEST_F(DataPlaceRules, TheOrderIsStoredAndReadBackAndTheBoxAnswersByRec)
{
    MakeControlDb();
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    TDataPlaceBox box;
    box.ApplySettings(1);
    ASSERT_TRUE(box.SelectRow(2));
    box.btnUpClick();
    EXPECT_EQ(box.CurrentRow(), 1);
    EXPECT_EQ(box.Cell(1, 0), "2");
    EXPECT_EQ(box.Cell(1, 1), "2");
    // Reads the table again, so the checks below see the stored order and not the one that
    // btnUpClick() left in memory.
    ASSERT_TRUE(box.LoadPlaces(false));
    EXPECT_EQ(box.GetPlaceRec(1), 2);
    EXPECT_EQ(box.GetPlaceRec(2), 1);
    EXPECT_EQ(box.GetPlaceRec(100), -1);
    EXPECT_EQ(box.IndexOfPlace(1), 2);
    // Starts with a text so that an untouched output would be noticed. REC 555 belongs to no slot
    // and has to clear the path that the call before put there.
    std::string path = "x";
    box.GetPlacePathByRec(2, path);
    EXPECT_EQ(path, sysDir_ + "02");
    box.GetPlacePathByRec(555, path);
    EXPECT_EQ(path, "");
    // Keys that would change the order are swallowed.
    box.PressKey(Qt::Key_F6);
    ASSERT_TRUE(box.LoadPlaces(false));
    EXPECT_EQ(box.GetPlaceRec(1), 2);
}

}  // namespace
