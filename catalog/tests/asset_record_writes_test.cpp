// Asset record writes: which mask bits each write stores and how, the stamps
// of an add, the change notices, updates by folder and name, moves, direct
// appends and the field values and words that ride along.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalog/api/db_field_set_interface.h"
#include "catalog/engine/db_field_value.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_asset_columns.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tables/db_sub_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

using asset_columns::Column;
using asset_columns::Kind;

// Every column a read can hold, without the membership bits (no join tables).
constexpr std::uint64_t kReadAll = ~(AssetMask::MEMBERSHIP | AssetMask::ANNOTATED | AssetMask::REMOVABLE |
                                     AssetMask::FOLDER_PATH | AssetMask::HAS_KEYWORDS | AssetMask::IN_COLLECTION);

CDBTimestamp Day(int d) { return JoinTimestamp(DateParts{2021, 3, d, 10, 20, 30, 400}); }

class AssetWritesTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        tm = conn.Core()->TableManager();
        assets = tm->AssetTable();
        folder = AddRoot();
        CDBFolderRec sub;
        sub.NAME = "Other";
        sub.FOLD_RT_ID = rootId;
        ASSERT_EQ(DB_OK, tm->FolderTable()->AddFolder(folder, sub));
        otherFolder = sub.FOLDER_ID;
        CDBFileTypeRec type;
        type.NAME = "Other type";
        ASSERT_EQ(DB_OK, tm->FileTypeTable()->AddRecord(type));
        otherType = type.FILE_TP_ID;
        DrainUpdateNotifications();
    }
    CDBAssetRec Read(std::int64_t id, std::uint64_t mask = kReadAll) {
        CDBAssetRec r;
        EXPECT_EQ(DB_OK, assets->GetAssetInfo(id, mask, r)) << id;
        return r;
    }
    // Puts a value in the record's member of the column that differs from
    // what a fresh add stores there.
    void Mark(CDBAssetRec& r, const Column& c) {
        switch (c.kind) {
            case Kind::Id:
                r.*std::get<asset_columns::IdMember>(c.member) =
                    c.bit == 1 ? otherFolder : c.bit == 0 ? otherType : 7000000123LL;
                break;
            case Kind::Size: r.*std::get<asset_columns::IdMember>(c.member) = 5000000000LL; break;
            case Kind::Int: r.*std::get<asset_columns::IntMember>(c.member) = 42; break;
            case Kind::Flag:
            case Kind::Tagged: r.*std::get<asset_columns::IntMember>(c.member) = 1; break;
            case Kind::Time: r.*std::get<asset_columns::TimeMember>(c.member) = Day(9); break;
            case Kind::Text: r.*std::get<asset_columns::TextMember>(c.member) = "renamed" + std::to_string(seq) + ".jpg"; break;
            case Kind::Memo: r.*std::get<asset_columns::TextMember>(c.member) = "memo text"; break;
        }
    }
    bool Holds(const CDBAssetRec& r, const Column& c) {
        CDBAssetRec marked;
        Mark(marked, c);
        switch (c.kind) {
            case Kind::Id:
            case Kind::Size:
                return r.*std::get<asset_columns::IdMember>(c.member) == marked.*std::get<asset_columns::IdMember>(c.member);
            case Kind::Int:
            case Kind::Flag:
            case Kind::Tagged:
                return r.*std::get<asset_columns::IntMember>(c.member) == marked.*std::get<asset_columns::IntMember>(c.member);
            case Kind::Time:
                return r.*std::get<asset_columns::TimeMember>(c.member) == marked.*std::get<asset_columns::TimeMember>(c.member);
            case Kind::Text:
            case Kind::Memo:
                return r.*std::get<asset_columns::TextMember>(c.member) == marked.*std::get<asset_columns::TextMember>(c.member);
        }
        return false;
    }
    std::int64_t Plain(const std::string& name) {
        CDBAssetRec a;
        a.FOLDER_ID = folder;
        a.FILE_TP_ID = 2;
        a.NAME = name;
        EXPECT_EQ(DB_OK, assets->AddRecord(a)) << name;
        return a.ASSET_ID;
    }
    unsigned DrainedFlags() {
        unsigned flags = 0;
        for (const CDBUpdateNotif& n : DrainUpdateNotifications()) flags |= n.flags;
        return flags;
    }

    CDBTableManager* tm = nullptr;
    CDBAssetTable* assets = nullptr;
    std::int64_t folder = 0, otherFolder = 0, otherType = 0;
    int seq = 0;  // makes the marked names differ from one write to the next
};

