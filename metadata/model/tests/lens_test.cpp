// Lens name tables, lens tokens and makers' notes decoded into rows.
#include "metadata/model/lens_tables.h"
#include "metadata/model/maker_note.h"
#include "metadata/model/metadata_file.h"
#include "metadata/model/tests/fixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(LensTables, SortedWithTheFixedRowsInPlace) {
    for (const char* maker : {"CANON", "NIKON", "PENTAX", "SAMSUNG", "SONY"}) {
        SCOPED_TRACE(maker);
        int n = GetLensTableSize(maker);
        ASSERT_GT(n, 0);
        EXPECT_EQ(CountLensAlternatives(maker, n), 0);
        EXPECT_EQ(CountLensAlternatives(maker, -1), 0);
    }
    EXPECT_EQ(GetLensTableSize("SAMSUNG"), 18);
    EXPECT_EQ(GetLensTableSize("LEICA"), 0);
    EXPECT_EQ(FindLensIndex("LEICA", 1), -1);
    EXPECT_EQ(FindLensIndex("NIKON", 1), -1);  // the 64-bit table has its own lookup
    EXPECT_EQ(FindLensIndex("CANON", 0), -1);
    EXPECT_EQ(FindLensIndex("canon", 1), 0);
    EXPECT_EQ(GetLensName("CANON", 0), "Canon EF 50mm f/1.8");
    EXPECT_EQ(GetLensName("CANON", GetLensTableSize("CANON") - 1), "n/a");
    EXPECT_EQ(FindNikonLensIndex(1), 0);
    EXPECT_EQ(FindNikonLensIndex(0xE112), 1);
    // A run is found at its first row.
    int sony = FindLensIndex("SONY", 6553);
    ASSERT_GT(sony, 0);
    EXPECT_EQ(GetLensName("SONY", sony), "E - Mount, T - Mount, no lens");
    EXPECT_GE(CountLensAlternatives("SONY", sony), 3);
    EXPECT_EQ(FindLensIndex("SONY", 6553), sony);
    // Rows come from exiv2 too, spaced the maker's way.
    EXPECT_GE(FindLensIndex("CANON", 36910), 0);
    int minolta = FindLensIndex("SONY", 2);
    ASSERT_GE(minolta, 0);
    EXPECT_EQ(GetLensName("SONY", minolta).find('-') != std::string::npos,
              GetLensName("SONY", minolta).find(" - ") != std::string::npos);
    EXPECT_GE(FindLensIndex("PENTAX", 0x0505), 0);
}

