// The id-keyed collection: insertion order, refused repeats, ownership,
// replacement, iteration, the name-and-id map of field-set fields, and the
// records' debug texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalog/engine/collection_class.h"
#include "catalog/engine/db_field_set_field_map.h"
#include "catalog/engine/db_record_classes.h"
#include "catalog/engine/db_record_debug.h"

namespace cat::test {
namespace {

// Counts its live instances, so a test sees what a collection destroyed.
struct Tracked {
    explicit Tracked(int v, int* live) : value(v), alive(live) { ++*alive; }
    virtual ~Tracked() { --*alive; }
    int value;
    int* alive;
};

TEST(CollectionClassTest, IteratesInInsertionOrderAndRefusesARepeatedKey) {
    int live = 0;
    {
        CollectionClass<Tracked> c;
        EXPECT_EQ(nullptr, c.First());
        for (int id : {5, 2, 9}) EXPECT_TRUE(c.Add(id, new Tracked(id * 10, &live)));
        std::vector<int> seen;
        for (Tracked* t = c.First(); t; t = c.Next()) seen.push_back(t->value);
        EXPECT_EQ((std::vector<int>{50, 20, 90}), seen);
        EXPECT_EQ(nullptr, c.Next());  // stays past the end
        EXPECT_EQ(20, c.Find(2)->value);
        EXPECT_EQ(nullptr, c.Lookup(3));

        // A repeated key: refused, nothing changed, the caller keeps the item.
        Tracked* again = new Tracked(-1, &live);
        EXPECT_FALSE(c.Add(5, again));
        EXPECT_EQ(3u, c.Count());
        EXPECT_EQ(50, c.Find(5)->value);
        delete again;
        // The owning form answers codes and frees what it refuses.
        EXPECT_EQ(DB_DUPLICATE_KEY, c.Add(5, std::make_unique<Tracked>(-2, &live)));
        EXPECT_EQ(DB_BAD_ARGUMENT, c.Add(7, std::unique_ptr<Tracked>()));
        EXPECT_EQ(3, live);

        EXPECT_TRUE(c.Remove(2));
        EXPECT_EQ(2, live);
        EXPECT_EQ((std::vector<std::int64_t>{5, 9}), c.Ids());
        c.RemoveAll();
        EXPECT_EQ(0, live);
        EXPECT_EQ(0u, c.Count());
        EXPECT_TRUE(c.Add(5, new Tracked(1, &live)));
    }
    EXPECT_EQ(0, live);  // the destructor frees what is left
}

TEST(CollectionClassTest, OwnershipAndReplacementFollowTheFlags) {
    struct Case {
        bool owns;
        bool replace;
        int liveAfterReplace;  // instances alive after a second Add of key 1
        int valueOfKey1;
        std::size_t count;
        int liveAfterRemoveAll;
    };
    const Case cases[] = {
        {true, false, 2, 1, 1, 1},   // refused; the second stays the caller's
        {true, true, 1, 2, 1, 0},    // the old item is replaced and destroyed
        {false, false, 2, 1, 1, 2},  // a non-owning collection never destroys
        {false, true, 2, 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "owns " << c.owns << " replace " << c.replace);
        int live = 0;
        auto* first = new Tracked(1, &live);
        auto* second = new Tracked(2, &live);
        {
            CollectionClassBase<std::int64_t, Tracked> coll(c.owns);
            coll.SetReplace(c.replace);
            ASSERT_TRUE(coll.Add(1, first));
            EXPECT_EQ(c.replace, coll.Add(1, second));
            EXPECT_EQ(c.liveAfterReplace, live);
            EXPECT_EQ(c.valueOfKey1, coll.Find(1)->value);
            EXPECT_EQ(c.count, coll.Count());
            EXPECT_EQ(c.valueOfKey1, coll.First()->value);
            coll.RemoveAll();
            EXPECT_EQ(c.liveAfterRemoveAll, live);
        }
        // Whatever the collection did not take or not own is ours to free.
        if (!c.replace || !c.owns) delete second;
        if (!c.owns) delete first;
        EXPECT_EQ(0, live);
    }
}

TEST(CollectionClassTest, TextKeysCompareCaseSensitivelyAndMovesHandItemsOver) {
    int live = 0;
    CollectionClassBase<std::string, Tracked> byName;
    EXPECT_TRUE(byName.Add("Rating", new Tracked(1, &live)));
    EXPECT_TRUE(byName.Add("rating", new Tracked(2, &live)));
    EXPECT_EQ(2, byName.Find("rating")->value);
    CollectionClassBase<std::string, Tracked> moved(std::move(byName));
    EXPECT_EQ(0u, byName.Count());
    EXPECT_EQ(2u, moved.Count());
    EXPECT_EQ(2, live);
    moved.RemoveAll();
    EXPECT_EQ(0, live);
}

CDBFieldSetFieldRec* Field(std::int64_t id, const std::string& name) {
    auto* r = new CDBFieldSetFieldRec;
    r->FLD_SET_ID = id;
    r->DISP_NAME = name;
    return r;
}

TEST(CollectionClassTest, FieldMapFindsByNameAndIdAndTakesARecordOnlyWhole) {
    CDBFieldSetFieldRecStrMap map;
    ASSERT_TRUE(map.Add("Caption", Field(7, "Caption")));
    ASSERT_TRUE(map.Add("Author", Field(8, "Author")));
    EXPECT_EQ(map.Find("Caption"), map.FindByID(7));
    EXPECT_EQ(nullptr, map.FindByID(9));

    // A name already there, or an id already there: refused as a whole, and
    // neither index points at the refused record.
    std::unique_ptr<CDBFieldSetFieldRec> sameName(Field(9, "Caption"));
    EXPECT_FALSE(map.Add("Caption", sameName.get()));
    EXPECT_EQ(nullptr, map.FindByID(9));
    std::unique_ptr<CDBFieldSetFieldRec> sameId(Field(8, "Writer"));
    EXPECT_FALSE(map.Add("Writer", sameId.get()));
    EXPECT_EQ(nullptr, map.Find("Writer"));
    EXPECT_EQ("Author", map.FindByID(8)->DISP_NAME);
    EXPECT_EQ(2u, map.Count());

    map.RemoveAll();
    EXPECT_EQ(nullptr, map.Find("Caption"));
    EXPECT_EQ(nullptr, map.FindByID(7));
}

}  // namespace
}  // namespace cat::test


