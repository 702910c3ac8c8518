// Items, lists and the EXIF / IPTC / own tables in memory.
#include "metadata/model/exif_metadata.h"
#include "metadata/model/iptc_metadata.h"
#include "metadata/model/metadata_item.h"
#include "metadata/model/qel_metadata.h"
#include "metadata/model/tests/fixtures.h"
#include "platform/system/eventlog.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// An item that records its destruction.
class ProbeItem : public MD_MetadataItem {
public:
    ProbeItem(const sys::GUID& kind, int* deleted) : MD_MetadataItem(kind), m_deleted(deleted) {}
    ~ProbeItem() override { ++*m_deleted; }

private:
    int* m_deleted;
};

TEST(MetadataList, ReferencesFollowAddRemoveAndRelease) {
    int deleted = 0;
    auto* list = new CMetadataList;
    auto* a = new ProbeItem(MDK_EXIF, &deleted);
    auto* b = new ProbeItem(MDK_ICC, &deleted);
    auto* c = new ProbeItem(MDK_ICC, &deleted);
    for (auto* item : {a, b, c}) {
        list->AddItem(item);
        item->Release();  // the list holds the only reference now
    }
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_TRUE(list->HasKind(MDK_ICC));
    MD_MetadataItem* kept = list->GetItem(1);  // caller's own reference to b
    EXPECT_EQ(list->RemoveItems(MDK_ICC), 2);
    EXPECT_EQ(deleted, 1);  // c gone, b still referenced
    EXPECT_FALSE(list->HasKind(MDK_ICC));
    kept->Release();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(list->GetItem(5), nullptr);
    EXPECT_EQ(list->GetItem(-1), nullptr);
    list->Release();
    EXPECT_EQ(deleted, 3);
}

TEST(MetadataList, FindersReadTheRightItems) {
    MetadataListPtr list(new CMetadataList);
    auto add = [&](MD_MetadataItem* item) {
        list->AddItem(item);
        item->Release();
    };
    add(new CStringMetadataItem(MDK_TEXTNOTE, "first note"));
    add(new CStringMetadataItem(MDK_TEXTNOTE, "second note"));
    add(new CStringMetadataItem(MDK_PAGEPROPS, "page"));
    add(new CBlobMetadataItem(MDK_AUDIO, "WAVE", 4));
    add(new CBlobMetadataItem(MDK_MEDIA, "m1", 2));
    add(new CBlobMetadataItem(MDK_MEDIA, "m2", 2));
    MetadataListPtr inner(new CMetadataList);
    add(new CNestedListMetadataItem(inner.get()));

    EXPECT_EQ(FindTextNoteText(list.get()), "first note");
    EXPECT_EQ(FindPagePropertiesText(list.get()), "page");
    std::uint32_t len = 0;
    const std::uint8_t* audio = FindAudioData(list.get(), &len);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(audio), len), "WAVE");
    const std::uint8_t* media = FindMediaData(list.get());
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(std::memcmp(media + 4, "m2", 2), 0);  // the last media item
    EXPECT_EQ(FindNestedList(list.get()), inner.get());
    EXPECT_EQ(FindExifItemInList(list.get()), nullptr);
    EXPECT_EQ(FindTextNoteText(nullptr), "");

    MetadataListPtr copy(new CMetadataList);
    copy->AppendList(*list);
    copy->AppendList(*copy);  // appending to itself doubles without looping
    EXPECT_EQ(copy->GetCount(), 2 * list->GetCount());
}

TEST(MetadataList, FileItemHoldsTheWholeFile) {
    mdtest::TempDir dir;
    std::string bytes("icc\0profile", 11);
    mdtest::WriteFile(dir / "p.icc", bytes);
    MetadataItemPtr item(new CFileMetadataItem(MDK_ICC, (dir / "p.icc").c_str()));
    ASSERT_EQ(item->GetDataLength(), bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(item->GetBytes()), item->GetDataLength()), bytes);
    MetadataItemPtr none(new CFileMetadataItem(MDK_ICC, nullptr));
    EXPECT_EQ(none->GetData(), nullptr);
    MetadataItemPtr missing(new CFileMetadataItem(MDK_ICC, (dir / "absent").c_str()));
    EXPECT_EQ(missing->GetData(), nullptr);
    EXPECT_EQ(*item->GetKind(), MDK_ICC);
}

