#pragma once
// The framework's input dialog as a window: a caption, a message line in the
// caller's colour, one input area by mode (text, masked text, combo box,
// amount, a pair of dates), a hint memo, OK and Cancel. The settings and the
// OK check are the window-less TInputDlgBox (db/input_dialog.h); this form
// shows them, filters the typed characters through it and hands OK to it.
// It only hides on close; its creator reads the result and frees it.
#include <QString>

#include "db/input_dialog.h"
#include "ui/sdi.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QWidget;
class THalvexEdit;
class THalvexExDateEdit;
class TxCheckBox;
class TxComboBox;
class TxEdit;
class TxPlButton;

class TInputDlgForm : public TBSDI {
    Q_OBJECT
public:
    // The form shows and fills `dlg`, which must outlive it.
    explicit TInputDlgForm(TInputDlgBox& dlg, QWidget* parent = nullptr);

    // Stores the byte in the settings and lays the dialog out from them.
    void ApplySettings(std::uint8_t displayKind);
    void UpdateControls();

    TInputDlgBox& Settings() { return dlg_; }
    QLabel* MainLabel() const { return lblMain_; }
    TxEdit* TextInput() const { return txtInput_; }
    TxCheckBox* FusejiBox() const { return btnFuseji_; }
    TxComboBox* ComboInput() const { return cmbInput_; }
    THalvexEdit* AmountInput() const { return txtKingaku_; }
    THalvexExDateEdit* DateInput(int i) const { return i == 0 ? txtHizuke1_ : txtHizuke2_; }
    QWidget* TextPanel() const { return pnlText_; }
    QWidget* ComboPanel() const { return pnlCombo_; }
    QWidget* AmountPanel() const { return pnlKingaku_; }
    QWidget* DatePanel() const { return pnlDate_; }
    QPlainTextEdit* HintArea() const { return hintArea_; }
    TxPlButton* OkButton() const { return btnOK_; }
    TxPlButton* CancelButton() const { return btnCancel_; }

    static constexpr int kClientWidth = 427;
    static constexpr int kClientHeight = 251;

protected:
    void FormClose(TCloseAction& action) override;
    void FormShowing() override;

private:
    void OkClick();
    void FusejiClick();
    QWidget* InputControl() const;

    TInputDlgBox& dlg_;
    QLabel* lblMain_;
    QWidget* pnlText_;
    TxEdit* txtInput_;
    TxCheckBox* btnFuseji_;
    QWidget* pnlCombo_;
    TxComboBox* cmbInput_;
    QWidget* pnlKingaku_;
    THalvexEdit* txtKingaku_;
    QWidget* pnlDate_;
    THalvexExDateEdit* txtHizuke1_;
    THalvexExDateEdit* txtHizuke2_;
    QPlainTextEdit* hintArea_;
    TxPlButton* btnHelp_;
    TxPlButton* btnOK_;
    TxPlButton* btnCancel_;
};

// The host of TInputDlgBox::ShowModal: a TInputDlgForm over the active
// window, shown modally. InstallDialogHosts installs it.
class QtInputDlgHost : public IInputDlgHost {
public:
    int ShowInputDlg(TInputDlgBox& dlg) override;
};