namespace cat::test {
namespace {

TEST(RecordDebugTextTest, FreshRecordsShowTheirUnsetFlagsAndAZeroTime) {
    struct Case {
        std::string text;
        std::vector<std::string> parts;
    };
    CDBFieldSetFieldRec field;
    field.FLD_SET_ID = 42;
    field.FS_TABL_ID = -1;
    field.COL_NAME = "CAPTION";
    CDBLookupListRec list;
    list.NAME = "Rating";
    CDBFieldSetTableRec set;
    set.FS_TABL_ID = 3;
    set.NAME = "AssetExif";
    set.TS = JoinTimestamp(DateParts{2024, 2, 29, 13, 5, 9, 7});
    const Case cases[] = {
        {GetDebugString(field),
         {"FSFID     42, ", "FSTableID     -1, ", "ColName      CAPTION, ", "TS 00000000 00:00:00.000, ",
          "Indexed -1, FullText -1"}},
        {GetDebugString(list), {"LLID      0, ", "Name                       Rating, ", "Hidden -1, Auto -1"}},
        {GetDebugString(set), {"TableID    3, TS 20240229 13:05:09.007, TableName    AssetExif"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (const std::string& part : c.parts) EXPECT_NE(std::string::npos, c.text.find(part)) << part;
    }
}

}  // namespace
}  // namespace cat::test

namespace cat::test {
namespace {

TEST(RecordClassesTest, ByteBlocksAreCopiedOrTakenOverAndFreedOnRequest) {
    CDBPersonThumbRec thumb;
    const unsigned char bytes[] = {1, 2, 3};
    thumb.SetData(bytes, 3);
    ASSERT_EQ(3, thumb.THUMBNAIL.Size());
    EXPECT_NE(bytes, thumb.THUMBNAIL.Data());  // a copy
    struct Case {
        const void* data;
        int length;
    };
    for (const Case& c : {Case{bytes, 0}, Case{nullptr, 3}, Case{bytes, -5}}) {
        thumb.SetData(c.data, c.length);
        EXPECT_EQ(0, thumb.THUMBNAIL.Size());
        EXPECT_EQ(nullptr, thumb.THUMBNAIL.Data());
    }

    CDBFaceDescriptorRec face;
    std::vector<unsigned char> block{9, 8, 7, 6};
    const unsigned char* raw = block.data();
    face.SetData(std::move(block), false);
    EXPECT_EQ(raw, face.DESCRIPTOR.Data());  // taken over, not copied
    EXPECT_EQ(4, face.DESCRIPTOR.Size());
    std::vector<unsigned char> other{5};
    face.SetData(std::move(other), true);
    EXPECT_EQ(1, face.DESCRIPTOR.Size());
    face.DESCRIPTOR.FreeData();
    EXPECT_EQ(0, face.DESCRIPTOR.Size());
}

TEST(RecordClassesTest, ACollectionQueryAssignmentKeepsItsOwnTimeStamp) {
    CDBCollectionQueryRec from;
    from.ID = 4;
    from.COL_ID = 9;
    from.SetFieldID(123);
    from.Operator = 2;
    from.Value = "sunset";
    from.Value1 = 111;
    from.Value2 = 222;
    from.TS = 5000;
    CDBCollectionQueryRec to;
    to.TS = 7000;
    to.Assign(from);
    EXPECT_EQ(4, to.ID);
    EXPECT_EQ(9, to.COL_ID);
    EXPECT_EQ("123", to.Field);
    EXPECT_EQ(2, to.Operator);
    EXPECT_EQ("sunset", to.Value);
    EXPECT_EQ(111u, to.Value1);
    EXPECT_EQ(222u, to.Value2);
    EXPECT_EQ(7000u, to.TS);

    // From a plain phrase only the phrase is taken.
    CDBQueryPhraseRec phrase;
    phrase.Value = "dawn";
    to.Assign(phrase);
    EXPECT_EQ("dawn", to.Value);
    EXPECT_EQ(4, to.ID);
    EXPECT_EQ("CDBAssetTypeRec debug string not implemented yet", GetDebugString(CDBAssetTypeRec{}));
}

TEST(RecordClassesTest, FreshRecordsStartAsTheirTablesExpect) {
    const CDBConfigRec config;
    EXPECT_EQ(120, config.BKUP_N_DYS);
    EXPECT_LE(TimestampNow() - config.BKUP_N_DT, 10'000'000ull * 60);  // made just now
    const CDBLookupListRec list;
    EXPECT_EQ(-1, list.IS_KEY_HD);
    EXPECT_EQ(-1, list.IS_KEY_AT);
    const CDBFieldSetFieldRec field;
    EXPECT_EQ(255, field.IS_INDEXED);
    EXPECT_EQ(255, field.IS_FULLTXT);
}

}  // namespace
}  // namespace cat::test
