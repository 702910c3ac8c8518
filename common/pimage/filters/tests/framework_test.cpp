#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <random>

#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/filters/framework/image_filter.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/gpu/enhanced_resample.h"
#include "platform/par/par.h"

namespace {

class MeanParams : public CFilterParamsT<MeanParams> {
public:
    bool failInWorkers = false;
};

std::atomic<int> g_runs{0};

// Each pixel becomes the mean of itself and the pixels above and below it
// (rows clamped), so a band needs one row of overlap on each side.
template <bool Shared, int Id>
class VerticalMean : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& src, CFilterParams& base) override {
        ++g_runs;
        auto& p = static_cast<MeanParams&>(base);
        if (p.failInWorkers && p.ProgressCallback == &GetBandContinueFlag) return {};
        const int w = src->GetWidth(), h = src->GetHeight();
        CDIBPtr out = Shared ? p.Destination : AllocateLike(src, w, h);
        if (out.IsEmpty()) out = AllocateLike(src, w, h);
        const int first = (Shared && !p.Destination.IsEmpty()) ? p.FirstRow : 0;
        const int end = (Shared && !p.Destination.IsEmpty()) ? p.EndRow : h;
        for (int y = first; y < end; ++y) {
            if (p.ProgressCallback && !p.ProgressCallback(p.ProgressUserData, y - first, end - first)) return {};
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const unsigned s = ft::Get(src, x, std::max(0, y - 1), c) + ft::Get(src, x, y, c) +
                                       ft::Get(src, x, std::min(h - 1, y + 1), c);
                    ft::Set(out, x, y, c, s / 3);
                }
        }
        return out;
    }
    int GetFilterId() const override { return Id; }
    bool SupportsBands(const CFilterParams&) const override { return true; }
    bool BandsShareOutput() const override { return Shared; }
    int GetBandOverlap(int, const CFilterParams&) const override { return 1; }
};
using SeparateBands = VerticalMean<false, 1001>;
using SharedBands = VerticalMean<true, 1002>;

// Inverts every sample; accepts 24-bit and 8-bit grey only.
class Invert : public CImageFilter {
public:
    Invert() { m_formats = {kDIB_BGR24, kDIB_Gray8}; }
    CDIBPtr Run(const CDIBPtr& src, CFilterParams&) override {
        CDIBPtr out = AllocateLike(src, src->GetWidth(), src->GetHeight());
        const int n = ft::Samples(src);
        for (int y = 0; y < src->GetHeight(); ++y)
            for (int x = 0; x < src->GetWidth(); ++x)
                for (int c = 0; c < n; ++c) ft::Set(out, x, y, c, 255 - ft::Get(src, x, y, c));
        return out;
    }
    using CImageFilter::m_alphaPolicy;
};

// Inverts every sample into the params' destination when it is given one
// of the source's size (OwnImage: only on bands whose first row is dark, to
// mix both kinds); bands written straight into the joined result.
template <bool OwnImage, int Id>
class InvertInto : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& src, CFilterParams& p) override {
        ++g_runs;
        CDIBPtr out = OwnImage && ft::Get(src, 0, 0) < 128 ? AllocateLike(src, src->GetWidth(), src->GetHeight())
                                                            : OutputLike(src, p);
        if (!p.Destination.IsEmpty() && out.Get() == p.Destination.Get()) ++g_written;
        for (int y = 0; y < src->GetHeight(); ++y) {
            if (p.ProgressCallback && !p.ProgressCallback(p.ProgressUserData, y, src->GetHeight())) return {};
            for (int x = 0; x < src->GetWidth(); ++x)
                for (int c = 0; c < 3; ++c) ft::Set(out, x, y, c, 255 - ft::Get(src, x, y, c));
        }
        return out;
    }
    int GetFilterId() const override { return Id; }
    bool SupportsBands(const CFilterParams&) const override { return true; }
    bool BandsWriteIntoDestination() const override { return true; }
    static std::atomic<int> g_written;
};
template <bool OwnImage, int Id>
std::atomic<int> InvertInto<OwnImage, Id>::g_written{0};

class Throws : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr&, CFilterParams&) override { throw std::bad_alloc(); }
};

class BlurUser : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& src, CFilterParams&) override { return src; }
};

CDIBPtr Noise24(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    return ft::Make(w, h, 24, [&](int, int, int) { return rng() % 256; });
}

struct ThreadsGuard {
    explicit ThreadsGuard(int n) { par::SetMaxThreads(n); }
    ~ThreadsGuard() { par::SetMaxThreads(0); }
};

}  // namespace

