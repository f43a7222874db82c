#pragma once
// A data root for the update tests: the control and company databases, the
// work, temp, log and documents folders, the build's sql folder, and hosts
// that record every message box.
#include "db/common/message_dialogs.h"
#include "dbupdate/db_update_step.h"
#include "platform/datetime.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "tests/db/dm_fixture.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The registration entry points of steps the tests put in their own lists.
namespace r6UserDbUpdate015 { void SetDbUpdateListRec(TDbUpdateListRec& rec); }
namespace r6UserDbUpdate020 { void SetDbUpdateListRec(TDbUpdateListRec& rec); }
namespace r6UserDbUpdate021 { void SetDbUpdateListRec(TDbUpdateListRec& rec); }
namespace r6UserDbUpdate022 { void SetDbUpdateListRec(TDbUpdateListRec& rec); }
namespace r6UserDbUpdate030 { void SetDbUpdateListRec(TDbUpdateListRec& rec); }
namespace r6UserDbUpdate033 { void SetDbUpdateListRec(TDbUpdateListRec& rec); }

namespace dutest {

// The schema as the system tables hold it: one line per column (type, length,
// scale, nullability, default, in column order), procedure, function, trigger
// and index.
inline std::string SchemaText(const std::string& path)
{
    platform::fb::Database db;
    db.DatabaseName = path;
    db.Params = {"user_name=SYSDBA"};
    db.Open();
    platform::fb::Transaction tr(&db);
    tr.StartTransaction();
    std::string out;
    auto collect = [&](const std::string& sql) {
        platform::fb::Query q(&db, &tr);
        q.SQL.Add(sql);
        q.ExecQuery();
        while (!q.Eof()) {
            for (unsigned i = 0; i < q.FieldCount(); ++i) out += q.Fields(i).AsString() + "|";
            out += "\n";
            q.Next();
        }
        q.Close();
    };
    collect("SELECT TRIM(RF.RDB$RELATION_NAME),TRIM(RF.RDB$FIELD_NAME),F.RDB$FIELD_TYPE,F.RDB$FIELD_LENGTH,"
            "F.RDB$FIELD_SCALE,F.RDB$FIELD_PRECISION,F.RDB$CHARACTER_SET_ID,COALESCE(RF.RDB$NULL_FLAG,F.RDB$NULL_FLAG,0),"
            "CAST(COALESCE(RF.RDB$DEFAULT_SOURCE,F.RDB$DEFAULT_SOURCE,'') AS VARCHAR(200)) "
            "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME=RF.RDB$FIELD_SOURCE "
            "WHERE COALESCE(RF.RDB$SYSTEM_FLAG,0)=0 ORDER BY RF.RDB$RELATION_NAME,RF.RDB$FIELD_POSITION");
    collect("SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0 ORDER BY 1");
    collect("SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0 ORDER BY 1");
    collect("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0 ORDER BY 1");
    collect("SELECT TRIM(RDB$INDEX_NAME),TRIM(RDB$RELATION_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0 "
            "AND RDB$INDEX_NAME NOT STARTING WITH 'RDB$' ORDER BY 1");
    tr.Commit();
    db.Close();
    return out;
}

// One statement on a database through a connection of its own; with read, the
// first column of its first row ("<none>" without a row).
inline std::string StatementOn(const std::string& path, const std::string& sql, bool read)
{
    platform::fb::Database db;
    db.DatabaseName = path;
    db.Params = {"user_name=SYSDBA"};
    db.Open();
    platform::fb::Transaction tr(&db);
    tr.StartTransaction();
    platform::fb::Query q(&db, &tr);
    q.SQL.Add(sql);
    q.ExecQuery();
    const std::string value = !read ? std::string() : q.Eof() ? std::string("<none>") : q.Fields(0).AsString();
    q.Close();
    tr.Commit();
    db.Close();
    return value;
}
inline std::string ScalarOn(const std::string& path, const std::string& sql) { return StatementOn(path, sql, true); }
// Statements in turn through one connection, each committed on its own.
inline void StatementsOn(const std::string& path, const std::vector<std::string>& sqls)
{
    platform::fb::Database db;
    db.DatabaseName = path;
    db.Params = {"user_name=SYSDBA"};
    db.Open();
    for (const std::string& sql : sqls) {
        platform::fb::Transaction tr(&db);
        tr.StartTransaction();
        platform::fb::Query q(&db, &tr);
        q.SQL.Add(sql);
        q.ExecQuery();
        q.Close();
        tr.Commit();
    }
    db.Close();
}

// Lines of the reference's schema that the database lacks.
inline std::string MissingFromReference(const std::string& path, const std::string& reference)
{
    std::set<std::string> have;
    std::istringstream actual(SchemaText(path));
    for (std::string line; std::getline(actual, line);) have.insert(line);
    std::string out;
    std::istringstream expected(SchemaText(reference));
    for (std::string line; std::getline(expected, line);)
        if (!have.count(line)) out += line + "\n";
    return out;
}

class RecordingBoxes : public IMessageBoxHost {
public:
    std::vector<std::vector<std::string>> boxes2;   // the lines of each ShowMessageBox2
    std::vector<TMessageInfoRec> boxes;
    int ShowMessageBox2(TMessage2InfoRec& info) override
    {
        std::vector<std::string> lines;
        for (const auto& line : info.Lines)
            if (!line.Text.empty()) lines.push_back(line.Text);
        boxes2.push_back(lines);
        return 1;
    }
    int ShowMessageBox(TMessageInfoRec& info) override
    {
        boxes.push_back(info);
        return 1;
    }
};

class UpdateRoot : public dmtest::DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        for (const auto* dir : {&workDir_, &tempDir_, &docsDir_, &exeDir_}) std::filesystem::create_directories(*dir);
        SystemDef.WinTempFolder = workDir_;
        SystemDef.TempFolder = tempDir_;
        SystemDef.DocumentsFolder = docsDir_;
        SystemDef.ExeFolder = exeDir_;
        SystemDef.SqlFolder = std::string(HX_BINARY_DIR) + "/sql";
        previousBoxes_ = SetMessageBoxHost(boxes_);
    }
    void TearDown() override
    {
        SetMessageBoxHost(previousBoxes_);
        DataRoot::TearDown();
    }

    std::string CompanyDb() const { return dataDir_ + "/hxacc.fdb"; }
    std::string WorkFile(const std::string& name) const { return workDir_ + "/" + name; }
    bool Exists(const std::string& path) const { return std::filesystem::exists(path); }

    // One statement through a connection of its own; the first column of its first row.
    std::string OnCompany(const std::string& sql, bool read) const { return StatementOn(CompanyDb(), sql, read); }
    std::string ReadCompany(const std::string& sql) const { return OnCompany(sql, true); }
    void ExecCompany(const std::string& sql) const { OnCompany(sql, false); }
    void ExecCompanyAll(const std::vector<std::string>& sqls) const { StatementsOn(CompanyDb(), sqls); }
    std::string Version() const { return ReadCompany("SELECT MAJOR||'.'||MINOR1||'.'||MINOR2 FROM ACCVERSION"); }
    // A scalar expression of the company database, as an integer.
    std::string Int(const std::string& sql) const
    {
        return ReadCompany("SELECT CAST((" + sql + ") AS INTEGER) FROM RDB$DATABASE");
    }

    // A step's script as built at 2026-12-15 09:08:07.
    static std::vector<std::string> Script(const TDbUpdateStep& step)
    {
        int result = 0;
        auto lines = BuildDbUpdateScript(step, platform::EncodeDate(2026, 12, 15) + platform::EncodeTime(9, 8, 7, 0),
                                         result);
        EXPECT_EQ(result, kDbUpdateDone);
        return lines;
    }
    // How many lines hold the text.
    static int Count(const std::vector<std::string>& lines, const std::string& part)
    {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }

    std::string workDir_ = root_ / "work";
    std::string tempDir_ = root_ / "temp";
    std::string docsDir_ = root_ / "docs";
    std::string exeDir_ = root_ / "bin";
    std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
    std::shared_ptr<IMessageBoxHost> previousBoxes_;
};

}  // namespace dutest
