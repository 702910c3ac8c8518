// The XMP mapping tables, own namespaces and the synchronisation.
#include "metadata/model/exif_metadata.h"
#include "metadata/model/iptc_metadata.h"
#include "metadata/model/qel_metadata.h"
#include "metadata/model/xmp_mapping.h"
#include "metadata/model/xmp_sync.h"
#include "platform/system/eventlog.h"

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <cstring>
#include <set>

namespace {

TEST(XmpMappingTables, SortedLookupsFindTheirRows) {
    SortXmpMappingTables();
    for (int i = 1; i < kExifXmpRows; ++i) EXPECT_LE(ExifXmpTable()[i - 1].tag, ExifXmpTable()[i].tag);
    for (int i = 1; i < kIptcXmpRows; ++i) EXPECT_LT(IptcXmpTable()[i - 1].key, IptcXmpTable()[i].key);
    for (int i = 1; i < kOwnFieldXmpRows; ++i) EXPECT_LT(OwnFieldXmpTable()[i - 1].id, OwnFieldXmpTable()[i].id);

    const IptcXmpRow* genre = FindIptcXmpRow(IptcKey(2, 4));
    ASSERT_NE(genre, nullptr);
    EXPECT_STREQ(genre->prop.name, "Iptc4xmpCore:IntellectualGenre");
    EXPECT_STREQ(genre->prop.ns, kNsIptcCore);
    for (std::uint16_t tag : {0xB001, 0xB002}) {
        const ExifXmpRow* row = FindExifXmpRow(tag);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->primary.name, "exif:GPSLatitude");
        EXPECT_EQ(row->flag, 0u);
    }
    const OwnFieldXmpRow* rating = FindOwnFieldXmpRow(5);
    ASSERT_NE(rating, nullptr);
    EXPECT_STREQ(rating->primary.name, "xmp:Rating");
    EXPECT_STREQ(rating->alternate.name, "tolvex:rating");
    EXPECT_EQ(FindOwnFieldXmpRow(18), nullptr);
    EXPECT_EQ(FindExifXmpRow(0x927C), nullptr);
    EXPECT_EQ(FindIptcXmpRow(IptcKey(2, 200)), nullptr);
    const ContactInfoXmpRow* contact = FindContactInfoXmpRow(IptcKey(99, 6));
    ASSERT_NE(contact, nullptr);
    EXPECT_STREQ(contact->structName, "Iptc4xmpCore:CreatorContactInfo");
    EXPECT_EQ(FindContactInfoXmpRow(IptcKey(99, 2)), nullptr);
    // Every row names a namespace that matches its prefix.
    for (int i = 0; i < kExifXmpRows; ++i) {
        const auto& r = ExifXmpTable()[i];
        std::string name = r.primary.name;
        EXPECT_STREQ(r.primary.ns, XmpNamespaceForPrefix(name.substr(0, name.find(':')))) << name;
    }
}

TEST(XmpNamespaces, OwnPrefixesAreRegisteredWithBothToolkits) {
    ASSERT_TRUE(RegisterXmpNamespaces());
    EXPECT_TRUE(RegisterProgramXmpNamespaces());  // a second call is harmless
    EXPECT_EQ(Exiv2::XmpProperties::prefix(kQelPresetNamespace), "tolvexmp");
    EXPECT_EQ(Exiv2::XmpProperties::prefix(kQelRegionsNamespace), "tolvex-rs");
    EXPECT_EQ(Exiv2::XmpProperties::ns("tolvex"), kQelXmpNamespace);
    EXPECT_NE(std::string(kQelXmpNamespace).find("/iptc/1.0/"), std::string::npos);
    EXPECT_NE(std::string(kQelPresetNamespace).find("/MetadataPreset/1.0/"), std::string::npos);
}