// For every column and every write: the column is stored exactly when the
// write takes its bit.
TEST_F(AssetWritesTest, EachWriteStoresTheColumnsOfItsBits) {
    enum Op { Add, Edit, Update };
    const auto stores = [](Op op, int bit) {
        if (bit == 31) return false;  // the creation stamp is the add's own
        switch (op) {
            case Add: return true;
            case Edit:
                return bit <= 26 || (bit >= 37 && bit <= 44) || bit == 47 || (bit >= 49 && bit <= 52) || bit == 60;
            case Update: return bit != 1;
        }
        return false;
    };
    int n = 0;
    for (const Column& c : asset_columns::kColumns) {
        for (Op op : {Add, Edit, Update}) {
            SCOPED_TRACE(std::string(c.name) + " op " + std::to_string(op));
            ++seq;
            const std::string name = "n" + std::to_string(n++) + ".jpg";
            CDBAssetRec r;
            r.FOLDER_ID = folder;
            r.FILE_TP_ID = 2;
            r.NAME = name;
            if (op == Add) {
                Mark(r, c);
                r.FieldMask = AssetMask::FILE_TP_ID | AssetMask::FOLDER_ID | AssetMask::NAME | c.mask();
                ASSERT_EQ(DB_OK, assets->AddRecord(r));
                // The two stamps are the add's own.
                if (c.bit != 31 && c.bit != 42) {
                    EXPECT_TRUE(Holds(Read(r.ASSET_ID), c));
                }
                continue;
            }
            ASSERT_EQ(DB_OK, assets->AddRecord(r));
            CDBAssetRec w = Read(r.ASSET_ID);
            Mark(w, c);
            w.FieldMask = c.mask();
            ASSERT_EQ(DB_OK, op == Edit ? assets->EditRecord(w) : assets->UpdateRecord(w, false));
            EXPECT_EQ(0u, w.FieldMask);
            EXPECT_EQ(stores(op, c.bit), Holds(Read(r.ASSET_ID), c));
        }
    }
}

TEST_F(AssetWritesTest, FlagsAreStoredAsBytesAndTaggedAsOneOrZero) {
    struct Case { int tagged, hidden; int storedTagged, storedHidden, readTagged; };
    const Case cases[] = {
        {1, 1, 1, 1, 1},
        {0, 0, 0, 0, 255},
        {255, 255, 0, -1, 255},  // a byte of 255 is stored sign-extended
        {2, 0, 0, 0, 255},       // only exactly 1 counts as tagged
    };
    int n = 0;
    for (const Case& c : cases) {
        CDBAssetRec r;
        r.FOLDER_ID = folder;
        r.FILE_TP_ID = 2;
        r.NAME = "t" + std::to_string(n++) + ".jpg";
        r.TAGGED = c.tagged;
        r.ISHIDDEN = c.hidden;
        r.FieldMask = AssetMask::TAGGED | (1ull << 6);
        ASSERT_EQ(DB_OK, assets->AddRecord(r));
        ASSERT_EQ(DB_OK, assets->CheckAssetExists(r.ASSET_ID));
        EXPECT_EQ(c.storedTagged, assets->GetIntField("TAGGED")) << r.NAME;
        EXPECT_EQ(c.storedHidden, assets->GetIntField("ISHIDDEN")) << r.NAME;
        EXPECT_EQ(c.hidden == 1, assets->TestFlagField("ISHIDDEN", 1)) << r.NAME;
        EXPECT_EQ(c.readTagged, Read(r.ASSET_ID).TAGGED) << r.NAME;
    }
}

