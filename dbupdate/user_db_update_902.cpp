// Company step 9.0.2: journal views of the whole corporation; for medical data
// the budget-evaluation rules after the script.
#include "dbupdate/company_step_common.h"

#include "db/common/accrecord.h"
#include "platform/firebird/query.h"

namespace r6UserDbUpdate902 {

namespace {

// Group code, name, first rate and kind, second rate and kind.
const char* const kRules[] = {
    "'4800','事業収益',0.95,0,1.05,1",   "'5100','変動費',1.05,1,0.95,0",     "'5400','限界利益',0.95,0,1.05,1",
    "'5600','人件費',1.05,1,0.95,0",     "'5700','固定費',1.05,1,0.95,0",     "'6200','事業利益',0.95,0,1.05,1",
    "'7180','事業外収益',0.95,0,1.05,1", "'7280','事業外費用',1.05,1,0.95,0", "'7300','経常利益',0.95,0,1.05,1",
    "'8180','臨時利益',0.95,0,1.05,1",   "'8280','臨時損失',1.05,1,0.95,0",   "'8300','税引前当期純利益',0.95,0,1.05,1",
};

// Accounts of these groups: revenue-like groups are good above plan, cost-like below.
const struct {
    const char* group;
    const char* set;
} kAccountGroups[] = {
    {"7110", "TESVORA_YOJITU_RATE1=0.95,TESVORA_YOJITU_KIND1=0,TESVORA_YOJITU_RATE2=1.05,TESVORA_YOJITU_KIND2=1"},
    {"8110", "TESVORA_YOJITU_RATE1=0.95,TESVORA_YOJITU_KIND1=0,TESVORA_YOJITU_RATE2=1.05,TESVORA_YOJITU_KIND2=1"},
    {"7210", "TESVORA_YOJITU_RATE1=1.05,TESVORA_YOJITU_KIND1=1,TESVORA_YOJITU_RATE2=0.95,TESVORA_YOJITU_KIND2=0"},
    {"8210", "TESVORA_YOJITU_RATE1=1.05,TESVORA_YOJITU_KIND1=1,TESVORA_YOJITU_RATE2=0.95,TESVORA_YOJITU_KIND2=0"},
};

// Each statement on its own, in this order.
void EvaluationRules(platform::fb::Query& q)
{
    if (AccInf.DATATYPE != 3) return;   // medical corporations only
    for (const char* rule : kRules)
        ExecCompanySql(q, {"INSERT INTO TESVORA_YOJITU_HYOKARULE(FGCODE,FMEISHOU,FBAD_RATE,FBAD_HANI,FGOOD_RATE,FGOOD_HANI)",
                           std::string("VALUES(") + rule + ")"});
    for (const auto& g : kAccountGroups)
        ExecCompanySql(q, {std::string("UPDATE KAMOKUMST SET ") + g.set, std::string("WHERE GROUPM1='") + g.group + "'"});
}

}  // namespace

int ExecDbUpdateStep()
{
    const std::vector<TDbUpdateStepFile> files = {
        {"hxzup01.sql"},
        {"hxzup02.sql"},
        {"hxzup03.sql", TStepFileUse::MedicalOnly},
        {"hxzup04.sql", TStepFileUse::MedicalOnly},
        {"hxzup05.sql"},
    };
    return ExecCompanyStepThenWork(CompanyStrictStep(9, 0, 2, files), &EvaluationRules);
}

int ResumeWork() { return ResumeRulesWork(3, &EvaluationRules); }

void SetDbUpdateListRec(TDbUpdateListRec& rec)
{
    rec.UpdateProc = &ExecDbUpdateStep;
    rec.ResumeProc = &ResumeWork;
}

}  // namespace r6UserDbUpdate902
