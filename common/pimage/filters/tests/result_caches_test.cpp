#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/pimage/filters/framework/image_filter.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

// A filter that owns caches and lets the test set its current source.
class Owner : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams&) override { return source; }
    void Use(const CDIBPtr& source) { SetCurrentSource(source); }
};

// A sub-filter that counts its runs: every sample becomes Level; a negative
// Level fails the run.
int g_runs = 0;

class LevelParams : public CFilterParamsT<LevelParams> {
public:
    bool Equals(const CFilterParams& other) const override {
        const auto* o = dynamic_cast<const LevelParams*>(&other);
        return o && o->Level == Level;
    }
    int Level = 7;
};

class LevelFilter : public CImageFilter {
public:
    LevelFilter() { m_formats = {kDIB_BGR24, kDIB_Gray8}; }
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& base) override {
        ++g_runs;
        const auto& p = dynamic_cast<LevelParams&>(base);
        if (p.Level < 0) return {};
        if (p.ProgressCallback && p.ProgressCallback(p.ProgressUserData, 0, 1) == 0) return {};
        return ft::MakeConst(source->GetWidth(), source->GetHeight(), source->GetBitCount(),
                             static_cast<unsigned>(p.Level));
    }
};

int Stop(void*, int, int) { return 0; }

CDIBPtr Picture(unsigned seed) {
    std::mt19937 rng(seed);
    return ft::Make(12, 9, 24, [&](int, int, int) { return rng() % 256; });
}

}  // namespace

TEST(ResultCaches, ParameterKeyedCacheHitsOnItsOwnFieldsOnly) {
    Owner owner;
    CDIBPtr src = Picture(1);
    owner.Use(src);
    g_runs = 0;
    LevelParams p;
    CDIBPtr first = owner.GetParamsCache<LevelFilter>(CImageFilter::kCloudCacheSlot, p);
    ASSERT_FALSE(first.IsEmpty());
    EXPECT_EQ(ft::Get(first, 3, 3), 7u);
    EXPECT_EQ(g_runs, 1);

    // Callback, user data, band rows and progress range are not part of the key.
    LevelParams same = p;
    ft::ProgressLog log;
    same.ProgressCallback = &ft::ProgressLog::Callback;
    same.ProgressUserData = &log;
    same.FirstRow = 2;
    same.ProgressEnd = 0.5;
    EXPECT_EQ(owner.GetParamsCache<LevelFilter>(CImageFilter::kCloudCacheSlot, same).Get(), first.Get());
    EXPECT_EQ(g_runs, 1);

    LevelParams other;
    other.Level = 9;
    CDIBPtr second = owner.GetParamsCache<LevelFilter>(CImageFilter::kCloudCacheSlot, other);
    EXPECT_EQ(ft::Get(second, 0, 0), 9u);
    EXPECT_EQ(g_runs, 2);

    // Slots are separate: the same parameters in another slot run again.
    owner.GetParamsCache<LevelFilter>(CImageFilter::kRippleCacheSlot, other);
    EXPECT_EQ(g_runs, 3);
}

TEST(ResultCaches, FailedOrCancelledRunLeavesNothingStale) {
    Owner owner;
    owner.Use(Picture(2));
    g_runs = 0;
    LevelParams good;
    ASSERT_FALSE(owner.GetParamsCache<LevelFilter>(CImageFilter::kOldCacheSlot, good).IsEmpty());
    LevelParams bad;
    bad.Level = -1;
    EXPECT_TRUE(owner.GetParamsCache<LevelFilter>(CImageFilter::kOldCacheSlot, bad).IsEmpty());
    // The good result was dropped by the miss: asking again runs again.
    ASSERT_FALSE(owner.GetParamsCache<LevelFilter>(CImageFilter::kOldCacheSlot, good).IsEmpty());
    EXPECT_EQ(g_runs, 3);

    // A cancelled run keeps nothing, so the same key runs once more.
    LevelParams cancelled;
    cancelled.Level = 30;
    cancelled.ProgressCallback = &Stop;
    EXPECT_TRUE(owner.GetParamsCache<LevelFilter>(CImageFilter::kOldCacheSlot, cancelled).IsEmpty());
    cancelled.ProgressCallback = nullptr;
    EXPECT_FALSE(owner.GetParamsCache<LevelFilter>(CImageFilter::kOldCacheSlot, cancelled).IsEmpty());
    EXPECT_EQ(g_runs, 5);
}