TEST_F(AssetWritesTest, AddStampsTheRowAndGivesAFreshId) {
    CDBAssetRec r;
    r.ASSET_ID = 987654;  // ignored: the table counts ids
    r.FOLDER_ID = folder;
    r.FILE_TP_ID = 2;
    r.NAME = "a.jpg";
    r.RECCREDATE = Day(1);
    r.QELDBLMT = Day(1);
    r.FieldMask = 0;  // the keys are written all the same
    const CDBTimestamp before = TimestampNow();
    ASSERT_EQ(DB_OK, assets->AddRecord(r));
    EXPECT_NE(987654, r.ASSET_ID);
    EXPECT_GT(r.ASSET_ID, 0);
    const CDBAssetRec back = Read(r.ASSET_ID);
    EXPECT_EQ("a.jpg", back.NAME);
    EXPECT_EQ(folder, back.FOLDER_ID);
    EXPECT_EQ(2, back.FILE_TP_ID);
    EXPECT_GE(back.RECCREDATE / 10000, before / 10000);
    EXPECT_EQ(back.RECCREDATE, back.QELDBLMT);
    EXPECT_EQ(r.RECCREDATE, back.RECCREDATE);
    EXPECT_EQ(r.TS, back.TS);

    // Neither an edit nor an update touches the creation stamp, and the
    // last-change stamp only with its bit.
    CDBAssetRec e = back;
    e.RECCREDATE = Day(2);
    e.QELDBLMT = Day(3);
    e.FieldMask = AssetMask::RECCREDATE;
    ASSERT_EQ(DB_OK, assets->EditRecord(e));
    EXPECT_EQ(back.RECCREDATE, Read(r.ASSET_ID).RECCREDATE);
    EXPECT_EQ(back.QELDBLMT, Read(r.ASSET_ID).QELDBLMT);
    e.FieldMask = AssetMask::RECCREDATE | AssetMask::QELDBLMT;
    ASSERT_EQ(DB_OK, assets->UpdateRecord(e, false));
    EXPECT_EQ(back.RECCREDATE, Read(r.ASSET_ID).RECCREDATE);
    EXPECT_EQ(Day(3), Read(r.ASSET_ID).QELDBLMT);
}

TEST_F(AssetWritesTest, AddRefusesMissingReferencesAndDuplicateNames) {
    Plain("one.jpg");
    long before = 0;
    ASSERT_EQ(DB_OK, assets->GetRecordCount(true, before));
    struct Case { std::int64_t folder, type; const char* name; int expect; };
    const Case cases[] = {
        {0, 2, "x.jpg", DB_NO_REFERENCED_ID},
        {folder, 0, "x.jpg", DB_NO_REFERENCED_ID},
        {424242, 424242, "x.jpg", DB_NO_REFERENCED_ID},
        {folder, 2, "ONE.jpg", DB_ALREADY_EXISTS},
    };
    for (const Case& c : cases) {
        CDBAssetRec r;
        r.FOLDER_ID = c.folder;
        r.FILE_TP_ID = c.type;
        r.NAME = c.name;
        r.FieldMask = 7;
        EXPECT_EQ(c.expect, assets->AddRecord(r)) << c.folder << "/" << c.type << "/" << c.name;
        EXPECT_EQ(7u, r.FieldMask);  // a failed write leaves the mask
    }
    long after = 0;
    ASSERT_EQ(DB_OK, assets->GetRecordCount(true, after));
    EXPECT_EQ(before, after);
    // The same name in another folder is another asset.
    CDBAssetRec elsewhere;
    elsewhere.FOLDER_ID = otherFolder;
    elsewhere.FILE_TP_ID = 2;
    elsewhere.NAME = "one.jpg";
    EXPECT_EQ(DB_OK, assets->AddRecord(elsewhere));
}

