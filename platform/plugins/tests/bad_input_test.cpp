// Truncated, corrupt and hostile files: every decoder answers with a code,
// never a crash, a hang or an unbounded allocation.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "fixtures.h"
#include "plugin_harness.h"

using harness::Dib;
using harness::Plugin;
using harness::Std;
using harness::Raw;

namespace {

// Opens and decodes every page; the first non-zero code, or 0.
int OpenAndDecodeAll(Plugin& p, const fixtures::Bytes& bytes, std::size_t visible = SIZE_MAX) {
    harness::MemorySource src(bytes, visible);
    apl::ImageHandle h = nullptr;
    int rc = p.open(&src.desc, &h);
    if (rc) return rc;
    apl::ImageInfo ii{};
    rc = p.imageInfo(h, &ii);
    for (int page = 0; rc == 0 && page < ii.pageCount; ++page) {
        apl::PageInfo pi{};
        rc = p.pageInfo(h, page, &pi);
        if (rc) break;
        apl::DecodeRequest req = harness::Request(page);
        apl::DecodeResult res{};
        rc = p.decode(h, &req, &res);
        if (rc == 0) {
            EXPECT_NE(res.dib, nullptr);
            apl::FreeBlock(res.dib);
        } else {
            EXPECT_EQ(res.dib, nullptr);
        }
    }
    p.close(h);
    return rc;
}

struct Sample {
    const char* name;
    std::function<fixtures::Bytes()> make;
};
void PrintTo(const Sample& s, std::ostream* os) { *os << s.name; }

const Sample kSamples[] = {
    {"Jpeg", [] { return fixtures::Jpeg(48, 40, 85); }},
    {"ProgressiveJpeg", [] { return fixtures::Jpeg(48, 40, 85, false, true); }},
    {"Png", [] { return fixtures::Png(40, 30, false, true); }},
    {"Png16", [] { return fixtures::Png(40, 30, true, false); }},
    // One page: a multi-page file cut short keeps its whole pages (below).
    {"Tiff16", [] { return fixtures::Tiff16({{24, 20}}); }},
    {"Gif", [] { return fixtures::Gif(30, 20, {{0, 0, 30, 20, 1, 5, 1, -1}}); }},
    {"Bmp", [] { return fixtures::Bmp24(30, 20); }},
    {"Webp", [] { return fixtures::WebpLossless(40, 30); }},
    {"AnimatedWebp", [] { return fixtures::WebpAnimated(12, 10, {0xFF0000, 0x00FF00}, {30, 60}); }},
    {"Heif", [] { return fixtures::Heif(32, 24, false); }},
    {"Avif", [] { return fixtures::Heif(32, 24, true); }},
};

class BadInput : public ::testing::TestWithParam<Sample> {
protected:
    void SetUp() override {
        ASSERT_TRUE(Std().Loaded());
        bytes = GetParam().make();
        if (bytes.empty()) GTEST_SKIP() << "no encoder for this format here";
        ASSERT_EQ(OpenAndDecodeAll(Std(), bytes), 0) << "the intact file must decode";
    }
    fixtures::Bytes bytes;
};

}  // namespace

TEST_P(BadInput, TruncatedFilesAreRefused) {
    for (double part : {0.0, 0.05, 0.3, 0.6, 0.9}) {
        fixtures::Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * part));
        const int rc = OpenAndDecodeAll(Std(), cut);
        EXPECT_NE(rc, 0) << "cut at " << part;
        EXPECT_LT(rc, -1000) << "cut at " << part << ": our own codes only";
    }
}

TEST_P(BadInput, SourceThatEndsEarlyCountsAsTruncated) {
    EXPECT_NE(OpenAndDecodeAll(Std(), bytes, bytes.size() / 2), 0);
}

TEST_P(BadInput, MutatedFilesNeverCrash) {
    std::mt19937 rng(1234);
    for (int i = 0; i < 150; ++i) {
        fixtures::Bytes m = bytes;
        const int flips = 1 + static_cast<int>(rng() % 8);
        for (int f = 0; f < flips; ++f) {
            // Headers are where the interesting fields are: favour the first bytes.
            const std::size_t at = (rng() % 2) ? rng() % std::min<std::size_t>(m.size(), 64) : rng() % m.size();
            m[at] = static_cast<std::uint8_t>(rng());
        }
        const int rc = OpenAndDecodeAll(Std(), m);
        EXPECT_TRUE(rc == 0 || rc < -1000) << rc;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, BadInput, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<Sample>& i) { return std::string(i.param.name); });

using fixtures::PngCrc;
using fixtures::PutBe32;

