#pragma once
// What every database update step shares: the isql script hxzdataup.sql in
// the work folder (comment line, empty line, "SET NAMES" by version, the body
// in one of four templates, "EXIT;"), the step files of the sql folder, the
// isql run with its log judgement and the error logs, and the result codes
// the update runner reads.
//
// A step unit is one source file dbupdate/system_db_update_<digits>.cpp or
// dbupdate/user_db_update_<digits>.cpp (digits: the version run together,
// 1005 for 10.0.5) holding namespace r6SystemDbUpdate<digits> or
// r6UserDbUpdate<digits> with
//     void SetDbUpdateListRec(TDbUpdateListRec& rec);   // sets rec.UpdateProc
//     int ExecDbUpdateStep();
// The build finds the files and registers them (db_update_units.cpp.in).
//
// isql gets the database on its command line, as the system spells its path,
// never in the Shift-JIS script. The database user and password never stand
// in the script or in isql's arguments: isql gets them in its environment
// (ISC_USER, ISC_PASSWORD).
#include "db/common/accrecord.h"
#include "dbupdate/db_update_box.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::fb {
class Query;
}

// Result codes of a step routine.
constexpr int kDbUpdateDone = 1;
constexpr int kDbUpdateLogFailed = 16;     // isql ran and failed
constexpr int kDbUpdateNoIsql = 17;        // isql could not be started
constexpr int kDbUpdateFileMissing = 18;   // the script or a step file is missing
constexpr int kDbUpdateWorkFailed = 19;    // the step's direct database work failed

// The fixed file names.
inline constexpr const char* kDbUpdateScriptName = "hxzdataup.sql";
inline constexpr const char* kDbUpdateLogName = "hxzdataup.log";
inline constexpr const char* kDbUpdateErrorBase = "ErrDataup";

enum class TDbUpdateTemplate {
    Inline,       // inline SQL, version row, COMMIT
    LateFiles,    // inline SQL, step files, version row, COMMIT
    EarlyFiles,   // version row, COMMIT, step files
    StrictFiles,  // as EarlyFiles; every listed file must exist, also one passed over
};

// Which kind of data a step file is for (AccInf.IryouKubun 1: medical layout);
// Never: passed over by the step's own choice (in StrictFiles it must still exist).
enum class TStepFileUse { Always, NotMedical, MedicalOnly, Never };

struct TDbUpdateStepFile {
    std::string Name;
    TStepFileUse Use = TStepFileUse::Always;
};

// One step's script, as a step unit declares it.
struct TDbUpdateStep {
    Byte Kind = 1;   // 0 control database, 1 company database
    int Major = 0, Minor1 = 0, Minor2 = 0;
    TDbUpdateTemplate Template = TDbUpdateTemplate::StrictFiles;
    // One statement or block per entry; a multi-line entry keeps its "\r\n".
    std::vector<std::string> InlineSql;
    std::vector<TDbUpdateStepFile> Files;
    // LateFiles: statements after the step files, before the version row.
    std::vector<std::string> AfterFilesSql;
    // Lines after the step files (and after the version row), before "EXIT;".
    std::vector<std::string> TrailingSql;
    // Control database: the version row as two lines (INSERT ... / VALUES(...)).
    bool SplitVersionInsert = false;
};

std::string DbUpdateVersionText(int major, int minor1, int minor2);   // "%d.%d.%d"
std::string DbUpdateSubFolder(int major, int minor1, int minor2);     // "%d%d%d"
// A text inside '...' of a script: quotes doubled.
std::string SqlQuoted(const std::string& text);

// The script's parts (UTF-8 inside; the saved file is Shift-JIS with CR LF).
// A text for inside "/* */": nothing in it closes or opens a comment, no line break.
std::string DbUpdateCommentText(const std::string& text);
std::string DbUpdateCommentLine(TDateTime now);
// The database isql is given: "host:path" with a host name, else the path.
std::string DbUpdateDatabasePath(Byte kind);
bool DbUpdateNeedsSetNames(Byte kind, int major, int minor1, int minor2);
std::string DbUpdateMemo(Byte kind, int major, int minor1, int minor2, TDateTime now);
std::vector<std::string> DbUpdateVersionRow(const TDbUpdateStep& step, TDateTime now);

// Appends the non-empty lines of the step's files (sub-folder of
// SystemDef.SqlFolder) to lines. Returns kDbUpdateDone, or kDbUpdateFileMissing
// when a file that must be read is missing (in StrictFiles: any listed file).
int ReadDbUpdateStepFiles(const TDbUpdateStep& step, std::vector<std::string>& lines);

// The whole script; result kDbUpdateDone, or kDbUpdateFileMissing with nothing
// to run.
std::vector<std::string> BuildDbUpdateScript(const TDbUpdateStep& step, TDateTime now, int& result);
// Writes the lines as hxzdataup.sql in the work folder (Shift-JIS, CR LF,
// written beside and renamed); false when it could not be written.
bool SaveDbUpdateScript(const std::vector<std::string>& lines);

// The log judgement: more than two lines and "failed" or "Error" anywhere.
bool DbUpdateLogFailed(const std::string& log);

// Runs hxzdataup.sql through isql on the database and judges it: 1, 16, 17 or 18.
int RunIsqlScript(const std::string& versionText, const std::string& database);
// Appends a failed step's log to ErrDataup.log in the log folder.
void SaveDbUpdateErrorLog(const std::string& log);

// ExecDbUpdateStep of a step that only runs its script: build, save, run.
int ExecDbUpdateScript(const TDbUpdateStep& step);

// Direct database work of a step (kind 0 control, 1 company database): the
// database is connected when it is not (and closed again afterwards), the
// work runs in the kind's transaction on a statement of that database and is
// committed; an exception rolls it back and gives kDbUpdateWorkFailed.
int RunDbUpdateDirectWork(Byte kind, const std::function<void(platform::fb::Query&)>& work);

// The step units the build found, and the filling of a table's UpdateProc.
struct TDbUpdateUnit {
    Byte Kind;              // 0 control, 1 company database
    const char* Digits;     // "1005"
    void (*Describe)(TDbUpdateListRec&);
};
const std::vector<TDbUpdateUnit>& DbUpdateUnits();
// Calls each unit's describe procedure on the row of its version.
void DescribeDbUpdateUnits(Byte kind, TArrayDbUpdateListRec& table);