TEST_F(AssetWritesTest, NoticesCarryTheDatesWritten) {
    struct Case { std::uint64_t mask; unsigned flags; };
    const Case cases[] = {
        {AssetMask::FTMODIFIED | AssetMask::EXIFDATE, 0xA},
        {AssetMask::FTCREATED | AssetMask::QELDATE, 0x5},
        {1ull << 25, 0},  // a rating alone: no notice
    };
    int n = 0;
    for (const Case& c : cases) {
        CDBAssetRec r;
        r.FOLDER_ID = folder;
        r.FILE_TP_ID = 2;
        r.NAME = "d" + std::to_string(n++) + ".jpg";
        r.FTMODIFIED = r.FTCREATED = r.QELDATE = r.EXIFDATE = Day(4);
        r.FieldMask = 7 | c.mask;
        ASSERT_EQ(DB_OK, assets->AddRecord(r));
        EXPECT_EQ(c.flags, DrainedFlags()) << r.NAME;
        CDBAssetRec e = Read(r.ASSET_ID);
        e.FieldMask = c.mask;
        ASSERT_EQ(DB_OK, assets->EditRecord(e));
        EXPECT_EQ(c.flags, DrainedFlags()) << r.NAME;
    }
    // Dropping the stored metadata clears the EXIF date: that is a date change.
    CDBAssetRec u;
    u.FOLDER_ID = folder;
    u.NAME = "d0.jpg";
    u.FieldMask = 1ull << 25;
    ASSERT_EQ(DB_OK, assets->UpdateRecord(u, true));
    EXPECT_EQ(0x8u, DrainedFlags());
    EXPECT_EQ(0u, Read(u.ASSET_ID).EXIFDATE);
}

TEST_F(AssetWritesTest, EditChecksReferencesTimeStampAndRow) {
    const std::int64_t id = Plain("a.jpg");
    CDBAssetRec r = Read(id);
    CDBAssetRec gone = r;
    gone.ASSET_ID = 777777;
    EXPECT_EQ(DB_NOT_FOUND, assets->EditRecord(gone));
    CDBAssetRec bad = r;
    bad.FOLDER_ID = 555555;
    bad.FieldMask = AssetMask::FOLDER_ID;
    EXPECT_EQ(DB_NO_REFERENCED_ID, assets->EditRecord(bad));
    bad = r;
    bad.FILE_TP_ID = 555555;
    bad.FieldMask = AssetMask::FILE_TP_ID;
    EXPECT_EQ(DB_NO_REFERENCED_ID, assets->EditRecord(bad));
    // Without their bits the ids are not looked at.
    bad.FieldMask = 1ull << 25;
    ASSERT_EQ(DB_OK, assets->EditRecord(bad));
    EXPECT_EQ(2, Read(id).FILE_TP_ID);
    // The edit read back the folder and the new stamp.
    EXPECT_EQ(folder, bad.FOLDER_ID);
    EXPECT_EQ(Read(id).TS, bad.TS);
    // The first reader is now stale, and its edit changes nothing.
    r.RATING = 5;
    r.FieldMask = 1ull << 25;
    EXPECT_EQ(DB_STALE_RECORD, assets->EditRecord(r));
    EXPECT_EQ(1ull << 25, r.FieldMask);
    EXPECT_EQ(0, Read(id).RATING);
    // A move by edit checks the target's names too.
    Plain("b.jpg");
    CDBAssetRec ren = Read(id);
    ren.NAME = "B.jpg";
    ren.FieldMask = AssetMask::NAME;
    EXPECT_EQ(DB_ALREADY_EXISTS, assets->EditRecord(ren));
}

TEST_F(AssetWritesTest, UpdateFindsByNameNeverMovesAndDropsMetadataOnRequest) {
    const std::int64_t id = Plain("a.jpg");
    CDBAssetRec u;
    u.FOLDER_ID = folder;
    u.NAME = "A.JPG";
    u.RATING = 4;
    u.FieldMask = (1ull << 25) | AssetMask::FOLDER_ID;
    u.FOLDER_ID = folder;
    ASSERT_EQ(DB_OK, assets->UpdateRecord(u, false));
    EXPECT_EQ(id, u.ASSET_ID);
    EXPECT_EQ(4, Read(id).RATING);

    // The folder bit is ignored: moving is for SetAssetFolder.
    CDBAssetRec m = Read(id);
    m.FOLDER_ID = otherFolder;
    m.FieldMask = AssetMask::FOLDER_ID;
    ASSERT_EQ(DB_OK, assets->UpdateRecord(m, false));
    EXPECT_EQ(folder, Read(id).FOLDER_ID);

    CDBAssetRec none;
    none.FOLDER_ID = folder;
    none.NAME = "nothing.jpg";
    EXPECT_EQ(DB_NOT_FOUND, assets->UpdateRecord(none, false));
    none.ASSET_ID = 999999;
    EXPECT_EQ(DB_NOT_FOUND, assets->UpdateRecord(none, false));
    CDBAssetRec badType = Read(id);
    badType.FILE_TP_ID = 31337;
    badType.FieldMask = AssetMask::FILE_TP_ID;
    EXPECT_EQ(DB_NO_REFERENCED_ID, assets->UpdateRecord(badType, false));

    // No time-stamp check: an old record still updates.
    CDBAssetRec old = Read(id);
    CDBAssetRec fresh = old;
    fresh.FieldMask = 1ull << 25;
    fresh.RATING = 1;
    ASSERT_EQ(DB_OK, assets->EditRecord(fresh));
    old.RATING = 2;
    old.FieldMask = 1ull << 25;
    EXPECT_EQ(DB_OK, assets->UpdateRecord(old, false));
    EXPECT_EQ(2, Read(id).RATING);
}

