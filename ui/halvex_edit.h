#pragma once
// The numeric and text edit: the widget over THalvexEditModel, which holds
// the filter, formatting, zero keys, sign key and focus-move rules.
#include <QBrush>
#include <QLineEdit>

#include "ui/model/halvex_edit_model.h"
#include "ui/model/kana_reading.h"

class THalvexEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit THalvexEdit(QWidget* parent = nullptr);

    // The rules and their settings (EditStyle, OutputFormat, zero keys, KeyStyles,
    // AutoNextCtls, AllowBlank, EnterKeyNoBeep); read AutoNextCtls_Result here too.
    THalvexEditModel& Model() { return model_; }
    const THalvexEditModel& Model() const { return model_; }

    void SetComma(bool on);
    bool Comma() const { return model_.Comma(); }
    void SetMaxLength(int n);
    int MaxLength() const { return model_.MaxLength(); }
    // The program's text: goes through the change handling like the platform's.
    void SetText(const QString& s);
    // Formats the text now, as leaving the field does.
    void FormatText();

    TImeMode ImeMode() const { return imeMode_; }
    void SetImeMode(TImeMode m);
    bool KillPaste() const { return killPaste_; }
    void SetKillPaste(bool on) { killPaste_ = on; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    QBrush Brush() const { return brush_; }
    void SetBrush(const QBrush& b);

    TKanaMode KanaMode() const { return kanaMode_; }
    void SetKanaMode(TKanaMode m) { kanaMode_ = m; }
    const std::string& Kana() const { return kana_; }
    void SetKana(const std::string& k) { kana_ = k; }
    bool ImeOnFlg() const { return imeOn_; }

signals:
    void ImeStatusChange();
    void MouseEnter(Qt::KeyboardModifiers shift, QPoint pos);
    void MouseLeave();
    // AutoNextCtls_Result asks the owner to move on (it holds acSendEnter).
    void AutoNext();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void SyncToModel();
    void SyncFromModel();
    void ApplyLimit(const QString& shown);
    void OnTextChanged(const QString& text);
    void Move(FocusMove m);
    void AddKana(const std::string& piece);
    void ReportAutoNext();
    bool PasteBlocked() const { return killPaste_ && imeMode_ == imDisable; }

    THalvexEditModel model_;
    bool syncing_ = false;
    TImeMode imeMode_ = imDontCare;
    bool killPaste_ = false;
    bool transparent_ = false;
    QBrush brush_;
    TKanaMode kanaMode_ = TKanaMode::kmNone;
    std::string kana_;
    bool imeOn_ = false;
    KanaReadingCollector reading_;
};
