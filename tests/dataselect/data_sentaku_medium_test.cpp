// F6 onto another file system (a memory stick, a second partition), and the
// carry dialog's save into a work folder that lies on one: the backup that
// was there stays until the new one is whole, and no work file is left.
#include "dataselect/forms/data_sentaku_box.h"
#include "dataselect/forms/file_operation_box.h"
#include "db/backup_restore_thread.h"
#include "platform/file_move.h"
#include "tests/dataselect/sentaku_box_test_util.h"
#include "tests/db/dm_fixture.h"
#include "tests/support/made_once.h"
#include "tests/support/other_file_system.h"

#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <filesystem>

using namespace dmtest;
namespace fs = std::filesystem;

namespace {


// Stands in for a user at the folder dialog: the path goes into the dialog's own list and its OK
// handler runs, so the result returned is the one that handler left.
int Choose(TFileOperationBox& box, const std::string& folder)
{
    box.SetListText(folder);
    box.btnOKClick();
    return box.result();
}

// What the journal holds, line by line.
std::vector<std::string> Journal(const std::string& folder)
{
    // Each row becomes one text line, sorted by that whole text, so two databases can be compared
    // whatever order their rows are stored in.
    return hxtest::ColumnOf(folder + "/hxacc.fdb",
                            "SELECT HIZUKE || ' ' || TAISHAKU || ' ' || KCODE || ' ' || NUK || ' ' || ZEI || ' ' || DELFLG "
                            "FROM SIWAKE ORDER BY 1");
}

// Gives each test a demo data root of its own plus a folder on another file system. Message boxes
// and folder dialogs are answered in code, and the replaced hooks are put back afterwards.
class SaveToMedium : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        schematool::DemoOptions options;
        options.appDataDir = root_ / "appdata";
        options.entriesPerCompany = 20;
        demo_ = hxtest::CreateDemoRoot(options);
        SystemDef.DataRootFolder = demo_.dataRoot;
        SystemDef.SysDir = demo_.dataRoot + "/data";
        SystemDef.IniFolder = demo_.dataRoot + "/ini";
        SystemDef.TempFolder = demo_.dataRoot + "/temp";
        UseDemoOperator(root_.Path());
        previousBoxes_ = SetMessageBoxHost(boxes_);
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        // The dialog hooks are static and outlive a test, so the current ones are kept here for
        // TearDown.
        savedFile_ = TDataSentakuBox::RunFileDialog;
        savedFileEx_ = TDataSentakuBox::RunFileExDialog;
    }
    void TearDown() override
    {
        // The fault hook is global; left set, it would break off the copies of later tests too.
        platform::MoveCopyFault = nullptr;
        // Forms that are already gone read as null through their QPointer and are skipped, so
        // nothing is deleted twice.
        for (auto& f : forms_)
            if (f) delete f.data();
        TDataSentakuBox::RunFileDialog = savedFile_;
        TDataSentakuBox::RunFileExDialog = savedFileEx_;
        SetMessageBoxHost(previousBoxes_);
        DataRoot::TearDown();
    }
    std::string Company() const { return demo_.companies.at(0).folder; }
    std::string EmptyRow() const { return SystemDef.SysDir + "/0003"; }
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> v;
        for (const Shown& s : dialogs_->shown) v.push_back(s.text);
        return v;
    }
    // Presses F6's path without a window: selects the company's row, answers the folder dialog
    // with target and returns SaveData's result, 1 when saved and -1 when the copy failed.
    int Save(TDataSentakuBox& box, const std::string& target)
    {
        EXPECT_TRUE(box.SelectDataFolder(Company()));
        // target is captured by value because the hook stays installed after this method has
        // returned.
        TDataSentakuBox::RunFileDialog = [target](TFileOperationBox& d) { return Choose(d, target); };
        return box.SaveData();
    }
    // The F7 counterpart of Save: folder is the row to be filled, from the place that holds the
    // backup.
    int Restore(TDataSentakuBox& box, const std::string& folder, const std::string& from)
    {
        EXPECT_TRUE(box.SelectDataFolder(folder)) << folder;
        TDataSentakuBox::RunFileExDialog = [from](TFileOperationBoxEx1& d) {
            d.SetListText(from);
            d.btnOKClick();
            return d.result();
        };
        return box.RestoreData();
    }

    schematool::DemoRoot demo_;
    // Set while the fixture is constructed, so the variable is already in place when SetUp creates
    // the demo root.
    hxtest::ScopedEnv appDataEnv_{"HX_APPDATA_DIR", (root_ / "appdata")};
    std::shared_ptr<RecordingMessageBoxes> boxes_ = std::make_shared<RecordingMessageBoxes>();
    std::shared_ptr<IMessageBoxHost> previousBoxes_;
    std::vector<QPointer<TDataSentakuBox>> forms_;
    std::function<int(TFileOperationBox&)> savedFile_;
    std::function<int(TFileOperationBoxEx1&)> savedFileEx_;
    hxtest::OtherFileSystemDir medium_{root_.Path()};
};

