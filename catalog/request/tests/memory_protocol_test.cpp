// The in-memory catalog through its protocol: the requests its tables
// serve, and 512 for everything else.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "catalog/memory/db_mtable_manager.h"
#include "catalog/request/request_manager.h"

namespace cat {
namespace {

TEST(MemoryProtocol, ItsTablesAnswerAndEveryOtherRequestIs512) {
    CDatabaseRequestManager& r = GetDatabaseRequestManager();
    CMemoryDatabase db;
    CAssetDatabase* h = &db;
    ASSERT_EQ(&r.Memory(), db.Protocol());
    ASSERT_EQ(REQUEST_SUCCESS, r.CreateCatalog(h));

    CDBConnection* connection = reinterpret_cast<CDBConnection*>(1);
    CDBFolderRootRec root;
    root.NAME = "Z:";
    root.ROOT_TYPE = "Local";
    root.DISC_ID = "memory-disc";
    std::int64_t top = 0;
    CDBFileTypeRec unknown;
    unknown.FILE_TP_ID = 987654;
    CDBLookupListRec list;
    list.NAME = "Memory list";
    CDBAssetRec asset;
    CDBFolderRec folder;
    int created = 0;
    struct Case {
        const char* name;
        unsigned expected;
        std::function<unsigned()> request;
    };
    const std::vector<Case> cases = {
        {"OpenExclusiveConnection", REQUEST_SUCCESS, [&] { return r.OpenExclusiveConnection(h, &connection); }},
        {"DeleteCatalog", REQUEST_SUCCESS, [&] { return r.DeleteCatalog(h); }},
        {"AddFolderRoot", REQUEST_SUCCESS, [&] { return r.AddFolderRoot(h, &root, &top); }},
        {"AddFolderRoot without an out value", static_cast<unsigned>(DB_BAD_ARGUMENT),
         [&] { return r.AddFolderRoot(h, &root, nullptr); }},
        {"GetFolderInfo of the top folder", REQUEST_SUCCESS,
         [&] { return r.GetFolderInfo(h, root.FOLD_RT_ID, std::int64_t{0}, "\\", 0, 0, &created, &folder); }},
        {"GetFolderInfo with another name and no parent", static_cast<unsigned>(DB_BAD_ARGUMENT),
         [&] { return r.GetFolderInfo(h, root.FOLD_RT_ID, std::int64_t{0}, "x", 0, 0, &created, &folder); }},
        {"EditFileType of an unknown id", static_cast<unsigned>(DB_NOT_FOUND), [&] { return r.EditFileType(h, &unknown); }},
        {"AddFileTypeToAssetType of unknown types", static_cast<unsigned>(DB_NOT_FOUND),
         [&] { return r.AddFileTypeToAssetType(h, 987654, 987655); }},
        {"AddLookupList", REQUEST_SUCCESS, [&] { return r.AddLookupList(h, &list); }},
        {"DeleteLookupList", REQUEST_UNSUPPORTED, [&] { return r.DeleteLookupList(h, list.LUL_ID); }},
        {"AddAsset", REQUEST_UNSUPPORTED, [&] { return r.AddAsset(h, &asset); }},
        {"GetCollectionQueryInfo", REQUEST_UNSUPPORTED,
         [&] { return r.GetCollectionQueryInfo(h, 1, static_cast<CDBCollectionQueryRec*>(nullptr)); }},
        {"Reserved308", 0u, [&] { return r.Reserved308(h, ""); }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.request()) << c.name;
    EXPECT_EQ(nullptr, connection);
    EXPECT_GT(top, 0);
    EXPECT_EQ(top, folder.FOLDER_ID);
    EXPECT_GT(list.LUL_ID, 0);

    // Array results; the found root by its catalog root path.
    CDBFolderRootRec* roots = nullptr;
    std::int64_t n = 0;
    ASSERT_EQ(REQUEST_SUCCESS, r.GetFolderRootList(h, &roots, &n));
    ASSERT_GE(n, 1);
    delete[] roots;
    CDBFolderRootRec byPath;
    ASSERT_EQ(REQUEST_SUCCESS, r.GetFolderRootRecByDBPath(h, "local\\MEMORY-DISC", &byPath));
    EXPECT_EQ(root.FOLD_RT_ID, byPath.FOLD_RT_ID);
    CDBFileTypeRec* types = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, r.GetFileTypeList(h, "", &types, &n));
    EXPECT_GT(n, 0);
    delete[] types;
}

}  // namespace
}  // namespace cat
