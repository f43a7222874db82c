#pragma once
// The framework's standard controls with keyboard navigation: Enter and the
// arrow keys move the focus like Tab as far as KeyStyles allows.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "platform/currency.h"
#include "ui/model/kana_reading.h"
#include "ui/model/key_styles.h"

class TxCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TxCheckBox(QWidget* parent = nullptr);
    TxCheckBox(const QString& text, QWidget* parent = nullptr);
    TKeyStyles KeyStyles() const { return keyStyles_; }
    void SetKeyStyles(TKeyStyles s) { keyStyles_ = s; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TKeyStyles keyStyles_ = kDefaultKeyStyles;
};

class TxRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit TxRadioButton(QWidget* parent = nullptr);
    TxRadioButton(const QString& text, QWidget* parent = nullptr);
    TKeyStyles KeyStyles() const { return keyStyles_; }
    void SetKeyStyles(TKeyStyles s) { keyStyles_ = s; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TKeyStyles keyStyles_ = kDefaultKeyStyles;
};

// Masked edit: the mask is the platform's (QLineEdit::setInputMask).
class TxMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TxMaskEdit(QWidget* parent = nullptr);
    TKeyStyles KeyStyles() const { return keyStyles_; }
    void SetKeyStyles(TKeyStyles s) { keyStyles_ = s; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TKeyStyles keyStyles_ = kDefaultKeyStyles;
};

enum TxBorderStyle { bsNone = 0, bsSingle };

class TxEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TxEdit(QWidget* parent = nullptr);

    TKeyStyles KeyStyles() const { return keyStyles_; }
    void SetKeyStyles(TKeyStyles s) { keyStyles_ = s; }
    TCursorPoss CursorPos() const { return cursorPos_; }
    void SetCursorPos(TCursorPoss p) { cursorPos_ = p; }
    TxBorderStyle KeyEdit3D() const { return edit3D_; }
    void SetKeyEdit3D(TxBorderStyle b) { edit3D_ = b; }
    TImeMode ImeMode() const { return imeMode_; }
    void SetImeMode(TImeMode m);
    bool KillPaste() const { return killPaste_; }
    void SetKillPaste(bool on) { killPaste_ = on; }
    // The length limit in Shift-JIS bytes (0 none): typing and pasting stop there.
    int MaxLength() const;
    void SetMaxLength(int bytes);

    // The text as a value: 0 when it is none; writing 0 leaves the text.
    Currency Curr() const;
    void SetCurr(Currency c);
    int Long() const;
    void SetLong(int v);

    // The reading collected while KanaSw is on, in half-width katakana.
    bool KanaSw() const { return kanaSw_; }
    void SetKanaSw(bool on) { kanaSw_ = on; }
    std::string Kana() const;
    void SetKana(const std::string& k);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    bool PasteBlocked() const { return killPaste_ && imeMode_ == imDisable; }

    TKeyStyles keyStyles_ = kDefaultKeyStyles;
    TCursorPoss cursorPos_ = cpSelectAll;
    TxBorderStyle edit3D_ = bsNone;
    TImeMode imeMode_ = imDontCare;
    bool killPaste_ = true;
    bool kanaSw_ = false;
    bool collecting_ = false;
    bool composing_ = false;
    KanaReadingCollector reading_;
};

class TxComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TxComboBox(QWidget* parent = nullptr);

    TKeyStyles KeyStyles() const { return keyStyles_; }
    void SetKeyStyles(TKeyStyles s) { keyStyles_ = s; }
    int DropDownWidth() const { return dropDownWidth_; }
    void SetDropDownWidth(int w) { dropDownWidth_ = w; }
    // Code search: on while KeyLen > 0 (editable boxes).
    int KeyLen() const { return keyLen_; }
    void SetKeyLen(int n);
    QString KeyTerm() const { return keyTerm_; }
    void SetKeyTerm(const QString& t) { keyTerm_ = t; }
    // The item the box falls back to when the list closes or the box is left.
    int RememberedIndex() const { return remembered_; }

    void showPopup() override;
    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void CodeSearch(const QString& text);
    void ConnectEdit();

    TKeyStyles keyStyles_ = kDefaultKeyStyles;
    int dropDownWidth_ = 0;
    int keyLen_ = 0;
    QString keyTerm_ = QStringLiteral(":");
    int remembered_ = -1;
    bool searching_ = false;
    bool editConnected_ = false;
};
