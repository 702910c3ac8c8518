// Metadata sub-tables: columns and tags from the field-set catalogue, one row
// per asset, values of every kind written and read back, full-text renewal.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalog/engine/db_field_value.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_fts_word_table.h"
#include "catalog/tables/db_sub_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class SubTableTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        tm = conn.Core()->TableManager();
        asset = AddAsset(AddRoot(), "a.jpg");
        other = AddAsset(AddRoot("D:"), "b.jpg");
        ownSet = AddSet("MetaOne");
        otherSet = AddSet("MetaTwo");
        text = AddField("Headline", FV_STRING, ownSet, 32, 255, 1);
        memo = AddField("Notes memo", FV_MEMO, ownSet);
        bytes = AddField("Maker data", FV_BINARY_MEMO, ownSet);
        number = AddField("Count", FV_INTEGER, ownSet);
        id = AddField("Some id", FV_ID, ownSet);
        real = AddField("Real", FV_DOUBLE, ownSet, 0, 255, 255, 3);
        flag = AddField("Flag", FV_BOOLEAN, ownSet);
        when = AddField("Taken", FV_DATETIME, ownSet, 0, 1);
        pick = AddField("Pick", FV_SINGLE_LOOKUP, ownSet);
        ratio = AddField("Exposure", FV_RATIONAL, ownSet);
        many = AddField("Many", FV_MULTI_LOOKUP, ownSet);
        strings = AddField("Strings", FV_MULTI_STRING, ownSet);
        foreign = AddField("Elsewhere", FV_DATETIME, otherSet, 0, 1);
        table = std::make_unique<CDBSubTableBase>(conn.Core(), "MetaOne");
        xbase::Field4info fields;
        xbase::Tag4info tags;
        for (std::int64_t f : {text, memo, bytes, number, id, real, flag, when, pick, ratio, many, strings})
            ASSERT_EQ(DB_OK, CDBSubTableBase::AddColumnFields(Rec(f), fields));
        ASSERT_EQ(DB_OK, table->GetIndexInfo(tags));
        ASSERT_EQ(DB_OK, table->CreateTableFiles("ASSET_ID", &fields, &tags, "MetaOne", DB_SUBTABLE_CREATE_FLAGS));
        ASSERT_EQ(DB_OK, table->Open(0));
    }
    void TearDown() override {
        if (table) table->Close();
    }
    std::int64_t AddSet(const std::string& name) {
        CDBFieldSetTableRec rec;
        rec.NAME = name;
        EXPECT_EQ(DB_OK, tm->FieldSetTableTable()->AddTable(rec));
        return rec.FS_TABL_ID;
    }
    std::int64_t AddField(const std::string& name, int kind, std::int64_t set, int size = 0, unsigned char indexed = 255,
                          unsigned char fullText = 255, int decimals = 0) {
        CDBFieldSetFieldRec rec;
        rec.DISP_NAME = name;
        rec.DATA_TYPE = kind;
        rec.FS_TABL_ID = set;
        rec.SIZE = size;
        rec.DECIMALS = decimals;
        rec.IS_INDEXED = indexed;
        rec.IS_FULLTXT = fullText;
        EXPECT_EQ(DB_OK, tm->FieldSetFieldTable()->AddField(rec, true));
        return rec.FLD_SET_ID;
    }
    CDBFieldSetFieldRec Rec(std::int64_t fieldId) {
        CDBFieldSetFieldRec rec;
        EXPECT_EQ(DB_OK, tm->FieldSetFieldTable()->FindFieldByID(fieldId, rec));
        return rec;
    }
    int Write(std::int64_t assetId, CDBFieldValueBase& v, CDBIDVector* lists = nullptr) {
        CDBIDVector ignored;
        return table->WriteFieldValue(assetId, v, lists ? *lists : ignored, Rec(static_cast<std::int64_t>(v.GetFieldID())));
    }
    int Read(std::int64_t assetId, CDBFieldValueBase& v) {
        return table->ReadFieldValue(assetId, v, Rec(static_cast<std::int64_t>(v.GetFieldID())));
    }
    long Rows() {
        long n = -1;
        EXPECT_EQ(DB_OK, table->GetRecordCount(false, n));
        return n;
    }
    CDBIDVector AssetsWithWord(const std::string& word) {
        CDBIDVector ids;
        EXPECT_EQ(DB_OK, tm->FTSJoinTable()->FindAssetsByWord(word, ids, *tm->FTSWordTable()));
        return ids;
    }

    CDBTableManager* tm = nullptr;
    std::int64_t asset = 0, other = 0, ownSet = 0, otherSet = 0;
    std::int64_t text = 0, memo = 0, bytes = 0, number = 0, id = 0, real = 0, flag = 0, when = 0, pick = 0, ratio = 0,
                 many = 0, strings = 0, foreign = 0;
    std::unique_ptr<CDBSubTableBase> table;
};

