// The border filter: canvas, background, edge masks, drop shadow, bevel and
// the stage caches.
#include <gtest/gtest.h>

#include "common/pimage/effects/border.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

CBorderParams Framed() {
    CBorderParams p;
    p.Background = 0x00FF00;  // green
    p.TopMargin = p.BottomMargin = p.LeftMargin = p.RightMargin = 400;  // 400 x 150 x 0.000165 = 9
    p.EdgeBlur = 0;
    p.DropShadowBlur = 10;
    p.DropShadowOpacity = 80;
    p.DropShadowAngle = 90;
    p.DropShadowDistance = 1.0;
    p.BevelSize = 50;
    p.BevelStrength = 15;
    return p;
}

TEST(Border, SizesMarginsAndTints) {
    EXPECT_EQ(CBorder::GetBorderedSize({100, 50}, 400, 400, 400, 400).cx, 118);
    EXPECT_EQ(CBorder::GetBorderedSize({100, 50}, -5, 0, 0, 0).cy, 50);
    EXPECT_EQ(CBorder::MarginPixels(1000, 1500), 247);
    int hue = 0, sat = 0;
    CBorder::BevelTint(0x808080, &hue, &sat);
    EXPECT_EQ(hue, -100);
    EXPECT_EQ(sat, 0);
    CBorder::BevelTint(0x0000FF, &hue, &sat);  // pure red
    EXPECT_EQ(hue, 100);  // the red-maximum, green-minimum branch: 5/6 + 1/6
    EXPECT_EQ(sat, 100);
    EXPECT_EQ(CBorder::BevelElevation(0.1), 0);
    EXPECT_EQ(CBorder::BevelElevation(-3), 0);
    EXPECT_EQ(CBorder::BevelElevation(1.1), 100);
    EXPECT_EQ(CBorder::BevelElevation(0.5), 40);
    // Half-strength colour: white with 0x323232 gives 25 + 127.
    CDIBPtr white = ft::MakeConst(2, 2, 24, 255);
    BlendHalfWithColor(white, 0x323232);
    EXPECT_EQ(ft::Get(white, 1, 1, 0), 152u);
    CDIBPtr w2 = ft::MakeConst(1, 1, 24, 255);
    BlendHalfWithColor(w2, 0xFFFFFF);
    EXPECT_EQ(ft::Get(w2, 0, 0, 2), 254u);
    CDIBPtr grey = ft::MakeConst(1, 1, 8, 100);
    BlendHalfWithColor(grey, 0x320000);  // the blue byte
    EXPECT_EQ(ft::Get(grey, 0, 0), 75u);
    ScreenFontContext font;
    font.Init(200, 200);
    EXPECT_TRUE(font.HasFont());
    EXPECT_EQ(font.m_third, 30);
    font.Release();
    EXPECT_FALSE(font.HasFont());
}

TEST(Border, PlainFrameAndSoftEdge) {
    CDIBPtr pic = ft::MakeConst(100, 50, 24, 200);
    CBorder border;
    CBorderParams p = Framed();
    CDIBPtr out = border.Apply(pic, p);
    ASSERT_FALSE(out.IsEmpty());
    ASSERT_EQ(out->GetWidth(), 118);
    ASSERT_EQ(out->GetHeight(), 68);
    EXPECT_EQ(ft::Get(out, 2, 2, 1), 255u);  // the green background
    EXPECT_EQ(ft::Get(out, 2, 2, 0), 0u);
    EXPECT_EQ(ft::Get(out, 59, 34, 0), 200u);  // the picture's middle
    // An edge blur of 0 still softens by one pixel: the picture's edge pixel
    // is mixed with the background.
    EXPECT_LT(ft::Get(out, 9, 34, 0), 200u);
    // No margins: the canvas is the picture's size.
    p.TopMargin = p.BottomMargin = p.LeftMargin = p.RightMargin = 0;
    out = border.Apply(pic, p);
    ASSERT_EQ(out->GetWidth(), 100);
    EXPECT_EQ(ft::Get(out, 50, 25, 0), 200u);
}

