#include "common/pimage/layerfile/qelc_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

#include "common/pimage/bitmap/dib_factory.h"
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
        CQELCFileFactory f;
        auto root = f.CreateRootPage("app", "1.0", {{0, 1, 10}});
        root->BuildXml();
        CQELCFileRGBImagePage image;
        image.Layer().Position = 0;
        image.Get<CQELCFileRGBImagePageProps>()->Name = "Background";
        CQELCFileMaskPage mask;
        CQELCFileTextPage text;
        qel::CXMLParser ts;
        ts.Parse("<TextLayerSetting version=\"1\"><Renamed>1</Renamed></TextLayerSetting>");
        text.Get<CQELCFileTextPageProperties>()->SetSettingsElement(ts.GetRoot());
        text.Layer().Position = 1;
        CQELCFileAdjustmentLayerPage adj;
        qel::CXMLParser as;
        as.Parse("<AdjustmentLayerExposure version=\"1\"><Exposure>0.5</Exposure></AdjustmentLayerExposure>");
        adj.Get<CQELCFileAdjustmentPageProperties>()->SetSettingsElement(as.GetRoot());
        adj.Layer().Position = 2;
        std::vector<QELCRawPage> pages(1);
        pages[0].bitmap = Make(9, 7, 32, 1);
        for (CQELCFilePage* p : std::initializer_list<CQELCFilePage*>{&image, &mask, &text, &adj}) {
            p->AppendToRootXml(root->Document());
            pages.push_back(QELCRawPage{CDIBPtr(), p->GetXmlText()});
        }
        pages[1].bitmap = Make(9, 7, 24, 2);
        pages[2].bitmap = Make(9, 7, 8, 3);
        pages[3].bitmap = Make(5, 3, 32, 4);
        pages[4].bitmap = Make(9, 7, 8, 5);
        pages[0].text = root->GetXmlText();
        return pages;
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
