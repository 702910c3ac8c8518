#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "common/pimage/filters/convolution/convolution_presets.h"
#include "common/pimage/filters/convolution/convolve.h"
#include "common/pimage/filters/framework/filter_strings.h"
#include "common/pimage/filters/tests/test_images.h"
#include "platform/system/text.h"

namespace {

CDIBPtr Convolve(const CDIBPtr& src, std::vector<int> matrix, int divisor = 1, int bias = 0, int restore = 0) {
    CConvolve f;
    CConvolveParams p;
    p.Matrix = std::move(matrix);
    p.DivisionFactor = divisor;
    p.Bias = bias;
    p.RestoreEdges = restore;
    return f.Apply(src, p);
}

// The convolution written plainly: taps outside the picture read the
// nearest edge pixel, 64-bit sums, integer division.
unsigned Reference(const CDIBPtr& src, const std::vector<int>& m, int divisor, int bias, int x, int y, int c) {
    const int size = static_cast<int>(std::sqrt(static_cast<double>(m.size()))), half = size / 2;
    long long sum = 0, total = 0;
    for (int k : m) total += k;
    for (int r = 0; r < size; ++r)
        for (int q = 0; q < size; ++q) {
            const int sy = std::clamp(y - half + r, 0, src->GetHeight() - 1);
            const int sx = std::clamp(x - half + q, 0, src->GetWidth() - 1);
            sum += static_cast<long long>(m[r * size + q]) * ft::Get(src, sx, sy, c);
        }
    const int S = static_cast<int>(total);
    if (divisor != 0 && divisor != 1) sum /= divisor;
    else if (S != 0 && S != 1) sum /= S;
    return static_cast<unsigned>(std::clamp<long long>(sum + bias, 0, 255));
}

}  // namespace

TEST(Convolve, FlatFieldsAndNormalisation) {
    const CDIBPtr flat = ft::MakeConst(6, 6, 24, 100);
    struct Case {
        const char* name;
        std::vector<int> matrix;
        int divisor, bias;
        unsigned want;
    };
    const Case cases[] = {
        {"1 x 1 kernel of 2 divides by its own sum", {2}, 1, 0, 100},
        {"default Laplacian", CConvolveParams().Matrix, 1, 0, 0},
        {"nine ones, divisor 30", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 30, 0, 30},
        {"emboss with bias 128", {-1, 0, 1, -1, 0, 1, -1, 0, 1}, 1, 128, 128},
        {"sum -2 divides by -2", {-1, 0, 0, 0, 0, 0, 0, 0, -1}, 1, 0, 100},
        {"divisor -1 clamps to 0", {1, 1, 1, 1, 1, 1, 1, 1, 1}, -1, 0, 0},
        {"divisor 0 means the sum", {1, 2, 1, 2, 4, 2, 1, 2, 1}, 0, 0, 100},
        // Sums beyond 32 bits are kept exact.
        {"huge weights", {0, 0, 0, 0, 2000000000, 0, 0, 0, 0}, 2000000000, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDIBPtr out = Convolve(flat, c.matrix, c.divisor, c.bias);
        ASSERT_FALSE(out.IsEmpty());
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(ft::Get(out, x, y, ch), c.want) << x << "," << y;
    }
}

TEST(Convolve, OrientationInStorageOrder) {
    // An impulse of 10 at (3, 3): Matrix[r x 3 + c] lands at
    // (3 + 1 - c, 3 + 1 - r) in storage order. The sum is 1: no division.
    CDIBPtr img = ft::Make(7, 7, 24, [](int x, int y, int) { return x == 3 && y == 3 ? 10u : 0u; });
    CDIBPtr out = Convolve(img, {1, 2, 3, 4, 5, 6, 7, 8, -35});
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::Get(out, 4, 4, 0), 10u);  // Matrix[0]
    EXPECT_EQ(ft::Get(out, 2, 4, 0), 30u);  // Matrix[2]
    EXPECT_EQ(ft::Get(out, 3, 3, 0), 50u);  // centre
    EXPECT_EQ(ft::Get(out, 4, 2, 0), 70u);  // Matrix[6]
    EXPECT_EQ(ft::Get(out, 2, 2, 0), 0u);   // -350 clamps
    // "Sobel North" on a picture that brightens upward is bright.
    CDIBPtr up = ft::Make(5, 5, 24, [](int, int y, int) { return 10u * y; });
    CDIBPtr north = Convolve(up, {-1, -2, -1, 0, 0, 0, 1, 2, 1});
    EXPECT_EQ(ft::Get(north, 2, 2, 1), 80u);
}

