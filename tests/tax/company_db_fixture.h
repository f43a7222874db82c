/*
 * Gives each test its own company database, holding seven accounts, together with a calculation
 * context for April 2020 to March 2021 and matching process-wide accounting globals. Tests derive
 * from the class, write journal rows through its helpers, and pass the object from Company() and
 * the context to the code under test. The globals outlive a single test, so they are reset on the
 * way in as well as on the way out.
 */
#pragma once
// A scratch company database with the tables the tax calculation reads, the
// data module's two transactions on it, and helpers that write journal rows.
#include "db/common/accrecord.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "tax/core/zeiritu.h"
#include "tax/tax_calc_context.h"
#include "tax/tax_company_db.h"
#include "tests/support/company_journal.h"
#include "tests/support/test_support.h"
#include "tools/schema_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace taxdb {

// SIWAKE2 as the company schema creates it (for tests that drop it).
inline constexpr const char* kSiwake2Table =
    "CREATE TABLE SIWAKE2 (REC INTEGER NOT NULL, SWKREC INTEGER NOT NULL, LINKKEY VARCHAR(20) DEFAULT '', "
    "LINKKUB INTEGER DEFAULT 0, LINKREC INTEGER DEFAULT 0, CONSTRAINT PK_SIWAKE2 PRIMARY KEY (REC))";

// Account codes of the fixture's chart.
inline constexpr const char* kInputTax = "188";    // 仮払消費税
inline constexpr const char* kOutputTax = "345";   // 仮受消費税
inline constexpr const char* kSales = "711";       // group 7100
inline constexpr const char* kPurchase = "751";    // group 5520
inline constexpr const char* kGoods = "753";       // group 5510 (no refund line)
inline constexpr const char* kCash = "111";        // group 1100
inline constexpr const char* kEquipment = "161";   // group 1600

// One side of a journal entry as the aggregation reads it.
struct JournalRow {
    int Taishaku = 1;
    // Zero stands for "no date given": AddRow then writes 15 June 2020, which lies inside the
    // context's period.
    TDateTime Hizuke = 0;
    std::string Kcode;
    int TaxCode = 910;
    int TaxDc = 0;
    Currency Nuk;
    Currency Zei;
    Currency Rit = Currency::FromYen(10);
    std::string RKcode;
    int AutCalcu = 1;
    int OldRate = 0;
    int DelFlg = 0;
    int LinkKub = 0;
};

class CompanyDb : public ::testing::Test {
protected:
    // The order matters: the reset comes before the settings it would otherwise wipe, the file is
    // created before Open, and the accounts are inserted once the connection is up.
    void SetUp() override
    {
        ResetAccRecordGlobals();
        AccInf.DATATYPE = 1;
        AccInf.DataVerMajor = 12;
        // Both codes must name accounts that exist, so they use the same constants as the
        // AddAccount calls below.
        AccInf.SysKamokuCode[1] = kInputTax;
        AccInf.SysKamokuCode[2] = kOutputTax;
        BuildZeiRituList();

        hxtest::CreateCompanyDb(dir_ / "company.fdb");
        db_.DatabaseName = dir_ / "company.fdb";
        db_.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
        db_.Open();
        tr_.SetDatabase(&db_);
        snapshot_.SetDatabase(&db_);
        // Concurrency is Firebird's snapshot isolation: once started, this transaction does not
        // see rows committed later, so journal rows have to be written before it starts. With
        // nowait a lock conflict fails at once instead of hanging the test.
        snapshot_.Params = {"concurrency", "nowait"};
        AddAccount(kInputTax, "1480", 1);
        AddAccount(kOutputTax, "3480", 2);
        AddAccount(kSales, "7100", 2);
        AddAccount(kPurchase, "5520", 1);
        AddAccount(kGoods, "5510", 1);
        AddAccount(kCash, "1100", 1);
        AddAccount(kEquipment, "1600", 1);

        ctx = std::make_unique<TaxCalcContext>();
        ctx->TaxPar.Era = 5;
        ctx->TaxPar.KazeiHousiki = 0;
        ctx->TaxPar.KikanKaisi = platform::EncodeDate(2020, 4, 1);
        ctx->TaxPar.KikanSyuryo = platform::EncodeDate(2021, 3, 31);
    }
    // Rebuilds the rate list after the reset, so that this test's settings do not carry over into
    // the next one.
    void TearDown() override
    {
        db_.Close();
        ResetAccRecordGlobals();
        BuildZeiRituList();
    }

    TaxCompanyDb Company() { return TaxCompanyDb{db_, tr_, snapshot_}; }

    // Runs one statement in its own transaction.
    void Exec(const std::string& sql) { hxtest::ExecSql(db_, sql); }

    // The chart above passes 1 as dac for assets and purchases, and 2 for output tax and sales.
    void AddAccount(const std::string& kcode, const std::string& group, int dac)
    {
        hxtest::InsertAccount(db_, kcode, group, dac);
    }

    // Writes one journal row (and its SIWAKE2 row); returns its REC.
    int AddRow(const JournalRow& r)
    {
        const int rec = ++lastRec_;
        // Two consecutive rows share one entry number: REC 1 and 2 give SwkRec 1, REC 3 and 4 give
        // 2. Add the two sides of an entry one after the other, or they end up in different
        // entries.
        hxtest::InsertSiwakeRow(db_, {.Rec = rec,
                                      .SwkRec = (rec + 1) / 2,
                                      .DelFlg = r.DelFlg,
                                      .Taishaku = r.Taishaku,
                                      .Hizuke = r.Hizuke ? r.Hizuke : platform::EncodeDate(2020, 6, 15),
                                      .Kcode = r.Kcode,
                                      .TaxCode = r.TaxCode,
                                      .TaxDc = r.TaxDc,
                                      .Nuk = r.Nuk,
                                      .Zei = r.Zei,
                                      .Rit = r.Rit,
                                      .RKcode = r.RKcode,
                                      .AutCalcu = r.AutCalcu,
                                      .OldRate = r.OldRate,
                                      .LinkKub = r.LinkKub});
        return rec;
    }

    // Declared first and therefore destroyed last, after the database and transactions that use
    // the file inside it.
    hxtest::TempDir dir_{"hx-taxdb"};
    platform::fb::Database db_;
    platform::fb::Transaction tr_;
    platform::fb::Transaction snapshot_;
    std::unique_ptr<TaxCalcContext> ctx;
    // GoogleTest constructs a new object per test, so numbering restarts at 1 along with the empty
    // journal.
    int lastRec_ = 0;
};

}  // namespace taxdb
