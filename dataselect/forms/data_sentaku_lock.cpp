// The lock toggle of the data list: a click on the lock column of a row in
// the client/server and server-based modes locks the data set for the
// operator, or releases the operator's own lock.
#include "dataselect/forms/data_sentaku_box.h"

#include "dataselect/forms/data_sentaku_helpers.h"

void TDataSentakuBox::PerfectGrid1CellClick(int row, int column)
{
    if (column == sentaku_col::LockIcon && sentaku_ui::ServerMode()) ToggleRowLock(row);
}

void TDataSentakuBox::ToggleRowLock(int row)
{
    if (row < 0 || row >= GridRowCount()) return;
    const std::string folder = RowDataPath(row);
    const int state = CheckDataState(folder, true, false);
    if (state == 0) return;   // no data (after its warning), or a data set that is not open
    if (state != 1 && state != 2 && state != 3) {
        CheckDataState(folder, false, true);   // the state's own message
        return;
    }
    TDataListRec& rec = RowRecord(row);
    int lock = rec.DATALOCK;
    if (lock == 0) {
        SetDataStatus(folder, 3);
        lock = sentaku_ui::OwnLock();
    } else if (state == 3) {
        if (InfoRec().OpCode != SystemDef.OpCode) {
            sentaku_ui::StateBox("ロックデータの状態", "このデータは違うオペレータによりロックされているため解除は行えません。",
                                 folder, InfoRec().OpCode, InfoRec().OpName);
            return;
        }
        SetDataStatus(folder, 1);
        lock = 0;
    }
    // A lock on a data set in use (state 1 or 2) stays as it is.
    rec.DATALOCK = lock;
    TSentakuGridRow& cells = GridModel->Rows[static_cast<std::size_t>(row)];
    cells.Cells[sentaku_col::Lock] = std::to_string(lock);
    cells.Cells[sentaku_col::LockIcon] = lock != 0 ? "1" : "0";
    GridModel->RowsChanged(row, row);
    SaveRowRecord(row);
}
