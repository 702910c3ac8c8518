// Tolerant comparison of develop settings: real numbers and channel curves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/pimage/filters/develop/tolerant_compare.h"

namespace {

TEST(TolerantCompare, NearlyEqual) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        double a, b;
        bool equal;
    } cases[] = {
        {0, 0, true},          {-0.0, 0.0, true},        {0, 1e-30, false},       {0, 1e-40, true},
        {1.0, 1.00001, true},  {1.0, 1.0000101, false},  {100, 100.002, false},   {nan, 3, true},
        {3, nan, true},        {inf, 5, true},           {5, -inf, true},         {inf, -inf, true},
        {-2.0, -2.00001, true}, {1e-36, 2e-36, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NearlyEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(NearlyEqual(c.b, c.a), c.equal) << c.b << " " << c.a;  // the order does not matter
    }
}

TEST(TolerantCompare, ChannelCurves) {
    ToneCurveChannel a;
    a.NodeCount = 3;
    a.NodesX[0] = 0, a.NodesX[1] = 128, a.NodesX[2] = 255;
    a.NodesY[0] = 0, a.NodesY[1] = 140, a.NodesY[2] = 255;
    a.Gamma = 1.2;
    struct Case {
        const char* what;
        void (*change)(ToneCurveChannel&);
        bool equal;
    } cases[] = {
        {"same", [](ToneCurveChannel&) {}, true},
        {"node count", [](ToneCurveChannel& c) { c.NodeCount = 2; }, false},
        {"node beyond the count", [](ToneCurveChannel& c) { c.NodesX[5] = 77; }, true},
        {"node y", [](ToneCurveChannel& c) { c.NodesY[1] = 141; }, false},
        {"node x nearly", [](ToneCurveChannel& c) { c.NodesX[1] = 128.0001; }, true},
        {"gamma nearly", [](ToneCurveChannel& c) { c.Gamma = 1.2 * (1 + 1e-6); }, true},
        {"black point", [](ToneCurveChannel& c) { c.BlackPoint = 1; }, false},
        {"white point", [](ToneCurveChannel& c) { c.WhitePoint = 254; }, false},
    };
    for (const Case& c : cases) {
        ToneCurveChannel b = a;
        c.change(b);
        EXPECT_EQ(a.IsEqual(b), c.equal) << c.what;
    }
    // Counts past the arrays compare the nodes there are.
    ToneCurveChannel big = a, other = a;
    big.NodeCount = other.NodeCount = 1000;
    EXPECT_TRUE(big.IsEqual(other));
    other.NodesY[255] = 1;
    EXPECT_FALSE(big.IsEqual(other));
}

}  // namespace
