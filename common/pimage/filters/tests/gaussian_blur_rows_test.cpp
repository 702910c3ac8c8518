// The blur's fast forms (rows copied in groups and swept as lanes, the
// vector column steps, the baseline build of both) against the plain
// line-by-line form, sample for sample, on shapes that reach every partial
// case: widths that leave a tail after whole 16-byte blocks, heights that
// leave a short last group of rows, radii wider than the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/blur/gaussian_blur_lines.h"
#include "common/pimage/filters/blur/gaussian_blur_passes.h"
#include "common/pimage/filters/framework/ycbcr.h"
#include "common/pimage/filters/sharpen/unsharp_mask.h"
#include "common/pimage/filters/tests/test_images.h"
#include "platform/par/par.h"

namespace {

using blur_passes::BlurLineFractional;
using blur_passes::BlurLineInteger;
using blur_passes::ColumnGroup;
using blur_passes::DispatchPasses;
using blur_passes::IntegerLinesBase;
using blur_passes::LineScratch;
using blur_passes::RowGroup;
using blur_passes::UseAvx2;

CDIBPtr Noise(int w, int h, int bpp, unsigned seed) {
    std::mt19937 rng(seed);
    const unsigned top = (bpp == 16 || bpp == 64) ? 65535u : 255u;
    return ft::Make(w, h, bpp, [&](int, int, int) {
        // Mostly noise, with runs of the extremes so that clamping is reached.
        const unsigned k = rng() % 8;
        return k == 0 ? 0u : k == 1 ? top : rng() % (top + 1);
    });
}

// The two passes one line at a time through the ring-buffer kernel: down
// each column from the source into the result, then along each row in place.
template <class T, int C, int P>
void PlainBlur(const CDIBPtr& result, const CDIBPtr& source, float r, bool stop, bool integer) {
    const int w = source->GetWidth(), h = source->GetHeight();
    std::vector<std::uint8_t*> srcRows(h), dstRows(h);
    for (int y = 0; y < h; ++y) {
        srcRows[y] = source->GetScanLine(y);
        dstRows[y] = result->GetScanLine(y);
    }
    const float R = std::sqrt(r * r * 0.5625f + 1.0f);
    const int f = static_cast<int>(std::floor(R));
    const float a = R - static_cast<float>(f);
    const float N = static_cast<float>(2 * f + 1) * a + static_cast<float>(f * f);
    const int d = static_cast<int>(r * 0.75f + 0.5f) + 1;
    LineScratch s;
    auto line = [&](const auto& acc, int len) {
        if (integer)
            BlurLineInteger<T, 0>(acc, len, d, stop, s);
        else
            BlurLineFractional<T, 0>(acc, len, f, a, N, stop, true, s);
    };
    for (int x = 0; x < w; ++x)
        line(ColumnGroup<T>{srcRows.data(), dstRows.data(), static_cast<std::size_t>(x) * P * sizeof(T), P}, h);
    for (int y = 0; y < h; ++y) line(RowGroup<T, C, P>{dstRows.data() + y, 1, C}, w);
}

void PlainBlur(const CDIBPtr& result, const CDIBPtr& source, float r, bool stop, bool integer) {
    switch (source->GetBitCount()) {
        case 8: PlainBlur<std::uint8_t, 1, 1>(result, source, r, stop, integer); break;
        case 16: PlainBlur<std::uint16_t, 1, 1>(result, source, r, stop, integer); break;
        case 24: PlainBlur<std::uint8_t, 3, 3>(result, source, r, stop, integer); break;
        case 64: PlainBlur<std::uint16_t, 3, 4>(result, source, r, stop, integer); break;
        default: FAIL() << "depth " << source->GetBitCount();
    }
}

struct Threads {
    explicit Threads(int n) { par::SetMaxThreads(n); }
    ~Threads() { par::SetMaxThreads(0); }
};

struct AvxOff {
    bool was = UseAvx2();
    AvxOff() { UseAvx2() = false; }
    ~AvxOff() { UseAvx2() = was; }
};

}  // namespace

