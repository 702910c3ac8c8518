// Makers' notes: decoding from a file's table, from stored bytes and a
// position, the self-contained re-encoded block, and bad input.
#include "metadata/model/maker_note.h"
#include "metadata/model/metadata_file.h"
#include "metadata/model/tests/fixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Rows = std::map<std::string, std::string>;

Rows ToRows(const std::vector<std::string>& labels, const std::vector<std::string>& values) {
    EXPECT_EQ(labels.size(), values.size());
    Rows rows;
    for (std::size_t i = 0; i < labels.size() && i < values.size(); ++i) rows.emplace(labels[i], values[i]);
    return rows;
}

// One camera file per maker, written through exiv2 in the test.
struct MakerFiles {
    mdtest::TempDir dir;
    MakerFiles() {
        Exiv2::ExifData canon;
        canon["Exif.Image.Make"] = "Canon";
        canon["Exif.Image.Model"] = "Canon EOS 5D";
        canon["Exif.Canon.OwnerName"] = "Ada Lovelace";  // stored away from the directory: needs the right offsets
        canon["Exif.CanonCs.Macro"] = uint16_t(1);
        canon["Exif.CanonCs.LensType"] = uint16_t(4);
        mdtest::MakeJpeg(dir / "canon.jpg", canon);

        Exiv2::ExifData nikon;
        nikon["Exif.Image.Make"] = "NIKON CORPORATION";
        nikon["Exif.Image.Model"] = "NIKON D700";
        nikon["Exif.Nikon3.Quality"] = "FINE";
        nikon["Exif.Nikon3.LensType"] = uint8_t(2);
        auto v = Exiv2::Value::create(Exiv2::undefined);
        v->read("48 49 48 48 0 0 50 84 106 106 36 36 53 0");
        nikon.add(Exiv2::ExifKey("Exif.Nikon3.LensData"), v.get());
        mdtest::MakeJpeg(dir / "nikon.jpg", nikon);

        Exiv2::ExifData sony;
        sony["Exif.Image.Make"] = "SONY";
        sony["Exif.Image.Model"] = "SLT-A77V";
        sony["Exif.Sony2.Quality"] = uint32_t(0);
        sony["Exif.Sony2.LensID"] = uint32_t(65535);
        mdtest::MakeJpeg(dir / "sony.jpg", sony);
    }
    std::shared_ptr<ExifMetadata> Table(const char* name) {
        MetadataListPtr list(ReadMetadataFromFile(dir / name, false));
        return GetExifItemList(list.get());
    }
};

struct Expected {
    const char* file;
    int kind;
    const char* label;
    const char* value;
};
constexpr Expected kMakers[] = {
    {"canon.jpg", MAKER_CANON, "Owner Name", "Ada Lovelace"},
    {"nikon.jpg", MAKER_NIKON, "Lens", "NIKON_32546A6A-24243502"},
    {"sony.jpg", MAKER_SONY, "Lens ID", "SONY_65535"},
};

