#pragma once
// Without a window manager (Xvfb, some remote sessions) nothing activates a
// window when the modal dialog over it closes, so it gets no keys. The keeper
// does it: when a modal dialog has closed and no window is active, the modal
// dialog still open below it, or else the main window, becomes active.
#include <QObject>
#include <QPointer>

class QWidget;

class TActivationKeeper : public QObject {
    Q_OBJECT
public:
    // Watches the application's windows while main lives (a child of main).
    explicit TActivationKeeper(QWidget* main);
    ~TActivationKeeper() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ActivateWhatRemains();
    QPointer<QWidget> main_;
};
