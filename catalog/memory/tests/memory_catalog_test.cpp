// The in-memory catalog: its tables' ids, lock and lists, the file and asset
// types, folders, lookup lists, and the manager's defaults and dump.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "catalog/memory/db_mtable_manager.h"
#include "platform/system/eventlog.h"

namespace cat::test {
namespace {

TEST(MemoryTable, IdsCountFromOneAndEditsNeedAStoredId) {
    CDBMAssetTypeTable t;
    for (std::int64_t expected : {1, 2, 3}) {
        CDBAssetTypeRec rec;
        rec.NAME = "T" + std::to_string(expected);
        ASSERT_EQ(DB_OK, t.AddRecord(rec));
        EXPECT_EQ(expected, rec.ASST_TP_ID);
    }
    CDBAssetTypeRec edit;
    edit.NAME = "changed";
    EXPECT_EQ(DB_NOT_FOUND, t.EditRecord(edit));  // id 0
    edit.ASST_TP_ID = 2;
    ASSERT_EQ(DB_OK, t.EditRecord(edit));
    CDBAssetTypeRec back;
    back.NAME = "untouched";
    EXPECT_EQ(DB_NOT_FOUND, t.GetRecord(9, back));
    EXPECT_EQ("untouched", back.NAME);
    ASSERT_EQ(DB_OK, t.GetRecord(2, back));
    EXPECT_EQ("changed", back.NAME);
}

TEST(MemoryTable, ListsStopWhereThePredicateSaysAndAddToWhatIsThere) {
    CDBMAssetTypeTable t;
    for (int i = 0; i < 5; ++i) {
        CDBAssetTypeRec rec;
        ASSERT_EQ(DB_OK, t.AddRecord(rec));
    }
    CDBAssetTypeList list;
    auto kept = std::make_unique<CDBAssetTypeRec>();
    ASSERT_EQ(DB_OK, list.Add(100, std::move(kept)));
    int seen = 0;
    ASSERT_EQ(DB_OK, t.GetRecordList(list, [&](const CDBAssetTypeRec*, std::atomic<bool>& stop) {
        if (++seen == 3) stop = true;
        return true;
    }));
    // The record that set the flag is still taken; the walk ends after it.
    EXPECT_EQ((std::vector<std::int64_t>{100, 1, 2, 3}), list.Ids());
    CDBAssetTypeList odd;
    t.GetRecordList(odd, [](const CDBAssetTypeRec* r, std::atomic<bool>&) { return r->ASST_TP_ID % 2 == 1; });
    EXPECT_EQ((std::vector<std::int64_t>{1, 3, 5}), odd.Ids());
}

TEST(MemoryTable, ConcurrentAddsGetDistinctIds) {
    CDBMFileTypeTable t;
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < kEach; ++k) {
                CDBFileTypeRec rec;
                t.AddRecord(rec);
            }
        });
    for (auto& th : threads) th.join();
    CDBFileTypeList all;
    t.GetRecordList(all, {});
    EXPECT_EQ(static_cast<std::size_t>(kThreads * kEach), all.Count());
    EXPECT_EQ(kThreads * kEach, all.Ids().back());
}

TEST(MemoryTable, AWaitingWriterGoesBeforeReadersThatCameAfterIt) {
    CDBMTableBase::synchronized<int> lock;
    std::vector<char> order;
    std::mutex orderLock;
    auto note = [&](char c) {
        std::lock_guard<std::mutex> g(orderLock);
        order.push_back(c);
    };
    lock.lock_shared();  // a reader inside
    std::thread writer([&] {
        lock.lock();
        note('W');
        lock.unlock();
    });
    while (!lock.WriterEntered()) std::this_thread::yield();
    // The writer has claimed the lock: a new reader waits behind it even
    // though only readers are inside.
    std::thread reader([&] {
        lock.lock_shared();
        note('R');
        lock.unlock_shared();
    });
    lock.unlock_shared();
    writer.join();
    reader.join();
    EXPECT_EQ((std::vector<char>{'W', 'R'}), order);
}

// ---------------------------------------------------------------- file and asset types

