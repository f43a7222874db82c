#pragma once
// What the company steps 3.0.0 to 8.0.3 share: a step of one of the file
// templates whose files the step chooses by kind of data (the others passed
// over), and the questions some of them ask the database first.
#include "dbupdate/db_update_step.h"

#include <string>
#include <vector>

namespace platform::fb {
class Query;
}

// "hxzup%02d.sql" (70201 gives hxzup70201.sql).
std::string CompanyUpFile(int number);
// Numbers first..last.
std::vector<int> CompanyUpRange(int first, int last);

// A company step of the template with the files of listed in order; a file
// whose number is not in chosen is passed over.
TDbUpdateStep CompanyFileStep(int major, int minor1, int minor2, TDbUpdateTemplate tmpl, const std::vector<int>& listed,
                              const std::vector<int>& chosen);


// Whether the company database has the trigger.
bool CompanyTriggerExists(platform::fb::Query& q, const std::string& name);
// The first column of the first row of a statement, as an integer.
int CompanyCount(platform::fb::Query& q, const std::vector<std::string>& lines);

// The scripts of the steps whose inline SQL depends on the data (for tests).
namespace r6UserDbUpdate303 {
TDbUpdateStep BuildStep();
}
namespace r6UserDbUpdate400 {
TDbUpdateStep BuildStep();
}

// The budget management defaults of steps 8.0.2 and 8.0.3, each statement on
// its own. A group name with its account codes (FHCODE ' ').
struct TBudgetGroup {
    const char* Name;
    std::vector<const char*> Codes;
};
void InsertBudgetGroups(platform::fb::Query& q, const std::vector<TBudgetGroup>& groups);
// An evaluation rule: a total line good above plan (Up: caution 0.95 at
// most, good 1.05 at least) or below plan (the reverse).
struct TBudgetRule {
    const char* Code;
    const char* Name;
    bool Up;
};
void InsertBudgetRules(platform::fb::Query& q, const std::vector<TBudgetRule>& rules);
// The same two thresholds on the accounts of GROUPM1 group.
void SetBudgetThresholds(platform::fb::Query& q, const char* group, bool up);
namespace r6UserDbUpdate802 {
// The program of an old menu position (page, number) and its option; false
// when the position has none.
bool MenuProcess(int page, int menu, bool medical, std::string& procId, std::string& option);
}