TEST(ExifTable, StaysSortedAndReplacesTheSameTag) {
    ExifMetadata table;
    for (std::uint16_t tag : {0xA002, 0x0112, 0xB001, 0x010F}) table.Add(new ExifMetadataItem(tag, TIFF_SHORT));
    auto* orientation = new ExifMetadataItem(0x0112, TIFF_SHORT);
    orientation->SetShort(6);
    table.Add(orientation);
    ASSERT_EQ(table.GetCount(), 4);
    for (int i = 1; i < table.GetCount(); ++i) EXPECT_LT(table.GetItem(i - 1)->GetTag(), table.GetItem(i)->GetTag());
    ASSERT_EQ(table.FindItem(0x0112), orientation);
    long long v;
    EXPECT_TRUE(orientation->GetInt(&v));
    EXPECT_EQ(v, 6);
    EXPECT_EQ(table.FindItem(0x9999), nullptr);
    EXPECT_FALSE(table.FindItem(0xA002)->HasValues());
    EXPECT_TRUE(table.Remove(0xA002));
    EXPECT_FALSE(table.Remove(0xA002));
}

TEST(ExifItem, ConstructorsAndSetters) {
    ExifMetadataItem ascii(271, TIFF_ASCII, "Nikon", -1);
    EXPECT_EQ(ascii.GetCount(), 6u);  // text plus terminator
    EXPECT_EQ(ascii.GetString(), "Nikon");
    ExifMetadataItem copy(ascii);
    EXPECT_EQ(copy.GetString(), "Nikon");

    ExifMetadataItem r(0x829A, TIFF_RATIONAL);
    r.SetRational(1, 250);
    std::int64_t n, d;
    ASSERT_TRUE(r.GetRational(&n, &d));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(d, 250);
    double x;
    ASSERT_TRUE(r.GetDouble(&x));
    EXPECT_DOUBLE_EQ(x, 0.004);
    ExifMetadataItem zero(0x829A, TIFF_RATIONAL);
    zero.SetRational(1, 0);
    EXPECT_FALSE(zero.GetDouble(&x));  // no division by zero

    ExifMetadataItem l(0xA002, TIFF_LONG);
    l.SetLong(4000000000u);
    long long iv;
    ASSERT_TRUE(l.GetInt(&iv));
    EXPECT_EQ(iv, 4000000000LL);
    EXPECT_FALSE(l.GetInt(&iv, 1));  // past the values
}

