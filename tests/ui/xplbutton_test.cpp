/*
 * Drives a TxPlButton with simulated mouse and key events and checks its state, its clicks and
 * what it paints. The dialog tests go through RunModal, so their step runs inside exec() and the
 * returned code tells how the dialog ended. The painting tests grab the widget into an image and
 * probe it with CountPixels, Near or single pixels, on flat colours that keep text and picture
 * apart from the face. Buttons made with new belong to their parent form or dialog and are deleted
 * with it.
 */
#include "ui/xplbutton.h"

#include "tests/support/test_support.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the dialog modally, doing `step` once it is shown; a watchdog ends a hang.
int RunModal(QDialog& dlg, std::function<void()> step)
{
    // A zero timer fires once exec() has its event loop running, so the step acts on a dialog that
    // is already modal. The tests' lambdas may capture locals by reference, because exec() does
    // not return before the dialog has ended.
    QTimer::singleShot(0, &dlg, [&dlg, step] {
        dlg.activateWindow();
        (void)QTest::qWaitForWindowActive(&dlg, 1000);
        step();
    });
    // No test expects -1, so a dialog that nobody closes fails its comparison after three seconds
    // instead of blocking the run. With the dialog as context object, the timer is dropped if the
    // dialog is destroyed earlier.
    QTimer::singleShot(3000, &dlg, [&dlg] { dlg.done(-1); });
    return dlg.exec();
}

QFont TestFont()
{
    QFont f("IPAGothic");
    // A size in pixels, unlike one in points, does not change with the screen resolution, which
    // the pixel positions checked below depend on.
    f.setPixelSize(16);
    f.setBold(true);
    return f;
}

int CountPixels(const QImage& img, const QRect& area, const std::function<bool(QColor)>& test)
{
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(img.pixelColor(x, y))) ++n;
    return n;
}

bool Near(QColor c, TColorRGB rgb, int tolerance)
{
    // The value is read as 0xRRGGBB: 0x2040A0 gives 32, 64 and 160. The tolerance applies to each
    // channel by itself, which lets slightly blended text pixels count.
    const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
              b = static_cast<int>(rgb & 0xFF);
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
           std::abs(c.blue() - b) <= tolerance;
}

}  // namespace