TEST_F(SubTableTest, ColumnsFollowTheKindsAndTagsOnlyTheOwnIndexedFields) {
    const std::string r = Rec(ratio).COL_NAME;
    struct Col {
        std::string name;
        char type;
        int len, dec;  // width in the record: integers take 4 bytes
    } cols[] = {
        {Rec(text).COL_NAME, 'C', 64, 0},  {Rec(number).COL_NAME, 'I', 4, 0}, {Rec(id).COL_NAME, 'B', 8, 0},
        {Rec(real).COL_NAME, 'B', 8, 3},   {Rec(flag).COL_NAME, 'I', 4, 0},    {Rec(when).COL_NAME, '7', 8, 0},
        {Rec(pick).COL_NAME, 'B', 8, 0},   {r, 'B', 8, 6},                     {r + "-N", 'I', 4, 0},
        {r + "-D", 'I', 4, 0},            {"ASSET_ID", 'B', 8, 0},            {"TS", '7', 8, 0},
    };
    for (const Col& c : cols) {
        SCOPED_TRACE(c.name);
        xbase::Field4* f = table->GetField(c.name);
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(c.type, f->type());
        EXPECT_EQ(c.len, f->len());
        EXPECT_EQ(c.dec, f->decimals());
    }
    EXPECT_NE(nullptr, table->GetMemoField(Rec(memo).COL_NAME));
    EXPECT_NE(nullptr, table->GetMemoField(Rec(bytes).COL_NAME));
    EXPECT_FALSE(table->HasField(Rec(many).COL_NAME));
    EXPECT_FALSE(table->HasField(Rec(strings).COL_NAME));
    EXPECT_FALSE(table->HasField(Rec(foreign).COL_NAME));

    // The date of this set is indexed, that of the other set is not ours.
    xbase::Tag4info tags;
    ASSERT_EQ(DB_OK, table->GetIndexInfo(tags));
    ASSERT_EQ(1, tags.numTags());
    EXPECT_EQ(DB_OK, table->Select(Rec(when).COL_NAME.c_str()));
    EXPECT_EQ(DB_OK, table->Select("ID_ND_TAG"));

    CDBSubTableBase unknown(conn.Core(), "NoSuchSet");
    xbase::Tag4info none;
    EXPECT_EQ(DB_NOT_FOUND, unknown.GetIndexInfo(none));
    EXPECT_EQ(0, none.numTags());
}

