#pragma once
// What the company steps from 9.0.0 on share: the strict file template (the
// version row and COMMIT first, then every listed file, each of which must
// exist) and the work some of them do on the database after the script.
#include "dbupdate/db_update_step.h"

#include <functional>
#include <vector>

namespace platform::fb {
class Query;
}

// A company step of the strict file template with its files in order.
TDbUpdateStep CompanyStrictStep(int major, int minor1, int minor2, std::vector<TDbUpdateStepFile> files);

// Runs the step's script; only when it succeeded, the work on the company
// database (a failure of the work is rolled back and gives 19).
int ExecCompanyStepThenWork(const TDbUpdateStep& step, const std::function<void(platform::fb::Query&)>& work);

// The work again, on the company database, when missing says it is not there
// (a run that ended between a step's script and its work): 1 or 19.
int ResumeCompanyWork(const std::function<bool(platform::fb::Query&)>& missing,
                      const std::function<void(platform::fb::Query&)>& work);
// The same for work of one kind of data (AccInf.DATATYPE) that writes the
// evaluation rules: data of that kind without them never got it.
int ResumeRulesWork(int dataType, const std::function<void(platform::fb::Query&)>& work);

// Runs one statement on the query (its text replaced).
void ExecCompanySql(platform::fb::Query& q, const std::vector<std::string>& lines);
