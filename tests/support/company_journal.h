#pragma once
// Rows of a test company database written directly: statements, accounts
// (KAMOKUMST) and journal rows (SIWAKE with its SIWAKE2 row).
#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"

#include <string>

namespace hxtest {

// Runs one statement in a transaction of its own.
inline void ExecSql(platform::fb::Database& db, const std::string& sql)
{
    platform::fb::Transaction tr(&db);
    tr.StartTransaction();
    platform::fb::Query q(&db, &tr);
    q.SQL.Add(sql);
    q.ExecQuery();
    tr.Commit();
}

inline void InsertAccount(platform::fb::Database& db, const std::string& kcode, const std::string& group, int dac)
{
    platform::fb::Transaction tr(&db);
    tr.StartTransaction();
    platform::fb::Query q(&db, &tr);
    q.SQL.Add("INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM0, DAC) VALUES (:K, :K, :G, :D)");
    q.ParamByName("K").SetString(kcode);
    q.ParamByName("G").SetString(group);
    q.ParamByName("D").SetInteger(dac);
    q.ExecQuery();
    tr.Commit();
}

// The columns of one journal row that the tax aggregation and the export read.
struct SiwakeRow {
    int Rec = 0;
    int SwkRec = 0;
    int DelFlg = 0;
    int Taishaku = 1;
    TDateTime Hizuke = 0;
    std::string Kcode;
    int TaxCode = 0;
    int TaxDc = 0;
    Currency Nuk;
    Currency Zei;
    Currency Rit;
    std::string RKcode;
    int AutCalcu = 1;
    int OldRate = 0;
    int LinkKub = 0;   // in SIWAKE and in SIWAKE2
};

// The row and its SIWAKE2 row in one transaction.
inline void InsertSiwakeRow(platform::fb::Database& db, const SiwakeRow& r)
{
    platform::fb::Transaction tr(&db);
    tr.StartTransaction();
    platform::fb::Query q(&db, &tr);
    q.SQL.Add("INSERT INTO SIWAKE (REC, SWKREC, DELFLG, TAISHAKU, HIZUKE, KCODE, TAXCODE, TAXDC, NUK, ZEI, RIT,");
    q.SQL.Add(" R_KCODE, AUTCALCU, OLDRATE, LINKKUB)");
    q.SQL.Add("VALUES (:REC, :SWKREC, :DELFLG, :TAISHAKU, :HIZUKE, :KCODE, :TAXCODE, :TAXDC, :NUK, :ZEI, :RIT,");
    q.SQL.Add(" :R_KCODE, :AUTCALCU, :OLDRATE, :LINKKUB)");
    q.ParamByName("REC").SetInteger(r.Rec);
    q.ParamByName("SWKREC").SetInteger(r.SwkRec);
    q.ParamByName("DELFLG").SetInteger(r.DelFlg);
    q.ParamByName("TAISHAKU").SetInteger(r.Taishaku);
    q.ParamByName("HIZUKE").SetDate(r.Hizuke);
    q.ParamByName("KCODE").SetString(r.Kcode);
    q.ParamByName("TAXCODE").SetInteger(r.TaxCode);
    q.ParamByName("TAXDC").SetInteger(r.TaxDc);
    q.ParamByName("NUK").SetCurrency(r.Nuk);
    q.ParamByName("ZEI").SetCurrency(r.Zei);
    q.ParamByName("RIT").SetCurrency(r.Rit);
    q.ParamByName("R_KCODE").SetString(r.RKcode);
    q.ParamByName("AUTCALCU").SetInteger(r.AutCalcu);
    q.ParamByName("OLDRATE").SetInteger(r.OldRate);
    q.ParamByName("LINKKUB").SetInteger(r.LinkKub);
    q.ExecQuery();
    platform::fb::Query q2(&db, &tr);
    q2.SQL.Add("INSERT INTO SIWAKE2 (REC, SWKREC, LINKKUB) VALUES (:REC, :SWKREC, :LINKKUB)");
    q2.ParamByName("REC").SetInteger(r.Rec);
    q2.ParamByName("SWKREC").SetInteger(r.SwkRec);
    q2.ParamByName("LINKKUB").SetInteger(r.LinkKub);
    q2.ExecQuery();
    tr.Commit();
}

}  // namespace hxtest
