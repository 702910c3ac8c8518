// The geometry settings groups' comparisons, the clone-and-heal cache and the develop
// pipeline's support routines.
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/develop/develop_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using sys::RECT;

class DevelopGroupsTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
};

TEST_F(DevelopGroupsTest, EqualityAndReset) {
    EXPECT_TRUE(IsNearlyEqual(10.0, 10.00001));
    EXPECT_FALSE(IsNearlyEqual(10.0, 10.001));
    EXPECT_TRUE(IsNearlyEqual(0.0, 1e-38));
    EXPECT_FALSE(IsNearlyEqual(0.0, 1e-30));

    CDevelopRotationParams r1, r2;
    r1.StraightenAngle = 10.0;
    r2.StraightenAngle = 10.00001;
    EXPECT_TRUE(r1.Equals(r2));
    r2.StraightenAngle = 10.001;
    EXPECT_FALSE(r1.Equals(r2));

    // The proportion's numbers count only without the original proportion.
    CDevelopCropParams c1, c2;
    c2.ProportionNum = 4;
    EXPECT_TRUE(c1.Equals(c2));
    c1.ProportionConstrainedOriginal = c2.ProportionConstrainedOriginal = 0;
    EXPECT_FALSE(c1.Equals(c2));

    // Clone-and-heal groups: versions do not count, strokes do.
    CDevelopCloneHealParams h1, h2;
    h1.Strokes = h2.Strokes = {"1, 0.5,0.5, 1.0, 0.0, 9, 0.1,0.2, 0.3,0.4, 100"};
    h2.Version = 10;
    EXPECT_TRUE(h1.Equals(h2));
    h2.Strokes[0][0] = '2';
    EXPECT_FALSE(h1.Equals(h2));

    // Tone curves: the default is the identity; unused node slots and the
    // kind are not compared.
    CDevelopToneCurveParams t0(0), t1(1);
    EXPECT_TRUE(t0.IsIdentity());
    EXPECT_FALSE(t1.IsIdentity());
    EXPECT_EQ(t1.Curves[2].WhitePoint, 255);
    EXPECT_EQ(t1.Curves[2].NodeCount, 0);
    CDevelopToneCurveParams t0b(0);
    t0b.Curves[1].NodesX[5] = 0.7;
    t0b.CurveKind = 3;
    EXPECT_TRUE(t0.Equals(t0b));
    t0b.Curves[1].NodesY[1] = 0.9;
    EXPECT_FALSE(t0.Equals(t0b));
    EXPECT_FALSE(t0b.IsIdentity());
    CDevelopToneCurveParams other(7);
    EXPECT_EQ(other.Curves[0].WhitePoint, 0);

    // Reset gives every default back.
    CDevelopCropParams crop;
    crop.Active = 1;
    crop.Version = 3;
    crop.Left = 0.3;
    crop.Init();
    EXPECT_TRUE(crop.Equals(CDevelopCropParams()));
    CDevelopCloneHealParams heal;
    heal.Strokes = {"x"};
    heal.StrokePoint = {4, 4};
    heal.Init();
    EXPECT_TRUE(heal.Strokes.empty());
    EXPECT_EQ(heal.StrokePoint.x, 0);
    CDevelopChromaticAberrationParams ca;
    EXPECT_EQ(ca.DefringeRadius, 1);
    EXPECT_EQ(ca.DefringeColor, 50);
    CDevelopCrossProcessParams style;
    EXPECT_EQ(style.GradientMapColorDark, 0xFF0000);
    EXPECT_EQ(style.GrainSharpness, 30);

    // The settings copy and compare their groups.
    CDevelopParams a;
    a.Rotation.Rotate90 = 1;
    a.CloneHeal.Strokes = {"s"};
    const std::unique_ptr<CFilterParams> clone = a.Clone();
    auto* copy = dynamic_cast<CDevelopParams*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Equals(a));
    copy->Perspective.Vertical = 3;
    EXPECT_FALSE(copy->Equals(a));
}

TEST_F(DevelopGroupsTest, CloneHealCache) {
    CDevelopParams settings;
    struct Case {
        std::vector<std::string> cached, wanted;
        bool kept;
        bool matches;  // ignoring case, same count
    } cases[] = {
        {{"A", "B"}, {"A", "B", "C"}, true, false},
        {{"A", "B"}, {"A", "C"}, false, false},
        {{"A", "B"}, {"A"}, false, false},
        {{"a"}, {"A"}, false, true},
        {{}, {"A"}, true, false},
        {{"A", "B"}, {"A", "B"}, true, true},
    };
    for (const auto& c : cases) {
        CCloneHealCacheMgr cache;
        for (const auto& s : c.cached) cache.AddStroke(s);
        cache.m_image = GetDIBFactory()->GetDIB(2, 2, 24);
        settings.CloneHeal.Strokes = c.wanted;
        EXPECT_EQ(CloneHealCacheMatches(cache, settings), c.matches);
        cache.Validate(&settings);
        EXPECT_EQ(cache.m_strokes.size(), c.kept ? c.cached.size() : 0u);
        EXPECT_EQ(cache.m_image.IsEmpty(), !c.kept);
    }
    CCloneHealCacheMgr cache;
    cache.AddStroke("x");
    EXPECT_EQ(cache.GetStroke(0), "x");
    EXPECT_EQ(cache.GetStroke(-1), "");
    EXPECT_EQ(cache.GetStroke(1), "");
    cache.Validate(nullptr);
    EXPECT_EQ(cache.m_strokes.size(), 1u);
}