// An odd count that is not a square uses its leading (2h + 1)^2 elements,
// h = half the truncated square root, normalised by the sum of all of them;
// a count too short for that square is refused.
TEST(Convolve, OddCountsThatAreNotSquares) {
    CDIBPtr flat = ft::MakeConst(6, 6, 24, 90);
    struct Case {
        std::vector<int> matrix;
        int expect;  // -1: refused
    } cases[] = {
        {{1, 1, 1}, 30},                                          // 1 x 1 of 1, divided by 3
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 3}, 67},      // 3 x 3 of ones (810), divided by 12
        {{0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0}, 180},    // sum 1: no division
        {std::vector<int>(17, 1), -1},                            // would need 25 elements
    };
    for (const auto& k : cases) {
        CDIBPtr out = Convolve(flat, k.matrix);
        if (k.expect < 0) {
            EXPECT_TRUE(out.IsEmpty()) << k.matrix.size();
            continue;
        }
        ASSERT_FALSE(out.IsEmpty()) << k.matrix.size();
        EXPECT_EQ(ft::Get(out, 3, 3, 1), static_cast<unsigned>(k.expect)) << k.matrix.size();
    }
}

TEST(Convolve, EdgesRefusalsAndCancel) {
    // Border pixels read the nearest edge pixel; RestoreEdges copies the
    // frame back from the source.
    CDIBPtr ramp = ft::Make(6, 5, 24, [](int x, int y, int c) { return 10u * x + 3u * y + c; });
    const std::vector<int> blur(9, 1);
    CDIBPtr out = Convolve(ramp, blur);
    ASSERT_FALSE(out.IsEmpty());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(ft::Get(out, x, y, c), Reference(ramp, blur, 1, 0, x, y, c));
    CDIBPtr restored = Convolve(ramp, {0, -1, 0, -1, 8, -1, 0, -1, 0}, 1, 0, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool frame = x == 0 || y == 0 || x == 5 || y == 4;
            if (frame) {
                EXPECT_EQ(ft::Get(restored, x, y, 1), ft::Get(ramp, x, y, 1)) << x << "," << y;
            }
        }
    // Even element counts, an empty matrix and a kernel larger than the
    // picture are refused; a 5 x 5 kernel fits a 5 x 5 picture.
    EXPECT_TRUE(Convolve(ramp, {1, 1, 1, 1}).IsEmpty());
    EXPECT_TRUE(Convolve(ramp, {}).IsEmpty());
    EXPECT_TRUE(Convolve(ft::MakeConst(4, 4, 24, 9), std::vector<int>(25, 1)).IsEmpty());
    EXPECT_FALSE(Convolve(ft::MakeConst(5, 5, 24, 9), std::vector<int>(25, 1)).IsEmpty());
    EXPECT_TRUE(Convolve(ft::MakeConst(40, 40, 24, 9), std::vector<int>(33 * 33, 1)).IsEmpty());
    // Cancel on the first call: no picture.
    CConvolve f;
    CConvolveParams p;
    ft::ProgressLog stop;
    stop.cancelAfter = 0;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &stop;
    EXPECT_TRUE(f.Apply(ramp, p).IsEmpty());
    // A 32-bit picture is convolved at 24 bits and keeps its alpha.
    CDIBPtr rgba = ft::Make(4, 4, 32, [](int x, int, int c) { return c == 3 ? 60u + x : 100u; });
    CDIBPtr out32 = Convolve(rgba, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 30);
    ASSERT_FALSE(out32.IsEmpty());
    EXPECT_EQ(out32->GetBitCount(), 32);
    EXPECT_EQ(ft::Get(out32, 1, 1, 0), 30u);
    EXPECT_EQ(ft::Get(out32, 2, 1, 3), 62u);
}