TEST(GaussianBlurRows, EveryFormMatchesTheLineByLineForm) {
    struct Shape {
        int w, h;
    };
    // 1 and 5: no whole 16-byte block; 16/17 and 33: a block and a tail;
    // heights 15, 16, 17, 40: a short group alone, exactly one, one and one
    // row, two and a short one; 50: a grey group of 32 rows and a short one
    // of more than 16.
    const Shape shapes[] = {{1, 1}, {5, 3}, {1, 40}, {16, 16}, {17, 17}, {33, 15}, {70, 40}, {131, 19}, {19, 50}};
    // 300: 16-bit integer sums past 32 bits.
    const float radii[] = {0.5f, 3.0f, 10.0f, 60.0f, 300.0f};
    for (int bpp : {8, 16, 24, 64}) {
        for (const Shape& sh : shapes) {
            for (float radius : radii) {
                for (int stop : {0, 1}) {
                    for (int integer : {0, 1}) {
                        SCOPED_TRACE(::testing::Message() << "bpp " << bpp << " " << sh.w << "x" << sh.h << " radius "
                                                          << radius << " stop " << stop << " integer " << integer);
                        const CDIBPtr src = Noise(sh.w, sh.h, bpp, 11u + sh.w * 7u + sh.h);
                        const CDIBPtr want = Noise(sh.w, sh.h, bpp, 1);
                        PlainBlur(want, src, radius, stop != 0, integer != 0);
                        CGaussianBlurParams p;
                        p.Radius = radius;
                        p.StopBlurringAtBorders = stop;
                        auto run = [&](const CDIBPtr& out, const CDIBPtr& in) {
                            return integer ? CGaussianBlur::BlurIntegerRadius(out, in, p)
                                           : CGaussianBlur::BlurFractionalRadius(out, in, p);
                        };
                        for (int threads : {1, 3}) {
                            Threads guard(threads);
                            const CDIBPtr separate = Noise(sh.w, sh.h, bpp, 2);
                            ASSERT_EQ(run(separate, src), 1);
                            EXPECT_TRUE(ft::SamePixels(separate, want)) << "separate, threads " << threads;
                            const CDIBPtr inPlace = Noise(sh.w, sh.h, bpp, 11u + sh.w * 7u + sh.h);
                            ASSERT_EQ(run(inPlace, inPlace), 1);
                            EXPECT_TRUE(ft::SamePixels(inPlace, want)) << "in place, threads " << threads;
                            // The passes on the baseline instruction set.
                            AvxOff off;
                            const CDIBPtr baseline = Noise(sh.w, sh.h, bpp, 3);
                            ASSERT_EQ(DispatchPasses(baseline, src, p, integer != 0), 1);
                            EXPECT_TRUE(ft::SamePixels(baseline, want)) << "baseline, threads " << threads;
                        }
                    }
                }
            }
        }
    }
}

// A wide picture with many column bands: the bands and the rows fetched
// ahead of the column pass must not change a sample.
TEST(GaussianBlurRows, WidePictureMatchesTheLineByLineForm) {
    Threads guard(8);
    const CDIBPtr src = Noise(1203, 61, 24, 77);
    const CDIBPtr want = Noise(1203, 61, 24, 1);
    PlainBlur(want, src, 10.0f, true, false);
    CGaussianBlurParams p;
    p.Radius = 10.0f;
    const CDIBPtr got = Noise(1203, 61, 24, 2);
    ASSERT_EQ(CGaussianBlur::BlurFractionalRadius(got, src, p), 1);
    EXPECT_TRUE(ft::SamePixels(got, want));
}

// The integer kernel's three forms (32-bit sums with the quotient in double
// precision, 64-bit sums likewise, 64-bit integer division) are chosen by
// the radius; wherever they are all exact they must agree with the ring
// form, here on lines of 8- and 16-bit samples, with and without the
// dropped border taps.
template <class T>
void IntegerFormsAgree() {
    constexpr int kLanes = 5, kLen = 37;
    std::mt19937 rng(sizeof(T));
    const unsigned top = sizeof(T) == 1 ? 255u : 65535u;
    std::vector<T> in(kLanes * kLen);
    for (T& v : in) v = static_cast<T>(rng() % 3 == 0 ? top : rng() % (top + 1));
    for (int d : {1, 2, 7, 19, 40}) {
        for (bool stop : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "d " << d << " stop " << stop);
            // The ring form, one lane at a time, through a column accessor.
            std::vector<T> want(in.size());
            std::vector<std::uint8_t*> inRows(kLen), outRows(kLen);
            for (int k = 0; k < kLen; ++k) {
                inRows[k] = reinterpret_cast<std::uint8_t*>(in.data() + k * kLanes);
                outRows[k] = reinterpret_cast<std::uint8_t*>(want.data() + k * kLanes);
            }
            LineScratch s;
            for (int l = 0; l < kLanes; ++l)
                BlurLineInteger<T, 0>(ColumnGroup<T>{inRows.data(), outRows.data(), l * sizeof(T), 1}, kLen, d, stop, s);
            auto inAt = [&](int k) { return in.data() + std::clamp(k, 0, kLen - 1) * kLanes; };
            auto check = [&](auto sumZero, auto viaDouble) {
                using S = decltype(sumZero);
                std::vector<T> got(in.size());
                std::vector<S> sums(2 * kLanes);
                auto outAt = [&](int k) { return got.data() + k * kLanes; };
                ASSERT_TRUE((IntegerLinesBase<T, S, decltype(viaDouble)::value>(
                    inAt, outAt, kLanes, kLen, d, stop, [](int) { return true; }, sums.data(), sums.data() + kLanes)));
                EXPECT_EQ(got, want) << sizeof(S) << " " << decltype(viaDouble)::value;
            };
            check(std::int32_t{0}, std::true_type{});
            check(std::int64_t{0}, std::true_type{});
            check(std::int64_t{0}, std::false_type{});
        }
    }
}

