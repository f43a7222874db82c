#pragma once
// Small helpers of the widget tests: a shown, active window and a watch for
// popup menus (a context menu runs its own event loop until it is closed).
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>

inline void ShowActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Runs `action`; a popup that opens meanwhile is closed again. True when one opened.
inline bool OpensPopup(const std::function<void()>& action)
{
    bool seen = false;
    QTimer t;
    t.setInterval(20);
    QObject::connect(&t, &QTimer::timeout, [&] {
        if (QWidget* p = QApplication::activePopupWidget()) {
            seen = true;
            p->close();
        }
    });
    t.start();
    action();
    QTest::qWait(100);
    return seen;
}