TEST(ImageFilter, BandsGiveTheSameResultAsOneRun) {
    RegisterBandFilter(1001, [] { return std::make_unique<SeparateBands>(); });
    RegisterBandFilter(1002, [] { return std::make_unique<SharedBands>(); });
    ThreadsGuard threads(4);
    CDIBPtr src = Noise24(17, 61, 1);
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared);
        std::unique_ptr<CImageFilter> f;
        if (shared)
            f = std::make_unique<SharedBands>();
        else
            f = std::make_unique<SeparateBands>();
        MeanParams single;
        single.ThreadsAllowed = 0;
        g_runs = 0;
        CDIBPtr one = f->Apply(src, single);
        ASSERT_FALSE(one.IsEmpty());
        EXPECT_EQ(g_runs.load(), 1);
        MeanParams banded;
        g_runs = 0;
        CDIBPtr bands = f->Apply(src, banded);
        ASSERT_FALSE(bands.IsEmpty());
        EXPECT_EQ(g_runs.load(), 4);
        EXPECT_TRUE(ft::SamePixels(one, bands));
        // Too few rows: one run.
        g_runs = 0;
        ASSERT_FALSE(f->Apply(Noise24(5, 19, 2), banded).IsEmpty());
        EXPECT_EQ(g_runs.load(), 1);
        // Worker failure or a cancel on the calling thread: no result.
        MeanParams failing;
        failing.failInWorkers = true;
        EXPECT_TRUE(f->Apply(src, failing).IsEmpty());
        ft::ProgressLog log;
        log.cancelAfter = 2;
        MeanParams cancelled;
        cancelled.ProgressCallback = &ft::ProgressLog::Callback;
        cancelled.ProgressUserData = &log;
        EXPECT_TRUE(f->Apply(src, cancelled).IsEmpty());
    }
    // With more threads than a shared output has bands of rows, the extra
    // workers get nothing to do and the result is still whole.
    ThreadsGuard many(15);
    SharedBands f;
    MeanParams p;
    CDIBPtr small = Noise24(3, 20, 3);
    MeanParams single;
    single.ThreadsAllowed = 0;
    EXPECT_TRUE(ft::SamePixels(f.Apply(small, p), f.Apply(small, single)));
}

TEST(ImageFilter, BandsWrittenIntoTheJoinedResult) {
    using Into = InvertInto<false, 1003>;
    using Mixed = InvertInto<true, 1004>;
    RegisterBandFilter(1003, [] { return std::make_unique<Into>(); });
    RegisterBandFilter(1004, [] { return std::make_unique<Mixed>(); });
    ThreadsGuard threads(4);
    const CDIBPtr src = Noise24(13, 50, 4);
    const CDIBPtr expected = ft::Make(13, 50, 24, [&](int x, int y, int c) { return 255 - ft::Get(src, x, y, c); });
    MeanParams p;
    Into::g_written = 0;
    g_runs = 0;
    EXPECT_TRUE(ft::SamePixels(Into().Apply(src, p), expected));
    EXPECT_GE(g_runs.load(), 4);  // a few bands a thread
    EXPECT_EQ(Into::g_written.load(), g_runs.load());
    EXPECT_TRUE(p.Destination.IsEmpty());  // the caller's parameters are left as they were
    // Bands that make images of their own are copied into place.
    const CDIBPtr halves = ft::Make(13, 50, 24, [&](int x, int y, int c) { return y < 24 ? ft::Get(src, x, y, c) % 100 : 200u; });
    const CDIBPtr inverted = ft::Make(13, 50, 24, [&](int x, int y, int c) { return 255 - ft::Get(halves, x, y, c); });
    Mixed::g_written = 0;
    g_runs = 0;
    EXPECT_TRUE(ft::SamePixels(Mixed().Apply(halves, p), inverted));
    EXPECT_GT(Mixed::g_written.load(), 0);
    EXPECT_LT(Mixed::g_written.load(), g_runs.load());
    // A cancel from the caller's band gives nothing.
    ft::ProgressLog log;
    log.cancelAfter = 0;
    MeanParams cancelled;
    cancelled.ProgressCallback = &ft::ProgressLog::Callback;
    cancelled.ProgressUserData = &log;
    EXPECT_TRUE(Into().Apply(src, cancelled).IsEmpty());
}