TEST_F(SubTableTest, ValuesOfEveryKindRoundTripInOneRowPerAsset) {
    CDBFieldValueString s(text);
    s.SetValue("Storm over the bay");
    CDBFieldValueMemo m(memo);
    m.SetValue("line one\nline two");
    CDBFieldValueBinaryMemo b(bytes);
    const char raw[] = {'\x01', '\x00', '\xff', 'z'};
    b.SetValue(raw, 4);
    CDBFieldValueInteger i(number);
    i.SetValue(-42);
    CDBFieldValueID d(id);
    d.SetValue(1234567890123ull);
    CDBFieldValueDouble x(real);
    x.SetValue(2.125);
    CDBFieldValueBoolean f(flag);
    f.SetValue(0x101);
    CDBFieldValueDateTime t(when);
    t.SetValue(TimestampNow());
    CDBFieldValueSingleLookupList p(pick);
    p.SetValue(7);
    CDBFieldValueRational q(ratio);
    q.SetNumerator(1);
    q.SetDenominator(250);
    std::vector<CDBFieldValueBase*> values = {&s, &m, &b, &i, &d, &x, &f, &t, &p, &q};
    for (CDBFieldValueBase* v : values) {
        SCOPED_TRACE(v->GetType());
        ASSERT_EQ(DB_OK, Write(asset, *v));
        EXPECT_EQ(0, v->IsModified());
        EXPECT_EQ(1, v->GetStored());
        EXPECT_EQ(1, Rows());  // the first write made the row, the others used it
    }
    EXPECT_TRUE(table->HasRow(asset));  // and makes the row current
    EXPECT_DOUBLE_EQ(0.004, table->GetDoubleField(Rec(ratio).COL_NAME.c_str()));
    EXPECT_FALSE(table->HasRow(other));

    CDBFieldValueString s2(text);
    CDBFieldValueMemo m2(memo);
    CDBFieldValueBinaryMemo b2(bytes);
    CDBFieldValueInteger i2(number);
    CDBFieldValueID d2(id);
    CDBFieldValueDouble x2(real);
    CDBFieldValueBoolean f2(flag);
    CDBFieldValueDateTime t2(when);
    CDBFieldValueSingleLookupList p2(pick);
    CDBFieldValueRational q2(ratio);
    for (CDBFieldValueBase* v : std::vector<CDBFieldValueBase*>{&s2, &m2, &b2, &i2, &d2, &x2, &f2, &t2, &p2, &q2}) {
        ASSERT_EQ(DB_OK, Read(asset, *v));
        EXPECT_EQ(1, v->GetStored());
        EXPECT_EQ(0, v->IsModified());
    }
    EXPECT_EQ(s.GetValue(), s2.GetValue());
    EXPECT_EQ(m.GetValue(), m2.GetValue());
    EXPECT_EQ(std::string(raw, 4), b2.GetValue());
    EXPECT_EQ(-42, i2.GetValue());
    EXPECT_EQ(1234567890123ull, d2.GetValue());
    EXPECT_DOUBLE_EQ(2.125, x2.GetValue());
    EXPECT_EQ(1, f2.GetValue());
    EXPECT_EQ(t.GetValue(), t2.GetValue());
    EXPECT_EQ(7u, p2.GetValue());
    EXPECT_EQ(1, q2.GetNumerator());
    EXPECT_EQ(250, q2.GetDenominator());

    // A second write of the same asset changes the same row.
    s.SetValue("Calm");
    ASSERT_EQ(DB_OK, Write(asset, s));
    EXPECT_EQ(1, Rows());
    ASSERT_EQ(DB_OK, Read(asset, s2));
    EXPECT_EQ("Calm", s2.GetValue());
}

TEST_F(SubTableTest, AnAssetWithoutARowReadsAsNotStoredAndUnchanged) {
    CDBFieldValueInteger i(number);
    i.SetValue(5);
    EXPECT_EQ(DB_OK, Read(other, i));
    EXPECT_EQ(2, i.GetStored());
    EXPECT_EQ(5, i.GetValue());
    EXPECT_EQ(0, Rows());
}

