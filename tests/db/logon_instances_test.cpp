// One logon per operator across instances of the program: the logon rows
// name the instance (computer and process) that holds them.
#include "logon_fixture.h"

#include "db/logon.h"
#include "platform/process.h"
#include "tests/support/child_instance.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace logontest;

namespace {

const std::string kHeldByPc01 =
    "指定したユーザーは既にシステムへログインしているため、ログインできませんでした。\r(ログイン中のコンピュータ: PC01)";

// A process of this program that runs until it is told to end (or has ended).
class Copy {
public:
    explicit Copy(bool alive)
    {
        if (::pipe(go_) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(go_[1]);
            char c;
            if (alive) (void)!::read(go_[0], &c, 1);
            ::_exit(0);
        }
        ::close(go_[0]);
        if (!alive) End();
    }
    ~Copy() { End(); }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;
    int Pid() const { return pid_; }
    void End()
    {
        if (go_[1] >= 0) ::close(go_[1]);
        go_[1] = -1;
        int status = 0;
        if (!ended_) ::waitpid(pid_, &status, 0);
        ended_ = true;
    }

private:
    int go_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool ended_ = false;
};

class LogonInstances : public LogonOperator10 {
protected:
    // The operator's rows as computer/whose: "self" for this process, "live"
    // or "ended" for the copies, "-" for none.
    std::vector<std::string> RowsOf10(const std::map<int, std::string>& names)
    {
        std::vector<std::string> out;
        for (const auto& r : Rows("SELECT PCNAME, COALESCE(PROCESSID, 0) FROM LOGONUSERLIST WHERE OPCODE=100000010 "
                                  "ORDER BY PCNAME, PROCESSID")) {
            const int pid = std::stoi(r[1]);
            const auto it = names.find(pid);
            out.push_back(r[0] + "/" + (pid == 0 ? "-" : pid == platform::CurrentProcessId() ? "self" : it != names.end() ? it->second : "?"));
        }
        return out;
    }
    void Row(const std::string& pc, int pid)
    {
        Exec("INSERT INTO LOGONUSERLIST (OPCODE, OPERATORCODE, GROUPID, PCNAME, PROCESSID) VALUES (100000010, 10, 10000, '" +
             pc + "', " + (pid == 0 ? std::string("NULL") : std::to_string(pid)) + ")");
    }
};

// A row already there, the logon of this instance from PC01, then this
// instance's end (as if it had got through): whose row refuses the logon,
// what the logon clears, and that an end takes only its own row.
TEST_F(LogonInstances, RowsOfTheOperatorByComputerAndInstance)
{
    struct Case {
        const char* what;
        std::string pc;
        const char* whose;   // "live", "ended" or "-" (a row that names no process)
        bool refused;
        std::string message;
        std::vector<std::string> afterLogon, afterEnd;
    };
    const std::string heldByPc02 =
        "指定したユーザーは既にシステムへログインしているため、ログインできませんでした。\r(ログイン中のコンピュータ: PC02)";
    const std::vector<Case> cases = {
        {"a running instance of this computer", "PC01", "live", true, kHeldByPc01, {"PC01/live"}, {"PC01/live"}},
        {"an ended instance of this computer", "PC01", "ended", false, "", {"PC01/self"}, {}},
        {"a row of this computer naming no instance", "PC01", "-", false, "", {"PC01/self", "PC01/self"}, {}},
        {"a running instance of another computer", "PC02", "live", true, heldByPc02, {"PC02/live"}, {"PC02/live"}},
        {"an ended instance of another computer", "PC02", "ended", true, heldByPc02, {"PC02/ended"}, {"PC02/ended"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Exec("DELETE FROM LOGONUSERLIST");
        Copy copy(std::string(c.whose) == "live");
        const std::map<int, std::string> names = {{copy.Pid(), c.whose}};
        Row(c.pc, std::string(c.whose) == "-" ? 0 : copy.Pid());
        dialogs_->texts.clear();
        SystemDef.OpCode = 0;
        const TLogonOkResult r = logic_.OKBtnClick("10", "pw");
        EXPECT_EQ(r.ModalResult, c.refused ? 0 : platform::mrOk);
        EXPECT_EQ(dialogs_->texts, c.refused ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(RowsOf10(names), c.afterLogon);
        SystemDef.OpCode = 100000010;
        EXPECT_TRUE(DM->DeleteLogonInfo());
        EXPECT_EQ(RowsOf10(names), c.afterEnd);
    }
}

// A control database whose logon list records no process keeps the rows by
// operator: the same computer gets through, the end removes the operator's rows.
TEST_F(LogonInstances, AnOlderLogonListWorksAsBefore)
{
    Exec("ALTER TABLE LOGONUSERLIST DROP PROCESSID");
    Exec("INSERT INTO LOGONUSERLIST (OPCODE, OPERATORCODE, GROUPID, PCNAME) VALUES (100000010, 10, 10000, 'PC01')");
    EXPECT_EQ(logic_.OKBtnClick("10", "pw").ModalResult, platform::mrOk);
    EXPECT_EQ(One("SELECT COUNT(*) FROM LOGONUSERLIST"), "2");
    EXPECT_TRUE(DM->DeleteLogonInfo());
    EXPECT_EQ(One("SELECT COUNT(*) FROM LOGONUSERLIST"), "0");
    EXPECT_TRUE(dialogs_->texts.empty());
}

// ---- instances of the program as processes of their own ------------------------------

// One instance: logon_child with its own runtime folder, driven line by line.
class Instance {
public:
    Instance(const std::string& settings, const std::string& computer)
        : child_({HX_LOGON_CHILD, settings, computer, runtime_.Path()})
    {
    }
    std::string Ask(const std::string& command) { return child_.Ask(command); }
    void Kill() { child_.Kill(); }

private:
    hxtest::TempDir runtime_{"hx-logon-run"};   // made first, removed after the child's end
    hxtest::ChildInstance child_;
};

// Two instances on PC01 (each with its runtime folder) and this test on
// PC02. The second instance is refused while the first runs; after the
// first ends, normally or killed, PC02 is refused as long as a row of PC01
// stays, and no instance removes another's row.
TEST_F(LogonInstances, TwoInstancesOfOneComputerAndAnotherComputer)
{
    const std::string refused = "0 指定したユーザーは既にシステムへログインしているため、ログインできませんでした。|"
                                "(ログイン中のコンピュータ: PC01)";
    const std::string ok = std::to_string(platform::mrOk) + " ";
    SystemDef.ComputerName = "PC02";
    auto fromPc02 = [&] {
        dialogs_->texts.clear();
        const TLogonOkResult r = logic_.OKBtnClick("10", "pw");
        if (r.ModalResult == platform::mrOk) DM->DeleteLogonInfo();   // out again at once
        return r.ModalResult == platform::mrOk ? std::string("ok") : dialogs_->texts.empty() ? "" : dialogs_->texts[0];
    };
    auto rows = [&] { return One("SELECT COUNT(*) FROM LOGONUSERLIST"); };
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the first instance killed" : "the first instance ends");
        Exec("DELETE FROM LOGONUSERLIST");
        auto first = std::make_unique<Instance>(SystemDef.IniFileName, "PC01");
        auto second = std::make_unique<Instance>(SystemDef.IniFileName, "PC01");
        ASSERT_EQ(first->Ask("logon"), ok);
        EXPECT_EQ(second->Ask("logon"), refused);
        EXPECT_EQ(fromPc02(), kHeldByPc01);
        if (!killed) {
            // The refused instance's end leaves the first one's row.
            EXPECT_EQ(second->Ask("end"), "ended");
            EXPECT_EQ(rows(), "1");
            EXPECT_EQ(fromPc02(), kHeldByPc01);
            EXPECT_EQ(first->Ask("end"), "ended");
            EXPECT_EQ(rows(), "0");
            EXPECT_EQ(fromPc02(), "ok");
            continue;
        }
        first->Kill();
        EXPECT_EQ(fromPc02(), kHeldByPc01) << "the killed instance's row stays";
        // The next logon on PC01 clears it and holds the operator itself.
        EXPECT_EQ(second->Ask("logon"), ok);
        EXPECT_EQ(rows(), "1");
        EXPECT_EQ(fromPc02(), kHeldByPc01);
        auto third = std::make_unique<Instance>(SystemDef.IniFileName, "PC01");
        EXPECT_EQ(third->Ask("logon"), refused);
        EXPECT_EQ(third->Ask("end"), "ended");
        EXPECT_EQ(rows(), "1");
        EXPECT_EQ(second->Ask("end"), "ended");
        EXPECT_EQ(rows(), "0");
        EXPECT_EQ(fromPc02(), "ok");
    }
}

}  // namespace
