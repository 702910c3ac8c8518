// The standard decoder plug-in, loaded the way the host loads it, decoding
// files written by the codec libraries themselves.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "fixtures.h"
#include "plugin_harness.h"
#include "platform/system/testing/temp_dir.h"

using harness::Dib;
using harness::Plugin;
using harness::Std;

namespace {

std::string Text(const char16_t* s) {
    std::string out;
    for (; *s; ++s) out.push_back(static_cast<char>(*s));
    return out;
}

std::vector<std::string> List(const char16_t* s) {
    std::vector<std::string> out;
    while (s && *s) {
        out.push_back(Text(s));
        while (*s) ++s;
        ++s;
    }
    return out;
}

class StdDecoder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Std().Loaded()) << dlerror(); }
};

}  // namespace

TEST_F(StdDecoder, ExportsWideAndUnprefixedFormsOnly) {
    for (const apl::EntryNames& e : apl::kDecoderEntryNames) {
        if (e.narrow) {
            EXPECT_EQ(Std().Sym(e.narrow), nullptr) << e.narrow;
        }
    }
    for (apl::DecoderEntry r : apl::kDecoderRequired) {
        const apl::EntryNames& e = apl::NamesOf(r);
        EXPECT_NE(Std().Sym(e.wide), nullptr) << e.wide;
        EXPECT_NE(Std().Sym(e.unprefixed), nullptr) << e.unprefixed;
    }
    for (const char* optional : {"IDP_PageDecodeStart", "IDP_PageDecodeStep", "IDP_PageDecodeStop", "IDP_GetErrorW",
                                 "IDP_GetColorProfileW", "IDP_IsAutoRotated"})
        EXPECT_NE(Std().Sym(optional), nullptr) << optional;
    // Internal helpers stay inside the plug-in.
    EXPECT_EQ(Std().Sym("_ZN4aplk10GlueInitEPKN3apl8HostInfoE"), nullptr);
}

TEST_F(StdDecoder, DescribesItsFormats) {
    const apl::PlugInInfo* info = nullptr;
    ASSERT_EQ(Std().info(&info), 0);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(Text(info->m_name).empty());
    ASSERT_GT(info->m_formatCount, 0);
    const auto* formats = static_cast<const apl::FormatInfo*>(info->m_formats);
    struct Want { const char* id; const char* ext; };
    const Want wants[] = {{"JPG", "jpeg"}, {"PNG", "png"}, {"TIFF", "tiff"}, {"GIF", "gif"},
                          {"BMP", "bmp"},  {"WEBP", "webp"}, {"HEIF", "heic"}, {"AVIF", "avif"}};
    for (const Want& w : wants) {
        const apl::FormatInfo* f = nullptr;
        for (int i = 0; i < info->m_formatCount; ++i)
            if (formats[i].m_formatId == apl::FourCC(w.id)) f = &formats[i];
        ASSERT_NE(f, nullptr) << w.id;
        const auto exts = List(f->m_extensions);
        EXPECT_NE(std::find(exts.begin(), exts.end(), w.ext), exts.end()) << w.id;
        EXPECT_FALSE(Text(f->m_shortName).empty());
        EXPECT_FALSE(Text(f->m_code2).empty());
        EXPECT_EQ(f->m_formatFlags & apl::kFormatRaw, 0u);
    }
    EXPECT_EQ(formats[0].m_formatId, 0x47504Au);   // "JPG", first character lowest
}

TEST_F(StdDecoder, ErrorTextsAndBadArguments) {
    char16_t buf[8];
    ASSERT_EQ(Std().error(apl::kIdErrTruncated, buf, 8), 0);
    EXPECT_EQ(Text(buf).size(), 7u);   // cut to the capacity, terminated
    int dummy = 0;
    apl::ImageInfo ii{};
    EXPECT_EQ(Std().imageInfo(&dummy, &ii), apl::kIdErrBadArgument);
    EXPECT_EQ(Std().close(&dummy), apl::kIdErrBadArgument);
    apl::ImageHandle h = nullptr;
    EXPECT_EQ(Std().open(nullptr, &h), apl::kIdErrBadArgument);
}

// ---- round trips, one per format ---------------------------------------------------

