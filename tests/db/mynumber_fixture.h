#pragma once
// A data root with a control and a company database (dm_fixture.h), direct
// statements on a database file (embedded, or through a server when one is
// given), the personal-number settings written in their stored form, and a
// host that records the second message box and answers it by a script.
#include "dm_fixture.h"

#include "db/accreg.h"
#include "db/common/appinfo.h"
#include "db/common/message_dialogs.h"
#include "db/mynumber_io.h"
#include "platform/firebird/database.h"
#include "tests/support/firebird_server.h"

#include <deque>

namespace mntest {

class ScriptedBoxes : public IMessageBoxHost {
public:
    std::vector<TMessage2InfoRec> shown2;
    std::deque<int> answers;   // the buttons pressed in turn; then the first button
    int ShowMessageBox2(TMessage2InfoRec& info) override
    {
        shown2.push_back(info);
        if (answers.empty()) return 1;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    int ShowMessageBox(TMessageInfoRec&) override { return 1; }
};

struct Settings {
    int rows = 0;              // rows of ＃USE, ＃KEY, ＃VALUE present
    std::string use, key, value;
    bool hasKey = false, hasValue = false;
};

class MyNumberRoot : public dmtest::DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        previousBoxes_ = SetMessageBoxHost(boxes_);
        SystemDef.SerialNo = "SN-0001";
        SystemDef.LoginCode = 1;
        SystemDef.OpName = "担当者一";
        SystemDef.WinTempFolder = root_.Path();
        AppInfo.AppTitle = "連動ﾃﾞｰﾀの作成";
    }
    void TearDown() override
    {
        SetMessageBoxHost(previousBoxes_);
        AppInfo = TAppInfoRec{};
        DataRoot::TearDown();
    }

    // Statements go through this server when it is set, else embedded.
    hxtest::FirebirdServer* server_ = nullptr;

    void Open(platform::fb::Database& db, const std::string& path)
    {
        db.DatabaseName = server_ ? server_->DatabaseName(path) : path;
        db.Params = {"user_name=" + SystemDef.DbUser, "password=" + SystemDef.DbPassword, "lc_ctype=SJIS_0208"};
        db.Open();
    }

    // Runs one statement with text parameters :P1, :P2, ...; an answer's column N as integer (-1 none).
    int Exec(const std::string& path, const std::string& sql, const std::vector<std::string>& params = {})
    {
        platform::fb::Database db;
        Open(db, path);
        platform::fb::Transaction tr(&db);
        platform::fb::TransactionScope scope(tr);
        platform::fb::Query q(&db, &tr);
        q.SQL.Add(sql);
        for (std::size_t i = 0; i < params.size(); ++i) q.ParamByName("P" + std::to_string(i + 1)).SetString(params[i]);
        q.ExecQuery();
        const auto* n = q.FindField("N");
        const int r = (!n || q.Eof() || q.FieldByName("N").IsNull()) ? -1 : q.FieldByName("N").AsInteger();
        q.Close();
        scope.Commit();
        db.Close();
        return r;
    }

    void SetShougou(const std::string& path, const std::string& name)
    {
        Exec(path, "DELETE FROM ACCDEF1 WHERE REC=1");
        Exec(path, "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, :P1)", {name});
    }

    // The control database and a company database of the given name.
    void MakeDataSet(const std::string& shougou = "テスト商事")
    {
        MakeControlDb();
        MakeCompanyDb();
        SetShougou(CompanyDb(), shougou);
    }

    void PutSetting(const std::string& path, const std::string& code, const std::string& type, const std::string& text)
    {
        Exec(path, "DELETE FROM ACCREG WHERE AGROUP='基本設定' AND ACODE=:P1", {code});
        Exec(path, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', :P1, :P2, :P3)", {code, type, text});
    }

    // ＃USE 1 with the password and the further value in their stored form.
    void ManagePersonalNumbers(const std::string& path, const std::string& password = "abc123",
                               const std::string& value = "値V1")
    {
        PutSetting(path, "＃USE", "整数", "1");
        PutSetting(path, "＃KEY", "文字", MyNumberStoredForm(password));
        PutSetting(path, "＃VALUE", "文字", MyNumberStoredForm(value));
    }

    Settings ReadSettingsOf(const std::string& path)
    {
        Settings s;
        platform::fb::Database db;
        Open(db, path);
        platform::fb::Transaction tr(&db);
        tr.StartTransaction();
        platform::fb::Query q(&db, &tr);
        q.SQL.Add("SELECT ACODE, ATEXT FROM ACCREG WHERE AGROUP='基本設定'");
        q.ExecQuery();
        while (!q.Eof()) {
            const std::string code = q.FieldByName("ACODE").AsString();
            const std::string text = q.FieldByName("ATEXT").AsString();
            if (code == "＃USE") { s.use = text; ++s.rows; }
            if (code == "＃KEY") { s.key = text; s.hasKey = true; ++s.rows; }
            if (code == "＃VALUE") { s.value = text; s.hasValue = true; ++s.rows; }
            q.Next();
        }
        q.Close();
        tr.Commit();
        db.Close();
        return s;
    }

    int LogRows(const std::string& path, const std::string& where = "")
    {
        return Exec(path, "SELECT COUNT(*) AS N FROM MYNUMBER_LOG" + (where.empty() ? "" : " WHERE " + where));
    }

    std::string CompanyDb() const { return dataDir_ + "/hxacc.fdb"; }

    std::shared_ptr<ScriptedBoxes> boxes_ = std::make_shared<ScriptedBoxes>();
    std::shared_ptr<IMessageBoxHost> previousBoxes_;
};

}  // namespace mntest