TEST(ImageFilter, ConversionAndAlphaPolicies) {
    // 32-bit source, a filter that accepts no alpha format.
    CDIBPtr src = ft::Make(6, 5, 32, [](int x, int y, int c) { return c == 3 ? 40u * x + y : 10u * c + x; });
    struct Case {
        int policy;
        std::function<unsigned(int x, int y)> alpha;
    };
    const Case cases[] = {
        {0, [](int x, int y) { return 40u * x + y; }},
        {2, [](int x, int y) { return 255u - (40u * x + y); }},
        {3, [](int, int) { return 255u; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.policy);
        Invert f;
        f.m_alphaPolicy = k.policy;
        MeanParams p;
        CDIBPtr out = f.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetPixelFormat(), kDIB_BGRA32);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                EXPECT_EQ(ft::Get(out, x, y, 1), 255u - (10u + x));
                EXPECT_EQ(ft::Get(out, x, y, 3), k.alpha(x, y));
            }
    }
    // Conversion not allowed: the filter sees the source as it is.
    Invert f;
    MeanParams noConversion;
    noConversion.ConversionAllowed = 0;
    CDIBPtr grey = ft::MakeConst(4, 4, 8, 10);
    EXPECT_EQ(ft::Get(f.Apply(grey, noConversion), 1, 1), 245u);
    // Formats no conversion reaches, and empty sources, give nothing.
    MeanParams p;
    EXPECT_TRUE(f.Apply(GetDIBFactory()->GetDIB(8, 8, 2), p).IsEmpty());
    EXPECT_TRUE(f.Apply(CDIBPtr(), p).IsEmpty());
    Throws t;
    EXPECT_TRUE(t.Apply(Noise24(3, 3, 4), p).IsEmpty());
}

TEST(ImageFilter, BlurCacheReuseAndRelease) {
    BlurUser f;
    CDIBPtr src = Noise24(20, 20, 5);
    CDIBPtr a = f.GetBlurCache(2.0f, 1, nullptr, nullptr, src);
    ASSERT_FALSE(a.IsEmpty());
    EXPECT_TRUE(f.HasCachedBlur(2.0f + 5e-6f, 1));
    EXPECT_FALSE(f.HasCachedBlur(2.001f, 1));
    EXPECT_FALSE(f.HasCachedBlur(2.0f, 0));
    EXPECT_EQ(f.GetBlurCache(2.0f, 1, nullptr, nullptr, src).Get(), a.Get());
    f.SetCaching(1);
    EXPECT_TRUE(f.HasCachedBlur(2.0f, 1));
    f.SetCaching(0);
    EXPECT_FALSE(f.HasCachedBlur(2.0f, 1));
    EXPECT_NE(f.GetBlurCache(2.0f, 1, nullptr, nullptr, src).Get(), a.Get());
    f.ClearBlurCache();
    EXPECT_FALSE(f.HasCachedBlur(2.0f, 1));
    // Without a source and with no current source there is nothing to blur.
    EXPECT_TRUE(f.GetBlurCache(3.0f, 0, nullptr, nullptr).IsEmpty());
}

TEST(ImageFilter, CommonParams) {
    MeanParams a, b;
    EXPECT_TRUE(a.Equals(b));
    b.ProgressEnd = 0.5;
    EXPECT_FALSE(a.Equals(b));
    b.Init();
    EXPECT_TRUE(a.Equals(b));
    b.ProgressStart = 0.25;
    b.ProgressEnd = 0.75;
    EXPECT_EQ(b.ProgressPercent(1, 2), 50);
    EXPECT_EQ(b.ProgressPercent(0, 0), 75);
}

TEST(Crop, RectanglesAndFormats) {
    // Top-down rectangle; stored row 0 is the bottom row of the picture.
    CDIBPtr src = ft::Make(8, 6, 24, [](int x, int y, int c) { return static_cast<unsigned>(x * 10 + y + c * 100); });
    struct Case {
        RECT r;
        bool ok;
    };
    const Case cases[] = {
        {{2, 1, 5, 4}, true}, {{0, 0, 8, 6}, true},  {{7, 5, 8, 6}, true},   {{3, 3, 3, 5}, false},
        {{5, 1, 2, 4}, false}, {{-1, 0, 4, 4}, false}, {{0, 0, 9, 6}, false},
    };
    for (const Case& k : cases) {
        CDIBPtr out = CropDIB(src, k.r);
        EXPECT_EQ(!out.IsEmpty(), k.ok) << k.r.left << "," << k.r.top << "," << k.r.right << "," << k.r.bottom;
        if (out.IsEmpty()) continue;
        const int h = k.r.bottom - k.r.top;
        ASSERT_EQ(out->GetWidth(), k.r.right - k.r.left);
        ASSERT_EQ(out->GetHeight(), h);
        // Top-left pixel of the crop = picture pixel (left, top).
        EXPECT_EQ(ft::Get(out, 0, h - 1, 0), ft::Get(src, k.r.left, 6 - 1 - k.r.top, 0));
        EXPECT_EQ(ft::Get(out, 0, h - 1, 2), ft::Get(src, k.r.left, 6 - 1 - k.r.top, 2));
    }
    // Packed pixels: 1-bit rows cut at a bit offset.
    CDIBPtr bits = GetDIBFactory()->GetDIB(12, 2, 1, 2, nullptr);
    ASSERT_FALSE(bits.IsEmpty());
    for (int y = 0; y < 2; ++y) {
        std::uint8_t* r = bits->GetScanLine(y);
        r[0] = 0b10110010;
        r[1] = 0b11110000;
    }
    CDIBPtr cut = CropDIB(bits, RECT{3, 0, 11, 2});
    ASSERT_FALSE(cut.IsEmpty());
    EXPECT_EQ(cut->GetBitCount(), 1);
    EXPECT_EQ(cut->GetScanLine(0)[0], 0b10010111);
}