TEST_F(AssetWritesTest, SetAssetFolderMovesTheRowOnly) {
    const std::int64_t id = Plain("a.jpg");
    const CDBAssetRec before = Read(id);
    EXPECT_EQ(DB_NOT_FOUND, assets->SetAssetFolder(4242, otherFolder));
    EXPECT_EQ(DB_NO_REFERENCED_ID, assets->SetAssetFolder(id, 4242));
    ASSERT_EQ(DB_OK, assets->SetAssetFolder(id, otherFolder));
    const CDBAssetRec after = Read(id);
    EXPECT_EQ(otherFolder, after.FOLDER_ID);
    EXPECT_EQ(before.QELDBLMT, after.QELDBLMT);
    EXPECT_NE(before.TS, after.TS);
    std::int64_t found = 0;
    EXPECT_EQ(DB_OK, assets->FindAssetID(otherFolder, "a.jpg", found));
    EXPECT_EQ(DB_NOT_FOUND, assets->FindAssetID(folder, "a.jpg", found));
    // The target folder already has an asset of the name.
    const std::int64_t twin = Plain("a.jpg");
    EXPECT_EQ(DB_ALREADY_EXISTS, assets->SetAssetFolder(twin, otherFolder));
    EXPECT_EQ(folder, Read(twin).FOLDER_ID);
}

TEST_F(AssetWritesTest, DirectAppendKeepsTheRecordAsGiven) {
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->DisableAutoIncrement(CDBInterfaceBase::TK_ASSET));
    CDBAssetRec r;
    r.ASSET_ID = 5000;
    r.FOLDER_ID = 999;  // no checks
    r.FILE_TP_ID = 2;
    r.NAME = "direct.jpg";
    r.RSVDBOOL1 = 1;
    r.RSVDBOOL2 = 1;
    r.RSVDINT1 = 9;
    r.CAPTION = "unindexed words";
    r.QELDATE = JoinTimestamp(DateParts{3001, 1, 1, 0, 0, 0, 0});  // left blank, the row still goes in
    r.EXIFDATE = Day(5);
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->AddAssetDirect(&r));
    const CDBAssetRec back = Read(5000);
    EXPECT_EQ(999, back.FOLDER_ID);
    EXPECT_EQ("direct.jpg", back.NAME);
    EXPECT_EQ(1, back.RSVDBOOL1);
    EXPECT_EQ(0, back.RSVDBOOL2);
    EXPECT_EQ(0, back.RSVDINT1);
    EXPECT_EQ(0u, back.QELDATE);
    EXPECT_EQ(Day(5), back.EXIFDATE);
    EXPECT_NE(0u, back.RECCREDATE);
    CDBIDVector ids;
    ASSERT_EQ(DB_OK, conn.GetQueryInterface()->FindAssetsByWord("unindexed", &ids));
    EXPECT_TRUE(ids.empty());
}

