#pragma once
// What the control-database step units share.
#include "dbupdate/db_update_step.h"

#include <string>

// A control-database step of the version in the template.
TDbUpdateStep ControlDbUpdateStep(int major, int minor1, int minor2, TDbUpdateTemplate tpl);

// The call that rewrites the data lists' folders to SystemDef.SysDir (as
// spelt, quotes doubled).
std::string DataListUpdateCall();

// The initial password steps 0.3.2 and 0.3.3 give the system operator: the
// settings [DBUPDATE] SYSOPPASSWORD (default "1") and SYSOPRESETPASSWORD
// (default empty) of the settings file.
std::string SystemOperatorInitialPassword();
std::string SystemOperatorResetPassword();
