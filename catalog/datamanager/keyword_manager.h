// Keywords through the data manager: the keyword trees of the browser panes
// and the keyword dialogs change and read the catalog's keywords here, and
// every tree attached as an observer hears what changed, so all trees of a
// catalog follow an edit made in one of them. Keyword removals applied to
// directory entries keep the entries' cached keywords and their
// metadata-dirty state in step with the catalog.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/access/catalog_access.h"
#include "core/containers/dir_entry.h"
#include "core/observer/observer.h"

class CDataManager;
class IMetadataHandler;
// A keyword tree of the user interface; only compared by the observers.
class CKeywordTree;

// One keyword as the observers hear of it.
struct CKeyword {
    CKeyword() = default;
    explicit CKeyword(const cat::CDBKeywordRec& record)
        : id(record.ID), parentId(record.PRNT_ID), name(record.NAME), attributes(record.ATTRIBS) {}
    std::int64_t id = 0;
    std::int64_t parentId = 0;
    std::string name;
    int attributes = 0;
};

// The kinds of keyword changes (the hint's kind, for the manager's
// observers only).
enum KeywordChangeKind : std::int32_t {
    kKeywordDeleted = 1,
    kKeywordEdited = 2,
    kKeywordCopied = 3,
    kKeywordMoved = 4,
    kAssetKeywordsChanged = 5,
};

struct KeywordChangeHint : UpdateType {
    KeywordChangeHint(KeywordChangeKind k, CKeyword word, CKeywordTree* from)
        : UpdateType(k), keyword(std::move(word)), tree(from) {}
    CKeyword keyword;
    // Only for asset keyword changes: the caller's items.
    std::vector<std::int64_t> items;
    // The tree that asked for the change (may be null).
    CKeywordTree* tree;
};

// The field-mask bit of an entry's asset record that says its keywords are
// loaded.
inline constexpr std::uint64_t kAssetKeywordsLoaded = 1ull << 28;

class CKeywordManager : public Observable {
public:
    explicit CKeywordManager(CDataManager* dataManager);
    ~CKeywordManager();

    // One tree per root keyword, appended to the caller's table.
    void LoadKeywordTrees(std::vector<std::unique_ptr<cat::CDBKeywordTree>>& trees);
    int CopyKeyword(std::int64_t id, std::int64_t parentId, std::int64_t* newId, cat::CDBKeywordTree* branch,
                    CKeywordTree* from);
    void DeleteKeyword(std::int64_t id, int option, CKeywordTree* from);
    void RenameKeyword(std::int64_t id, std::string name, CKeywordTree* from);
    bool MoveKeyword(std::int64_t id, std::int64_t parentId, CKeywordTree* from);
    bool MergeKeywords(std::int64_t id, std::int64_t targetId);
    bool GetKeywordInfo(std::int64_t id, cat::CDBKeywordRec* record);
    bool GetKeywordTree(std::int64_t rootId, cat::CDBKeywordTree* tree);
    void NotifyAssetKeywordsChanged(std::vector<std::int64_t> items, CKeywordTree* from);

    // The keywords of the entries that count (an owned array, or null).
    void GetKeywordStatusList(const CDirRefTable& entries, cat::StatusListEntry** out, std::int64_t* count);
    void RemoveAssetsFromKeyword(std::int64_t id, const CDirRefTable& entries);
    void RemoveAssetsKeywords(const CDirRefTable& entries, int noTouch);

    // An entry whose keywords the catalog is asked about: an asset that is
    // neither withheld nor in a virtual folder of type 10.
    static bool Counts(const DirEntryRefCountPtr& entry);

private:
    void tell(KeywordChangeHint& hint) { Notify(&hint); }

    CDataManager* dataManager_;  // not owned
    cat::CCatalogAccess* gateway_;
    IMetadataHandler* metadata_;
};