TEST(MemoryFileTypes, TheFilterMatchesExtensionsInAnyCase) {
    CDBMTableManager m;
    auto types = m.GetFileTypeTable();
    for (const char* exts : {"JPG,JPEG", "tif,TIFF", "", "PNG"}) {
        CDBFileTypeRec rec;
        rec.NAME = exts;
        rec.EXT_LIST = exts;
        types->AddRecord(rec);
    }
    struct Case {
        const char* filter;
        std::vector<std::int64_t> ids;
    } cases[] = {
        {"", {1, 2, 3, 4}},           // every type, an empty extension list too
        {"jp", {1}},                  // letters anywhere, case ignored
        {"*tif", {2}},                // a star of the filter's own is not doubled
        {"tif*", {2}},
        {"T?FF", {2}},
        {"[pq]ng", {4}},
        {"gif", {}},
    };
    for (const Case& c : cases) {
        CDBFileTypeList list;
        ASSERT_EQ(DB_OK, types->GetFileTypeList(c.filter, list, nullptr));
        EXPECT_EQ(c.ids, list.Ids()) << c.filter;
    }
    std::uint8_t stop = 1;
    CDBFileTypeList none;
    EXPECT_EQ(DB_OK, types->GetFileTypeList("", none, &stop));
    EXPECT_TRUE(none.Empty());
}

TEST(MemoryFileTypes, LinksNeedBothTypesAndTheDefaultsLinkTheFolderType) {
    CDBMTableManager m;
    auto joins = m.GetJoinAssetTypeFileTypeTable();
    ASSERT_EQ(DB_OK, joins->InitDefaultTypes());
    CDBFileTypeList ofAll;
    ASSERT_EQ(DB_OK, joins->GetFileTypeListForAssetType(1, ofAll));
    EXPECT_EQ((std::vector<std::int64_t>{1}), ofAll.Ids());
    EXPECT_EQ(DB_NOT_FOUND, joins->AddFileTypeToAssetType(2, 7));   // no asset type 7
    EXPECT_EQ(DB_NOT_FOUND, joins->AddFileTypeToAssetType(9, 1));   // no file type 9
    ASSERT_EQ(DB_OK, joins->AddFileTypeToAssetType(2, 1));
    CDBFileTypeList after;
    joins->GetFileTypeListForAssetType(1, after);
    EXPECT_EQ((std::vector<std::int64_t>{1, 2}), after.Ids());
    CDBMJoinAssetTypeFileTypeList links;
    joins->GetRecordList(links, {});
    EXPECT_EQ(2u, links.Count());  // the refused links left nothing
}

// ---------------------------------------------------------------- folders

