/*
 * Reads, checks, writes, deletes and restores journal entries in the company database. A record is
 * filled by InitSiwakeRec or GetSiwake, checked by TestSiwake and stored by PutSiwake; the check
 * is more than a gate, since it also fills in the period cell, account groups and names that the
 * write then stores. Setting OwnTransaction lets the next guarded call or write begin and end the
 * transaction itself, and that call uses the flag up. The shared query q_ serves the reads, the
 * checks, deletion and restoring, while insQ_ and updQ_ keep the statement texts of the two kinds
 * of write.
 */
#include "comm/exchange/siwake_write.h"

#include "db/common/dates.h"
#include "db/common/string_utils.h"
#include "db/common/utils.h"
#include "db/common/versions.h"
#include "db/data_module.h"
#include "db/fb_error_handler.h"
#include "tax/core/tax_codes.h"
#include "tax/core/zeiritu.h"

#include <chrono>
#include <thread>

using platform::fb::FbError;
using platform::fb::Query;

namespace {

const Currency kOneYen = Currency::FromYen(1);

// Rows another transaction holds: the lock conflict of a no-wait transaction,
// and the update conflict (with its deadlock code) that Firebird 3 reports for
// a row a concurrent transaction has changed.
constexpr std::int64_t kIscDeadlock = 335544336;
constexpr std::int64_t kIscUpdateConflict = 335544451;
bool IsLockConflict(const FbError& e)
{
    return e.HasStatus(platform::fb::kIscLockConflict) || e.HasStatus(kIscUpdateConflict) ||
           e.HasStatus(kIscDeadlock);
}
// Largest amount TestSiwake accepts; exactly 9,999,999,999 yen still passes because the comparison
// is strict.
const Currency kMaxAmount = Currency::FromYen(9999999999LL);

std::string Trimmed(const std::string& s) { return TrimFullWidth(s); }

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty()) return text;
    // The search resumes behind the inserted text, so a replacement that itself contains the
    // searched word is not replaced again without end.
    for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
    return text;
}

// The period cell of an entry date: the month cells, with a settlement entry
// in a quarter's last month on the quarter's settlement cell and one on the
// year's last day on 16; -1 outside the year.
int EntryKikanNo(int sime, int kessan, TDateTime kishu, TDateTime kimatu, TDateTime date)
{
    // The year's last day is decided before any month is counted. An ordinary entry on that date
    // goes on to get its month cell.
    if (kessan == 1 && date == kimatu) return 16;
    const int g = CountClosingMonths(sime, kishu, date);
    if (g < 0 || g > 11) return -1;
    const int settle = (kessan == 1 && g % 3 == 2) ? 1 : 0;
    // Each quarter takes three month cells and one settlement cell, hence the added g / 3. Index 2
    // gives cell 3, or 4 for a settlement entry; index 3 gives 3 + 1 + 1 = 5; index 11 gives 15,
    // or 16 for settlement. In a month that does not end a quarter the settlement flag changes
    // nothing.
    return settle + g + 1 + g / 3;
}

void SetText(Query& q, const char* name, const std::string& v) { q.ParamByName(name).SetString(v); }
void SetInt(Query& q, const char* name, int v) { q.ParamByName(name).SetInteger(v); }
void SetMoney(Query& q, const char* name, Currency v) { q.ParamByName(name).SetCurrency(v); }
void SetStamp(Query& q, const char* name, TDateTime v)
{
    // Zero stands for no date and is stored as NULL, not as day zero of the date type.
    if (v == 0) q.ParamByName(name).SetNull();
    else q.ParamByName(name).SetDateTime(v);
}

// Argument list shared by both stored procedures. The arguments are positional, so their order
// must match the procedures' declarations, and each name needs its binding in BindWriteParams.
const char* const kWriteParams =
    ":HIZUKE,:MNUM,:KESSAN,:SDAYNUM,:MDAYNUM,:DNUM,:SNUM,:SCODE,:L_KGROUP,:L_KCODE,:L_HCODE,:L_BCODE,:L_KNAME,"
    ":L_HNAME,:L_BNAME,:L_TAXCODE,:L_TAXUH,:L_TAXDC,:L_NUK,:L_ZEI,:L_RIT,:L_SIKIN,:R_KGROUP,:R_KCODE,:R_HCODE,"
    ":R_BCODE,:R_KNAME,:R_HNAME,:R_BNAME,:R_TAXCODE,:R_TAXUH,:R_TAXDC,:R_NUK,:R_ZEI,:R_RIT,:R_SIKIN,:KINGAKU,"
    ":ZEIGAKU,:ZEIRITUNO,:AUTCALCU,:TAXCALCU,:OLDRATE,:TEKCODE,:TEKTEXT,:TORCODE,:TORTEXT, :FUSEN1,:FUSEN2,"
    ":FUSEN3,:FUSEN4,:FUSEN5,:CTIME,:COMMENT,:AO_COMMENT,:LINKKEY,:LINKKUB,:LINKREC,:LOCALFLG,:Reserve1,"
    ":Reserve2,:OPNCODE";

