// Company step 3.0.6: more default accounts for medical data. Before the
// script: the account count chooses the file, the tax and sundry accounts of
// medical data lose their sub-account mark, and converted data gets its
// opening balances into the past-year slot before the start month.
#include "dbupdate/company_file_steps.h"

#include "db/common/accrecord.h"
#include "platform/firebird/query.h"

#include <string>
#include <tuple>
#include <vector>

namespace r6UserDbUpdate306 {

namespace {

// The past-year slot that holds the balance before start month m.
int SlotBeforeStart(int month)
{
    static const int kSlots[] = {0, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
    return month >= 1 && month <= 12 ? kSlots[month] : 0;
}

void RepairOpeningBalances(platform::fb::Query& q)
{
    struct Row {
        std::string s, k, h, b;
        Currency kaisizan;
    };
    std::vector<Row> rows;
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("SELECT SZ.SCODE,SZ.KCODE,SZ.HCODE,SZ.BCODE,SZ.KAISIZAN,KM.BPFLG FROM KAMOKU_SZ SZ");
    q.SQL.Add("JOIN KAMOKUMST KM ON KM.KCODE=SZ.KCODE");
    q.SQL.Add("ORDER BY KM.GROUPM0,SZ.SCODE,SZ.KCODE,SZ.HCODE,SZ.BCODE");
    const bool owner = AccInf.DATATYPE == 2 && AccInf.KAISINO == 1;
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        const std::string bp = q.Fields(5).AsString();
        if (bp != "B" && bp != "P") continue;
        if (bp == "P" && AccInf.KAISINO == 1) break;
        const std::string k = q.Fields(1).AsString();
        if (owner && !k.empty() &&
            (k == AccInf.SysKamokuCode[5] || k == AccInf.SysKamokuCode[6] || k == AccInf.SysKamokuCode[7]))
            continue;
        rows.push_back({q.Fields(0).AsString(), k, q.Fields(2).AsString(), q.Fields(3).AsString(),
                        q.Fields(4).AsCurrency()});
    }
    q.Close();
    q.SQL.Clear();
    // A missing slot row is made, so no balance is lost.
    q.SQL.Add("UPDATE OR INSERT INTO KAMOKU_PZ(SCODE,KCODE,HCODE,BCODE,MNUM,NUKIZAN,ZEIGAKU)");
    q.SQL.Add("VALUES(:SCODE,:KCODE,:HCODE,:BCODE,:MNUM,:NUKIZAN,0) MATCHING(SCODE,KCODE,HCODE,BCODE,MNUM)");
    const int slot = SlotBeforeStart(AccInf.KAISINO);
    for (const auto& r : rows) {
        q.ParamByName("SCODE").SetString(r.s);
        q.ParamByName("KCODE").SetString(r.k);
        q.ParamByName("HCODE").SetString(r.h);
        q.ParamByName("BCODE").SetString(r.b);
        q.ParamByName("MNUM").SetInteger(slot);
        q.ParamByName("NUKIZAN").SetCurrency(r.kaisizan);
        q.ExecSQL();
    }
}

}  // namespace

int ExecDbUpdateStep()
{
    int choice = 0;
    const int worked = RunDbUpdateDirectWork(1, [&](platform::fb::Query& q) {
        if (AccInf.IryouKubun == 1) {
            const int count = CompanyCount(q, {"SELECT COUNT(*) FROM KAMOKUMST"});
            choice = count == 377 ? 1 : count == 567 ? 2 : 0;
            q.SQL.Clear();
            q.SQL.Add("UPDATE KAMOKUMST SET HOJOSW='×' WHERE KCODE IN (SELECT KCODE FROM ACCDEF2 WHERE KNAME IN");
            q.SQL.Add("('仮払消費税','仮受消費税','前期繰越利益','諸口'))");
            q.ExecSQL();
        }
        if (AccInf.CONVERT == 1) RepairOpeningBalances(q);
    });
    if (worked != kDbUpdateDone) return worked;
    const std::vector<int> chosen = choice == 1 ? std::vector<int>{1} : choice == 2 ? std::vector<int>{2} : std::vector<int>{};
    return ExecDbUpdateScript(CompanyFileStep(3, 0, 6, TDbUpdateTemplate::LateFiles, {1, 2}, chosen));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate306
