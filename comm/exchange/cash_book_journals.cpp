// The cash-journal step of the cash-book merge: each received cash journal
// is matched with its office partner and added, corrected, deleted or left
// as it is; every entry the merge does not take is named in the log.
#include "comm/exchange/cash_book_loader.h"

#include "comm/exchange/cash_book_common.h"
#include "comm/exchange/siwake_tax.h"
#include "db/common/string_utils.h"
#include "db/common/utils.h"
#include "platform/datetime.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

using platform::fb::Query;

// One received cash journal, with the fields the reconciliation reads.
struct TCashBookLoader::ReceivedEntry {
    // RESERVE1 points the other way on each side: in a received entry it refers to an office REC,
    // 0 for none, while in an office entry Link stores a received REC there. LINKREC is the REC of
    // the version this one corrected.
    int REC = 0, SWKNO = 0, DELFLG = 0, LINKREC = 0, RESERVE1 = 0;
    TDateTime HIZUKE = 0;
    int KESSAN = 0, DNUM = 0, SNUM = 0;
    // KCODE is the key into the received chart; USERCODE, joined from that chart, is the code
    // TakeBooking books under.
    std::string SCODE, KCODE, KGROUP, USERCODE, HCODE, BCODE, KNAME;
    std::string R_KGROUP, R_KCODE, R_USERCODE, R_HCODE, R_BCODE, R_KNAME;
    bool debitKnown = true, creditKnown = true;   // the account is in the received chart
    int TAXCODE = 0, R_TAXCODE = 0;
    Currency KINGAKU, ZEIGAKU;
    int ZEIRITUNO = 0, AUTCALCU = 0, TAXCALCU = 0, OLDRATE = 0;
    std::string TEKTEXT, TORTEXT, COMMENT, AO_COMMENT;
    int FUSEN1 = 0, FUSEN2 = 0;
};

// The office entry that matches a received one. With found false the numbers stay 0.
struct TCashBookLoader::Partner {
    bool found = false;
    // RESERVE2 holds the received LINKREC of the last link, which MergeCashJournals compares to
    // see whether a correction is newer.
    int REC = 0, SWKNO = 0, LINKREC = 0, RESERVE1 = 0, RESERVE2 = 0, DELFLG = 0;
    bool sharedNumber = false;   // another entry of the received data has the entry's number
};

