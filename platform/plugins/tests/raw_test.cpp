// The raw decoder plug-in: its records, and its fast refusal of files that
// are not raw camera files.
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "plugin_harness.h"

using harness::Plugin;
using harness::Raw;

namespace {

std::string Text(const char16_t* s) {
    std::string out;
    for (; *s; ++s) out.push_back(static_cast<char>(*s));
    return out;
}

}  // namespace

TEST(RawDecoder, NameAndRawFormats) {
    ASSERT_TRUE(Raw().Loaded()) << dlerror();
    const apl::PlugInInfo* info = nullptr;
    ASSERT_EQ(Raw().info(&info), 0);
    EXPECT_NE(Text(info->m_name).find("RAW Plug-in"), std::string::npos);
    const auto* formats = static_cast<const apl::FormatInfo*>(info->m_formats);
    bool cr2 = false, dng = false;
    for (int i = 0; i < info->m_formatCount; ++i) {
        EXPECT_TRUE(formats[i].m_formatFlags & apl::kFormatRaw) << i;
        cr2 |= formats[i].m_formatId == apl::FourCC("CR2");
        dng |= formats[i].m_formatId == apl::FourCC("DNG");
    }
    EXPECT_TRUE(cr2);
    EXPECT_TRUE(dng);
    // The progressive entries are the standard decoder's only.
    EXPECT_EQ(Raw().Sym("IDP_PageDecodeStart"), nullptr);
    EXPECT_NE(Raw().Sym("ID_PageDecode"), nullptr);
}

TEST(RawDecoder, RefusesOrdinaryImages) {
    ASSERT_TRUE(Raw().Loaded());
    const fixtures::Bytes files[] = {fixtures::Tiff8(16, 16), fixtures::Tiff16({{8, 8}, {4, 4}}),
                                     fixtures::Jpeg(16, 16, 80), fixtures::Png(8, 8, false, false),
                                     fixtures::Gif(4, 4, {{0, 0, 4, 4, 1, 0, 0, -1}}), fixtures::Bmp24(4, 4)};
    for (const auto& f : files) {
        harness::MemorySource src(f);
        apl::ImageHandle h = reinterpret_cast<apl::ImageHandle>(1);
        EXPECT_EQ(Raw().open(&src.desc, &h), apl::kIdErrNotRecognised);
        EXPECT_EQ(h, nullptr);
    }
}

TEST(RawDecoder, TiffNamingACameraIsLeftToLibRawAndStillRefused) {
    ASSERT_TRUE(Raw().Loaded());
    // An ordinary TIFF whose first directory carries a Make tag: it passes the
    // quick test but is no raw file.
    auto bytes = fixtures::Tiff8(16, 16);
    const bool le = bytes[0] == 'I';
    const std::uint32_t ifd = le ? bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (bytes[7] << 24)
                                 : (bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7];
    const unsigned count = le ? bytes[ifd] | (bytes[ifd + 1] << 8) : (bytes[ifd] << 8) | bytes[ifd + 1];
    // Turn the last tag of the directory into Make (0x010F).
    const std::size_t at = ifd + 2 + 12 * (count - 1);
    bytes[at] = le ? 0x0F : 0x01;
    bytes[at + 1] = le ? 0x01 : 0x0F;
    harness::MemorySource src(bytes);
    apl::ImageHandle h = nullptr;
    const int rc = Raw().open(&src.desc, &h);
    EXPECT_NE(rc, 0);
    if (rc == 0) Raw().close(h);
}

TEST(RawDecoder, SmallRequestsUseTheEmbeddedPreview) {
    ASSERT_TRUE(Raw().Loaded());
    const auto dng = fixtures::Dng(64, 48, 160, 120);
    harness::MemorySource src(dng);
    apl::ImageHandle h = nullptr;
    ASSERT_EQ(Raw().open(&src.desc, &h), 0);
    apl::ImageInfo ii{};
    ASSERT_EQ(Raw().imageInfo(h, &ii), 0);
    EXPECT_EQ(ii.bitsPerSample, 16);
    EXPECT_EQ(Raw().autoRotated(h), 0);
    // 40 x 30 fits in the 160 x 120 preview: served from it at a DCT scale.
    apl::DecodeRequest req = harness::Request(0, 40, 30);
    apl::DecodeResult res{};
    ASSERT_EQ(Raw().decode(h, &req, &res), 0);
    EXPECT_TRUE(res.flags & apl::kResultScaled);
    harness::Dib d = harness::ReadDib(res.dib);
    EXPECT_EQ(d.bpp, 24);
    EXPECT_EQ(d.width, 40);
    EXPECT_EQ(d.height, 30);
    Raw().close(h);
}

TEST(RawDecoder, FullDecodeIsSixteenBit) {
    ASSERT_TRUE(Raw().Loaded());
    const auto dng = fixtures::Dng(64, 48, 16, 12);
    harness::Dib d;
    std::uint32_t flags = 0;
    // The request is larger than the preview: the sensor data is developed.
    ASSERT_EQ(harness::DecodeOnce(Raw(), dng, 0, harness::Request(0, 60, 40), d, &flags), 0);
    EXPECT_EQ(d.bpp, 64);
    EXPECT_EQ(d.compression, apl::kBiDeep);
    EXPECT_EQ(d.width, 64);
    EXPECT_EQ(d.height, 48);
    unsigned left[4], right[4];
    d.Pixel(10, 24, left);
    d.Pixel(54, 24, right);
    EXPECT_GT(left[0], left[1]);     // red half
    EXPECT_GT(right[1], right[0]);   // green half
    // Keep-size always develops at full size, whatever the request.
    ASSERT_EQ(harness::DecodeOnce(Raw(), dng, 0, harness::Request(0, 8, 6, apl::kRequestKeepSize), d, &flags), 0);
    EXPECT_EQ(d.width, 64);
    EXPECT_FALSE(flags & apl::kResultScaled);
}

