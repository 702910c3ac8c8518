// One item of a listing: a file, a folder, a mount point or one of the fixed
// items of the root tree. An entry joins its asset (path, name, catalog
// record and values), its virtual folder when it is a container, and the
// caches that make repeated questions cheap (display name, icon index, file
// test, shortcut and link targets). Entries are made with `new`, wrapped in a
// DirEntryRefCountPtr at once and destroyed by the release of the last handle.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "core/containers/dir_entry.h"
#include "core/containers/ref_count_ptr.h"

class CAsset;
class CVirtualFolder;

// What an entry stands for (GetKind).
enum DIR_ENTRY_KIND : int {
    DEK_ITEM = 0,             // a file, folder or mount point below the fixed items
    DEK_DESKTOP = 1,
    DEK_COMPUTER = 2,         // the mounted file systems
    DEK_NETWORK = 3,
    DEK_ROOT_TREE = 4,        // the root of the root tree
    DEK_OWN_ROOT = 5,         // a root-tree item of the program's own, with its own icon
    DEK_KIND6 = 6,
    DEK_DOCUMENTS = 7,
    DEK_OWN_ROOT_NAMED = 8,   // a root-tree item of the program's own
    DEK_PROFILE = 9,
    DEK_PICTURES = 10,
    DEK_VIDEOS = 11,
    DEK_MUSIC = 12,
    DEK_KIND13 = 13,
    DEK_ONLINE = 15,          // the online root and everything beneath it
    DEK_LIBRARIES = 16,
    DEK_LINKS = 17,
    DEK_RECENT_PLACES = 18,
    DEK_PICTURES_LIBRARY = 19,
    DEK_DOCUMENTS_LIBRARY = 20,
    DEK_VIDEOS_LIBRARY = 21,
    DEK_MUSIC_LIBRARY = 22,
    DEK_MOBILE_SYNC_ROOT = 23,
    DEK_OWN_ROOT_ICON = 24,   // a root-tree item of the program's own with its own icon
};

// The ids a listing or a scan has met.
class CUniqueIDSet {
public:
    CUniqueIDSet();
    virtual ~CUniqueIDSet() = default;
    void Insert(int id) { ids_.insert(id); }
    bool Contains(int id) const { return ids_.count(id) != 0; }

private:
    std::unordered_set<int> ids_;
};

class CDirEntry : public IDirEntry {
public:
    // An item of the root tree (or a subclass) with its kind.
    CDirEntry(RefCountPtr<CAsset> asset, DirEntryRefCountPtr parent, CDataManager* dataManager, int rootTreeFlag,
              int kind);
    // A child of a listing: kind 0, the parent's root-tree flag.
    CDirEntry(RefCountPtr<CAsset> asset, DirEntryRefCountPtr parent, CDataManager* dataManager);
    ~CDirEntry() override;
    CDirEntry(const CDirEntry&) = delete;
    CDirEntry& operator=(const CDirEntry&) = delete;

    // ---- identity ----
    std::uint32_t GetUniqueID() const override { return static_cast<std::uint32_t>(uniqueID_); }
    int GetKind() const { return kind_; }
    int GetRootTreeFlag() const { return rootTreeFlag_; }
    const RefCountPtr<CAsset>& GetAsset() const { return asset_; }
    bool IsSameEntry(const DirEntryRefCountPtr& other) const override;
    bool IsSameAsset(const DirEntryRefCountPtr& other) const;
    CDataManager* GetDataManager() const override { return dataManager_; }
    CDataManager* GetOwnerDataManager() const override { return dataManager_; }
    DirEntryRefCountPtr GetParent() const override;
    void SetParent(const DirEntryRefCountPtr& parent);

    // ---- paths and names ----
    // The full path; with follow, a shortcut answers its target's.
    virtual void GetPath(std::string& out, int follow) const;
    void GetPathText(std::string& out, int variant) const override;
    std::string GetFileName() const override;
    std::string GetRelativePath() const override;
    std::string GetFolderPath() const override;
    void GetDisplayName(std::string& out, int variant) const override;
    void SetDisplayName(const std::string& name);
    virtual void GetDisplayPath(std::string& out) const;
    virtual void SetPath(const std::string& newPath);
    // A rename in the catalog and on disk: the new path, the cached name,
    // icon index and link state start again.
    virtual void Rename(const std::string& catalogPath, const std::string& newPath);

    // ---- shortcuts and links ----
    // A shortcut file: ".lnk", ".url" or a ".desktop" link.
    virtual bool IsShortcut() const;
    // The shortcut's target: cachedOnly gives the cached one; refresh
    // resolves again. Empty when there is none.
    virtual DirEntryRefCountPtr GetShortcutTarget(int refresh, int cachedOnly) const;
    // Whether the item is a symbolic link to a folder, and that folder.
    virtual bool IsShellLinkFolder() const;
    virtual DirEntryRefCountPtr GetLinkTarget(int refresh) const;
    // The entry of the same item outside a library and its parent; Linux has
    // no libraries, so the first is empty and the second the own parent.
    void GetFileSystemCounterpart(DirEntryRefCountPtr& counterpart, DirEntryRefCountPtr& parent) const;

