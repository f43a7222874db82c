#pragma once
// The small forms of the data communication: the step windows of a transfer
// (TfmWaitMess with five step boxes, TfmWaitMess2 with one), the list of
// differences against a relay-server row (TfmHikakuMess2, answer in
// HikakuAnswer) and the password confirmation before a delete or a release
// (TfmTusinSettiPas).
#include "comm/relay/tusin_rules.h"
#include "ui/sdi.h"

#include <QDialog>
#include <QPointer>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TxPlButton;
class TxProgressAnimation;

// The window a caller leaves before creating a wait form; the form makes it its owner.
extern QPointer<QWidget> WaitMessOwner;
// The window a wait form opens over: the first shown window from owner's up
// its parents, else the shown main form; nullptr when there is none.
QWidget* WaitFormOwnerWindow(QWidget* owner);

// How a step box shows its step.
enum class StepState { Pending, Running, Done };

// The frame both wait forms share: step boxes and the turning animation,
// restarted by a 100 ms timer whenever it has stopped.
class TWaitMessBase : public QDialog {
    Q_OBJECT
public:
    QCheckBox* Box(int i) const { return boxes_.at(static_cast<std::size_t>(i - 1)); }   // 1-based
    int BoxCount() const { return count_; }
    TxProgressAnimation* Animation() const { return animation_; }
    QTimer* Timer1() const { return timer_; }
    // The box's caption with "　実行中" (blue, ticked, focused), "　終了" (grey) or
    // nothing (black, not ticked). A wait form that a message put away shows again.
    void SetStep(int box, const QString& caption, StepState state);
    // Timer1: starts the animation again when it has stopped and repaints it.
    void TimerTick();

    ~TWaitMessBase() override;

protected:
    TWaitMessBase(int boxes, const std::array<const char*, 5>& captions);
    void showEvent(QShowEvent* e) override;
    void reject() override {}   // no way out but the caller's
    // A message box (any other modal dialog) that opens while the wait form
    // shows puts it away first: the message ends the wait or asks within it.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void PlaceOverOwner();
    bool putAway_ = false;   // hidden for a message; the next step shows it again
    std::array<QCheckBox*, 5> boxes_{};
    int count_ = 0;
    TxProgressAnimation* animation_ = nullptr;
    QTimer* timer_ = nullptr;
};

class TfmWaitMess : public TWaitMessBase {
    Q_OBJECT
public:
    TfmWaitMess();
    static constexpr int kDesignWidth = 435, kDesignHeight = 214;
};

class TfmWaitMess2 : public TWaitMessBase {
    Q_OBJECT
public:
    TfmWaitMess2();
};

// The answer of the last TfmHikakuMess2: True for "はい" (or its "ＯＫ").
extern bool HikakuAnswer;

class TfmHikakuMess2 : public QDialog {
    Q_OBJECT
public:
    explicit TfmHikakuMess2(QWidget* parent = nullptr);
    // Label1 to Label9 (index 1 to 9).
    QLabel* Label(int i) const { return labels_.at(static_cast<std::size_t>(i)); }
    QPushButton* Button1() const { return button1_; }
    QPushButton* Button2() const { return button2_; }
    // Texts and visibility of the labels and buttons; the shown labels from
    // Label3 on are stacked from the top in their order.
    void ApplyLayout(const tusin::HikakuLayout& layout);

protected:
    void reject() override {}   // answered by a button only

private:
    std::array<QLabel*, 10> labels_{};
    QPushButton* button1_;
    QPushButton* button2_;
};

class TfmTusinSettiPas : public TBSDI {
    Q_OBJECT
public:
    explicit TfmTusinSettiPas(QWidget* owner = nullptr);
    QCheckBox* CheckBox1() const { return checkBox1_; }
    QLineEdit* txtConPasswd() const { return password_; }
    QLabel* Label2() const { return label2_; }   // the expected password (hidden)
    QPlainTextEdit* HintArea() const { return hint_; }
    TxPlButton* btnOK() const { return ok_; }
    TxPlButton* ESC() const { return esc_; }
    // Caption, check-box caption and hint of the release mode.
    void SetReleaseMode();

    void btnOKClick();
    // The edit's exit check: a password with a blank is refused; false keeps the focus there.
    bool txtConPasswdExit();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QCheckBox* checkBox1_;
    QLineEdit* password_;
    QLabel* label2_;
    QPlainTextEdit* hint_;
    TxPlButton* ok_;
    TxPlButton* esc_;
};

// The keys the password edit accepts: Enter, Ctrl+C, Backspace, Ctrl+V,
// digits and the letters A-Z, a-z.
bool PasswordKeyAccepted(int key, const QString& text, Qt::KeyboardModifiers modifiers);