// Classes A and B carry no office reference, so they are sought by the received REC that Link
// stored, first the entry's own and then those of its earlier versions. Classes C and D are sought
// by link key, then by entry number. The first hit wins. Office entries with DELFLG 1 count as
// partners too, so that a deletion is recognised and can be undone.
TCashBookLoader::Partner TCashBookLoader::FindPartner(const ReceivedEntry& e, int cls)
{
    Partner p;
    auto run = [&](const std::string& condition, const std::function<void(Query&)>& bind) {
        IBSQL1.Close();
        IBSQL1.SQL.Clear();
        // The GROUP BY matters: without a match it yields no row, so Eof answers the question,
        // where a bare COUNT would always return one. Only the first row is read.
        IBSQL1.SQL << "SELECT COUNT(REC) AS RECCNT,REC,SWKNO,LINKREC,RESERVE1,RESERVE2,DELFLG FROM SIWAKE" << condition
                   << "GROUP BY REC,SWKNO,LINKREC,RESERVE1,RESERVE2,DELFLG";
        if (bind) bind(IBSQL1);
        IBSQL1.ExecQuery();
        if (!IBSQL1.Eof()) {
            p.found = true;
            p.REC = IBSQL1.FieldByName("REC").AsInteger();
            p.SWKNO = IBSQL1.FieldByName("SWKNO").AsInteger();
            p.LINKREC = IBSQL1.FieldByName("LINKREC").AsInteger();
            p.RESERVE1 = IBSQL1.FieldByName("RESERVE1").AsInteger();
            p.RESERVE2 = IBSQL1.FieldByName("RESERVE2").AsInteger();
            p.DELFLG = IBSQL1.FieldByName("DELFLG").AsInteger();
        }
        IBSQL1.Close();
        return p.found;
    };
    if (cls == 'A' || cls == 'B') {
        if (run("WHERE (DELFLG IN (0,1)) AND (RESERVE1=:RESERVE1)",
                [&](Query& q) { q.ParamByName("RESERVE1").SetInteger(e.REC); }))
            return p;
        // The versions of the entry in the received data: itself and those its
        // corrections replaced (DELFLG 2). A live or deleted entry of the same
        // number is another entry, and the office entry linked to it not ours;
        // so are the versions that entry's corrections replaced (its LINKREC
        // chain), unless the entry's own chain holds them too.
        struct Version {
            int DELFLG, LINKREC;
        };
        std::map<int, Version> versions;
        cashbook::ResetQuery(ReceiveIBSQL2, {"SELECT REC,DELFLG,LINKREC FROM SIWAKE", "WHERE (TAISHAKU=1) AND (SWKNO=:SWKNO)"});
        ReceiveIBSQL2.ParamByName("SWKNO").SetInteger(e.SWKNO);
        for (ReceiveIBSQL2.ExecQuery(); !ReceiveIBSQL2.Eof(); ReceiveIBSQL2.Next())
            versions[ReceiveIBSQL2.FieldByName("REC").AsInteger()] = {ReceiveIBSQL2.FieldByName("DELFLG").AsInteger(),
                                                                      ReceiveIBSQL2.FieldByName("LINKREC").AsInteger()};
        ReceiveIBSQL2.Close();
        // The versions a chain of corrections replaced, walked back from a LINKREC.
        const auto replaced = [&](int linkrec, std::set<int>& into) {
            // Example: an entry with LINKREC 20, where 20 links to 10 and both have DELFLG 2,
            // collects 20 and 10. The walk ends at a REC that is not in the map, at a version that
            // was not replaced, or at one already collected, which also stops a circular chain.
            for (auto v = versions.find(linkrec); v != versions.end() && v->second.DELFLG == 2; v = versions.find(v->second.LINKREC))
                if (!into.insert(v->first).second) break;
        };
        std::set<int> own, others;
        replaced(e.LINKREC, own);
        // Gathers the chains of all other live or deleted entries under this number, so that their
        // versions can be left out below.
        for (const auto& [rec, v] : versions)
            if (rec != e.REC && v.DELFLG != 2) {
                p.sharedNumber = true;
                replaced(v.LINKREC, others);
            }
        std::string recs;
        for (const auto& [rec, v] : versions) {
            // Example: the entry is 30 with own chain {10}, another live entry 40 has chain {20},
            // and 15 is a replaced version in neither chain. 40 and 20 are skipped and the list
            // becomes "10,15,30".
            if (rec != e.REC && (v.DELFLG != 2 || (others.count(rec) && !own.count(rec)))) continue;
            recs += (recs.empty() ? "" : ",") + std::to_string(rec);
        }
        // An empty IN list is a syntax error in SQL, so -1 stands in for it. The RECs are part of
        // the text, so there is nothing to bind.
        run("WHERE (DELFLG IN (0,1)) AND (RESERVE1 IN (" + (recs.empty() ? std::string("-1") : recs) + "))", nullptr);
    } else {
        // LINKKEY is bound as text, so the number is converted. The same pair, with LINKKUB 10, is
        // written when a deleted entry is revived.
        if (run("WHERE (DELFLG IN (0,1)) AND (LINKKEY=:LINKKEY AND LINKKUB=:LINKKUB)", [&](Query& q) {
                q.ParamByName("LINKKEY").SetString(std::to_string(e.RESERVE1));
                q.ParamByName("LINKKUB").SetInteger(10);
            }))
            return p;
        // The subquery does not look at DELFLG, so it finds the number even when that REC has been
        // replaced since; the outer query then takes the live or deleted entry with that number.
        run("WHERE (DELFLG IN (0,1)) AND (TAISHAKU=1) AND (SWKNO=(SELECT SWKNO FROM SIWAKE WHERE REC=:REC))",
            [&](Query& q) { q.ParamByName("REC").SetInteger(e.RESERVE1); });
    }
    return p;
}

