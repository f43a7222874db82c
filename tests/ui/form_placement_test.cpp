#include "ui/model/form_placement.h"

#include <gtest/gtest.h>

using namespace form_placement;

namespace {

PositionInput Base()
{
    PositionInput in;
    in.WorkArea = {0, 0, 1920, 1040};
    in.Form = {100, 100, 400, 300};
    in.Main = {200, 100, 1000, 700};
    in.Frame = 4;
    in.Caption = 23;
    in.Menu = 20;
    return in;
}

}  // namespace

TEST(FormPlacement, KindsAndMainForm)
{
    PositionInput in = Base();
    in.Kind = 2;
    in.MainShowing = true;
    PositionResult r = SetFormPosition(in);
    EXPECT_TRUE(r.Changed);
    EXPECT_FALSE(r.ScreenCenter);
    EXPECT_EQ(r.Left, 200 + (1000 - 400) / 2);
    EXPECT_EQ(r.Top, 100 + (700 - 300) / 2);

    // Kind 2 with the main form hidden: the screen centre.
    in.MainShowing = false;
    r = SetFormPosition(in);
    EXPECT_TRUE(r.ScreenCenter);
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Top, 0);

    // Kind 3 (the data-selection and menu forms): the screen centre whatever the main form does.
    in.Kind = 3;
    in.MainShowing = true;
    EXPECT_TRUE(SetFormPosition(in).ScreenCenter);

    // Kind 1: centred on a rectangle of the main form's client area.
    in.Kind = 1;
    in.X = 10;
    in.Y = 20;
    in.W = 301;
    in.H = 101;
    r = SetFormPosition(in);
    EXPECT_FALSE(r.ScreenCenter);
    EXPECT_EQ(r.Left, 200 + 8 + 10 + 150 - 200);
    EXPECT_EQ(r.Top, 100 + 8 + 46 + 20 + 20 + 50 - 150);
}

TEST(FormPlacement, KeptOnTheWorkArea)
{
    PositionInput in = Base();
    in.Kind = 2;
    in.MainShowing = true;
    // Partly beyond the right and bottom edges: moved back onto the work area.
    in.Main = {1700, 900, 400, 200};
    in.Form.Width = 600;
    in.Form.Height = 500;
    PositionResult r = SetFormPosition(in);
    EXPECT_EQ(r.Left, 1920 - 600);
    EXPECT_EQ(r.Top, 1040 - 500);

    // Larger than the work area: a dialog never goes above or left of 0,
    // a resizable form keeps its right and bottom edges on the work area.
    in.Form.Width = 2000;
    in.Form.Height = 1100;
    r = SetFormPosition(in);
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Top, 0);
    in.Dialog = false;
    r = SetFormPosition(in);
    EXPECT_EQ(r.Left, -80);
    EXPECT_EQ(r.Top, -60);

    // A main form partly off the left edge: raised to 0.
    in = Base();
    in.Kind = 2;
    in.MainShowing = true;
    in.Main = {-300, -100, 400, 300};
    r = SetFormPosition(in);
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Top, 0);
}

TEST(FormPlacement, PlaceAlwaysOffLeavesAFormOnScreen)
{
    PositionInput in = Base();
    in.Kind = 2;
    in.MainShowing = true;
    in.PlaceAlways = false;
    EXPECT_FALSE(SetFormPosition(in).Changed);
    // At 0 (not strictly inside) or beyond the edges it is placed again.
    for (Rect f : {Rect{0, 100, 400, 300}, Rect{100, 0, 400, 300}, Rect{1920, 100, 400, 300}, Rect{100, 1040, 400, 300}}) {
        in.Form = f;
        EXPECT_TRUE(SetFormPosition(in).Changed) << f.Left << "," << f.Top;
    }
}

TEST(FormPlacement, HintMemoText)
{
    EXPECT_EQ(HintMemoText(""), "");
    EXPECT_EQ(HintMemoText("会社名|会社の正式名称を入力します。"), "会社の正式名称を入力します。");
    EXPECT_EQ(HintMemoText("a|b|c"), "b|c");
    EXPECT_EQ(HintMemoText("全体のヒント"), "全体のヒント");
    EXPECT_EQ(ShortHintText("会社名|会社の正式名称を入力します。"), "会社名");
    EXPECT_EQ(ShortHintText("a|b|c"), "a");
    EXPECT_EQ(ShortHintText("共有を自動化します。|"), "共有を自動化します。");
    EXPECT_EQ(ShortHintText("|長いヒントだけ"), "");
    EXPECT_EQ(ShortHintText("全体のヒント"), "全体のヒント");
}
