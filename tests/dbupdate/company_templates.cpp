// Company databases at the early versions, each made once per build from the
// template of the version before it.
#include "tests/dbupdate/company_templates.h"

#include "db/common/accrecord.h"
#include "dbupdate/company_step_sql.h"
#include "dbupdate/db_update_step.h"
#include "tests/support/made_once.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace dutest {

namespace {

using StepFn = int (*)();

// One template: the version it is asked for by, and the steps MakeStage runs in this order to
// reach it.
struct Stage {
    std::string version;
    std::vector<StepFn> steps;   // from the stage before (the first: from the 0.1.0 fixture)
};

const std::vector<Stage>& Stages()
{
    // The order is part of the data: MakeStage starts a stage from the one just above it. "1.0.5",
    // for example, runs only step 105, on a copy of the 1.0.3 template, so a stage put in between
    // must take over the steps that lead up to it.
    static const std::vector<Stage> stages = {
        {"0.2.1",
         {&r6UserDbUpdate011::ExecDbUpdateStep, &r6UserDbUpdate012::ExecDbUpdateStep, &r6UserDbUpdate013::ExecDbUpdateStep,
          &r6UserDbUpdate014::ExecDbUpdateStep, &r6UserDbUpdate015::ExecDbUpdateStep, &r6UserDbUpdate020::ExecDbUpdateStep,
          &r6UserDbUpdate021::ExecDbUpdateStep}},
        {"0.4.1",
         {&r6UserDbUpdate022::ExecDbUpdateStep, &r6UserDbUpdate030::ExecDbUpdateStep, &r6UserDbUpdate031::ExecDbUpdateStep,
          &r6UserDbUpdate032::ExecDbUpdateStep, &r6UserDbUpdate033::ExecDbUpdateStep, &r6UserDbUpdate034::ExecDbUpdateStep,
          &r6UserDbUpdate040::ExecDbUpdateStep, &r6UserDbUpdate041::ExecDbUpdateStep}},
        {"1.0.1", {&r6UserDbUpdate100::ExecDbUpdateStep, &r6UserDbUpdate101::ExecDbUpdateStep}},
        {"1.0.2", {&r6UserDbUpdate102::ExecDbUpdateStep}},
        {"1.0.3", {&r6UserDbUpdate103::ExecDbUpdateStep}},
        {"1.0.5", {&r6UserDbUpdate105::ExecDbUpdateStep}},
        {"2.0.4", {&r6UserDbUpdate200::ExecDbUpdateStep, &r6UserDbUpdate204::ExecDbUpdateStep}},
    };
    return stages;
}

// The fixture, the steps' sources and their SQL parts, and this file.
const std::string& SourcesKey()
{
    static const std::string key = [] {
        std::vector<std::string> files = {std::string(HX_SOURCE_DIR) + "/schema/fixtures/company-0.1.0/company.sql",
                                          std::string(HX_SOURCE_DIR) + "/tests/dbupdate/company_templates.cpp"};
        // Subfolders are walked too, so a change of the file set anywhere under dbupdate reaches
        // the key, which CompanyAtStep puts into the template's file name.
        for (const auto& e : fs::recursive_directory_iterator(std::string(HX_SOURCE_DIR) + "/dbupdate"))
            if (e.is_regular_file()) files.push_back(e.path().string());
        // Directory iteration has no fixed order; sorting hands ContentKey the same list each
        // time.
        std::sort(files.begin(), files.end());
        return hxtest::ContentKey(files);
    }();
    return key;
}

// The stage's steps on a copy of the template before it (or of the fixture),
// in a data root of their own beside part.
void MakeStage(std::size_t index, const std::string& part)
{
    const Stage& stage = Stages()[index];
    // This recurses: asking for 1.0.1 in a fresh build goes through MakeStage for 0.4.1 and 0.2.1
    // first. Index 0 ends it with an empty name. It stands before the globals are changed, so the
    // nested stage works on the caller's values and puts them back.
    const std::string from = index == 0 ? std::string() : CompanyAtStep(Stages()[index - 1].version);
    const fs::path root = part + ".root";
    // Remains of a broken-off run would make copy_file below throw, as it does not overwrite.
    fs::remove_all(root);
    fs::create_directories(root / "work");
    const std::string db = (root / "hxacc.fdb").string();
    if (from.empty()) hxtest::CreateCompanyDb010(db);
    else fs::copy_file(from, db);

    // The steps take no arguments and find their database through these globals, so both are
    // copied here and put back after the loop.
    const auto savedDef = SystemDef;
    const auto savedAcc = AccInf;
    SystemDef.DataDir = root.string();
    SystemDef.LogFolder = root.string();
    SystemDef.WinTempFolder = (root / "work").string();
    SystemDef.TempFolder = (root / "work").string();
    SystemDef.ExeFolder = (root / "work").string();   // isql-fb from the PATH
    SystemDef.SqlFolder = std::string(HX_BINARY_DIR) + "/sql";
    // Cleared first, so that no field of a company opened earlier reaches the steps.
    AccInf = TACCINF{};
    AccInf.DATATYPE = 1;
    AccInf.CODETYPE = 1;
    AccInf.SITEN = 0;
    std::string failed;
    // A step builds on the one before it, so the first that is not done ends the stage.
    for (StepFn step : stage.steps)
        if (step() != kDbUpdateDone) {
            const fs::path log = root / "ErrDataup.txt";
            // The log lies in root, which is removed below, so its text goes into the message.
            failed = "a company step up to " + stage.version + " failed: " +
                     (fs::exists(log) ? hxtest::ReadFileBytes(log.string()) : std::string("no log"));
            break;
        }
    SystemDef = savedDef;
    AccInf = savedAcc;
    // part comes into being only when all the steps are done.
    if (failed.empty()) fs::copy_file(db, part);
    fs::remove_all(root);
    // Thrown last, when the globals are back and the work folder is gone.
    if (!failed.empty()) throw std::runtime_error(failed);
}

}  // namespace

const std::vector<std::string>& CompanyStepVersions()
{
    static const std::vector<std::string> versions = [] {
        std::vector<std::string> v;
        for (const Stage& s : Stages()) v.push_back(s.version);
        return v;
    }();
    return versions;
}

std::string CompanyAtStep(const std::string& version)
{
    const auto& stages = Stages();
    const auto at = std::find_if(stages.begin(), stages.end(), [&](const Stage& s) { return s.version == version; });
    // Only exact stage names count: "1.0.4" throws although it lies between two stages.
    if (at == stages.end()) throw std::invalid_argument("no company template at " + version);
    const std::size_t index = static_cast<std::size_t>(at - stages.begin());
    return hxtest::MadeOncePerBuild("company-step-" + version + "-" + SourcesKey() + ".fdb",
                                    [index](const std::string& part) { MakeStage(index, part); });
}

void CopyCompanyAtStep(const std::string& version, const std::string& path)
{
    // Fetched before the old file is removed, so an unknown version throws and leaves path as it
    // was.
    const std::string made = CompanyAtStep(version);
    // Removing a file that is not there is no error, while copy_file would throw on one that is.
    fs::remove(path);
    fs::copy_file(made, path);
}

}  // namespace dutest
