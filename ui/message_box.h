#pragma once
// The framework's first message box: a caption, a main text in a colour of
// the caller's choice, a scrolling list of detail lines and an optional
// consent box that gates OK. A base form: Esc closes it (result 2), F12
// clicks OK when it is visible and enabled. It hides on close; its creator
// reads the result and frees it.
#include <QColor>
#include <QStringList>

#include "db/common/message_dialogs.h"
#include "ui/sdi.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QWidget;
class TxPlButton;

class TMessageBox : public TBSDI {
    Q_OBJECT
public:
    explicit TMessageBox(QWidget* parent = nullptr);

    // Fields the caller sets before ApplySettings.
    int Kind = 0;   // 0 OK and Cancel, 1 a single OK, 2 consent gates OK, 3 consent, OK enabled
    QString MsgCaption;
    QString MainText;
    QColor MainColor;
    QString AgreeCaption = QStringLiteral("同意する");

    void SetMessageLines(const QStringList& lines) { msgLines_ = lines; }
    const QStringList& MsgLines() const { return msgLines_; }
    void ApplySettings(std::uint8_t displayKind);
    void UpdateControls();
    // The platform's form position value (4 screen centre, 6 main form, 7 owner form).
    void SetPosition(int position) { position_ = position; }

    TxPlButton* OkButton() const { return btnOK_; }
    TxPlButton* CancelButton() const { return btnCancel_; }
    QCheckBox* AgreeBox() const { return cboxAgree_; }
    QPlainTextEdit* MessageArea() const { return messageArea_; }
    QLabel* MainLabel() const { return lblMain_; }

    static constexpr int kDesignWidth = 504;
    static constexpr int kDesignHeight = 293;
    static constexpr int kMemoHeight = 156;
    static constexpr int kBottomPanelHeight = 41;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void FormClose(TCloseAction& action) override;

private:
    void LayoutControls();
    void Place();

    QStringList msgLines_;
    std::uint8_t displayKind_ = 0;
    int position_ = 7;
    QLabel* lblMain_;
    QPlainTextEdit* messageArea_;
    QCheckBox* cboxAgree_;
    QWidget* bottomPanel_;
    TxPlButton* btnOK_;
    TxPlButton* btnCancel_;
};

// ShowMessageBox2 / ShowMessageBox through the Qt dialogs; the program installs
// it with SetMessageBoxHost. The dialogs are owned by the active window.
class QtMessageBoxHost : public IMessageBoxHost {
public:
    int ShowMessageBox2(TMessage2InfoRec& info) override;
    int ShowMessageBox(TMessageInfoRec& info) override;
};
