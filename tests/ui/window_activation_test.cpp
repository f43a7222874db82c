// Without a window manager the window below a closed modal dialog gets the
// keys again only through the keeper (offscreen behaves the same).
#include "ui/window_activation.h"
#include "tests/ui/widget_test_util.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

namespace {

TEST(ActivationKeeper, TheDialogBelowAndThenTheMainWindowAreActiveAgain)
{
    QWidget main;
    new TActivationKeeper(&main);
    ShowActive(main);
    QDialog outer(&main);
    QDialog inner(&outer);
    bool outerActiveAgain = false;
    // Each dialog is closed once it is the active window.
    auto activeSoon = [](QWidget& w) { return QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }, 2000); };
    QTimer::singleShot(0, &outer, [&] {
        EXPECT_TRUE(activeSoon(outer));
        QTimer::singleShot(0, &inner, [&] {
            EXPECT_TRUE(activeSoon(inner));
            inner.close();
        });
        inner.exec();
        outerActiveAgain = activeSoon(outer);
        outer.close();
    });
    outer.exec();
    EXPECT_TRUE(outerActiveAgain);
    EXPECT_TRUE(activeSoon(main));
}

}  // namespace