TEST(Border, DropShadowFallsBelowAtNinetyDegrees) {
    CDIBPtr pic = ft::MakeConst(100, 50, 24, 200);
    CBorder border;
    CBorderParams p = Framed();
    p.BorderMode = 1;
    p.BottomMargin = p.RightMargin = 1200;  // room for the shadow: 29 pixels
    CDIBPtr out = border.Apply(pic, p);
    ASSERT_FALSE(out.IsEmpty());
    // t = 150 x 1.0 x 0.05 = 7.5: the shadow lies 7 rows below the picture.
    const int H = out->GetHeight();
    const int belowPicture = H - 1 - (9 + 50 + 4);  // 4 rows under the picture's bottom, top-down
    const int rightOfPicture = H - 1 - 30;
    EXPECT_LT(ft::Get(out, 59, belowPicture, 1), 200u);       // darkened green
    EXPECT_EQ(ft::Get(out, 9 + 100 + 4, rightOfPicture, 1), 255u);  // nothing to the right
    // Only the opacity changed: every mask comes from the caches.
    const CDIBPtr shadow = border.m_shadowCache.picture, edge = border.m_edgeCache.picture;
    p.DropShadowOpacity = 30;
    CDIBPtr lighter = border.Apply(pic, p);
    EXPECT_EQ(border.m_shadowCache.picture.Get(), shadow.Get());
    EXPECT_EQ(border.m_edgeCache.picture.Get(), edge.Get());
    EXPECT_GT(ft::Get(lighter, 59, belowPicture, 1), ft::Get(out, 59, belowPicture, 1));
    // Switching caching off empties them.
    border.SetCaching(0);
    EXPECT_TRUE(border.m_shadowCache.picture.IsEmpty());
}

TEST(Border, BevelEdgesAndCaches) {
    CDIBPtr pic = ft::MakeConst(100, 50, 24, 200);
    CBorder border;
    CBorderParams p = Framed();
    p.BorderMode = 2;
    CDIBPtr out = border.Apply(pic, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetWidth(), 118);
    EXPECT_FALSE(border.m_bevelCache.picture.IsEmpty());
    EXPECT_FALSE(border.m_blurredEdgeCache.picture.IsEmpty());
    EXPECT_EQ(ft::Get(out, 59, 34, 0), 200u);  // the inside of the picture is placed as it is
    // A custom edge without its picture: nothing.
    p.EdgeType = 1;
    p.EdgeName = "torn";
    EXPECT_TRUE(border.Apply(pic, p).IsEmpty());
    // With one, the caches keep the edge's name.
    p.EdgeDIB = ft::Make(40, 20, 8, [](int x, int y, int) { return (x > 3 && x < 36 && y > 3 && y < 16) ? 255u : 0u; });
    ASSERT_FALSE(border.Apply(pic, p).IsEmpty());
    EXPECT_EQ(border.m_edgeCache.name, "torn");
    EXPECT_TRUE(border.m_edgeCache.IsValid(p));
    p.EdgeName = "garbage2";
    EXPECT_FALSE(border.m_edgeCache.IsValid(p));
    // A reset cache never matches a real name, and for EdgeType 0 the name is not compared.
    border.m_edgeCache.Reset();
    EXPECT_EQ(border.m_edgeCache.name, "garbage");
    EXPECT_FALSE(border.m_edgeCache.IsValid(p));
}

TEST(Border, AlphaMarginsAreOpaqueAndCancelGivesNothing) {
    CDIBPtr pic = ft::Make(40, 30, 32, [](int, int, int c) { return c == 3 ? 100u : 150u; });
    CBorder border;
    CBorderParams p = Framed();
    CDIBPtr out = border.Apply(pic, p);
    ASSERT_EQ(out->GetBitCount(), 32);
    EXPECT_EQ(ft::Get(out, 1, 1, 3), 255u);
    EXPECT_EQ(ft::Get(out, out->GetWidth() / 2, out->GetHeight() / 2, 3), 100u);
    for (int at : {0, 3, 7}) {
        ft::ProgressLog log;
        log.cancelAfter = at;
        p.ProgressCallback = &ft::ProgressLog::Callback;
        p.ProgressUserData = &log;
        EXPECT_TRUE(border.Apply(pic, p).IsEmpty()) << at;
    }
}

}  // namespace