TEST(TxPlButton, ModalResultClosesAModalDialogOnClick)
{
    QDialog dlg;
    auto* ok = new TxPlButton(&dlg);
    ok->SetModalResult(1);
    int clicks = 0;
    QObject::connect(ok, &TxPlButton::clicked, [&] { ++clicks; });
    // The step does not close the dialog itself, so the 1 can come from nothing but the button's
    // modal result.
    EXPECT_EQ(RunModal(dlg, [ok] { QTest::mouseClick(ok, Qt::LeftButton); }), 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(ok->Pressed());
}

TEST(TxPlButton, ModalResultClosesAModalDialogOnEnterWhileFocused)
{
    QDialog dlg;
    auto* edit = new QLineEdit(&dlg);
    auto* ok = new TxPlButton(&dlg);
    ok->move(0, 40);
    ok->SetModalResult(1);
    bool focused = false;
    const int r = RunModal(dlg, [&] {
        edit->setFocus();
        // Focus moves from the edit to the button, and the key goes to whatever widget then has
        // it. Should the button not accept focus, Return would reach the edit instead.
        ok->setFocus();
        focused = ok->hasFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_TRUE(focused);
    EXPECT_EQ(r, 1);
}

TEST(TxPlButton, ShiftEnterClicksWithoutTheModalResult)
{
    QDialog dlg;
    auto* ok = new TxPlButton(&dlg);
    ok->SetModalResult(1);
    int clicks = 0;
    QObject::connect(ok, &TxPlButton::clicked, [&] { ++clicks; });
    const int r = RunModal(dlg, [&] {
        ok->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ShiftModifier);
        // The step has to end the dialog itself, since this kind of click leaves it open;
        // otherwise the watchdog would return -1.
        dlg.done(7);
    });
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(r, 7);
}

TEST(TxPlButton, EscapeClicksTheCancelButton)
{
    QDialog dlg;
    auto* edit = new QLineEdit(&dlg);
    auto* cancel = new TxPlButton(&dlg);
    cancel->move(0, 40);
    cancel->SetModalResult(2);
    cancel->SetCancel(true);
    int clicks = 0;
    QObject::connect(cancel, &TxPlButton::clicked, [&] { ++clicks; });
    const int r = RunModal(dlg, [&] {
        edit->setFocus();
        // The key is sent to the edit, not to the button. QDialog's own answer to Escape is
        // reject(), which returns 0, so a result of 2 with one click shows that the cancel button
        // took it.
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    EXPECT_EQ(r, 2);
    EXPECT_EQ(clicks, 1);
}

TEST(TxPlButton, AClickHandlerMayKeepTheDialogOpen)
{
    QDialog dlg;
    auto* ok = new TxPlButton(&dlg);
    ok->SetModalResult(1);
    // Putting the result back to 0 inside the handler withdraws the close that modal result 1
    // would bring. The visibility check must come before done(5), which hides the dialog.
    QObject::connect(ok, &TxPlButton::clicked, [&] { dlg.setResult(0); });
    const int r = RunModal(dlg, [&] {
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible());
        dlg.done(5);
    });
    EXPECT_EQ(r, 5);
}

TEST(TxPlButton, AReleaseOutsideTheButtonIsNoClick)
{
    QWidget form;
    auto* b = new TxPlButton(&form);
    int clicks = 0;
    QObject::connect(b, &TxPlButton::clicked, [&] { ++clicks; });
    form.show();
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(b->Pressed());
    // The button has its default size of 75 by 26, so x = 200 is well past its right edge. The
    // release still ends the pressed state.
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(200, 5));
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b->Pressed());
}

TEST(TxPlButton, DisabledButtonWithHasFocusDrawsEngravedText)
{
    QWidget form;
    auto* b = new TxPlButton(&form);
    b->resize(120, 34);
    b->setFont(TestFont());
    b->SetGradation(false);
    b->SetColor(0x2040A0);
    b->CaptionA().SetCaption(QStringLiteral("確認ＯＫ"));
    b->setEnabled(false);
    form.show();
    // Leaves out a border of 3 pixels, so that frame lines in highlight or shadow colour are not
    // counted as text. Of 120 by 34 pixels, 114 by 28 remain.
    const QRect inside = b->rect().adjusted(3, 3, -3, -3);
    auto nearWhite = [](QColor c) { return Near(c, hxcolor::clBtnHighlight, 24); };
    auto nearShadow = [](QColor c) { return Near(c, hxcolor::clBtnShadow, 24); };
    auto nearGrayText = [](QColor c) { return Near(c, hxcolor::clGrayText, 24); };

    const QImage engraved = b->grab().toImage();
    EXPECT_GT(CountPixels(engraved, inside, nearWhite), 10);
    EXPECT_GT(CountPixels(engraved, inside, nearShadow), 10);

    // The button is still disabled here; the text changes from the two engraved colours to plain
    // grey.
    b->SetHasFocus(false);
    const QImage grey = b->grab().toImage();
    EXPECT_EQ(CountPixels(grey, inside, nearWhite), 0);
    EXPECT_GT(CountPixels(grey, inside, nearGrayText), 10);

    b->setEnabled(true);
    const QImage plain = b->grab().toImage();
    EXPECT_EQ(CountPixels(plain, inside, nearWhite), 0);
    // The face colour 0x2040A0 has a green of 64 and a blue of 160, far outside the tolerance of
    // 24 around black, so the count is of text pixels.
    EXPECT_GT(CountPixels(plain, inside, [](QColor c) { return Near(c, 0x000000, 24); }), 10);
}

TEST(TxPlButton, EvenAlignmentSpreadsTheCaptionOverTheWidth)
{
    QWidget form;
    auto* b = new TxPlButton(&form);
    b->resize(90, 26);
    b->setFont(TestFont());
    b->SetGradation(false);
    b->SetColor(0xFFFFFF);
    b->SetButtonStyle(TxPlButtonStyle::bsFlatNoFrame);
    b->CaptionA().SetCaption(QStringLiteral("ーーーーー"));
    b->CaptionA().SetAlignment(TxPlBtnAlignment::taEven);
    b->CaptionA().SetLeft(4);
    b->CaptionA().SetRight(6);
    form.show();
    const QImage img = b->grab().toImage();
    // Both start values lie outside the image, so a caption that is not drawn at all fails the two
    // checks below.
    int minX = 1000, maxX = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).lightness() < 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    // Full-width bars fill their cells almost edge to edge.
    EXPECT_NEAR(minX, 4 + 2, 2);
    // The last column inside the right margin is 90 - 6 - 1 = 83. Taking off 2 for the gap at the
    // glyph's edge gives 81, and 79 to 83 pass.
    EXPECT_NEAR(maxX, 90 - 6 - 2 - 1, 2);

    // One character with even alignment is centred.
    b->CaptionA().SetCaption(QStringLiteral("決"));
    const QImage even = b->grab().toImage();
    b->CaptionA().SetAlignment(TxPlBtnAlignment::taCenter);
    EXPECT_EQ(even, b->grab().toImage());
}

