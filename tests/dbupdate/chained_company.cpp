// The 0.1.0 fixture brought to 12.0.0 by the update run, once per build.
#include "tests/dbupdate/chained_company.h"

#include "db/common/accrecord.h"
#include "db/data_module.h"
#include "dbupdate/db_update_box.h"
#include "dbupdate/db_update_step.h"
#include "platform/dialogs.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "tests/support/made_once.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace dutest {

namespace {

// What the chain is made of: the fixture, the step units and their files.
std::vector<std::string> ChainSources()
{
    std::vector<std::string> files = {std::string(HX_SOURCE_DIR) + "/schema/fixtures/company-0.1.0/company.sql",
                                      std::string(HX_SOURCE_DIR) + "/tests/dbupdate/chained_company.cpp",
                                      std::string(HX_SOURCE_DIR) + "/tests/dbupdate/chained_company.h"};
    // The whole trees are taken, so a step unit or script added later enters the list without a
    // change here.
    for (const char* dir : {"/dbupdate", "/sql"})
        for (const auto& e : fs::recursive_directory_iterator(std::string(HX_SOURCE_DIR) + dir))
            if (e.is_regular_file()) files.push_back(e.path().string());
    // Directory iteration has no fixed order; sorting gives the same list, and so the same key,
    // for the same files.
    std::sort(files.begin(), files.end());
    return files;
}

// Both rows of each entry, between two accounts of the fixture, through its
// totals triggers.
void AddJournal(const std::string& path)
{
    platform::fb::Database db;
    db.DatabaseName = path;
    db.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
    db.Open();
    platform::fb::Transaction tr(&db);
    tr.StartTransaction();
    platform::fb::Query q(&db, &tr);
    q.ParamCheck = false;
    // One statement loops on the server and writes two rows per entry with the accounts swapped.
    // Entry 1 gives REC 1 and 2, both with SWKREC 1, dated 2009-04-02 in month number 2, with
    // amounts 100, 8 and 108. Entry 300 falls back to 2009-04-01 and month number 1.
    q.SQL.Add("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(kChainedEntries) +
              ") DO BEGIN "
              "INSERT INTO SIWAKE (REC, SWKREC, SWKNO, TAISHAKU, HIZUKE, MNUM, KCODE, R_KCODE, NUK, ZEI, KINGAKU, TEKTEXT) "
              "VALUES (2 * :I - 1, :I, :I, 1, DATE '2009-04-01' + MOD(:I, 300), 1 + MOD(:I, 15), '1101', '6107', "
              ":I * 100, :I * 8, :I * 108, '仕訳' || :I); "
              "INSERT INTO SIWAKE (REC, SWKREC, SWKNO, TAISHAKU, HIZUKE, MNUM, KCODE, R_KCODE, NUK, ZEI, KINGAKU, TEKTEXT) "
              "VALUES (2 * :I, :I, :I, 2, DATE '2009-04-01' + MOD(:I, 300), 1 + MOD(:I, 15), '6107', '1101', "
              ":I * 100, :I * 8, :I * 108, '仕訳' || :I); "
              "I = I + 1; END END");
    q.ExecSQL();
    q.Close();
    // The rows must be committed before the database closes, because the update run opens the file
    // through another connection.
    tr.Commit();
    db.Close();
}

}  // namespace

const std::vector<std::string>& ChainedVersions()
{
    // These texts are compared with DbUpdateVersionText, so each must be spelled as that function
    // writes it and belong to a step with a routine. Otherwise no copy is made and
    // ChainedCompanyAt names a file that does not exist.
    static const std::vector<std::string> versions = {"0.3.2", "1.0.5", "2.0.0", "2.0.4", "5.0.2",
                                                      "6.1.3", "8.0.0", "9.0.3", "11.1.0"};
    return versions;
}

void RunCompanyUpdate()
{
    TDbUpdateBox box;
    box.Setup(1, "");
    // An update with nothing to do counts as a failure here, so a test cannot pass on a database
    // that was never updated.
    if (!box.NeedUpdate) throw std::runtime_error("nothing pending at " + box.CurrentVersionText());
    const int modal = box.btnOkClick();
    // Both the dialog result and the state of the box must report success.
    if (modal != platform::mrOk || !box.Success()) {
        std::string why = "the update run failed at ";
        // Names only the first step whose status is not the finished one, which is where the run
        // stopped.
        for (const auto& item : box.Items)
            if (item.Status != "完了") {
                why += item.Caption + " (" + item.Status + ")";
                break;
            }
        throw std::runtime_error(why + "; " + hxtest::ReadFileBytes(SystemDef.LogFolder + "/ErrDataup.txt"));
    }
}

// The folder name carries a key made from the sources, so changed sources lead to another folder.
// The builder works on the company file in the caller's data root, then copies the result into the
// folder and removes the original.
static std::string ChainedFolder()
{
    return hxtest::MadeOncePerBuild("company-chain-" + hxtest::ContentKey(ChainSources()), [](const std::string& part) {
        fs::create_directories(part);
        const std::string db = SystemDef.DataDir + "/" + AccDataFile;
        // The globals are changed below for the run, so a copy is kept and put back whether it
        // succeeds or not.
        const auto savedAcc = AccInf;
        hxtest::CreateCompanyDb010(db);
        AddJournal(db);
        AccInf.DATATYPE = 1;   // a corporation, as the data selection loads it
        AccInf.CODETYPE = 1;
        std::string failed;
        // Errors are kept as text instead of leaving at once, so that the restore and the removal
        // below still take place.
        try {
            if (!DM->fnAccDatConnected("", SystemDef.DataDir, 0)) throw std::runtime_error("cannot connect " + db);
            TDbUpdateBox box;
            box.Setup(1, "");
            // A copy after each kept version's step, while no one holds the file.
            for (auto& row : box.Steps(1)) {
                const std::string v = DbUpdateVersionText(row.Major, row.Minor1, row.Minor2);
                const auto& kept = ChainedVersions();
                if (std::find(kept.begin(), kept.end(), v) == kept.end() || !row.UpdateProc) continue;
                // The original routine is captured by value. A reference to the row would make the
                // wrapper call itself, and the other captures must outlive this pass of the loop.
                row.UpdateProc = [step = row.UpdateProc, v, db, part] {
                    const int r = step();
                    // Only a finished step leaves a copy, and its result is passed on unchanged so
                    // that the box judges it as usual.
                    if (r == kDbUpdateDone) fs::copy_file(db, part + "/" + v + ".fdb");
                    return r;
                };
            }
            if (box.btnOkClick() != platform::mrOk || !box.Success())
                throw std::runtime_error("the chain failed: " + hxtest::ReadFileBytes(SystemDef.LogFolder + "/ErrDataup.txt"));
            // Disconnecting comes before the final copy below, so that the file is copied while
            // closed.
            DM->fnAccDatDisconnect(SystemDef.DataDir, 0, 0);
        } catch (const std::exception& e) {
            failed = e.what();
        }
        AccInf = savedAcc;
        if (failed.empty()) fs::copy_file(db, part + "/12.0.0.fdb");
        fs::remove(db);
        // Thrown last, after the globals are back and the working file is gone.
        if (!failed.empty()) throw std::runtime_error(failed);
    });
}

std::string ChainedCompanyTemplate() { return ChainedFolder() + "/12.0.0.fdb"; }
std::string ChainedCompanyAt(const std::string& version) { return ChainedFolder() + "/" + version + ".fdb"; }

}  // namespace dutest
