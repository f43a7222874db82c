// The operator lists of the control database.
#include "logon_fixture.h"

#include "db/user_list.h"
#include "platform/firebird/fb_error.h"

using namespace logontest;

namespace {

// The list entry holds no password.
template <typename T>
concept HasPassword = requires(T r) { r.Password; };
// Checked at compile time: a Password member added to TUserListRec stops the build.
static_assert(!HasPassword<TUserListRec>);

// The rows are picked to be sorted or left out: 12 is added before 10, code 5 lies below the
// listed range, and operator 30 belongs to group 20000.
class UserLists : public LogonRoot {
protected:
    void SetUp() override
    {
        LogonRoot::SetUp();
        MakeControlDb();
        Exec("INSERT INTO LEVELNAME (LEVELNO, NAME) VALUES (5, '担当者')");
        Exec("INSERT INTO LEVELNAME (LEVELNO, NAME) VALUES (9, '管理者')");
        AddOperator(12, "佐藤", "p12");
        AddOperator(10, "山田", "p10", 9);
        AddOperator(5, "下位コード", "p5");
        Exec("INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL) VALUES (20000, 30, '他グループ', 5)");
        SystemDef.SysDir = sysDir_;
        SystemDef.DbUser = "HALVEX";
        SystemDef.DbPassword = "tarnix";
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    }
};

TEST_F(UserLists, OperatorsOfTheGroupFromCodeTenWithTheExtraEntryFirst)
{
    TUserList list;
    list.GroupId = 10000;
    list.TopItemText = "選択なし";
    list.Execute();
    // The extra entry counts as well: one for it and two for operators 10 and 12.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"選択なし", "10:山田", "12:佐藤"}));
    // Every line ends with CR LF, the last one too.
    EXPECT_EQ(list.GetText(), "選択なし\r\n10:山田\r\n12:佐藤\r\n");
    // Code 0 stands for the extra entry and also for an index outside the list, such as 3 or -1,
    // so a caller can't tell them apart by the code.
    EXPECT_EQ(list.GetOpCode(0), 0);
    EXPECT_EQ(list.GetOpCode(1), 10);
    EXPECT_EQ(list.GetOpCode(3), 0);
    EXPECT_EQ(list.GetOpCode(-1), 0);
    EXPECT_EQ(list.IndexOfOpCode(12), 2);
    EXPECT_EQ(list.IndexOfOpCode(5), -1);
    EXPECT_EQ(list.IndexOfOpCode(1), -1);
    const TUserListRec& top = list.Entries()[0];
    EXPECT_EQ(top.GroupId, 10000);
    // The extra entry is not read from OPERATOR; it takes the list's group and job level 9.
    EXPECT_EQ(top.JobLevel, 9);
    EXPECT_EQ(top.OpName, "選択なし");
    const TUserListRec& yamada = list.Entries()[1];
    EXPECT_EQ(yamada.LevelName, "管理者");
    EXPECT_EQ(yamada.Jimusho, 1);
    EXPECT_EQ(yamada.MyNumberAdm, 1);
    EXPECT_EQ(yamada.Shonin, 0);
    EXPECT_EQ(yamada.Kansa, 0);

    TUserList plain;
    plain.GroupId = 10000;
    plain.Execute();
    EXPECT_EQ(plain.Lines(), (std::vector<std::string>{"10:山田", "12:佐藤"}));
    plain.Clear();
    EXPECT_EQ(plain.Count(), 0);
}

TEST_F(UserLists, GroupWithoutListedOperatorsAndAnOlderControlDatabase)
{
    TUserList list;
    list.GroupId = 30000;
    list.Execute();
    EXPECT_EQ(list.Count(), 0);
    list.TopItemText = "選択なし";
    // Execute on a used list builds it again. The extra entry appears even when the group has no
    // operators.
    list.Execute();
    EXPECT_EQ(list.Count(), 1);

    DM->IBDatabaseDEF.Close();
    // Without the column the entry's MyNumberAdm is 0 and no error is shown; the same operator has
    // 1 when the column exists.
    Exec("ALTER TABLE OPERATOR DROP MYNUMBER_ADM, DROP SHONIN");
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    TUserList old;
    old.GroupId = 10000;
    old.Execute();
    ASSERT_EQ(old.Count(), 2);
    EXPECT_EQ(old.Entries()[0].MyNumberAdm, 0);
    EXPECT_TRUE(dialogs_->texts.empty());
}

TEST_F(UserLists, InACallersTransactionErrorsAreDroppedOtherwiseReported)
{
    DM->IBDatabaseDEF.Close();
    // The list needs the level names, so dropping this table makes its query fail.
    Exec("DROP TABLE LEVELNAME");
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    TUserList list;
    list.GroupId = 10000;
    DM->IBTransactionDEF.StartTransaction();
    list.SetTransaction(&DM->IBTransactionDEF, 0);
    list.Execute();
    EXPECT_TRUE(dialogs_->texts.empty());
    // After the error the caller's transaction is still open, and it is left to the caller to end
    // it.
    EXPECT_TRUE(DM->IBTransactionDEF.InTransaction());
    DM->IBTransactionDEF.Commit();
    // Without a caller's transaction the same failure is shown in a dialog.
    list.SetTransaction(nullptr, -1);
    list.Execute();
    ASSERT_EQ(dialogs_->texts.size(), 1u);
    EXPECT_EQ(dialogs_->texts[0].rfind("ユーザーリストの取得に失敗しました。", 0), 0u);
}

TEST_F(UserLists, LoggedOnOperatorsPerComputerWithoutTheCallersOwnCode)
{
    const char* rows[][3] = {{"100000010", "10", "PC01"}, {"100000010", "10", "PC02"}, {"100000012", "12", "PC01"},
                             {"100000012", "12", "PC01"}, {"100000011", "11", "PC03"}, {"200000030", "30", "PC09"}};
    Exec("INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL) VALUES (10000, 11, '鈴木', 5)");
    for (const auto& r : rows)
        Exec(std::string("INSERT INTO LOGONUSERLIST (OPCODE, OPERATORCODE, GROUPID, PCNAME) VALUES (") + r[0] + ", " +
             r[1] + ", " + (r[0][0] == '2' ? "20000" : "10000") + ", '" + r[2] + "')");
    TLoginUserListOnDef list;
    list.Execute(10000, 100000011, false);
    // Six rows give three entries: the caller's own 100000011 and the operator of group 20000 are
    // left out, and the repeated row of operator 12 on PC01 counts once. Operator 10 stays twice
    // because the computers differ.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"10:山田", "10:山田", "12:佐藤"}));
    EXPECT_EQ(list.Entries()[0].PcName, "PC01");
    EXPECT_EQ(list.Entries()[1].PcName, "PC02");
    EXPECT_EQ(list.GetOperatorCode(2), 12);
    EXPECT_EQ(list.GetOperatorName(2), "佐藤");
    EXPECT_EQ(list.GetOperatorCode(3), 0);
    EXPECT_EQ(list.GetOperatorName(3), "");
    EXPECT_EQ(list.QueryOwnCode(), 100000011);

    list.Execute(10000, 100000011, true);
    EXPECT_EQ(list.Count(), 4);
    // With true the caller's own entry is kept. The order is by operator code, so 11 stands behind
    // the two entries of 10.
    EXPECT_EQ(list.GetOperatorName(2), "鈴木");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Clear forgets the query's group along with the entries.
    EXPECT_EQ(list.QueryGroup(), 0);
}

TEST_F(UserLists, LoggedOnListErrorIsReportedAndPassedOn)
{
    DM->IBDatabaseDEF.Close();
    // The procedure goes first, since Firebird refuses to drop a table that a procedure still
    // depends on.
    Exec("DROP PROCEDURE LOGONUSERTEST");
    Exec("DROP TABLE LOGONUSERLIST");
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    TLoginUserListOnDef list;
    // Unlike TUserList, this list shows the error and then throws it on, so callers need a
    // handler. Its transaction must be closed by then.
    EXPECT_THROW(list.Execute(10000, 0, false), platform::fb::FbError);
    ASSERT_EQ(dialogs_->texts.size(), 1u);
    EXPECT_EQ(dialogs_->texts[0].rfind("ログインユーザーリストの取得に失敗しました。", 0), 0u);
    EXPECT_FALSE(DM->IBTransactionDEF.InTransaction());
}

}  // namespace
