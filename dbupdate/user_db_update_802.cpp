// Company step 8.0.2: stronger budget management of corporate data. After the
// script: the account groups, evaluation rules and thresholds of corporate
// data, and for all data the menu rights of level 200 (1200 for medical data)
// by program instead of menu position.
#include "dbupdate/company_file_steps.h"
#include "dbupdate/company_step_common.h"

#include "db/common/accrecord.h"
#include "platform/firebird/query.h"

#include <tuple>

namespace r6UserDbUpdate802 {

namespace {

// Upgrades a company in two stages: ExecDbUpdateStep chooses the script files, and PostProcess,
// handed on as follow-up work, fills tables. PostProcess first writes groups, rules and thresholds
// when DATATYPE is 1, then reads the JOBCONTROL positions, has MenuProcess translate each into a
// program id and stores the result in JOBCONTROL2. ResumeWork passes on the same PostProcess
// together with a test that tells whether its rows are absent.
const std::vector<TBudgetRule> kRules = {
    {"4800", "売上", true},       {"5100", "変動費", false},     {"5400", "限界利益", true},
    {"5600", "人件費", false},    {"5700", "固定費", false},     {"6200", "営業利益", true},
    {"7180", "営業外収益", true}, {"7280", "営業外費用", false}, {"7300", "経常利益", true},
    {"8180", "特別利益", true},   {"8280", "特別損失", false},   {"8290", "税引前当期純利益", true},
};

// The account codes follow the edition: four digits in edition 0, five digits in editions 1 and 2.
// Another edition gets an empty list, while PostProcess still inserts the rules.
std::vector<TBudgetGroup> Groups()
{
    if (EditionKind == 0)
        return {{"法人税等", {"8301", "8302"}},
                {"減価償却費", {"5606", "6204"}},
                {"短期借入金返済", {"2103"}},
                {"長期借入金返済", {"2202"}},
                {"期首期末棚卸", {"5101", "5301", "5401", "5411", "5701", "5801"}}};
    if (EditionKind == 1 || EditionKind == 2)
        return {{"法人税等", {"98100", "98300", "98400", "98500"}},
                {"減価償却費", {"55400", "68400"}},
                {"短期借入金返済", {"31100"}},
                {"長期借入金返済", {"37100"}},
                {"期首期末棚卸",
                 {"49700", "49800", "50800", "50900", "59400", "59500", "59600", "59300", "59700", "59800", "59900"}}};
    return {};
}

// The index is the MENUNO on page 0, so the null slots must stay to keep later entries in place:
// slot 10 is RvHikakuSuiihyo. A null slot makes MenuProcess return false.
const char* const kPage0[20] = {"RvTesvora1", "RvYojituHendoPL", nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr,      nullptr,           nullptr, "RvHikakuSuiihyo", nullptr, nullptr, nullptr,
                                nullptr,      nullptr,           nullptr, nullptr, nullptr, "RvTusinSettei"};
const char* const kPage1[] = {"RvSimulation",    "RvGetujiHikakuGraph", "RvSankiHikakuGraph", "RvSankiKamokuGraph",
                              "RvKeieiBunseki2", "RvSogoHikakuPL",      "RvYojitutaihi",      "RvYosoku2",
                              "RvGetujiHikaku",  "RvSankiHikaku",       "RvBumonHikakuBL",    "RvSikinguri",
                              "RvSitenHikakuBL"};
const char* const kPage3[16] = {"RvHojinKessansyo", "RvCashFlow",      "RvIkkatuPrint",   "RvGaikyosyo",
                                nullptr,            "RvKojinKessansyo", "RvGenkaSyokyaku", "RvTouzaChoseihyo",
                                nullptr,            nullptr,           "RvTaxSinkokusyo", "RvTaxUtiwakesyo",
                                "RvTaxSyukeihyo",   "RvTaxSisanhyo",   nullptr,           "RvTaxSinkokusyoSyusei"};
// Medical data has its own order on page 3: position 5 is RvCashFlow here but RvKojinKessansyo in
// kPage3.
const char* const kPage3Medical[16] = {
    "RvMBKessansyo",   "RvMBKessansyoSisetsu", "RvMBHokukuJigyo", "RvMBHokukuZaisan", "RvMBHokukuKansa",
    "RvCashFlow",      "RvIkkatuPrint",        "RvGaikyosyo",     "RvGenkaSyokyaku",  "RvTouzaChoseihyo",
    "RvTaxSinkokusyo", "RvTaxUtiwakesyo",      "RvTaxSyukeihyo",  "RvTaxSisanhyo",    nullptr,
    "RvTaxSinkokusyoSyusei"};

}  // namespace

// Translates one menu position into a program id and option. False means no program belongs there,
// and both outputs are then empty. The medical flag matters only on page 3, EditionKind only on
// page 2.
bool MenuProcess(int page, int menu, bool medical, std::string& procId, std::string& option)
{
    procId.clear();
    option.clear();
    const char* id = nullptr;
    switch (page) {
    case 0:
        if (menu >= 0 && menu < 20) id = kPage0[menu];
        break;
    case 1:
        // The bound 12 is the last index of kPage1 and has to move with the table.
        if (menu >= 0 && menu <= 12) id = kPage1[menu];
        if (menu == 19) id = "RvZenkamoku2";
        break;
    case 2: {
        static const char* const kPage2[] = {"RvSiwake", "RvMonitor", "RvMotocho", "RvSisanhyo"};
        if (menu >= 0 && menu <= 3) id = kPage2[menu];
        if (menu == 0 || menu == 2) option = "SyoriType=0";
        static const char* const kKobetu[] = {"RvKobetuIchiranhyo", "RvKobetuMeisaihyo", "RvKobetuMotocho"};
        // These three positions count only in editions 1 and 2; menu 18 becomes slot 1,
        // RvKobetuMeisaihyo.
        if (menu >= 17 && menu <= 19 && (EditionKind == 1 || EditionKind == 2)) id = kKobetu[menu - 17];
        break;
    }
    case 3:
        if (menu >= 0 && menu < 16) id = medical ? kPage3Medical[menu] : kPage3[menu];
        break;
    case 4:
        if (menu >= 0 && menu <= 16) {
            char name[16];
            // Positions count from 0 but the names from 01: menu 0 gives RvUtiwake01, menu 16
            // gives RvUtiwake17. The buffer is local, so the name is copied to procId and returned
            // from here.
            std::snprintf(name, sizeof name, "RvUtiwake%02d", menu + 1);
            procId = name;
            return true;
        }
        if (menu == 19) id = "RvUtiwakeAll";
        break;
    default: break;
    }
    if (!id) {
        option.clear();
        return false;
    }
    procId = id;
    return true;
}

void PostProcess(platform::fb::Query& q)
{
    if (AccInf.DATATYPE == 1) {
        InsertBudgetGroups(q, Groups());
        InsertBudgetRules(q, kRules);
        // The flag follows the pattern of kRules, where income and profit lines carry true and
        // cost and loss lines false.
        for (const char* g : {"7100", "8100"}) SetBudgetThresholds(q, g, true);
        for (const char* g : {"7200", "8200"}) SetBudgetThresholds(q, g, false);
    }
    const bool medical = AccInf.DATATYPE == 3;
    // All positions are collected before the first insert, because the same query object is closed
    // and given new SQL for JOBCONTROL2.
    std::vector<std::pair<int, int>> positions;
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("SELECT LEVELNO,PAGENO,MENUNO FROM JOBCONTROL");
    q.SQL.Add("WHERE LEVELNO=:LEVELNO");
    q.SQL.Add("ORDER BY PAGENO,MENUNO");
    q.ParamByName("LEVELNO").SetInteger(medical ? 1200 : 200);
    for (q.ExecQuery(); !q.Eof(); q.Next())
        positions.emplace_back(q.FieldByName("PAGENO").AsInteger(), q.FieldByName("MENUNO").AsInteger());
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("INSERT INTO JOBCONTROL2(LEVELNO,PROC_ID,PROC_OPTION)");
    q.SQL.Add("VALUES(:LEVELNO,:PROC_ID,:PROC_OPTION)");
    for (const auto& [page, menu] : positions) {
        std::string procId, option;
        if (!MenuProcess(page, menu, medical, procId, option)) continue;
        // Rights are stored under level 200 even when they were read from level 1200; ResumeWork
        // counts that same level.
        q.ParamByName("LEVELNO").SetInteger(200);
        q.ParamByName("PROC_ID").SetString(procId);
        q.ParamByName("PROC_OPTION").SetString(option);
        q.ExecSQL();
    }
}

int ExecDbUpdateStep()
{
    // IryouKubun 1 takes files 3 and 4 where other data takes 1 and 2; file 7 leads both lists and
    // the declared order.
    const std::vector<int> chosen =
        AccInf.IryouKubun == 1 ? std::vector<int>{7, 3, 4, 5, 6} : std::vector<int>{7, 1, 2, 5, 6};
    return ExecCompanyStepThenWork(
        CompanyFileStep(8, 0, 2, TDbUpdateTemplate::StrictFiles, {7, 1, 2, 3, 4, 5, 6}, chosen), &PostProcess);
}

// The work is one transaction: corporate data without its evaluation rules,
// or other data without a right by program, never got it.
int ResumeWork()
{
    return ResumeCompanyWork(
        [](platform::fb::Query& q) {
            return AccInf.DATATYPE == 1 ? CompanyCount(q, {"SELECT COUNT(*) FROM TESVORA_YOJITU_HYOKARULE"}) == 0
                                        : CompanyCount(q, {"SELECT COUNT(*) FROM JOBCONTROL2 WHERE LEVELNO=200"}) == 0;
        },
        &PostProcess);
}

void SetDbUpdateListRec(TDbUpdateListRec& rec)
{
    rec.UpdateProc = &ExecDbUpdateStep;
    rec.ResumeProc = &ResumeWork;
}

}  // namespace r6UserDbUpdate802