TEST(MemoryFolders, RootsBringTheirFolderAndChildNamesAreUniqueIgnoringCase) {
    CDBMTableManager m;
    auto roots = m.GetFolderRootTable();
    auto folders = m.GetFolderTable();
    CDBFolderRootRec root;
    root.NAME = "Photos";
    std::int64_t top = 0;
    EXPECT_EQ(DB_BAD_ARGUMENT, roots->AddFolderRoot(nullptr, &root, &top));
    ASSERT_EQ(DB_OK, roots->AddFolderRoot(folders.get(), &root, &top));
    EXPECT_EQ(1, root.FOLD_RT_ID);
    EXPECT_EQ(1, top);
    CDBFolderRootRec byName;
    ASSERT_EQ(DB_OK, roots->GetFolderRootByName("pHOTOS", byName));
    EXPECT_EQ(1, byName.FOLD_RT_ID);

    int created = 0;
    CDBFolderRec topRec;
    ASSERT_EQ(DB_OK, folders->LookupFolder(1, 0, "\\", false, false, created, topRec));
    EXPECT_EQ(top, topRec.FOLDER_ID);
    EXPECT_EQ(0, topRec.PRNT_ID);
    EXPECT_EQ(DB_BAD_ARGUMENT, folders->LookupFolder(1, 0, "Trips", false, false, created, topRec));

    CDBFolderRec trips;
    trips.FOLD_RT_ID = 1;
    trips.NAME = "Trips";
    ASSERT_EQ(DB_OK, folders->AddFolder(top, trips));
    EXPECT_EQ(top, trips.PRNT_ID);
    CDBFolderRec again;
    again.FOLD_RT_ID = 1;
    again.NAME = "TRIPS";
    EXPECT_EQ(DB_ALREADY_EXISTS, folders->AddFolder(top, again));
    EXPECT_EQ(0, again.FOLDER_ID);
    EXPECT_EQ(DB_OK, folders->AddFolder(trips.FOLDER_ID, again));  // another parent
    CDBFolderRec orphan;
    orphan.NAME = "x";
    EXPECT_EQ(DB_BAD_ARGUMENT, folders->AddFolder(top, orphan));  // no root

    std::int64_t id = -5;
    EXPECT_EQ(DB_NOT_FOUND, folders->GetOrAddChildFolder(1, top, "Work", false, false, created, id));
    EXPECT_EQ(0, id);
    EXPECT_EQ(0, created);
    ASSERT_EQ(DB_OK, folders->GetOrAddChildFolder(1, top, "Work", true, true, created, id));
    EXPECT_EQ(1, created);
    const std::int64_t work = id;
    ASSERT_EQ(DB_OK, folders->GetOrAddChildFolder(1, top, "work", true, false, created, id));
    EXPECT_EQ(0, created);
    EXPECT_EQ(work, id);
    CDBFolderRec workRec;
    ASSERT_EQ(DB_OK, folders->GetRecord(work, workRec));
    EXPECT_EQ(1, workRec.IS_EXCLUDE);
}

