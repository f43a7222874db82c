/*
 * Watches hide events through a filter on the application object; when a modal window other than
 * main is hidden, a queued call activates a remaining window.
 */
#include "ui/window_activation.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

TActivationKeeper::TActivationKeeper(QWidget* main) : QObject(main), main_(main) { qApp->installEventFilter(this); }

TActivationKeeper::~TActivationKeeper() { qApp->removeEventFilter(this); }

bool TActivationKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        const auto* w = static_cast<QWidget*>(watched);
        // Once the dialog's window is gone (its modal loop ends after the hide).
        if (w->isWindow() && w != main_ && w->windowModality() != Qt::NonModal)
            QTimer::singleShot(0, this, [this] { ActivateWhatRemains(); });
    }
    return QObject::eventFilter(watched, event);
}

void TActivationKeeper::ActivateWhatRemains()
{
    // An active window or open popup already receives the keys and must not lose them.
    if (QApplication::activeWindow() || QApplication::activePopupWidget()) return;
    // The modal dialog comes first, since it blocks input to the main window.
    QWidget* next = QApplication::activeModalWidget();
    if (!next) next = main_;
    if (!next || !next->isVisible() || next->isMinimized()) return;
    next->activateWindow();
}
