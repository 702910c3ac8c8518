// Folder-root and folder requests of the local protocol.
#include "catalog/request/local_protocols_impl.h"

namespace cat {

namespace {

using Folders = CDBFolderInterface;
constexpr auto kFolders = &CDBConnection::GetFolderInterface;

}  // namespace

unsigned CLocalProtocols::GetFolderRootRec(CAssetDatabase* db, CDBFolderRootRec* record) {
    return run(db, kFolders, [&](Folders& f) { return f.GetFolderRootRec(record); });
}

unsigned CLocalProtocols::GetFolderRootList(CAssetDatabase* db, CDBFolderRootRec** out, std::int64_t* count) {
    CDBFolderRootList list;
    const unsigned code = run(db, kFolders, [&](Folders& f) { return f.GetFolderRootList(&list); });
    if (code != REQUEST_SUCCESS) return code;
    return ToPlainArray(list, out, count, CopyRecord);
}

unsigned CLocalProtocols::GetFolderRootRecByDBPath(CAssetDatabase* db, const char* path, CDBFolderRootRec* record) {
    return run(db, kFolders, [&](Folders& f) { return f.GetFolderRootRecByRootPath(TextOf(path), record); });
}

unsigned CLocalProtocols::GetFolderRootRecByDiscID(CAssetDatabase* db, const char* discId, CDBFolderRootRec* record) {
    return run(db, kFolders, [&](Folders& f) { return f.GetFolderRootRecByDiscID(TextOf(discId), record); });
}

unsigned CLocalProtocols::GetFolderRootRecByPnPID(CAssetDatabase* db, const char* pnpId, CDBFolderRootRec* record) {
    return run(db, kFolders, [&](Folders& f) { return f.GetFolderRootRecByPnPID(TextOf(pnpId), record); });
}

unsigned CLocalProtocols::GetPhotoDiscFolderRootRec(CAssetDatabase* db, const char* name, CDBFolderRootRec* record) {
    return run(db, kFolders, [&](Folders& f) { return f.GetPhotoDiscFolderRootRec(TextOf(name), record); });
}

unsigned CLocalProtocols::AddFolderRoot(CAssetDatabase* db, CDBFolderRootRec* record, std::int64_t* topFolderId) {
    return run(db, kFolders, [&](Folders& f) { return f.AddFolderRoot(record, topFolderId); });
}

unsigned CLocalProtocols::EditFolderRoot(CAssetDatabase* db, CDBFolderRootRec* record) {
    return run(db, kFolders, [&](Folders& f) { return f.EditFolderRoot(record); });
}

unsigned CLocalProtocols::DoesRootWithNameAndTypeExist(CAssetDatabase* db, const char* name, const char* type,
                                                       int* exists) {
    return run(db, kFolders,
               [&](Folders& f) { return f.DoesRootWithNameAndTypeExist(TextOf(name), TextOf(type), exists); });
}

unsigned CLocalProtocols::DeleteFolderRoot(CAssetDatabase* db, std::int64_t rootId) {
    return run(db, kFolders, [&](Folders& f) { return f.DeleteFolderRoot(rootId); });
}

unsigned CLocalProtocols::GetLocalFolderRootRecs(CAssetDatabase* db, CDBFolderRootList* list) {
    return run(db, kFolders, [&](Folders& f) { return f.GetLocalFolderRootRecs(list); });
}

unsigned CLocalProtocols::GetFolderID(CAssetDatabase* db, std::int64_t rootId, const char* path, int create,
                                      int exclude, int* created, std::int64_t* folderId) {
    return run(db, kFolders,
               [&](Folders& f) { return f.GetFolderID(rootId, TextOf(path), create, exclude, created, folderId); });
}

unsigned CLocalProtocols::GetFolderInfo(CAssetDatabase* db, std::int64_t rootId, const char* path, int create,
                                        int exclude, int* created, CDBFolderRec* record) {
    return run(db, kFolders,
               [&](Folders& f) { return f.GetFolderInfo(rootId, TextOf(path), create, exclude, created, record); });
}

unsigned CLocalProtocols::GetFolderInfo(CAssetDatabase* db, std::int64_t rootId, std::int64_t parentId,
                                        const char* name, int create, int exclude, int* created, CDBFolderRec* record) {
    return run(db, kFolders, [&](Folders& f) {
        return f.GetFolderInfo(rootId, parentId, TextOf(name), create, exclude, created, record);
    });
}

unsigned CLocalProtocols::GetFolderInfo(CAssetDatabase* db, std::int64_t folderId, CDBFolderRec* record) {
    return run(db, kFolders, [&](Folders& f) { return f.GetFolderInfo(folderId, record); });
}

unsigned CLocalProtocols::GetFolderPath(CAssetDatabase* db, std::int64_t folderId, std::string* path) {
    return run(db, kFolders, [&](Folders& f) { return f.GetFolderPath(folderId, path); });
}

unsigned CLocalProtocols::AddFolder(CAssetDatabase* db, std::int64_t parentId, CDBFolderRec* record) {
    return run(db, kFolders, [&](Folders& f) { return f.AddFolder(parentId, record); });
}

unsigned CLocalProtocols::EditFolder(CAssetDatabase* db, CDBFolderRec* record) {
    return run(db, kFolders, [&](Folders& f) { return f.EditFolder(record); });
}

unsigned CLocalProtocols::DeleteFolder(CAssetDatabase* db, std::int64_t folderId, int force) {
    return run(db, kFolders, [&](Folders& f) { return f.DeleteFolder(folderId, force); });
}

unsigned CLocalProtocols::GetFolderTree(CAssetDatabase* db, std::int64_t rootId, std::int64_t folderId, int,
                                        CDBFolderTree* tree) {
    return run(db, kFolders, [&](Folders& f) { return f.GetFolderTree(rootId, folderId, tree); });
}

unsigned CLocalProtocols::MoveFolderTree(CAssetDatabase* db, std::int64_t folderId, std::int64_t newRootId,
                                         std::int64_t newParentId) {
    return run(db, kFolders, [&](Folders& f) { return f.MoveFolderTree(folderId, newRootId, newParentId, nullptr); });
}

unsigned CLocalProtocols::GetFolderID(CAssetDatabase* db, std::int64_t rootId, std::int64_t parentId,
                                      const char* name, int create, int exclude, int* created,
                                      std::int64_t* folderId) {
    return run(db, kFolders, [&](Folders& f) {
        return f.GetFolderID(rootId, parentId, TextOf(name), create, exclude, created, folderId);
    });
}

unsigned CLocalProtocols::SetFolderExclusionState(CAssetDatabase* db, std::int64_t folderId, int exclude) {
    return run(db, kFolders, [&](Folders& f) { return f.SetFolderExclusionState(folderId, exclude); });
}

unsigned CLocalProtocols::GetChildList(CAssetDatabase* db, std::int64_t folderId, CDBFolderList* list) {
    return run(db, kFolders, [&](Folders& f) { return f.GetChildList(folderId, list); });
}

unsigned CLocalProtocols::GetExclusionPaths(CAssetDatabase* db, std::int64_t rootId, std::vector<std::string>* paths) {
    return run(db, kFolders, [&](Folders& f) { return f.GetExclusionPaths(rootId, paths); });
}

unsigned CLocalProtocols::RebindFolder(CAssetDatabase* db, std::int64_t folderId, std::int64_t rootId,
                                       const char* path) {
    return run(db, kFolders, [&](Folders& f) { return f.RebindFolder(folderId, rootId, TextOf(path)); });
}

unsigned CLocalProtocols::GetContainingFolderIDs(CAssetDatabase* db, std::int64_t folderId, std::set<std::int64_t>* ids,
                                                 int includeSelf) {
    return run(db, kFolders, [&](Folders& f) { return f.GetContainingFolderIDs(folderId, ids, includeSelf); });
}

}  // namespace cat
