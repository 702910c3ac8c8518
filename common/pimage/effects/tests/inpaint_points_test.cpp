// The inpainting filter's points, paths, front records and patch matcher.
#include <gtest/gtest.h>

#include <functional>

#include "common/pimage/effects/inpaint_points.h"

namespace {

TEST(InpaintPoints, LengthsDistancesAndLookups) {
    EXPECT_DOUBLE_EQ(PointLength(IPoint(3, -4)), 5.0);
    EXPECT_TRUE(PointIsZero(IPoint()));
    EXPECT_FALSE(PointIsZero(IPoint(0, 1)));
    EXPECT_EQ(AbsDifference(INT32_MIN, INT32_MAX), 4294967295LL);
    EXPECT_EQ(RowDistance(IPoint(9, 2), IPoint(-4, 7)), 5);

    const std::vector<InpaintPointRecord> records = {{{1, 2}, 10, 20}, {{3, 4}, 0, 0}, {{1, 2}, 30, 40}};
    auto found = FindFrontPointAt(records, IPoint(1, 2));
    ASSERT_NE(found, records.end());
    EXPECT_EQ(found->first, 10);  // the first of two equal points
    EXPECT_EQ(FindFrontPointAt(records, IPoint(2, 1)), records.end());
}

TEST(InpaintPoints, PathEquality) {
    InpaintPath a;
    a.start = {1, 1};
    a.end = {5, 6};
    a.count = 2;
    a.steps = {{{2, 2}, 0.5f, 1.0f}, {{3, 4}, 0.25f, 0.0f}};
    struct Case {
        const char* what;
        std::function<void(InpaintPath&)> change;
    };
    const Case cases[] = {
        {"start", [](InpaintPath& p) { p.start.x = 0; }},
        {"end", [](InpaintPath& p) { p.end.y = 0; }},
        {"count", [](InpaintPath& p) { p.count = 3; }},
        {"step point", [](InpaintPath& p) { p.steps[1].point.y = 5; }},
        {"first value", [](InpaintPath& p) { p.steps[0].a = 0.51f; }},
        {"second value", [](InpaintPath& p) { p.steps[1].b = 1e-7f; }},
    };
    EXPECT_TRUE(PathsEqual(a, a));
    for (const Case& c : cases) {
        InpaintPath b = a;
        c.change(b);
        EXPECT_FALSE(PathsEqual(a, b)) << c.what;
    }
}

TEST(InpaintPoints, MatcherFromTheSharedSettings) {
    auto params = std::make_shared<CInpaintDParams>();
    params->PatchSize = 7;
    InpaintPatchMatcher on(params);
    EXPECT_TRUE(on.IsEnabled());
    EXPECT_EQ(on.PatchSize(), 7);
    ASSERT_EQ(on.Weights().size(), 49u);
    EXPECT_EQ(on.Weights()[48], 1.0f);
    EXPECT_EQ(on.Params().get(), params.get());
    params->MatcherDisabled = 1;
    InpaintPatchMatcher off(params);
    EXPECT_FALSE(off.IsEnabled());
    EXPECT_TRUE(off.Weights().empty());
    // A stored size far too large makes no giant weight table.
    params->MatcherDisabled = 0;
    params->PatchSize = INT32_MAX;
    EXPECT_LE(InpaintPatchMatcher(params).Weights().size(), 4096u * 4096u);
    EXPECT_FALSE(InpaintPatchMatcher(nullptr).IsEnabled());
}

}  // namespace
