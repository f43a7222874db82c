#pragma once
// The framework's second message box: an icon by kind, up to ten coloured
// lines (a line with a URL is a link), one to three buttons, an optional
// consent box, Ctrl+C copies the text. Shown through ShowMessageBox2.
#include <QDialog>
#include <array>

#include "db/common/message_dialogs.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

class TMessageBox2 : public QDialog {
    Q_OBJECT
public:
    explicit TMessageBox2(QWidget* parent = nullptr);

    void ApplySettings(std::uint8_t displayKind);
    // Copies a record into the form (the catalogue's for a coded one) and lays it out.
    void SetMessageInfo(const TMessage2InfoRec& info);
    void SetMessageCode(std::int32_t code);
    void UpdateControls();
    bool GetAgreeChecked() const;

    // What the form shows (after the catalogue look-up).
    const TMessage2InfoRec& Info() const { return info_; }
    QLabel* Line(int i) const { return labels_[static_cast<std::size_t>(i)]; }
    QPushButton* Button(int i) const { return buttons_[static_cast<std::size_t>(i)]; }
    QCheckBox* AgreeBox() const { return agree_; }
    QWidget* AgreePanel() const { return agreePanel_; }
    QLabel* IconImage() const { return icon_; }
    std::uint8_t DisplayKind() const { return displayKind_; }

    // Design metrics.
    static constexpr int kDesignWidth = 500;
    static constexpr int kClientPanelHeight = 265;
    static constexpr int kBottomPanelHeight = 38;
    static constexpr int kAgreePanelHeight = 32;
    static constexpr int kLabelLeft = 80;
    static int LabelTop(int i) { return 24 + 24 * i; }   // Label1 .. Label10 as 0 .. 9

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Layout();
    void PlaceButtons();

    TMessage2InfoRec info_;
    std::uint8_t displayKind_ = 0;
    int messageHeight_ = kClientPanelHeight;   // client panel part of the height
    QWidget* clientPanel_;
    QWidget* agreePanel_;
    QWidget* bottomPanel_;
    QLabel* icon_;
    std::array<QLabel*, 10> labels_{};
    std::array<QPushButton*, 3> buttons_{};
    std::array<int, 3> results_{};
    QCheckBox* agree_;
};

// Converts the original's colour value (blue in the high byte).
class QColor;
QColor ToQColor(TColor c);