// Binds the arguments common to insert and update; CallWrite adds the four keys that the update
// takes in front. The account codes bound here are the user codes the record carries, not the
// internal KCODE.
void BindWriteParams(Query& q, const TSWKREC& r)
{
    q.ParamByName("HIZUKE").SetDate(platform::DateOf(r.HIZUKE));
    SetInt(q, "MNUM", r.MNUM);
    SetInt(q, "KESSAN", r.KESSAN);
    SetInt(q, "SDAYNUM", r.SDAYNUM);
    SetInt(q, "MDAYNUM", r.MDAYNUM);
    SetInt(q, "DNUM", r.DNUM);
    SetInt(q, "SNUM", r.SNUM);
    SetText(q, "SCODE", r.SCODE);
    SetText(q, "L_KGROUP", r.L_KGROUP);
    SetText(q, "L_KCODE", r.L_KCODE);
    SetText(q, "L_HCODE", r.L_HCODE);
    SetText(q, "L_BCODE", r.L_BCODE);
    SetText(q, "L_KNAME", r.L_KNAME);
    SetText(q, "L_HNAME", r.L_HNAME);
    SetText(q, "L_BNAME", r.L_BNAME);
    SetInt(q, "L_TAXCODE", r.L_TAXCODE);
    SetInt(q, "L_TAXUH", r.L_TAXUH);
    SetInt(q, "L_TAXDC", r.L_TAXDC);
    SetMoney(q, "L_NUK", r.L_NUK);
    SetMoney(q, "L_ZEI", r.L_ZEI);
    SetMoney(q, "L_RIT", r.L_RIT);
    SetInt(q, "L_SIKIN", r.L_SIKIN);
    SetText(q, "R_KGROUP", r.R_KGROUP);
    SetText(q, "R_KCODE", r.R_KCODE);
    SetText(q, "R_HCODE", r.R_HCODE);
    SetText(q, "R_BCODE", r.R_BCODE);
    SetText(q, "R_KNAME", r.R_KNAME);
    SetText(q, "R_HNAME", r.R_HNAME);
    SetText(q, "R_BNAME", r.R_BNAME);
    SetInt(q, "R_TAXCODE", r.R_TAXCODE);
    SetInt(q, "R_TAXUH", r.R_TAXUH);
    SetInt(q, "R_TAXDC", r.R_TAXDC);
    SetMoney(q, "R_NUK", r.R_NUK);
    SetMoney(q, "R_ZEI", r.R_ZEI);
    SetMoney(q, "R_RIT", r.R_RIT);
    SetInt(q, "R_SIKIN", r.R_SIKIN);
    SetMoney(q, "KINGAKU", r.KINGAKU);
    SetMoney(q, "ZEIGAKU", r.ZEIGAKU);
    SetInt(q, "ZEIRITUNO", r.ZEIRITUNO);
    SetInt(q, "AUTCALCU", r.AUTCALCU);
    SetInt(q, "TAXCALCU", r.TAXCALCU);
    SetInt(q, "OLDRATE", r.OLDRATE);
    SetInt(q, "TEKCODE", r.TEKCODE);
    SetText(q, "TEKTEXT", r.TEKTEXT);
    SetInt(q, "TORCODE", r.TORCODE);
    SetText(q, "TORTEXT", r.TORTEXT);
    SetInt(q, "FUSEN1", r.FUSEN1);
    SetInt(q, "FUSEN2", r.FUSEN2);
    SetInt(q, "FUSEN3", r.FUSEN3);
    SetInt(q, "FUSEN4", r.FUSEN4);
    SetInt(q, "FUSEN5", r.FUSEN5);
    SetStamp(q, "CTIME", r.CTIME);
    SetText(q, "COMMENT", r.COMMENT);
    SetText(q, "AO_COMMENT", r.AO_COMMENT);
    SetText(q, "LINKKEY", r.LINKKEY);
    SetInt(q, "LINKKUB", r.LINKKUB);
    SetInt(q, "LINKREC", r.LINKREC);
    SetInt(q, "LOCALFLG", r.LOCALFLG);
    SetInt(q, "Reserve1", r.RESERVE1);
    SetInt(q, "Reserve2", r.RESERVE2);
    // The current operator is recorded, not the OPCODE held in the record, which may have been
    // read from an earlier save.
    SetInt(q, "OPNCODE", SystemDef.OpCode);
}

bool SitRecOutput()
{
    // True from data version 6.1 on: 5.9 and 6.0 give false, 6.1 and 7.0 give true. CallWrite asks
    // for NEWSITREC only then and selects a constant 0 otherwise.
    return !(AccInf.DataVerMajor < 6 || (AccInf.DataVerMajor == 6 && AccInf.DataVerMinor1 == 0));
}

}  // namespace

TSiwakeWrite::TSiwakeWrite() : TSiwakeWrite(DM ? &DM->IBDatabaseDAT : nullptr) {}

TSiwakeWrite::TSiwakeWrite(platform::fb::Database* db) : db_(db), q_(db), insQ_(db), updQ_(db)
{
    // Default pause between lock retries. It ignores the attempt number it is given; a replacement
    // may use it, and an empty function means no pause.
    LockRetryWait = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
}

// All three queries follow the same transaction, so a check and the write after it work on the
// same state; tr_ is kept for BeginOwn and EndOwn.
void TSiwakeWrite::SetTransaction(platform::fb::Transaction* transaction)
{
    tr_ = transaction;
    q_.SetTransaction(transaction);
    insQ_.SetTransaction(transaction);
    updQ_.SetTransaction(transaction);
}

// The flag is cleared before the transaction starts, so it covers one call and must be set again
// for the next. A transaction already running is joined, not restarted, but with the flag set
// EndOwn will end that one too.
bool TSiwakeWrite::BeginOwn()
{
    const bool own = OwnTransaction;
    OwnTransaction = false;
    if (own && tr_ && !tr_->InTransaction()) tr_->StartTransaction();
    return own;
}