TEST_F(SubTableTest, EdgeValuesAreStoredSafely) {
    // A zero denominator stores 0 in the value column and in "-D".
    CDBFieldValueRational q(ratio);
    q.SetNumerator(3);
    ASSERT_EQ(DB_OK, Write(asset, q));
    ASSERT_TRUE(table->HasRow(asset));
    EXPECT_DOUBLE_EQ(0.0, table->GetDoubleField(Rec(ratio).COL_NAME.c_str()));
    EXPECT_EQ(0, table->GetIntField((Rec(ratio).COL_NAME + "-D").c_str()));
    CDBFieldValueRational back(ratio);
    back.SetDenominator(9);
    ASSERT_EQ(DB_OK, Read(asset, back));
    EXPECT_EQ(3, back.GetNumerator());
    EXPECT_EQ(9, back.GetDenominator());  // a zero is refused by the value

    // A date-time beyond the storable range becomes the zero date-time.
    CDBFieldValueDateTime far(when);
    far.SetValue(~0ull >> 1);
    ASSERT_EQ(DB_OK, Write(asset, far));
    EXPECT_EQ(0u, far.GetValue());
    CDBFieldValueDateTime read(when);
    ASSERT_EQ(DB_OK, Read(asset, read));
    EXPECT_EQ(0u, read.GetValue());

    // List kinds are left to the caller: their field ids are collected.
    CDBFieldValueMultiLookupList ml(many);
    ml.SetIDs({1, 2});
    CDBFieldValueMultiStringList ms(strings);
    ms.SetIDs({3});
    CDBIDVector lists;
    ASSERT_EQ(DB_OK, Write(asset, ml, &lists));
    ASSERT_EQ(DB_OK, Write(asset, ms, &lists));
    EXPECT_EQ((CDBIDVector{many, strings}), lists);
    EXPECT_EQ(1, ml.IsModified());
}

TEST_F(SubTableTest, AFullTextStringRenewsTheAssetsWordsOfThatField) {
    CDBFieldValueString s(text);
    s.SetValue("harbour lighthouse");
    ASSERT_EQ(DB_OK, Write(asset, s));
    EXPECT_EQ(CDBIDVector{asset}, AssetsWithWord("lighthouse"));
    s.SetValue("meadow");
    ASSERT_EQ(DB_OK, Write(asset, s));
    EXPECT_TRUE(AssetsWithWord("lighthouse").empty());
    EXPECT_EQ(CDBIDVector{asset}, AssetsWithWord("meadow"));
    s.SetValue("");
    ASSERT_EQ(DB_OK, Write(asset, s));
    EXPECT_TRUE(AssetsWithWord("meadow").empty());

    // A memo without the full-text flag indexes nothing.
    CDBFieldValueMemo m(memo);
    m.SetValue("quarry");
    ASSERT_EQ(DB_OK, Write(asset, m));
    EXPECT_TRUE(AssetsWithWord("quarry").empty());
}

TEST_F(SubTableTest, RowsCopyUnderANewAssetIdAndTheCatalogueRebuildsTheTable) {
    CDBFieldValueInteger i(number);
    i.SetValue(77);
    ASSERT_EQ(DB_OK, Write(asset, i));

    // A table made anew from the catalogue alone has the same columns and tags.
    CDBSubTableBase copy(conn.Core(), "MetaOneCopy");
    xbase::Field4info fields;
    xbase::Tag4info tags;
    ASSERT_EQ(DB_OK, table->GetColumnInfo(fields));
    ASSERT_EQ(DB_OK, table->GetIndexInfo(tags));
    ASSERT_EQ(DB_OK, copy.CreateTableFiles("ASSET_ID", &fields, &tags, "MetaOneCopy", DB_SUBTABLE_CREATE_FLAGS));
    ASSERT_EQ(DB_OK, copy.Open(0));
    EXPECT_TRUE(copy.HasField(Rec(ratio).COL_NAME + "-N"));
    EXPECT_EQ(DB_OK, copy.Select(Rec(when).COL_NAME.c_str()));

    ASSERT_TRUE(table->HasRow(asset));
    ASSERT_EQ(DB_OK, table->CopyRowTo(copy, other));
    EXPECT_TRUE(copy.HasRow(other));
    EXPECT_FALSE(copy.HasRow(asset));
    CDBFieldValueInteger back(number);
    ASSERT_EQ(DB_OK, copy.ReadFieldValue(other, back, Rec(number)));
    EXPECT_EQ(77, back.GetValue());
    copy.Close();
}

}  // namespace
}  // namespace cat::test