TEST(GaussianBlurRows, IntegerFormsAgreeWithTheRingForm) {
    IntegerFormsAgree<std::uint8_t>();
    IntegerFormsAgree<std::uint16_t>();
}

// The large-page hint keeps every pixel, whatever the bitmap's size.
TEST(GaussianBlurRows, LargePageHintKeepsPixels) {
    struct Case {
        int w, h, bpp;
    };
    const Case cases[] = {{1, 1, 8}, {3, 2, 24}, {2100, 1400, 24}, {1500, 1500, 8}, {700, 900, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " bpp " << c.bpp);
        const CDIBPtr img = ft::Make(c.w, c.h, c.bpp, [](int x, int y, int ch) { return (x * 7 + y * 3 + ch) & 255; });
        AdviseLargePages(*img);
        for (int y : {0, c.h / 2, c.h - 1})
            for (int x : {0, c.w / 2, c.w - 1})
                ASSERT_EQ(ft::Get(img, x, y, 0), static_cast<unsigned>((x * 7 + y * 3) & 255));
    }
}

// The 8-bit sharpening runs whole vectors and then a tail: every pixel of an
// odd-width grey picture must follow the gain, through the whole range of
// differences.
TEST(GaussianBlurRows, GreySharpeningTailsFollowTheGain) {
    for (int w : {1, 31, 77}) {
        SCOPED_TRACE(w);
        const CDIBPtr src = Noise(w, 23, 8, 9u + w);
        CUnsharpMask sharpen;
        CUnsharpMaskParams p;
        p.Radius = 2.0f;
        p.Threshold = 6;
        p.Amount = 300;
        const CDIBPtr out = sharpen.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty());
        CGaussianBlur blur;
        CGaussianBlurParams bp;
        bp.Radius = 2.0f;
        const CDIBPtr b = blur.Apply(src, bp);
        ASSERT_FALSE(b.IsEmpty());
        const auto g = CUnsharpMask::MakeGain(p, false);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < w; ++x) {
                const int v = static_cast<int>(ft::Get(src, x, y)), bv = static_cast<int>(ft::Get(b, x, y));
                ASSERT_EQ(ft::Get(out, x, y), static_cast<unsigned>(std::clamp(v + g.Correct(v, bv), 0, 255)))
                    << x << "," << y;
            }
    }
}

// Only the outermost ring of the edge mask is cleared before the gradients
// fill the rest: on memory that held other pixels before, every side of the
// ring must still read as no edge (the source shows through), in 8- and
// 16-bit masks.
TEST(GaussianBlurRows, EdgeMaskRingIsClearedOnReusedMemory) {
    for (int bpp : {24, 64}) {
        for (int w : {3, 29}) {
            SCOPED_TRACE(::testing::Message() << "bpp " << bpp << " width " << w);
            const int h = 17;
            // Leave bright, freed bitmaps of the mask's size behind.
            for (int k = 0; k < 4; ++k) {
                CDIBPtr junk = bpp == 64 ? ft::MakeConst(w, h, 16, 65535) : ft::MakeConst(w, h, 8, 255);
                junk.Release();
            }
            const CDIBPtr src = Noise(w, h, bpp, 5u + w);
            CUnsharpMask sharpen;
            CUnsharpMaskParams p;
            p.MaskAmount = 50;
            p.Radius = 2.0f;
            p.Amount = 500;
            const CDIBPtr out = sharpen.Apply(src, p);
            ASSERT_FALSE(out.IsEmpty());
            for (int x = 0; x < w; ++x)
                for (int y : {0, h - 1})
                    for (int c = 0; c < 3; ++c) ASSERT_EQ(ft::Get(out, x, y, c), ft::Get(src, x, y, c)) << x << "," << y;
            for (int y = 0; y < h; ++y)
                for (int x : {0, w - 1})
                    for (int c = 0; c < 3; ++c) ASSERT_EQ(ft::Get(out, x, y, c), ft::Get(src, x, y, c)) << x << "," << y;
        }
    }
}

