// What the program writes into a raw file's sidecar, read back by exiftool:
// the sidecar carries the raw file's name without its extension, and its
// rating and caption are the program's own XMP properties.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "catalog/datamanager/tests/data_manager_fixture.h"
#include "metadata/assets/metadata_handler.h"
#include "metadata/assets/metadata_writers.h"
#include "metadata/model/tests/fixtures.h"
#include "platform/system/time.h"

#include "metadata/assets/tests/peer/exiftool_json.h"

namespace cat::test {
namespace {

class RawSidecarPeer : public DataManagerTest {};

TEST_F(RawSidecarPeer, ExiftoolReadsTheRatingBesideTheRawFile) {
    RegisterMetadataHandler();
    ASSERT_EQ(1, Make().ConnectCatalog());
    auto* h = dynamic_cast<CMetadataHandler*>(dm->GetMetadataHandler());
    ASSERT_NE(nullptr, h);
    const std::string raw = dir.file("IMG_1.DNG");
    std::ofstream(raw, std::ios::binary) << "raw bytes";
    const int tags[] = {21, 19};
    const MetadataValue values[] = {MetadataValue(h->GetTagInfo(21), 5),
                                    MetadataValue(h->GetTagInfo(19), std::string_view("Quay"))};
    int code = -1;
    ASSERT_EQ(1, WriteQelMetadataToFile(raw, tags, values, 2, h, true, false, &code, false));
    ASSERT_FALSE(std::filesystem::exists(raw + ".xmp"));
    const Json::Value j = ExiftoolJson(dir.file("IMG_1.xmp"), "-G1");
    ASSERT_TRUE(j.isObject()) << "exiftool read nothing";
    std::string rating, caption;
    for (const std::string& name : j.getMemberNames()) {
        if (name.find(":Rating") != std::string::npos && name.rfind("XMP", 0) == 0) rating = j[name].asString();
        if (name.find(":Caption") != std::string::npos && name.rfind("XMP", 0) == 0) caption = j[name].asString();
    }
    EXPECT_EQ("5", rating) << j.toStyledString();
    EXPECT_EQ("Quay", caption) << j.toStyledString();
}

std::string member(const Json::Value& j, const std::string& suffix) {
    for (const std::string& name : j.getMemberNames())
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return j[name].asString();
    return {};
}

TEST_F(RawSidecarPeer, ExiftoolReadsWhatIsWrittenIntoAJpeg) {
    RegisterMetadataHandler();
    ASSERT_EQ(1, Make().ConnectCatalog());
    auto* h = dynamic_cast<CMetadataHandler*>(dm->GetMetadataHandler());
    ASSERT_NE(nullptr, h);
    const std::string jpeg = dir.file("IMG_7.jpg");
    mdtest::MakeJpeg(jpeg);
    sys::SYSTEMTIME st{};
    st.wYear = 2024;
    st.wMonth = 5;
    st.wDay = 6;
    st.wHour = 7;
    st.wMinute = 8;
    st.wSecond = 9;
    sys::FILETIME ft{};
    ASSERT_TRUE(sys::SystemTimeToFileTime(&st, &ft));
    const int exifTags[] = {88, 59};
    const MetadataValue exifValues[] = {MetadataValue(h->GetTagInfo(88), ft),
                                        MetadataValue(h->GetTagInfo(59), std::string_view("Harbour"))};
    ASSERT_EQ(1, WriteExifFieldsToFile(jpeg, exifTags, exifValues, 2, h));
    const int iptcTags[] = {504};
    const MetadataValue iptcValues[] = {MetadataValue(h->GetTagInfo(504), std::string_view("Bergen"))};
    ASSERT_EQ(1, WriteIptcFieldsToFile(jpeg, iptcTags, iptcValues, 1, h));
    const int ownTags[] = {21, 31};
    const MetadataValue ownValues[] = {MetadataValue(h->GetTagInfo(21), 3),
                                       MetadataValue(h->GetTagInfo(31), std::string_view("Green"))};
    int code = -1;
    ASSERT_EQ(1, WriteQelMetadataToFile(jpeg, ownTags, ownValues, 2, h, false, false, &code, false)) << code;
    EXPECT_FALSE(std::filesystem::exists(jpeg + ".xmp"));  // a JPEG carries them itself

    Json::Value j = ExiftoolJson(jpeg, "-G1");
    ASSERT_TRUE(j.isObject());
    EXPECT_EQ("2024:05:06 07:08:09", member(j, ":DateTimeOriginal")) << j.toStyledString();
    EXPECT_EQ("Harbour", member(j, ":ImageDescription"));
    EXPECT_EQ("Bergen", member(j, ":City"));
    EXPECT_EQ("Green", member(j, ":Label"));

    // The date taken removed again.
    const int removed[] = {88};
    ASSERT_EQ(1, RemoveExifTagsFromFile(jpeg, removed, 1, h));
    j = ExiftoolJson(jpeg, "-G1");
    EXPECT_EQ("", member(j, "ExifIFD:DateTimeOriginal")) << j.toStyledString();
    EXPECT_EQ("", member(j, "XMP-exif:DateTimeOriginal"));
    EXPECT_EQ("Harbour", member(j, ":ImageDescription"));

    // The XMP kind taken out: the label goes, EXIF and IPTC stay.
    ASSERT_EQ(1, RemoveMetadataKindsFromFile(jpeg, false, true, false));
    j = ExiftoolJson(jpeg, "-G1");
    EXPECT_EQ("", member(j, ":Label"));
    EXPECT_EQ("Harbour", member(j, ":ImageDescription"));
    EXPECT_EQ("Bergen", member(j, ":City"));
    EXPECT_EQ(0, RemoveMetadataKindsFromFile(jpeg, false, false, false));
}

}  // namespace
}  // namespace cat::test