TEST(Resample, MethodsAndBadSizes) {
    CDIBPtr src = Noise24(9, 7, 6);
    for (int method = 0; method <= 9; ++method) {
        SCOPED_TRACE(method);
        CResample r;
        CResampleParams same(9, 7, method);
        CDIBPtr out = r.Apply(src, same);
        ASSERT_FALSE(out.IsEmpty());
        if (method == 0 || method == 1 || method == 5 || method == 7 || method == 9) {
            EXPECT_TRUE(ft::SamePixels(out, src));  // interpolating kernels
        }
        CResampleParams resized(20, 3, method);
        CDIBPtr flat = ft::MakeConst(9, 7, 24, 77);
        CDIBPtr flatOut = r.Apply(flat, resized);
        ASSERT_FALSE(flatOut.IsEmpty());
        EXPECT_TRUE(ft::SamePixels(flatOut, ft::MakeConst(20, 3, 24, 77)));
    }
    // Box halving averages pairs.
    CDIBPtr four = ft::Make(4, 4, 8, [](int x, int y, int) { return static_cast<unsigned>(10 * x + 40 * y); });
    CResample r;
    CResampleParams half(2, 2, 0);
    CDIBPtr h = r.Apply(four, half);
    ASSERT_FALSE(h.IsEmpty());
    EXPECT_EQ(ft::Get(h, 0, 0), 25u);  // mean of 0, 10, 40, 50 = 25
    EXPECT_EQ(ft::Get(h, 1, 1), 125u);
    // Alpha is resampled with the colour; 64-bit keeps its depth.
    CDIBPtr deep = ft::MakeConst(5, 5, 64, 40000);
    CDIBPtr deepOut = ResampleImage(deep, 3, 8);
    ASSERT_FALSE(deepOut.IsEmpty());
    EXPECT_EQ(ft::Get(deepOut, 1, 1, 3), 40000u);
    for (auto size : {std::pair{0, 5}, std::pair{5, -1}, std::pair{kDIBMaxDimension + 1, 1}})
        EXPECT_TRUE(ResampleImage(src, size.first, size.second).IsEmpty());
}

// Method 8 resamples as the three-lobe windowed sinc (5); so does method 7
// for a target with a side below 8 pixels, and otherwise it is the enhanced
// resampler with the parameters' sharpness and skin switch. A result over
// 2,147,483,647 bytes is refused without being allocated.
TEST(Resample, SharpnessAndGreyMethodsAndTheSizeCeiling) {
    CDIBPtr src = Noise24(23, 17, 8);
    for (auto size : {std::pair{11, 29}, std::pair{40, 6}}) {
        SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
        CResample r;
        CResampleParams lanczos(size.first, size.second, 5);
        CDIBPtr expected = r.Apply(src, lanczos);
        ASSERT_FALSE(expected.IsEmpty());
        CDIBPtr enhanced = GetDIBFactory()->GetDIB(size.first, size.second, 24);
        const bool big = size.first >= 8 && size.second >= 8;
        if (big) {
            ASSERT_EQ(pgpu::EnhancedResample(src, enhanced, 1.5f, 1, nullptr, nullptr), 1);
        }
        for (int method : {7, 8}) {
            CResampleParams p(size.first, size.second, method);
            p.Sharpen = 1.5f;
            p.SharpenInt = 1;
            CDIBPtr out = r.Apply(src, p);
            ASSERT_FALSE(out.IsEmpty());
            EXPECT_TRUE(ft::SamePixels(out, method == 7 && big ? enhanced : expected)) << "method " << method;
        }
    }
    CDIBPtr small = ft::MakeConst(4, 4, 32, 9);
    CResample r;
    CResampleParams huge(40000, 13422, 5);  // 40000 x 4 x 13422 = 2,147,520,000 bytes
    EXPECT_TRUE(r.Apply(small, huge).IsEmpty());
}