void TSiwakeWrite::EndOwn(bool own, bool commit)
{
    if (!own || !tr_ || !tr_->InTransaction()) return;
    if (commit) tr_->Commit();
    else tr_->Rollback();
}

// Runs a body and maps its outcome to the transaction: a normal return commits an own transaction,
// even if the body returned false, and a database error rolls it back and is thrown on. A body
// closes q_ itself on success; after a database error it is closed here.
template <typename Body>
auto TSiwakeWrite::Guarded(const char* where, const char* message, Body&& body) -> decltype(body())
{
    const bool own = BeginOwn();
    try {
        auto result = body();
        EndOwn(own, true);
        return result;
    } catch (const FbError& e) {
        q_.Close();
        HandleFbAccessError(e, where, message, false);
        EndOwn(own, false);
        throw;
    }
}

// Resets rec entirely, so values set before the call are lost.
void TSiwakeWrite::InitSiwakeRec(TSWKREC& rec, int kessan, TDateTime date) const
{
    rec = TSWKREC();
    rec.PCNAME = SystemDef.ComputerName;
    rec.TAISHAKU = 1;
    rec.HIZUKE = date;
    rec.KESSAN = kessan;
    rec.L_TAXCODE = rec.R_TAXCODE = 910;
    rec.RTIME = platform::Now();
    rec.OPCODE = SystemDef.OpCode;
    const int key = GetValidZeiRituKey(0, date);
    // The record's key and both side keys start out equal, so a new entry passes the rate
    // comparison of TestSiwake until one side's key is changed.
    rec.OLDRATE = rec.L_RATEKEY = rec.R_RATEKEY = key;
}

void TSiwakeWrite::GetSiwake(TSWKREC& rec, int recNo)
{
    // The defaults come first: if no row has this REC, the caller gets a default entry dated today
    // and no error.
    InitSiwakeRec(rec, 0, platform::Today());
    Guarded("TSiwakeWrite.GetSiwake", "仕訳の読み込みに失敗しました。", [&] {
        q_.Close();
        q_.SQL.Clear();
        // Both accounts come in through inner joins, so an entry whose debit or credit account is
        // absent from KAMOKUMST counts as not found.
        q_.SQL << "SELECT S.REC,S.SWKREC,S.SWKNO,S.DELFLG,S.TAISHAKU,S.HIZUKE,S.MNUM,S.KESSAN,S.DNUM,S.SNUM,S.SDAYNUM,"
                  "S.MDAYNUM,S.SCODE,S.SITREC,"
               << "S.KGROUP,S.KCODE,K1.USERCODE,S.HCODE,S.BCODE,S.KNAME,S.HNAME,S.BNAME,S.TAXCODE,S.TAXUH,S.TAXDC,S.NUK,"
                  "S.ZEI,S.RIT,S.SIKIN,"
               << "S.R_KGROUP,S.R_KCODE,K2.USERCODE AS R_USERCODE,S.R_HCODE,S.R_BCODE,S.R_KNAME,S.R_HNAME,S.R_BNAME,"
                  "S.R_TAXCODE,S.R_TAXUH,S.R_TAXDC,S.R_NUK,S.R_ZEI,S.R_RIT,S.R_SIKIN,"
               << "S.KINGAKU,S.ZEIGAKU,S.ZEIRITUNO,S.AUTCALCU,S.TAXCALCU,S.OLDRATE,S.TEKCODE,S.TEKTEXT,S.TORCODE,"
                  "S.TORTEXT,S.FUSEN1,S.FUSEN2,S.FUSEN3,S.FUSEN4,S.FUSEN5,S.CTIME,S.COMMENT,S.AO_COMMENT,"
               << "S.LINKKEY,S.LINKKUB,S.LINKREC,S.LOCALFLG,S.RESERVE1,S.RESERVE2,S.RTIME,S.OPCODE,"
               << "NULL AS SHONIN_HIZUKE,0 AS SHONIN_OPCODE, '' AS SHONIN_NAME"
               << "FROM SIWAKE S"
               << "INNER JOIN KAMOKUMST K1 ON (S.KCODE = K1.KCODE)"
               << "INNER JOIN KAMOKUMST K2 ON (S.R_KCODE = K2.KCODE)"
               << "WHERE S.REC=:REC";
        q_.ParamByName("REC").SetInteger(recNo);
        q_.ExecQuery();
        if (!q_.Eof()) {
            auto I = [&](const char* n) { return q_.FieldByName(n).AsInteger(); };
            auto S = [&](const char* n) { return q_.FieldByName(n).AsString(); };
            auto M = [&](const char* n) { return q_.FieldByName(n).AsCurrency(); };
            auto D = [&](const char* n) { return q_.FieldByName(n).AsDateTime(); };
            rec.REC = I("REC");
            rec.SWKREC = I("SWKREC");
            rec.SWKNO = I("SWKNO");
            rec.DELFLG = I("DELFLG");
            rec.TAISHAKU = I("TAISHAKU");
            rec.HIZUKE = D("HIZUKE");
            rec.MNUM = I("MNUM");
            rec.KESSAN = I("KESSAN");
            rec.DNUM = I("DNUM");
            rec.SNUM = I("SNUM");
            rec.SDAYNUM = I("SDAYNUM");
            rec.MDAYNUM = I("MDAYNUM");
            rec.SCODE = S("SCODE");
            rec.SITREC = I("SITREC");
            rec.L_KGROUP = S("KGROUP");
            // The record carries the user code joined from KAMOKUMST, while the table row holds
            // the internal KCODE. TestSide looks accounts up by this user code.
            rec.L_KCODE = S("USERCODE");
            rec.L_HCODE = S("HCODE");
            rec.L_BCODE = S("BCODE");
            rec.L_KNAME = S("KNAME");
            rec.L_HNAME = S("HNAME");
            rec.L_BNAME = S("BNAME");
            rec.L_TAXCODE = I("TAXCODE");
            rec.L_TAXUH = I("TAXUH");
            rec.L_TAXDC = I("TAXDC");
            rec.L_NUK = M("NUK");
            rec.L_ZEI = M("ZEI");
            rec.L_RIT = M("RIT");
            rec.L_SIKIN = I("SIKIN");
            rec.R_KGROUP = S("R_KGROUP");
            rec.R_KCODE = S("R_USERCODE");
            rec.R_HCODE = S("R_HCODE");
            rec.R_BCODE = S("R_BCODE");
            rec.R_KNAME = S("R_KNAME");
            rec.R_HNAME = S("R_HNAME");
            rec.R_BNAME = S("R_BNAME");
            rec.R_TAXCODE = I("R_TAXCODE");
            rec.R_TAXUH = I("R_TAXUH");
            rec.R_TAXDC = I("R_TAXDC");
            rec.R_NUK = M("R_NUK");
            rec.R_ZEI = M("R_ZEI");
            rec.R_RIT = M("R_RIT");
            rec.R_SIKIN = I("R_SIKIN");
            rec.KINGAKU = M("KINGAKU");
            rec.ZEIGAKU = M("ZEIGAKU");
            rec.ZEIRITUNO = I("ZEIRITUNO");
            rec.AUTCALCU = I("AUTCALCU");
            rec.TAXCALCU = I("TAXCALCU");
            rec.OLDRATE = I("OLDRATE");
            rec.TEKCODE = I("TEKCODE");
            rec.TEKTEXT = S("TEKTEXT");
            rec.TORCODE = I("TORCODE");
            rec.TORTEXT = S("TORTEXT");
            rec.FUSEN1 = I("FUSEN1");
            rec.FUSEN2 = I("FUSEN2");
            rec.FUSEN3 = I("FUSEN3");
            rec.FUSEN4 = I("FUSEN4");
            rec.FUSEN5 = I("FUSEN5");
            rec.CTIME = D("CTIME");
            rec.COMMENT = S("COMMENT");
            rec.AO_COMMENT = S("AO_COMMENT");
            rec.LINKKEY = S("LINKKEY");
            rec.LINKKUB = I("LINKKUB");
            rec.LINKREC = I("LINKREC");
            rec.LOCALFLG = I("LOCALFLG");
            rec.RESERVE1 = I("RESERVE1");
            rec.RESERVE2 = I("RESERVE2");
            rec.RTIME = D("RTIME");
            rec.OPCODE = I("OPCODE");
            rec.SHONIN_HIZUKE = D("SHONIN_HIZUKE");
            rec.SHONIN_OPCODE = I("SHONIN_OPCODE");
            rec.SHONIN_NAME = S("SHONIN_NAME");
            // The query reads one rate key per entry, so both sides take it over.
            rec.L_RATEKEY = rec.R_RATEKEY = rec.OLDRATE;
        }
        q_.Close();
        return true;
    });
}