struct RoundTrip {
    const char* name;
    std::function<fixtures::Bytes()> make;
    std::uint32_t formatId;
    int width, height, bpp;
    int tolerance;   // per 8-bit channel
};

class FormatRoundTrip : public StdDecoder, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(FormatRoundTrip, SizesFormatAndPixels) {
    const RoundTrip& rt = GetParam();
    const fixtures::Bytes bytes = rt.make();
    ASSERT_FALSE(bytes.empty());
    harness::MemorySource src(bytes);
    apl::ImageHandle h = nullptr;
    ASSERT_EQ(Std().open(&src.desc, &h), 0);
    apl::ImageInfo ii{};
    ASSERT_EQ(Std().imageInfo(h, &ii), 0);
    EXPECT_EQ(ii.formatId, rt.formatId);
    EXPECT_EQ(ii.width, rt.width);
    EXPECT_EQ(ii.height, rt.height);
    EXPECT_EQ(ii.pageCount, 1);
    apl::PageInfo pi{};
    ASSERT_EQ(Std().pageInfo(h, 0, &pi), 0);
    EXPECT_EQ(pi.width, rt.width);
    EXPECT_EQ(Std().pageInfo(h, 1, &pi), apl::kIdErrBadPage);
    apl::DecodeRequest req = harness::Request();
    apl::DecodeResult res{};
    ASSERT_EQ(Std().decode(h, &req, &res), 0);
    Std().close(h);
    Dib d = harness::ReadDib(res.dib);
    EXPECT_EQ(d.width, rt.width);
    EXPECT_EQ(d.height, rt.height);   // positive: bottom-up rows
    EXPECT_EQ(d.bpp, rt.bpp);
    int worst = 0;
    for (int y = 0; y < rt.height; y += 3)
        for (int x = 0; x < rt.width; x += 3) {
            unsigned px[4];
            d.Pixel(x, y, px);
            const int want[3] = {fixtures::PatternR(x, rt.width), fixtures::PatternG(y, rt.height),
                                 fixtures::PatternB(x, y)};
            const int channels = d.bpp == 8 ? 1 : 3;
            for (int c = 0; c < channels; ++c) {
                const int expected = d.bpp == 8 ? static_cast<int>((x + y) & 255) : want[c];
                worst = std::max(worst, std::abs(static_cast<int>(px[c]) - expected));
            }
        }
    EXPECT_LE(worst, rt.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatRoundTrip,
    ::testing::Values(RoundTrip{"Jpeg", [] { return fixtures::Jpeg(64, 48, 98); }, apl::FourCC("JPG"), 64, 48, 24, 24},
                      RoundTrip{"ProgressiveJpeg", [] { return fixtures::Jpeg(64, 48, 98, false, true); },
                                apl::FourCC("JPG"), 64, 48, 24, 24},
                      RoundTrip{"Png", [] { return fixtures::Png(37, 21, false, false); }, apl::FourCC("PNG"), 37, 21, 24, 0},
                      RoundTrip{"Tiff", [] { return fixtures::Tiff8(33, 17); }, apl::FourCC("TIFF"), 33, 17, 24, 0},
                      RoundTrip{"Bmp", [] { return fixtures::Bmp24(31, 9); }, apl::FourCC("BMP"), 31, 9, 24, 0},
                      RoundTrip{"BmpGreyPalette", [] { return fixtures::Bmp8Grey(30, 7); }, apl::FourCC("BMP"), 30, 7, 8, 0},
                      RoundTrip{"WebpLossless", [] { return fixtures::WebpLossless(40, 30); }, apl::FourCC("WEBP"), 40, 30,
                                24, 0}),
    [](const ::testing::TestParamInfo<RoundTrip>& i) { return std::string(i.param.name); });

TEST_F(StdDecoder, PngSixteenBitIsKept) {
    const auto bytes = fixtures::Png(20, 10, true, false);
    Dib d;
    ASSERT_EQ(harness::DecodeOnce(Std(), bytes, 0, harness::Request(), d), 0);
    EXPECT_EQ(d.bpp, 64);
    EXPECT_EQ(d.compression, apl::kBiDeep);
    for (auto [x, y] : {std::pair{0, 0}, {19, 9}, {7, 3}}) {
        unsigned px[4];
        d.Pixel(x, y, px);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(px[c], static_cast<unsigned>((x * 1000 + y * 10 + c) & 0xFFFF));
        EXPECT_EQ(px[3], 65535u);
    }
}

TEST_F(StdDecoder, AlphaKeptOnlyWhenAsked) {
    const auto bytes = fixtures::Png(16, 4, false, true);   // alpha runs 0..255 left to right
    Dib d;
    std::uint32_t flags = 0;
    ASSERT_EQ(harness::DecodeOnce(Std(), bytes, 0, harness::Request(0, 0, 0, apl::kRequestAlpha), d, &flags), 0);
    EXPECT_EQ(d.bpp, 32);
    EXPECT_TRUE(flags & apl::kResultAlpha);
    unsigned px[4];
    d.Pixel(0, 0, px);
    EXPECT_EQ(px[3], 0u);
    d.Pixel(15, 0, px);
    EXPECT_EQ(px[3], 255u);
    // Without the flag: composited over white, so the transparent corner is white.
    ASSERT_EQ(harness::DecodeOnce(Std(), bytes, 0, harness::Request(), d, &flags), 0);
    EXPECT_EQ(d.bpp, 24);
    EXPECT_FALSE(flags & apl::kResultAlpha);
    d.Pixel(0, 0, px);
    EXPECT_EQ(px[0], 255u);
    EXPECT_EQ(px[1], 255u);
}

TEST_F(StdDecoder, JpegScaledDecodeForSmallRequests) {
    const auto bytes = fixtures::Jpeg(800, 600, 90);
    struct Case { int reqW, reqH, flags, wantW, wantH; bool scaled; };
    const Case cases[] = {
        {0, 0, 0, 800, 600, false},        // own size
        {100, 75, 0, 100, 75, true},       // 1/8
        {101, 75, 0, 200, 150, true},      // 1/8 too small: 1/4
        {300, 200, 0, 400, 300, true},     // 1/2
        {500, 400, 0, 800, 600, false},    // nothing smaller covers it
        {100, 75, apl::kRequestKeepSize, 800, 600, false},
    };
    for (const Case& c : cases) {
        Dib d;
        std::uint32_t flags = 0;
        ASSERT_EQ(harness::DecodeOnce(Std(), bytes, 0, harness::Request(0, c.reqW, c.reqH, c.flags), d, &flags), 0);
        EXPECT_EQ(d.width, c.wantW) << c.reqW << "x" << c.reqH;
        EXPECT_EQ(d.height, c.wantH) << c.reqW << "x" << c.reqH;
        EXPECT_EQ((flags & apl::kResultScaled) != 0, c.scaled) << c.reqW << "x" << c.reqH;
    }
}

TEST_F(StdDecoder, WebpDecodesStraightToASmallerRequest) {
    const auto bytes = fixtures::WebpLossless(200, 100);
    Dib d;
    std::uint32_t flags = 0;
    ASSERT_EQ(harness::DecodeOnce(Std(), bytes, 0, harness::Request(0, 50, 25), d, &flags), 0);
    EXPECT_EQ(d.width, 50);
    EXPECT_EQ(d.height, 25);
    EXPECT_TRUE(flags & apl::kResultScaled);
    unsigned px[4];
    d.Pixel(49, 0, px);   // top right: red high, green low
    EXPECT_GT(px[0], 200u);
    EXPECT_LT(px[1], 40u);
    ASSERT_EQ(harness::DecodeOnce(Std(), bytes, 0, harness::Request(0, 50, 25, apl::kRequestKeepSize), d, &flags), 0);
    EXPECT_EQ(d.width, 200);
    EXPECT_FALSE(flags & apl::kResultScaled);
}

TEST_F(StdDecoder, JpegGreyDecodesToGreyPalette) {
    const auto bytes = fixtures::Jpeg(32, 8, 100, true);
    harness::MemorySource src(bytes);
    apl::ImageHandle h = nullptr;
    ASSERT_EQ(Std().open(&src.desc, &h), 0);
    apl::PageInfo pi{};
    ASSERT_EQ(Std().pageInfo(h, 0, &pi), 0);
    EXPECT_TRUE(pi.flags & apl::kPageGrey);
    EXPECT_EQ(pi.samplesPerPixel, 1);
    Std().close(h);
    Dib d;
    ASSERT_EQ(harness::DecodeOnce(Std(), bytes, 0, harness::Request(), d), 0);
    EXPECT_EQ(d.bpp, 8);
    EXPECT_EQ(d.paletteCount, 256);
}

TEST_F(StdDecoder, ProgressiveStepsMatchOnePieceDecode) {
    struct Case { const char* name; fixtures::Bytes bytes; int bpp; };
    const Case cases[] = {{"jpeg", fixtures::Jpeg(70, 45, 90), 24},
                          {"grey jpeg", fixtures::Jpeg(33, 20, 90, true), 8},
                          {"png", fixtures::Png(41, 37, false, false), 24},
                          {"png with alpha", fixtures::Png(19, 17, false, true), 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dib whole;
        ASSERT_EQ(harness::DecodeOnce(Std(), c.bytes, 0, harness::Request(), whole), 0);
        harness::MemorySource src(c.bytes);
        apl::ImageHandle h = nullptr;
        ASSERT_EQ(Std().open(&src.desc, &h), 0);
        apl::DecodeStep step{};
        EXPECT_EQ(Std().step(h, &step), apl::kIdErrNotStarted);
        apl::DecodeRequest req = harness::Request();
        apl::DecodeInfo info{};
        ASSERT_EQ(Std().start(h, &req, &info), 0);
        EXPECT_EQ(info.flags & apl::kDecodeRowsTopDown, apl::kDecodeRowsTopDown);
        ASSERT_EQ(info.width, whole.width);
        ASSERT_EQ(info.height, whole.height);
        ASSERT_EQ(info.bitsPerPixel, c.bpp);
        EXPECT_EQ(info.paletteCount, c.bpp == 8 ? 256 : 0);
        int rows = 0, steps = 0;
        bool last = false;
        while (!last) {
            ASSERT_EQ(Std().step(h, &step), 0);
            ASSERT_EQ(step.rect.top, rows);
            ASSERT_GT(step.rect.bottom, step.rect.top);
            for (int y = step.rect.top; y < step.rect.bottom; ++y) {
                const std::uint8_t* got = step.rows + static_cast<std::size_t>(y - step.rect.top) * step.stride;
                const std::uint8_t* want = whole.bits.data() + static_cast<std::size_t>(whole.height - 1 - y) * whole.stride;
                ASSERT_EQ(std::memcmp(got, want, static_cast<std::size_t>(whole.width) * c.bpp / 8), 0) << "row " << y;
            }
            rows = step.rect.bottom;
            last = step.flags & apl::kStepLast;
            ASSERT_LT(++steps, 100);
        }
        EXPECT_EQ(rows, whole.height);
        EXPECT_EQ(step.rowsTotal, whole.height);
        EXPECT_GT(steps, 1);
        EXPECT_EQ(Std().step(h, &step), apl::kIdErrBadArgument);   // nothing left
        EXPECT_EQ(Std().stop(h), 0);
        EXPECT_EQ(Std().step(h, &step), apl::kIdErrNotStarted);
        Std().close(h);
    }
}

TEST_F(StdDecoder, ProgressiveRefusedWhereStepsWouldLoseData) {
    // 16-bit samples and interlaced or animated files decode in one piece only.
    const fixtures::Bytes files[] = {fixtures::Png(8, 8, true, false), fixtures::Tiff16({{8, 8}}),
                                     fixtures::Gif(4, 4, {{0, 0, 4, 4, 1, 0, 0, -1}})};
    for (const auto& bytes : files) {
        harness::MemorySource src(bytes);
        apl::ImageHandle h = nullptr;
        ASSERT_EQ(Std().open(&src.desc, &h), 0);
        apl::DecodeRequest req = harness::Request();
        apl::DecodeInfo info{};
        EXPECT_EQ(Std().start(h, &req, &info), apl::kIdErrUnsupported);
        apl::DecodeStep step{};
        EXPECT_EQ(Std().step(h, &step), apl::kIdErrNotStarted);
        Std().close(h);
    }
}

TEST_F(StdDecoder, ProgressiveJpegStartsAtTheScaledSize) {
    const auto bytes = fixtures::Jpeg(640, 480, 85);
    harness::MemorySource src(bytes);
    apl::ImageHandle h = nullptr;
    ASSERT_EQ(Std().open(&src.desc, &h), 0);
    apl::DecodeRequest req = harness::Request(0, 160, 120);
    apl::DecodeInfo info{};
    ASSERT_EQ(Std().start(h, &req, &info), 0);
    EXPECT_EQ(info.width, 160);
    EXPECT_EQ(info.height, 120);
    EXPECT_TRUE(info.flags & apl::kDecodeBitA);
    // Closing in the middle of a progressive decode ends it cleanly.
    apl::DecodeStep step{};
    ASSERT_EQ(Std().step(h, &step), 0);
    EXPECT_EQ(Std().close(h), 0);
}

TEST_F(StdDecoder, DecodesOnManyThreadsAtOnce) {
    const fixtures::Bytes files[] = {fixtures::Jpeg(120, 80, 90), fixtures::Png(90, 60, true, true),
                                     fixtures::Tiff16({{50, 40}, {20, 10}}), fixtures::WebpLossless(64, 64),
                                     fixtures::Gif(30, 30, {{0, 0, 30, 30, 1, 5, 1, -1}, {5, 5, 10, 10, 2, 5, 2, -1}}),
                                     fixtures::Heif(32, 32, false)};
    // Reference results, one thread.
    std::vector<std::vector<std::vector<std::uint8_t>>> expected;
    for (const auto& f : files) {
        expected.emplace_back();
        if (f.empty()) continue;
        for (int page = 0; page < 2; ++page) {
            Dib d;
            if (harness::DecodeOnce(Std(), f, page, harness::Request(), d) == 0) expected.back().push_back(d.bits);
        }
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; ++round)
                for (std::size_t i = 0; i < std::size(files); ++i) {
                    const auto& f = files[(i + t) % std::size(files)];
                    const auto& want = expected[(i + t) % std::size(files)];
                    for (std::size_t page = 0; page < want.size(); ++page) {
                        Dib d;
                        if (harness::DecodeOnce(Std(), f, static_cast<int>(page), harness::Request(), d) != 0 ||
                            d.bits != want[page])
                            ++mismatches;
                    }
                }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(StdDecoder, CancelStopsTheDecode) {
    const auto bytes = fixtures::Jpeg(256, 256, 80);
    apl::DecodeRequest req = harness::Request();
    int calls = 0;
    req.progressContext = &calls;
    req.progress = [](void* ctx, std::int32_t, std::int32_t) -> int {
        ++*static_cast<int*>(ctx);
        return 0;
    };
    Dib d;
    EXPECT_EQ(harness::DecodeOnce(Std(), bytes, 0, req, d), apl::kIdErrCancelled);
    EXPECT_EQ(calls, 1);
}

TEST_F(StdDecoder, CallsFromInsideAProgressCallBackAreRefusedNotDeadlocked) {
    // The host's progress call-back asks about the image being decoded: the
    // nested call is refused as busy, the decode goes on, and the handle
    // stays usable afterwards (a nested call is not mistaken for one that a
    // fault abandoned).
    const auto bytes = fixtures::Jpeg(256, 256, 80);
    harness::MemorySource src(bytes);
    apl::ImageHandle h = nullptr;
    ASSERT_EQ(Std().open(&src.desc, &h), 0);
    struct Probe {
        apl::ImageHandle handle;
        std::vector<std::int32_t> codes;
    } probe{h, {}};
    apl::DecodeRequest req = harness::Request();
    req.progressContext = &probe;
    req.progress = [](void* ctx, std::int32_t, std::int32_t) -> int {
        auto* p = static_cast<Probe*>(ctx);
        apl::ImageInfo info{};
        p->codes.push_back(Std().imageInfo(p->handle, &info));
        return 1;
    };
    apl::DecodeResult result{};
    ASSERT_EQ(Std().decode(h, &req, &result), 0);
    harness::ReadDib(result.dib);
    ASSERT_FALSE(probe.codes.empty());
    for (std::int32_t code : probe.codes) EXPECT_EQ(code, apl::kIdErrBusy);
    apl::ImageInfo info{};
    EXPECT_EQ(Std().imageInfo(h, &info), 0);
    EXPECT_EQ(info.width, 256);
    EXPECT_EQ(Std().close(h), 0);
}

TEST_F(StdDecoder, MultiPageSixteenBitTiff) {
    const auto bytes = fixtures::Tiff16({{12, 8}, {5, 9}, {30, 2}});
    harness::MemorySource src(bytes);
    apl::ImageHandle h = nullptr;
    ASSERT_EQ(Std().open(&src.desc, &h), 0);
    apl::ImageInfo ii{};
    ASSERT_EQ(Std().imageInfo(h, &ii), 0);
    EXPECT_EQ(ii.pageCount, 3);
    EXPECT_TRUE(ii.flags & apl::kImageMultiPage);
    EXPECT_EQ(ii.bitsPerSample, 16);
    const std::pair<int, int> sizes[] = {{12, 8}, {5, 9}, {30, 2}};
    for (int p = 0; p < 3; ++p) {
        apl::PageInfo pi{};
        ASSERT_EQ(Std().pageInfo(h, p, &pi), 0);
        EXPECT_EQ(pi.width, sizes[p].first);
        EXPECT_EQ(pi.height, sizes[p].second);
    }
    apl::PageInfo pi{};
    EXPECT_EQ(Std().pageInfo(h, 3, &pi), apl::kIdErrBadPage);   // one past the last page
    // Pages decode in any order, values kept at 16 bits.
    for (int p : {2, 0, 1}) {
        apl::DecodeRequest req = harness::Request(p);
        apl::DecodeResult res{};
        ASSERT_EQ(Std().decode(h, &req, &res), 0);
        Dib d = harness::ReadDib(res.dib);
        ASSERT_EQ(d.width, sizes[p].first);
        ASSERT_EQ(d.bpp, 64);
        unsigned px[4];
        d.Pixel(d.width - 1, d.height - 1, px);
        const int x = d.width - 1, y = d.height - 1;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(px[c], static_cast<unsigned>(((x * 1000 + y * 10 + c) & 0xFFFF) + p * 7));
    }
    apl::DecodeRequest bad = harness::Request(3);
    apl::DecodeResult res{};
    EXPECT_EQ(Std().decode(h, &bad, &res), apl::kIdErrBadPage);
    EXPECT_EQ(res.dib, nullptr);
    Std().close(h);
}

TEST_F(StdDecoder, AdobeCmykJpegBecomesRgb) {
    // Written the way Adobe applications do: inverted samples (255 = no ink).
    Dib d;
    ASSERT_EQ(harness::DecodeOnce(Std(), fixtures::JpegCmyk(16, 16, 255, 0, 0, 255), 0, harness::Request(), d), 0);
    ASSERT_EQ(d.bpp, 24);
    unsigned px[4];
    d.Pixel(8, 8, px);
    EXPECT_NEAR(px[0], 255, 4);
    EXPECT_NEAR(px[1], 0, 4);
    EXPECT_NEAR(px[2], 0, 4);
}

TEST_F(StdDecoder, TiledSixteenBitTiffClipsItsEdgeTiles) {
    Dib d;
    ASSERT_EQ(harness::DecodeOnce(Std(), fixtures::Tiff16Tiled(37, 21), 0, harness::Request(), d), 0);
    ASSERT_EQ(d.width, 37);
    ASSERT_EQ(d.height, 21);
    ASSERT_EQ(d.bpp, 64);
    for (auto [x, y] : {std::pair{0, 0}, {15, 15}, {16, 0}, {36, 20}, {20, 17}}) {
        unsigned px[4];
        d.Pixel(x, y, px);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(px[c], static_cast<unsigned>((x * 1000 + y * 10 + c) & 0xFFFF)) << x << "," << y;
    }
}

TEST_F(StdDecoder, CmykTiffBecomesRgb) {
    // 0% cyan, 100% magenta, 100% yellow, no black: red. Half black halves it.
    struct Case { std::uint8_t c, m, y, k; unsigned r, g, b; };
    for (const Case& cs : {Case{0, 255, 255, 0, 255, 0, 0}, Case{0, 0, 0, 128, 127, 127, 127}, Case{255, 0, 0, 0, 0, 255, 255}}) {
        Dib d;
        ASSERT_EQ(harness::DecodeOnce(Std(), fixtures::TiffCmyk(4, 3, cs.c, cs.m, cs.y, cs.k), 0, harness::Request(), d), 0);
        ASSERT_EQ(d.bpp, 24);
        unsigned px[4];
        d.Pixel(2, 1, px);
        EXPECT_NEAR(px[0], cs.r, 1);
        EXPECT_NEAR(px[1], cs.g, 1);
        EXPECT_NEAR(px[2], cs.b, 1);
    }
}

TEST_F(StdDecoder, GifAnimationComposesFramesWithDelays) {
    // 0: red full canvas, kept. 1: green square at (2,2), restored to background
    // after. 2: blue square at (6,0) drawn over what frame 1 left, restored to
    // the previous picture after. 3: one green pixel at (0,5).
    const auto bytes = fixtures::Gif(10, 6, {{0, 0, 10, 6, 1, 10, 1, -1},
                                             {2, 2, 3, 3, 2, 25, 2, -1},
                                             {6, 0, 2, 2, 3, 7, 3, -1},
                                             {0, 5, 1, 1, 2, 5, 1, -1}});
    harness::MemorySource src(bytes);
    apl::ImageHandle h = nullptr;
    ASSERT_EQ(Std().open(&src.desc, &h), 0);
    apl::ImageInfo ii{};
    ASSERT_EQ(Std().imageInfo(h, &ii), 0);
    EXPECT_EQ(ii.pageCount, 4);
    EXPECT_TRUE(ii.flags & apl::kImageAnimated);
    const int delays[] = {100, 250, 70, 50};
    for (int p = 0; p < 4; ++p) {
        apl::PageInfo pi{};
        ASSERT_EQ(Std().pageInfo(h, p, &pi), 0);
        EXPECT_EQ(pi.frameDelay, delays[p]);
        EXPECT_EQ(pi.width, 10);   // every page is the whole canvas
    }
    apl::PageInfo pi{};
    EXPECT_EQ(Std().pageInfo(h, 4, &pi), apl::kIdErrBadPage);
    auto pixel = [&](int page, int x, int y) {
        apl::DecodeRequest req = harness::Request(page);
        apl::DecodeResult res{};
        EXPECT_EQ(Std().decode(h, &req, &res), 0);
        Dib d = harness::ReadDib(res.dib);
        unsigned px[4] = {};
        if (d.width == 10 && d.height == 6) d.Pixel(x, y, px);
        return std::array<unsigned, 3>{px[0], px[1], px[2]};
    };
    using C = std::array<unsigned, 3>;
    EXPECT_EQ(pixel(0, 3, 3), (C{255, 0, 0}));
    EXPECT_EQ(pixel(1, 3, 3), (C{0, 255, 0}));
    EXPECT_EQ(pixel(1, 0, 0), (C{255, 0, 0}));
    // Frame 1's area was cleared to the (transparent) background: white without alpha.
    EXPECT_EQ(pixel(2, 3, 3), (C{255, 255, 255}));
    EXPECT_EQ(pixel(2, 7, 1), (C{0, 0, 255}));
    EXPECT_EQ(pixel(2, 0, 5), (C{255, 0, 0}));
    // Frame 2 is undone: its square shows what was there before it.
    EXPECT_EQ(pixel(3, 7, 1), (C{255, 0, 0}));
    EXPECT_EQ(pixel(3, 0, 5), (C{0, 255, 0}));
    EXPECT_EQ(pixel(3, 3, 3), (C{255, 255, 255}));
    // Going back to an earlier frame composes it again.
    EXPECT_EQ(pixel(1, 3, 3), (C{0, 255, 0}));
    Std().close(h);
}

TEST_F(StdDecoder, AnimatedWebpFramesAndDelays) {
    const auto bytes = fixtures::WebpAnimated(8, 8, {0xFF0000, 0x00FF00, 0x0000FF}, {40, 80, 120});
    harness::MemorySource src(bytes);
    apl::ImageHandle h = nullptr;
    ASSERT_EQ(Std().open(&src.desc, &h), 0);
    apl::ImageInfo ii{};
    ASSERT_EQ(Std().imageInfo(h, &ii), 0);
    EXPECT_EQ(ii.formatId, apl::FourCC("WEBP"));
    ASSERT_EQ(ii.pageCount, 3);
    const int delays[] = {40, 80, 120};
    const unsigned colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int p : {0, 1, 2, 0}) {
        apl::PageInfo pi{};
        ASSERT_EQ(Std().pageInfo(h, p, &pi), 0);
        EXPECT_EQ(pi.frameDelay, delays[p]);
        apl::DecodeRequest req = harness::Request(p);
        apl::DecodeResult res{};
        ASSERT_EQ(Std().decode(h, &req, &res), 0);
        Dib d = harness::ReadDib(res.dib);
        unsigned px[4];
        d.Pixel(4, 4, px);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(px[c], colours[p][c]) << "page " << p;
    }
    Std().close(h);
}

TEST_F(StdDecoder, HeifAndAvifWhenAnEncoderExists) {
    for (bool avif : {false, true}) {
        const auto bytes = fixtures::Heif(64, 32, avif);
        if (bytes.empty()) continue;   // no encoder for this compression here
        Dib d;
        harness::MemorySource src(bytes);
        apl::ImageHandle h = nullptr;
        ASSERT_EQ(Std().open(&src.desc, &h), 0) << avif;
        apl::ImageInfo ii{};
        ASSERT_EQ(Std().imageInfo(h, &ii), 0);
        EXPECT_EQ(ii.formatId, apl::FourCC(avif ? "AVIF" : "HEIF"));
        EXPECT_EQ(Std().autoRotated(h), 0);
        Std().close(h);
        ASSERT_EQ(harness::DecodeOnce(Std(), bytes, 0, harness::Request(), d), 0);
        EXPECT_EQ(d.width, 64);
        EXPECT_EQ(d.height, 32);
        unsigned px[4];
        d.Pixel(63, 31, px);
        EXPECT_NEAR(px[0], 255, 24);
        EXPECT_NEAR(px[1], 255, 24);
        EXPECT_NEAR(px[2], 128, 24);
    }
}

TEST_F(StdDecoder, HeifSmallRequestsUseTheStoredThumbnail) {
    const auto bytes = fixtures::Heif(256, 128, false, 64);   // thumbnail 64 x 32
    if (bytes.empty()) GTEST_SKIP() << "no HEVC encoder here";
    struct Case { int w, h, wantW; bool scaled; };
    for (const Case& c : {Case{48, 24, 64, true}, Case{64, 32, 64, true}, Case{100, 50, 256, false},
                          Case{0, 0, 256, false}}) {
        Dib d;
        std::uint32_t flags = 0;
        ASSERT_EQ(harness::DecodeOnce(Std(), bytes, 0, harness::Request(0, c.w, c.h), d, &flags), 0);
        EXPECT_EQ(d.width, c.wantW) << c.w;
        EXPECT_EQ((flags & apl::kResultScaled) != 0, c.scaled) << c.w;
    }
}

TEST_F(StdDecoder, WritesTheEmbeddedProfile) {
    const fixtures::Bytes icc = fixtures::SrgbProfile();
    ASSERT_FALSE(icc.empty());
    const auto withProfile = fixtures::Png(4, 4, false, false, icc);
    const sys::testing::TempDir dir("aplprofile");
    const std::u16string path16 = [&] {
        std::u16string s;
        for (char c : (dir / "out.icc").string()) s.push_back(static_cast<unsigned char>(c));
        return s;
    }();
    apl::ColorProfileRequest req{};
    req.path = path16.c_str();
    {
        harness::MemorySource src(withProfile);
        apl::ImageHandle h = nullptr;
        ASSERT_EQ(Std().open(&src.desc, &h), 0);
        ASSERT_EQ(Std().profile(h, &req), 0);
        Std().close(h);
        std::ifstream f(dir / "out.icc", std::ios::binary);
        fixtures::Bytes got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_EQ(got, icc);
    }
    {
        const auto without = fixtures::Jpeg(8, 8, 90);
        harness::MemorySource src(without);
        apl::ImageHandle h = nullptr;
        ASSERT_EQ(Std().open(&src.desc, &h), 0);
        EXPECT_EQ(Std().profile(h, &req), apl::kIdErrNoProfile);
        Std().close(h);
    }
}
