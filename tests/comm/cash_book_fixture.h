/*
 * Gives a test two Firebird company files that start out alike, helpers to change and read each
 * side, and one call that runs the merge. SetUp commits the extra office rows before copying the
 * file, so both sides know the same accounts. A test then writes through the Received or Office
 * helpers, calls Run, and judges the result, the log and what the Office queries return. The
 * received file is reached through a new connection per call, while the office helpers share tr()
 * and expect it to be idle when they start it.
 */
#pragma once
// The office's company database and a received copy of it, changed as the
// client's cash book would, with the merge run through TCashBookLoader.
#include "comm/exchange/cash_book_loader.h"
#include "comm/exchange/siwake_tax.h"
#include "comm/exchange/siwake_write.h"
#include "tests/comm/exchange_fixture.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace cashtest {

namespace fs = std::filesystem;
using exchtest::D;
using platform::fb::Database;
using platform::fb::Query;
using platform::fb::Transaction;

class CashBookMerge : public exchtest::CompanyFixture {
protected:
    void SetUp() override
    {
        CompanyFixture::SetUp();
        Exec("INSERT INTO ACCDEF1 (REC, ENTTEXT, DATALOCK, PASWORD) VALUES (1, '本社データ', 1, 'secret')");
        Exec("UPDATE KAMOKUMST SET DAC=1 WHERE KCODE='1110'");
        // Facility 02 books cash and sales too.
        for (const char* k : {"1110", "4110"})
            Exec(std::string("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES ('02', '") + k + "', ' ', ' ')");
        // Committed before the close and the copy below; otherwise the received file would lack
        // these rows.
        tr().Commit();
        // The received data starts as a copy of the office's.
        DM->IBDatabaseDAT.Close();
        received_ = root_ / "recv/hxacc.fdb";
        fs::create_directories(fs::path(received_).parent_path());
        fs::copy_file(dataDir_ + "/hxacc.fdb", received_);
        ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
        SetAccInf();
    }

    // What the run's settings reload cannot know of the fixture.
    static void SetAccInf()
    {
        // The fiscal year is 2020-04-01 to 2021-03-31, so an entry dated 2020-03-31 falls one day
        // before it.
        AccInf.KISHU = D(2020, 4, 1);
        AccInf.KIMATU = D(2021, 3, 31);
        AccInf.KAISI = D(2020, 4, 1);
        AccInf.SIME = 99;
        AccInf.DATATYPE = 1;
        AccInf.SITEN = 0;
        AccInf.BUMON = 0;
        AccInf.TAXDEFUH = 0;
        AccInf.DataVerMajor = 12;
        AccInf.SysKamokuCode[0] = "1110";
        // Entries are written with user codes and the tables hold the longer codes: 111 here is
        // 1110 in SQL.
        AccInf.SysKamokuUserCode[0] = "111";
        AccInf.SysKamokuUserCode[1] = "151";
        AccInf.SysKamokuUserCode[2] = "251";
        AccInf.SysKamokuUserCode[3] = "999";
    }

    // Runs statements on the received data in a connection of their own.
    void OnReceived(const std::function<void(Database&, Transaction&)>& body)
    {
        Database db;
        db.DatabaseName = received_;
        db.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
        db.Open();
        Transaction t(&db);
        t.StartTransaction();
        // If body throws, the commit and the close are skipped and the exception reaches the test.
        body(db, t);
        t.Commit();
        db.Close();
    }
    void ExecReceived(const std::string& sql)
    {
        OnReceived([&](Database& db, Transaction& t) {
            Query q(&db, &t);
            q.SQL.Add(sql);
            q.ExecQuery();
        });
    }
    std::string ScalarReceived(const std::string& sql)
    {
        std::string v;
        OnReceived([&](Database& db, Transaction& t) {
            Query q(&db, &t);
            q.SQL.Add(sql);
            q.ExecQuery();
            v = q.Eof() ? "<none>" : q.Fields(0).AsString();
        });
        return v;
    }
    // The office's data, read in a transaction of its own.
    std::string Office(const std::string& sql)
    {
        tr().StartTransaction();
        const std::string v = Scalar(sql);
        tr().Commit();
        return v;
    }
    long OfficeInt(const std::string& sql) { return std::stol(Office(sql)); }

    // One entry written through the journal writer; its debit REC.
    static int AddEntry(Database& db, Transaction& t, TDateTime date, const std::string& debit, const std::string& credit,
                        long yen, const std::string& tek, const std::string& scode = " ")
    {
        TSiwakeWrite w(&db);
        w.SetTransaction(&t);
        TSWKREC r;
        w.InitSiwakeRec(r, 0, date);
        r.SCODE = scode;
        r.L_KCODE = debit;
        r.R_KCODE = credit;
        r.KINGAKU = Currency::FromYen(yen);
        r.TEKTEXT = tek;
        int code = 0;
        std::string msg;
        // A refused entry throws, so a faulty test setup is not taken for a result of the merge.
        if (!w.TestSiwake(r, code, msg)) throw std::runtime_error("test entry refused: " + msg);
        CalcSwkTax(r);
        // Tests turn this REC into the entry's SWKREC with (rec + 1) / 2, as an entry takes two
        // rows: 1 gives 1, 3 gives 2.
        return w.PutSiwake(r);
    }
    int AddReceived(TDateTime date, const std::string& debit, const std::string& credit, long yen, const std::string& tek,
                    const std::string& scode = " ")
    {
        int rec = 0;
        OnReceived([&](Database& db, Transaction& t) { rec = AddEntry(db, t, date, debit, credit, yen, tek, scode); });
        return rec;
    }
    int AddOffice(TDateTime date, const std::string& debit, const std::string& credit, long yen, const std::string& tek)
    {
        tr().StartTransaction();
        const int rec = AddEntry(DM->IBDatabaseDAT, tr(), date, debit, credit, yen, tek);
        tr().Commit();
        return rec;
    }
    void ExecOffice(const std::string& sql)
    {
        tr().StartTransaction();
        Exec(sql);
        tr().Commit();
    }

    // dataKind 0 is cash-book data and 1 accounting data; mergeKind 1 merges and 0 replaces the
    // company file. prepare is called last before Execute, so it can set hooks or change AccInf
    // for this run.
    int Run(int dataKind, int mergeKind, const std::function<void(TCashBookLoader&)>& prepare = {})
    {
        TCashBookLoader loader;
        loader.DataKind = dataKind;
        loader.MergeKind = mergeKind;
        loader.SetReceiveDatabase(received_);
        if (prepare) prepare(loader);
        const int result = loader.Execute();
        // Copied out because the loader ends with this function.
        log_ = loader.Log;
        facility_ = loader.SiwakeWrite.SisetuCode;
        SetAccInf();
        // Failed and replacing runs must also leave the office connection open, since Office()
        // reads through it.
        EXPECT_TRUE(DM->IBDatabaseDAT.Connected());
        return result;
    }
    bool Logged(int code, const std::string& part = "") const
    {
        // An empty part is found in every message, so Logged(code) tests the code alone.
        for (const auto& e : log_)
            if (e.Code == code && e.Message.find(part) != std::string::npos) return true;
        return false;
    }
    std::string LogDump() const
    {
        std::string s;
        for (const auto& e : log_) s += std::to_string(e.Code) + " " + e.Message + "\n";
        return s;
    }

    // Stays the same for the whole test, while log_ and facility_ are overwritten by the next Run.
    std::string received_;
    TSelvaneSyoriLog log_;
    std::string facility_;
};

}  // namespace cashtest
