// Turbulence and jiggle on the graphics layer.
#include <gtest/gtest.h>

#include <cmath>

#include "common/pimage/filters/photo/turbulence.h"
#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"

namespace {

struct ManagerScope {
    ManagerScope() { pgpu::InitDirect2DManager(); }
    ~ManagerScope() { pgpu::ShutdownDirect2DManager(); }
};

TEST(Turbulence, BaseFrequency) {
    struct Case {
        float base;
        sys::SIZE reference, size;
        double expect;
    };
    const Case cases[] = {
        {100.0f, {0, 0}, {1000, 1000}, 1.0 / 1414.2136},
        {90.0f, {0, 0}, {1000, 1000}, 11.0 / 1414.2136},
        {90.0f, {3000, 4000}, {300, 400}, 11.0 / 5000.0},  // a scaled copy: the full picture's diagonal
        {std::nanf(""), {0, 0}, {30, 40}, 11.0 / 50.0},     // NaN from stored settings: the default
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TurbulenceBaseFrequency(c.base, c.reference, c.size), c.expect, 1e-7) << c.base;
}

CDIBPtr Picture() {
    // Opaque except a transparent left quarter.
    return ft::Make(40, 30, 32, [](int x, int y, int c) {
        if (c == 3) return x < 10 ? 0u : 255u;
        return x < 10 ? 0u : unsigned((x * 6 + y * 4 + c * 50) & 255);
    });
}

TEST(Turbulence, GreyNoiseWhereThePictureIs) {
    ManagerScope manager;
    const CDIBPtr src = Picture();
    CTurbulence f;
    CTurbulenceParams p;
    const CDIBPtr a = f.Apply(src, p);
    ASSERT_FALSE(a.IsEmpty());
    ASSERT_EQ(a->GetBitCount(), 32);
    unsigned lo = 255, hi = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            EXPECT_EQ(ft::Get(a, x, y, 3), x < 10 ? 0u : 255u);
            if (x >= 10) {
                ASSERT_EQ(ft::Get(a, x, y, 0), ft::Get(a, x, y, 1));
                ASSERT_EQ(ft::Get(a, x, y, 1), ft::Get(a, x, y, 2));
                lo = std::min(lo, ft::Get(a, x, y, 0)), hi = std::max(hi, ft::Get(a, x, y, 0));
            }
        }
    EXPECT_GT(hi, lo + 10);  // noise, not a flat grey
    EXPECT_TRUE(ft::SamePixels(a, CTurbulence().Apply(src, p)));
    p.RandomSeed = 2;
    EXPECT_FALSE(ft::SamePixels(a, f.Apply(src, p)));
}

TEST(Jiggle, StrengthMovesPixels) {
    ManagerScope manager;
    const CDIBPtr src = ft::Make(40, 30, 32, [](int x, int y, int c) { return c == 3 ? 255u : unsigned((x * 6 + y * 4 + c * 50) & 255); });
    CJiggle f;
    CJiggleParams p;
    p.Strength = 0;
    const CDIBPtr still = f.Apply(src, p);
    ASSERT_FALSE(still.IsEmpty());
    EXPECT_TRUE(ft::SamePixels(still, src));
    p.Strength = 50;
    const CDIBPtr moved = f.Apply(src, p);
    ASSERT_FALSE(moved.IsEmpty());
    EXPECT_FALSE(ft::SamePixels(moved, src));
    p.Strength = 1 << 30, p.Octaves = -3, p.BaseFrequency = INFINITY;  // held, no endless read
    EXPECT_FALSE(f.Apply(src, p).IsEmpty());
}

TEST(Turbulence, NothingWithoutAGraphicsContext) {
    CTurbulenceParams p;
    EXPECT_TRUE(CTurbulence().Apply(Picture(), p).IsEmpty());
}

}  // namespace
