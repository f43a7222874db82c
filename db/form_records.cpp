/*
 * Keeps an operator's form history and form sizes in the databases. Each database routine opens a
 * TransactionScope, runs its statements and commits last, so an exception on the way rolls back
 * what the scope started. The scope lives inside the try block and is gone before the catch calls
 * HandleFbAccessError, which may close and reopen the databases. GetFormSize creates the row that
 * PutFormSize later updates with the values from FormBoundsToSave.
 */
#include "db/form_records.h"

#include "db/accreg.h"
#include "db/common/accrecord.h"
#include "db/data_module.h"
#include "db/fb_error_handler.h"
#include "platform/firebird/query.h"

#include <memory>
#include <stdexcept>

using platform::fb::Query;
using platform::fb::TransactionScope;

void PutProcRirekiInfo(platform::fb::Transaction& tr, int kind, const std::string& jobName)
{
    try {
        TransactionScope scope(tr);   // rolls back what it started unless committed
        Query sp(tr.GetDatabase(), &tr);
        // Runs for both kinds and before the insert. With kind 0 a failed insert also undoes this
        // closing of the old entry, provided the scope started the transaction.
        sp.SQL.Add("EXECUTE PROCEDURE OPINF_DELETE(:OPCODE, :JOBNAME, :STATE)");
        sp.ParamByName("OPCODE").SetInteger(SystemDef.OpCode);
        sp.ParamByName("JOBNAME").SetString(jobName);
        sp.ParamByName("STATE").SetString(kind == 0 ? "エラー終了" : "正常終了");
        sp.ExecQuery();
        if (kind == 0) {
            Query q(tr.GetDatabase(), &tr);
            q.SQL.Add("INSERT INTO OPINF(OPCODE,JOBNAME,PCNAME,OPENTIME)");
            q.SQL.Add("VALUES(:OPCODE,:JOBNAME,:PCNAME,:OPENTIME)");
            q.ParamByName("OPCODE").SetInteger(SystemDef.OpCode);
            q.ParamByName("JOBNAME").SetString(jobName);
            q.ParamByName("PCNAME").SetString(SystemDef.ComputerName);
            q.ParamByName("OPENTIME").SetDateTime(platform::Now());
            q.ExecQuery();
        }
        scope.Commit();
    } catch (const EIBError& e) {
        // The empty text keeps an ordinary error to the log, so the caller learns of it through
        // the rethrow.
        HandleFbAccessError(e, "TBSDI.PutProcRirekiInfo", "", true);
        throw;
    }
}

namespace {

std::unique_ptr<Query> ControlQuery()
{
    // Called outside the try blocks, so the runtime_error below leaves GetFormSize and PutFormSize
    // unhandled.
    auto q = CreateAccQuery("ACCDEF", false);
    if (!q) throw std::runtime_error("データモジュールがありません。");
    return q;
}

}  // namespace

TFormSizeRead GetFormSize(const std::string& formName, const TFormBounds& defaults, TFormBounds& bounds)
{
    auto q = ControlQuery();
    try {
        TransactionScope scope(*q->GetTransaction());
        q->SQL.Add("SELECT FMTOP,FMLEFT,FMHEIGHT,FMWIDTH FROM FORMRSIZE");
        q->SQL.Add("WHERE FMNAME=:FMNAME AND OPCODE=:OPCODE");
        q->ParamByName("FMNAME").SetString(formName);
        q->ParamByName("OPCODE").SetInteger(SystemDef.OpCode);
        q->ExecQuery();
        if (!q->Eof()) {
            TFormBounds b;
            b.Top = q->FieldByName("FMTOP").AsInteger();
            b.Left = q->FieldByName("FMLEFT").AsInteger();
            b.Height = q->FieldByName("FMHEIGHT").AsInteger();
            b.Width = q->FieldByName("FMWIDTH").AsInteger();
            q->Close();
            scope.Commit();
            // Assigned only after the commit, so a failure before it leaves the caller's bounds
            // unchanged.
            bounds = b;
            return TFormSizeRead::Found;
        }
        q->Close();
        TFormBounds b = defaults;
        b.Top = 0;
        b.Left = 0;
        // Add appends, so the SELECT has to go before the same query can take the INSERT.
        q->SQL.Clear();
        q->SQL.Add("INSERT INTO FORMRSIZE");
        // There is no column list, so the values must follow the column order of FORMRSIZE.
        // Defaults of height 600 and width 800 give 0, 0, 600, 800, 600, 800 after operator and
        // name.
        q->SQL.Add("VALUES(:OPCODE ,:FNAME,:TOP,:LEFT,:HEIGHT,:WIDTH,:DEFHEIGHT,:DEFWIDTH)");
        q->ParamByName("OPCODE").SetInteger(SystemDef.OpCode);
        q->ParamByName("FNAME").SetString(formName);
        q->ParamByName("TOP").SetInteger(b.Top);
        q->ParamByName("LEFT").SetInteger(b.Left);
        q->ParamByName("HEIGHT").SetInteger(b.Height);
        q->ParamByName("WIDTH").SetInteger(b.Width);
        q->ParamByName("DEFHEIGHT").SetInteger(b.Height);
        q->ParamByName("DEFWIDTH").SetInteger(b.Width);
        q->ExecQuery();
        scope.Commit();
        bounds = b;
        return TFormSizeRead::Created;
    } catch (const EIBError& e) {
        HandleFbAccessError(e, "TBSDI.GetFormSize", "", true);
        return TFormSizeRead::Failed;
    }
}

// True means no database error. The UPDATE adds no row, so without one from GetFormSize nothing is
// stored.
bool PutFormSize(const std::string& formName, const TFormBounds& bounds)
{
    auto q = ControlQuery();
    try {
        TransactionScope scope(*q->GetTransaction());
        q->SQL.Add("UPDATE FORMRSIZE SET FMTOP=:FMTOP,FMLEFT=:FMLEFT,FMHEIGHT=:FMHEIGHT,FMWIDTH=:FMWIDTH");
        q->SQL.Add("WHERE OPCODE=:OPCODE AND FMNAME=:FMNAME");
        q->ParamByName("FMTOP").SetInteger(bounds.Top);
        q->ParamByName("FMLEFT").SetInteger(bounds.Left);
        q->ParamByName("FMHEIGHT").SetInteger(bounds.Height);
        q->ParamByName("FMWIDTH").SetInteger(bounds.Width);
        q->ParamByName("OPCODE").SetInteger(SystemDef.OpCode);
        q->ParamByName("FMNAME").SetString(formName);
        q->ExecQuery();
        scope.Commit();
        return true;
    } catch (const EIBError& e) {
        HandleFbAccessError(e, "TBSDI.PutFormSize", "", true);
        return false;
    }
}

TFormBounds FormBoundsToSave(bool maximised, const TFormBounds& form, int mainClientHeight, int mainClientWidth,
                             int frameSize)
{
    TFormBounds b;
    if (maximised) {
        // Top and Left keep the 0 of TFormBounds. A client area 700 high and 1000 wide with a
        // frame of 4 gives 696 and 996.
        b.Height = mainClientHeight - frameSize;
        b.Width = mainClientWidth - frameSize;
    } else {
        b = form;
        if (b.Top <= 0) b.Top = 0;
        if (b.Left <= 0) b.Left = 0;
    }
    // Strictly greater: with a client height of 700 a Top of 700 stays, while 701 becomes 0.
    if (b.Top > mainClientHeight) b.Top = 0;
    if (b.Left > mainClientWidth) b.Left = 0;
    return b;
}
