// Gaussian and Laplacian pyramids.
#include "common/pimage/raw/image_pyramid.h"

#include <gtest/gtest.h>

#include "common/pimage/filters/tests/test_images.h"

namespace {

class ImagePyramidTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
};

// Packed rows of 4-byte aligned stride.
std::vector<std::uint8_t> Pixels(int w, int h, int bits, unsigned (*f)(int, int)) {
    const int stride = ((w * bits / 8) + 3) & ~3;
    std::vector<std::uint8_t> p(static_cast<std::size_t>(stride) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (bits == 8)
                p[static_cast<std::size_t>(y) * stride + x] = static_cast<std::uint8_t>(f(x, y));
            else
                reinterpret_cast<std::uint16_t*>(p.data() + static_cast<std::size_t>(y) * stride)[x] =
                    static_cast<std::uint16_t>(f(x, y));
        }
    return p;
}

TEST_F(ImagePyramidTest, ReduceSizesAndKernel) {
    const CDIBPtr img = ft::Make(5, 3, 8, [](int x, int, int) { return x == 2 ? 200u : 0u; });
    const CDIBPtr r = PyramidReduce(img, nullptr, nullptr, 0, 1);
    ASSERT_FALSE(r.IsEmpty());
    EXPECT_EQ(r->GetWidth(), 3);
    EXPECT_EQ(r->GetHeight(), 2);
    // Column 1 is centred on the spike (tap weight 8 of 20), column 0 reaches
    // it with its last tap (weight 1); every row alike.
    EXPECT_EQ(ft::Get(r, 1, 0), (200u * 8 * 20 + 200) / 400);
    EXPECT_EQ(ft::Get(r, 0, 0), (200u * 1 * 20 + 200) / 400);
    EXPECT_TRUE(PyramidReduce(ft::MakeConst(1, 4, 8, 3), nullptr, nullptr, 0, 1).IsEmpty());
    EXPECT_TRUE(PyramidReduce(ft::MakeConst(4, 4, 24, 3), nullptr, nullptr, 0, 1).IsEmpty());
}

TEST_F(ImagePyramidTest, LaplacianRoundTrip) {
    struct Case {
        int bits, levels, w, h;
        unsigned (*f)(int, int);
        int tolerance;
    } cases[] = {
        {8, 1, 7, 5, [](int x, int y) { return static_cast<unsigned>(x * 20 + y); }, 0},
        {8, 3, 33, 21, [](int x, int y) { return static_cast<unsigned>((x * 9 + y * 5) % 200 + 20); }, 2},
        {16, 4, 40, 30, [](int x, int y) { return static_cast<unsigned>(x * 500 + y * 600 + 5000 + (x % 3) * 3000); }, 3},
    };
    for (const Case& c : cases) {
        const auto px = Pixels(c.w, c.h, c.bits, c.f);
        CImagePyramid p;
        ASSERT_TRUE(p.BuildLaplacian({c.w, c.h, c.bits}, px.data(), c.levels, nullptr, nullptr, 0, 1)) << c.bits;
        ASSERT_EQ(p.GetCount(), c.levels);
        const CDIBPtr out = p.Collapse(nullptr, nullptr, 0, 1);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(p.GetCount(), 1);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_NEAR(static_cast<int>(ft::Get(out, x, y)), static_cast<int>(c.f(x, y)), c.tolerance)
                    << c.bits << " " << x << "," << y;
    }
    // All white clips to 254 through the detail levels.
    const auto white = Pixels(12, 10, 8, [](int, int) { return 255u; });
    CImagePyramid p;
    ASSERT_TRUE(p.BuildLaplacian({12, 10, 8}, white.data(), 2, nullptr, nullptr, 0, 1));
    const CDIBPtr out = p.Collapse(nullptr, nullptr, 0, 1);
    EXPECT_EQ(ft::Get(out, 0, 0), 254u);
    EXPECT_EQ(ft::Get(out, 11, 9), 254u);
    EXPECT_FALSE(p.SetLevel(1, out));
    EXPECT_TRUE(p.SetLevel(0, out));
}

TEST_F(ImagePyramidTest, CancelDuringABuildLeavesNothing) {
    const auto px = Pixels(64, 64, 8, [](int x, int) { return static_cast<unsigned>(x); });
    // A callback that stops once the third reduction has begun.
    struct Stop {
        static int Call(void*, int percent, int) { return percent < 60 ? 1 : 0; }
    };
    CImagePyramid p;
    EXPECT_FALSE(p.BuildGaussian({64, 64, 8}, px.data(), 4, Stop::Call, nullptr, 0, 1));
    EXPECT_EQ(p.GetCount(), 0);
    EXPECT_TRUE(p.Collapse(nullptr, nullptr, 0, 1).IsEmpty());
}

}  // namespace
