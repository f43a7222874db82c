/*
 * Runs the logon code in the test's own process against a temporary folder. SetUp points the
 * global SystemDef at paths under root_ and swaps in the recording hosts before the data module is
 * created, and TearDown frees and restores them again. The control database and the settings file
 * come from separate calls, so a test decides which of them exist when the logon runs. Exec and
 * Rows open a connection of their own for each call, apart from the data module's, and so see only
 * what has been committed. A derived SetUp has to call the base one first, because the paths are
 * filled there.
 */
#pragma once
// A data root with a control database made by the schema tool, the settings
// file, the globals reset as after start-up (group 10000, computer PC01),
// the data module created, and hosts that record every message box.
#include "db/common/accrecord.h"
#include "db/common/message_dialogs.h"
#include "db/data_module.h"
#include "db/logon.h"
#include "platform/dialogs.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "platform/inifile.h"
#include "tests/support/test_support.h"
#include "tools/schema_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace logontest {

class RecordingDialogs : public platform::IDialogHost {
public:
    std::vector<std::string> texts;
    std::vector<platform::MsgType> types;
    int MessageDlg(const std::string& text, platform::MsgType type, unsigned buttons, const std::string&) override
    {
        texts.push_back(text);
        types.push_back(type);
        // Answered from the button set alone, so the code under test goes on without anyone at the
        // screen.
        return platform::DefaultResult(buttons);
    }
};

class RecordingBoxes : public IMessageBoxHost {
public:
    std::vector<TMessage2InfoRec> shown2;
    int ShowMessageBox2(TMessage2InfoRec& info) override
    {
        // A copy is kept: the record belongs to the caller and may be gone when the test looks at
        // it.
        shown2.push_back(info);
        return 1;
    }
    // Answered but not recorded, so an empty shown2 says nothing about boxes of this kind.
    int ShowMessageBox(TMessageInfoRec&) override { return 1; }
};

class LogonRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the SystemDef assignments, which a later reset would undo.
        ResetAccRecordGlobals();
        sysDir_ = root_ / "data";
        logDir_ = root_ / "log";
        std::filesystem::create_directories(sysDir_);
        std::filesystem::create_directories(logDir_);
        SystemDef.GroupId = 10000;
        SystemDef.ComputerName = "PC01";
        SystemDef.LogFolder = logDir_;
        SystemDef.AppCaption = "連動ﾃﾞｰﾀの作成";
        SystemDef.IniFileName = root_ / "hxzaimu.ini";
        // The hosts are in place before the data module is created, so a message from its creation
        // would be recorded too.
        previousDialogs_ = platform::SetDialogHost(dialogs_);
        previousBoxes_ = SetMessageBoxHost(boxes_);
        CreateDataModule();
    }
    void TearDown() override
    {
        // Freed while the recording hosts and the test's globals still stand, the reverse of the
        // order in SetUp.
        FreeDataModule();
        platform::SetDialogHost(previousDialogs_);
        SetMessageBoxHost(previousBoxes_);
        ResetAccRecordGlobals();
    }

    std::string ControlPath() const { return sysDir_ + "/hxaccdef.fdb"; }
    void MakeControlDb()
    {
        hxtest::CreateControlDb(ControlPath());
    }
    // The settings file: [LOCAL] pointing at the data folder, plus extra lines.
    void WriteSettings(const std::string& extra = {})
    {
        // The extra text follows straight after the [LOCAL] keys, so it has to open with a section
        // header of its own; without one its keys would count as [LOCAL]'s.
        hxtest::WriteFileBytes(SystemDef.IniFileName, "[LOCAL]\r\nHOSTNAME=\r\nSYSDIR=" + sysDir_ +
                                                          "\r\nUSER=HALVEX\r\nPASSWORD=tarnix\r\n" + extra);
    }
    std::string IniValue(const std::string& section, const std::string& key)
    {
        return platform::IniFile(SystemDef.IniFileName).ReadString(section, key, "<none>");
    }

    // A statement on a connection of the fixture's own (DDL too).
    void Exec(const std::string& sql)
    {
        platform::fb::Database db;
        db.DatabaseName = ControlPath();
        db.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
        db.Open();
        {
            // The inner block ends the query and the transaction before the connection they point
            // to is closed.
            platform::fb::Transaction tr(&db);
            tr.StartTransaction();
            platform::fb::Query q(&db, &tr);
            // A colon in a procedure's source belongs to its variables and must not be taken for a
            // query parameter.
            q.ParamCheck = false;
            q.SQL.Add(sql);
            q.ExecQuery();
            q.Close();
            tr.Commit();
        }
        db.Close();
    }
    // One integer (or text) of a SELECT on the fixture's connection.
    std::vector<std::vector<std::string>> Rows(const std::string& sql)
    {
        platform::fb::Database db;
        db.DatabaseName = ControlPath();
        db.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
        db.Open();
        std::vector<std::vector<std::string>> rows;
        {
            platform::fb::Transaction tr(&db);
            tr.StartTransaction();
            platform::fb::Query q(&db, &tr);
            q.SQL.Add(sql);
            for (q.ExecQuery(); !q.Eof(); q.Next()) {
                std::vector<std::string> row;
                // Numbers come back as text too, which is why the tests compare with "1" or
                // "100000010".
                for (std::size_t i = 0; i < q.FieldCount(); ++i) row.push_back(q.Fields(i).AsString());
                rows.push_back(row);
            }
            q.Close();
            tr.Commit();
        }
        db.Close();
        return rows;
    }
    std::string One(const std::string& sql)
    {
        const auto rows = Rows(sql);
        return rows.empty() || rows[0].empty() ? std::string("<none>") : rows[0][0];
    }
    void AddOperator(int code, const std::string& name, const std::string& password, int level = 5)
    {
        // OPCODE is the short code here, such as 10. The logon list holds group and code combined:
        // 10000 * 10000 + 10 = 100000010.
        Exec("INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, PASWORD, JOBLEVEL, JIMUSHO, MYNUMBER_ADM, SHONIN) VALUES (10000, " +
             std::to_string(code) + ", '" + name + "', '" + password + "', " + std::to_string(level) + ", 1, 1, 0)");
    }
    std::string LogText() const
    {
        // Both names are looked for and joined; the result is empty if neither file exists.
        std::string all;
        for (const char* name : {"ErrFbAccess.log", "ErrFbAccess.txt"}) {
            const std::string path = logDir_ + "/" + name;
            if (std::filesystem::exists(path)) all += hxtest::ReadFileBytes(path);
        }
        return all;
    }

    hxtest::TempDir root_{"hx-logon"};
    std::string sysDir_, logDir_;
    std::shared_ptr<RecordingDialogs> dialogs_ = std::make_shared<RecordingDialogs>();
    std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
    std::shared_ptr<platform::IDialogHost> previousDialogs_;
    std::shared_ptr<IMessageBoxHost> previousBoxes_;
};

// The control database with operator 10 (password "pw") and a logon created.
class LogonOperator10 : public LogonRoot {
protected:
    void SetUp() override
    {
        LogonRoot::SetUp();
        MakeControlDb();
        WriteSettings();
        AddOperator(10, "山田太郎", "pw");
        // Comes after the settings file is written, since Create takes the stored connection mode
        // from it.
        logic_.Create();
    }
    TLogonLogic logic_;
};

}  // namespace logontest
