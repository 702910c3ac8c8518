// The colour pipeline of pictures: byte order and formats, exposure on the
// perceptual scale, selective exposure, white balance with its clamps,
// cross process, split tone, histograms and the raw hand-over.
#include "common/pimage/develop/color_pipeline.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "common/pimage/bitmap/dib_factory.h"

namespace {

using Px = std::array<unsigned, 3>;  // red, green, blue

class ColorPipeline : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
    void TearDown() override { DestroyDIBFactory(); }

    static CDIBPtr Image(int w, int h, int bpp, const std::function<Px(int, int)>& fill) {
        auto f = GetDIBFactory();
        CDIBPtr img = bpp == 8 ? f->GetGrayDIB(w, h) : f->GetDIB(w, h, bpp, 0, nullptr, nullptr, bpp == 16);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) Set(img, x, y, fill(x, y));
        return img;
    }
    static void Set(const CDIBPtr& img, int x, int y, Px v) {
        std::uint8_t* row = img->GetScanLine(img->GetHeight() - 1 - y);
        switch (img->GetBitCount()) {
            case 8: row[x] = static_cast<std::uint8_t>(v[1]); break;
            case 16: reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(v[1]); break;
            case 24:
                row[3 * x] = static_cast<std::uint8_t>(v[2]);
                row[3 * x + 1] = static_cast<std::uint8_t>(v[1]);
                row[3 * x + 2] = static_cast<std::uint8_t>(v[0]);
                break;
            default: {
                auto* p = reinterpret_cast<std::uint16_t*>(row) + 4 * x;
                p[0] = static_cast<std::uint16_t>(v[0]), p[1] = static_cast<std::uint16_t>(v[1]);
                p[2] = static_cast<std::uint16_t>(v[2]);
            }
        }
    }
    static Px At(const CDIBPtr& img, int x, int y) {
        const std::uint8_t* row = img->GetScanLine(img->GetHeight() - 1 - y);
        switch (img->GetBitCount()) {
            case 8: return {row[x], row[x], row[x]};
            case 16: {
                const unsigned v = reinterpret_cast<const std::uint16_t*>(row)[x];
                return {v, v, v};
            }
            case 24: return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
            default: {
                const auto* p = reinterpret_cast<const std::uint16_t*>(row) + 4 * x;
                return {p[0], p[1], p[2]};
            }
        }
    }
    CDIBPtr Run(const CDIBPtr& src, RECT region, int regionOnly = 1, ToneColorPassHistograms* h = nullptr) {
        return RunColorPipeline(src, region, regionOnly, settings, selective, state, cache, h);
    }

    ToneColorPassSettings settings;
    SelectiveLists selective;
    CDevelopColorState state;
    ColorPipelineCache cache;
};

TEST_F(ColorPipeline, NeutralSettingsCopyEveryFormat) {
    for (int bpp : {8, 16, 24, 64}) {
        const unsigned top = bpp == 16 || bpp == 64 ? 65535 : 255;
        CDIBPtr src = Image(7, 5, bpp, [&](int x, int y) {
            return Px{(x * 40 + y) % (top + 1), (x * 13 + y * 50) % (top + 1), (y * 61 + 7) % (top + 1)};
        });
        CDIBPtr out = Run(src, RECT{1, 1, 6, 5});
        ASSERT_FALSE(out.IsEmpty()) << bpp;
        EXPECT_EQ(out->GetBitCount(), bpp);
        EXPECT_EQ(out->GetWidth(), 5);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) ASSERT_EQ(At(out, x, y), At(src, x + 1, y + 1)) << bpp << " " << x << "," << y;
    }
    EXPECT_TRUE(Run(Image(4, 4, 24, [](int, int) { return Px{}; }), RECT{0, 0, 5, 4}).IsEmpty());
    EXPECT_TRUE(Run(GetDIBFactory()->GetDIB(4, 4, 32), RECT{0, 0, 4, 4}).IsEmpty());
}

TEST_F(ColorPipeline, ExposureWhiteBalanceAndCrossProcess) {
    struct Case {
        const char* what;
        std::function<void(ToneColorPassSettings&, SelectiveLists&)> setUp;
        Px in, expect;
    } cases[] = {
        // +1 EV on the perceptual scale: trunc(APE(100 / 255, 2) x 255 + 0.5)
        {"exposure",
         [](ToneColorPassSettings& s, SelectiveLists&) {
             s.color.exposureActive = 1;
             s.color.exposure = 1.0;
         },
         {100, 100, 100},
         {160, 160, 160}},
        // 4990 K with tint 0 is no white balance
        {"neutral temperature",
         [](ToneColorPassSettings& s, SelectiveLists&) {
             s.color.whiteBalanceActive = 1;
             s.color.asShot = 0;
             s.color.temperature = 4990;
         },
         {100, 100, 100},
         {100, 100, 100}},
        // a local red multiplier of 3 acts as 1.85 (highlight weight 16375)
        {"white balance clamp",
         [](ToneColorPassSettings&, SelectiveLists& l) {
             SelectiveEntry e;
             e.mask = CDIBPtr();
             e.hasWhiteBalance = true;
             e.multipliers = {3.0, 1.0, 1.0};
             e.mask = GetDIBFactory()->GetGrayDIB(4, 4);
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 4; ++x) e.mask->GetScanLine(y)[x] = 255;
             l.maskWidth = l.maskHeight = 4;
             l.lists[0][kSelectiveWhiteBalance].push_back(e);
         },
         {100, 100, 100},
         {184, 100, 100}},
        // full cross process of black: blue 0.1 x 255 rounded to even
        {"cross process",
         [](ToneColorPassSettings& s, SelectiveLists&) {
             s.crossProcessActive = 1;
             s.crossProcessStrength = 1.0;
         },
         {0, 0, 0},
         {0, 0, 26}},
    };
    for (const auto& k : cases) {
        settings = ToneColorPassSettings();
        selective = SelectiveLists();
        k.setUp(settings, selective);
        ColorPipelineCache fresh;
        CDIBPtr out = RunColorPipeline(Image(4, 4, 24, [&](int, int) { return k.in; }), RECT{0, 0, 4, 4}, 1, settings,
                                       selective, state, fresh, nullptr);
        ASSERT_FALSE(out.IsEmpty()) << k.what;
        EXPECT_EQ(At(out, 2, 2), k.expect) << k.what;
    }
}

