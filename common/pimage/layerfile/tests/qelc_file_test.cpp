#include "common/pimage/layerfile/qelc_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layerfile/testing/sample_document.h"
#include "common/pimage/layers/tests/layer_test_util.h"

namespace {

using namespace layerfile;
namespace fs = std::filesystem;

class QELCFileTest : public layer_test::ScratchFolderTest {
protected:
    CDIBPtr Make(int w, int h, int bpp, unsigned seed) {
        return layer_test::FillRandom(
            bpp == 8 ? factory->GetGrayDIB(w, h) : factory->GetDIB(w, h, bpp, 0, nullptr, nullptr, bpp == 16), seed);
    }
    static bool Same(const CDIBPtr& a, const CDIBPtr& b) { return layer_test::SamePixels(a, b); }
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A document of each page kind: composite + root, image + mask, text,
    // adjustment (its bitmap is its mask).
    std::vector<QELCRawPage> Document() {
        return layerfile::testing::SampleDocument(
            [this](int w, int h, int bpp, unsigned seed) { return Make(w, h, bpp, seed); });
    }

};

TEST_F(QELCFileTest, DocumentOfEveryPageKindRoundTrips) {
    const auto pages = Document();
    const fs::path file = dir / "doc.qelc";
    ASSERT_TRUE(WriteQELCFile(file, pages));
    EXPECT_EQ(Slurp(file).substr(0, 4), "QELC");
    std::vector<QELCRawPage> back;
    ASSERT_TRUE(ReadQELCFile(file, &back));
    ASSERT_EQ(back.size(), pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_TRUE(Same(pages[i].bitmap, back[i].bitmap)) << i;
        EXPECT_EQ(pages[i].text, back[i].text) << i;
    }
    QELCLoadedDocument doc;
    ASSERT_EQ(LoadQELCPages(back, &doc), 0);
    ASSERT_TRUE(doc.root);
    EXPECT_TRUE(Same(doc.composite, pages[0].bitmap));
    ASSERT_EQ(doc.layers.size(), 4u);
    EXPECT_EQ(doc.layers[0].page->GetTypeName(), "RGBImagePage");
    EXPECT_EQ(doc.layers[0].page->Get<CQELCFileRGBImagePageProps>()->Name, "Background");
    EXPECT_EQ(doc.layers[1].page->GetTypeName(), "MaskPage");
    EXPECT_EQ(doc.layers[2].page->GetLayerType(), 31);
    EXPECT_EQ(doc.layers[3].page->GetLayerType(), 1);
    EXPECT_EQ(doc.layers[3].page->Layer().Position, 2);
    EXPECT_TRUE(Same(doc.layers[3].bitmap, pages[4].bitmap));
    std::vector<std::int32_t> types;
    EXPECT_EQ(CQELCFileFactory().ListPageTypes(back[0].text, &types), 0);
    EXPECT_EQ(types, (std::vector<std::int32_t>{0, 31, 1}));
}

TEST_F(QELCFileTest, EveryTruncationAndCorruptionIsRefused) {
    std::vector<QELCRawPage> small(2);
    small[0].bitmap = Make(2, 2, 24, 9);
    small[0].text = "<?xml version=\"1.0\"?><x/>";
    small[1].bitmap = Make(1, 1, 8, 8);
    const fs::path file = dir / "small.qelc";
    ASSERT_TRUE(WriteQELCFile(file, small));
    const std::string bytes = Slurp(file);
    std::vector<QELCRawPage> out;
    ASSERT_TRUE(ReadQELCBytes(bytes, &out));
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        EXPECT_FALSE(ReadQELCBytes(bytes.substr(0, cut), &out)) << cut;
        EXPECT_TRUE(out.empty());
    }
    auto patch = [&](std::size_t at, std::uint32_t v) {
        std::string b = bytes;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"magic", "QELX" + bytes.substr(4)},
        {"container version", patch(4, 2)},
        {"page count huge", patch(8, 0xFFFFFFFFu)},
        {"page count one more", patch(8, 3)},
        {"trailing bytes", bytes + "x"},
        {"has-bitmap flag", bytes.substr(0, 12) + "\x07" + bytes.substr(13)},
        {"bitmap height huge", patch(13 + 4, 0x7FFFFFFF)},
        {"text length huge", patch(13 + 20 + 2 * 8, 0xFFFFFF00u)},
    };
    for (const auto& [what, content] : cases) EXPECT_FALSE(ReadQELCBytes(content, &out)) << what;
}

