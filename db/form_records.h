#pragma once
// What the framework's forms keep in the databases: the operation history
// of an open form (OPINF of the company database, one open entry per
// operator and form caption) and the operator's saved form sizes (FORMRSIZE
// of the control database).
#include "platform/firebird/database.h"

#include <string>

// Kind 0 opens the form's history entry: an entry left open by a run that
// never closed normally is first closed as "エラー終了". Kind 1 closes it as
// "正常終了". Runs on tr (a transaction on DM->IBDatabaseDAT), started and
// committed here when it is not active. A database error is logged under
// "TBSDI.PutProcRirekiInfo" and raised again, as is any other error, after
// a rollback of what this routine started.
void PutProcRirekiInfo(platform::fb::Transaction& tr, int kind, const std::string& jobName);

struct TFormBounds {
    int Top = 0, Left = 0, Height = 0, Width = 0;
    bool operator==(const TFormBounds&) const = default;
};

enum class TFormSizeRead {
    Found,     // bounds hold the saved row
    Created,   // no row: bounds are the defaults, now saved as the operator's row
    Failed,    // a database error (logged); bounds are unchanged
};
// The operator's saved bounds of a form (SystemDef.OpCode, the form's name).
// Without a row, defaults (at top 0, left 0) become the row and its default
// size. IBTransactionDEF is started and committed here when not active.
TFormSizeRead GetFormSize(const std::string& formName, const TFormBounds& defaults, TFormBounds& bounds);
// Updates the row; false on a database error (logged, nothing raised).
bool PutFormSize(const std::string& formName, const TFormBounds& bounds);

// The bounds PutFormSize saves: a maximised form at the main form's client
// size less the frame, at 0, 0; otherwise its own, with Top and Left raised
// to 0 and a Top (Left) beyond the main form's client height (width) read as 0.
TFormBounds FormBoundsToSave(bool maximised, const TFormBounds& form, int mainClientHeight, int mainClientWidth,
                             int frameSize);