    // ---- folders and files ----
    // Makes sure a folder-like entry has its virtual folder.
    bool EnsureVirtualFolder();
    const std::shared_ptr<CVirtualFolder>& GetVirtualFolder() const { return folder_; }
    virtual bool IsProxy() const { return false; }
    virtual DirEntryRefCountPtr GetWrappedEntry() const { return {}; }
    bool IsFolder() const override;
    // Whether the item is not a folder (cached; refresh asks again).
    virtual bool IsFile(int refresh) const;
    bool GetMetadataValue(int fieldId, MetadataValue& out, int fetchMode, int follow) const override;
    // The folder test with a fetch mode; with follow a shortcut answers
    // for its target (resolving it only when resolve is set).
    virtual bool IsFolder(int fetchMode, int follow, int resolve) const;
    // Catalog and image values of the asset; each answers whether the
    // entry has the value.
    virtual int GetSortOrder(int fetchMode) const;
    virtual int GetFolderSortOrder(int fetchMode) const;
    virtual int GetCollectionSortOrder(int fetchMode) const;
    virtual bool GetImageWidth(int* out, int fetchMode) const;
    virtual bool GetImageHeight(int* out, int fetchMode) const;
    virtual bool GetBitsPerPixel(int* out, int fetchMode) const;
    virtual bool GetImageType(std::int64_t* out, int fetchMode) const;
    virtual bool GetPageCount(int* out, int fetchMode) const;
    std::int64_t GetAssetID(int lookup) const override;
    cat::CDBAssetRec* LockAssetRec() override;
    void UnlockAssetRec(cat::CDBAssetRec* record) override;
    std::int64_t GetIconIndexCache() const { return iconIndex_.load(); }
    void SetIconIndexCache(std::int64_t index) { iconIndex_.store(index); }

    // ---- kinds ----
    bool IsRegularItem() const;
    bool IsUnderDesktop() const;
    bool IsUnderKind7() const;
    bool IsUnderComputer() const;
    bool IsUnderNetwork() const;
    bool IsRootTreeItem() const;
    bool IsKind15() const { return kind_ == DEK_ONLINE; }

    void DebugDump() const;

protected:
    std::string AssetPath() const;

    mutable std::recursive_mutex nameLock_;
    mutable std::mutex iconIndexLock_;
    mutable std::mutex iconLock_;

private:
    CDataManager* dataManager_ = nullptr;
    int uniqueID_ = 0;
    int rootTreeFlag_ = 0;
    int kind_ = DEK_ITEM;
    RefCountPtr<CAsset> asset_;
    DirEntryRefCountPtr parent_;
    std::shared_ptr<CVirtualFolder> folder_;
    mutable std::uint8_t linkTargetState_ = 1;  // 1 not computed, 255 computed
    mutable std::uint8_t isLinkFolder_ = 0;     // 0 not asked, 1 a link, 255 not a link
    mutable DirEntryRefCountPtr linkTarget_;
    mutable std::string displayName_;
    std::atomic<std::int64_t> iconIndex_{-1};  // -1 not computed, -2 none
    mutable std::uint8_t isFileState_ = 0;      // 0 not asked, 1 not a folder, 255 folder
    int perFileIcon_ = 0;
    mutable DirEntryRefCountPtr shortcutTarget_;
    mutable std::uint8_t shortcutState_ = 1;  // 1 not resolved, 255 resolved
    int specialFolderState_ = 1;
};

// The web address a shortcut points to. It carries the address as its name
// and path and answers every other question neutrally, so that following a
// shortcut to it finds nothing to list, open or change.
class CDirEntryURL : public CDirEntry {
public:
    explicit CDirEntryURL(std::string url);
    void GetPath(std::string& out, int follow) const override;
    void GetPathText(std::string& out, int variant) const override;
    void GetDisplayName(std::string& out, int variant) const override;
    std::string GetFileName() const override { return url_; }
    std::string GetRelativePath() const override { return {}; }
    std::string GetFolderPath() const override { return {}; }
    void GetDisplayPath(std::string& out) const override { out.clear(); }
    DirEntryRefCountPtr GetParent() const override { return {}; }
    DirEntryRefCountPtr GetShortcutTarget(int, int) const override { return {}; }
    DirEntryRefCountPtr GetLinkTarget(int) const override { return {}; }
    CDataManager* GetDataManager() const override { return nullptr; }
    CDataManager* GetOwnerDataManager() const override { return nullptr; }
    bool IsShortcut() const override { return false; }
    bool IsShellLinkFolder() const override { return false; }
    bool IsFolder() const override { return false; }
    bool IsFile(int) const override { return false; }
    bool GetMetadataValue(int, MetadataValue&, int, int) const override { return false; }
    // The address to open.
    bool GetTargetPath(std::string& out) const {
        out = url_;
        return true;
    }

private:
    const std::string url_;
};
