// The tag table of a real catalog: the group tree, the default view fields,
// binding to the catalog's field set (with the up-to-date column that lost
// its client number), lookup lists, names and the tag predicates.
#include "metadata/assets/metadata_handler.h"

#include <algorithm>

#include "catalog/access/catalog_access.h"
#include "catalog/datamanager/tests/data_manager_fixture.h"
#include "catalog/request/db_protocols.h"
#include "core/util/build_features.h"

namespace cat::test {
namespace {

class MetadataHandlerTest : public DataManagerTest {
protected:
    void SetUp() override {
        DataManagerTest::SetUp();
        RegisterMetadataHandler();
        ASSERT_EQ(1, Make().ConnectCatalog());
        gate = dm->GetCatalogAccess();
        h = handler();
        ASSERT_NE(nullptr, h);
        ASSERT_TRUE(h->IsLoaded());
    }
    CMetadataHandler* handler(int reload = 0) { return dynamic_cast<CMetadataHandler*>(dm->GetMetadataHandler(reload)); }
    std::vector<int> groupTags(int group) {
        MetadataGroupInfo* groups = nullptr;
        int n = 0;
        h->GetGroups(&groups, &n);
        return groups[group].tags;
    }
    CDBFieldSetFieldRec field(const std::string& column) {
        CDBFieldSetFieldRec* fields = nullptr;
        std::int64_t n = 0;
        gate->GetFieldSetFieldList(&fields, &n);
        std::unique_ptr<CDBFieldSetFieldRec[]> owned(fields);
        for (std::int64_t i = 0; i < n; ++i)
            if (owned[i].COL_NAME == column) return owned[i];
        return {};
    }

    CCatalogAccess* gate = nullptr;
    CMetadataHandler* h = nullptr;
};

std::vector<int> range(int first, int last) {
    std::vector<int> v;
    for (int t = first; t <= last; ++t) v.push_back(t);
    return v;
}

TEST_F(MetadataHandlerTest, GroupsHoldTheirTagsInDisplayOrder) {
    std::vector<int> camera = {60, 61, 75, 76, 77, 79};
    for (int t : range(81, 86)) camera.push_back(t);
    for (int t : {95, 97, 98, 100, 101, 128, 130, 131, 133, 134, 135, 137}) camera.push_back(t);
    for (int t : range(139, 144)) camera.push_back(t);
    camera.insert(camera.end(), {488, 489});
    std::vector<int> other = {63, 64, 65, 69, 70, 71, 72, 73, 78, 80, 87, 90, 91, 92, 93, 94, 96, 99, 102, 103};
    for (int t : range(105, 127)) other.push_back(t);
    other.insert(other.end(), {129, 132, 136, 138, 145});
    struct Case {
        int group;
        std::vector<int> tags;
    };
    const Case cases[] = {
        {1, range(4, 16)},
        {2, {18, 35, 19, 20, 17, 21, 22, 23, 24, 25, 29, 30, 36, 34, 37, 38, 39, 40, 41, 42, 43, 26, 44, 27, 28, 31, 32,
             33}},
        {3, {50, 47, 45, 48, 46, 49, 51, 52, 53, 54}},
        {5, range(177, 200)},
        {6, {}},
        {7, camera},
        {8, {55, 56, 57, 58, 59, 62, 66, 67, 68, 74, 88, 89, 104}},
        {9, range(146, 176)},
        {10, {}},
        {11, {}},
        {12, other},
        {13, range(201, 224)},
        {23, range(461, 486)},
        {25, {490, 493, 494, 496, 510, 514, 515, 517}},
        {29, {491, 492, 495, 497, 498, 500, 501, 509, 511, 512}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.tags, groupTags(c.group)) << "group " << c.group;

    MetadataGroupInfo* groups = nullptr;
    int n = 0;
    h->GetGroups(&groups, &n);
    ASSERT_EQ(30, n);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 24}), groups[0].childGroups);
    EXPECT_EQ(range(6, 23), groups[4].childGroups);
    EXPECT_EQ(range(25, 29), groups[24].childGroups);
    EXPECT_EQ(-1, groups[0].parent);
    EXPECT_EQ(4, groups[17].parent);
    for (int tag : {0, 1, 2, 3, 487}) EXPECT_EQ(-1, h->GetTagEntry(tag)->group) << tag;
    for (int tag = 0; tag < kMetadataTagCount; ++tag) ASSERT_NE(nullptr, h->GetTagInfo(tag)) << tag;
}