// ---- TestSiwake ------------------------------------------------------------

bool TSiwakeWrite::TestTaxCode(TSWKREC& rec, bool debit, int& code, std::string& msg)
{
    // Error codes are the side's base plus the failed step: 12 to 16 for debit, 22 to 26 for
    // credit. TestSide uses 11 and 21.
    const int base = debit ? 10 : 20;
    int& taxCode = debit ? rec.L_TAXCODE : rec.R_TAXCODE;
    int& counterCode = debit ? rec.R_TAXCODE : rec.L_TAXCODE;
    const std::string& account = debit ? rec.L_KCODE : rec.R_KCODE;
    // taxCode refers into the record, so the normalized form is what the checks below see and what
    // is written later.
    NormalizeTaxCode(taxCode);
    std::string group, label;
    int bizKind = 0;
    if (!GetTaxCodeInfo(taxCode, group, label, bizKind, debit ? rec.L_TAXUH : rec.R_TAXUH,
                        debit ? rec.L_TAXDC : rec.R_TAXDC)) {
        code = base + 2;
        msg = ReplaceAll(Wording("借方の消費税コードを確認してください。", "借方の消費税コードの設定が不正です。"),
                         "借方", debit ? "借方" : "貸方");
        return false;
    }
    std::string m;
    if (!CheckTaxCodeAccount(m, account, taxCode)) { code = base + 3; msg = m; return false; }
    m.clear();
    // Unlike the checks around it, this one sets the side's account against the tax code of the
    // opposite side.
    if (!CheckTaxAccountPair(m, account, counterCode)) { code = base + 4; msg = m; return false; }
    m.clear();
    if (!CheckSundryTaxCode(m, account, taxCode)) { code = base + 5; msg = m; return false; }
    m.clear();
    if (!CheckSpecifiedPurchaseCode(m, taxCode, rec.OLDRATE, rec.HIZUKE)) { code = base + 6; msg = m; return false; }
    return true;
}