// The 24-bit row converters of the sharpening give the shared converters'
// values for every colour and every luma/chroma triple, including the
// tails after whole blocks of sixteen pixels, and write nothing past the
// row.
TEST(GaussianBlurRows, SharpeningRowConvertersMatchTheSharedOnes) {
    constexpr int kW = 4096 + 7;  // 16 * 256 pixels and a tail
    std::vector<std::uint8_t> px(3 * kW + 3), y(kW + 1), cb(kW + 1), cr(kW + 1), y2(kW), cb2(kW), cr2(kW);
    std::vector<std::uint8_t> back(3 * kW + 3), back2(3 * kW);
    for (int hi = 0; hi < 4096; ++hi) {
        // Row hi: the colours hi * 4096 + x, every 24-bit value once.
        for (int x = 0; x < kW; ++x) {
            const unsigned v = (static_cast<unsigned>(hi) * 4096u + static_cast<unsigned>(x)) & 0xFFFFFFu;
            px[3 * x] = static_cast<std::uint8_t>(v);
            px[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
            px[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
        }
        y[kW] = cb[kW] = cr[kW] = 0xA5;
        CUnsharpMask::SplitRow24(px.data(), y.data(), cb.data(), cr.data(), kW);
        RGBToYCbCr8(px.data(), y2.data(), cb2.data(), cr2.data(), kW, 3);
        ASSERT_TRUE(std::equal(y2.begin(), y2.end(), y.begin())) << hi;
        ASSERT_TRUE(std::equal(cb2.begin(), cb2.end(), cb.begin())) << hi;
        ASSERT_TRUE(std::equal(cr2.begin(), cr2.end(), cr.begin())) << hi;
        ASSERT_EQ(y[kW], 0xA5);
        ASSERT_EQ(cr[kW], 0xA5);
        // Luma x, blue chroma from x and the row, red chroma the row:
        // every triple once.
        for (int x = 0; x < kW; ++x) {
            const int k = x & 4095;
            y[x] = static_cast<std::uint8_t>(k);
            cb[x] = static_cast<std::uint8_t>((k >> 8) | ((hi & 15) << 4));
            cr[x] = static_cast<std::uint8_t>(hi >> 4);
        }
        back[3 * kW] = 0x5A;
        CUnsharpMask::JoinRow24(y.data(), cb.data(), cr.data(), back.data(), kW);
        YCbCrToRGB8(y.data(), cb.data(), cr.data(), back2.data(), kW, 3);
        ASSERT_TRUE(std::equal(back2.begin(), back2.end(), back.begin())) << hi;
        ASSERT_EQ(back[3 * kW], 0x5A);
    }
}

// Progress counts lines, columns then rows (w + h in all): whatever the
// form of the passes, the report made after the last column is
// trunc(100 w / (w + h)), the rows then report one each, and the last
// report is 100.
TEST(GaussianBlurRows, ProgressCountsColumnsThenRows) {
    struct Case {
        int w, h, bpp, integer;
        bool inPlace;
    };
    const Case cases[] = {{300, 100, 24, 0, false}, {100, 300, 24, 0, false}, {300, 100, 8, 1, false},
                          {120, 70, 64, 0, true},   {70, 120, 16, 1, true}};
    Threads guard(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " bpp " << c.bpp << " integer " << c.integer
                                          << " in place " << c.inPlace);
        const CDIBPtr src = Noise(c.w, c.h, c.bpp, 3);
        const CDIBPtr out = c.inPlace ? src : Noise(c.w, c.h, c.bpp, 4);
        CGaussianBlurParams p;
        p.Radius = 4.0f;
        ft::ProgressLog log;
        p.ProgressCallback = &ft::ProgressLog::Callback;
        p.ProgressUserData = &log;
        const int done = c.integer ? CGaussianBlur::BlurIntegerRadius(out, src, p)
                                   : CGaussianBlur::BlurFractionalRadius(out, src, p);
        ASSERT_EQ(done, 1);
        const auto& pos = log.positions;
        ASSERT_GT(pos.size(), static_cast<std::size_t>(c.h));
        for (std::size_t i = 1; i < pos.size(); ++i) ASSERT_GE(pos[i], pos[i - 1]);
        EXPECT_EQ(pos[pos.size() - c.h - 1], 100 * c.w / (c.w + c.h));
        EXPECT_EQ(pos.back(), 100);
    }
}