// Overwrites the booking in SwkRec but leaves REC, SWKREC and RESERVE1 alone. InitSiwakeRec or
// GetSiwake must therefore run first, because these fields decide which entry the following write
// and Link address.
void TCashBookLoader::TakeBooking(const ReceivedEntry& e)
{
    TSWKREC& r = SwkRec;
    r.HIZUKE = e.HIZUKE;
    r.KESSAN = e.KESSAN;
    r.DNUM = e.DNUM;
    r.SNUM = e.SNUM;
    r.SCODE = e.SCODE;
    r.L_KGROUP = e.KGROUP;
    r.L_KCODE = e.USERCODE;
    r.L_HCODE = e.HCODE;
    r.L_BCODE = e.BCODE;
    r.L_TAXCODE = e.TAXCODE;
    r.R_KGROUP = e.R_KGROUP;
    r.R_KCODE = e.R_USERCODE;
    r.R_HCODE = e.R_HCODE;
    r.R_BCODE = e.R_BCODE;
    r.R_TAXCODE = e.R_TAXCODE;
    r.KINGAKU = e.KINGAKU;
    r.ZEIGAKU = e.ZEIGAKU;
    r.ZEIRITUNO = e.ZEIRITUNO;
    r.AUTCALCU = e.AUTCALCU;
    r.TAXCALCU = e.TAXCALCU;
    r.OLDRATE = e.OLDRATE;
    r.TEKTEXT = e.TEKTEXT;
    r.TORTEXT = e.TORTEXT;
    r.FUSEN1 = e.FUSEN1;
    r.FUSEN2 = e.FUSEN2;
    r.COMMENT = e.COMMENT;
    r.AO_COMMENT = e.AO_COMMENT;
    r.MNUM = 0;
    // Names, tax splits and codes that may come from a loaded office entry are cleared, since they
    // would belong to its old accounts and amounts.
    r.L_KNAME.clear();
    r.L_HNAME.clear();
    r.L_BNAME.clear();
    r.R_KNAME.clear();
    r.R_HNAME.clear();
    r.R_BNAME.clear();
    r.L_NUK = r.L_ZEI = r.L_RIT = Currency();
    r.R_NUK = r.R_ZEI = r.R_RIT = Currency();
    r.L_SIKIN = r.R_SIKIN = 0;
    r.TEKCODE = r.TORCODE = 0;
    // The entry carries the time and operator of the merge, not those of the sender.
    r.RTIME = platform::Now();
    r.OPCODE = SystemDef.OpCode;
    r.L_RATEKEY = r.R_RATEKEY = e.OLDRATE;
}

// Works on the entry in SwkRec, which must have been loaded or written just before.
void TCashBookLoader::Link(const ReceivedEntry& e, const Partner& p)
{
    cashbook::ResetQuery(IBSQL2, {"UPDATE SIWAKE SET RESERVE1=:RESERVE1,RESERVE2=:RESERVE2", "WHERE (SWKREC=:SWKREC)"});
    // An existing link is kept. If the office entry was linked to received REC 10 and correction
    // 30 arrives, RESERVE1 stays 10 and only RESERVE2 moves on. This is why FindPartner also
    // searches for earlier versions.
    IBSQL2.ParamByName("RESERVE1").SetInteger(p.found && SwkRec.RESERVE1 > 0 ? SwkRec.RESERVE1 : e.REC);
    IBSQL2.ParamByName("RESERVE2").SetInteger(e.LINKREC);
    IBSQL2.ParamByName("SWKREC").SetInteger(SwkRec.SWKREC);
    IBSQL2.ExecQuery();
    IBSQL2.Close();
}

