// A JPEG's metadata imported into catalog fields matches what exiftool reads
// from the same file, field by field, for the fields the tag table maps.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <memory>

#include "metadata/assets/asset.h"
#include "metadata/assets/metadata_import.h"
#include "metadata/assets/tag_correspondence.h"
#include "metadata/assets/tests/asset_fixture.h"
#include "metadata/model/tests/fixtures.h"
#include "platform/system/time.h"
#include "plugins/image.h"

#include "metadata/assets/tests/peer/exiftool_json.h"

namespace cat::test {
namespace {

// A user field's number (rationals as their quotient); false for a text.
bool FieldNumber(const CDBFieldValueBase* v, double* out) {
    switch (v ? v->GetType() : -1) {
        case FV_INTEGER: *out = static_cast<const CDBFieldValueInteger*>(v)->GetValue(); return true;
        case FV_DOUBLE: *out = static_cast<const CDBFieldValueDouble*>(v)->GetValue(); return true;
        case FV_RATIONAL: *out = static_cast<const CDBFieldValueRational*>(v)->GetValue(); return true;
        default: return false;
    }
}

// exiftool's number: a JSON number, "1/250", or "50.0 mm".
double PeerNumber(const Json::Value& v) {
    if (v.isNumeric()) return v.asDouble();
    const std::string text = v.asString();
    const std::size_t slash = text.find('/');
    if (slash != std::string::npos) return std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
    return std::stod(text);
}

class ImportPeer : public AssetCatalogTest {};

TEST_F(ImportPeer, ImportedFieldsMatchExiftool) {
    if (!StartStandardDecoder(dir.file("decoders"))) GTEST_SKIP() << "the standard decoder is not built";
    DecoderShutdown shutdown;
    auto* handler = dynamic_cast<CMetadataHandler*>(dm->GetMetadataHandler());
    ASSERT_NE(nullptr, handler);
    const std::string folder = dir.file("pictures");
    std::filesystem::create_directories(folder);
    Exiv2::IptcData iptc;
    iptc["Iptc.Application2.Caption"] = "Harbour at dusk";
    iptc["Iptc.Application2.City"] = "Sydney";
    mdtest::MakeJpeg(folder + "/p.jpg", mdtest::CameraExif(), iptc);
    CAsset asset("p.jpg", {}, DirEntryRefCountPtr(new FolderOnly(folder)), dm.get(), false, false, "");
    MetadataImportRequest r;
    r.image = std::make_shared<Image>(folder + "/p.jpg", 0);
    r.asset = &asset;
    r.handler = handler;
    ASSERT_NE(0, ImportFileMetadata(r));

    const Json::Value j = ExiftoolJson(folder + "/p.jpg", "");
    ASSERT_TRUE(j.isObject()) << "exiftool read nothing";
    struct Case {
        const char* name;  // exiftool's
        int kind;          // where the key is looked up
        std::uint32_t key;
    };
    const Case cases[] = {
        {"Make", TCK_EXIF, 271},           {"Model", TCK_EXIF, 272},
        {"LensModel", TCK_EXIF, 42036},    {"ISO", TCK_EXIF, 34855},
        {"FNumber", TCK_EXIF, 33437},      {"ExposureTime", TCK_EXIF, 33434},
        {"FocalLength", TCK_EXIF, 37386},  {"Caption-Abstract", TCK_IPTC, 120u << 16 | 2},
        {"City", TCK_IPTC, 90u << 16 | 2},
    };
    const auto& values = asset.Record()->FieldValues;
    ASSERT_TRUE(values);
    for (const Case& c : cases) {
        const TagCorrespondence* row = FindTagCorrespondence(c.kind, c.key);
        ASSERT_NE(nullptr, row) << c.name;
        const std::int64_t id = handler->GetTagInfo(row->catalogTag)->GetFieldSetFieldID();
        const CDBFieldValueBase* ours = values->Find(id);
        ASSERT_NE(nullptr, ours) << c.name << " (tag " << row->catalogTag << ")";
        ASSERT_TRUE(j.isMember(c.name)) << c.name;
        double number = 0;
        if (FieldNumber(ours, &number))
            EXPECT_NEAR(PeerNumber(j[c.name]), number, 1e-9) << c.name;
        else if (ours->GetType() == FV_STRING || ours->GetType() == FV_MEMO)
            EXPECT_EQ(j[c.name].asString(), static_cast<const CDBFieldValueTextBase*>(ours)->GetValue()) << c.name;
        else
            ADD_FAILURE() << c.name << " is stored as kind " << ours->GetType();
    }
    // The date taken is a column of the record.
    sys::FILETIME ft{static_cast<sys::DWORD>(asset.Record()->EXIFDATE & 0xFFFFFFFFu),
                     static_cast<sys::DWORD>(asset.Record()->EXIFDATE >> 32)};
    sys::SYSTEMTIME st{};
    ASSERT_TRUE(sys::FileTimeToSystemTime(&ft, &st));
    char taken[64];
    std::snprintf(taken, sizeof taken, "%04d:%02d:%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond);
    EXPECT_EQ(j["DateTimeOriginal"].asString(), taken);
}

}  // namespace
}  // namespace cat::test
