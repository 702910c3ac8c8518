// The key tables: lookups by source kind with their fall-through, the two
// makers'-note rows of one EXIF key, the IPTC rows filled from two datasets,
// and the makers'-note label tables.
#include "metadata/assets/tag_correspondence.h"

#include <gtest/gtest.h>

namespace {

TEST(TagCorrespondence, KeysReachTheirCatalogTags) {
    SortTagCorrespondenceIndexes();
    struct Case {
        int kind;
        std::uint32_t key;
        int tag;  // -1: not found
    };
    const Case cases[] = {
        {TCK_EXIF, 37500, 103},               // the block row, never the text row 102
        {TCK_EXIF, 36867, 88},                // date taken
        {TCK_EXIF, 5, 56},                    // EXIF looks in its own table only
        {TCK_EXIF, 45058, 147},               // GPS latitude
        {TCK_EXIF, IptcKey(2, 120), -1},
        {TCK_MEDIA, 61440, 177},
        {TCK_MEDIA, 61713, 200},
        {TCK_MEDIA, IptcKey(2, 120), 514},    // media falls through to IPTC
        {TCK_MEDIA, 4, 17},                   // ... and to the own keys
        {TCK_IPTC, IptcKey(2, 25), 496},
        {TCK_IPTC, IptcKey(99, 10), 527},
        {TCK_IPTC, 5, 21},                    // IPTC falls through to own keys
        {TCK_IPTC, 61440, -1},                // but never to media
        {TCK_OWN, 17, 34},
        {TCK_OWN, 12, -1},                    // GPS-exists flags reach no field
        {TCK_OWN, 13, -1},
        {TCK_OWN, IptcKey(2, 120), -1},
        {7, 1, -1},
        {-1, 1, -1},
    };
    for (const Case& c : cases) {
        int tag = 12345;
        EXPECT_EQ(c.tag >= 0 ? 1 : 0, GetCatalogTagForSourceKey(c.kind, c.key, &tag)) << c.kind << "/" << c.key;
        EXPECT_EQ(c.tag, tag) << c.kind << "/" << c.key;
    }
}

TEST(TagCorrespondence, EveryKeyedRowIsFoundByItsKey) {
    for (const TagCorrespondence& row : ExifCorrespondenceRows()) {
        int tag = -1;
        ASSERT_TRUE(GetCatalogTagForSourceKey(TCK_EXIF, row.sourceKey, &tag));
        EXPECT_EQ(row.catalogTag == 102 ? 103 : row.catalogTag, tag);
    }
    for (const TagCorrespondence& row : IptcCorrespondenceRows()) {
        int tag = -1;
        if (row.sourceKey == 0) {
            // Release and creation dates come from two datasets each.
            EXPECT_TRUE(row.catalogTag == 497 || row.catalogTag == 499);
            continue;
        }
        ASSERT_TRUE(GetCatalogTagForSourceKey(TCK_IPTC, row.sourceKey, &tag));
        EXPECT_EQ(row.catalogTag, tag);
        EXPECT_NE(497, tag);
        EXPECT_NE(499, tag);
    }
}

TEST(TagCorrespondence, MakerNoteTablesCoverTheirTagsInOrder) {
    int next = 201;
    for (int kind = 13; kind <= 23; ++kind)
        for (const TagCorrespondence& row : MakerNoteRows(kind)) EXPECT_EQ(next++, row.catalogTag);
    EXPECT_EQ(487, next);

    int tag = 77;
    EXPECT_EQ(0, FindMakerNoteTag(12, "Lens Type", &tag));
    EXPECT_EQ(0, FindMakerNoteTag(24, "Lens Type", &tag));
    // Rows whose label has no text never match an empty label.
    EXPECT_EQ(0, FindMakerNoteTag(13, "", &tag));
    EXPECT_EQ(77, tag);
}

}  // namespace