TEST(ResultCaches, KeylessAndIntKeyedCaches) {
    Owner owner;
    CDIBPtr src = Picture(3);
    owner.Use(src);
    g_runs = 0;
    CDIBPtr a = owner.GetKeylessCache<LevelFilter, LevelParams>(CImageFilter::kSobelCacheSlot, nullptr, nullptr);
    CDIBPtr b = owner.GetKeylessCache<LevelFilter, LevelParams>(CImageFilter::kSobelCacheSlot, nullptr, nullptr);
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(g_runs, 1);

    int made = 0;
    auto shift = [&](int level) {
        return [&made, level](const CDIBPtr& s) {
            ++made;
            return ft::MakeConst(s->GetWidth(), s->GetHeight(), 24, static_cast<unsigned>(level));
        };
    };
    CDIBPtr h1 = owner.GetHSLCache(10, 0, 0, shift(1));
    EXPECT_EQ(owner.GetHSLCache(10, 0, 0, shift(2)).Get(), h1.Get());
    EXPECT_NE(owner.GetHSLCache(10, 0, 5, shift(3)).Get(), h1.Get());
    EXPECT_EQ(made, 2);

    // The edge map is kept as 8-bit grey and keyed by the preset number.
    int convolutions = 0;
    auto convolve = [&](const CDIBPtr& s) {
        ++convolutions;
        return ft::MakeConst(s->GetWidth(), s->GetHeight(), 24, 200);
    };
    CDIBPtr e1 = owner.GetEdgeCache(4, convolve);
    ASSERT_FALSE(e1.IsEmpty());
    EXPECT_EQ(e1->GetPixelFormat(), kDIB_Gray8);
    EXPECT_EQ(owner.GetEdgeCache(4, convolve).Get(), e1.Get());
    owner.GetEdgeCache(5, convolve);
    EXPECT_EQ(convolutions, 2);
}

TEST(ResultCaches, NewSourceAndSetCachingZeroBothRecompute) {
    Owner owner;
    CDIBPtr first = Picture(4), second = Picture(5);
    LevelParams p;
    g_runs = 0;
    owner.Use(first);
    CDIBPtr a = owner.GetParamsCache<LevelFilter>(CImageFilter::kDauberCacheSlot, p);
    owner.GetKeylessCache<LevelFilter, LevelParams>(CImageFilter::kCrayonEdgesCacheSlot, nullptr, nullptr);
    ASSERT_NE(owner.GetHSLTable(nullptr, nullptr), nullptr);
    EXPECT_EQ(g_runs, 2);

    // Another picture: nothing made from the first one is handed out.
    owner.Use(second);
    EXPECT_NE(owner.GetParamsCache<LevelFilter>(CImageFilter::kDauberCacheSlot, p).Get(), a.Get());
    owner.GetKeylessCache<LevelFilter, LevelParams>(CImageFilter::kCrayonEdgesCacheSlot, nullptr, nullptr);
    EXPECT_EQ(g_runs, 4);

    // SetCaching(0) empties every cache but keeps the objects.
    owner.SetCaching(1);
    owner.SetCaching(0);
    EXPECT_EQ(owner.GetCaching(), 0);
    for (auto slot : {CImageFilter::kDauberCacheSlot, CImageFilter::kCrayonEdgesCacheSlot}) {
        const auto* cache = dynamic_cast<const CDIBResultCache*>(owner.GetCacheObject(slot));
        ASSERT_NE(cache, nullptr);
        EXPECT_FALSE(cache->HasImage());
    }
    owner.GetParamsCache<LevelFilter>(CImageFilter::kDauberCacheSlot, p);
    EXPECT_EQ(g_runs, 5);
}

TEST(ResultCaches, BlurCacheKeysAndSources) {
    Owner owner;
    CDIBPtr one = Picture(6), two = Picture(7);
    CDIBPtr a = owner.GetBlurCache(2.0f, 1, nullptr, nullptr, one);
    ASSERT_FALSE(a.IsEmpty());
    EXPECT_TRUE(owner.IsBlurCached(2.0f + 5e-6f, 1, one));
    EXPECT_EQ(owner.GetBlurCache(2.0f + 5e-6f, 1, nullptr, nullptr, one).Get(), a.Get());
    // Asked for another image's blur, the kept one does not answer.
    EXPECT_FALSE(owner.IsBlurCached(2.0f, 1, two));
    CDIBPtr b = owner.GetBlurCache(2.0f, 1, nullptr, nullptr, two);
    ASSERT_FALSE(b.IsEmpty());
    EXPECT_NE(b.Get(), a.Get());
    EXPECT_FALSE(ft::SamePixels(a, b));
    // Asked without a source, the kept blur answers.
    EXPECT_EQ(owner.GetBlurCache(2.0f, 1, nullptr, nullptr).Get(), b.Get());
    // A cancelled blur leaves the cache empty.
    EXPECT_TRUE(owner.GetBlurCache(3.0f, 1, &Stop, nullptr, one).IsEmpty());
    EXPECT_FALSE(owner.IsBlurCached(2.0f, 1));
    EXPECT_FALSE(owner.IsBlurCached(3.0f, 1));
}