TEST(ExifItem, SetFromTextAcceptsWholeValuesOnly) {
    struct Case {
        std::uint16_t type;
        const char* text;
        bool ok;
        const char* display;  // GetDisplayText of tag 0x9999 (unknown tag: plain values)
    };
    const Case cases[] = {
        {TIFF_SHORT, "42", true, "42"},
        {TIFF_SHORT, "1 2 3", true, "1 2 3"},
        {TIFF_SHORT, "70000", false, nullptr},
        {TIFF_SHORT, "-1", false, nullptr},
        {TIFF_SHORT, "4x", false, nullptr},
        {TIFF_SHORT, "", false, nullptr},
        {TIFF_SSHORT, "-5", true, "-5"},
        {TIFF_LONG, "1.5", false, nullptr},
        {TIFF_RATIONAL, "1/250", true, "1/250"},
        {TIFF_RATIONAL, "2.5", true, "25/10"},
        {TIFF_RATIONAL, "-1/3", false, nullptr},
        {TIFF_SRATIONAL, "-1/3", true, "-1/3"},
        {TIFF_BYTE, "256", false, nullptr},
        {TIFF_ASCII, "free text", true, "free text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExifMetadataItem item(0x9999, c.type);
        ExifMetadataItem before(item);
        EXPECT_EQ(item.SetFromText(c.text), c.ok);
        if (c.ok) {
            EXPECT_EQ(item.GetDisplayText(), c.display);
        } else {
            EXPECT_EQ(item.GetCount(), before.GetCount());
            EXPECT_EQ(item.GetType(), before.GetType());
        }
    }
}

TEST(ExifItem, DisplayTextIsInterpreted) {
    struct Case {
        std::uint16_t tag, type;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {0x829A, TIFF_RATIONAL, "1/250", "1/250 s"},
        {0x829D, TIFF_RATIONAL, "28/10", "F2.8"},
        {0x0112, TIFF_SHORT, "1", "top, left"},
        {0x920A, TIFF_RATIONAL, "50/1", "50.0 mm"},
        {0xB001, TIFF_ASCII, "N", "North"},
        {0xA001, TIFF_SHORT, "1", "sRGB"},
        {0xC001, TIFF_ASCII, "R98", "R98"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        ExifMetadataItem item(c.tag, c.type);
        ASSERT_TRUE(item.SetFromText(c.value));
        EXPECT_EQ(item.GetDisplayText(), c.expected);
    }
    ExifMetadataItem longText(270, TIFF_ASCII);
    longText.SetAscii(std::string(400, 'x'));
    EXPECT_EQ(longText.GetDisplayText(32).size(), 32u);
    EXPECT_EQ(ExifMetadataItem(270, TIFF_ASCII).GetDisplayText(), "");
}

TEST(ExifItem, SmallNumberTextOnlyForItsTags) {
    struct Case {
        std::uint16_t tag, type;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {274, TIFF_SHORT, "6", "6"},
        {41987, TIFF_SHORT, "1", "1"},
        {274, TIFF_SHORT, "6 6", ""},     // count 2
        {274, TIFF_LONG, "6", ""},        // wrong type
        {40961, TIFF_SHORT, "65535", "65535"},
        {41728, TIFF_UNDEFINED, "\x03", "3"},
        {45057, TIFF_ASCII, "S", "S"},
        {0x829A, TIFF_RATIONAL, "1/4", ""},  // not a small-number tag
        {305, TIFF_SHORT, "2", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        ExifMetadataItem item(c.tag, c.type);
        ASSERT_TRUE(item.SetFromText(c.value));
        EXPECT_EQ(item.GetSmallNumberText(), c.expected);
    }
}

TEST(ExifItem, DatesParseOrFail) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {{"2024:05:06 07:08:09", true}, {"2024-05-06 07:08:09", true}, {"2024:05:06", true},
                          {"    :  :     :  :  ", false}, {"2024:13:06 07:08:09", false}, {"2024:05-06 07:08:09", false},
                          {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExifMetadataItem item(36867, TIFF_ASCII);
        item.SetAscii(c.text);
        sys::SYSTEMTIME st{};
        EXPECT_EQ(item.GetSystemTime(&st), c.ok);
        if (c.ok) {
            EXPECT_EQ(st.wYear, 2024);
            EXPECT_EQ(st.wMonth, 5);
            EXPECT_EQ(st.wDay, 6);
        }
    }
    ExifMetadataItem notText(36867, TIFF_SHORT);
    notText.SetShort(1);
    sys::SYSTEMTIME st;
    EXPECT_FALSE(notText.GetSystemTime(&st));
}

TEST(ExifTable, SerializeAndParseKeepGpsAndInteropNumbering) {
    ExifMetadata table;
    auto add = [&](std::uint16_t tag, std::uint16_t type, const char* text) {
        auto* item = new ExifMetadataItem(tag, type);
        ASSERT_TRUE(item->SetFromText(text));
        table.Add(item);
    };
    add(271, TIFF_ASCII, "Canon");
    add(0x829A, TIFF_RATIONAL, "1/250");
    add(0xA001, TIFF_SHORT, "1");
    add(0xB001, TIFF_ASCII, "S");
    add(0xB002, TIFF_RATIONAL, "33/1 51/1 3084/100");
    add(0xC001, TIFF_ASCII, "R98");
    auto bytes = table.Serialize();
    ASSERT_FALSE(bytes.empty());
    ExifMetadata back;
    ASSERT_TRUE(back.Parse(bytes.data(), bytes.size()));
    for (int i = 0; i < table.GetCount(); ++i) {
        const ExifMetadataItem* want = table.GetItem(i);
        SCOPED_TRACE(want->GetTag());
        const ExifMetadataItem* got = back.FindItem(want->GetTag());
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->GetType(), want->GetType());
        EXPECT_EQ(got->GetCount(), want->GetCount());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(got->GetData()), got->GetLength()),
                  std::string(reinterpret_cast<const char*>(want->GetData()), want->GetLength()));
    }
    EXPECT_EQ(back.GetMake(), "Canon");
    // As a list item the table's data is the TIFF stream.
    MetadataListPtr list(new CMetadataList);
    MetadataItemPtr item(new CExifMetadataItem(std::make_shared<ExifMetadata>(table)));
    list->AddItem(item.get());
    const std::uint8_t* data = FindExifItemInList(list.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data + 4, "II*\0", 4), 0);
    ASSERT_NE(GetExifItemList(list.get()), nullptr);
    EXPECT_NE(GetExifItemList(list.get())->FindItem(0xB002), nullptr);
}

