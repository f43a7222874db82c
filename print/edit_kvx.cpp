/*
 * Keeps the edit's alignment and turns it into Qt flags, centred vertically in each case; new
 * edits start left-aligned.
 */
#include "print/edit_kvx.h"

TEditKVX::TEditKVX(QWidget* parent) : TxEdit(parent)
{
    SetAlignment(taLeftJustify);
}

void TEditKVX::SetAlignment(TAlignment a)
{
    alignment_ = a;
    const Qt::Alignment h = a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    setAlignment(h | Qt::AlignVCenter);
}
