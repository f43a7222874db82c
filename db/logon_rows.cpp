/*
 * Settles whether an operator's logon on this computer may stand, and deletes this instance's rows
 * on request. Both operations first ask the system tables whether rows can carry a process, and
 * without that column they work without process ids. The caller's query is reused for each
 * statement, so what one statement found must be collected before the next is built. No
 * transaction is started or ended here.
 */
#include "db/logon_rows.h"

#include "db/common/accrecord.h"
#include "platform/process.h"

#include <vector>

namespace logonrows {

namespace {

// A statement on the operator's rows of this computer: head, the condition
// and more (the text is complete before any parameter is set).
void ThisComputersRows(platform::fb::Query& q, const char* head, const char* more, int opCode)
{
    q.Close();
    q.SQL.Clear();
    q.SQL.Add(head);
    // COALESCE lets a row whose PCNAME is NULL match an empty computer name; a plain comparison
    // with NULL would match nothing.
    q.SQL.Add("WHERE OPCODE=:OPCODE AND COALESCE(PCNAME,'')=:PCNAME");
    q.SQL.Add(more);
    q.ParamByName("OPCODE").SetInteger(opCode);
    q.ParamByName("PCNAME").SetString(SystemDef.ComputerName);
}

}  // namespace

bool RecordsProcess(platform::fb::Query& q)
{
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("SELECT COUNT(*) AS N FROM RDB$RELATION_FIELDS");
    q.SQL.Add("WHERE RDB$RELATION_NAME='LOGONUSERLIST' AND RDB$FIELD_NAME='PROCESSID'");
    q.ExecQuery();
    const bool has = !q.Eof() && q.FieldByName("N").AsInteger() > 0;
    q.Close();
    return has;
}

bool ClaimLogon(platform::fb::Query& q, int opCode)
{
    if (!RecordsProcess(q)) return true;
    const int self = platform::CurrentProcessId();
    ThisComputersRows(q, "SELECT DISTINCT PROCESSID FROM LOGONUSERLIST", "AND PROCESSID IS NOT NULL AND PROCESSID<>:SELF",
                      opCode);
    q.ParamByName("SELF").SetInteger(self);
    std::vector<int> ended;
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        const int pid = q.FieldByName("PROCESSID").AsInteger();
        if (platform::SameProgramRuns(pid)) {
            q.Close();
            return false;
        }
        ended.push_back(pid);
    }
    q.Close();
    // The deletes wait until every process found has been tested, so a refused logon has removed
    // nothing.
    for (const int pid : ended) {
        ThisComputersRows(q, "DELETE FROM LOGONUSERLIST", "AND PROCESSID=:PROCESSID", opCode);
        q.ParamByName("PROCESSID").SetInteger(pid);
        q.ExecQuery();
    }
    // Rows that already carry this process id stay as they are; only those without one are taken
    // over.
    ThisComputersRows(q, "UPDATE LOGONUSERLIST SET PROCESSID=:SELF", "AND PROCESSID IS NULL", opCode);
    q.ParamByName("SELF").SetInteger(self);
    q.ExecQuery();
    q.Close();
    return true;
}

void DeleteOwnLogon(platform::fb::Query& q, int opCode)
{
    if (!RecordsProcess(q)) {
        q.SQL.Clear();
        q.SQL.Add("DELETE FROM LOGONUSERLIST WHERE OPCODE=:OPCODE");
        q.ParamByName("OPCODE").SetInteger(opCode);
    } else {
        ThisComputersRows(q, "DELETE FROM LOGONUSERLIST", "AND PROCESSID=:PROCESSID", opCode);
        q.ParamByName("PROCESSID").SetInteger(platform::CurrentProcessId());
    }
    q.ExecQuery();
    q.Close();
}

}  // namespace logonrows