TEST_F(MetadataHandlerTest, DefaultViewFields) {
    std::vector<ColumnInfo> columns;
    h->GetDefaultColumns(columns);
    std::stable_sort(columns.begin(), columns.end(),
                     [](const ColumnInfo& a, const ColumnInfo& b) { return a.count < b.count; });
    std::vector<int> tags;
    for (const ColumnInfo& c : columns) tags.push_back(c.GetTag());
    EXPECT_EQ((std::vector<int>{4, 9, 49, 88, 10, 52, 19, 21, 24}), tags);

    std::vector<CTilesInfo> tips, tiles, thumbs;
    h->GetDefaultInfoTipFields(tips);
    h->GetDefaultTilesFields(tiles);
    h->GetDefaultThumbsFields(thumbs);
    tags.clear();
    for (const CTilesInfo& c : tips) {
        tags.push_back(c.tag);
        EXPECT_EQ(1, c.count);
    }
    EXPECT_EQ((std::vector<int>{4, 6, 9, 54, 88}), tags);
    EXPECT_TRUE(tiles.empty());
    EXPECT_TRUE(thumbs.empty());

    std::vector<std::int32_t> parts;
    EXPECT_EQ(1, CMetadataHandler::GetComponentTags(9, parts));
    EXPECT_EQ((std::vector<std::int32_t>{8}), parts);
    EXPECT_EQ(1, CMetadataHandler::GetComponentTags(52, parts));
    EXPECT_EQ((std::vector<std::int32_t>{8, 47, 50, 45, 48}), parts);
    EXPECT_EQ(0, CMetadataHandler::GetComponentTags(8, parts));
    EXPECT_EQ(5u, parts.size());
}

TEST_F(MetadataHandlerTest, TagsBindToTheCatalogFieldSet) {
    const CDBFieldSetFieldRec rating = field("RATING");
    ASSERT_NE(0, rating.FLD_SET_ID);
    std::int64_t id = -1;
    ASSERT_TRUE(h->GetTagFieldSetFieldID(21, id));
    EXPECT_EQ(rating.FLD_SET_ID, id);
    METADATA_TAG tag = -1;
    ASSERT_EQ(1, h->GetTagForFieldSetFieldID(&rating.FLD_SET_ID, &tag));
    EXPECT_EQ(21, tag);
    EXPECT_EQ(rating.DATA_TYPE, h->GetTagKind(21));
    // A date column makes the tag a date.
    EXPECT_EQ(MFT_DATE, h->GetTagKind(18));
    EXPECT_EQ(MVC_DATE, h->GetTagInfo(18)->GetValueClass());
    // The image types come from the catalog's lookup list.
    std::int64_t list = 0;
    ASSERT_TRUE(h->GetTagLookupListID(49, list));
    EXPECT_NE(0, list);
    EXPECT_TRUE(h->GetTagInfo(49)->HasLookupList());
    // The data manager answers through the handler.
    std::int64_t viaDm = -1;
    ASSERT_TRUE(dm->GetTagFieldSetFieldID(21, viaDm));
    EXPECT_EQ(rating.FLD_SET_ID, viaDm);
}

TEST_F(MetadataHandlerTest, UpToDateColumnWithoutItsClientNumberTakesItBack) {
    CDBFieldSetFieldRec upToDate = field("QELDBUPOFF");
    ASSERT_NE(0, upToDate.FLD_SET_ID);
    ASSERT_EQ(REQUEST_SUCCESS, gate->UpdateClientID(&upToDate, 0));
    ASSERT_EQ(0, field("QELDBUPOFF").CLIENT_ID);

    h = handler(1);
    ASSERT_NE(nullptr, h);
    std::int64_t id = 0;
    ASSERT_TRUE(h->GetTagFieldSetFieldID(26, id));
    EXPECT_EQ(upToDate.FLD_SET_ID, id);
    EXPECT_EQ(26, field("QELDBUPOFF").CLIENT_ID);
}