TEST(ResultCaches, HSLTableValues) {
    struct Case {
        const char* name;
        unsigned r, g, b;
        bool deep;
        float hue, saturation, lightness;
    };
    const Case cases[] = {
        {"grey", 90, 90, 90, false, -1.0f, 0.0f, 180 * 0.0019607844f},
        {"red", 255, 0, 0, false, 1.0f, 1.0f, 0.5f},
        {"green", 0, 255, 0, false, 1.0f / 3.0f, 1.0f, 0.5f},
        {"blue", 0, 0, 255, false, 2.0f / 3.0f, 1.0f, 0.5f},
        {"red, more blue than green", 200, 50, 100, false, 1.0f - 50.0f / 900.0f, 150.0f / 250.0f, 250 * 0.0019607844f},
        {"red and green tie for the maximum", 255, 255, 0, false, 1.0f / 6.0f, 1.0f, 0.5f},
        {"light cyan", 128, 255, 255, false, 0.5f, 127.0f / (510.0f - 383.0f), 383 * 0.0019607844f},
        {"deep blue", 0, 0, 65535, true, 2.0f / 3.0f, 1.0f, 65535 * 7.629511e-6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HSLEntry e = CHSLTableCache::FromRGB(c.r, c.g, c.b, c.deep);
        EXPECT_NEAR(e.hue, c.hue, 1e-6);
        EXPECT_NEAR(e.saturation, c.saturation, 1e-6);
        EXPECT_NEAR(e.lightness, c.lightness, 1e-6);
    }
}

TEST(ResultCaches, HSLTableOfEveryLayoutAndItsCancel) {
    // One pure red pixel at (1, 0) and grey elsewhere, in each layout.
    for (int bpp : {24, 32, 64, 8, 16}) {
        SCOPED_TRACE(testing::Message() << bpp << " bit");
        const unsigned top = bpp == 64 || bpp == 16 ? 65535u : 255u;
        CDIBPtr img = ft::Make(5, 4, bpp, [&](int x, int y, int c) {
            if (bpp == 8 || bpp == 16) return top / 2;
            if (x == 1 && y == 0) {
                const bool red = bpp == 64 ? c == 0 : c == 2;
                return red || c == 3 ? top : 0u;
            }
            return top / 2;
        });
        Owner owner;
        owner.Use(img);
        ft::ProgressLog log;
        const HSLEntry* t = owner.GetHSLTable(&ft::ProgressLog::Callback, &log);
        ASSERT_NE(t, nullptr);
        EXPECT_FLOAT_EQ(t[0].hue, -1.0f);
        if (bpp != 8 && bpp != 16) {
            EXPECT_FLOAT_EQ(t[1].hue, 1.0f);
            EXPECT_FLOAT_EQ(t[1].saturation, 1.0f);
        }
        ASSERT_FALSE(log.positions.empty());
        for (size_t i = 1; i < log.positions.size(); ++i) EXPECT_GT(log.positions[i], log.positions[i - 1]);
        EXPECT_LE(log.positions.back(), 4);
        // Built once per source.
        EXPECT_EQ(owner.GetHSLTable(nullptr, nullptr), t);
    }
    Owner owner;
    owner.Use(Picture(8));
    ft::ProgressLog stop;
    stop.cancelAfter = 0;
    EXPECT_EQ(owner.GetHSLTable(&ft::ProgressLog::Callback, &stop), nullptr);
    EXPECT_NE(owner.GetHSLTable(nullptr, nullptr), nullptr);
}

namespace {

// A line table that records its life: the cache only builds and keeps it.
std::vector<std::string> g_tableLog;

struct TestTable {
    int angle = 0;
    ~TestTable() { g_tableLog.push_back("free " + std::to_string(angle)); }
    void Init(FilterProgressCallback callback, void*, double) {
        g_tableLog.push_back(callback ? "init with callback" : "init");
    }
    int Build(int width, int height, int a, const BITMAPINFOHEADER* header, const std::uint8_t* bits) {
        angle = a;
        g_tableLog.push_back("build " + std::to_string(a));
        return header && bits && width > 0 && height > 0 && a >= 0;
    }
};

}  // namespace

TEST(ResultCaches, LineTableIsBuiltOncePerAngle) {
    g_tableLog.clear();
    {
        Owner owner;
        owner.Use(Picture(9));
        TestTable* t30 = owner.GetLinearArrayManager<TestTable>(30);
        ASSERT_NE(t30, nullptr);
        EXPECT_EQ(owner.GetLinearArrayManager<TestTable>(30), t30);
        // A new angle frees the old table before building.
        ASSERT_NE(owner.GetLinearArrayManager<TestTable>(45), nullptr);
        // A failed build gives null and keeps nothing.
        EXPECT_EQ(owner.GetLinearArrayManager<TestTable>(-5), nullptr);
        EXPECT_NE(owner.GetLinearArrayManager<TestTable>(45), nullptr);
    }
    const std::vector<std::string> expected = {"init",    "build 30", "free 30", "init",  "build 45",
                                               "free 45", "init",     "build -5", "free -5", "init",
                                               "build 45", "free 45"};
    EXPECT_EQ(g_tableLog, expected);
}