TEST(XmpDate, ParsesTheFormsItShould) {
    struct Case {
        const char* text;
        bool ok;
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
        bool zone = false;
    };
    const Case cases[] = {
        {"2024-05-06T07:08:09", true, 2024, 5, 6, 7, 8, 9, 0, false},
        {"2024-05-06t07:08", true, 2024, 5, 6, 7, 8, 0, 0, false},
        {"2024-05-06T07:08:09.5+02:00", true, 2024, 5, 6, 7, 8, 9, 500, true},
        {"2024-05-06T07:08:09Z", true, 2024, 5, 6, 7, 8, 9, 0, true},
        {"2024-05-06", true, 2024, 5, 6, 0, 0, 0, 0, false},
        {"2024", true, 2024, 1, 1, 0, 0, 0, 0, false},
        {"  2024-05-06T07:08:09  ", true, 2024, 5, 6, 7, 8, 9, 0, false},
        {"2024-5-6T7:08", true, 2024, 5, 6, 7, 8, 0, 0, false},
        {"x024-05-06", false},
        {"2024-x5-06", false},
        {"2024-05-x6", false},
        {"2024-13-01", false},
        {"2024-05-06T25:00", false},
        {"2024/05/06", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        sys::SYSTEMTIME st{};
        bool zone = false;
        ASSERT_EQ(ParseXmpDate(c.text, &st, &zone), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(st.wYear, c.y);
        EXPECT_EQ(st.wMonth, c.mo);
        EXPECT_EQ(st.wDay, c.d);
        EXPECT_EQ(st.wHour, c.h);
        EXPECT_EQ(st.wMinute, c.mi);
        EXPECT_EQ(st.wSecond, c.s);
        EXPECT_EQ(st.wMilliseconds, c.ms);
        EXPECT_EQ(zone, c.zone);
    }
}

TEST(OwnXmp, RoundTripEveryKindOfProperty) {
    QelMetadata table;
    table.Set(QelMetadataItem(QMK_DEVELOP_SETTINGS, "<develop settings/>"));
    table.Set(QelMetadataItem(QMK_CAPTION, "A caption with ünïcödé"));
    table.Set(QelMetadataItem(QMK_RATING, "4"));
    table.Set(QelMetadataItem(QMK_TAGGED, "True"));
    table.Set(QelMetadataItem(QMK_LABEL, "Red"));
    QelMetadataItem keywords(QMK_KEYWORDS);
    keywords.SetValues({"beach", "sunset", "family"});
    table.Set(keywords);
    QelMetadataItem snaps(QMK_SNAPSHOTS);
    snaps.SetValues({"first", "second"});
    table.Set(snaps);
    CRegions regions;
    regions.appliedWidth = 4000;
    regions.appliedHeight = 3000;
    FaceRegion face;
    face.name = "Ada";
    face.dlyArea = {0.25, 0.5, 0.1, 0.125};
    face.nameAssignType = 2;
    regions.regions = {face, FaceRegion{}};
    table.Set(QelMetadataItem(QMK_REGIONS, WriteFaceRegionsXmp(regions)));

    std::string packet;
    ASSERT_TRUE(WriteQelXmpProperties(table, &packet));
    EXPECT_NE(packet.find("xmlns:tolvex=\"" + std::string(kQelXmpNamespace)), std::string::npos);
    EXPECT_NE(packet.find("<xmp:Rating>4</xmp:Rating>"), std::string::npos);

    QelMetadata back;
    ASSERT_TRUE(ReadQelXmpProperties(packet, &back, 0));
    for (int i = 0; i < table.GetCount(); ++i) {
        const QelMetadataItem* want = table.GetItem(i);
        SCOPED_TRACE(want->GetKey());
        const QelMetadataItem* got = back.FindItem(want->GetKey());
        ASSERT_NE(got, nullptr);
        if (want->GetKey() != QMK_REGIONS) {
            EXPECT_EQ(got->GetValues(), want->GetValues());
        }
    }
    CRegions r;
    ASSERT_TRUE(ReadFaceRegionsXmp(back.FindItem(QMK_REGIONS)->GetValues()[0], &r));
    EXPECT_EQ(r.appliedWidth, 4000);
    ASSERT_EQ(r.regions.size(), 2u);
    EXPECT_EQ(r.regions[0].name, "Ada");
    EXPECT_DOUBLE_EQ(r.regions[0].dlyArea.h, 0.125);
    EXPECT_EQ(r.regions[0].nameAssignType, 2);

    // One key only.
    QelMetadata one;
    ASSERT_TRUE(ReadQelXmpProperties(packet, &one, QMK_LABEL));
    ASSERT_EQ(one.GetCount(), 1);
    EXPECT_EQ(one.GetItem(0)->GetValues()[0], "Red");

    // An item without values removes its property.
    QelMetadata removal;
    removal.Set(QelMetadataItem(QMK_KEYWORDS));
    ASSERT_TRUE(WriteQelXmpProperties(removal, &packet));
    QelMetadata after;
    ASSERT_TRUE(ReadQelXmpProperties(packet, &after, 0));
    EXPECT_EQ(after.FindItem(QMK_KEYWORDS), nullptr);
    EXPECT_NE(after.FindItem(QMK_CAPTION), nullptr);
}

TEST(OwnXmp, AlternatesAndBadPackets) {
    // Rating only in the own alternate property; develop settings only as rpp.
    std::string packet =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:tolvex=\"" +
        std::string(kQelXmpNamespace) +
        "\" tolvex:rating=\"2\"><tolvex:rpp><rdf:Alt><rdf:li xml:lang=\"x-default\">raw</rdf:li></rdf:Alt>"
        "</tolvex:rpp></rdf:Description></rdf:RDF></x:xmpmeta>";
    QelMetadata table;
    ASSERT_TRUE(ReadQelXmpProperties(packet, &table, 0));
    ASSERT_NE(table.FindItem(QMK_RATING), nullptr);
    EXPECT_EQ(table.FindItem(QMK_RATING)->GetValues()[0], "2");
    ASSERT_NE(table.FindItem(QMK_DEVELOP_SETTINGS), nullptr);
    EXPECT_EQ(table.FindItem(QMK_DEVELOP_SETTINGS)->GetValues()[0], "raw");

    sys::ScopedDebugCapture capture;
    const char* bad[] = {"<x:xmpmeta><rdf:RDF", "not xml at all", "<?xml version=\"1.0\"?><a><b></a>"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        QelMetadata t;
        t.Set(QelMetadataItem(QMK_CAPTION, "kept"));
        EXPECT_FALSE(ReadQelXmpProperties(text, &t, 0));
        EXPECT_EQ(t.GetCount(), 1);
        std::string p = text;
        EXPECT_FALSE(WriteQelXmpProperties(t, &p));
        EXPECT_EQ(p, text);  // nothing written over a packet we could not read
        CRegions r;
        EXPECT_FALSE(ReadFaceRegionsXmp(text, &r));
    }
    EXPECT_TRUE(capture.Contains("XMP packet rejected"));
}

TEST(XmpSync, ExifAndIptcSurviveTheTripThroughXmp) {
    ExifMetadata exif;
    auto add = [&](std::uint16_t tag, std::uint16_t type, const char* text) {
        auto* item = new ExifMetadataItem(tag, type);
        ASSERT_TRUE(item->SetFromText(text));
        exif.Add(item);
    };
    add(271, TIFF_ASCII, "Canon");
    add(0x9003, TIFF_ASCII, "2024:05:06 07:08:09");
    add(0x829A, TIFF_RATIONAL, "1/250");
    add(0x8827, TIFF_SHORT, "400");
    add(0x9209, TIFF_SHORT, "25");
    add(0xB001, TIFF_ASCII, "S");
    add(0xB002, TIFF_RATIONAL, "33/1 51/1 3084/100");
    add(0xB003, TIFF_ASCII, "W");
    add(0xB004, TIFF_RATIONAL, "151/1 12/1 4050/100");
    add(0xB000, TIFF_BYTE, "2 3 0 0");
    add(0x010E, TIFF_ASCII, "Caption");  // one XMP property with IPTC 2:120
    IptcMetadata iptc;
    iptc.GetOrAdd(IptcKey(2, 25))->SetTextList({"k1", "k2"});
    iptc.GetOrAdd(IptcKey(2, 120))->SetText("Caption");
    iptc.GetOrAdd(IptcKey(2, 55))->SetDate(2020, 1, 2);
    iptc.GetOrAdd(IptcKey(2, 60))->SetTime(3, 4, 5, 60);
    iptc.GetOrAdd(IptcKey(99, 4))->SetText("Sydney");
    iptc.GetOrAdd(IptcKey(99, 1))->SetTextList({"011900"});

    std::string packet;
    ASSERT_TRUE(SyncTablesToXmp(&exif, &iptc, nullptr, true, &packet));
    EXPECT_NE(packet.find("33,51.514000S"), std::string::npos) << packet;
    EXPECT_NE(packet.find("2020-01-02T03:04:05+01:00"), std::string::npos) << packet;

    ExifMetadata e2;
    IptcMetadata i2;
    ASSERT_TRUE(FillTablesFromXmp(packet, &e2, &i2, true));
    for (std::uint16_t tag : {271, 0x9003, 0x829A, 0x8827, 0x9209, 0xB001, 0xB003, 0xB000, 0x010E}) {
        SCOPED_TRACE(tag);
        ASSERT_NE(e2.FindItem(tag), nullptr);
        EXPECT_EQ(e2.FindItem(tag)->GetDisplayText(), exif.FindItem(tag)->GetDisplayText());
    }
    for (std::uint16_t tag : {0xB002, 0xB004}) {
        double a, b;
        for (std::uint32_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(e2.FindItem(tag)->GetDouble(&a, i));
            ASSERT_TRUE(exif.FindItem(tag)->GetDouble(&b, i));
            EXPECT_NEAR(a, b, 1e-3);
        }
    }
    for (std::uint32_t key : {IptcKey(2, 25), IptcKey(2, 120), IptcKey(2, 55), IptcKey(99, 4), IptcKey(99, 1)}) {
        SCOPED_TRACE(key);
        ASSERT_NE(i2.FindItem(key), nullptr);
        EXPECT_EQ(i2.FindItem(key)->GetValues(), iptc.FindItem(key)->GetValues());
    }
    int h, mi, s, ms, zone;
    ASSERT_NE(i2.FindItem(IptcKey(2, 60)), nullptr);
    ASSERT_TRUE(i2.FindItem(IptcKey(2, 60))->GetTime(&h, &mi, &s, &ms, &zone));
    EXPECT_EQ(h * 10000 + mi * 100 + s, 30405);
    EXPECT_EQ(zone, 60);

    // The own record is read only on request; native values are not replaced.
    IptcMetadata i3;
    i3.GetOrAdd(IptcKey(2, 120))->SetText("native");
    ASSERT_TRUE(FillTablesFromXmp(packet, nullptr, &i3, false));
    EXPECT_EQ(i3.FindItem(IptcKey(99, 4)), nullptr);
    EXPECT_EQ(i3.FindItem(IptcKey(2, 120))->GetText(), "native");

    // Only the user-facing EXIF rows when the file keeps native EXIF.
    std::string slim;
    ASSERT_TRUE(SyncTablesToXmp(&exif, nullptr, nullptr, false, &slim));
    EXPECT_NE(slim.find("exif:GPSLatitude"), std::string::npos);
    EXPECT_EQ(slim.find("tiff:Make"), std::string::npos);
}

TEST(XmpSync, MergeReplacesTopLevelPropertiesAndKeepsTheRest) {
    QelMetadata a;
    a.Set(QelMetadataItem(QMK_CAPTION, "old"));
    a.Set(QelMetadataItem(QMK_LABEL, "Blue"));
    QelMetadataItem kw(QMK_KEYWORDS);
    kw.SetValues({"x", "y"});
    a.Set(kw);
    std::string base, update, merged;
    ASSERT_TRUE(WriteQelXmpProperties(a, &base));
    QelMetadata b;
    b.Set(QelMetadataItem(QMK_CAPTION, "new"));
    b.Set(QelMetadataItem(QMK_DEVELOP_SETTINGS, "dev"));  // localized text
    kw.SetValues({"z"});
    b.Set(kw);
    ASSERT_TRUE(WriteQelXmpProperties(b, &update));
    ASSERT_TRUE(MergeXmpPackets(base, update, &merged));
    QelMetadata m;
    ASSERT_TRUE(ReadQelXmpProperties(merged, &m, 0));
    EXPECT_EQ(m.FindItem(QMK_CAPTION)->GetValues()[0], "new");
    EXPECT_EQ(m.FindItem(QMK_LABEL)->GetValues()[0], "Blue");
    EXPECT_EQ(m.FindItem(QMK_KEYWORDS)->GetValues(), std::vector<std::string>{"z"});
    EXPECT_EQ(m.FindItem(QMK_DEVELOP_SETTINGS)->GetValues()[0], "dev");
    EXPECT_TRUE(IsXmpEmpty(""));
    EXPECT_FALSE(IsXmpEmpty(merged));
    EXPECT_FALSE(MergeXmpPackets("<broken", update, &merged));
}

}  // namespace
