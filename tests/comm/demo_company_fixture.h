#pragma once
// The fixture of the communication tests on demo companies: a demo data root
// of its own, a data module on its control database, the work folders, the
// step pause off and the messages recorded (answered from a queue).
#include "comm/data_tusin.h"
#include "db/common/accrecord.h"
#include "db/data_module.h"
#include "tests/comm/tusin_test_support.h"
#include "tests/support/made_once.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace tusintest {

class DemoCompanyTest : public ::testing::Test {
protected:
    explicit DemoCompanyTest(const char* name) : dir_(name) {}
    void SetUp() override
    {
        namespace fs = std::filesystem;
        ResetAccRecordGlobals();
        TfmDataTusin::DefaultStepPause = 0;
        for (const std::string& d : {dir_ / "log", dir_ / "temp", dir_ / "wintemp"}) fs::create_directories(d);
        SystemDef.LogFolder = dir_ / "log";
        SystemDef.TempFolder = dir_ / "temp";
        SystemDef.WinTempFolder = dir_ / "wintemp";
        SystemDef.GroupId = 10000;
        SystemDef.OpCode = 100010001;
        SystemDef.ComputerName = "PC01";
        SystemDef.DbUser = "HALVEX";
        SystemDef.DbPassword = "tarnix";
        previous_ = platform::SetDialogHost(dialogs_);
        schematool::DemoOptions options;
        options.appDataDir = dir_ / "appdata";
        options.entriesPerCompany = 40;
        demo_ = hxtest::CopyOfDemoRoot(options);
        SystemDef.SysDir = demo_.dataRoot + "/data";
        CreateDataModule();
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    }
    // Derived fixtures free their forms first.
    void TearDown() override
    {
        if (DM) FreeDataModule();
        platform::SetDialogHost(previous_);
        ResetAccRecordGlobals();
        TfmDataTusin::DefaultStepPause = 0.48;
    }

    hxtest::TempDir dir_;
    schematool::DemoRoot demo_;
    std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<platform::IDialogHost> previous_;
};

}  // namespace tusintest