TEST_F(MetadataHandlerTest, LookupListItemsReachTheCatalogAndTheCache) {
    CDBLookupListItemRec added;
    // The image types list is kind 8: the catalog takes the item, the cache
    // only through its reload.
    EXPECT_EQ(0, h->AddLookupListItem(49, "Test format", &added));
    EXPECT_NE(0, added.LLITEM_ID);
    EXPECT_EQ(0, h->AddLookupListItem(49, "x", nullptr));

    CDBLookupListItemRec found;
    ASSERT_EQ(1, h->FindLookupListItem(49, "Test format", &found));
    EXPECT_EQ(added.LLITEM_ID, found.LLITEM_ID);
    EXPECT_EQ(0, h->FindLookupListItem(49, "test format", &found));  // case counts

    EXPECT_EQ(1, h->RenameLookupListItem(added.LLITEM_ID, "Renamed"));
    ASSERT_EQ(1, h->FindLookupListItem(49, "Renamed", &found));
    EXPECT_EQ(1, h->RenameLookupListItem(987654321, "Nothing"));  // success whatever the catalog says

    EXPECT_EQ(1, h->DeleteLookupListItem(added.LLITEM_ID));
    EXPECT_EQ(0, h->FindLookupListItem(49, "Renamed", &found));

    const cat::CDBLookupListItemRec* item = nullptr;
    EXPECT_FALSE(h->FindImageTypeItemByID(added.LLITEM_ID, &item));
    EXPECT_EQ(nullptr, item);
}

TEST_F(MetadataHandlerTest, TagsAreFoundByTheirDisplayNames) {
    std::string group, name;
    h->GetGroupDisplayName(7, group);
    h->GetTagDisplayName(60, name);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(60, h->FindTagByDisplayName(group, name));
    EXPECT_EQ(-1, h->FindTagByDisplayName("", name));
    // Tags outside the group tree are never found.
    for (int tag : {0, 1, 2, 3, 487}) {
        h->GetTagDisplayName(tag, name);
        EXPECT_EQ(-1, h->FindTagByDisplayName("", name)) << tag;
    }
}

TEST_F(MetadataHandlerTest, UnreadableFieldSetLeavesEveryTagUnbound) {
    // A catalog folder that is not there: the field-set request fails.
    CCatalogAccess missing(nullptr, dir.file("no such catalog"));
    CMetadataHandler lone(nullptr);
    ASSERT_TRUE(lone.Build(missing));
    EXPECT_TRUE(lone.IsLoaded());
    std::int64_t id = -1;
    for (int tag : {0, 21, 49, 527}) {
        ASSERT_TRUE(lone.GetTagFieldSetFieldID(tag, id));
        EXPECT_EQ(0, id);
    }
    const std::int64_t zero = 0;
    METADATA_TAG tag = -1;
    ASSERT_EQ(1, lone.GetTagForFieldSetFieldID(&zero, &tag));
    EXPECT_EQ(527, tag);
}

TEST(MetadataTagPredicates, AnswerByRange) {
    const bool embedPending = IsFeatureEnabled(117) != 0;
    struct Case {
        bool (*predicate)(int);
        int value;
        bool expected;
    };
    const Case cases[] = {
        {IsDatabasePageTag, 16, false}, {IsDatabasePageTag, 17, true},   {IsDatabasePageTag, 43, true},
        {IsDatabasePageTag, 44, embedPending},
        {IsExifPageTag, 54, false},     {IsExifPageTag, 176, true},      {IsExifPageTag, 177, false},
        {IsExifPageTag, 489, true},     {IsExifPageTag, 490, false},     {IsIptcPageTag, 527, true},
        {IsFileEntryTag, 9, false},     {IsFileEntryTag, 14, true},      {IsComputedFileTag, 7, true},
        {IsNonColumnTag, 8, false},     {IsNonColumnTag, 54, true},      {IsExifBranchGroup, 5, false},
        {IsExifBranchGroup, 23, true},  {IsMakerNoteGroup, 12, false},   {IsIptcBranchGroup, 24, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.predicate(c.value)) << c.value;

    const std::pair<int, int> lens[] = {{215, 488}, {412, 489}, {451, 487}, {430, 143}, {214, -1}};
    for (const auto& [tag, lensTag] : lens) EXPECT_EQ(lensTag, GetLensTagForMakerNoteTag(tag)) << tag;
}

}  // namespace
}  // namespace cat::test
