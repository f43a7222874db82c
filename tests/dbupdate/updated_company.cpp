// The company database of the update steps for the journal writer's tests:
// the 0.1.0 fixture taken through every company step up to 2.0.4 (as a
// corporation), once per build, then copied.
#include "db/common/accrecord.h"
#include "dbupdate/company_step_sql.h"
#include "dbupdate/db_update_step.h"
#include "tests/support/made_once.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace exchtest {

void MakeUpdatedCompanyDb(const std::string& path)
{
    using StepFn = int (*)();
    const std::vector<StepFn> steps = {
        &r6UserDbUpdate011::ExecDbUpdateStep, &r6UserDbUpdate012::ExecDbUpdateStep,
        &r6UserDbUpdate013::ExecDbUpdateStep, &r6UserDbUpdate014::ExecDbUpdateStep,
        &r6UserDbUpdate015::ExecDbUpdateStep, &r6UserDbUpdate020::ExecDbUpdateStep,
        &r6UserDbUpdate021::ExecDbUpdateStep, &r6UserDbUpdate022::ExecDbUpdateStep,
        &r6UserDbUpdate030::ExecDbUpdateStep, &r6UserDbUpdate031::ExecDbUpdateStep,
        &r6UserDbUpdate032::ExecDbUpdateStep, &r6UserDbUpdate033::ExecDbUpdateStep,
        &r6UserDbUpdate034::ExecDbUpdateStep, &r6UserDbUpdate040::ExecDbUpdateStep,
        &r6UserDbUpdate041::ExecDbUpdateStep, &r6UserDbUpdate100::ExecDbUpdateStep,
        &r6UserDbUpdate101::ExecDbUpdateStep, &r6UserDbUpdate102::ExecDbUpdateStep,
        &r6UserDbUpdate103::ExecDbUpdateStep, &r6UserDbUpdate105::ExecDbUpdateStep,
        &r6UserDbUpdate200::ExecDbUpdateStep, &r6UserDbUpdate204::ExecDbUpdateStep};
    std::vector<std::string> files = {std::string(HX_SOURCE_DIR) + "/schema/fixtures/company-0.1.0/company.sql"};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(HX_SOURCE_DIR) + "/dbupdate"))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    const std::string made =
        hxtest::MadeOncePerBuild("company-2.0.4-" + hxtest::ContentKey(files) + ".fdb", [&](const std::string& part) {
            // The steps' work, temp and sql folders, and the data they read.
            const auto saved = SystemDef;
            const auto savedAcc = AccInf;
            const std::filesystem::path work = std::filesystem::path(path).parent_path() / "update-work";
            std::filesystem::create_directories(work);
            SystemDef.WinTempFolder = work.string();
            SystemDef.TempFolder = work.string();
            SystemDef.SqlFolder = std::string(HX_BINARY_DIR) + "/sql";
            SystemDef.DataDir = std::filesystem::path(path).parent_path().string();
            AccInf.DATATYPE = 1;
            AccInf.CODETYPE = 1;
            AccInf.SITEN = 0;
            hxtest::CreateCompanyDb010(path);
            std::string failed;
            for (StepFn step : steps)
                if (step() != kDbUpdateDone) {
                    failed = "a company step up to 2.0.4 failed; see " + SystemDef.LogFolder;
                    break;
                }
            SystemDef = saved;
            AccInf = savedAcc;
            std::filesystem::remove_all(work);
            if (!failed.empty()) throw std::runtime_error(failed);
            std::filesystem::copy_file(path, part);
        });
    std::filesystem::remove(path);
    std::filesystem::copy_file(made, path);
}

}  // namespace exchtest