TEST(MakerNoteCodec, BlockFromAFileDecodesAgainWithoutTheFile) {
    MakerFiles files;
    for (const auto& m : kMakers) {
        SCOPED_TRACE(m.file);
        auto exif = files.Table(m.file);
        ASSERT_TRUE(exif);
        std::vector<std::string> labels, values;
        std::vector<std::uint8_t> block;
        std::uint32_t length = 99;
        int kind = 0;
        // A position that is not the note's offset: the caller gets a block
        // that stands on its own.
        ASSERT_TRUE(DecodeMakerNote(exif.get(), 0, &labels, &values, nullptr, &kind, 1, true, 0, &block, &length));
        EXPECT_EQ(kind, m.kind);
        Rows fromFile = ToRows(labels, values);
        EXPECT_EQ(fromFile[m.label], m.value);
        ASSERT_FALSE(block.empty());
        EXPECT_EQ(length, block.size());
        EXPECT_LT(block.size(), 4096u);  // make, model and the note only

        // The stored block, as the catalog hands it back: position 0.
        std::vector<std::string> labels2, values2;
        std::vector<std::uint8_t> again;
        ExifMetadata target;
        ASSERT_EQ(EncodeMakerNote(&target, block.data(), length, "", "", 0, 1, nullptr, &labels2, &values2, &kind, 1,
                                  &again, &length), 1);
        EXPECT_EQ(kind, m.kind);
        EXPECT_EQ(ToRows(labels2, values2), fromFile);
        EXPECT_EQ(again, block);
        // Written into the table: make, model and the note, and it decodes.
        EXPECT_EQ(target.GetMake(), exif->GetMake());
        ASSERT_NE(target.FindItem(kExifMakerNoteTag), nullptr);
        std::vector<std::string> labels3, values3;
        ASSERT_TRUE(DecodeMakerNote(&target, 0, &labels3, &values3, nullptr, &kind, 1, false, 0, nullptr, nullptr));
        EXPECT_EQ(ToRows(labels3, values3), fromFile);

        // The position the note had: its own bytes are enough, no block.
        if (exif->GetMakerNoteOffset() >= 0) {
            block.assign(3, 0);
            labels.clear(), values.clear();
            ASSERT_TRUE(DecodeMakerNote(exif.get(), exif->GetMakerNoteOffset(), &labels, &values, nullptr, &kind, 1,
                                        true, 0, &block, &length));
            EXPECT_TRUE(block.empty());
            EXPECT_EQ(length, 0u);
        }
    }
}

TEST(MakerNoteCodec, NoteBytesAtTheirPositionDecodeLikeTheFile) {
    MakerFiles files;
    for (const auto& m : kMakers) {
        SCOPED_TRACE(m.file);
        auto exif = files.Table(m.file);
        ASSERT_TRUE(exif);
        ASSERT_GE(exif->GetMakerNoteOffset(), 0);
        std::vector<std::string> labels, values;
        int kind;
        ASSERT_TRUE(DecodeMakerNote(exif.get(), 0, &labels, &values, nullptr, &kind, 1, true, 0, nullptr, nullptr));
        Rows fromFile = ToRows(labels, values);

        // A table built in memory (no block): item 37500 at its position.
        ExifMetadata memory(*exif);
        memory.SetRawBlock({});
        labels.clear(), values.clear();
        std::vector<std::uint8_t> block{1};
        ASSERT_TRUE(DecodeMakerNote(&memory, exif->GetMakerNoteOffset(), &labels, &values, nullptr, &kind, 1, true, 1,
                                    &block, nullptr));
        EXPECT_TRUE(block.empty());  // the caller keeps the bytes and the position
        EXPECT_EQ(kind, m.kind);
        EXPECT_EQ(ToRows(labels, values), fromFile);

        // The same bytes handed to the encoder with make and model.
        const ExifMetadataItem* note = exif->FindItem(kExifMakerNoteTag);
        labels.clear(), values.clear();
        ASSERT_EQ(EncodeMakerNote(nullptr, note->GetData(), note->GetLength(), exif->GetMake(), exif->GetModel(),
                                  exif->GetMakerNoteOffset(), 1, nullptr, &labels, &values, &kind, 0, nullptr, nullptr),
                  1);
        EXPECT_EQ(ToRows(labels, values), fromFile);

        // A wrong byte-order word (the stored block's first word is not
        // always one): the order the note decodes in is found anyway.
        labels.clear(), values.clear();
        ASSERT_EQ(EncodeMakerNote(nullptr, note->GetData(), note->GetLength(), exif->GetMake(), exif->GetModel(),
                                  exif->GetMakerNoteOffset(), 0, nullptr, &labels, &values, &kind, 0, nullptr, nullptr),
                  1);
        EXPECT_EQ(ToRows(labels, values), fromFile);
    }
}

