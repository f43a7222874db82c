// The small dialogs of the data-selection dialog's save, restore and carry
// functions: the folder boxes with their history file and the carry question.
#include "dataselect/forms/file_operation_box.h"
#include "db/common/desktop_host.h"
#include "db/common/message_dialogs.h"
#include "db/common/utils_files.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "tests/db/dm_fixture.h"
#include "tests/support/window_gap.h"
#include "ui/key_controls.h"
#include "ui/xplbutton.h"

#include <QLabel>

#include <deque>
#include <filesystem>
#include <memory>

using namespace dmtest;
namespace fs = std::filesystem;

namespace {

// Drives the folder boxes and the carry question as a user would: a test sets the box's fields,
// calls ApplySettings, sets the list's text and calls a button's handler. It then checks result(),
// ResultPath and the history section on disk. Message boxes, the folder dialog, the platform's
// questions and the UAC reader are replaced by hosts that record or answer. The fixture swaps the
// message box host for each test and puts the old one back, while hosts a single test installs are
// put back by that test.
class Boxes : public RecordingMessageBoxes {
public:
    // The first two lines of each framework box, "first/second".
    std::vector<std::string> Lines2() const
    {
        std::vector<std::string> v;
        for (const TMessage2InfoRec& m : box2) v.push_back(m.Lines[0].Text + (m.Lines[1].Text.empty() ? "" : "/" + m.Lines[1].Text));
        return v;
    }
};

std::vector<std::string> HistoryLines(const std::string& iniFolder)
{
    // Opens the file anew on each call, so the checks see what was written and not what the box
    // still holds in its list.
    return platform::IniFile(iniFolder + "/history.ini").ReadSectionValues("DataBackFolder");
}

// The folder dialog of the desktop: answers with its folder and records the start.
class FolderHost : public IDesktopHost {
public:
    // An empty answer plays the user's cancel.
    std::string answer, started, caption;
    bool BrowseFolder(const std::string& c, const std::string&, const std::string& initial, std::string& chosen) override
    {
        caption = c;
        started = initial;
        // Written even on a cancel, which hands back an empty string: the box has to go by the
        // return value to keep its text.
        chosen = answer;
        return !answer.empty();
    }
};

class FileOperation : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        // The base's SetUp runs first because root_ is used below; TearDown undoes the steps in
        // reverse order.
        previousBoxes_ = SetMessageBoxHost(boxes_);
        ini_ = root_ / "ini";
        fs::create_directories(ini_);
        docs_ = root_ / "docs";
    }
    void TearDown() override
    {
        SetMessageBoxHost(previousBoxes_);
        DataRoot::TearDown();
    }
    void Prepare(TFileOperationBox& box)
    {
        // These fields must be set before ApplySettings, which builds the list from them. File and
        // section have to match the ones HistoryLines reads.
        box.ShowHistDelete = true;
        box.HistFolder = ini_;
        box.HistFile = "history.ini";
        box.HistSection = "DataBackFolder";
        box.Folder = docs_;
    }
    // Chooses folder in the list and presses OK.
    static void Choose(TFileOperationBox& box, const std::string& folder)
    {
        // ApplySettings comes first because it refills the list and selects its top entry, so a
        // text set before it would be lost.
        box.ApplySettings(1);
        box.SetListText(folder);
        box.btnOKClick();
    }
    std::string F(int i) const { return root_ / ("f" + std::to_string(i)); }
    std::vector<std::string> Hist(std::initializer_list<int> folders) const
    {
        std::vector<std::string> v;
        // The number is the position in the list, not the folder's: Hist({5, 9}) gives "HIST1="
        // with F(5) and "HIST2=" with F(9).
        for (int i : folders) v.push_back("HIST" + std::to_string(v.size() + 1) + "=" + F(i));
        return v;
    }

    std::shared_ptr<Boxes> boxes_ = std::make_shared<Boxes>();
    std::shared_ptr<IMessageBoxHost> previousBoxes_;
    std::string ini_, docs_;
};

// The platform's question boxes, answered in turn.
class AnsweringDialogs : public platform::IDialogHost {
public:
    int MessageDlg(const std::string& text, platform::MsgType, unsigned, const std::string&) override
    {
        texts.push_back(text);
        // Once the prepared answers are used up, each further question gets OK. Both lines test
        // for an empty queue, since front and pop_front are undefined on one.
        const int a = answers.empty() ? platform::mrOk : answers.front();
        if (!answers.empty()) answers.pop_front();
        return a;
    }
    std::vector<std::string> texts;
    std::deque<int> answers;
};