// A full round trip: company to medium, medium to an empty row, then both journals compared.
TEST_F(SaveToMedium, F6OntoAnotherDiskReplacesTheOlderBackupAndF7GivesTheSameJournal)
{
    if (!medium_.Usable()) GTEST_SKIP() << medium_.Reason();
    const std::string backup = medium_ / "hxacc.fbk";
    hxtest::WriteFileBytes(backup, "older backup");
    TDataSentakuBox* box = OpenSentakuBox("SyoriType=0", forms_);
    ASSERT_EQ(Save(*box, medium_.Path()), 1);
    // The streamed at(0) is evaluated only if the expectation fails, when the list has at least
    // one entry.
    EXPECT_TRUE(Warnings().empty()) << Warnings().at(0);
    // Comparing the whole folder listing catches a leftover work file under any name.
    EXPECT_EQ(hxtest::FolderNames(medium_.Path()), std::vector<std::string>{"hxacc.fbk"});
    EXPECT_FALSE(fs::exists(Company() + "/hxacc.fb_"));
    EXPECT_NE(hxtest::ReadFileBytes(backup).find(BackupInfoMarker), std::string::npos) << "with its trailer";

    ASSERT_EQ(Restore(*box, EmptyRow(), medium_.Path()), 1);
    EXPECT_TRUE(Warnings().empty()) << Warnings().at(0);
    const std::vector<std::string> journal = Journal(Company());
    // Guards the comparison below: two empty journals would be equal as well.
    EXPECT_GT(journal.size(), 20u);
    EXPECT_EQ(Journal(EmptyRow()), journal);
}

// The stick is full halfway through the copy: the older backup is as it was,
// no work file stays on either side, and the warning names the file and why.
TEST_F(SaveToMedium, F6WhoseCopyBreaksOffKeepsTheOlderBackup)
{
    if (!medium_.Usable()) GTEST_SKIP() << medium_.Reason();
    const std::string backup = medium_ / "hxacc.fbk";
    hxtest::WriteFileBytes(backup, "older backup");
    // Lets the copy start and fails it once bytes have arrived: written 0 gives 0 (no error),
    // written 1 or more gives ENOSPC.
    platform::MoveCopyFault = [](std::uint64_t written) { return written > 0 ? ENOSPC : 0; };
    TDataSentakuBox* box = OpenSentakuBox("SyoriType=0", forms_);
    EXPECT_EQ(Save(*box, medium_.Path()), -1);
    EXPECT_EQ(hxtest::ReadFileBytes(backup), "older backup");
    EXPECT_EQ(hxtest::FolderNames(medium_.Path()), std::vector<std::string>{"hxacc.fbk"});
    EXPECT_FALSE(fs::exists(Company() + "/hxacc.fb_"));
    const std::vector<std::string> shown = Warnings();
    ASSERT_FALSE(shown.empty());
    // The path and the reason must both be in the first message shown.
    EXPECT_NE(shown[0].find(backup), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("ディスクの空き容量が不足しています"), std::string::npos) << shown[0];
}

// The carry dialog saves into the work folder it was handed, here on another
// file system, over the backup left there.
TEST_F(SaveToMedium, TheCarryDialogSavesIntoAWorkFolderOnAnotherDisk)
{
    if (!medium_.Usable()) GTEST_SKIP() << medium_.Reason();
    hxtest::WriteFileBytes(medium_ / "hxacc.fbk", "older backup");
    // The target folder comes in the start parameters, separated by \r, so no folder dialog answer
    // is installed here.
    TDataSentakuBox* save = OpenSentakuBox("SyoriType=5\rOnlySA_Syori=Backup\rOnlySA_BackupPath=" + medium_.Path(), forms_);
    ASSERT_TRUE(save->ChooseDataFolder(Company()));
    EXPECT_TRUE(Warnings().empty()) << Warnings().at(0);
    EXPECT_EQ(hxtest::FolderNames(medium_.Path()), std::vector<std::string>{"hxacc.fbk"});
    // The older backup was 12 bytes of text, so a size above 100000 shows it was replaced by a
    // real one.
    EXPECT_GT(fs::file_size(medium_ / "hxacc.fbk"), 100000u);
    EXPECT_FALSE(fs::exists(Company() + "/hxacc.fb_"));
}

}  // namespace