// The develop request: the sensor samples in their filter colours' channels,
// the pattern word for bitmap rows counted from the bottom, and the camera's
// data in the raw information block.
TEST(RawDecoder, SensorDataForTheDevelopPipeline) {
    ASSERT_TRUE(Raw().Loaded());
    const auto dng = fixtures::Dng(64, 48, 16, 12);
    harness::MemorySource src(dng);
    apl::ImageHandle h = nullptr;
    ASSERT_EQ(Raw().open(&src.desc, &h), 0);
    apl::DecodeRequest req = harness::Request(0, 0, 0, apl::kRequestSensorData);
    apl::DecodeResult res{};
    ASSERT_EQ(Raw().decode(h, &req, &res), 0);
    ASSERT_TRUE(res.flags & apl::kResultRawInfo);
    ASSERT_NE(res.rawInfo, nullptr);
    const apl::RawSensorInfo info = *static_cast<const apl::RawSensorInfo*>(res.rawInfo);
    apl::FreeBlock(res.rawInfo);
    const harness::Dib d = harness::ReadDib(res.dib);
    ASSERT_EQ(d.bpp, 64);
    ASSERT_EQ(d.width, 64);
    ASSERT_EQ(d.height, 48);
    EXPECT_EQ(info.size, sizeof(apl::RawSensorInfo));
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_EQ(info.blackLevel, 0);
    EXPECT_GE(info.whiteLevel, 60000);
    EXPECT_STREQ(info.make, "Tolvex");
    EXPECT_STREQ(info.model, "Test Camera");
    EXPECT_EQ(info.orientationAngle, 0);
    EXPECT_EQ(info.illuminant1, 21u);
    EXPECT_DOUBLE_EQ(info.colorMatrix1[0], 1.0);
    EXPECT_DOUBLE_EQ(info.colorMatrix1[4], 1.0);
    EXPECT_DOUBLE_EQ(info.colorMatrix1[1], 0.0);
    for (double m : info.asShotMultipliers) EXPECT_NEAR(m, 1.0, 1e-6);
    // RGGB from the top; every sample in the channel the pattern word names
    // for its bitmap row, bright red on the left, bright green on the right.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            unsigned px[4];
            d.Pixel(x, y, px);
            const int memoryRow = 47 - y;
            const int c = static_cast<int>((info.filters >> ((((memoryRow & 7) << 1) | (x & 1)) << 1)) & 3);
            const int expected = (y & 1) ? ((x & 1) ? 2 : 1) : ((x & 1) ? 1 : 0);
            ASSERT_EQ(c, expected) << x << "," << y;
            for (int k = 0; k < 3; ++k) {
                if (k != c) {
                    ASSERT_EQ(px[k], 0u) << x << "," << y;
                }
            }
            const bool bright = x < 32 ? c == 0 : c == 1;
            ASSERT_EQ(px[c], bright ? 60000u : 2000u) << x << "," << y;
        }
    Raw().close(h);
}

TEST(RawDecoder, OneHandleDecodesAgainAtAnotherSize) {
    ASSERT_TRUE(Raw().Loaded());
    const auto dng = fixtures::Dng(64, 48, 0, 0);   // a preview too small to serve anything
    harness::MemorySource src(dng);
    apl::ImageHandle h = nullptr;
    ASSERT_EQ(Raw().open(&src.desc, &h), 0);
    struct Case { int w, h, wantW, wantH; bool scaled; };
    for (const Case& c : {Case{20, 15, 32, 24, true}, Case{0, 0, 64, 48, false}, Case{30, 20, 32, 24, true}}) {
        apl::DecodeRequest req = harness::Request(0, c.w, c.h);
        apl::DecodeResult res{};
        ASSERT_EQ(Raw().decode(h, &req, &res), 0);
        harness::Dib d = harness::ReadDib(res.dib);
        EXPECT_EQ(d.width, c.wantW) << c.w;
        EXPECT_EQ(d.height, c.wantH) << c.w;
        EXPECT_EQ((res.flags & apl::kResultScaled) != 0, c.scaled) << c.w;
    }
    Raw().close(h);
}

TEST(RawDecoder, PreviewReachingPastTheFileIsNotRead) {
    ASSERT_TRUE(Raw().Loaded());
    auto dng = fixtures::Dng(64, 48, 160, 120);
    // Make the first directory's preview strip claim more bytes than the file has.
    ASSERT_EQ(dng[0], 'I');
    const std::uint32_t ifd = dng[4] | (dng[5] << 8) | (dng[6] << 16) | (dng[7] << 24);
    const unsigned count = dng[ifd] | (dng[ifd + 1] << 8);
    bool patched = false;
    for (unsigned i = 0; i < count; ++i) {
        std::uint8_t* e = dng.data() + ifd + 2 + 12 * i;
        if ((e[0] | (e[1] << 8)) != 279) continue;   // StripByteCounts
        const std::uint32_t huge = static_cast<std::uint32_t>(dng.size()) * 4;
        e[8] = huge & 255; e[9] = (huge >> 8) & 255; e[10] = (huge >> 16) & 255; e[11] = huge >> 24;
        patched = true;
    }
    ASSERT_TRUE(patched);
    harness::Dib d;
    std::uint32_t flags = 0;
    const int rc = harness::DecodeOnce(Raw(), dng, 0, harness::Request(0, 40, 30), d, &flags);
    // Served by developing the sensor data, not from the preview.
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(d.bpp, 64);
    EXPECT_EQ(d.width, 64);
    EXPECT_FALSE(flags & apl::kResultScaled);
}
