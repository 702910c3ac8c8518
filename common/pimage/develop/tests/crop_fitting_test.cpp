// Crop fitting inside an image outline: the spans of an outline, points and
// rectangles against it, moving and finding rectangles, and following drags.
#include "common/pimage/develop/crop_fitting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using sys::POINT;
using sys::RECT;

// A diamond (a square turned 45 degrees) around (50, 50), closed.
const std::vector<POINT> kDiamond = {{50, 0}, {100, 50}, {50, 100}, {0, 50}, {50, 0}};
// A rectangle 0..99 x 0..79, closed.
const std::vector<POINT> kBox = {{0, 0}, {99, 0}, {99, 79}, {0, 79}, {0, 0}};

bool Inside(const std::vector<POINT>& outline, const RECT& r) {
    for (POINT p : {POINT{r.left, r.top}, POINT{r.right, r.top}, POINT{r.left, r.bottom}, POINT{r.right, r.bottom}})
        if (!IsPointInOutline(outline.data(), int(outline.size()), p)) return false;
    return true;
}

TEST(CropFitting, OutlinesAndPoints) {
    OutlineSpans s;
    ASSERT_TRUE(BuildOutlineSpans(kDiamond.data(), int(kDiamond.size()), s));
    EXPECT_EQ(s.m_maxX, 100);
    EXPECT_EQ(s.m_maxY, 100);
    EXPECT_EQ(s.m_rowSpans[50], std::make_pair(0, 100));
    EXPECT_EQ(s.m_rowSpans[0], std::make_pair(50, 50));
    EXPECT_EQ(s.m_columnSpans[50], std::make_pair(0, 100));

    const std::vector<POINT> flat = {{0, 5}, {90, 5}};
    const std::vector<POINT> negative = {{-1, 0}, {40, 0}, {40, 40}, {-1, 0}};
    const std::vector<POINT> open = {{0, 0}, {99, 0}, {99, 79}};
    struct Case {
        const char* what;
        const std::vector<POINT>& outline;
        POINT p;
        int in;
    } cases[] = {
        {"diamond centre", kDiamond, {50, 50}, 1},   {"diamond corner of its box", kDiamond, {5, 5}, 0},
        {"diamond vertex", kDiamond, {50, 0}, 1},    {"diamond edge", kDiamond, {25, 25}, 1},
        {"beyond the box", kDiamond, {101, 50}, 0},  {"flat outline", flat, {10, 5}, 0},
        {"negative coordinate", negative, {10, 10}, 0},
        // An open outline leaves its closing side out: only what the drawn
        // sides bound (the top row, the right column) counts.
        {"open: inside its box", open, {50, 40}, 0}, {"open: on the drawn top", open, {50, 0}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPointInOutline(c.outline.data(), int(c.outline.size()), c.p), c.in) << c.what;
    EXPECT_FALSE(BuildOutlineSpans(flat.data(), int(flat.size()), s));
    EXPECT_FALSE(BuildOutlineSpans(nullptr, 0, s));
    const std::vector<POINT> huge = {{0, 0}, {kOutlineMaxCoordinate + 1, 0}, {0, 10}, {0, 0}};
    EXPECT_FALSE(BuildOutlineSpans(huge.data(), int(huge.size()), s));

    POINT pts[3] = {{-5, 3}, {120, 90}, {10, 10}};
    ClampPointsToSize({100, 80}, pts, 3);
    EXPECT_EQ(pts[0].x, 0);
    EXPECT_EQ(pts[1].x, 99);
    EXPECT_EQ(pts[1].y, 79);
    EXPECT_EQ(pts[2].x, 10);
}

TEST(CropFitting, MovingAndFindingRectangles) {
    const int n = int(kDiamond.size());
    // Inside already: unchanged.
    RECT r{40, 40, 60, 60};
    EXPECT_EQ(MoveRectInsideOutline(r, kDiamond.data(), n), 1);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 40);
    // Sticking out of the top-left side: moved the least distance to fit.
    r = RECT{10, 10, 30, 30};
    ASSERT_EQ(MoveRectInsideOutline(r, kDiamond.data(), n), 1);
    EXPECT_EQ(r.right - r.left, 20);
    EXPECT_EQ(r.bottom - r.top, 20);
    EXPECT_TRUE(Inside(kDiamond, r));
    EXPECT_LE((r.left - 10) * (r.left - 10) + (r.top - 10) * (r.top - 10), 2 * 20 * 20);
    // Too large to fit anywhere.
    RECT big{0, 0, 90, 90};
    EXPECT_EQ(MoveRectInsideOutline(big, kDiamond.data(), n), 0);
    EXPECT_EQ(big.right, 90);

    // The largest rectangle: the whole box; with a ratio, its shape.
    RECT out{};
    ASSERT_EQ(FindLargestRectInOutline(kBox.data(), int(kBox.size()), nullptr, 0, 0, out), 1);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.right, 99);
    EXPECT_EQ(out.bottom, 79);
    // A rectangle a little smaller but nearer the anchor (the middle) wins
    // over the largest when the areas differ by less than the perimeter.
    ASSERT_EQ(FindLargestRectInOutline(kBox.data(), int(kBox.size()), nullptr, 1, 2.0, out), 1);
    EXPECT_EQ(out.right - out.left + 1, 2 * (out.bottom - out.top + 1));
    EXPECT_GE((out.right - out.left + 1) * (out.bottom - out.top + 1), 4700);
    EXPECT_TRUE(Inside(kBox, out));
    // In the diamond the largest square is about 51 x 51 around the centre.
    ASSERT_EQ(FindLargestRectInOutline(kDiamond.data(), n, nullptr, 1, 1.0, out), 1);
    EXPECT_TRUE(Inside(kDiamond, out));
    EXPECT_GE(out.right - out.left + 1, 49);
    EXPECT_NEAR((out.left + out.right) / 2, 50, 1);

    // A free span of exactly one pixel less than the ratio asks for is
    // accepted: 31 columns and 21 rows at 1.5 want 32.
    const std::vector<POINT> narrow = {{0, 0}, {30, 0}, {30, 20}, {0, 20}, {0, 0}};
    ASSERT_EQ(FindLargestRectInOutline(narrow.data(), int(narrow.size()), nullptr, 1, 1.5, out), 1);
    EXPECT_EQ(out.right - out.left + 1, 31);
    EXPECT_EQ(out.bottom - out.top + 1, 21);

    EXPECT_EQ(FindLargestRectInOutline(kBox.data(), int(kBox.size()), nullptr, 1, 0.0, out), 0);
}

