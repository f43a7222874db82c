/*
 * Gives cash journals in SIWAKE the link values they are later recognised by. Execute picks one of
 * two passes by SendKind, runs it in one transaction and logs one entry, success or failure. Both
 * passes work alike: IBSQL1 reads the chosen rows into memory and is closed, then IBSQL2 runs one
 * update per row read, addressed by SWKREC. SendKind and MarkOnly have to be set before Execute,
 * and GetLogResult is for after it.
 */
#include "comm/exchange/cash_book_sender.h"

#include "comm/exchange/cash_book_common.h"
#include "comm/exchange/syori_log.h"
#include "db/data_module.h"
#include "platform/dialogs.h"

#include <stdexcept>
#include <vector>

using platform::fb::Query;

TCashBookSender::TCashBookSender()
    : IBSQL1(&DM->IBDatabaseDAT, &DM->IBTransactionDAT), IBSQL2(&DM->IBDatabaseDAT, &DM->IBTransactionDAT)
{
    CurrentInfo.Name = "CashBookSender";
}

int TCashBookSender::GetLogResult()
{
    Result = SyoriLogResult(Log);
    return Result;
}

// The entry is built in CurrentInfo, so the Name set in the constructor goes into each one, and
// CurrentInfo still holds the latest entry after the run.
void TCashBookSender::AddLog(Byte kind, int code, const std::string& message)
{
    CurrentInfo.Kind = kind;
    CurrentInfo.Code = code;
    CurrentInfo.Message = message;
    Log.push_back(CurrentInfo);
}

void TCashBookSender::Execute()
{
    Log.clear();
    Result = 0;
    CurrentInfo.Kind = 0;
    CurrentInfo.Code = 0;
    CurrentInfo.Message.clear();
    if (MarkOnly) SendKind = 1;

    platform::fb::Transaction& tr = DM->IBTransactionDAT;
    // Only a transaction started here is committed or rolled back here; one the caller already had
    // open stays open, and ending it is left to the caller.
    const bool started = !tr.InTransaction();
    try {
        if (started) tr.StartTransaction();
        if (SendKind == 1)
            Mark();
        else
            PrepareMaster();
        IBSQL1.Close();
        IBSQL2.Close();
        if (started) tr.Commit();
        AddLog(1, 1, "出納帳データの送信処理が成功しました。");
    } catch (const std::exception& e) {
        IBSQL1.Close();
        IBSQL2.Close();
        // InTransaction is asked again because the exception may come from StartTransaction
        // itself, when there is nothing to roll back.
        if (started && tr.InTransaction()) tr.Rollback();
        const std::string cause = std::string("原因: ") + e.what();
        AddLog(3, -100, "出納帳データの送信処理に失敗しました。 " + cause);
        platform::MessageDlg("出納帳データの送信処理中にエラーが発生しました。\r\r" + cause, platform::MsgType::Error,
                             platform::mbOK);
    }
}

// Live cash journals not linked yet get their own REC as link key and kind 10.
void TCashBookSender::Mark()
{
    cashbook::ResetQuery(IBSQL1, {"SELECT REC,SWKREC,LINKKUB,LINKKEY,RESERVE1 FROM SIWAKE",
                   "WHERE (DELFLG=0) AND (LINKKUB=0) AND (TAISHAKU=1) AND ((KCODE=:KCODE OR R_KCODE=:R_KCODE) OR "
                   "(LINKREC>0))"});
    IBSQL1.ParamByName("KCODE").SetString(cashbook::CashCode());
    IBSQL1.ParamByName("R_KCODE").SetString(cashbook::CashCode());
    struct Row {
        int REC, SWKREC;
    };
    std::vector<Row> rows;
    // Read whole before writing: no cursor stays open over the updates.
    for (IBSQL1.ExecQuery(); !IBSQL1.Eof(); IBSQL1.Next())
        rows.push_back({static_cast<int>(IBSQL1.FieldByName("REC").AsInteger()),
                        static_cast<int>(IBSQL1.FieldByName("SWKREC").AsInteger())});
    IBSQL1.Close();

    cashbook::ResetQuery(IBSQL2, {"UPDATE SIWAKE SET LINKKEY=:LINKKEY,LINKKUB=:LINKKUB", "WHERE SWKREC=:SWKREC"});
    for (const Row& r : rows) {
        IBSQL2.ParamByName("LINKKEY").SetString(std::to_string(r.REC));
        IBSQL2.ParamByName("LINKKUB").SetInteger(10);
        // The key is the REC of the row read, while SWKREC selects the rows to change: REC 57 with
        // SWKREC 40 writes LINKKEY "57" to the rows with SWKREC 40.
        IBSQL2.ParamByName("SWKREC").SetInteger(r.SWKREC);
        IBSQL2.ExecQuery();
    }
}

// Every cash journal, deleted ones included, gets its link set from scratch;
// the update addresses the entry, so both of its rows change.
void TCashBookSender::PrepareMaster()
{
    cashbook::ResetQuery(IBSQL1, {"SELECT REC,SWKREC,DELFLG,KCODE,R_KCODE FROM SIWAKE",
                   "WHERE (DELFLG IN (0,1)) AND (TAISHAKU=1) AND ((KCODE=:KCODE OR R_KCODE=:R_KCODE) OR (LINKREC>0))"});
    const std::string cash = cashbook::CashCode();
    IBSQL1.ParamByName("KCODE").SetString(cash);
    IBSQL1.ParamByName("R_KCODE").SetString(cash);
    struct Row {
        int REC, SWKREC, DELFLG;
        // False for a row selected only through LINKREC>0; its link is cleared, not set.
        bool cash;
    };
    std::vector<Row> rows;
    for (IBSQL1.ExecQuery(); !IBSQL1.Eof(); IBSQL1.Next())
        rows.push_back({static_cast<int>(IBSQL1.FieldByName("REC").AsInteger()),
                        static_cast<int>(IBSQL1.FieldByName("SWKREC").AsInteger()),
                        static_cast<int>(IBSQL1.FieldByName("DELFLG").AsInteger()),
                        IBSQL1.FieldByName("KCODE").AsString() == cash || IBSQL1.FieldByName("R_KCODE").AsString() == cash});
    IBSQL1.Close();

    cashbook::ResetQuery(IBSQL2, {"UPDATE SIWAKE SET RESERVE1=:RESERVE1,RESERVE2=:RESERVE2,LINKKEY=:LINKKEY,LINKKUB=:LINKKUB,"
                   "LINKREC=:LINKREC",
                   ",LOCALFLG=:LOCALFLG", "WHERE SWKREC=:SWKREC"});
    for (const Row& r : rows) {
        // A live cash row with REC 57 gets RESERVE1 57, LINKKEY "57" and LINKKUB 10. Deleted, it
        // still gets RESERVE1 57, but an empty key and LINKKUB 0. A row without the cash account
        // gets 0 in RESERVE1 too.
        const bool live = r.cash && r.DELFLG == 0;
        IBSQL2.ParamByName("RESERVE1").SetInteger(r.cash ? r.REC : 0);
        IBSQL2.ParamByName("RESERVE2").SetInteger(0);
        IBSQL2.ParamByName("LINKKEY").SetString(live ? std::to_string(r.REC) : std::string());
        IBSQL2.ParamByName("LINKKUB").SetInteger(live ? 10 : 0);
        IBSQL2.ParamByName("LINKREC").SetInteger(0);
        IBSQL2.ParamByName("LOCALFLG").SetInteger(0);
        IBSQL2.ParamByName("SWKREC").SetInteger(r.SWKREC);
        IBSQL2.ExecQuery();
    }
}