TEST(TxPlButton, SettersThatTurnCentringOff)
{
    TxPlButton b;
    EXPECT_TRUE(b.CaptionVertCenter());
    // Giving an explicit position switches the matching centring off; the image's two directions
    // below do so independently of each other.
    b.SetCaptionTop(5);
    EXPECT_FALSE(b.CaptionVertCenter());
    EXPECT_EQ(b.CaptionTop(), 5);
    b.SetCaptionVertCenter(true);
    EXPECT_TRUE(b.CaptionVertCenter());

    b.Image().SetHorzCenter(true);
    b.Image().SetLeft(3);
    EXPECT_FALSE(b.Image().HorzCenter());
    EXPECT_TRUE(b.Image().VertCenter());
    b.Image().SetTop(2);
    EXPECT_FALSE(b.Image().VertCenter());

    // None of these properties was set above, so they show the constructor's defaults.
    EXPECT_EQ(b.size(), QSize(75, 26));
    EXPECT_TRUE(b.Gradation());
    EXPECT_EQ(b.GradBeginColor(), 0xFFFFFFu);
    EXPECT_EQ(b.GradEndColor(), 0xC0C0C0u);
    EXPECT_EQ(b.CaptionLineSpace(), 4);
}

TEST(TxPlButton, OnlyBitmapsAndIconsAreKeptAsPicture)
{
    hxtest::TempDir dir;
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString png = QString::fromStdString(dir / "a.png");
    const QString bmp = QString::fromStdString(dir / "a.bmp");
    // ASSERT stops the test here, because a PNG that was not written could also leave the picture
    // empty and hide the real reason.
    ASSERT_TRUE(img.save(png, "PNG"));
    ASSERT_TRUE(img.save(bmp, "BMP"));

    TxPlButton b;
    b.Image().SetPicture(TxPlPicture::LoadFromFile(bmp));
    EXPECT_EQ(b.Image().Picture().kind, TxPlPicture::Kind::Bitmap);
    // The rejected PNG does not leave the earlier bitmap in place: the picture ends up empty.
    b.Image().SetPicture(TxPlPicture::LoadFromFile(png));
    EXPECT_TRUE(b.Image().Picture().Empty());
}

TEST(TxPlButton, ImageCentredVerticallyAndPressedOffset)
{
    QWidget form;
    auto* b = new TxPlButton(&form);
    b->resize(40, 30);
    b->SetGradation(false);
    b->SetColor(0xFFFFFF);
    b->SetButtonStyle(TxPlButtonStyle::bsFlatNoFrame);
    b->CaptionA().SetCaption({});
    QImage img(6, 6, QImage::Format_RGB32);
    img.fill(Qt::red);
    b->Image().SetPicture(TxPlPicture::FromBitmap(img));
    b->Image().SetLeft(10);
    form.show();
    QImage shot = b->grab().toImage();
    // The 6-pixel picture in a height of 30 starts at (30 - 6) / 2 = 12, so row 12 is red and row
    // 11 still shows the face.
    EXPECT_EQ(shot.pixelColor(10, 12), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(10, 11), QColor(Qt::white));
    EXPECT_EQ(b->Image().Top(), 12);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(1, 1));
    shot = b->grab().toImage();
    // Pressing moves the picture one pixel right and down. Its old corner turns white, and the new
    // corner is at (11, 13).
    EXPECT_EQ(shot.pixelColor(10, 12), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(11, 13), QColor(Qt::red));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(1, 1));
}

TEST(TxPlButton, RoundStylesClipTheWindow)
{
    TxPlButton b;
    b.show();
    EXPECT_TRUE(b.mask().isEmpty());
    b.SetButtonStyle(TxPlButtonStyle::bsRoundRect);
    EXPECT_FALSE(b.mask().isEmpty());
    EXPECT_FALSE(b.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(b.mask().contains(QPoint(37, 13)));
    // x = 90 lies beyond the former width of 75, so the check passes only if the mask was rebuilt
    // on resizing.
    b.resize(100, 40);
    EXPECT_TRUE(b.mask().contains(QPoint(90, 20)));
    b.SetButtonStyle(TxPlButtonStyle::bsNormal);
    EXPECT_TRUE(b.mask().isEmpty());
}