TEST(MemoryFolders, ConcurrentAddsOfOneChildMakeOneFolder) {
    CDBMTableManager m;
    auto folders = m.GetFolderTable();
    std::int64_t top = 0;
    ASSERT_EQ(DB_OK, folders->AddRootFolder(1, top));
    std::atomic<int> made{0};
    std::vector<std::thread> threads;
    std::vector<std::int64_t> ids(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            int created = 0;
            folders->GetOrAddChildFolder(1, top, "Same", true, false, created, ids[i]);
            made += created;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(1, made.load());
    for (std::int64_t id : ids) EXPECT_EQ(ids[0], id);
}

// ---------------------------------------------------------------- lookup lists

TEST(MemoryLookupLists, ItemKeysFollowTheirListsRules) {
    CDBMTableManager m;
    auto lists = m.GetLookupListTable();
    auto items = m.GetLookupListItemTable();
    std::int64_t rating = 0, keyword = 0;
    ASSERT_EQ(DB_OK, lists->AddRatingList(rating));
    ASSERT_EQ(DB_OK, lists->AddKeywordList(keyword));
    CDBLookupListItemList ratingItems;
    items->GetRecordList(ratingItems, {});
    ASSERT_EQ(6u, ratingItems.Count());
    EXPECT_EQ("0", ratingItems.At(0)->KEY);
    EXPECT_EQ("5", ratingItems.At(5)->KEY);

    // Automatic keys: the stored key is the id; the same text again is fine.
    for (int i = 0; i < 2; ++i) {
        CDBLookupListItemRec item;
        item.LUL_ID = keyword;
        ASSERT_EQ(DB_OK, items->AddLookupListItem(true, item));
        CDBLookupListItemRec stored;
        items->GetRecord(item.LLITEM_ID, stored);
        EXPECT_EQ(std::to_string(item.LLITEM_ID), stored.KEY);
        EXPECT_EQ("", item.KEY);
    }
    // Given keys are trimmed and must be new in their list.
    CDBLookupListItemRec three;
    three.LUL_ID = rating;
    three.KEY = "  3 ";
    EXPECT_EQ(DB_ALREADY_EXISTS, items->AddLookupListItem(false, three));
    EXPECT_EQ("3", three.KEY);
    EXPECT_EQ(0, three.LLITEM_ID);
    three.LUL_ID = keyword;
    EXPECT_EQ(DB_OK, items->AddLookupListItem(false, three));
}

TEST(MemoryLookupLists, DefaultItemsNeedTheirListsAndTableNamesMatchExactly) {
    CDBMTableManager m;
    EXPECT_EQ(DB_NOT_FOUND, m.GetLookupListItemTable()->AddDefaultItems());
    CDBLookupListItemList none;
    m.GetLookupListItemTable()->GetRecordList(none, {});
    EXPECT_TRUE(none.Empty());

    auto sets = m.GetFieldSetTableTable();
    ASSERT_EQ(DB_OK, sets->InitDefaultTables());
    std::int64_t id = 0;
    ASSERT_EQ(DB_OK, sets->GetTableIDByName("AssetIPTC", id));
    EXPECT_EQ(5, id);
    EXPECT_EQ(DB_NOT_FOUND, sets->GetTableIDByName("assetexif", id));
}

// ---------------------------------------------------------------- the manager

TEST(MemoryCatalog, AnEmptyManagerDumpsNineHeadersEachFollowedByAnEmptyLine) {
    CDBMTableManager m;
    sys::ScopedDebugCapture capture;
    m.DumpTables();
    EXPECT_EQ("<FieldSetTable>\r\n\r\n<FieldSetFieldTable>\r\n\r\n<FileTypeTable>\r\n\r\n<AssetTypeTable>\r\n\r\n"
              "<LookupListTable>\r\n\r\n<LookupListItemTable>\r\n\r\n<JoinAssetTypeFileTypeTable>\r\n\r\n"
              "<FolderRootTable>\r\n\r\n<FolderTable>\r\n\r\n",
              capture.Text());
    CDBFolderRootRec root;
    std::int64_t top = 0;
    m.GetFolderRootTable()->AddFolderRoot(m.GetFolderTable().get(), &root, &top);
    CDBMJoinAssetTypeFileTypeRec link;
    m.GetJoinAssetTypeFileTypeTable()->AddRecord(link);
    capture.Clear();
    m.DumpTables();
    EXPECT_TRUE(capture.Contains("<FolderRootTable>\r\nCDBFolderRootRec debug string not implemented yet\r\n\r\n"));
    EXPECT_TRUE(capture.Contains("CDBMJoinAssetTypeFileTypeRec debug string not implemented yet\r\n"));
}

TEST(MemoryCatalog, InitializingFillsEveryTableAndASecondRunAddsAgain) {
    CDBMTableManager m;
    ASSERT_EQ(MEMORY_INIT_OK, m.InitializeTables());
    CDBFieldSetFieldList fields;
    m.GetFieldSetFieldTable()->GetRecordList(fields, {});
    EXPECT_EQ(410u, fields.Count());
    CDBLookupListItemList items;
    m.GetLookupListItemTable()->GetRecordList(items, {});
    EXPECT_GT(items.Count(), 6u);  // the ratings and the default items
    CDBFieldSetTableList sets;
    m.GetFieldSetTableTable()->GetRecordList(sets, {});
    EXPECT_EQ(5u, sets.Count());

    // The second run finds the default items in the first run's lists (the
    // lower id wins a name) and stops at the first of them, but by then its
    // fields are in.
    EXPECT_EQ(MEMORY_INIT_FAILED, m.InitializeTables());
    CDBFieldSetFieldList twice;
    m.GetFieldSetFieldTable()->GetRecordList(twice, {});
    EXPECT_EQ(820u, twice.Count());
    EXPECT_EQ("COL00819", twice.Find(819)->COL_NAME);
    CDBClientFieldMap map;
    CDBClientLookupLists lists;
    m.GetFieldSetFieldTable()->GetClientIDMaps(map, lists);
    EXPECT_EQ(400u, map.size());
    EXPECT_EQ(7, map.at(49).first);   // the first run's IMAGE_TYPE
    EXPECT_EQ(2u * 48u, lists.size());
}

TEST(MemoryCatalog, TheProcessHasOneManager) {
    EXPECT_EQ(CDBMTableManager::GetInstance().get(), CDBMTableManager::GetInstance().get());
    EXPECT_NE(nullptr, CDBMTableManager::GetInstance()->GetFolderTable());
}

}  // namespace
}  // namespace cat::test
