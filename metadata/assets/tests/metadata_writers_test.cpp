// Catalog values built into EXIF items and IPTC datasets: the date formats,
// the tags that are never written, repeated IPTC datasets and the two dates
// kept as a date and a time dataset.
#include "metadata/assets/metadata_writers.h"

#include "catalog/access/catalog_access.h"
#include "catalog/datamanager/tests/data_manager_fixture.h"
#include "metadata/assets/metadata_handler.h"
#include "metadata/model/metadata_file.h"
#include "platform/system/time.h"

#include <fstream>

namespace cat::test {
namespace {

class MetadataWritersTest : public DataManagerTest {
protected:
    void SetUp() override {
        DataManagerTest::SetUp();
        RegisterMetadataHandler();
        ASSERT_EQ(1, Make().ConnectCatalog());
        h = dynamic_cast<CMetadataHandler*>(dm->GetMetadataHandler());
        ASSERT_NE(nullptr, h);
    }
    sys::FILETIME time(int y, int mo, int d, int hh, int mm, int ss) {
        sys::SYSTEMTIME st{};
        st.wYear = static_cast<sys::WORD>(y);
        st.wMonth = static_cast<sys::WORD>(mo);
        st.wDay = static_cast<sys::WORD>(d);
        st.wHour = static_cast<sys::WORD>(hh);
        st.wMinute = static_cast<sys::WORD>(mm);
        st.wSecond = static_cast<sys::WORD>(ss);
        st.wMilliseconds = 456;
        sys::FILETIME ft{};
        EXPECT_TRUE(sys::SystemTimeToFileTime(&st, &ft));
        return ft;
    }
    CMetadataHandler* h = nullptr;
};

TEST_F(MetadataWritersTest, ExifItemsOfTheWritableTags) {
    ASSERT_EQ(MFT_DATE, h->GetTagKind(88));  // bound to the date-taken column
    const int tags[] = {88, 59, 55, 190, 103};
    const MetadataValue values[] = {
        MetadataValue(h->GetTagInfo(88), time(2024, 5, 6, 7, 8, 9)),
        MetadataValue(h->GetTagInfo(59), std::string_view("Harbour at dawn")),
        MetadataValue(h->GetTagInfo(55), std::string_view("R98")),    // not a writable tag
        MetadataValue(h->GetTagInfo(190), std::string_view("x")),     // media fields never go to EXIF
        MetadataValue(h->GetTagInfo(103), std::string_view("block")),  // nor the makers' note
    };
    ExifMetadata table;
    ASSERT_EQ(1, BuildExifItemsFromFields(tags, values, 5, h, &table));
    ASSERT_EQ(2, table.GetCount());
    const ExifMetadataItem* taken = table.FindItem(36867);
    ASSERT_NE(nullptr, taken);
    EXPECT_EQ("2024:05:06 07:08:09", taken->GetDisplayText(255));  // no milliseconds
    ASSERT_NE(nullptr, table.FindItem(270));
    EXPECT_EQ("Harbour at dawn", table.FindItem(270)->GetDisplayText(255));

    // Only tags that are never written: nothing, and success.
    ExifMetadata none;
    ASSERT_EQ(1, BuildExifItemsFromFields(tags + 2, values + 2, 3, h, &none));
    EXPECT_EQ(0, none.GetCount());
}

TEST_F(MetadataWritersTest, IptcDatasetsKeepRepeatsAndSplitTheDates) {
    const int tags[] = {514, 499, 514, 497};
    const MetadataValue values[] = {
        MetadataValue(h->GetTagInfo(514), std::string_view("first")),
        MetadataValue(h->GetTagInfo(499), sys::FILETIME{0, 0}),  // no date: datasets without values
        MetadataValue(h->GetTagInfo(514), std::string_view("second")),
        MetadataValue(h->GetTagInfo(497), time(2023, 12, 31, 23, 59, 58)),
    };
    IptcMetadata table;
    ASSERT_EQ(1, BuildIptcItemsFromFields(tags, values, 4, h, &table));
    std::vector<std::string> captions;
    for (int i = 0; i < table.GetCount(); ++i)
        if (table.GetItem(i)->GetKey() == IptcKey(2, 120)) captions.push_back(table.GetItem(i)->GetText());
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), captions);
    ASSERT_NE(nullptr, table.FindItem(IptcKey(2, 55)));
    ASSERT_NE(nullptr, table.FindItem(IptcKey(2, 60)));
    EXPECT_EQ(0u, table.FindItem(IptcKey(2, 55))->GetValueCount());
    EXPECT_EQ(0u, table.FindItem(IptcKey(2, 60))->GetValueCount());
    int y = 0, mo = 0, d = 0, hh = 0, mm = 0, ss = 0, ms = 0, zone = 0;
    ASSERT_TRUE(table.FindItem(IptcKey(2, 30))->GetDate(&y, &mo, &d));
    ASSERT_TRUE(table.FindItem(IptcKey(2, 35))->GetTime(&hh, &mm, &ss, &ms, &zone));
    EXPECT_EQ(2023 * 10000 + 1231, y * 10000 + mo * 100 + d);
    EXPECT_EQ(235958, hh * 10000 + mm * 100 + ss);

