#pragma once
// The print dialogs of the reports: the shared dialog (colour or monochrome,
// first page number, two-sided margins; print, preview, copy, cancel), its
// variant for the data-set list (paper orientation), the form-colour box,
// and the record through which a report and its dialog exchange settings.
// Per-operator choices live in the control database's STYLECOLOR rows.
#include "db/common/message_dialogs.h"   // TColor
#include "ui/sdi.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QColorDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;
class TKestrane;
class TxEdit;
class TxPlButton;

using Byte = std::uint8_t;

struct TDefaultPrintRec {
    std::string StyleName;        // report name of the operator's colours and options; empty = none
    std::int32_t ColorMode = 0;   // 0 monochrome, 1 colour
    std::int32_t StartPage = 1;
    bool DuplexAdjust = false;    // even pages take their margin on the right
    std::int32_t FontNo = 0;
    std::int32_t TitleSize = 16, HeadSize = 9, BodySize = 10;
    TColor LineColor1 = 0;        // frame lines
    TColor LineColor2 = 0;        // rules
    TColor NetColor1 = 0;         // heading-row hatch
    TColor NetColor2 = 0;         // total-row hatch
    std::string OptionText;       // "C010=1", "C020=1", "P010=%d" lines
};

// Monochrome: the engine's user and OCR colours become black and its hatch
// colours their grey; a colour print keeps them.
void ApplyPrintColorMode(int colorMode, TKestrane& kestrane);

class TPrnColorSetBox;

class TPrintDlgBox : public TBSDI {
    Q_OBJECT
public:
    explicit TPrintDlgBox(QWidget* owner = nullptr);
    ~TPrintDlgBox() override;

    static void InitDefaultPrintRec(TDefaultPrintRec& rec);

    // Set by the caller before showing.
    TDefaultPrintRec* PrintRec = nullptr;
    bool UseStyleColor = false;
    QString CaptionText, MessageText;
    TColor MessageColor = clBlack;
    bool ShowColor = false, ShowStartPage = false, ShowDuplex = false, ShowPreview = false, ShowCopy = false;
    // Result: 0 none, 1 OK, 2 preview, 3 copy.
    int PressedButton = 0;

    std::string StylePrefix;
    std::string StyleKey;
    std::vector<std::string> OptionLines;

    // Controls.
    QLabel* lblMain;
    QLabel* lblColor;
    QGroupBox* grpColor;
    QRadioButton* btnMono;
    QRadioButton* btnColor;
    QToolButton* btnColorSelect;
    QLabel* lblStartPage;
    TxEdit* txtStartPage;
    QCheckBox* chkBoth;
    QPlainTextEdit* HintArea;
    TxPlButton *btnPreview, *btnCopy, *btnOK, *btnCancel;

    virtual void ApplySettings(Byte value);
    virtual void UpdateControls();
    virtual void LoadHints();
    virtual void SyncOptions(const std::string& keyword);

    void MakeStyleName(const std::string& name);
    void GetStyleColorRec();
    void PutStyleColorRec();

    // btnOK (1), btnPreview (2) and btnCopy (3).
    virtual void ButtonClick(int pressed);
    void btnColorSelectClick();
    // Shows the colour box modally (tests replace it); answers the modal result.
    std::function<int(TPrnColorSetBox&)> RunColorBox;

    // The value of an option line "NAME=value" in OptionLines; empty when absent.
    std::string OptionValue(const std::string& name) const;

protected:
    void FormClose(TCloseAction& action) override;
    void FormShowing() override;

    Byte display_ = 0;
};

class TDataSentakuPrintDlg : public TPrintDlgBox {
    Q_OBJECT
public:
    explicit TDataSentakuPrintDlg(QWidget* owner = nullptr);

    int Orientation = 0;   // 0 portrait, 1 landscape
    QLabel* lblYousi;
    QGroupBox* grpYousi;
    QRadioButton* btnYousiTate;
    QRadioButton* btnYousiYoko;

    void ApplySettings(Byte value) override;
    void UpdateControls() override;
    void LoadHints() override;
    void ButtonClick(int pressed) override;
    void SyncPaperOption(const std::string& keyword);
};

class TPrnColorSetBox : public TBSDI {
    Q_OBJECT
public:
    explicit TPrnColorSetBox(QWidget* owner = nullptr);
    ~TPrnColorSetBox() override;

    bool UseStyleColor = false;
    TColor LineColor1 = 0, LineColor2 = 0, NetColor1 = 0, NetColor2 = 0;
    std::string CustomColorText;   // "ColorA=FFFFFF" CR ... "ColorP=FFFFFF" CR

    QFrame *pnlLineColor1, *pnlLineColor2, *pnlNetColor1, *pnlNetColor2;
    TxPlButton* btnChange[4];
    QLabel* lblKankyoColor;
    TxPlButton *btnOK, *btnCancel;

    void SetLineColor1(TColor c);
    void SetLineColor2(TColor c);
    void SetNetColor1(TColor c);
    void SetNetColor2(TColor c);
    void ApplySettings(Byte value);
    void RefreshControls();
    // The custom colours in the form the colour dialog keeps them, and back.
    std::string CustomColorsText() const;
    void LoadCustomColors(const std::string& text);

    // "変更" of row tag (0 to 3): the colour dialog with the row's colour.
    void ChangeClick(int tag);
    void KankyoColorClick();
    void btnOKClick();

    // The colour dialog (tests replace it): the colour chosen, or nullopt on cancel.
    std::function<std::optional<TColor>(TColor current, TPrnColorSetBox&)> PickColor;
    // The sixteen custom colours the colour dialog offers (TColor values).
    std::vector<TColor> CustomColors;

protected:
    void FormClose(TCloseAction& action) override;
    void FormShowing() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QFrame* Panel(int tag) const;
    TColor* Colour(int tag);
    void Paint(int tag);
    Byte display_ = 0;
};
