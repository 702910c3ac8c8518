// The queries of the catalog interfaces that stand on the organising tables:
// whether assets are in categories, keywords or persons, the assets a merge
// left for rescanning, with their field values carried over.
#include <gtest/gtest.h>

#include "catalog/api/db_field_set_interface.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_face_tables.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tests/organising_fixture.h"

namespace cat::test {
namespace {

class OrganisingQueriesTest : public OrganisingTest {};

TEST_F(OrganisingQueriesTest, AssetsAreFoundInGroupsAndTheGroupsBelowThem) {
    int created = 0;
    std::int64_t europe = 0, paris = 0, birds = 0, animals = 0;
    ASSERT_EQ(DB_OK, T()->CategoryTable()->FindOrCreatePath("Places\\Europe", true, 0, created, europe));
    ASSERT_EQ(DB_OK, T()->CategoryTable()->FindOrCreatePath("Places\\Europe\\Paris", true, 0, created, paris));
    ASSERT_EQ(DB_OK, T()->KeywordTable()->FindOrCreatePath("Animals", true, created, animals));
    ASSERT_EQ(DB_OK, T()->KeywordTable()->FindOrCreatePath("Animals\\Birds", true, created, birds));
    ASSERT_EQ(DB_OK, T()->JoinCategoryAssetTable()->AddRecords(paris, &assets[0], 1));
    ASSERT_EQ(DB_OK, T()->JoinCategoryAssetTable()->AddRecords(europe, &assets[1], 1));
    ASSERT_EQ(DB_OK, T()->JoinKeywordAssetTable()->AddRecords(birds, &assets[2], 1));

    CDBQueryInterface* q = conn.GetQueryInterface();
    const CDBIDVector ids = {assets[0], assets[1], assets[2]};
    struct Case {
        bool keywords;
        CDBIDVector groups;
        std::vector<int> expect;
    };
    const Case cases[] = {
        {false, {paris}, {1, 0, 0}},
        {false, {europe}, {1, 1, 0}},  // Paris lies below Europe
        {false, {9999}, {0, 0, 0}},
        {true, {animals}, {0, 0, 1}},
        {true, {birds, animals}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        std::vector<int> flags(ids.size(), -1);
        const int rc = c.keywords ? q->AreAssetsInKeywords(ids, &flags, c.groups, 0)
                                  : q->AreAssetsInCategories(ids, &flags, c.groups, 0);
        ASSERT_EQ(DB_OK, rc);
        EXPECT_EQ(c.expect, flags) << c.keywords << " " << c.groups[0];
    }
    std::vector<int> tooShort(2);
    EXPECT_EQ(DB_BAD_ARGUMENT, q->AreAssetsInKeywords(ids, &tooShort, {birds}, 0));
    std::vector<int> none;
    EXPECT_EQ(DB_BAD_ARGUMENT, q->AreAssetsInKeywords({}, &none, {birds}, 0));
}

TEST_F(OrganisingQueriesTest, AssetsShowPersonsThroughNamedOrDrawnFaces) {
    CDBPersonRec ann, bob;
    ann.NAME = "Ann";
    bob.NAME = "Bob";
    ASSERT_EQ(DB_OK, T()->PersonTable()->AddRecord(ann));
    ASSERT_EQ(DB_OK, T()->PersonTable()->AddRecord(bob));
    CDBFaceDescriptorRec d;
    ASSERT_EQ(DB_OK, T()->FaceDescriptorTable()->AddRecord(d));
    CDBFaceRec detected, drawn;
    detected.ASSET_ID = assets[0];
    detected.DESC_ID = d.DESC_ID;
    drawn.ASSET_ID = assets[1];
    drawn.ISMANUAL = 1;
    ASSERT_EQ(DB_OK, T()->FaceTable()->AddRecord(detected));
    ASSERT_EQ(DB_OK, T()->FaceTable()->AddRecord(drawn));
    CDBRecognizedPersonRec named;
    named.DESC_ID = d.DESC_ID;
    named.PERSON_ID = ann.PERSON_ID;
    ASSERT_EQ(DB_OK, T()->RecognizedPersonTable()->AddRecord(named));
    CDBManualFacePersonRec link;
    link.FACE_ID = drawn.FACE_ID;
    link.PERSON_ID = bob.PERSON_ID;
    ASSERT_EQ(DB_OK, T()->ManualFacePersonTable()->AddRecord(link));

    const CDBIDVector ids = {assets[0], assets[1], assets[2]};
    std::vector<int> flags(3);
    ASSERT_EQ(DB_OK, conn.GetQueryInterface()->AreAssetsInPersons(ids, &flags, {ann.PERSON_ID}, 0));
    EXPECT_EQ((std::vector<int>{1, 0, 0}), flags);
    ASSERT_EQ(DB_OK, conn.GetQueryInterface()->AreAssetsInPersons(ids, &flags, {ann.PERSON_ID, bob.PERSON_ID}, 0));
    EXPECT_EQ((std::vector<int>{1, 1, 0}), flags);
}

TEST_F(OrganisingQueriesTest, MergedAssetsBringTheirValuesAndWaitForARescan) {
    CDBTableManager* o = Other();
    // A value of a field kept in a metadata table, and an image type.
    CDBFieldSetFieldRec field;
    ASSERT_EQ(DB_OK, o->FieldSetFieldTable()->FindFieldByID(16, field));  // the rating field of every catalog
    CDBAssetRec theirs;
    theirs.ASSET_ID = otherAssets[0];
    theirs.IMAGE_TYPE = 7;
    theirs.RATING = 4;
    theirs.FieldMask = (1ull << 21) | (1ull << 25);
    ASSERT_EQ(DB_OK, o->AssetTable()->UpdateRecord(theirs, false));

    T()->LookupListItemTable()->ImportIDMap = {{7, 7}};
    MergeAssetsFromOther(4);

    std::unique_ptr<CDBIDVector> rescan;
    ASSERT_EQ(DB_OK, conn.GetQueryInterface()->GetReScanVector(&rescan));
    ASSERT_TRUE(rescan);
    const std::int64_t mine = T()->AssetTable()->MappedID(otherAssets[0]);
    EXPECT_EQ((CDBIDVector{mine}), *rescan);  // only the one with an image type
    ASSERT_EQ(DB_OK, conn.GetQueryInterface()->GetReScanVector(&rescan));
    EXPECT_FALSE(rescan);
    CDBAssetRec back;
    ASSERT_EQ(DB_OK, T()->AssetTable()->GetAssetInfo(mine, (1ull << 21) | (1ull << 25), back));
    EXPECT_EQ(7, back.IMAGE_TYPE);
    EXPECT_EQ(4, back.RATING);

    // Merged again: matched and rewritten, not added a second time.
    theirs.RATING = 2;
    theirs.FieldMask = 1ull << 25;
    ASSERT_EQ(DB_OK, o->AssetTable()->UpdateRecord(theirs, false));
    ASSERT_EQ(DB_OK, T()->AssetTable()->MergeFrom(*o->AssetTable(), 0, nullptr));
    EXPECT_EQ(mine, T()->AssetTable()->MappedID(otherAssets[0]));
    ASSERT_EQ(DB_OK, T()->AssetTable()->GetAssetInfo(mine, 1ull << 25, back));
    EXPECT_EQ(2, back.RATING);
}

}  // namespace
}  // namespace cat::test