TEST_F(DevelopGroupsTest, SupportRoutines) {
    struct Slider {
        int v, kelvin;
    } sliders[] = {{-100, 1850}, {-80, 2850}, {-60, 3350}, {-40, 3800}, {-20, 4200}, {-1, 4913},
                   {0, 4990},    {20, 5500},  {40, 6500},  {50, 6750},  {60, 7500}, {80, 9300},
                   {99, 46032},  {100, 50000}};
    for (const auto& s : sliders) EXPECT_EQ(TemperatureFromSlider(s.v), s.kelvin) << s.v;

    RECT out{};
    sys::POINT insets{0, 0};
    EXPECT_FALSE(ClipOffsetRect(RECT{-50, 10, -20, 30}, {0, 0}, {0, 0}, {100, 100}, &insets, &out));
    ASSERT_TRUE(ClipOffsetRect(RECT{10, 10, 40, 40}, {0, 0}, {20, 15}, {100, 100}, &insets, &out));
    EXPECT_EQ(insets.x, 10);
    EXPECT_EQ(insets.y, 5);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.right, 20);
    ASSERT_TRUE(ClipOffsetRect(RECT{80, 80, 120, 130}, {0, 0}, {0, 0}, {100, 100}, &insets, &out));
    EXPECT_EQ(out.right, 99);
    EXPECT_EQ(out.bottom, 99);
    EXPECT_EQ(RectRelativeTo(RECT{5, 6, 50, 60}, RECT{10, 10, 20, 20}).left, 5);

    EXPECT_EQ(SelectiveAdjustmentKindName(2), "Color and Tone");
    EXPECT_EQ(SelectiveAdjustmentKindName(5), "");
    sys::SIZE size{};
    CDevelopParams settings;
    EXPECT_FALSE(FindSelectiveMaskSize(4, settings, &size));
    EXPECT_FALSE(AnyFirstKindGroupActive(settings));

    // The heal working space and back, with reciprocal gains and exponents.
    CDIBPtr image = GetDIBFactory()->GetDIB(16, 4, 64);
    for (int r = 0; r < 4; ++r) {
        auto* p = reinterpret_cast<std::uint16_t*>(image->GetScanLine(r));
        for (int i = 0; i < 64; ++i) p[i] = std::uint16_t(i * 997 + r * 131);
    }
    const std::array<float, 4> gains{0.5f, 1.0f, 0.8f, 1.0f};
    const CDIBPtr work = ToHealWorkingSpace(image, gains, 0.5555555555555556);
    ASSERT_TRUE(work);
    EXPECT_NE(std::memcmp(work->GetScanLine(1), image->GetScanLine(1), 16 * 8), 0);
    ASSERT_TRUE(FromHealWorkingSpace(work, {2.0f, 1.0f, 1.25f, 1.0f}, 1.8));
    for (int r = 0; r < 4; ++r) {
        const auto* a = reinterpret_cast<const std::uint16_t*>(image->GetScanLine(r));
        const auto* b = reinterpret_cast<const std::uint16_t*>(work->GetScanLine(r));
        for (int i = 0; i < 64; ++i) EXPECT_NEAR(b[i], a[i], 40) << r << "," << i;
    }
    EXPECT_FALSE(ToHealWorkingSpace(GetDIBFactory()->GetDIB(4, 4, 24), gains, 0.5));
    EXPECT_FALSE(FromHealWorkingSpace(GetDIBFactory()->GetDIB(4, 4, 24), gains, 0.5));
}

TEST_F(DevelopGroupsTest, SelectiveMasks) {
    auto mask = [] {
        CDIBPtr m = GetDIBFactory()->GetGrayDIB(6, 3);
        for (int y = 0; y < 3; ++y) std::memset(m->GetScanLine(y), 40 * y, 6);
        return m;
    };
    CSelectiveAdjustment tuned;
    tuned.Exposure = 0.5;
    EXPECT_TRUE(IsSelectiveAdjustmentInUse(tuned));
    EXPECT_FALSE(IsSelectiveAdjustmentInUse(CSelectiveAdjustment()));

    CSelectiveAdjustmentGroup group;
    group.Active = 1;
    group.SetAdjustment(0, mask(), tuned, 1, 1);
    group.SetAdjustment(1, mask(), tuned, 0, 1);  // not enabled: loses its mask
    group.Compared = 1;
    ASSERT_TRUE(RotateSelectiveMasks(group, 90));
    ASSERT_FALSE(group.Adjustments[0].Mask.IsEmpty());
    EXPECT_EQ(group.Adjustments[0].Mask->GetWidth(), 3);
    EXPECT_EQ(group.Adjustments[0].Mask->GetHeight(), 6);
    EXPECT_TRUE(group.Adjustments[1].Mask.IsEmpty());
    EXPECT_EQ(group.Compared, 0);
    // Without the flag every mask is dropped.
    group.SetAdjustment(0, mask(), tuned, 1, 1);
    ASSERT_TRUE(RotateSelectiveMasks(group, 90));
    EXPECT_TRUE(group.Adjustments[0].Mask.IsEmpty());

    CSelectiveAdjustment a = tuned, b = tuned;
    EXPECT_FALSE(SelectiveAdjustmentDiffers(a, b, 0, 0));  // neither has a stroke
    a.Strokes = b.Strokes = {"Invert"};
    EXPECT_FALSE(SelectiveAdjustmentDiffers(a, b, 3, 3));
    EXPECT_TRUE(SelectiveAdjustmentDiffers(a, b, 3, 4));
    b.Strokes.push_back("Invert");
    EXPECT_TRUE(SelectiveAdjustmentDiffers(a, b, 0, 0));
    b = a;
    b.Enabled = 1 - a.Enabled;
    EXPECT_TRUE(SelectiveAdjustmentDiffers(a, b, 0, 0));
}

}  // namespace
