// What we write and read, compared tag by tag with exiftool -j -n -G1.
#include "metadata/model/lens_tables.h"
#include "metadata/model/maker_note.h"
#include "metadata/model/metadata_file.h"
#include "metadata/model/tests/fixtures.h"
#include "metadata/model/xmp_sync.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace fs = std::filesystem;

namespace {

Json::Value Exiftool(const fs::path& file) {
    std::string cmd = "exiftool -j -n -G1 -struct '" + file.string() + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(cmd.c_str(), "r"), ::pclose);
    std::string out;
    char buf[4096];
    std::size_t n;
    while (pipe && (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0) out.append(buf, n);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(out.data(), out.data() + out.size(), &root, &errors) || !root.isArray() || root.empty())
        return Json::Value();
    return root[0];
}

std::string Str(const Json::Value& v) { return v.isString() ? v.asString() : v.toStyledString(); }

std::vector<std::string> List(const Json::Value& v) {
    std::vector<std::string> out;
    if (v.isArray())
        for (const auto& x : v) out.push_back(x.asString());
    else if (!v.isNull())
        out.push_back(v.asString());
    return out;
}

class ExiftoolPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("exiftool -ver >/dev/null 2>&1") != 0) GTEST_SKIP() << "exiftool is not installed";
    }
    mdtest::TempDir dir;
};

TEST_F(ExiftoolPeer, WhatWeWriteIsWhatExiftoolReads) {
    mdtest::MakeJpeg(dir / "w.jpg");
    auto exif = std::make_shared<ExifMetadata>();
    auto add = [&](std::uint16_t tag, std::uint16_t type, const char* text) {
        auto* item = new ExifMetadataItem(tag, type);
        ASSERT_TRUE(item->SetFromText(text)) << text;
        exif->Add(item);
    };
    add(271, TIFF_ASCII, "NIKON CORPORATION");
    add(274, TIFF_SHORT, "8");
    add(0x829A, TIFF_RATIONAL, "1/125");
    add(0x829D, TIFF_RATIONAL, "56/10");
    add(0x9204, TIFF_SRATIONAL, "-2/3");
    add(0x8827, TIFF_SHORT, "1600");
    add(0xA002, TIFF_LONG, "6000");
    add(0x9003, TIFF_ASCII, "2021:07:08 09:10:11");
    add(0xB000, TIFF_BYTE, "2 3 0 0");
    add(0xB001, TIFF_ASCII, "S");
    add(0xB002, TIFF_RATIONAL, "33/1 51/1 3084/100");
    add(0xB003, TIFF_ASCII, "W");
    add(0xB004, TIFF_RATIONAL, "70/1 30/1 0/1");
    add(0xB006, TIFF_RATIONAL, "1234/10");
    add(0xC001, TIFF_ASCII, "R98");
    auto iptc = std::make_shared<IptcMetadata>();
    iptc->GetOrAdd(IptcKey(2, 120))->SetText("Ünïcödé caption — 日本");
    iptc->GetOrAdd(IptcKey(2, 25))->SetTextList({"Strand", "Möwe"});
    iptc->GetOrAdd(IptcKey(2, 80))->SetText("Ana Pérez");
    auto own = std::make_shared<QelMetadata>();
    own->Set(QelMetadataItem(QMK_RATING, "4"));
    own->Set(QelMetadataItem(QMK_LABEL, "Red"));
    own->Set(QelMetadataItem(QMK_CAPTION, "Own caption"));
    QelMetadataItem kw(QMK_KEYWORDS);
    kw.SetValues({"one", "two"});
    own->Set(kw);
    CRegions regions;
    regions.appliedWidth = 640;
    regions.appliedHeight = 480;
    FaceRegion face;
    face.name = "Grace";
    face.dlyArea = {0.5, 0.25, 0.2, 0.3};
    regions.regions.push_back(face);
    own->Set(QelMetadataItem(QMK_REGIONS, WriteFaceRegionsXmp(regions)));

    MetadataListPtr list(new CMetadataList);
    for (MD_MetadataItem* item : std::initializer_list<MD_MetadataItem*>{
             new CExifMetadataItem(exif), new CIptcMetadataItem(iptc), new CQelMetadataItem(own)}) {
        list->AddItem(item);
        item->Release();
    }
    ASSERT_TRUE(WriteMetadataListToFile(dir / "w.jpg", list.get()));

    Json::Value j = Exiftool(dir / "w.jpg");
    ASSERT_FALSE(j.isNull());
    EXPECT_EQ(j["IFD0:Make"].asString(), "NIKON CORPORATION");
    EXPECT_EQ(j["IFD0:Orientation"].asInt(), 8);
    EXPECT_DOUBLE_EQ(j["ExifIFD:ExposureTime"].asDouble(), 0.008);
    EXPECT_DOUBLE_EQ(j["ExifIFD:FNumber"].asDouble(), 5.6);
    EXPECT_NEAR(j["ExifIFD:ExposureCompensation"].asDouble(), -2.0 / 3, 1e-6);
    EXPECT_EQ(j["ExifIFD:ISO"].asInt(), 1600);
    EXPECT_EQ(j["ExifIFD:ExifImageWidth"].asInt(), 6000);
    EXPECT_EQ(j["ExifIFD:DateTimeOriginal"].asString(), "2021:07:08 09:10:11");
    EXPECT_EQ(Str(j["GPS:GPSVersionID"]), "2 3 0 0");
    EXPECT_EQ(j["GPS:GPSLatitudeRef"].asString(), "S");
    EXPECT_NEAR(j["GPS:GPSLatitude"].asDouble(), 33 + 51.0 / 60 + 30.84 / 3600, 1e-6);
    EXPECT_EQ(j["GPS:GPSLongitudeRef"].asString(), "W");
    EXPECT_NEAR(j["GPS:GPSLongitude"].asDouble(), 70.5, 1e-9);
    EXPECT_NEAR(j["GPS:GPSAltitude"].asDouble(), 123.4, 1e-9);
    EXPECT_EQ(j["InteropIFD:InteropIndex"].asString(), "R98");
    EXPECT_EQ(j["IPTC:Caption-Abstract"].asString(), "Ünïcödé caption — 日本");
    EXPECT_EQ(List(j["IPTC:Keywords"]), (std::vector<std::string>{"Strand", "Möwe"}));
    EXPECT_EQ(j["IPTC:By-line"].asString(), "Ana Pérez");
    EXPECT_EQ(j["IPTC:CodedCharacterSet"].asString(), "\x1b%G");
    // XMP: the standard mirror of the dates and GPS, and our namespaces.
    EXPECT_NEAR(j["XMP-exif:GPSLatitude"].asDouble(), -(33 + 51.0 / 60 + 30.84 / 3600), 1e-6);
    EXPECT_EQ(j["XMP-exif:DateTimeOriginal"].asString(), "2021:07:08 09:10:11");
    EXPECT_EQ(j["XMP-xmp:Rating"].asInt(), 4);
    EXPECT_EQ(j["XMP-xmp:Label"].asString(), "Red");
    EXPECT_EQ(j["XMP-tolvex:Caption"].asString(), "Own caption");
    EXPECT_EQ(List(j["XMP-tolvex:Keywords"]), (std::vector<std::string>{"one", "two"}));
    // exiftool shows the fields of a namespace it does not know capitalised.
    const Json::Value& rs = j["XMP-tolvex-rs:Regions"];
    ASSERT_TRUE(rs.isObject()) << j.toStyledString();
    EXPECT_EQ(rs["AppliedToDimensions"]["W"].asInt(), 640) << rs.toStyledString();
    ASSERT_TRUE(rs["RegionList"].isArray());
    EXPECT_EQ(rs["RegionList"][0]["Name"].asString(), "Grace");
    EXPECT_DOUBLE_EQ(rs["RegionList"][0]["DLYArea"]["W"].asDouble(), 0.2);
}