TEST(LensTokens, ResolveAsStoredAndLeaveOthersAlone) {
    struct Case {
        const char* token;
        const char* expected;
    };
    const Case cases[] = {
        {"CANON_1", "Canon EF 50mm f/1.8"},
        {"CANON_4", "Canon EF 35-105mm f/3.5-4.5 or Other Lens"},
        {"canon_4", "Canon EF 35-105mm f/3.5-4.5 or Other Lens"},
        {"CANON_65540", "Canon EF 35-105mm f/3.5-4.5 or Other Lens"},  // 16-bit truncation
        {"CANON_65535", "n/a"},
        {"CANON_137", "Canon EF 85mm f/1.2L or Other Lens"},  // run filled from exiv2
        {"PENTAX_0", "M-42 or No Lens"},
        {"PENTAX_x", "M-42 or No Lens"},  // no digits read as 0
        {"SAMSUNG_0", "Built - in or Manual Lens"},
        {"SONY_65535", "E - Mount, T - Mount, no lens or Other Lens"},
        {"NIKON_0-E112", "TC - 17E II"},
        {"nikon_32546A6A-24243502", "AF Micro - Nikkor 105mm f / 2.8D or Other Lens"},
        {"NIKON_0x32546A6A-0x24243502", "AF Micro - Nikkor 105mm f / 2.8D or Other Lens"},
        {"NIKON_FF402D80-2C404B06", "Sigma 18 - 200mm F3.5 - 6.3 DC "},
        {"LEICA_1", "LEICA_1"},
        {"CANON", "CANON"},
        {"NIKON_12AB", "NIKON_12AB"},
        {"NIKON_25483C5C-24241B02", "NIKON_25483C5C-24241B02"},
        {"CANON_0", "CANON_0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(LookupMakerLensName(c.token, 1), c.expected);
    }
    EXPECT_EQ(ResolveLensToken("CANON_4", 0), "Canon EF 35-105mm f/3.5-4.5");
    EXPECT_EQ(ResolveLensToken("NIKON_0-E112", 1), "NIKON_0-E112");  // 16-bit resolver only
    EXPECT_EQ(ResolveNikonLensToken("CANON_4", 1), "CANON_4");
    EXPECT_EQ(MakeNikonLensToken(0xE112), "NIKON_0-E112");
    EXPECT_EQ(MakeNikonLensToken(0x25483C5C24241B02ull), "NIKON_25483C5C-24241B02");
    EXPECT_EQ(MakeLensToken("sony", 65535), "SONY_65535");
    EXPECT_EQ(LookupMakerLensCandidates("CANON_4", 1), "Canon EF 35-105mm f/3.5-4.5 | Sigma UC Zoom 35-135mm f/4-5.6");
    EXPECT_EQ(SpaceSeparators("Sony E 18-55mm F3.5-5.6 OSS"), "Sony E 18 - 55mm F3.5 - 5.6 OSS");
    EXPECT_EQ(SpaceSeparators("2D/3D - x"), "2D / 3D - x");
}

// Labelled rows from a makers' note written by exiv2 in the test.
std::vector<std::pair<std::string, std::string>> Rows(const std::filesystem::path& file, int* kind) {
    MetadataListPtr list(ReadMetadataFromFile(file));
    auto exif = GetExifItemList(list.get());
    std::vector<std::pair<std::string, std::string>> rows;
    if (!exif) return rows;
    std::vector<std::string> labels, values;
    if (!DecodeMakerNote(exif.get(), 0, &labels, &values, nullptr, kind, 1, true, 1, nullptr, nullptr)) return rows;
    for (std::size_t i = 0; i < labels.size(); ++i) rows.emplace_back(labels[i], values[i]);
    return rows;
}

std::string ValueOf(const std::vector<std::pair<std::string, std::string>>& rows, const std::string& label) {
    for (const auto& r : rows)
        if (r.first == label) return r.second;
    return "<absent>";
}

TEST(MakerNotes, DecodedIntoLabelledRowsPerMaker) {
    mdtest::TempDir dir;
    {
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Canon";
        exif["Exif.Image.Model"] = "Canon EOS 5D";
        exif["Exif.Canon.OwnerName"] = "Ada Lovelace";
        exif["Exif.CanonCs.Macro"] = uint16_t(1);
        exif["Exif.CanonCs.LensType"] = uint16_t(4);
        mdtest::MakeJpeg(dir / "canon.jpg", exif);
    }
    {
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "NIKON CORPORATION";
        exif["Exif.Image.Model"] = "NIKON D700";
        exif["Exif.Nikon3.Quality"] = "FINE";
        exif["Exif.Nikon3.LensType"] = uint8_t(2);
        auto v = Exiv2::Value::create(Exiv2::undefined);
        v->read("48 49 48 48 0 0 50 84 106 106 36 36 53 0");  // "0100", then the seven lens bytes
        exif.add(Exiv2::ExifKey("Exif.Nikon3.LensData"), v.get());
        mdtest::MakeJpeg(dir / "nikon.jpg", exif);
    }
    {
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "SONY";
        exif["Exif.Image.Model"] = "SLT-A77V";
        exif["Exif.Sony2.Quality"] = uint32_t(0);
        exif["Exif.Sony2.LensID"] = uint32_t(65535);
        mdtest::MakeJpeg(dir / "sony.jpg", exif);
    }
    int kind = 0;
    auto canon = Rows(dir / "canon.jpg", &kind);
    EXPECT_EQ(kind, MAKER_CANON);
    EXPECT_EQ(ValueOf(canon, "Owner Name"), "Ada Lovelace");
    EXPECT_EQ(ValueOf(canon, "Macro"), "On");
    EXPECT_EQ(ValueOf(canon, "Lens Type"), "CANON_4");

    auto nikon = Rows(dir / "nikon.jpg", &kind);
    EXPECT_EQ(kind, MAKER_NIKON);
    EXPECT_EQ(ValueOf(nikon, "Quality"), "FINE");
    EXPECT_EQ(ValueOf(nikon, "Lens"), "NIKON_32546A6A-24243502");
    EXPECT_EQ(LookupMakerLensName(ValueOf(nikon, "Lens"), 1), "AF Micro - Nikkor 105mm f / 2.8D or Other Lens");

    auto sony = Rows(dir / "sony.jpg", &kind);
    EXPECT_EQ(kind, MAKER_SONY);
    EXPECT_EQ(ValueOf(sony, "Lens ID"), "SONY_65535");

    // No makers' note: nothing decoded.
    mdtest::MakeJpeg(dir / "plain.jpg", mdtest::CameraExif());
    EXPECT_TRUE(Rows(dir / "plain.jpg", &kind).empty());
    EXPECT_EQ(MakerKindForMake("  Pentax Corporation"), MAKER_PENTAX);
    EXPECT_EQ(MakerKindForMake("Leica"), MAKER_NONE);
}

// The Canon lens type from the camera-info block, read at the offset
// registered for the model (big-endian), used when the camera settings give
// no known lens.
TEST(MakerNotes, CanonLensFromCameraInfoBlock) {
    SetCanonCameraInfoLensOffset("  canon test body ", 5);
    struct Case {
        const char* name;
        const char* model;
        const char* info;      // bytes of the camera-info block
        long settingsLens;     // -1: no lens type in the camera settings
        const char* expected;  // value of the "Lens Type" row
    };
    const Case cases[] = {
        {"id at the offset", "Canon Test Body", "1 2 3 4 5 0 4 9", -1, "CANON_4"},
        {"big-endian, not the host order", "Canon Test Body", "0 0 0 0 0 4 0 9", -1, "<absent>"},
        {"zero is not looked up", "Canon Test Body", "1 2 3 4 5 0 0 9", -1, "<absent>"},
        {"id not in the table", "Canon Test Body", "1 2 3 4 5 127 255 9", -1, "<absent>"},
        {"block ends inside the id", "Canon Test Body", "1 2 3 4 5 0", -1, "<absent>"},
        {"model without an offset", "Canon Other Body", "1 2 3 4 5 0 4 9", -1, "<absent>"},
        {"settings lens known wins", "Canon Test Body", "1 2 3 4 5 0 4 9", 1, "CANON_1"},
        {"settings lens unknown", "Canon Test Body", "1 2 3 4 5 0 4 9", 32767, "CANON_4"},
    };
    mdtest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Canon";
        exif["Exif.Image.Model"] = c.model;
        exif["Exif.Canon.OwnerName"] = "Ada";
        if (c.settingsLens >= 0) exif["Exif.CanonCs.LensType"] = static_cast<uint16_t>(c.settingsLens);
        auto v = Exiv2::Value::create(Exiv2::undefined);
        v->read(c.info);
        exif.add(Exiv2::ExifKey("Exif.Canon.CameraInfo"), v.get());
        auto file = dir / "info.jpg";
        mdtest::MakeJpeg(file, exif);
        int kind = 0;
        auto rows = Rows(file, &kind);
        ASSERT_EQ(kind, MAKER_CANON);
        int lensRows = 0;
        for (const auto& r : rows) lensRows += r.first == "Lens Type";
        EXPECT_LE(lensRows, 1);
        std::string lens = ValueOf(rows, "Lens Type");
        EXPECT_EQ(lens, c.expected);
    }
    SetCanonCameraInfoLensOffset("Canon Test Body", -1);
    std::uint8_t block[] = {0, 0, 0, 0, 0, 0, 4};
    std::uint16_t id = 0;
    EXPECT_FALSE(CanonCameraInfoLensType("Canon Test Body", block, sizeof block, &id));
}

