#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/layerengine/selection/selection.h"
#include "common/pimage/bitmap/dib_factory.h"

namespace {

class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
    // The mask as rows of '#' (selected) and '.', top row first.
    static std::vector<std::string> Picture(const CSelection& s) {
        std::vector<std::string> rows;
        const CDIBPtr m = s.GetMask();
        for (int y = 0; y < s.GetMaskHeight(); ++y) {
            std::string row;
            for (int x = 0; x < s.GetMaskWidth(); ++x) row += m->GetScanLine(s.GetMaskHeight() - 1 - y)[x] ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
    static int Value(const CSelection& s, int x, int y) {
        return s.GetMask()->GetScanLine(s.GetMaskHeight() - 1 - y)[x];
    }
    // A 24-bit picture: red on the left half, blue on the right half, a red
    // island at (6, 1).
    static CDIBPtr TwoColours(int w, int h) {
        CDIBPtr img = GetDIBFactory()->GetDIB(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = img->GetScanLine(h - 1 - y) + 3 * x;
                const bool red = x < w / 2 || (x == 6 && y == 1);
                p[0] = red ? 0 : 255, p[1] = 0, p[2] = red ? 255 : 0;
            }
        return img;
    }
};

TEST_F(SelectionTest, FreshSelectionAndWholeMaskOperations) {
    CSelection s(8, 4);
    RECT r{1, 1, 1, 1};
    s.GetBounds(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 0);  // no proper bounds yet: an empty rectangle
    EXPECT_TRUE(s.IsSelectionEmpty());
    EXPECT_TRUE(s.IsMaskEmpty());
    s.Invert();  // of nothing: everything
    EXPECT_FALSE(s.IsSelectionEmpty());
    EXPECT_EQ(Value(s, 0, 0), 255);
    EXPECT_EQ(Value(s, 7, 3), 255);
    s.GetBounds(&r);
    EXPECT_EQ(r.left, 0); EXPECT_EQ(r.top, 0); EXPECT_EQ(r.right, 7); EXPECT_EQ(r.bottom, 3);
    s.Clear();
    EXPECT_TRUE(s.IsSelectionEmpty());
    EXPECT_TRUE(s.IsMaskEmpty());
    s.SelectAll();
    EXPECT_TRUE(s.Contains({7, 3}));
    EXPECT_FALSE(s.Contains({8, 3}));
    EXPECT_FALSE(s.Contains({-1, 0}));
}

TEST_F(SelectionTest, RectanglesCombineByMode) {
    struct Step {
        RECT rect;
        int kind, mode;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> picture;
    };
    const Case cases[] = {
        {"replace covers right and bottom exclusive", {{{1, 1, 4, 3}, 1, 0}},
         {"......", ".###..", ".###..", "......"}},
        {"an inverted rectangle is normalised", {{{4, 3, 1, 1}, 1, 0}},
         {"......", ".###..", ".###..", "......"}},
        {"add", {{{0, 0, 2, 1}, 1, 0}, {{4, 2, 6, 4}, 1, 1}},
         {"##....", "......", "....##", "....##"}},
        {"subtract", {{{0, 0, 6, 4}, 1, 0}, {{1, 1, 5, 3}, 1, 2}},
         {"######", "#....#", "#....#", "######"}},
        {"add on an empty selection replaces", {{{2, 0, 3, 4}, 1, 1}},
         {"..#...", "..#...", "..#...", "..#..."}},
        {"subtract on an empty selection replaces", {{{0, 3, 6, 4}, 1, 2}},
         {"......", "......", "......", "######"}},
        {"an ellipse inside its box", {{{0, 0, 6, 4}, 2, 0}},
         {".####.", "######", "######", ".####."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSelection s(6, 4);
        for (Step step : c.steps) s.DrawShape(&step.rect, step.kind, step.mode);
        EXPECT_EQ(Picture(s), c.picture);
    }
    // The caller's rectangle is normalised in place.
    CSelection s(6, 4);
    RECT r{4, 3, 1, 1};
    s.DrawShape(&r, 1, 0);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.bottom, 3);
    RECT bounds;
    s.GetBounds(&bounds);
    EXPECT_EQ(bounds.left, 1); EXPECT_EQ(bounds.top, 1); EXPECT_EQ(bounds.right, 3); EXPECT_EQ(bounds.bottom, 2);
}

TEST_F(SelectionTest, OversizeEllipseIsPulledInside) {
    CSelection s(10, 8);
    RECT r{-5, -5, 20, 20};
    s.DrawShape(&r, CSelection::kEllipse, 0);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.right, 9);
    EXPECT_EQ(r.bottom, 7);
    const auto pic = Picture(s);
    EXPECT_EQ(pic[0], "..........");  // row 0 and column 0 stay clear
    for (const std::string& row : pic) EXPECT_EQ(row[0], '.');
    EXPECT_EQ(pic[4][5], '#');
}

TEST_F(SelectionTest, PolygonsFromPoints) {
    CSelection s(7, 5);
    s.SetMode(0);
    for (POINT p : {POINT{0, 0}, POINT{6, 0}, POINT{6, 4}}) s.AddPoint(p.x, p.y);
    RECT provisional;
    s.GetBounds(&provisional);  // grown by each point
    EXPECT_EQ(provisional.right, 7);
    EXPECT_EQ(provisional.bottom, 5);
    s.DrawPolygon();
    // The triangle above the diagonal, its outline included.
    EXPECT_EQ(Picture(s), (std::vector<std::string>{"#######", ".######", "...####", "....###", "......#"}));
    // A second polygon subtracted, then one added: the point list restarts.
    s.SetMode(2);
    EXPECT_EQ(s.GetPointCount(), 0);
    for (POINT p : {POINT{4, 0}, POINT{6, 0}, POINT{6, 1}, POINT{4, 1}}) s.AddPoint(p.x, p.y);
    s.DrawPolygon();
    EXPECT_EQ(Picture(s)[0], "####...");
    // Alternate fill: a self-crossing figure leaves its doubly covered middle.
    CSelection star(9, 9);
    star.SetMode(0);
    for (POINT p : {POINT{0, 2}, POINT{8, 2}, POINT{8, 6}, POINT{2, 6}, POINT{2, 0}, POINT{6, 0}, POINT{6, 8},
                    POINT{0, 8}})
        star.AddPoint(p.x, p.y);
    star.DrawPolygon();
    EXPECT_EQ(Value(star, 4, 4), 0);  // inside twice: out
    EXPECT_EQ(Value(star, 7, 4), 255);
}

TEST_F(SelectionTest, OffsetMovesMaskAndBoundsButNotTheEmptyFlag) {
    CSelection s(6, 4);
    RECT r{0, 0, 2, 2};
    s.DrawShape(&r, 1, 0);
    s.Offset(3, 1);
    EXPECT_EQ(Picture(s), (std::vector<std::string>{"......", "...##.", "...##.", "......"}));
    RECT b;
    s.GetBounds(&b);
    EXPECT_EQ(b.left, 3); EXPECT_EQ(b.top, 1); EXPECT_EQ(b.right, 4); EXPECT_EQ(b.bottom, 2);
    s.Offset(-4, -4);
    EXPECT_EQ(Picture(s), (std::vector<std::string>{"......", "......", "......", "......"}));
    s.Offset(6, 0);  // off by the mask's width: all 0, flag still set
    EXPECT_TRUE(s.IsMaskEmpty());
    EXPECT_FALSE(s.IsSelectionEmpty());
    s.Update();
    EXPECT_TRUE(s.IsSelectionEmpty());
    s.GetBounds(&b);
    EXPECT_EQ(b.left, 0);  // {width, height, 0, 0}: not proper
    EXPECT_EQ(b.right, 0);
}

TEST_F(SelectionTest, CopiesAndTopDownMask) {
    CSelection s(4, 3);
    RECT r{0, 0, 4, 1};
    s.DrawShape(&r, 1, 0);
    s.m_outlineFlag = 1;
    CSelection copy(s);
    EXPECT_EQ(Picture(copy), Picture(s));
    EXPECT_EQ(copy.m_outlineFlag, 1);
    EXPECT_NE(copy.GetMask().Get(), s.GetMask().Get());  // deep
    const CDIBPtr up = s.CopyMask(false), down = s.CopyMask(true);
    EXPECT_EQ(up->GetScanLine(2)[0], 255);    // bottom-up: the top row last
    EXPECT_EQ(down->GetScanLine(0)[0], 255);  // reversed
    // A selection made from a mask takes its contents.
    CSelection fromMask(s.GetMask());
    EXPECT_EQ(Picture(fromMask), Picture(s));
    EXPECT_FALSE(fromMask.IsSelectionEmpty());
}

TEST_F(SelectionTest, MagicWandReplacesAddsAndSubtracts) {
    const CDIBPtr img = TwoColours(8, 3);
    constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;
    CSelection s(8, 3);
    // Outside the picture nothing happens, not even to the mode.
    s.MagicWandSelect(img, 8, 0, kRed, 10, 1, 2, 1);
    EXPECT_TRUE(s.IsSelectionEmpty());
    EXPECT_EQ(s.GetMode(), 0);
    // Contiguous red from (0, 0): the left half, not the island.
    s.MagicWandSelect(img, 0, 0, kRed, 10, 0, 2, 1);
    EXPECT_EQ(Picture(s), (std::vector<std::string>{"####....", "####....", "####...."}));
    // Add the island with a non-contiguous pick of red... everything red.
    s.MagicWandSelect(img, 6, 1, kRed, 10, 1, 2, 0);
    EXPECT_EQ(Picture(s), (std::vector<std::string>{"####....", "####..#.", "####...."}));
    // Subtract the blue (contiguous from (7, 0)).
    s.MagicWandSelect(img, 7, 0, kBlue, 10, 1, 2, 1);  // first add it
    EXPECT_EQ(Picture(s)[0], "########");
    s.MagicWandSelect(img, 7, 0, kBlue, 10, 2, 2, 1);
    EXPECT_EQ(Picture(s), (std::vector<std::string>{"####....", "####..#.", "####...."}));
    // Subtracting everything leaves nothing, and the selection empty.
    s.MagicWandSelect(img, 0, 0, kRed, 255, 2, 2, 0);
    EXPECT_TRUE(s.IsMaskEmpty());
    EXPECT_TRUE(s.IsSelectionEmpty());
    // A 32-bit picture is matched by colour whatever the colour's top byte.
    CDIBPtr img32 = GetDIBFactory()->GetDIB(2, 1, 32);
    std::uint8_t* p = img32->GetScanLine(0);
    p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 255, p[4] = 255, p[5] = 0, p[6] = 0, p[7] = 255;
    CSelection t(2, 1);
    t.MagicWandSelect(img32, 0, 0, kRed, 10, 0, 2, 1);
    EXPECT_EQ(Picture(t)[0], "#.");
}

TEST_F(SelectionTest, WandAddBlendsSoftValuesByCoverage) {
    // d + round((w - d) x w / 255): a half-selected pixel under a full pick
    // becomes fully selected; where the pick is 0 the mask keeps its value.
    const CDIBPtr img = TwoColours(4, 1);
    CDIBPtr mask = GetDIBFactory()->GetGrayDIB(4, 1);
    std::uint8_t* m = mask->GetScanLine(0);
    m[0] = 128, m[1] = 0, m[2] = 100, m[3] = 0;
    CSelection s(mask);
    s.MagicWandSelect(img, 0, 0, 0xFF0000, 10, 1, 2, 1);
    EXPECT_EQ(Value(s, 0, 0), 255);
    EXPECT_EQ(Value(s, 1, 0), 255);
    EXPECT_EQ(Value(s, 2, 0), 100);
    EXPECT_EQ(Value(s, 3, 0), 0);
}

}  // namespace