// OK on the system's root, for an account that may not write there: No keeps
// the dialog open, Yes takes the documents folder (without its delimiter).
TEST_F(FileOperation, TheSystemRootAsksForTheDocumentsFolder)
{
    // A fixed reading keeps the outcome independent of the machine's own setting.
    const TUacReader previousUac = SetUacReader([] { return 1LL; });
    auto dialogs = std::make_shared<AnsweringDialogs>();
    auto previousDialogs = platform::SetDialogHost(dialogs);
    dialogs->answers = {platform::mrNo, platform::mrYes};

    TFileOperationBox box;
    Prepare(box);
    box.ApplySettings(1);
    box.SetListText("/");
    box.btnOKClick();
    EXPECT_NE(box.result(), 1) << "No: the dialog stays open";
    EXPECT_TRUE(box.ResultPath.empty());
    // The text is still "/", so the same question comes again and takes the second answer, Yes.
    box.btnOKClick();
    EXPECT_EQ(box.result(), 1);
    EXPECT_EQ(box.ResultPath, GetDocumentsFolder());
    ASSERT_EQ(dialogs->texts.size(), 2u);
    // Only the text before the first carriage return is compared; without one, find gives npos and
    // substr takes the whole text.
    EXPECT_EQ(dialogs->texts[0].substr(0, dialogs->texts[0].find('\r')), "この場所に保存するアクセス許可がありません。");

    dialogs->answers.clear();
    // An unexpected question would be answered OK and still be recorded, so the unchanged count of
    // two shows that none came.
    Choose(box, F(1));
    EXPECT_EQ(box.ResultPath, F(1)) << "another folder asks nothing";
    EXPECT_EQ(dialogs->texts.size(), 2u);

    platform::SetDialogHost(previousDialogs);
    SetUacReader(previousUac);
}

TEST_F(FileOperation, TheHistoryKeepsTheNewestEightFoldersOnceEach)
{
    TFileOperationBox box;
    Prepare(box);
    box.ApplySettings(1);
    EXPECT_EQ(box.ListItems(), std::vector<std::string>{docs_}) << "no history: only the default place";
    EXPECT_EQ(box.ListText(), docs_);

    // Nine choices against a limit of eight: F(1), the oldest, falls out.
    for (int i = 1; i <= 9; ++i) {
        Choose(box, F(i));
        EXPECT_EQ(box.result(), 1);
        EXPECT_EQ(box.ResultPath, F(i));
    }
    EXPECT_EQ(HistoryLines(ini_), Hist({9, 8, 7, 6, 5, 4, 3, 2}));
    box.ApplySettings(1);
    std::vector<std::string> listed;
    for (int i : {9, 8, 7, 6, 5, 4, 3, 2}) listed.push_back(F(i));
    // The default place follows the history and does not count against its limit, so the list has
    // nine entries here.
    listed.push_back(docs_);
    EXPECT_EQ(box.ListItems(), listed);
    EXPECT_EQ(box.ListText(), F(9));

    Choose(box, F(5));
    EXPECT_EQ(HistoryLines(ini_), Hist({5, 9, 8, 7, 6, 4, 3, 2})) << "moved to the top, not repeated";
    // F(3) is already among the eight history entries, so the list stays at eight instead of
    // growing to nine.
    box.Folder = F(3);
    box.ApplySettings(1);
    EXPECT_EQ(box.ListItems().size(), 8u) << "a default place in the history is listed once";

    boxes_->answer2 = 2;
    box.SetListText(F(7));
    box.btnHistDeleteClick();
    EXPECT_EQ(HistoryLines(ini_).size(), 8u) << "not confirmed: kept";
    boxes_->answer2 = 1;
    box.btnHistDeleteClick();
    EXPECT_EQ(boxes_->Lines2().back(), "履歴を削除します。よろしいですか？");
    // The confirmed deletion keeps the folder shown in the box, renumbered as HIST1. The default
    // place F(3) leaves the list as well.
    EXPECT_EQ(HistoryLines(ini_), Hist({7}));
    EXPECT_EQ(box.ListItems(), std::vector<std::string>{F(7)});
}

// The history's write is flushed to the disk (on a busy disk, most of a
// second): off the window thread, which keeps firing its timer.
TEST_F(FileOperation, TheHistoryIsWrittenOffTheWindowThread)
{
    TFileOperationBox box;
    Prepare(box);
    const hxtest::ScopedSlowSyncs flushes({"history.ini"}, 250);
    hxtest::WindowGap gap;
    gap.Watch([&] { Choose(box, F(1)); });
    EXPECT_EQ(box.result(), 1);
    EXPECT_EQ(HistoryLines(ini_), Hist({1}));
    // Without at least one recorded flush, the zero expected on the window thread would prove
    // nothing.
    ASSERT_GE(flushes.Stretches().size(), 1u);
    EXPECT_EQ(flushes.OnWindowThread(), 0) << "of " << flushes.Stretches().size() << " flushes";
    // The bound lies below the 250 ms of a slowed flush, so a flush that blocked the window thread
    // would exceed it.
    EXPECT_LT(flushes.LongestGap(gap), 200) << gap.fired.size() << " firings";
}