TEST_F(QELCFileTest, CorruptPagesOfEachTypeAreRefusedWithTheirResult) {
    const auto pages = Document();
    auto with = [&](std::size_t page, const std::string& from, const std::string& to) {
        auto copy = pages;
        const auto at = copy[page].text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) copy[page].text.replace(at, from.size(), to);
        return copy;
    };
    struct Case {
        const char* what;
        std::vector<QELCRawPage> pages;
        int expected;
    };
    auto cutRoot = pages;
    cutRoot[0].text = "<?xml version=\"1.0\"?><QELCPageProperties Type=\"RootPage";
    auto noBitmap = pages;
    noBitmap[3].bitmap = CDIBPtr();
    const Case cases[] = {
        {"root unparseable", cutRoot, 6},
        {"root application name missing", with(0, "<ApplicationName>", "<AppName>"), 6},
        {"image too new", with(1, "MajorVersion=\"2\"", "MajorVersion=\"3\""), 2},
        {"image unknown type", with(1, "Type=\"RGBImagePage\"", "Type=\"Hologram\""), 3},
        {"image opacity missing", with(1, "<Opacity>", "<Opaque>"), 6},
        {"mask props missing", with(2, "<LayerMaskProperties", "<LayerMaskProps"), 5},
        {"text settings missing", with(3, "<TextLayerSetting version", "<Other version"), 6},
        {"text page without bitmap", noBitmap, 6},
        {"adjustment of unknown type", with(4, "<AdjustmentLayerExposure", "<AdjustmentLayerX"), 6},
        {"older form", with(0, "QELCPageProperties", "QELLayerProperties"), 1},
    };
    for (const auto& c : cases) {
        QELCLoadedDocument doc;
        EXPECT_EQ(LoadQELCPages(c.pages, &doc), c.expected) << c.what;
    }
    // A file whose first page has no text is one layer of that page.
    std::vector<QELCRawPage> plain(1);
    plain[0].bitmap = Make(4, 4, 24, 6);
    QELCLoadedDocument doc;
    ASSERT_EQ(LoadQELCPages(plain, &doc), 0);
    ASSERT_EQ(doc.layers.size(), 1u);
    EXPECT_TRUE(Same(doc.composite, plain[0].bitmap));
}

// Reading for the layers skips the composite's pixels but still checks that
// they are all there; the other pages come back whole, from memory or a file.
TEST_F(QELCFileTest, CompositePixelsAreCheckedButNotDecodedWhenReadingForLayers) {
    const auto pages = Document();
    const fs::path file = dir / "doc.qelc";
    ASSERT_TRUE(WriteQELCFile(file, pages));
    const std::string bytes = Slurp(file);
    for (const bool fromFile : {false, true}) {
        for (const bool keep : {true, false}) {
            SCOPED_TRACE(std::string(fromFile ? "file" : "memory") + (keep ? ", composite kept" : ", composite skipped"));
            std::vector<QELCRawPage> back;
            ASSERT_TRUE(fromFile ? ReadQELCFile(file, &back, keep) : ReadQELCBytes(bytes, &back, keep));
            ASSERT_EQ(back.size(), pages.size());
            EXPECT_EQ(static_cast<bool>(back[0].bitmap), keep);
            EXPECT_EQ(back[0].skippedWidth, keep ? 0 : 9);
            EXPECT_EQ(back[0].skippedHeight, keep ? 0 : 7);
            for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(back[i].text, pages[i].text) << i;
            for (std::size_t i = 1; i < pages.size(); ++i) EXPECT_TRUE(Same(back[i].bitmap, pages[i].bitmap)) << i;
            QELCLoadedDocument doc;
            ASSERT_EQ(LoadQELCPages(back, &doc), 0);
            EXPECT_EQ(doc.width, 9);
            EXPECT_EQ(doc.height, 7);
            EXPECT_EQ(doc.layers.size(), 4u);
        }
    }
    // Every cut, also inside the skipped pixels, is still refused.
    std::vector<QELCRawPage> out;
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        EXPECT_FALSE(ReadQELCBytes(bytes.substr(0, cut), &out, false)) << cut;
        EXPECT_TRUE(out.empty());
    }
    // Only the composite may lack its pixels: a layer page without them is
    // refused.
    std::vector<QELCRawPage> back;
    ASSERT_TRUE(ReadQELCBytes(bytes, &back, false));
    back[1].skippedWidth = 9;
    back[1].skippedHeight = 7;
    back[1].bitmap = CDIBPtr();
    QELCLoadedDocument doc;
    EXPECT_EQ(LoadQELCPages(back, &doc), 6);
}

// A first page without text is the file's one layer, so its pixels are
// decoded even when the composite would be skipped.
TEST_F(QELCFileTest, FirstPageWithoutTextIsAlwaysDecoded) {
    std::vector<QELCRawPage> plain(2);
    plain[0].bitmap = Make(5, 4, 24, 3);
    plain[1].bitmap = Make(2, 2, 8, 4);
    plain[1].text = "second";
    const fs::path file = dir / "plain.qelc";
    ASSERT_TRUE(WriteQELCFile(file, plain));
    std::vector<QELCRawPage> back;
    ASSERT_TRUE(ReadQELCFile(file, &back, false));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(Same(back[0].bitmap, plain[0].bitmap));
    EXPECT_EQ(back[0].skippedWidth, 0);
    EXPECT_TRUE(Same(back[1].bitmap, plain[1].bitmap)) << "reading goes on after the first page's text";
    EXPECT_EQ(back[1].text, "second");
}

