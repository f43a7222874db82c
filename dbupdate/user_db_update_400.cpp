// Company step 4.0.0: the data format of generation 12 and faster past-year
// totals. After the files: the sundry account's sub-account mark, the
// cash-flow lines of medical data renumbered for the exchange-difference
// line, the merge settings of the cash-book product, and the branch and
// department counters.
#include "dbupdate/company_file_steps.h"

#include "db/common/accrecord.h"

namespace r6UserDbUpdate400 {

namespace {

// Kind 1 and kind 0 of the medical cash-flow statement: orders of the moved
// lines (groups 60, 50, 40) and the new line's record and order.
struct CashFlowKind {
    int kind;
    int order70, order60, order50;
    int newRec, newOrder;
};

void AppendCashFlowRenumbering(std::vector<std::string>& sql)
{
    for (const CashFlowKind& k : {CashFlowKind{1, 41, 40, 39, 43, 38}, CashFlowKind{0, 39, 38, 37, 89, 36}}) {
        const std::string kind = std::to_string(k.kind);
        auto move = [&](int from, int to, int order, const char* name) {
            sql.push_back("UPDATE CASHFMST SET CM_GROUP=" + std::to_string(to) + ",CM_ORDER=" + std::to_string(order) +
                          ",CM_NAME1='" + name + "'");
            sql.push_back("WHERE CM_KIND=" + kind + " AND CM_GROUP=" + std::to_string(from) + ";");
        };
        move(60, 70, k.order70, "Ⅶ　現金及び現金同等物の期末残高");
        move(50, 60, k.order60, "Ⅵ　現金及び現金同等物の期首残高");
        move(40, 50, k.order50, "Ⅴ　現金及び現金同等物の増加額");
        sql.push_back("INSERT INTO CASHFMST(CM_REC,CM_JIGYOU,CM_KIND,CM_GROUP,CM_ORDER,CM_DEL,CM_MKU,CM_MARGIN,CM_NAME1,"
                      "CM_HOSEI)");
        sql.push_back("VALUES(" + std::to_string(k.newRec) + ",15," + kind + ",40," + std::to_string(k.newOrder) +
                      ",1,1,0,'Ⅳ　現金及び現金同等物に係る換算差額',0);");
    }
}

}  // namespace

TDbUpdateStep BuildStep()
{
    const bool medical = AccInf.IryouKubun == 1;
    TDbUpdateStep step = CompanyFileStep(4, 0, 0, TDbUpdateTemplate::LateFiles, CompanyUpRange(1, 9),
                                         medical ? std::vector<int>{1, 4, 5, 6, 9} : std::vector<int>{1, 2, 3, 6, 7, 8});
    auto& sql = step.AfterFilesSql;
    const std::string c = SqlQuoted(AccInf.SysKamokuCode[3]);   // 諸口
    sql.push_back("UPDATE KAMOKUMST SET HOJOSW=CASE WHEN (SELECT COUNT(*) FROM HOJOMST WHERE (KCODE='" + c +
                  "' AND HCODE<>''))=0 THEN '－' ELSE '○' END");
    sql.push_back("WHERE (KCODE='" + c + "') AND (HOJOSW='×');");
    if (medical) AppendCashFlowRenumbering(sql);
    if (RunMode == 3) {
        sql.push_back("DELETE FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ区分';");
        sql.push_back("DELETE FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ数';");
    }
    if (AccInf.SITEN > 0) sql.push_back("UPDATE ACCDEF5 SET NUM1=0 WHERE (SCODE='');");
    if (AccInf.BUMON > 0) sql.push_back("UPDATE ACCDEF5 SET NUM1=0 WHERE (BCODE='');");
    sql.push_back("COMMIT;");
    return step;
}

int ExecDbUpdateStep() { return ExecDbUpdateScript(BuildStep()); }

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate400