TEST(CropFitting, FollowingDrags) {
    const int n = int(kDiamond.size());
    // Without a ratio a rectangle inside stays as it is, whatever the handle.
    RECT r{40, 40, 60, 60};
    EXPECT_EQ(ConstrainCropRect(r, kDiamond.data(), n, 0, 0, 1, 0), 1);
    EXPECT_EQ(r.right, 60);
    // An unknown handle changes nothing.
    r = RECT{10, 10, 95, 95};
    EXPECT_EQ(ConstrainCropRect(r, kDiamond.data(), n, 0, 0, 9, 0), 0);
    EXPECT_EQ(r.left, 10);

    struct Case {
        const char* what;
        RECT rect;
        int keepRatio;
        double ratio;
        int handle;
        // What must hold of the result besides lying inside.
        bool keepsLeft, keepsTop, keepsRight, keepsBottom;
    } cases[] = {
        {"bottom-right corner dragged out", {40, 40, 95, 95}, 0, 0, 1, true, true, false, false},
        {"top-left corner dragged out", {5, 5, 60, 60}, 0, 0, 4, false, false, true, true},
        {"bottom-right corner with a ratio", {40, 40, 95, 95}, 1, 1.0, 1, true, true, false, false},
        {"bottom edge dragged out", {45, 40, 55, 99}, 0, 0, 5, true, true, true, false},
        {"left edge dragged out", {2, 45, 60, 55}, 0, 0, 7, false, true, true, true},
        {"whole rectangle moved out", {70, 70, 90, 90}, 0, 0, 0, false, false, false, false},
        {"whole rectangle moved out, ratio", {70, 70, 90, 90}, 1, 1.0, 0, false, false, false, false},
    };
    for (const auto& c : cases) {
        RECT q = c.rect;
        EXPECT_EQ(ConstrainCropRect(q, kDiamond.data(), n, c.keepRatio, c.ratio, c.handle, 0), 1) << c.what;
        EXPECT_TRUE(Inside(kDiamond, q)) << c.what;
        EXPECT_TRUE(!c.keepsLeft || q.left == c.rect.left) << c.what;
        EXPECT_TRUE(!c.keepsTop || q.top == c.rect.top) << c.what;
        EXPECT_TRUE(!c.keepsRight || q.right == c.rect.right) << c.what;
        EXPECT_TRUE(!c.keepsBottom || q.bottom == c.rect.bottom) << c.what;
        EXPECT_TRUE(!c.keepRatio || std::abs(double(q.right - q.left) / double(q.bottom - q.top) - c.ratio) < 0.1)
            << c.what;
    }
}

}  // namespace