// The bytes on disk: header, then per page the flag, the record (five int32
// and the rows as stored, padding included) and the text.
TEST_F(QELCFileTest, WrittenBytesFollowTheContainerLayout) {
    CDIBPtr grey = Make(3, 2, 8, 7);
    std::vector<QELCRawPage> pages = {{grey, "ab"}, {CDIBPtr(), ""}};
    const fs::path file = dir / "layout.qelc";
    ASSERT_TRUE(WriteQELCFile(file, pages));
    std::string expected = "QELC";
    auto u32 = [&](std::uint32_t v) { expected.append(reinterpret_cast<const char*>(&v), 4); };
    u32(1);
    u32(2);
    expected += '\x01';
    const std::int64_t stride = grey->GetStride();
    for (std::uint32_t v : {3u, 2u, 8u, static_cast<std::uint32_t>(stride), grey->GetInfo()->bmiHeader.biCompression}) u32(v);
    for (int r = 0; r < 2; ++r) expected.append(reinterpret_cast<const char*>(grey->GetScanLine(r)), static_cast<std::size_t>(stride));
    u32(2);
    expected += "ab";
    expected += '\x00';
    u32(0);
    EXPECT_EQ(Slurp(file), expected);
}

// Records written with another row stride than this program's bitmaps use:
// the pixels are kept and the rest of each row is cleared or passed over.
TEST_F(QELCFileTest, RecordsOfAnotherRowStrideDecodeToTheSamePixels) {
    const int w = 3, h = 4;  // 24 bpp: 9 bytes of pixels per row
    auto record = [&](std::int32_t stride) {
        std::string b = "QELC";
        auto i32 = [&](std::int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
        i32(1);
        i32(1);
        b += '\x01';
        for (std::int32_t v : {w, h, 24, stride, 0}) i32(v);
        for (int r = 0; r < h; ++r)
            for (int i = 0; i < stride; ++i) b += static_cast<char>(i < 9 ? r * 16 + i : 0xEE);
        i32(0);
        return b;
    };
    for (const std::int32_t stride : {9, 12, 16, 40}) {
        SCOPED_TRACE(stride);
        std::vector<QELCRawPage> back;
        ASSERT_TRUE(ReadQELCBytes(record(stride), &back));
        ASSERT_EQ(back.size(), 1u);
        const CDIBPtr& dib = back[0].bitmap;
        ASSERT_TRUE(dib);
        ASSERT_EQ(dib->GetWidth(), w);
        for (int r = 0; r < h; ++r) {
            const std::uint8_t* row = dib->GetScanLine(r);
            for (int i = 0; i < 9; ++i) EXPECT_EQ(row[i], r * 16 + i) << r << "," << i;
            for (std::int64_t i = 9; i < dib->GetStride(); ++i) EXPECT_EQ(row[i], stride >= dib->GetStride() ? 0xEE : 0) << r;
        }
    }
    std::vector<QELCRawPage> back;
    EXPECT_FALSE(ReadQELCBytes(record(8), &back)) << "a stride shorter than a row of pixels";
}

// Bitmaps larger than the I/O buffers go to disk and back straight from and
// into their rows, between small pages that go through the buffers.
TEST_F(QELCFileTest, BitmapsLargerThanTheBuffersRoundTrip) {
    const std::vector<QELCRawPage> pages = {{Make(900, 700, 32, 12), "big"},
                                            {Make(3, 3, 8, 13), std::string(5000, 'x')},
                                            {Make(1100, 500, 64, 14), ""},
                                            {Make(1500, 900, 24, 15), "last"}};
    ASSERT_TRUE(WriteQELCFile(dir / "big.qelc", pages));
    for (const bool keep : {true, false}) {
        std::vector<QELCRawPage> back;
        ASSERT_TRUE(ReadQELCFile(dir / "big.qelc", &back, keep));
        ASSERT_EQ(back.size(), pages.size());
        EXPECT_EQ(static_cast<bool>(back[0].bitmap), keep);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (i > 0 || keep) {
                EXPECT_TRUE(Same(back[i].bitmap, pages[i].bitmap)) << i;
            }
            EXPECT_EQ(back[i].text, pages[i].text) << i;
        }
    }
}

TEST_F(QELCFileTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
    const fs::path file = dir / "keep.qelc";
    std::vector<QELCRawPage> one(1);
    one[0].bitmap = Make(3, 3, 24, 1);
    ASSERT_TRUE(WriteQELCFile(file, one));
    const std::string before = Slurp(file);
    // A palette bitmap cannot be stored: the save fails before touching the target.
    RGBQUAD pal[256] = {};
    pal[1].rgbRed = 255;
    std::vector<QELCRawPage> bad(2);
    bad[0].bitmap = Make(3, 3, 24, 2);
    bad[1].bitmap = factory->GetDIB(3, 3, 8, 256, pal);
    EXPECT_FALSE(WriteQELCFile(file, bad));
    EXPECT_EQ(Slurp(file), before);
    EXPECT_FALSE(WriteQELCFile(dir / "missing" / "x.qelc", one));
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1u) << "no temporary file left behind";
}

}  // namespace