TEST(ExifTable, BrokenBlocksGiveNothingOrPartWithoutCrashing) {
    sys::ScopedDebugCapture capture;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // A little-endian TIFF header whose IFD0 points at itself and carries one
    // Make entry (a loop), one with a huge count, one with a bad offset.
    auto header = [](std::uint32_t ifd) {
        std::string s("II*\0", 4);
        s.append(reinterpret_cast<const char*>(&ifd), 4);
        return s;
    };
    auto entry = [](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        std::string s;
        s.append(reinterpret_cast<const char*>(&tag), 2);
        s.append(reinterpret_cast<const char*>(&type), 2);
        s.append(reinterpret_cast<const char*>(&count), 4);
        s.append(reinterpret_cast<const char*>(&value), 4);
        return s;
    };
    auto ifd = [&](std::initializer_list<std::string> entries, std::uint32_t next) {
        std::uint16_t n = static_cast<std::uint16_t>(entries.size());
        std::string s(reinterpret_cast<const char*>(&n), 2);
        for (const auto& e : entries) s += e;
        s.append(reinterpret_cast<const char*>(&next), 4);
        return s;
    };
    std::string makeAt = std::string("Canon\0\0\0", 8);
    const Case cases[] = {
        {"loop", header(8) + ifd({entry(0x0112, 3, 1, 6), entry(0x8769, 4, 1, 8)}, 8)},
        {"huge count", header(8) + ifd({entry(0x010F, 2, 0x7FFFFFFF, 100), entry(0x0112, 3, 1, 3)}, 0)},
        {"bad offset", header(8) + ifd({entry(0x010F, 2, 40, 0xFFFFFF00), entry(0x0112, 3, 1, 8)}, 0)},
        {"ifd past end", header(0x10000000)},
        {"garbage", std::string(64, '\xFF')},
        {"short", std::string("II*", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExifMetadata table;
        table.Parse(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        if (std::string(c.name) == "loop" || std::string(c.name) == "huge count" || std::string(c.name) == "bad offset") {
            // The good entry of the block survives.
            ASSERT_NE(table.FindItem(0x0112), nullptr);
        }
        if (table.GetCount() == 0) {
            EXPECT_TRUE(table.GetRawBlock().empty());
        }
    }
}

TEST(IptcTable, KeysDatesAndTimes) {
    EXPECT_EQ(IptcKey(2, 120), 0x00780002u);
    IptcMetadata table;
    IptcMetadataItem* caption = table.GetOrAdd(IptcKey(2, 120));
    caption->SetText("Grüße aus Köln");
    EXPECT_EQ(caption->GetRecord(), 2);
    EXPECT_EQ(caption->GetDataset(), 120);
    EXPECT_EQ(table.FindItem(0x00780002), caption);
    EXPECT_EQ(table.FindItem(IptcKey(2, 5)), nullptr);
    EXPECT_EQ(caption->GetText(5), "Grüße");
    EXPECT_EQ(IptcMetadataItem(IptcKey(2, 5)).GetValueCount(), 0u);

    IptcMetadataItem date(IptcKey(2, 55));
    EXPECT_FALSE(date.SetDate(2024, 13, 1));
    ASSERT_TRUE(date.SetDate(2024, 2, 29));
    int y, m, d;
    ASSERT_TRUE(date.GetDate(&y, &m, &d));
    EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
    IptcMetadataItem time(IptcKey(2, 60));
    ASSERT_TRUE(time.SetTime(13, 14, 15, -330));
    int h, mi, s, ms, zone;
    ASSERT_TRUE(time.GetTime(&h, &mi, &s, &ms, &zone));
    EXPECT_EQ(h * 10000 + mi * 100 + s, 131415);
    EXPECT_EQ(zone, -330);
    IptcMetadataItem compact(IptcKey(2, 60));
    compact.SetText("081500+0100");
    ASSERT_TRUE(compact.GetTime(&h, &mi, &s, &ms, &zone));
    EXPECT_EQ(zone, 60);
    IptcMetadataItem urgency(IptcKey(2, 10));
    urgency.SetText("5");
    EXPECT_EQ(urgency.GetNumberText(), "5");
    urgency.SetText("high");
    EXPECT_EQ(urgency.GetNumberText(), "");
}

TEST(IptcTable, SerializeKeepsUtf8AndRepeatedValues) {
    IptcMetadata table;
    table.GetOrAdd(IptcKey(2, 120))->SetText("Smørrebrød — 東京");
    table.GetOrAdd(IptcKey(2, 25))->SetTextList({"one", "zwei", "три"});
    table.GetOrAdd(IptcKey(2, 55))->SetDate(2023, 12, 31);
    table.GetOrAdd(IptcKey(99, 3))->SetText("XMP only");  // record 99 never goes into IIM
    auto bytes = table.Serialize();
    IptcMetadata back;
    ASSERT_TRUE(back.Parse(bytes.data(), bytes.size()));
    EXPECT_EQ(back.FindItem(IptcKey(2, 120))->GetText(), "Smørrebrød — 東京");
    EXPECT_EQ(back.FindItem(IptcKey(2, 25))->GetValues(), (std::vector<std::string>{"one", "zwei", "три"}));
    int y, m, d;
    ASSERT_TRUE(back.FindItem(IptcKey(2, 55))->GetDate(&y, &m, &d));
    EXPECT_EQ(y, 2023);
    EXPECT_EQ(back.FindItem(IptcKey(99, 3)), nullptr);
}

TEST(IptcTable, Latin1TextWithoutCharsetBecomesUtf8) {
    // 2:120 "Café" in Latin-1, no 1:90 character set.
    std::string iim("\x1C\x02\x78\x00\x04" "Caf\xE9", 9);
    IptcMetadata table;
    ASSERT_TRUE(table.Parse(reinterpret_cast<const std::uint8_t*>(iim.data()), iim.size()));
    EXPECT_EQ(table.FindItem(IptcKey(2, 120))->GetText(), "Café");
    IptcMetadata broken;
    std::string bad("\x1C\x02\x78\xFF\xFF", 5);
    broken.Parse(reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size());
    EXPECT_EQ(broken.GetCount(), 0);
}

TEST(OwnItems, IntegerListAndJoinedText) {
    struct Case {
        std::uint32_t key;
        const char* text;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {QMK_RATING, "0", true, 0}, {QMK_RATING, "5", true, 5}, {QMK_RATING, "7", false, 0},
        {QMK_RATING, "-1", false, 0}, {QMK_TAGGED, "TRUE", true, 1}, {QMK_IMAGE_EDITED, "false", true, 0},
        {QMK_GPS_LONGITUDE_EXIST, "True", true, 1}, {QMK_CAPTION, "True", false, 0}, {QMK_TAGGED, "yes", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + c.text);
        int v = -99;
        EXPECT_EQ(QelMetadataItem(c.key, c.text).GetInt(&v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    QelMetadataItem cats(QMK_CATEGORIES);
    cats.SetValues({"People", "a-very-long-category", "Places"});
    EXPECT_EQ(cats.GetJoinedText(100), "People,a-very-long-category,Places");
    EXPECT_EQ(cats.GetJoinedText(20), "People,Places");  // the long one does not fit and is skipped
    EXPECT_EQ(QelMetadataItem(QMK_CAPTION, "too long").GetJoinedText(4), "");
    EXPECT_EQ(QelMetadataItem(QMK_CAPTION, "fits").GetJoinedText(5), "fits");

    QelMetadata table;
    table.Set(QelMetadataItem(QMK_RATING, "3"));
    table.Set(QelMetadataItem(QMK_RATING, "4"));
    EXPECT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.FindItem(QMK_RATING)->GetValues()[0], "4");
}

}  // namespace
