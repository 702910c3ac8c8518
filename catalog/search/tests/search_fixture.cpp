#include "catalog/search/tests/search_fixture.h"

#include <cstdlib>

#include "catalog/connection/db_table_manager.h"
#include "catalog/engine/db_field_value.h"
#include "catalog/tables/db_activity_tables.h"
#include "catalog/tables/db_asset_join_table.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_collection_tables.h"
#include "catalog/tables/db_face_tables.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tables/db_thumb_table.h"

namespace cat::test {

SearchCatalog* SearchTest::world = nullptr;

CDBTimestamp Noon(int y, int m, int d) {
    DateParts p;
    p.year = y;
    p.month = m;
    p.day = d;
    p.hour = 12;
    return JoinTimestamp(p);
}

namespace {

void Text(CDBAssetRec& a, std::int64_t field, const char* text) {
    if (!a.FieldValues) a.FieldValues = std::make_shared<CDBFieldValueRecMap>();
    auto value = std::make_unique<CDBFieldValueMemo>(static_cast<std::uint64_t>(field));
    value->SetValue(text);
    a.FieldValues->Add(field, std::move(value));
}

}  // namespace

std::int64_t SearchCatalog::add(std::int64_t folder, const std::string& name, int rating, CDBTimestamp date,
                                void (*more)(CDBAssetRec&)) {
    CDBAssetRec a;
    a.FOLDER_ID = folder;
    a.FILE_TP_ID = 2;
    a.NAME = name;
    a.RATING = rating;
    a.EXIFDATE = date;
    if (more) more(a);
    EXPECT_EQ(DB_OK, conn.GetAssetInterface()->AddAsset(&a)) << name;
    asset[name] = a.ASSET_ID;
    names_[a.ASSET_ID] = name;
    return a.ASSET_ID;
}

void SearchCatalog::setInt(std::int64_t id, const char* field, int value) {
    CDBAssetTable* t = conn.Core()->TableManager()->AssetTable();
    ASSERT_EQ(DB_OK, t->LockRowByID(id));
    t->SetIntField(field, value);
    ASSERT_EQ(DB_OK, t->UnlockRecord(t->WriteRecord()));
}

SearchCatalog::SearchCatalog() {
    ::setenv("TOLVEX_ROAMINGAPPDATA_DIR", dir_.file("data").c_str(), 1);
    ::setenv("TMPDIR", dir_.path().c_str(), 1);
    ::setenv("TOLVEX_REGISTRY_DIR", dir_.file("registry").c_str(), 1);
    const std::string path = dir_.file("catalog");
    EXPECT_EQ(DB_OK, conn.CreateCatalog(path, false, false));
    EXPECT_EQ(DB_OK, conn.Connect(path, DB_MODE_SHARED));
    CDBFolderRootRec root;
    root.NAME = "C:";
    root.ROOT_TYPE = "Local";
    root.DISC_ID = "disc";
    EXPECT_EQ(DB_OK, conn.GetFolderInterface()->AddFolderRoot(&root, &top));
    CDBFolderInterface* folders = conn.GetFolderInterface();
    EXPECT_EQ(DB_OK, folders->GetFolderIDByPath(root.FOLD_RT_ID, "Trips", 1, &trips));
    EXPECT_EQ(DB_OK, folders->GetFolderIDByPath(root.FOLD_RT_ID, "Trips/Alps", 1, &alps));
    EXPECT_EQ(DB_OK, folders->GetFolderIDByPath(root.FOLD_RT_ID, "Work", 1, &work));

    add(trips, "beach.jpg", 5, Noon(2020, 6, 1), [](CDBAssetRec& a) {
        a.CAPTION = "Sunny beach day";
        a.TAGGED = 1;
    });
    add(alps, "mountain.jpg", 3, Noon(2021, 1, 10), [](CDBAssetRec& a) {
        a.CAPTION = "Snow on the mountain top";
        Text(a, 150, "movie");
    });
    add(work, "city.png", 1, Noon(2019, 3, 3), [](CDBAssetRec& a) {
        a.CAPTION = "City lights";
        a.QELDBUPOFF = 1;
        Text(a, 341, "harbour view");
    });
    add(work, "beach2.jpg", 4, Noon(2020, 7, 15), [](CDBAssetRec& a) { a.NOTES = "beach volleyball"; });
    setInt(add(trips, "online.jpg", 5, Noon(2020, 6, 2)), "QELONLINE", 1);
    setInt(add(trips, "remote.jpg", 5, Noon(2020, 6, 3)), "ISREMOTE", 1);
    add(trips, "Alps", 0, 0, [](CDBAssetRec& a) { a.FILE_TP_ID = 1; });
    add(alps, "sunset.jpg", 2, 0, [](CDBAssetRec& a) { a.CAPTION = "sunset over the beach"; });
    add(work, "say \"hi\".jpg", 0, 0);

    CDBTableManager* tm = conn.Core()->TableManager();
    auto join = [&](CDBAssetJoinTable* t, std::int64_t group, std::initializer_list<const char*> names) {
        CDBIDVector ids;
        for (const char* n : names) ids.push_back(asset[n]);
        EXPECT_EQ(DB_OK, t->AddRecords(group, ids, false));
    };
    int created = 0;
    for (const char* path : {"Holiday", "Holiday\\Winter", "Work"}) {
        EXPECT_EQ(DB_OK, tm->KeywordTable()->FindOrCreatePath(path, true, created, keyword[path]));
    }
    join(tm->JoinKeywordAssetTable(), keyword["Holiday"], {"beach.jpg", "beach2.jpg"});
    join(tm->JoinKeywordAssetTable(), keyword["Holiday\\Winter"], {"mountain.jpg"});
    join(tm->JoinKeywordAssetTable(), keyword["Work"], {"city.png"});
    for (const char* path : {"People\\Family", "People\\Friends", "People\\Family\\Kids", "People\\Kid games"})
        EXPECT_EQ(DB_OK, tm->CategoryTable()->FindOrCreatePath(path, true, 0, created, category[path]));
    // The second beach is in "Kid games" before it is in "Kids".
    join(tm->JoinCategoryAssetTable(), category["People\\Kid games"], {"beach2.jpg"});
    join(tm->JoinCategoryAssetTable(), category["People\\Family"], {"beach.jpg", "mountain.jpg"});
    join(tm->JoinCategoryAssetTable(), category["People\\Friends"], {"mountain.jpg", "beach2.jpg"});
    join(tm->JoinCategoryAssetTable(), category["People\\Family\\Kids"], {"city.png", "beach2.jpg"});
    EXPECT_EQ(DB_OK, tm->CollectionTable()->GetCollectionIDByPath("Albums\\Best", true, 0, created,
                                                                   collection["Best"]));
    join(tm->CollectionAssetTable(), collection["Best"], {"beach.jpg", "city.png"});

    // Faces: Ann recognised on the beach, Bob named by hand in the city and
    // recognised (state 2) on the second beach; the mountain's face is nobody.
    for (const char* n : {"Ann", "Bob", "Cy"}) {
        CDBPersonRec p;
        p.NAME = n;
        EXPECT_EQ(DB_OK, tm->PersonTable()->AddRecord(p));
        person[n] = p.PERSON_ID;
    }
    auto descriptor = [&] {
        CDBFaceDescriptorRec d;
        d.SetData({1, 2, 3}, true);
        EXPECT_EQ(DB_OK, tm->FaceDescriptorTable()->AddRecord(d));
        return d.DESC_ID;
    };
    auto face = [&](const char* name, std::int64_t desc, unsigned char manual) {
        CDBFaceRec f;
        f.ASSET_ID = asset[name];
        f.DESC_ID = desc;
        f.ISMANUAL = manual;
        EXPECT_EQ(DB_OK, tm->FaceTable()->AddRecord(f));
        return f.FACE_ID;
    };
    const std::int64_t annDesc = descriptor(), nobodyDesc = descriptor(), bobDesc = descriptor();
    face("beach.jpg", annDesc, 0);
    face("mountain.jpg", nobodyDesc, 0);
    const std::int64_t drawn = face("city.png", 0, 1);
    face("beach2.jpg", bobDesc, 0);
    CDBRecognizedPersonRec r{annDesc, person["Ann"], 0, 0.1, 0};
    EXPECT_EQ(DB_OK, tm->RecognizedPersonTable()->AddRecord(r));
    r = {bobDesc, person["Bob"], 2, 0.2, 0};
    EXPECT_EQ(DB_OK, tm->RecognizedPersonTable()->AddRecord(r));
    CDBManualFacePersonRec m{drawn, person["Bob"], 0};
    EXPECT_EQ(DB_OK, tm->ManualFacePersonTable()->AddRecord(m));

    CDBActivityRec act;
    act.DESCR = "Printed";
    EXPECT_EQ(DB_OK, tm->ActivityTable()->AddRecord(act));
    activity = act.ACT_ID;
    for (auto [name, date] : {std::pair{"beach.jpg", Noon(2020, 6, 10)}, std::pair{"city.png", Noon(2020, 7, 4)}}) {
        CDBJoinActivityAssetRec j;
        j.ACT_ID = activity;
        j.ASSET_ID = asset[name];
        j.ACT_DATE = date;
        EXPECT_EQ(DB_OK, tm->JoinActivityAssetTable()->AddRecord(j));
    }
    for (const char* n : {"beach.jpg", "mountain.jpg"}) {
        CDBThumbnailRec t;
        t.THM_DEF_ID = 1;
        t.ASSET_ID = asset[n];
        t.SetData("png", 3);
        EXPECT_EQ(DB_OK, tm->ThumbTable(1)->AddThumbnail(t));
    }
    // Items of the list of field 345, held by two assets.
    CDBFieldSetFieldRec list;
    EXPECT_EQ(DB_OK, tm->FieldSetFieldTable()->FindFieldByID(345, list));
    for (const char* v : {"red", "blue"}) {
        CDBLookupListItemRec i;
        i.LUL_ID = list.LUL_ID;
        i.VALUE = v;
        EXPECT_EQ(DB_OK, tm->LookupListItemTable()->AddRecord(true, i, *tm->LookupListTable()));
        item[v] = i.LLITEM_ID;
    }
    for (auto [name, v] : {std::pair{"beach.jpg", "red"}, std::pair{"beach.jpg", "blue"}, std::pair{"mountain.jpg", "red"}}) {
        CDBLookupValueItemRec lv;
        lv.FLD_SET_ID = 345;
        lv.ASSET_ID = asset[name];
        lv.LLITEM_ID = item[v];
        EXPECT_EQ(DB_OK, tm->LookupValueItemTable()->AddRecord(lv));
    }
}

SearchCatalog::~SearchCatalog() { conn.Disconnect(); }

std::set<std::string> SearchCatalog::Names(const CDBAssetList& list) const {
    std::set<std::string> out;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        auto it = names_.find(list.At(i)->ASSET_ID);
        out.insert(it == names_.end() ? "?" + std::to_string(list.At(i)->ASSET_ID) : it->second);
    }
    return out;
}

SearchCatalog::Found SearchCatalog::Run(const CDBSearchCriteria& c) {
    CDBAssetList list;
    Found f;
    f.code = GetAssetList(*conn.Core(), c, &list, nullptr);
    f.names = Names(list);
    return f;
}

}  // namespace cat::test