TEST_F(AssetWritesTest, EditingOneTextRenewsOnlyItsWords) {
    CDBAssetRec r;
    r.FOLDER_ID = folder;
    r.FILE_TP_ID = 2;
    r.NAME = "w.jpg";
    r.CAPTION = "lighthouse";
    r.AUTHOR = "marguerite";
    r.FieldMask = 7;  // texts are indexed on add whatever the mask says
    ASSERT_EQ(DB_OK, assets->AddRecord(r));
    auto find = [&](const char* word) {
        CDBIDVector ids;
        EXPECT_EQ(DB_OK, conn.GetQueryInterface()->FindAssetsByWord(word, &ids));
        return ids.size();
    };
    EXPECT_EQ(1u, find("lighthouse"));
    EXPECT_EQ(1u, find("marguerite"));
    CDBAssetRec e = Read(r.ASSET_ID);
    e.CAPTION = "harbour";
    e.FieldMask = AssetMask::CAPTION;
    ASSERT_EQ(DB_OK, assets->EditRecord(e));
    EXPECT_EQ(0u, find("lighthouse"));
    EXPECT_EQ(1u, find("harbour"));
    EXPECT_EQ(1u, find("marguerite"));
    e.CAPTION.clear();
    e.FieldMask = AssetMask::CAPTION;
    ASSERT_EQ(DB_OK, assets->UpdateRecord(e, false));
    EXPECT_EQ(0u, find("harbour"));
    EXPECT_EQ(1u, find("marguerite"));
}

// Field values ride on the record: columns of the Asset row, sub-table
// columns and list values, written by the add and replaced by the edit.
class AssetValueWritesTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        // New fields need the catalog to itself; the rest runs in Mode().
        CreateAndConnect(DB_MODE_EXCLUSIVE);
        CDBFieldSetFieldRec fields[2];
        fields[0].DISP_NAME = "Title";
        fields[0].DATA_TYPE = FV_STRING;
        fields[0].SIZE = 40;
        fields[0].IS_INDEXED = 1;
        fields[1].DISP_NAME = "Places";
        fields[1].DATA_TYPE = FV_MULTI_STRING;
        fields[1].IS_FULLTXT = 1;
        ASSERT_EQ(DB_OK, conn.GetFieldSetInterface()->AddFieldSetFields(fields, 2, nullptr, 0));
        title = fields[0].FLD_SET_ID;
        titleColumn = fields[0].COL_NAME;
        places = fields[1].FLD_SET_ID;
        if (Mode() != DB_MODE_EXCLUSIVE) {
            ASSERT_EQ(DB_OK, conn.Disconnect());
            ASSERT_EQ(DB_OK, conn.Connect(catalogPath, Mode()));
        }
        tm = conn.Core()->TableManager();
        assets = tm->AssetTable();
        folder = AddRoot();
        std::int64_t list = 0;
        ASSERT_EQ(DB_OK, tm->LookupListTable()->AddFieldLookupList("Place names", list, false));
        harbour = Item(list, "h", "Old harbour");
        summit = Item(list, "s", "Windy summit");
        meadow = Item(list, "m", "Wide meadow");
        // A column of the first metadata sub-table ("AssetExif", memo row 41).
        exifMemo = 41;
    }
    virtual int Mode() const { return DB_MODE_EXCLUSIVE; }
    void ClearAfterListEdits(bool optimized = false);
    std::int64_t Item(std::int64_t list, const std::string& key, const std::string& value) {
        CDBLookupListItemRec rec;
        rec.LUL_ID = list;
        rec.KEY = key;
        rec.VALUE = value;
        EXPECT_EQ(DB_OK, tm->LookupListItemTable()->AddRecord(false, rec, *tm->LookupListTable()));
        return rec.LLITEM_ID;
    }
    std::size_t WithWord(const char* word) {
        CDBIDVector ids;
        EXPECT_EQ(DB_OK, conn.GetQueryInterface()->FindAssetsByWord(word, &ids));
        return ids.size();
    }
    CDBTableManager* tm = nullptr;
    CDBAssetTable* assets = nullptr;
    std::int64_t folder = 0, title = 0, places = 0, harbour = 0, summit = 0, meadow = 0, exifMemo = 0;
    std::string titleColumn;
};

class SharedAssetValueWritesTest : public AssetValueWritesTest {
protected:
    int Mode() const override { return DB_MODE_SHARED; }
};