// Checks one side's facility, account, sub-account and department against KAMOKU_SZ and completes
// that side of rec from the masters. The values are written before the last two checks, so a
// refused record may already be changed. A null stored means there is no saved entry to compare
// names with.
bool TSiwakeWrite::TestSide(TSWKREC& rec, bool debit, const StoredSide* stored, int& code, std::string& msg)
{
    const int base = debit ? 10 : 20;
    const std::string sideWord = debit ? "借方" : "貸方";
    auto fail = [&](const char* entry, const char* import) {
        code = base + 1;
        msg = ReplaceAll(Wording(entry, import), "借方", sideWord);
        return false;
    };
    std::string& kcode = debit ? rec.L_KCODE : rec.R_KCODE;
    std::string& hcode = debit ? rec.L_HCODE : rec.R_HCODE;
    std::string& bcode = debit ? rec.L_BCODE : rec.R_BCODE;
    const char* notFoundE = "借方の科目コードが見つかりません。";
    const char* notFoundI = "借方の科目コードの設定が不正です。";
    // Lengths count bytes, not characters. Longer codes are refused before they reach a query
    // parameter.
    if (rec.SCODE.size() > 6 || bcode.size() > 6 || hcode.size() > 6 || kcode.size() > 6)
        return fail(notFoundE, notFoundI);

    // The lookup expects a blank code as one space, so an entry without a sub-account searches for
    // HCODE ' ' and not for an empty text.
    const std::string scode = Trimmed(rec.SCODE).empty() ? " " : rec.SCODE;
    const std::string hLook = Trimmed(hcode).empty() ? " " : hcode;
    const bool withDept = !Trimmed(bcode).empty();
    const bool v111 = VersionAtLeast(FormatText("%d.%d.%d", AccInf.DataVerMajor, AccInf.DataVerMinor1,
                                                AccInf.DataVerMinor2),
                                     "11.1.0");
    q_.Close();
    q_.SQL.Clear();
    q_.SQL << "SELECT SZ.SCODE,SM.SNAME,SZ.BCODE,BM.BNAME,KM.KCODE,KM.USERCODE,KM.REC,KM.GROUPM1,KM.GROUPM2,KM.KNAME,"
              "KM.BLDAC,KM.DAC,KM.DELFLG,KM.TAX_LCODE,KM.TAX_RCODE,KM.FUN_LCODE,KM.FUN_RCODE,KM.HOJOSW,KM.BPFLG,"
              "KM.KEIHKUBU,KM.EXT1_A4,KM.EXT1_A3,KM.EXT1_KS," +
                  std::string(v111 ? "KM.ZEIRITUKBN," : "") +
                  "HM.HNAME,HM.REC AS H_REC,HM.TAX_LCODE AS H_TAX_LCODE,HM.TAX_RCODE AS H_TAX_RCODE" +
                  std::string(v111 ? ",HM.ZEIRITUKBN AS H_ZEIRITUKBN" : "")
           << "FROM KAMOKU_SZ SZ"
           << "INNER JOIN SISETUMST SM ON (SM.SCODE=SZ.SCODE)"
           << "INNER JOIN BUMONMST BM ON (BM.BCODE=SZ.BCODE)"
           << "INNER JOIN KAMOKUMST KM ON (KM.KCODE=SZ.KCODE)"
           << "INNER JOIN HOJOMST HM ON (HM.KCODE=SZ.KCODE AND HM.HCODE=SZ.HCODE)"
           << "WHERE SZ.SCODE=:SCODE AND KM.USERCODE=:USERCODE AND SZ.HCODE=:HCODE";
    // Without a department the filter is dropped, so an account kept under departments can still
    // be found here; the second count below then refuses it with the more fitting department
    // message.
    if (withDept) q_.SQL << " AND SZ.BCODE=:BCODE";
    q_.ParamByName("SCODE").SetString(scode);
    q_.ParamByName("USERCODE").SetString(kcode);
    q_.ParamByName("HCODE").SetString(hLook);
    if (withDept) q_.ParamByName("BCODE").SetString(bcode);
    q_.ExecQuery();
    if (q_.Eof()) {
        q_.Close();
        return fail(notFoundE, notFoundI);
    }
    const std::string internalCode = q_.FieldByName("KCODE").AsString();
    const std::string kname = q_.FieldByName("KNAME").AsString();
    const std::string hname = q_.FieldByName("HNAME").AsString();
    const std::string bname = q_.FieldByName("BNAME").AsString();
    (debit ? rec.L_KGROUP : rec.R_KGROUP) = q_.FieldByName("GROUPM1").AsString();
    (debit ? rec.L_SIKIN : rec.R_SIKIN) = q_.FieldByName(debit ? "FUN_LCODE" : "FUN_RCODE").AsInteger();
    q_.Close();
    // A blank sub-account goes back into the record as one space, the form used for the lookup.
    hcode = hLook;

    std::string& recK = debit ? rec.L_KNAME : rec.R_KNAME;
    std::string& recH = debit ? rec.L_HNAME : rec.R_HNAME;
    std::string& recB = debit ? rec.L_BNAME : rec.R_BNAME;
    if (!stored) {
        recK = kname;
        recH = hname;
        recB = bname;
    } else {
        // A stored entry keeps its names unless the name or a code it hangs on changed.
        const bool kChanged = kcode != stored->UserCode;
        // Trimming makes an empty code and a stored single space compare equal, so they do not
        // count as a change.
        const bool hChanged = Trimmed(hcode) != Trimmed(stored->HCode);
        const bool bChanged = Trimmed(bcode) != Trimmed(stored->BCode);
        // If code and name both match the stored entry, the old name stays even after the master
        // was renamed. A name that differs is replaced by the master's, not accepted as typed.
        if (recK != stored->KName || kChanged) recK = kname;
        // The same sub-account code under another account is a different sub-account, so a changed
        // account also renews this name.
        if (recH != stored->HName || kChanged || hChanged) recH = hname;
        if (recB != stored->BName || bChanged) recB = bname;
    }

    // Counts the account's rows at this facility. The condition goes into the statement as text,
    // so pass fixed literals, not input. It reuses q_, which is why the row above was copied and
    // closed first.
    auto count = [&](const char* condition) {
        q_.SQL.Clear();
        q_.SQL << std::string("SELECT COUNT(*) FROM KAMOKU_SZ WHERE SCODE=:SCODE AND KCODE=:KCODE AND ") + condition;
        q_.ParamByName("SCODE").SetString(scode);
        q_.ParamByName("KCODE").SetString(internalCode);
        q_.ExecQuery();
        const int n = q_.Fields(0).AsInteger();
        q_.Close();
        return n;
    };
    // One row with a blank department is the account itself; more mean that it has sub-accounts.
    // With its blank row and two sub-accounts the count is 3, so a blank code is refused.
    if (Trimmed(hcode).empty() && count("BCODE=' '") > 1)
        return fail("借方の補助コードを入力してください。", "借方の補助コードの設定が不正です。");
    // A single row with a department is enough to make the department compulsory when none was
    // given.
    if (!withDept && count("HCODE=' ' AND BCODE<>' '") > 0)
        return fail("借方の部門コードが見つかりません。", "借方の部門コードの設定が不正です。");
    return true;
}