TEST_F(ExiftoolPeer, WhatWeReadMatchesExiftool) {
    mdtest::MakeJpeg(dir / "r.jpg", mdtest::CameraExif());
    Json::Value j = Exiftool(dir / "r.jpg");
    ASSERT_FALSE(j.isNull());
    MetadataListPtr list(ReadMetadataFromFile(dir / "r.jpg"));
    auto exif = GetExifItemList(list.get());
    ASSERT_NE(exif, nullptr);
    struct Case {
        std::uint16_t tag;
        const char* exiftool;
    };
    const Case numbers[] = {{274, "IFD0:Orientation"},        {282, "IFD0:XResolution"},
                            {0x829A, "ExifIFD:ExposureTime"}, {0x829D, "ExifIFD:FNumber"},
                            {0x8827, "ExifIFD:ISO"},          {0x9204, "ExifIFD:ExposureCompensation"},
                            {0x920A, "ExifIFD:FocalLength"},  {0xA001, "ExifIFD:ColorSpace"}};
    for (const auto& c : numbers) {
        SCOPED_TRACE(c.exiftool);
        double ours;
        ASSERT_NE(exif->FindItem(c.tag), nullptr);
        ASSERT_TRUE(exif->FindItem(c.tag)->GetDouble(&ours));
        EXPECT_NEAR(ours, j[c.exiftool].asDouble(), 1e-9);
    }
    const Case texts[] = {{271, "IFD0:Make"},
                          {272, "IFD0:Model"},
                          {0x9003, "ExifIFD:DateTimeOriginal"},
                          {0xA434, "ExifIFD:LensModel"},
                          {0xB001, "GPS:GPSLatitudeRef"},
                          {0xB003, "GPS:GPSLongitudeRef"},
                          {0xC001, "InteropIFD:InteropIndex"}};
    for (const auto& c : texts) {
        SCOPED_TRACE(c.exiftool);
        ASSERT_NE(exif->FindItem(c.tag), nullptr);
        EXPECT_EQ(exif->FindItem(c.tag)->GetString(), j[c.exiftool].asString());
    }
    double d, m, s;
    const ExifMetadataItem* lat = exif->FindItem(0xB002);
    ASSERT_TRUE(lat->GetDouble(&d, 0) && lat->GetDouble(&m, 1) && lat->GetDouble(&s, 2));
    EXPECT_NEAR(d + m / 60 + s / 3600, j["GPS:GPSLatitude"].asDouble(), 1e-9);
}

