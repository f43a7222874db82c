// The 0.1.0 fixture brought to 12.0.0 by the update run, once per build.
#include "tests/dbupdate/chained_company.h"

#include "db/common/accrecord.h"
#include "db/data_module.h"
#include "dbupdate/db_update_box.h"
#include "dbupdate/db_update_step.h"
#include "platform/dialogs.h"
#include "tests/support/made_once.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace dutest {

namespace {

// What the chain is made of: the fixture, the step units and their files.
std::vector<std::string> ChainSources()
{
    std::vector<std::string> files = {std::string(HX_SOURCE_DIR) + "/schema/fixtures/company-0.1.0/company.sql"};
    for (const char* dir : {"/dbupdate", "/sql"})
        for (const auto& e : fs::recursive_directory_iterator(std::string(HX_SOURCE_DIR) + dir))
            if (e.is_regular_file()) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

void RunCompanyUpdate()
{
    TDbUpdateBox box;
    box.Setup(1, "");
    if (!box.NeedUpdate) throw std::runtime_error("nothing pending at " + box.CurrentVersionText());
    const int modal = box.btnOkClick();
    if (modal != platform::mrOk || !box.Success()) {
        std::string why = "the update run failed at ";
        for (const auto& item : box.Items)
            if (item.Status != "完了") {
                why += item.Caption + " (" + item.Status + ")";
                break;
            }
        throw std::runtime_error(why + "; " + hxtest::ReadFileBytes(SystemDef.LogFolder + "/ErrDataup.txt"));
    }
}

std::string ChainedCompanyTemplate()
{
    return hxtest::MadeOncePerBuild(
        "company-chain-1200-" + hxtest::ContentKey(ChainSources()) + ".fdb", [](const std::string& part) {
            const std::string db = SystemDef.DataDir + "/" + AccDataFile;
            const auto savedAcc = AccInf;
            hxtest::CreateCompanyDb010(db);
            AccInf.DATATYPE = 1;   // a corporation, as the data selection loads it
            AccInf.CODETYPE = 1;
            std::string failed;
            try {
                if (!DM->fnAccDatConnected("", SystemDef.DataDir, 0)) throw std::runtime_error("cannot connect " + db);
                RunCompanyUpdate();
                DM->fnAccDatDisconnect(SystemDef.DataDir, 0, 0);
            } catch (const std::exception& e) {
                failed = e.what();
            }
            AccInf = savedAcc;
            if (failed.empty()) fs::copy_file(db, part);
            fs::remove(db);
            if (!failed.empty()) throw std::runtime_error(failed);
        });
}

}  // namespace dutest