TEST_F(AssetValueWritesTest, AddWritesValuesAndEditReplacesThem) {
    CDBAssetRec r;
    r.FOLDER_ID = folder;
    r.FILE_TP_ID = 2;
    r.NAME = "v.jpg";
    r.FieldValues = std::make_shared<CDBFieldValueRecMap>();
    static_cast<CDBFieldValueString*>(CreateFieldValue(FV_STRING, title, *r.FieldValues, true))->SetValue("Dusk");
    static_cast<CDBFieldValueMultiListBase*>(CreateFieldValue(FV_MULTI_STRING, places, *r.FieldValues, true))
        ->SetIDs({harbour});
    static_cast<CDBFieldValueMemo*>(CreateFieldValue(FV_MEMO, exifMemo, *r.FieldValues, true))->SetValue("f/8");
    r.FieldMask = 7;
    ASSERT_EQ(DB_OK, assets->AddRecord(r));
    EXPECT_EQ(1u, WithWord("harbour"));
    EXPECT_EQ(1, assets->SubTableHasRow(r.ASSET_ID, 1));

    CDBAssetRec back;
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(r.ASSET_ID, AssetMask::NAME, {title, places, exifMemo}, back, true));
    ASSERT_TRUE(back.FieldValues);
    EXPECT_EQ("Dusk", static_cast<CDBFieldValueString*>(back.FieldValues->Find(title))->GetValue());
    EXPECT_EQ("f/8", static_cast<CDBFieldValueMemo*>(back.FieldValues->Find(exifMemo))->GetValue());
    CDBIDVector items;
    static_cast<CDBFieldValueMultiListBase*>(back.FieldValues->Find(places))->GetIDs(items);
    EXPECT_EQ(CDBIDVector{harbour}, items);
    // The new indexed column has a tag of its own name.
    EXPECT_TRUE(xbase::Tag4(*assets->GetData4(), titleColumn.c_str()).isValid());

    // An edit replaces the list and its words.
    static_cast<CDBFieldValueMultiListBase*>(back.FieldValues->Find(places))->SetIDs({summit});
    back.FieldMask = 0;
    ASSERT_EQ(DB_OK, assets->EditRecord(back));
    EXPECT_EQ(0u, WithWord("harbour"));
    EXPECT_EQ(1u, WithWord("summit"));
    CDBIDVector now;
    ASSERT_EQ(DB_OK, tm->LookupValueItemTable()->GetAssetFieldItems(r.ASSET_ID, places, now));
    EXPECT_EQ(CDBIDVector{summit}, now);

    // An update that drops the stored metadata leaves no sub-table row and
    // no list values behind.
    CDBAssetRec u;
    u.ASSET_ID = r.ASSET_ID;
    ASSERT_EQ(DB_OK, assets->UpdateRecord(u, true));
    EXPECT_EQ(0, assets->SubTableHasRow(r.ASSET_ID, 1));
    // The asset's list values are gone from its field's tag.
    CDBIDVector after;
    ASSERT_EQ(DB_OK, tm->LookupValueItemTable()->GetAssetFieldItems(r.ASSET_ID, places, after));
    EXPECT_TRUE(after.empty());
    int found = 1;
    ASSERT_EQ(DB_OK, tm->LookupValueItemTable()->HasAssetFieldValue(r.ASSET_ID, places, found));
    EXPECT_EQ(0, found);
}

