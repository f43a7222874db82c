#pragma once
// A small waiting window for long work on the user-interface thread: a
// caption, an animation, one information line and an optional Cancel button.
// Without a job the caller executes it, works step by step while updating
// InfoLabel and polling Cancelled, and calls CloseDialog; with a job (OnShow)
// the window is modal, the job runs inside it and its exception is raised
// again from Execute once the window is gone. While the window is shown
// without a job its parent form is disabled; the control that had the focus
// there gets it back when the window closes.
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

enum TxLabelPosition { xlpRight = 0, xlpBottom };
// The platform's built-in animations this system uses.
enum TCommonAVI { aviNone = 0, aviFindFolder, aviFindFile, aviFindComputer, aviCopyFiles, aviCopyFile,
                  aviRecycleFile, aviEmptyRecycle, aviDeleteFile };

// The animation of our own that stands in for the platform's AVI player:
// a ring of dots turning while Active.
class TxProgressAnimation : public QWidget {
    Q_OBJECT
public:
    explicit TxProgressAnimation(QWidget* parent = nullptr);
    void SetActive(bool on);
    bool Active() const { return active_; }
    int Frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QTimer* timer_;
    bool active_ = false;
    int frame_ = 0;
};

// The progress window, built in code by each Execute.
class TxProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TxProgressForm(QWidget* parent = nullptr);
    TxProgressAnimation* Animation() const { return animation_; }
    QLabel* Label() const { return label_; }
    QPushButton* CancelButton() const { return cancel_; }
    void AddCancelButton();
    std::function<void()> onShown;
    std::function<void()> onClosed;
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // Esc does not close the window; it presses Cancel when there is one.
    void reject() override;

private:
    TxProgressAnimation* animation_;
    QLabel* label_;
    QPushButton* cancel_ = nullptr;
};

class TxAnimeProgressDialog : public QObject {
    Q_OBJECT
public:
    explicit TxAnimeProgressDialog(QObject* owner = nullptr);
    ~TxAnimeProgressDialog() override;

    // The progress window while it exists, else nullptr.
    TxProgressForm* Handle() const { return window_; }
    QWidget* ParentHandle() const { return parentHandle_; }
    void SetParentHandle(QWidget* w) { parentHandle_ = w; }
    QString Caption() const { return caption_; }
    void SetCaption(const QString& c);
    QString InfoLabel() const { return info_; }
    void SetInfoLabel(const QString& s);
    TxLabelPosition LabelPosition() const { return labelPosition_; }
    void SetLabelPosition(TxLabelPosition p);
    TCommonAVI CommonAVI() const { return commonAvi_; }
    void SetCommonAVI(TCommonAVI a);
    QString AviFile() const { return aviFile_; }
    void SetAviFile(const QString& f);
    bool AnimeActive() const;
    void SetAnimeActive(bool on);
    bool CancelBtnShow() const { return cancelBtnShow_; }
    void SetCancelBtnShow(bool on) { cancelBtnShow_ = on; }

    // The job, run inside the modal window; the argument is the window.
    std::function<void(QWidget*)> OnShow;
    std::function<void()> OnClose;

    bool Showing = false;
    bool Cancelled = false;

    void Execute(QWidget* parentForm);
    void CloseDialog();
    void PlayAnimation(bool active);
    // Waits without processing window messages.
    static void WaitMs(int ms);

private:
    void ArrangeControls();
    void CenterOnParent(QWidget* wnd);
    bool HasAnimation() const;
    void DisableParent();
    void EnableParent();

    QPointer<TxProgressForm> window_;
    QPointer<QWidget> parentHandle_;
    QPointer<QWidget> parentForm_;
    QPointer<QWidget> disabled_;
    // The control of the disabled window that had the focus; it gets it back.
    QPointer<QWidget> focused_;
    QString caption_;
    QString info_;
    TxLabelPosition labelPosition_ = xlpRight;
    TCommonAVI commonAvi_ = aviNone;
    QString aviFile_;
    bool cancelBtnShow_ = true;
    std::exception_ptr jobException_;
};