TEST(Convolve, MatchesPlainConvolutionOnRandomPictures) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 12; ++trial) {
        const int size = 1 + 2 * static_cast<int>(rng() % 4);
        std::vector<int> m(static_cast<std::size_t>(size) * size);
        // Small weights, and (every third trial) weights past 16 bits.
        const int spread = trial % 3 == 2 ? 80001 : 41;
        for (int& k : m) k = static_cast<int>(rng() % spread) - spread / 2;
        const int divisor = static_cast<int>(rng() % 9) - 4;
        const int bias = static_cast<int>(rng() % 100) - 50;
        CDIBPtr src = ft::Make(9 + 3 * trial, 8, 24, [&](int, int, int) { return rng() & 255u; });
        CDIBPtr out = Convolve(src, m, divisor, bias);
        ASSERT_FALSE(out.IsEmpty());
        for (int y = 0; y < src->GetHeight(); ++y)
            for (int x = 0; x < src->GetWidth(); ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(ft::Get(out, x, y, c), Reference(src, m, divisor, bias, x, y, c))
                        << "trial " << trial << " at " << x << "," << y;
    }
}

TEST(ConvolutionPresets, TableAndFillFunctions) {
    ConvolutionKernel k{};
    k.Size = 99;
    EXPECT_EQ(GetConvolutionPreset(&k, 35), 0);
    EXPECT_EQ(GetConvolutionPreset(&k, -1), 0);
    EXPECT_EQ(k.Size, 99);
    ASSERT_EQ(GetConvolutionPreset(&k, 34), 1);
    EXPECT_EQ(sys::Utf16ToUtf8(k.Name), "Prewitt Vertical");
    EXPECT_EQ(k.Matrix[0], -1);
    EXPECT_EQ(k.Matrix[8], 1);
    EXPECT_EQ(k.Matrix[9], 0);
    EXPECT_EQ(k.PresetId, 34);
    // Only "Tint 3x3" divides by other than 1, only "Emboss 3x3" has a bias;
    // "Smooth 3x3" and "Gauss 3x3" are one kernel.
    for (int id = 0; id < kConvolutionPresetCount; ++id) {
        ConvolutionKernel p{}, q{};
        ASSERT_EQ(GetConvolutionPreset(&p, id), 1);
        ASSERT_EQ(ConvolutionPresetFills()[id](&q), 1);
        EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0) << id;
        EXPECT_EQ(p.DivisionFactor != 1, id == 31) << id;
        EXPECT_EQ(p.Bias != 0, id == 30) << id;
        EXPECT_TRUE(p.Size == 3 || p.Size == 5 || p.Size == 7);
    }
    ConvolutionKernel a{}, b{};
    GetConvolutionPreset(&a, 18);
    GetConvolutionPreset(&b, 22);
    EXPECT_TRUE(std::equal(a.Matrix, a.Matrix + 49, b.Matrix));
    std::array<int, kConvolutionPresetCount> order = kConvolutionPresetListOrder;
    std::sort(order.begin(), order.end());
    for (int i = 0; i < kConvolutionPresetCount; ++i) EXPECT_EQ(order[i], i);
    // The program's string table names the presets when it is installed.
    SetFilterStringLoader([](unsigned id, std::string* out) {
        if (id != 8102) return false;
        *out = "Weichzeichnen 3x3";
        return true;
    });
    GetConvolutionPreset(&a, 0);
    EXPECT_EQ(sys::Utf16ToUtf8(a.Name), "Weichzeichnen 3x3");
    GetConvolutionPreset(&a, 1);
    EXPECT_EQ(sys::Utf16ToUtf8(a.Name), "Blur 5x5");
    SetFilterStringLoader(nullptr);
}

