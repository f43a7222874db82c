#pragma once
// The logon rows (LOGONUSERLIST) of this program instance. A row names the
// computer and the process of the instance that holds it, so that an
// instance's end removes only its own row, a second instance on the same
// computer is refused while the first still runs, and the row of an
// instance that ended without removing it (killed) is cleared by the next
// logon on that computer. A control database whose LOGONUSERLIST does not
// record the process keeps the rows by operator and computer only.
#include "platform/firebird/query.h"

namespace logonrows {

// True when LOGONUSERLIST has the PROCESSID column.
bool RecordsProcess(platform::fb::Query& q);

// In the logon's transaction, once LOGONUSERTEST has registered the logon of
// opCode (group × 10000 + login code) from SystemDef.ComputerName: false
// when a running instance of this program on this computer holds the
// operator (the caller then rolls the logon back). Otherwise the rows of
// ended instances of this computer go and the operator's rows of this
// computer that name no process become this instance's.
bool ClaimLogon(platform::fb::Query& q, int opCode);

// Deletes this instance's rows of opCode.
void DeleteOwnLogon(platform::fb::Query& q, int opCode);

}  // namespace logonrows
