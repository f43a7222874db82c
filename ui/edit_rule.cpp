#include "ui/edit_rule.h"

#include <QLineEdit>

#include "platform/kana_map.h"
#include "ui/key_nav.h"
#include "ui/model/text_limit.h"
#include "ui/qt_convert.h"

TxEditRule::TxEditRule(QLineEdit* edit) : QValidator(edit), edit_(edit), last_(edit->text()) {}

TxEditRule* TxEditRule::Of(QLineEdit* edit)
{
    if (auto* rule = qobject_cast<TxEditRule*>(const_cast<QValidator*>(edit->validator()))) return rule;
    auto* rule = new TxEditRule(edit);
    rule->inner_ = const_cast<QValidator*>(edit->validator());
    edit->setValidator(rule);
    return rule;
}

QValidator::State TxEditRule::validate(QString& input, int& pos) const
{
    // One UTF-16 unit stays one: the caret keeps its place.
    if (halfWidth_) input = Q(platform::FullWidthAsciiToHalf(S(input)));
    State state = inner_ ? inner_->validate(input, pos) : Acceptable;
    if (state == Invalid) return Invalid;
    // Only the user's edits are held to the limit (they leave an undo step; a
    // text the program sets clears the steps): the program's text is not cut.
    if (maxBytes_ > 0 && edit_->isUndoAvailable()) {
        const std::u32string now = QStringToU32(input);
        if (SjisBytes(now) > static_cast<std::size_t>(maxBytes_)) {
            const FittedEdit fitted = FitEdit(QStringToU32(last_), now, static_cast<std::size_t>(maxBytes_));
            const QString text = U32ToQString(fitted.text);
            if (text == last_) return Invalid;   // nothing of it fits: the edit is undone
            input = text;
            pos = Utf16Index(text, fitted.caret);
            state = inner_ ? inner_->validate(input, pos) : Acceptable;
            if (state == Invalid) return Invalid;
        }
    }
    last_ = input;
    return state;
}

void SetSjisMaxLength(QLineEdit* edit, int bytes)
{
    TxEditRule* rule = TxEditRule::Of(edit);
    rule->maxBytes_ = std::max(0, bytes);
    // The platform's own limit counts UTF-16 units, never more than the bytes
    // of the same text: it stays as a bound that never cuts a text already there.
    edit->setMaxLength(bytes > 0 ? std::max(bytes, static_cast<int>(edit->text().size())) : 32767);
}

void SetHalfWidthInput(QLineEdit* edit, bool on)
{
    if (!on && qobject_cast<const TxEditRule*>(edit->validator()) == nullptr) return;
    TxEditRule::Of(edit)->halfWidth_ = on;
}

void SetCharacterRule(QLineEdit* edit, QValidator* rule)
{
    TxEditRule* r = TxEditRule::Of(edit);
    if (r->inner_ && r->inner_->parent() == r) delete r->inner_.data();
    if (rule) rule->setParent(r);
    r->inner_ = rule;
}

bool TakesHalfWidth(TImeMode mode) { return mode == imDisable || mode == imClose || mode == imSAlpha; }