TEST_F(ExiftoolPeer, MakersNotesAgreeWithExiftool) {
    Exiv2::ExifData canon;
    canon["Exif.Image.Make"] = "Canon";
    canon["Exif.Image.Model"] = "Canon EOS 5D";
    canon["Exif.Canon.OwnerName"] = "Ada";
    canon["Exif.CanonCs.LensType"] = uint16_t(1);
    mdtest::MakeJpeg(dir / "c.jpg", canon);
    Exiv2::ExifData nikon;
    nikon["Exif.Image.Make"] = "NIKON CORPORATION";
    nikon["Exif.Image.Model"] = "NIKON D700";
    nikon["Exif.Nikon3.LensType"] = uint8_t(2);
    auto v = Exiv2::Value::create(Exiv2::undefined);
    v->read("48 49 48 48 0 0 50 84 106 106 36 36 53 0");
    nikon.add(Exiv2::ExifKey("Exif.Nikon3.LensData"), v.get());
    mdtest::MakeJpeg(dir / "n.jpg", nikon);
    Exiv2::ExifData sony;
    sony["Exif.Image.Make"] = "SONY";
    sony["Exif.Image.Model"] = "SLT-A77V";
    sony["Exif.Sony2.Quality"] = uint32_t(0);  // enough entries to look like a camera's note
    sony["Exif.Sony2.WhiteBalance"] = uint32_t(16);
    sony["Exif.Sony2.LensID"] = uint32_t(2);
    sony["Exif.Sony2.Teleconverter"] = uint32_t(0);
    mdtest::MakeJpeg(dir / "s.jpg", sony);

    auto rows = [&](const char* name) {
        MetadataListPtr list(ReadMetadataFromFile(dir / name));
        std::vector<std::string> labels, values;
        int kind;
        auto exif = GetExifItemList(list.get());
        EXPECT_TRUE(exif && DecodeMakerNote(exif.get(), 0, &labels, &values, nullptr, &kind, 1, true, 1, nullptr, nullptr));
        std::map<std::string, std::string> out;
        for (std::size_t i = 0; i < labels.size(); ++i) out.emplace(labels[i], values[i]);
        return out;
    };
    auto c = rows("c.jpg");
    Json::Value jc = Exiftool(dir / "c.jpg");
    EXPECT_EQ(c["Owner Name"], jc["Canon:OwnerName"].asString());
    EXPECT_EQ(c["Lens Type"], "CANON_" + std::to_string(jc["Canon:LensType"].asInt()));

    auto n = rows("n.jpg");
    Json::Value jn = Exiftool(dir / "n.jpg");
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", jn["Nikon:LensIDNumber"].asInt());
    EXPECT_EQ(n["Lens"].substr(6, 2), hex);  // the key's first byte is the lens id number
    EXPECT_EQ(n["Lens"].back(), '0' + jn["Nikon:LensType"].asInt());

    auto s = rows("s.jpg");
    Json::Value js = Exiftool(dir / "s.jpg");
    EXPECT_EQ(s["Lens ID"], "SONY_" + std::to_string(js["Sony:LensType"].asInt()));
}

TEST_F(ExiftoolPeer, SidecarReadsBackWithTheSameKeywordsRatingAndLabel) {
    mdtest::MakeBmp(dir / "p.bmp");
    auto own = std::make_shared<QelMetadata>();
    own->Set(QelMetadataItem(QMK_RATING, "3"));
    own->Set(QelMetadataItem(QMK_LABEL, "Blue"));
    QelMetadataItem kw(QMK_KEYWORDS);
    kw.SetValues({"Berg", "Schnee", "Ski fahren"});
    own->Set(kw);
    auto iptc = std::make_shared<IptcMetadata>();
    iptc->GetOrAdd(IptcKey(2, 25))->SetTextList({"Berg", "Schnee", "Ski fahren"});
    MetadataListPtr list(new CMetadataList);
    for (MD_MetadataItem* item : std::initializer_list<MD_MetadataItem*>{new CQelMetadataItem(own), new CIptcMetadataItem(iptc)}) {
        list->AddItem(item);
        item->Release();
    }
    WriteTarget target;
    ASSERT_TRUE(WriteMetadataListToFile(dir / "p.bmp", list.get(), &target));
    ASSERT_EQ(target, WriteTarget::Sidecar);
    Json::Value j = Exiftool(dir / "p.bmp.xmp");
    ASSERT_FALSE(j.isNull());
    EXPECT_EQ(j["XMP-xmp:Rating"].asInt(), 3);
    EXPECT_EQ(j["XMP-xmp:Label"].asString(), "Blue");
    EXPECT_EQ(List(j["XMP-dc:Subject"]), (std::vector<std::string>{"Berg", "Schnee", "Ski fahren"}));
    EXPECT_EQ(List(j["XMP-tolvex:Keywords"]), (std::vector<std::string>{"Berg", "Schnee", "Ski fahren"}));
}

}  // namespace