// The EXIF block of a list or a table carries the note along: after a merge
// for a rewrite, and after the encoder wrote the note into a table that holds
// other items.
TEST(MakerNoteCodec, NoteSurvivesMergeAndEncodeIntoATable) {
    MakerFiles files;
    MetadataListPtr list(ReadMetadataFromFile(files.dir / "canon.jpg", false));
    auto exif = GetExifItemList(list.get());
    ASSERT_TRUE(exif);
    std::vector<std::string> labels, values;
    std::vector<std::uint8_t> block;
    int kind;
    ASSERT_TRUE(DecodeMakerNote(exif.get(), 0, &labels, &values, nullptr, &kind, 1, true, 0, &block, nullptr));
    const Rows expected = ToRows(labels, values);

    auto decodeBlob = [](const CMetadataList* l) {
        MetadataItemPtr item(l->FindItem(MDK_EXIF));
        ExifMetadata parsed;
        EXPECT_TRUE(item && parsed.Parse(item->GetBytes(), item->GetDataLength()));
        std::vector<std::string> lb, vl;
        int k;
        DecodeMakerNote(&parsed, 0, &lb, &vl, nullptr, &k, 1, true, 0, nullptr, nullptr);
        long long orientation = 0;
        if (auto* o = parsed.FindItem(274)) o->GetInt(&orientation);
        return std::make_pair(ToRows(lb, vl), orientation);
    };

    ExifMetadata change;
    auto* orientation = new ExifMetadataItem(274, TIFF_SHORT);
    orientation->SetShort(6);
    change.Add(orientation);
    MetadataListPtr merged(MergeMetadataForRewrite(list.get(), &change, nullptr, nullptr));
    auto [mergedRows, mergedOrientation] = decodeBlob(merged.get());
    EXPECT_EQ(mergedRows, expected);
    EXPECT_EQ(mergedOrientation, 6);

    auto table = std::make_shared<ExifMetadata>(change);
    labels.clear(), values.clear();
    ASSERT_EQ(EncodeMakerNote(table.get(), block.data(), static_cast<std::uint32_t>(block.size()), "", "", 0, 1, nullptr,
                              &labels, &values, &kind, 0, nullptr, nullptr), 1);
    CMetadataList* holder = new CMetadataList;
    MetadataItemPtr item(new CExifMetadataItem(table));
    holder->AddItem(item.get());
    auto [encodedRows, encodedOrientation] = decodeBlob(holder);
    holder->Release();
    EXPECT_EQ(encodedRows, expected);
    EXPECT_EQ(encodedOrientation, 6);
}

// DNG private data of a Pentax camera hands the note on as "AOC", a zero
// byte and the note with its byte order, at position 4.
TEST(MakerNoteCodec, PrefixedPentaxNote) {
    mdtest::TempDir dir;
    Exiv2::ExifData pentax;
    pentax["Exif.Image.Make"] = "PENTAX Corporation";
    pentax["Exif.Image.Model"] = "PENTAX K10D";
    pentax["Exif.Pentax.Quality"] = uint16_t(2);
    mdtest::MakeJpeg(dir / "p.jpg", pentax);
    MetadataListPtr list(ReadMetadataFromFile(dir / "p.jpg", false));
    auto exif = GetExifItemList(list.get());
    ASSERT_TRUE(exif);
    const ExifMetadataItem* note = exif->FindItem(kExifMakerNoteTag);
    ASSERT_NE(note, nullptr);
    ASSERT_GT(note->GetLength(), 6u);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(note->GetData()), 4), std::string("AOC\0", 4));
    std::vector<std::string> labels, values;
    std::vector<std::uint8_t> block;
    std::uint32_t length = 0;
    int kind = 0;
    // exiv2 lays this note out in the order of the file it is in (here
    // little-endian) whatever its "MM" says: that order is the word to pass.
    ASSERT_EQ(EncodeMakerNote(nullptr, note->GetData(), note->GetLength(), "PENTAX Corporation", "PENTAX K10D", 4, 1,
                              nullptr, &labels, &values, &kind, 1, &block, &length),
              1);
    EXPECT_EQ(kind, MAKER_PENTAX);
    Rows rows = ToRows(labels, values);
    EXPECT_EQ(rows["Image quality"], "Best");
    EXPECT_EQ(rows.count("Offset"), 0u);  // the decoder's own bookkeeping is no row
    EXPECT_EQ(rows.count("Byte Order"), 0u);
    EXPECT_EQ(length, block.size());
    EXPECT_GT(length, 0u);
}