TEST(ConvolutionPresets, TextForm) {
    ConvolutionKernel k{};
    GetConvolutionPreset(&k, 16);
    std::string text;
    ASSERT_EQ(FormatConvolutionKernel(&text, k), 1);
    EXPECT_EQ(text, "Laplacian 3x3,3,0,-1,0,-1,4,-1,0,-1,0,1,0");
    ConvolutionKernel back{};
    back.PresetId = 77;
    back.Matrix[30] = 5;
    ASSERT_EQ(ParseConvolutionKernel(text, &back), 1);
    EXPECT_EQ(sys::Utf16ToUtf8(back.Name), "Laplacian 3x3");
    EXPECT_EQ(back.Size, 3);
    EXPECT_TRUE(std::equal(k.Matrix, k.Matrix + 9, back.Matrix));
    EXPECT_EQ(back.DivisionFactor, 1);
    EXPECT_EQ(back.Bias, 0);
    EXPECT_EQ(back.PresetId, 77);   // not in the text
    EXPECT_EQ(back.Matrix[30], 5);  // beyond size x size
    // A 7 x 7 preset writes 53 fields.
    GetConvolutionPreset(&k, 2);
    FormatConvolutionKernel(&text, k);
    EXPECT_EQ(std::count(text.begin(), text.end(), ',') + 1, 53);
    // Runs of commas are one separator.
    ASSERT_EQ(ParseConvolutionKernel("Mine,,1,,2,,,3,4", &back), 1);
    EXPECT_EQ(back.Size, 1);
    EXPECT_EQ(back.Matrix[0], 2);
    EXPECT_EQ(back.DivisionFactor, 3);
    EXPECT_EQ(back.Bias, 4);
    // Rejected (record untouched): a comma in the name makes its tail the
    // size; sizes outside 1 .. 7; text that ends early.
    const ConvolutionKernel before = back;
    for (const char* bad : {"Blur, soft,3,1,1,1,1,1,1,1,1,1,1,0", "Big,8,1", "Short,3,1,2,3", "", "OnlyName"}) {
        EXPECT_EQ(ParseConvolutionKernel(bad, &back), 0) << bad;
        EXPECT_EQ(std::memcmp(&back, &before, sizeof back), 0) << bad;
    }
    // A name too long for the record is cut to 259 units.
    const std::string longName(400, 'n');
    ASSERT_EQ(ParseConvolutionKernel(longName + ",1,5,1,0", &back), 1);
    EXPECT_EQ(std::u16string(back.Name).size(), 259u);
}

namespace {
class EdgeOwner : public CConvolve {
public:
    void Use(const CDIBPtr& s) { SetCurrentSource(s); }
};
}  // namespace

TEST(ConvolutionPresets, EdgeCacheRunsTheKernel) {
    EdgeOwner owner;
    CDIBPtr src = ft::Make(6, 6, 24, [](int x, int, int) { return x < 3 ? 0u : 100u; });
    owner.Use(src);
    ConvolutionKernel k{};
    GetConvolutionPreset(&k, 3);  // edge detect
    CDIBPtr edges = owner.GetEdgeCache(k, nullptr, nullptr);
    ASSERT_FALSE(edges.IsEmpty());
    EXPECT_EQ(edges->GetPixelFormat(), kDIB_Gray8);
    EXPECT_EQ(ft::Get(edges, 3, 3), 255u);  // 3 x 100 over the step
    EXPECT_EQ(ft::Get(edges, 0, 3), 0u);
    EXPECT_EQ(owner.GetEdgeCache(k, nullptr, nullptr).Get(), edges.Get());
    ConvolutionKernel other{};
    GetConvolutionPreset(&other, 8);
    EXPECT_NE(owner.GetEdgeCache(other, nullptr, nullptr).Get(), edges.Get());
}