// The audit lock (office staff and job level 9 pass) and the approval.
bool TSiwakeWrite::TestLocks(const TSWKREC& rec, int& code, std::string& msg) const
{
    auto fail = [&](int c, const char* m) {
        code = c;
        msg = m;
        return false;
    };
    if (AccInf.KANSA_LOCK == 1 && SystemDef.Jimusho == 0 && SystemDef.JobLevel != 9) {
        if (rec.CTIME > 0)
            return fail(2, Wording("監査済みの仕訳は訂正できません。", "監査済みの仕訳が設定されました。"));
        // The fixed date itself is locked: with a fixed date of 31 March, an entry of 31 March is
        // refused and one of 1 April passes.
        if (AccInf.KANSA_DATE != 0 && AccInf.KANSA_FIXDATE != 0 && rec.HIZUKE <= AccInf.KANSA_FIXDATE)
            return fail(3, Wording("監査済みの日付は入力できません。", "日付に監査済みの日付が設定されました。"));
    }
    // Approval is tested outside the audit block, so office staff and job level 9 are stopped by
    // it as well.
    if (rec.SHONIN_HIZUKE != 0)
        return fail(40, Wording("承認済みの仕訳は訂正できません。", "承認済みの仕訳が設定されました。"));
    return true;
}

// Deletion depends on the locks alone; accounts, tax codes and amount are not looked at. Pass the
// saved entry, since the locks go by its date and marks.
bool TSiwakeWrite::TestDelete(const TSWKREC& stored, int& code, std::string& msg) const
{
    code = 0;
    msg.clear();
    return TestLocks(stored, code, msg);
}

