#pragma once
// The rules every one-line edit shares, whatever its class: the length limit
// counts Shift-JIS bytes (the edit refuses the character that would pass it,
// and a paste keeps what fits), and a box without an input method takes the
// full-width forms of ASCII as their half-width characters. The rules sit in
// the edit's validator, so typing, the input method, pasting and dropping all
// pass them; the edit's own character rule (a validator of its own) comes
// after them. A text the program writes is never cut.
#include <QPointer>
#include <QValidator>

#include "db/common/ime_mode.h"

class QLineEdit;

class TxEditRule : public QValidator {
    Q_OBJECT
public:
    // The edit's rule, installed on first use.
    static TxEditRule* Of(QLineEdit* edit);

    int MaxBytes() const { return maxBytes_; }
    bool HalfWidth() const { return halfWidth_; }
    State validate(QString& input, int& pos) const override;

private:
    explicit TxEditRule(QLineEdit* edit);
    friend void SetSjisMaxLength(QLineEdit*, int);
    friend void SetHalfWidthInput(QLineEdit*, bool);
    friend void SetCharacterRule(QLineEdit*, QValidator*);

    QLineEdit* edit_;
    int maxBytes_ = 0;
    bool halfWidth_ = false;
    QPointer<QValidator> inner_;
    mutable QString last_;   // the text as last accepted
};

// The edit's limit in Shift-JIS bytes (0 none), instead of QLineEdit::setMaxLength.
void SetSjisMaxLength(QLineEdit* edit, int bytes);
// Full-width ASCII typed or pasted becomes half width.
void SetHalfWidthInput(QLineEdit* edit, bool on);
// The edit's own character rule (a validator; the edit takes it over), checked
// after the two above; instead of QLineEdit::setValidator.
void SetCharacterRule(QLineEdit* edit, QValidator* rule);
// The input method modes in which the platform types half-width ASCII only.
bool TakesHalfWidth(TImeMode mode);