TEST(MakerNoteCodec, BadInputFailsCleanly) {
    MakerFiles files;
    auto canon = files.Table("canon.jpg");
    ASSERT_TRUE(canon);
    const ExifMetadataItem* note = canon->FindItem(kExifMakerNoteTag);
    ASSERT_NE(note, nullptr);
    std::vector<std::string> labels, values;
    std::vector<std::uint8_t> out{1, 2, 3};
    std::uint32_t length = 3;
    int kind = 0;
    const std::uint8_t garbage[] = {'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* what;
        const std::uint8_t* bytes;
        std::uint32_t length;
        const char* make;
        long position;
    };
    const Case cases[] = {
        {"no bytes", nullptr, 0, "Canon", 0},
        {"empty note", note->GetData(), 0, "Canon", 0},
        {"no make", note->GetData(), note->GetLength(), "", 100},
        {"a broken stream", garbage, sizeof garbage, "", 0},
        {"noise as a note", garbage + 4, sizeof garbage - 4, "Canon", 100},
        {"a note cut short", note->GetData(), 5, "Canon", static_cast<long>(canon->GetMakerNoteOffset())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        labels.clear(), values.clear();
        EXPECT_EQ(EncodeMakerNote(nullptr, c.bytes, c.length, c.make, "", c.position, 1, nullptr, &labels, &values,
                                  &kind, 1, &out, &length), 0);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(labels.size(), values.size());
    }
    // A position far beyond any file: the note is placed after the
    // directories. Offsets relative to the TIFF header then read wrong, but a
    // note with its own header (Nikon) decodes in full, and nothing breaks.
    auto nikon = files.Table("nikon.jpg");
    ASSERT_TRUE(nikon);
    const ExifMetadataItem* nikonNote = nikon->FindItem(kExifMakerNoteTag);
    for (long position : {0L, 0x7FFFFFFFL}) {
        labels.clear(), values.clear();
        ASSERT_EQ(EncodeMakerNote(nullptr, nikonNote->GetData(), nikonNote->GetLength(), "NIKON", "", position, 1,
                                  nullptr, &labels, &values, &kind, 0, nullptr, nullptr), 1);
        EXPECT_EQ(ToRows(labels, values)["Quality"], "FINE");
        EXPECT_EQ(kind, MAKER_NIKON);
        labels.clear(), values.clear();
        EncodeMakerNote(nullptr, note->GetData(), note->GetLength(), "Canon", "", position, 1, nullptr, &labels,
                        &values, &kind, 0, nullptr, nullptr);
        EXPECT_EQ(labels.size(), values.size());
    }

    // Tables without a note, or none at all.
    ExifMetadata empty;
    EXPECT_FALSE(DecodeMakerNote(&empty, 0, &labels, &values, nullptr, &kind, 1, true, 0, &out, &length));
    EXPECT_FALSE(DecodeMakerNote(nullptr, 0, &labels, &values, nullptr, &kind, 1, true, 0, &out, &length));
    EXPECT_EQ(kind, MAKER_NONE);
}

TEST(MakerNoteCodec, LabelsComeFromOnePlace) {
    EXPECT_EQ(MakerNoteLabelText("Exif.Canon.OwnerName", "Owner Name", nullptr), "Owner Name");
    EXPECT_EQ(MakerNoteLabelText("Exif.Sony2.0x2044", "", nullptr), "0x2044");
}

}  // namespace