// A table built in memory has no EXIF block of its own; its makers' note
// still goes into what it writes: laid out anew when exiv2 decodes it, byte
// for byte when it cannot.
TEST(MakerNotes, InMemoryTableWritesItsNote) {
    mdtest::TempDir dir;
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Canon";
    exif["Exif.Image.Model"] = "Canon EOS 5D";
    exif["Exif.Canon.OwnerName"] = "Ada Lovelace";
    exif["Exif.CanonCs.LensType"] = uint16_t(4);
    mdtest::MakeJpeg(dir / "canon.jpg", exif);
    MetadataListPtr list(ReadMetadataFromFile(dir / "canon.jpg"));
    auto fromFile = GetExifItemList(list.get());
    ASSERT_NE(fromFile, nullptr);
    const ExifMetadataItem* note = fromFile->FindItem(kExifMakerNoteTag);
    ASSERT_NE(note, nullptr);
    ASSERT_GE(fromFile->GetMakerNoteOffset(), 0);

    auto rowsOf = [](const ExifMetadata& table) {
        std::vector<std::string> labels, values;
        std::vector<std::pair<std::string, std::string>> rows;
        if (DecodeMakerNote(&table, 0, &labels, &values, nullptr, nullptr, 1, true, 1, nullptr, nullptr))
            for (std::size_t i = 0; i < labels.size(); ++i) rows.emplace_back(labels[i], values[i]);
        return rows;
    };
    auto build = [](const char* make, const std::uint8_t* bytes, std::uint32_t length, long offset) {
        ExifMetadata table;
        auto* m = new ExifMetadataItem(271, TIFF_ASCII);
        m->SetAscii(make);
        table.Add(m);
        table.Add(new ExifMetadataItem(kExifMakerNoteTag, TIFF_UNDEFINED, bytes, static_cast<long>(length)));
        table.SetMakerNoteOffset(offset);
        EXPECT_TRUE(table.GetRawBlock().empty());
        return table;
    };

    ExifMetadata canon = build("Canon", note->GetData(), note->GetLength(), fromFile->GetMakerNoteOffset());
    auto bytes = canon.Serialize();
    ExifMetadata back;
    ASSERT_TRUE(back.Parse(bytes.data(), bytes.size()));
    auto rows = rowsOf(back);
    EXPECT_EQ(ValueOf(rows, "Owner Name"), "Ada Lovelace");
    EXPECT_EQ(ValueOf(rows, "Lens Type"), "CANON_4");

    const std::string opaque = "ACME private note";
    ExifMetadata acme = build("Acme", reinterpret_cast<const std::uint8_t*>(opaque.data()),
                              static_cast<std::uint32_t>(opaque.size()), -1);
    bytes = acme.Serialize();
    ASSERT_TRUE(back.Parse(bytes.data(), bytes.size()));
    const ExifMetadataItem* kept = back.FindItem(kExifMakerNoteTag);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept->GetData()), kept->GetLength()), opaque);
}

}  // namespace