TEST_F(FileOperation, TheRestoreBoxTakesTheDefaultPlaceWithoutTouchingTheHistory)
{
    TFileOperationBoxEx1 box;
    Prepare(box);
    box.SetSelect1Caption("保存先の場所を選択して復元する");
    box.SetSelect2Caption("プログラムの既定の保存先の場所より復元する");
    box.SetSelectMode(1);
    box.ApplySettings(1);
    EXPECT_EQ(box.height(), 360);
    // The second choice moves up into the row of the hidden file name field.
    EXPECT_EQ(box.btnSelect2->y(), box.txtFileName->y());
    // isHidden tells an explicit hide; isVisible would be false for any child of a dialog that is
    // not on the screen.
    EXPECT_TRUE(box.txtFileName->isHidden());
    EXPECT_TRUE(box.cmbFileSelect->isEnabled());

    box.SetSelectMode(2);
    for (QWidget* w : std::initializer_list<QWidget*>{box.cmbFileSelect, box.btnSansyo, box.btnHistDelete, box.lblFileSelect})
        EXPECT_FALSE(w->isEnabled());
    // A marker value: in mode 2 OK leaves ResultPath alone, so the caller has to look at
    // SelectMode before using the path.
    box.ResultPath = "unchanged";
    box.btnOKClick();
    EXPECT_EQ(box.result(), 1);
    EXPECT_EQ(box.SelectMode, 2);
    EXPECT_EQ(box.ResultPath, "unchanged");
    EXPECT_TRUE(HistoryLines(ini_).empty());

    box.SetSelectMode(1);
    EXPECT_TRUE(box.cmbFileSelect->isEnabled());
    Choose(box, F(1));
    EXPECT_EQ(box.SelectMode, 1);
    EXPECT_EQ(box.ResultPath, F(1));
    EXPECT_EQ(HistoryLines(ini_), Hist({1}));
}

TEST_F(FileOperation, ADataSetCarriedOutCanOnlyBeCarriedBack)
{
    // CarryBack is both the preset and the answer. With CarriedOut 1 the carry-out button is
    // disabled and a preset of 0 still comes back as 1; with CarriedOut 0 the preset decides which
    // button is checked.
    struct Case {
        int carriedOut, carryBack;
        bool outEnabled, backChecked;
        int result;
    } cases[] = {{1, 0, false, true, 1}, {0, 0, true, false, 0}, {0, 1, true, true, 1}};
    for (const Case& c : cases) {
        TWhichDataSetBox box;
        box.CarriedOut = c.carriedOut;
        box.CarryBack = c.carryBack;
        box.ApplySettings(1);
        EXPECT_EQ(box.btnMochidashi->isEnabled(), c.outEnabled) << c.carriedOut;
        EXPECT_TRUE(box.btnMochikaeri->isEnabled());
        EXPECT_EQ(box.btnMochikaeri->isChecked(), c.backChecked) << c.carriedOut << c.carryBack;
        box.btnOKClick();
        EXPECT_EQ(box.result(), 1);
        EXPECT_EQ(box.CarryBack, c.result) << c.carriedOut << c.carryBack;
    }
}

TEST_F(FileOperation, TheReferenceButtonPutsTheChosenFolderAtTheTopOnce)
{
    auto host = std::make_shared<FolderHost>();
    const auto previous = SetDesktopHost(host);
    TFileOperationBox box;
    Prepare(box);
    // Puts F(1) into the history, so the next ApplySettings lists F(1) and then docs_.
    Choose(box, F(1));
    box.ApplySettings(1);
    host->answer = F(2);
    box.btnSansyoClick();
    EXPECT_EQ(host->caption, "フォルダの選択");
    EXPECT_EQ(host->started, F(1)) << "starts from the list's text";
    EXPECT_EQ(box.ListItems(), (std::vector<std::string>{F(2), F(1), docs_}));
    EXPECT_EQ(box.ListText(), F(2));
    host->answer = F(1);
    box.btnSansyoClick();
    EXPECT_EQ(box.ListItems().size(), 3u) << "a listed folder is selected, not added";
    EXPECT_EQ(box.ListText(), F(1));
    host->answer.clear();
    box.btnSansyoClick();
    EXPECT_EQ(box.ListText(), F(1)) << "cancelled: unchanged";
    SetDesktopHost(previous);
}

}  // namespace