// Runs the numbered checks in order and stops at the first failure, leaving its number in code and
// its text in msg. Since rec is changed along the way, the record to write afterwards is this one,
// not a copy taken before the call.
bool TSiwakeWrite::TestSiwake(TSWKREC& rec, int& code, std::string& msg)
{
    code = 0;
    msg.clear();
    return Guarded("TSiwakeWrite.TestSiwake", "仕訳のチェックに失敗しました。", [&] {
        // 1. The stored entry's codes and names, for the names of step 7.
        StoredSide stored[2];
        // Stays false for a new entry or a REC without a row; TestSide then takes the names from
        // the masters.
        bool haveStored = false;
        if (rec.REC != 0) {
            q_.Close();
            q_.SQL.Clear();
            q_.SQL << "SELECT KCODE,USERCODE,HCODE,BCODE,KNAME,HNAME,BNAME,R_KCODE,R_USERCODE,R_HCODE,R_BCODE,R_KNAME,"
                      "R_HNAME,R_BNAME FROM SIWAKE_VIEW"
                   << "WHERE REC=:REC";
            q_.ParamByName("REC").SetInteger(rec.REC);
            q_.ExecQuery();
            if (!q_.Eof()) {
                haveStored = true;
                for (int i = 0; i < 2; ++i) {
                    const std::string p = i == 0 ? "" : "R_";
                    stored[i].UserCode = q_.FieldByName(p + "USERCODE").AsString();
                    stored[i].HCode = q_.FieldByName(p + "HCODE").AsString();
                    stored[i].BCode = q_.FieldByName(p + "BCODE").AsString();
                    stored[i].KName = q_.FieldByName(p + "KNAME").AsString();
                    stored[i].HName = q_.FieldByName(p + "HNAME").AsString();
                    stored[i].BName = q_.FieldByName(p + "BNAME").AsString();
                }
            }
            q_.Close();
        }

        // Success wipes whatever a helper may have left in code and msg.
        auto result = [&](bool ok) {
            if (ok) { code = 0; msg.clear(); }
            return ok;
        };
        auto fail = [&](int c, const std::string& m) {
            code = c;
            msg = m;
            return result(false);
        };

        // 2. Period.
        const int cell = EntryKikanNo(AccInf.SIME, rec.KESSAN, AccInf.KISHU, AccInf.KIMATU, rec.HIZUKE);
        // The cell is counted from KISHU, so a date can have a valid cell and still lie before
        // KAISI; both limits are therefore tested as well.
        if (cell == -1 || rec.HIZUKE < AccInf.KAISI || rec.HIZUKE > AccInf.KIMATU)
            return fail(1, Wording("日付が会計期間外または、決算区分の指定が不正です。",
                                   "日付が会計期間外または、決算区分の設定が不正です。"));
        // A date or settlement flag changed after this point needs a new check, or MNUM no longer
        // fits the entry.
        rec.MNUM = cell;

        // 3. Audit lock, 4. approval.
        if (!TestLocks(rec, code, msg)) return false;

        // 5. Individual cost, against the known codes (none known: not checked).
        if (AccInf.KobetuGenkaUse == 1 && rec.SNUM != 0 && !GenkaCodeList.empty()) {
            // The number is zero-padded to the width of the listed codes, 3 to 6 digits. A digits
            // setting of 2 gives width 5, so 12 is looked up as 00012.
            const std::string c = ZeroPadLeft(std::to_string(rec.SNUM), 3 + (AccInf.KobetuGenkaDigits % 4));
            bool known = false;
            for (const auto& item : GenkaCodeList) known = known || item.Str1 == c;
            if (!known) {
                std::string m = Wording("個別原価コードが見つかりません。", "個別原価コードの設定が不正です。");
                if (!AccInf.KobetuGenkaName.empty()) m = ReplaceAll(m, "個別原価", AccInf.KobetuGenkaName);
                return fail(4, m);
            }
        }

        // 6. Facility.
        if (AccInf.SITEN == 1 && Trimmed(rec.SCODE).empty()) {
            std::string m = Wording("本・支店コードが不正です。データを選択し直してください。", "本・支店コードが不正です。");
            if (AccInf.DATATYPE == 3) m = ReplaceAll(m, "本・支店", "施設");
            return fail(5, m);
        }

        // 7-10. Accounts and tax codes, debit then credit.
        if (!TestSide(rec, true, haveStored ? &stored[0] : nullptr, code, msg)) return result(false);
        // The account checks in TestTaxCode work on the code TestSide has just confirmed, so each
        // side's accounts go before its tax code.
        if (!TestTaxCode(rec, true, code, msg)) return result(false);
        if (!TestSide(rec, false, haveStored ? &stored[1] : nullptr, code, msg)) return result(false);
        if (!TestTaxCode(rec, false, code, msg)) return result(false);

        // 11. Rates.
        if (rec.L_RIT > Currency() && rec.R_RIT > Currency() && rec.L_RATEKEY != rec.R_RATEKEY)
            return fail(41, "借方と貸方の消費税率が違います。");
        // With no rate on either side, the key is reset to the one valid on the entry date. If a
        // side has a rate, OLDRATE is left as it is.
        if (rec.L_RIT == Currency() && rec.R_RIT == Currency()) rec.OLDRATE = GetValidZeiRituKey(0, rec.HIZUKE);

        // 12. Amount.
        if (rec.KINGAKU < kOneYen) {
            // This branch takes negative amounts, zero and fractions of a yen: -1 gets the first
            // message, 0 and 0.50 the second, all with code 31.
            if (rec.KINGAKU < Currency())
                return fail(31, Wording("マイナス金額は入力できません。", "金額にマイナス値が設定されました。"));
            return fail(31, Wording("金額を入力してください。", "金額の設定が不正です。（０円 または null）"));
        }
        if (rec.KINGAKU > kMaxAmount)
            return fail(31, Wording("金額桁数がオーバーしています。", "金額の設定が不正です。（桁数オーバー）"));

        // 13. Texts on one line.
        rec.TEKTEXT = DeleteTabCrLf(rec.TEKTEXT);
        // Reached only after every check has passed, so a refused record keeps its texts as
        // entered.
        rec.TORTEXT = DeleteTabCrLf(rec.TORTEXT);
        return result(true);
    });
}

// ---- Writing ---------------------------------------------------------------

int TSiwakeWrite::CallWrite(TSWKREC& rec, Query& q)
{
    // REC decides between the procedures. An insert returns the new REC; an update returns 0 when
    // it was done, or -1 or -2 from the procedure, which the caller must tell apart from success.
    const bool isNew = rec.REC == 0;
    // The text is set once and reused for later entries. That works only while inserts and updates
    // use separate queries, and the NEWSITREC choice stays as it was at the first insert.
    if (q.SQL.Count() == 0) {
        if (isNew)
            q.SQL << std::string("SELECT NEWREC,NEWSWKREC,NEWSDAYNUM,") + (SitRecOutput() ? "NEWSITREC" : "0 AS NEWSITREC") +
                         " FROM SP_SIWAKE_INS(" + kWriteParams + ")";
        else
            q.SQL << std::string("SELECT NEWREC,NEWSWKREC,NEWSWKNO,UPREC,NEWSDAYNUM FROM SP_SIWAKE_UPD(") +
                         ":REC,:SWKREC,:SWKNO,:DELFLG," + kWriteParams + ")";
    }
    BindWriteParams(q, rec);
    if (!isNew) {
        SetInt(q, "REC", rec.REC);
        SetInt(q, "SWKREC", rec.SWKREC);
        SetInt(q, "SWKNO", rec.SWKNO);
        SetInt(q, "DELFLG", rec.DELFLG);
    }
    q.ExecQuery();
    int result = 0;
    if (isNew) {
        rec.REC = q.FieldByName("NEWREC").AsInteger();
        rec.SWKREC = q.FieldByName("NEWSWKREC").AsInteger();
        rec.SDAYNUM = q.FieldByName("NEWSDAYNUM").AsInteger();
        // A new entry is numbered with its own SWKREC; an update takes the number from NEWSWKNO
        // instead.
        rec.SWKNO = rec.SWKREC;
        rec.SITREC = q.FieldByName("NEWSITREC").AsInteger();
        rec.RTIME = platform::Now();
        result = rec.REC;
    } else {
        const int upRec = q.FieldByName("UPREC").AsInteger();
        // Result -2 hands back a REC but no other numbers, while -1 leaves rec unchanged.
        if (upRec == -2) {
            rec.REC = q.FieldByName("NEWREC").AsInteger();
            result = -2;
        } else if (upRec == -1) {
            result = -1;
        } else {
            // REC is taken over after an update as well, so later calls must use the returned
            // value and not the one passed in.
            rec.REC = q.FieldByName("NEWREC").AsInteger();
            rec.SWKREC = q.FieldByName("NEWSWKREC").AsInteger();
            rec.SWKNO = q.FieldByName("NEWSWKNO").AsInteger();
            rec.SDAYNUM = q.FieldByName("NEWSDAYNUM").AsInteger();
            rec.RTIME = platform::Now();
        }
    }
    q.Close();
    return result;
}