namespace cat::test {
namespace {

TEST_F(SubTableTest, ColumnsAreAddedToAnOpenTableWithTheirTags) {
    CDBFieldValueInteger i(number);
    i.SetValue(9);
    ASSERT_EQ(DB_OK, Write(asset, i));
    EXPECT_EQ(DB_BAD_ARGUMENT, table->AddColumns({}));

    // The table must be the connection's only user of the file.
    table->Close();
    conn.Disconnect();
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_EXCLUSIVE));
    tm = conn.Core()->TableManager();
    // The connection opened every sub-table named in FieldSetTable: close its own.
    ASSERT_NE(nullptr, tm->SubTable(ownSet));
    tm->SubTable(ownSet)->Close();
    table = std::make_unique<CDBSubTableBase>(conn.Core(), "MetaOne");
    ASSERT_EQ(DB_OK, table->Open(0));
    const std::int64_t added = AddField("Added later", FV_DATETIME, ownSet, 0, 1);
    const std::int64_t addedRatio = AddField("Added ratio", FV_RATIONAL, ownSet);
    ASSERT_EQ(DB_OK, table->AddColumns({Rec(added), Rec(addedRatio)}));
    EXPECT_TRUE(table->HasField(Rec(addedRatio).COL_NAME + "-D"));
    EXPECT_EQ(DB_OK, table->Select(Rec(added).COL_NAME.c_str()));
    EXPECT_EQ(DB_OK, table->Select(Rec(when).COL_NAME.c_str()));  // the old tags stay

    // Old rows keep their values and take new ones.
    CDBFieldValueInteger back(number);
    ASSERT_EQ(DB_OK, Read(asset, back));
    EXPECT_EQ(9, back.GetValue());
    CDBFieldValueRational r(addedRatio);
    r.SetNumerator(3);
    r.SetDenominator(2);
    ASSERT_EQ(DB_OK, Write(asset, r));
    CDBFieldValueRational r2(addedRatio);
    ASSERT_EQ(DB_OK, Read(asset, r2));
    EXPECT_EQ(2, r2.GetDenominator());

    // A record grown past the kit's limit is refused and nothing changes.
    CDBFieldSetFieldRec huge = Rec(added);
    huge.COL_NAME = "HUGE";
    huge.DATA_TYPE = FV_STRING;
    huge.SIZE = 40000;
    EXPECT_EQ(DB_KIT_ERROR, table->AddColumns({huge}));
    EXPECT_FALSE(table->HasField("HUGE"));
    ASSERT_EQ(DB_OK, Read(asset, back));
    EXPECT_EQ(9, back.GetValue());
    EXPECT_EQ(0, conn.Core()->Code4()->errorCode);
}

}  // namespace
}  // namespace cat::test

namespace cat::test {
namespace {

TEST_F(SubTableTest, AssetUpkeepRunsOverItsSubTables) {
    tm->AssetTable()->RegisterSubTable(ownSet, table.get());
    const std::string bulky(4000, 'n');
    for (std::int64_t a : {asset, other}) {
        CDBFieldValueMemo m(memo);
        m.SetValue(bulky);
        ASSERT_EQ(DB_OK, Write(a, m));
    }
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->DeleteAsset(asset, 0));
    // Until the pack, the deleted asset's row is still in the file (to come
    // back with a recall of the asset).
    EXPECT_EQ(2, table->GetData4()->recCount());

    ASSERT_EQ(DB_OK, tm->AssetTable()->Pack(1, nullptr));
    EXPECT_FALSE(table->HasRow(asset));
    EXPECT_TRUE(table->HasRow(other));
    EXPECT_EQ(1, table->GetData4()->recCount());  // removed for good, not only flagged

    const std::string fpt = table->FilePath("MetaOne", "fpt");
    const auto before = std::filesystem::file_size(fpt);
    ASSERT_EQ(DB_OK, tm->AssetTable()->CompressMemo(2, nullptr));
    EXPECT_LT(std::filesystem::file_size(fpt), before);
    ASSERT_EQ(DB_OK, tm->AssetTable()->Reindex(3, nullptr));
    CDBFieldValueMemo back(memo);
    ASSERT_EQ(DB_OK, Read(other, back));
    EXPECT_EQ(bulky, back.GetValue());