// Reading a list field with a sub-table field, editing the list (rows
// reused, dropped or added) and then clearing the metadata leaves no value
// of the list reachable through the asset's tags, in either open mode and
// after the catalog is opened again.
void AssetValueWritesTest::ClearAfterListEdits(bool optimized) {
    const CDBIDVector pool{harbour, summit, meadow};
    struct Case {
        const char* name;
        CDBIDVector before, after;
    } const cases[] = {
        {"one for one", {pool[0]}, {pool[1]}},
        {"fewer", {pool[0], pool[1], pool[2]}, {pool[2]}},
        {"more", {pool[0]}, {pool[1], pool[2], pool[0]}},
    };
    auto expectNone = [&](std::int64_t asset) {
        CDBLookupValueItemTable* values = tm->LookupValueItemTable();
        CDBIDVector left;
        ASSERT_EQ(DB_OK, values->GetAssetFieldItems(asset, places, left));
        EXPECT_TRUE(left.empty());
        int found = 1;
        ASSERT_EQ(DB_OK, values->HasAssetFieldValue(asset, places, found));
        EXPECT_EQ(0, found);
        for (std::int64_t item : pool) {
            ASSERT_EQ(DB_OK, values->HasValueItem(asset, places, item, found));
            EXPECT_EQ(0, found) << item;
        }
    };
    // The asset's keywords stay.
    CDBFieldSetFieldRec kw;
    ASSERT_EQ(DB_OK, tm->LookupValueItemTable()->FindKeywordsField(kw));
    CDBLookupListRec kwList;
    ASSERT_EQ(DB_OK, tm->LookupListTable()->GetLookupListByName("Keyword", kwList));
    const std::int64_t word = Item(kwList.LUL_ID, "", "sunset");
    CDBIDVector cleared;
    if (optimized) {
        ASSERT_EQ(DB_OK, conn.StartOptimization(1));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDBAssetRec r;
        r.FOLDER_ID = folder;
        r.FILE_TP_ID = 2;
        r.NAME = "clear" + std::to_string(cleared.size()) + ".jpg";
        r.FieldValues = std::make_shared<CDBFieldValueRecMap>();
        static_cast<CDBFieldValueString*>(CreateFieldValue(FV_STRING, title, *r.FieldValues, true))->SetValue("T");
        static_cast<CDBFieldValueMultiListBase*>(CreateFieldValue(FV_MULTI_STRING, places, *r.FieldValues, true))
            ->SetIDs(c.before);
        r.FieldMask = 7;
        ASSERT_EQ(DB_OK, assets->AddRecord(r));

        CDBAssetRec back;
        ASSERT_EQ(DB_OK, assets->GetAssetInfo(r.ASSET_ID, AssetMask::NAME, {title, places}, back, true));
        static_cast<CDBFieldValueMultiListBase*>(back.FieldValues->Find(places))->SetIDs(c.after);
        back.FieldMask = 0;
        ASSERT_EQ(DB_OK, assets->EditRecord(back));
        CDBIDVector now;
        ASSERT_EQ(DB_OK, tm->LookupValueItemTable()->GetAssetFieldItems(r.ASSET_ID, places, now));
        EXPECT_EQ(c.after, now);

        ASSERT_EQ(DB_OK, tm->LookupValueItemTable()->SetAssetFieldValues(r.ASSET_ID, kw.FLD_SET_ID, {word}));

        CDBAssetRec u;
        u.ASSET_ID = r.ASSET_ID;
        ASSERT_EQ(DB_OK, assets->UpdateRecord(u, true));
        expectNone(r.ASSET_ID);
        CDBIDVector kept;
        ASSERT_EQ(DB_OK, tm->LookupValueItemTable()->GetAssetFieldItems(r.ASSET_ID, kw.FLD_SET_ID, kept));
        EXPECT_EQ(CDBIDVector{word}, kept);
        cleared.push_back(r.ASSET_ID);
    }
    if (optimized) {
        ASSERT_EQ(DB_OK, conn.EndOptimization());
    }
    ASSERT_EQ(DB_OK, conn.Disconnect());
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, Mode()));
    tm = conn.Core()->TableManager();
    for (std::int64_t asset : cleared) expectNone(asset);
}

TEST_F(AssetValueWritesTest, ClearingMetadataAfterListEditsLeavesNoValue) { ClearAfterListEdits(); }

TEST_F(SharedAssetValueWritesTest, ClearingMetadataAfterListEditsLeavesNoValue) { ClearAfterListEdits(); }

// The same inside an optimisation window, where writes are buffered.
TEST_F(SharedAssetValueWritesTest, ClearingMetadataInsideAnOptimisationWindowLeavesNoValue) {
    ClearAfterListEdits(true);
}

TEST_F(AssetValueWritesTest, AFailedListWriteUndoesTheAdd) {
    CDBAssetRec r;
    r.FOLDER_ID = folder;
    r.FILE_TP_ID = 2;
    r.NAME = "undo.jpg";
    r.FieldValues = std::make_shared<CDBFieldValueRecMap>();
    // An item that no list holds: the lookup-value row is refused.
    static_cast<CDBFieldValueMultiListBase*>(CreateFieldValue(FV_MULTI_STRING, places, *r.FieldValues, true))
        ->SetIDs({987654});
    r.FieldMask = 7;
    const int rc = assets->AddRecord(r);
    EXPECT_NE(DB_OK, rc);
    std::int64_t id = 0;
    EXPECT_EQ(DB_NOT_FOUND, assets->FindAssetID(folder, "undo.jpg", id));
}

}  // namespace
}  // namespace cat::test