// The checks, the tax, the write and the link; the writer's result, or -1
// for a refusal by the checks (msg then holds the check's message).
int TCashBookLoader::WriteEntry(const ReceivedEntry& e, const Partner& p, std::string& msg)
{
    int code = 0;
    msg.clear();
    // A refusal comes before the tax and the write, so nothing has been stored.
    if (!SiwakeWrite.TestSiwake(SwkRec, code, msg)) return -1;
    CalcSwkTax(SwkRec);
    // Has to follow CalcSwkTax: TakeBooking set both L_RIT and R_RIT to zero, so any earlier the
    // test would hold for every entry.
    if (SwkRec.L_RIT == Currency() && SwkRec.R_RIT == Currency()) SwkRec.TAXCALCU = 2;
    SwkRec.LOCALFLG = 10;
    const int result = SiwakeWrite.PutSiwake(SwkRec);
    // Only a written entry is linked. -2 has its own message; any other negative result is
    // reported as a deleted entry.
    if (result >= 0) Link(e, p);
    else msg = result == -2 ? "訂正する仕訳は既に訂正されています。" : "訂正する仕訳は削除されています。";
    return result;
}

// Counts the refusal as well as logging it, so each refusal has to pass through here. The -1
// prints a dash for the number, as no office entry was written.
void TCashBookLoader::NotTaken(Byte kind, int code, const ReceivedEntry& e, const std::string& reason)
{
    ++notTaken_;
    AddLog(kind, code, EntryLogText(e, -1, reason));
}

std::string TCashBookLoader::EntryLogText(const ReceivedEntry& e, int number, const std::string& text) const
{
    // Names the side that is not cash. When neither side is, which a correction can bring, the
    // debit account is named.
    const std::string counter = e.KCODE != cashbook::CashCode() ? e.KNAME : e.R_KNAME;
    std::string tek = TrimFullWidth(e.TEKTEXT);
    if (tek.empty()) tek = "－";
    const std::string date = platform::FormatDateTime("yyyy/mm/dd", e.HIZUKE);
    const std::string amount = FormatThousands(e.KINGAKU.TruncYen());
    if (number < 0)
        return cashbook::Fmt("(仕訳番号:-  日付:%s 相手科目:%s 摘要:%s 金額:%s) %s", {date, counter, tek, amount, text});
    return cashbook::Fmt("(仕訳番号:%d 日付:%s 相手科目:%s 摘要:%s 金額:%s) %s",
               {std::to_string(number), date, counter, tek, amount, text});
}