// Selective exposure below -8 EV mirrors (-9 acts as -7); from 7.9375 EV the
// last step is taken without interpolation.
TEST_F(ColorPipeline, SelectiveExposureSteps) {
    CDIBPtr mask = GetDIBFactory()->GetGrayDIB(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) mask->GetScanLine(y)[x] = 255;
    selective.maskWidth = selective.maskHeight = 2;
    auto develop = [&](double ev) {
        selective.lists[0][kSelectiveExposure].assign(1, SelectiveEntry{});
        selective.lists[0][kSelectiveExposure][0].mask = mask;
        selective.lists[0][kSelectiveExposure][0].value = ev;
        CDIBPtr out = Run(Image(2, 2, 24, [](int, int) { return Px{100, 100, 100}; }), RECT{0, 0, 2, 2});
        return out.IsEmpty() ? Px{9999, 0, 0} : At(out, 1, 1);
    };
    EXPECT_EQ(develop(-9.0), develop(-7.0));
    EXPECT_EQ(develop(-7.0)[0], 1u);
    EXPECT_EQ(develop(7.9375), develop(12.0));
    // The table is kept while the recovery amount stays within 0.0001.
    const std::uint16_t* table = cache.exposureTable.get();
    settings.color.exposureActive = 1;
    settings.color.highlightRecovery = 0.00005;
    develop(0.0);
    EXPECT_EQ(cache.exposureTable.get(), table);
    settings.color.highlightRecovery = 0.001;
    develop(0.0);
    EXPECT_DOUBLE_EQ(cache.exposureTableKey, 0.001);
}

TEST_F(ColorPipeline, SplitToneBalance) {
    settings.splitToneActive = 1;
    settings.shadowsHue = 240;  // blue shadows
    settings.shadowsSaturation = 100;
    settings.highlightsHue = 0;  // red highlights
    settings.highlightsSaturation = 100;
    struct Case {
        int balance;
        bool blueShift;
    } cases[] = {{-50, true}, {50, false}};
    for (const auto& k : cases) {
        settings.balance = k.balance;
        CDIBPtr out = Run(Image(2, 2, 24, [](int, int) { return Px{128, 128, 128}; }), RECT{0, 0, 2, 2});
        ASSERT_FALSE(out.IsEmpty());
        const Px p = At(out, 0, 0);
        EXPECT_EQ(p[2] > p[0], k.blueShift) << k.balance << ": " << p[0] << " " << p[1] << " " << p[2];
    }
}

TEST_F(ColorPipeline, HistogramsOfTheWholePictureAndRawHandOver) {
    CDIBPtr src = Image(200, 200, 24, [](int x, int) { return x < 50 ? Px{255, 255, 255} : Px{10, 10, 10}; });
    ToneColorPassHistograms hist;
    ASSERT_FALSE(Run(src, RECT{0, 0, 200, 200}, 0, &hist).IsEmpty());
    ASSERT_TRUE(hist.taken);
    EXPECT_EQ(hist.samples, 40000);
    EXPECT_EQ(hist.final[0][255], 10000);
    EXPECT_DOUBLE_EQ(hist.clippedHigh, 0.25);
    ToneColorPassHistograms regionOnly;
    ASSERT_FALSE(Run(src, RECT{0, 0, 100, 100}, 1, &regionOnly).IsEmpty());
    EXPECT_FALSE(regionOnly.taken);

    // Raw sources go to the tone and colour pass.
    settings.raw.isRaw = 1;
    settings.raw.whiteLevel = 65535;
    CDIBPtr raw = Image(4, 4, 64, [](int, int) { return Px{1000, 2000, 3000}; });
    CDIBPtr viaPipeline = Run(raw, RECT{0, 0, 4, 4});
    CDevelopColorState other;
    CDIBPtr direct = RunToneAndColorPass(raw, RECT{0, 0, 4, 4}, settings, selective, other, nullptr);
    ASSERT_FALSE(viaPipeline.IsEmpty());
    ASSERT_FALSE(direct.IsEmpty());
    EXPECT_EQ(At(viaPipeline, 1, 1), At(direct, 1, 1));
    EXPECT_TRUE(Run(Image(4, 4, 24, [](int, int) { return Px{}; }), RECT{0, 0, 4, 4}).IsEmpty());  // not 64-bit
}

}  // namespace