// Writes one entry and repeats the attempt while others hold the rows. The results -1 and -2 are
// not errors here: nothing is thrown, and an own transaction is committed.
int TSiwakeWrite::PutSiwake(TSWKREC& rec)
{
    const bool own = BeginOwn();
    Query& q = rec.REC == 0 ? insQ_ : updQ_;
    for (int attempt = 1;; ++attempt) {
        try {
            const int result = CallWrite(rec, q);
            EndOwn(own, true);
            return result;
        } catch (const FbError& e) {
            q.Close();
            // Other errors, and a conflict on the last permitted attempt, go straight to the error
            // path below.
            if (IsLockConflict(e) && attempt < kLockTries) {
                // Someone else holds the rows: start again after a pause.
                if (own && tr_ && tr_->InTransaction()) {
                    // Only an own transaction is started afresh. A caller's may hold earlier
                    // writes that a rollback would discard, so there the statement is repeated
                    // inside it.
                    tr_->Rollback();
                    tr_->StartTransaction();
                }
                // The hook gets the number of the coming attempt, so 2 before the first repeat.
                if (LockRetryWait) LockRetryWait(attempt + 1);
                continue;
            }
            HandleFbAccessError(e, "TSiwakeWrite.PutSiwake", "仕訳の書き込みに失敗しました。", false);
            EndOwn(own, false);
            throw;
        }
    }
}

// The procedure's RESULT is shifted by one: 0 is returned as 1, while -1 and a missing row both
// give 0. The argument is the SWKREC of the entry, not a row's REC.
int TSiwakeWrite::DeleteSiwake(int swkRec)
{
    return Guarded("TSiwakeWrite.DeleteSiwake", "仕訳の削除に失敗しました。", [&] {
        q_.Close();
        q_.SQL.Clear();
        q_.SQL << "SELECT RESULT+1 AS RES FROM SP_SIWAKE_DEL(:SWKREC,:OPCODE)";
        q_.ParamByName("SWKREC").SetInteger(swkRec);
        q_.ParamByName("OPCODE").SetInteger(SystemDef.OpCode);
        q_.ExecQuery();
        const int res = q_.Eof() ? 0 : q_.FieldByName("RES").AsInteger();
        q_.Close();
        return res;
    });
}

// Brings a deleted entry back as the last one of its day. It reads the entry's date, then the
// highest day number in use on that date, and then updates the rows.
bool TSiwakeWrite::RestoreSiwake(int swkRec)
{
    return Guarded("TSiwakeWrite.RestoreSiwake", "仕訳の復元に失敗しました。", [&] {
        TDateTime hizuke = 0;
        q_.Close();
        q_.SQL.Clear();
        q_.SQL << "SELECT HIZUKE,SDAYNUM FROM SIWAKE" << "WHERE (SWKREC=:SWKREC) AND (TAISHAKU=1)";
        q_.ParamByName("SWKREC").SetInteger(swkRec);
        for (q_.ExecQuery(); !q_.Eof(); q_.Next()) hizuke = q_.FieldByName("HIZUKE").AsDateTime();
        q_.Close();

        q_.SQL.Clear();
        // Deleted entries are left out, so the entry's own old number does not count. This is why
        // the query must run before the update clears DELFLG.
        q_.SQL << "SELECT MAX(SDAYNUM) AS MAX_SDAYNUM FROM SIWAKE" << "WHERE (HIZUKE=:HIZUKE) AND (DELFLG=0)";
        q_.ParamByName("HIZUKE").SetDate(hizuke);
        q_.ExecQuery();
        const int maxDay = q_.Eof() ? 0 : q_.FieldByName("MAX_SDAYNUM").AsInteger();
        q_.Close();

        q_.SQL.Clear();
        // With no TAISHAKU condition, the update reaches every row sharing the SWKREC, not only
        // those the date was read from.
        q_.SQL << "UPDATE SIWAKE SET DELFLG=0,OPCODE=:OPCODE,RTIME=:RTIME,SDAYNUM=:SDAYNUM" << "WHERE SWKREC=:SWKREC";
        q_.ParamByName("OPCODE").SetInteger(SystemDef.OpCode);
        q_.ParamByName("RTIME").SetDateTime(platform::Now());
        // A highest number of 7 gives 8. If no entry of the day has a number, the result is 0 and
        // no numbering is begun here.
        q_.ParamByName("SDAYNUM").SetInteger(maxDay > 0 ? maxDay + 1 : 0);
        q_.ParamByName("SWKREC").SetInteger(swkRec);
        q_.ExecQuery();
        q_.Close();
        return true;
    });
}