// Reads the received entries into memory, then takes them one at a time: classify, find the
// partner, and add, correct, delete or skip. SwkRec is the shared work record, so within each turn
// its load, TakeBooking, the write and Link must keep their order.
void TCashBookLoader::MergeCashJournals()
{
    Guarded("「現金仕訳の取り込み」に失敗しました。 ", [&] {
        SiwakeWrite.ImportWording = 1;
        SiwakeWrite.OwnTransaction = false;
        SiwakeWrite.SetSisetuCode(SystemDef.SisetuCode);

        std::vector<ReceivedEntry> entries;
        // The LEFT JOINs keep entries whose account is missing from the chart, so that they are
        // refused with a log line instead of vanishing. LINKREC>0 also brings corrections that no
        // longer touch cash, whose office partner may still do so.
        cashbook::ResetQuery(ReceiveIBSQL1, {"SELECT SWK.*,K1.USERCODE AS USERCODE,K2.USERCODE AS R_USERCODE FROM SIWAKE SWK",
                              "LEFT JOIN KAMOKUMST K1 ON(SWK.KCODE=K1.KCODE)",
                              "LEFT JOIN KAMOKUMST K2 ON(SWK.R_KCODE=K2.KCODE)",
                              "WHERE (SWK.DELFLG IN (0,1)) AND (SWK.TAISHAKU=1) AND ((SWK.KCODE=:KCODE OR "
                              "SWK.R_KCODE=:R_KCODE) OR (SWK.LINKREC>0))",
                              "ORDER BY SWK.HIZUKE,SWK.KESSAN,SWK.SWKNO"});
        ReceiveIBSQL1.ParamByName("KCODE").SetString(cashbook::CashCode());
        ReceiveIBSQL1.ParamByName("R_KCODE").SetString(cashbook::CashCode());
        for (ReceiveIBSQL1.ExecQuery(); !ReceiveIBSQL1.Eof(); ReceiveIBSQL1.Next()) {
            Query& q = ReceiveIBSQL1;
            auto S = [&](const char* n) { return q.FieldByName(n).AsString(); };
            auto I = [&](const char* n) { return q.FieldByName(n).AsInteger(); };
            ReceivedEntry e;
            e.REC = I("REC");
            e.SWKNO = I("SWKNO");
            e.DELFLG = I("DELFLG");
            e.LINKREC = I("LINKREC");
            e.RESERVE1 = I("RESERVE1");
            e.HIZUKE = q.FieldByName("HIZUKE").AsDateTime();
            e.KESSAN = I("KESSAN");
            e.DNUM = I("DNUM");
            e.SNUM = I("SNUM");
            e.SCODE = S("SCODE");
            e.KCODE = S("KCODE");
            e.KGROUP = S("KGROUP");
            e.USERCODE = S("USERCODE");
            e.HCODE = S("HCODE");
            e.BCODE = S("BCODE");
            e.KNAME = S("KNAME");
            e.TAXCODE = I("TAXCODE");
            e.R_KGROUP = S("R_KGROUP");
            e.R_KCODE = S("R_KCODE");
            e.R_USERCODE = S("R_USERCODE");
            e.R_HCODE = S("R_HCODE");
            e.R_BCODE = S("R_BCODE");
            e.R_KNAME = S("R_KNAME");
            e.R_TAXCODE = I("R_TAXCODE");
            e.KINGAKU = q.FieldByName("KINGAKU").AsCurrency();
            e.ZEIGAKU = q.FieldByName("ZEIGAKU").AsCurrency();
            e.ZEIRITUNO = I("ZEIRITUNO");
            e.AUTCALCU = I("AUTCALCU");
            e.TAXCALCU = I("TAXCALCU");
            e.OLDRATE = I("OLDRATE");
            e.TEKTEXT = S("TEKTEXT");
            e.TORTEXT = S("TORTEXT");
            e.COMMENT = S("COMMENT");
            e.AO_COMMENT = S("AO_COMMENT");
            e.FUSEN1 = I("FUSEN1");
            e.FUSEN2 = I("FUSEN2");
            // The join leaves USERCODE NULL when the chart has no such account.
            e.debitKnown = !q.FieldByName("USERCODE").IsNull();
            e.creditKnown = !q.FieldByName("R_USERCODE").IsNull();
            entries.push_back(std::move(e));
        }
        ReceiveIBSQL1.Close();

        std::set<int> numbersSeen;   // entry numbers of the received entries gone through
        for (const ReceivedEntry& e : entries) {
            // True from the second entry with the same number on; the first one is not reported as
            // a clash.
            const bool numberSeen = !numbersSeen.insert(e.SWKNO).second;
            if (e.SCODE != SiwakeWrite.SisetuCode) SiwakeWrite.SetSisetuCode(e.SCODE);
            // A and B have no office reference, C and D have one; A and C are live, B and D
            // deleted. The query admits only DELFLG 0 and 1, so just a negative RESERVE1 is left
            // without a class.
            int cls = 0;
            if (e.DELFLG == 0 && e.RESERVE1 == 0) cls = 'A';
            else if (e.DELFLG == 1 && e.RESERVE1 == 0) cls = 'B';
            else if (e.DELFLG == 0 && e.RESERVE1 > 0) cls = 'C';
            else if (e.DELFLG == 1 && e.RESERVE1 > 0) cls = 'D';
            if (cls == 0) {
                NotTaken(2, 14, e, "連携情報が正しくないため、取り込みませんでした。");
                continue;
            }
            const Partner p = FindPartner(e, cls);

            if (cls == 'A' || cls == 'C') {
                SiwakeWrite.InitSiwakeRec(SwkRec, 0, 0);
                // Only a correction can replace an existing partner. It does so if either side
                // lacks a reference or its LINKREC is above the one last linked: with RESERVE2 at
                // 10, LINKREC 20 is newer, but sending 20 again once it is linked is not.
                const bool newer = p.found && e.LINKREC > 0 &&
                                   (p.RESERVE1 == 0 || e.RESERVE1 == 0 || p.RESERVE2 < e.LINKREC);
                if (p.found && !newer) {
                    // The office version stands. If it was never linked, only the link is added,
                    // and SwkRec is loaded first because Link reads it.
                    if (p.RESERVE1 == 0) {
                        SiwakeWrite.GetSiwake(SwkRec, p.REC);
                        Link(e, p);
                    }
                    continue;
                }
                // An account the received chart lacks cannot be booked.
                if (!e.debitKnown || !e.creditKnown) {
                    // When both accounts are missing, only the debit one is named.
                    const bool debit = !e.debitKnown;
                    NotTaken(3, -111, e,
                             cashbook::Fmt("受信データの科目に%sの科目コード(%s)が見つかりません。",
                                           {debit ? "借方" : "貸方", debit ? e.KCODE : e.R_KCODE}));
                    continue;
                }
                // A newer correction overrides a deletion made in the office.
                const bool revived = p.found && p.DELFLG == 1;
                if (p.found) {
                    SiwakeWrite.GetSiwake(SwkRec, p.REC);
                    if (revived) {
                        SiwakeWrite.RestoreSiwake(SwkRec.SWKREC);
                        // Writes the pair that FindPartner looks up for classes C and D.
                        cashbook::ResetQuery(IBSQL2, {"UPDATE SIWAKE SET LINKKEY=:LINKKEY,LINKKUB=:LINKKUB", "WHERE (SWKREC=:SWKREC)"});
                        IBSQL2.ParamByName("LINKKEY").SetString(std::to_string(e.RESERVE1));
                        IBSQL2.ParamByName("LINKKUB").SetInteger(10);
                        IBSQL2.ParamByName("SWKREC").SetInteger(SwkRec.SWKREC);
                        IBSQL2.ExecQuery();
                        IBSQL2.Close();
                        // Restore and update changed the stored row, so SwkRec is read again
                        // before the booking goes over it.
                        SiwakeWrite.GetSiwake(SwkRec, p.REC);
                    }
                }
                TakeBooking(e);
                // TakeBooking leaves REC alone, so a difference after the write comes from the
                // write itself.
                const int recBefore = SwkRec.REC;
                std::string msg;
                const int result = WriteEntry(e, p, msg);
                // A result of 0 with an unchanged REC and no revival is not logged. The number
                // clash is logged only for a positive result: if two received entries share number
                // 5 and neither has a partner, the first is booked silently and the second is
                // named.
                if (result == 0 && (revived || SwkRec.REC != recBefore))
                    AddLog(2, 11, EntryLogText(e, SwkRec.SWKREC, "受信データの訂正仕訳が優先されました。"));
                else if (result < 0)
                    NotTaken(3, -111, e, msg);
                else if (result > 0 && p.sharedNumber && numberSeen)
                    AddLog(2, 13,
                           EntryLogText(e, SwkRec.SWKREC,
                                        cashbook::Fmt("受信データの仕訳番号(%d)が他の仕訳と重なっていたため、別の仕訳として取り込みました。",
                                                      {std::to_string(e.SWKNO)})));
            } else {
                // Without a live partner there is nothing to delete, so a deletion sent twice
                // passes silently.
                if (!p.found || p.DELFLG != 0) continue;
                SiwakeWrite.InitSiwakeRec(SwkRec, 0, 0);
                SiwakeWrite.GetSiwake(SwkRec, p.REC);
                // A deletion passes the lock checks of a write, on the stored entry.
                int code = 0;
                std::string msg;
                if (!SiwakeWrite.TestDelete(SwkRec, code, msg)) {
                    NotTaken(3, -111, e, msg);
                    continue;
                }
                // Has to follow TestDelete, which must see the office's booking and not the
                // received one. SWKREC is unchanged, so DeleteSiwake and Link still address the
                // partner.
                TakeBooking(e);
                SiwakeWrite.DeleteSiwake(SwkRec.SWKREC);
                Link(e, p);
                AddLog(2, 12, EntryLogText(e, SwkRec.SWKREC, "受信データの削除仕訳が優先されました。"));
            }
        }
    });
}