TEST(HostileHeaders, HugeDimensionsAreRefusedBeforeAllocating) {
    ASSERT_TRUE(Std().Loaded());
    struct Case {
        const char* name;
        fixtures::Bytes bytes;
    };
    std::vector<Case> cases;
    {   // PNG claiming 70000 x 70000 (with a valid CRC)
        auto b = fixtures::Png(8, 8, false, false);
        PutBe32(b, 16, 70000);
        PutBe32(b, 20, 70000);
        PutBe32(b, 29, PngCrc(b.data() + 12, 17));
        cases.push_back({"png", b});
    }
    {   // PNG within the side limit but 60000 x 60000 x 8 bytes beyond the page limit
        auto b = fixtures::Png(8, 8, true, true);
        PutBe32(b, 16, 60000);
        PutBe32(b, 20, 60000);
        PutBe32(b, 29, PngCrc(b.data() + 12, 17));
        cases.push_back({"png16", b});
    }
    {   // JPEG frame header claiming 65000 x 65000
        auto b = fixtures::Jpeg(16, 16, 80);
        for (std::size_t i = 2; i + 8 < b.size(); ++i)
            if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
                b[i + 5] = 0xFD; b[i + 6] = 0xE8;   // height
                b[i + 7] = 0xFD; b[i + 8] = 0xE8;   // width
                break;
            }
        cases.push_back({"jpeg", b});
    }
    {   // GIF screen of 65535 x 65535
        auto b = fixtures::Gif(4, 4, {{0, 0, 4, 4, 1, 0, 0, -1}});
        b[6] = b[7] = b[8] = b[9] = 0xFF;
        cases.push_back({"gif", b});
    }
    {   // BMP 70000 pixels wide
        auto b = fixtures::Bmp24(4, 4);
        b[18] = 0x70; b[19] = 0x11; b[20] = 0x01; b[21] = 0x00;
        cases.push_back({"bmp", b});
    }
    for (const Case& c : cases) {
        const int rc = OpenAndDecodeAll(Std(), c.bytes);
        EXPECT_TRUE(rc == apl::kIdErrTooLarge || rc == apl::kIdErrCorrupt) << c.name << " gave " << rc;
    }
}

TEST(HostileHeaders, GarbageAndEmptySourcesAreNotRecognised) {
    ASSERT_TRUE(Std().Loaded());
    ASSERT_TRUE(Raw().Loaded());
    fixtures::Bytes garbage(4096);
    std::mt19937 rng(7);
    for (auto& b : garbage) b = static_cast<std::uint8_t>(rng());
    garbage[0] = 'X';   // no accidental signature
    const fixtures::Bytes empty;
    for (Plugin* p : {&Std(), &Raw()}) {
        EXPECT_EQ(OpenAndDecodeAll(*p, garbage), apl::kIdErrNotRecognised);
        EXPECT_EQ(OpenAndDecodeAll(*p, empty), apl::kIdErrNotRecognised);
    }
}

TEST(HostileHeaders, MultiPageTiffCutShortKeepsItsWholePages) {
    ASSERT_TRUE(Std().Loaded());
    const auto bytes = fixtures::Tiff16({{24, 20}, {8, 8}});
    fixtures::Bytes cut(bytes.begin(), bytes.end() - 20);   // into the last directory
    harness::MemorySource src(cut);
    apl::ImageHandle h = nullptr;
    ASSERT_EQ(Std().open(&src.desc, &h), 0);
    apl::ImageInfo ii{};
    ASSERT_EQ(Std().imageInfo(h, &ii), 0);
    EXPECT_EQ(ii.pageCount, 1);
    Std().close(h);
    EXPECT_EQ(OpenAndDecodeAll(Std(), cut), 0);
}

TEST(HostileHeaders, AnimationCutShortKeepsItsWholeFrames) {
    ASSERT_TRUE(Std().Loaded());
    const auto bytes = fixtures::Gif(20, 20, {{0, 0, 20, 20, 1, 5, 1, -1}, {0, 0, 20, 20, 2, 5, 1, -1},
                                              {0, 0, 20, 20, 3, 5, 1, -1}});
    // Cut inside the last frame's data.
    fixtures::Bytes cut(bytes.begin(), bytes.end() - 6);
    harness::MemorySource src(cut);
    apl::ImageHandle h = nullptr;
    ASSERT_EQ(Std().open(&src.desc, &h), 0);
    apl::ImageInfo ii{};
    ASSERT_EQ(Std().imageInfo(h, &ii), 0);
    EXPECT_EQ(ii.pageCount, 2);
    Std().close(h);
    EXPECT_EQ(OpenAndDecodeAll(Std(), cut), 0);
}