    // A closed sub-table is passed over.
    table->Close();
    EXPECT_EQ(DB_OK, tm->AssetTable()->Pack(1, nullptr));
    EXPECT_EQ(DB_OK, tm->AssetTable()->Reindex(3, nullptr));
    tm->AssetTable()->RegisterSubTable(ownSet, nullptr);
}

}  // namespace
}  // namespace cat::test

namespace cat::test {
namespace {

struct ScriptedCancel : IProgress {
    int Step(const std::string&, int) override { return 0; }
};

TEST_F(SubTableTest, SelectedRowsAreExportedWithTheirValuesUnderMappedIds) {
    const std::int64_t third = AddAsset(AddRoot("E:"), "c.jpg");
    struct Row {
        std::int64_t asset;
        int count;
        const char* notes;
    };
    const Row written[] = {{asset, 7, "seven"}, {other, 8, "eight"}, {third, 9, "nine"}};
    for (const Row& r : written) {
        CDBFieldValueInteger i(number);
        i.SetValue(r.count);
        ASSERT_EQ(DB_OK, Write(r.asset, i));
        CDBFieldValueMemo m(memo);
        m.SetValue(r.notes);
        ASSERT_EQ(DB_OK, Write(r.asset, m));
    }
    ASSERT_TRUE(table->HasRow(third));
    const CDBTimestamp thirdStamp = table->GetTimeStampField("TS");
    ASSERT_EQ(DB_OK, table->DeleteRecordByID(other));

    const std::map<std::int64_t, std::int64_t> map{{asset, 500}, {third, -1}};
    struct Case {
        const char* folder;
        CDBIDVector ids;
        const std::map<std::int64_t, std::int64_t>* map;
        // Exported asset id -> the count it carries.
        std::map<std::int64_t, int> expected;
    };
    const Case cases[] = {
        // Every live row under its own id; the deleted one stays behind.
        {"all", {}, nullptr, {{asset, 7}, {third, 9}}},
        // Listed ones only; an id given twice or without a row adds nothing.
        {"listed", {third, asset, third, 99999}, nullptr, {{asset, 7}, {third, 9}}},
        {"one", {third}, nullptr, {{third, 9}}},
        // Mapped ids; a refused asset (-1) is left out.
        {"mapped", {}, &map, {{500, 7}}},
        {"none", {99999}, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string out = dir.file(c.folder);
        std::filesystem::create_directories(out);
        ASSERT_EQ(DB_OK, table->ExportSelectedRows(out, c.ids, c.map, nullptr));
        CDBSubTableBase exported(conn.Core(), "MetaOne");
        ASSERT_EQ(DB_OK, exported.FixDBFIsFileAccessible((out + "/MetaOne").c_str(), 0));
        long rows = -1;
        ASSERT_EQ(DB_OK, exported.GetRecordCount(false, rows));
        EXPECT_EQ(static_cast<long>(c.expected.size()), rows);
        for (const auto& [id, count] : c.expected) {
            CDBFieldValueInteger i(number);
            ASSERT_EQ(DB_OK, exported.ReadFieldValue(id, i, Rec(number)));
            EXPECT_EQ(1, i.GetStored());
            EXPECT_EQ(count, i.GetValue());
            CDBFieldValueMemo m(memo);
            ASSERT_EQ(DB_OK, exported.ReadFieldValue(id, m, Rec(memo)));
            EXPECT_EQ(count == 7 ? "seven" : "nine", m.GetValue());
            if (id == third) {
                EXPECT_EQ(thirdStamp, exported.GetTimeStampField("TS"));  // stamps travel as they are
            }
        }
        // The export carries the table's own tags.
        EXPECT_EQ(DB_OK, exported.Select(Rec(when).COL_NAME.c_str()));
        exported.Close();
    }

    ScriptedCancel cancel;
    EXPECT_EQ(DB_CANCELLED, table->ExportSelectedRows(dir.file("cancelled"), {}, nullptr, &cancel));
    EXPECT_FALSE(std::filesystem::exists(dir.file("cancelled") + "/MetaOne.dbf"));
}

}  // namespace
}  // namespace cat::test
