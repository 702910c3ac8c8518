#include "platform/system/wintypes.h"

#include <gtest/gtest.h>

namespace {

struct MulDivCase {
    int number, numerator, denominator, expected;
};

TEST(WinTypes, MulDivRoundsHalfAwayFromZero) {
    const MulDivCase cases[] = {
        {10, 3, 2, 15},    {5, 1, 2, 3},          {-5, 1, 2, -3},      {5, -1, 2, -3},
        {7, 1, 3, 2},      {8, 1, 3, 3},          {-8, 1, 3, -3},      {96, 120, 96, 120},
        {100, 144, 96, 150}, {1, 1, 0, -1},       {0x7FFFFFFF, 2, 1, -1}, {0x7FFFFFFF, 2, 2, 0x7FFFFFFF},
        {-4, -3, 2, 6},    {3, 5, -2, -8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sys::MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << "*" << c.numerator << "/" << c.denominator;
    }
}

TEST(WinTypes, ColourAndWordHelpers) {
    const sys::COLORREF c = sys::RGB(0x12, 0x34, 0x56);
    EXPECT_EQ(c, 0x00563412u);
    EXPECT_EQ(sys::GetRValue(c), 0x12);
    EXPECT_EQ(sys::GetGValue(c), 0x34);
    EXPECT_EQ(sys::GetBValue(c), 0x56);
    const sys::LPARAM lp = sys::MAKELPARAM(static_cast<sys::WORD>(-5), 300);
    EXPECT_EQ(sys::GET_X_LPARAM(lp), -5);
    EXPECT_EQ(sys::GET_Y_LPARAM(lp), 300);
    EXPECT_EQ(sys::HRESULT_FROM_WIN32(sys::ERROR_ACCESS_DENIED), sys::E_ACCESSDENIED);
    EXPECT_EQ(sys::HRESULT_FROM_WIN32(sys::ERROR_INSUFFICIENT_BUFFER), sys::E_NOT_SUFFICIENT_BUFFER);
    EXPECT_TRUE(sys::FAILED(sys::E_FAIL));
    EXPECT_TRUE(sys::SUCCEEDED(sys::S_FALSE));
}

}  // namespace