    // A tag without a dataset key stops the build.
    const int bad[] = {4};
    const MetadataValue name[] = {MetadataValue(h->GetTagInfo(4), std::string_view("a.jpg"))};
    IptcMetadata refused;
    EXPECT_EQ(0, BuildIptcItemsFromFields(bad, name, 1, h, &refused));
}

TEST_F(MetadataWritersTest, OwnPropertiesGoToTheSidecarOfTheRawFile) {
    const std::string raw = dir.file("IMG_1.CR2");
    std::ofstream(raw, std::ios::binary) << "raw bytes";
    const int tags[] = {21, 18, 19, 26};
    const MetadataValue values[] = {
        MetadataValue(h->GetTagInfo(21), 4),
        MetadataValue(h->GetTagInfo(18), sys::FILETIME{0, 0}),  // an empty date
        MetadataValue(h->GetTagInfo(19), std::string_view("Harbour")),
        MetadataValue(h->GetTagInfo(26), 1),  // the up-to-date flag never goes to files
    };
    int code = -1;
    ASSERT_EQ(1, WriteQelMetadataToFile(raw, tags, values, 4, h, true, false, &code, false));
    EXPECT_EQ(QELWRITE_OK, code);
    EXPECT_TRUE(std::filesystem::exists(dir.file("IMG_1.xmp")));
    MetadataListPtr back(ReadMetadataFromFile(raw));
    std::shared_ptr<QelMetadata> own = GetQelTable(back.get());
    ASSERT_TRUE(own);
    ASSERT_NE(nullptr, own->FindItem(QMK_RATING));
    EXPECT_EQ("4", own->FindItem(QMK_RATING)->GetValues().at(0));
    ASSERT_NE(nullptr, own->FindItem(QMK_CAPTION));
    EXPECT_EQ("Harbour", own->FindItem(QMK_CAPTION)->GetValues().at(0));
    const QelMetadataItem* date = own->FindItem(QMK_DATETIME);
    EXPECT_TRUE(!date || date->GetValues().empty() || date->GetValues().at(0).empty());
    std::ifstream in(raw, std::ios::binary);
    EXPECT_EQ("raw bytes", std::string(std::istreambuf_iterator<char>(in), {}));  // the picture is untouched
}

TEST_F(MetadataWritersTest, OwnPropertiesRefusedWithTheirReason) {
    const std::string raw = dir.file("IMG_2.CR2");
    std::ofstream(raw, std::ios::binary) << "raw bytes";
    const int tags[] = {21};
    const MetadataValue values[] = {MetadataValue(h->GetTagInfo(21), 2)};
    struct Case {
        std::string path;
        bool sidecarAllowed, refuse;
        int code;
    };
    const Case cases[] = {
        {raw, false, false, QELWRITE_NO_SIDECAR},
        {raw, true, true, QELWRITE_REFUSED},
        {dir.file("missing.jpg"), true, false, QELWRITE_NO_FILE},
    };
    for (const Case& c : cases) {
        int code = -1;
        EXPECT_EQ(0, WriteQelMetadataToFile(c.path, tags, values, 1, h, c.sidecarAllowed, c.refuse, &code, false));
        EXPECT_EQ(c.code, code) << c.path;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("IMG_2.xmp")));
}

}  // namespace
}  // namespace cat::test
