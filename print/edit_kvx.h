#pragma once
// The engine's single-line edit: the framework's key-navigation edit (focus
// moves, selection on entry, paste lock while the input method is disabled,
// value accessors, the collected reading) with a text alignment of its own.
#include "print/model/kvx_def.h"   // TAlignment
#include "ui/key_controls.h"

class TEditKVX : public TxEdit {
    Q_OBJECT
public:
    explicit TEditKVX(QWidget* parent = nullptr);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);

private:
    TAlignment alignment_ = taLeftJustify;
};
