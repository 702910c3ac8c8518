// A file's metadata read into its asset's catalog fields: the own XMP
// properties (embedded and from the sidecar), EXIF, IPTC, in their order,
// with the requested-field clearing, the embed-pending guard and the raw
// files whose sidecar this reader leaves alone.
#include "metadata/assets/metadata_import.h"

#include <filesystem>

#include "metadata/assets/asset.h"
#include "metadata/assets/tag_correspondence.h"
#include "metadata/assets/tests/asset_fixture.h"
#include "metadata/model/metadata_value.h"
#include "metadata/model/qel_metadata.h"
#include "metadata/model/tests/fixtures.h"
#include "metadata/model/xmp_sync.h"
#include "platform/system/time.h"
#include "plugins/image.h"

namespace cat::test {
namespace {

// An own XMP packet of the items.
std::string OwnPacket(std::initializer_list<std::pair<std::uint32_t, const char*>> items) {
    QelMetadata table;
    for (const auto& [key, text] : items) table.Set(QelMetadataItem(key, text));
    std::string packet;
    EXPECT_TRUE(WriteQelXmpProperties(table, &packet));
    return packet;
}

std::int64_t FileTimeOf(int y, int mo, int d, int h, int mi, int s) {
    sys::SYSTEMTIME st{};
    st.wYear = static_cast<sys::WORD>(y);
    st.wMonth = static_cast<sys::WORD>(mo);
    st.wDay = static_cast<sys::WORD>(d);
    st.wHour = static_cast<sys::WORD>(h);
    st.wMinute = static_cast<sys::WORD>(mi);
    st.wSecond = static_cast<sys::WORD>(s);
    sys::FILETIME ft{};
    EXPECT_TRUE(sys::SystemTimeToFileTime(&st, &ft));
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime);
}

class MetadataImportTest : public AssetCatalogTest {
protected:
    void SetUp() override {
        AssetCatalogTest::SetUp();
        handler = dynamic_cast<CMetadataHandler*>(dm->GetMetadataHandler());
        ASSERT_NE(nullptr, handler);
        folder = dir.file("pictures");
        std::filesystem::create_directories(folder);
    }
    std::unique_ptr<CAsset> assetOf(const std::string& name) {
        return std::make_unique<CAsset>(name, DirEntryRefCountPtr(), DirEntryRefCountPtr(new FolderOnly(folder)),
                                        dm.get(), false, false, "");
    }
    MetadataImportRequest request(CAsset* asset, const std::string& name, int tag = -1) {
        MetadataImportRequest r;
        r.image = std::make_shared<Image>(folder + "/" + name, 0);
        r.asset = asset;
        r.tag = tag;
        r.handler = handler;
        return r;
    }
    const CDBFieldValueBase* userField(CAsset& asset, int tag) const {
        const auto& map = asset.Record()->FieldValues;
        return map ? map->Find(handler->GetTagInfo(tag)->GetFieldSetFieldID()) : nullptr;
    }
    CMetadataHandler* handler = nullptr;
    std::string folder;
};

TEST_F(MetadataImportTest, SidecarPropertiesOfAFileWithoutOwnMetadata) {
    // A bitmap cannot carry the own properties: its sidecar holds them.
    mdtest::MakeBmp(folder + "/a.bmp");
    mdtest::WriteFile(folder + "/a.bmp.xmp",
                      OwnPacket({{QMK_RATING, "3"}, {QMK_CAPTION, "  harbour at dusk "}, {QMK_LABEL, "Blue"},
                                 {QMK_DATETIME, "2021-03-04T05:06:07"}, {QMK_AUTHOR, "Ada"}}));
    auto asset = assetOf("a.bmp");
    MetadataImportRequest r = request(asset.get(), "a.bmp");
    EXPECT_NE(0, ImportFileMetadata(r));
    EXPECT_TRUE(r.imported);
    const CAssetRecord& rec = *asset->Record();
    EXPECT_EQ(3, rec.RATING);
    EXPECT_EQ("harbour at dusk", rec.CAPTION);
    EXPECT_EQ("Blue", rec.LABEL);
    EXPECT_EQ("Ada", rec.AUTHOR);
    EXPECT_EQ(FileTimeOf(2021, 3, 4, 5, 6, 7), static_cast<std::int64_t>(rec.QELDATE));
    // Values from the file's own properties never mark the file as behind.
    EXPECT_NE(1, rec.QELDBUPOFF);
    EXPECT_EQ(0, rec.ASSET_ID);  // the record mode keeps the catalog out of it
}

TEST_F(MetadataImportTest, ValuesThatDoNotConvertAreSkipped) {
    mdtest::MakeBmp(folder + "/b.bmp");
    mdtest::WriteFile(folder + "/b.bmp.xmp",
                      OwnPacket({{QMK_RATING, "7"}, {QMK_DATETIME, "yesterday"}, {QMK_CAPTION, "kept"}}));
    auto asset = assetOf("b.bmp");
    asset->Record()->RATING = 2;
    MetadataImportRequest r = request(asset.get(), "b.bmp");
    ImportFileMetadata(r);
    EXPECT_EQ(2, asset->Record()->RATING);
    EXPECT_EQ(0u, asset->Record()->QELDATE);
    EXPECT_EQ("kept", asset->Record()->CAPTION);
}

TEST_F(MetadataImportTest, HostileSidecarsNeverCrash) {
    std::string deep = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>";
    for (int i = 0; i < 20000; ++i) deep += "<rdf:Description><rdf:Bag><rdf:li>";
    const std::string huge(3u << 20, 'x');
    struct Case {
        const char* what;
        std::string sidecar;
        std::size_t captionSize;  // what the caption holds afterwards
    };
    const Case cases[] = {
        {"huge caption", OwnPacket({{QMK_CAPTION, huge.c_str()}}), huge.size()},
        {"broken date", OwnPacket({{QMK_DATETIME, "2021-13-45T99:99:99"}, {QMK_CAPTION, "c"}}), 1},
        {"deep nesting", deep, 0},
        {"not XML", std::string("\0\xff<x:xmpmeta", sizeof("\0\xff<x:xmpmeta") - 1), 0},
    };
    for (const Case& c : cases) {
        mdtest::MakeBmp(folder + "/h.bmp");
        mdtest::WriteFile(folder + "/h.bmp.xmp", c.sidecar);
        auto asset = assetOf("h.bmp");
        MetadataImportRequest r = request(asset.get(), "h.bmp");
        (void)ImportFileMetadata(r);
        EXPECT_EQ(c.captionSize, asset->Record()->CAPTION.size()) << c.what;
        EXPECT_EQ(0u, asset->Record()->QELDATE) << c.what;
    }
}

TEST_F(MetadataImportTest, RequestedFieldAndGuards) {
    struct Case {
        const char* what;
        const char* name;
        const char* sidecar;    // sidecar file name; null for none
        bool embedPending;
        const char* caption;    // the caption afterwards (it starts as "old")
    };
    const Case cases[] = {
        // Own properties without a caption: the requested caption is cleared.
        {"cleared", "c.bmp", "c.bmp.xmp", false, ""},
        // No own properties at all: nothing to clear.
        {"no properties", "d.bmp", nullptr, false, "old"},
        // The catalog is ahead of the file: its caption stays.
        {"embed pending", "e.bmp", "e.bmp.xmp", true, "old"},
        // A raw file's sidecar is not read here (its name replaces the extension).
        {"raw", "IMG_1.CR2", "IMG_1.xmp", false, "old"},
    };
    for (const Case& c : cases) {
        mdtest::MakeBmp(folder + "/" + c.name);
        if (c.sidecar)
            mdtest::WriteFile(folder + "/" + c.sidecar, OwnPacket({{QMK_RATING, "4"}, {QMK_NOTES, "n"}}));
        auto asset = assetOf(c.name);
        asset->Record()->CAPTION = "old";
        asset->Record()->QELDBUPOFF = c.embedPending ? 1 : 0;
        MetadataImportRequest r = request(asset.get(), c.name, 19);
        ImportFileMetadata(r);
        EXPECT_EQ(c.caption, asset->Record()->CAPTION) << c.what;
        EXPECT_EQ(std::string(c.what) == "cleared" ? 4 : 0, asset->Record()->RATING) << c.what;
    }
}

TEST_F(MetadataImportTest, ExifAndIptcOfAJpeg) {
    if (!StartStandardDecoder(dir.file("decoders"))) GTEST_SKIP() << "the standard decoder is not built";
    DecoderShutdown shutdown;

    Exiv2::IptcData iptc;
    iptc["Iptc.Application2.ReleaseDate"] = "2020-01-02";
    iptc["Iptc.Application2.Caption"] = "from iptc";
    mdtest::MakeJpeg(folder + "/f.jpg", mdtest::CameraExif(), iptc,
                     OwnPacket({{QMK_CAPTION, "from own"}, {QMK_RATING, "5"}}));
    auto asset = assetOf("f.jpg");
    MetadataImportRequest r = request(asset.get(), "f.jpg");
    ASSERT_GT(r.image->GetFormatId(), 1u);
    ASSERT_NE(0, ImportFileMetadata(r));
    const CAssetRecord& rec = *asset->Record();
    EXPECT_EQ(5, rec.RATING);
    EXPECT_EQ(FileTimeOf(2024, 5, 6, 7, 8, 9), static_cast<std::int64_t>(rec.EXIFDATE));
    const auto* make = dynamic_cast<const CDBFieldValueTextBase*>(userField(*asset, 60));
    ASSERT_NE(nullptr, make);
    EXPECT_EQ("Canon", make->GetValue());
    // The release date without a time: midnight.
    const auto* release = dynamic_cast<const CDBFieldValueDateTime*>(userField(*asset, 497));
    ASSERT_NE(nullptr, release);
    EXPECT_EQ(FileTimeOf(2020, 1, 2, 0, 0, 0), static_cast<std::int64_t>(release->GetValue()));
}

}  // namespace
}  // namespace cat::test
