// The directory entry as the layers below the directory-entry model see it:
// the entry interface, its counted handle (copies and releases run under one
// program-wide lock) and the ordered table of handles in which listings and
// selections travel. The directory-entry model's CDirEntry implements
// IDirEntry; the asset object answers an entry's catalog questions.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/containers/ref_count_ptr.h"
#include "core/containers/table.h"

class CDataManager;
class IDirEntry;
namespace cat {
struct CDBAssetRec;
}
class MetadataValue;

// Counted handle to a directory entry: one pointer to a count block shared by
// every handle of the entry. Every count change and every read or write of a
// handle's block runs under one program-wide recursive lock, because
// releasing a handle may release further handles on the same thread.
class DirEntryRefCountPtr {
public:
    DirEntryRefCountPtr() = default;
    // Wraps a new entry in a new block with count 1 (null: an empty handle).
    // An entry is wrapped once; every further holder copies a handle.
    explicit DirEntryRefCountPtr(IDirEntry* entry);
    DirEntryRefCountPtr(const DirEntryRefCountPtr& other);
    DirEntryRefCountPtr(DirEntryRefCountPtr&& other) noexcept;
    DirEntryRefCountPtr& operator=(const DirEntryRefCountPtr& other);
    DirEntryRefCountPtr& operator=(DirEntryRefCountPtr&& other) noexcept;
    ~DirEntryRefCountPtr();

    // Releases the own reference, then wraps `entry` in a new block.
    void Reset(IDirEntry* entry);
    void Release();
    IDirEntry* get() const;
    IDirEntry* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool IsNull() const { return get() == nullptr; }
    std::int32_t UseCount() const;

    // Same block (two empty handles are equal).
    bool operator==(const DirEntryRefCountPtr& other) const;
    bool operator!=(const DirEntryRefCountPtr& other) const { return !(*this == other); }
    // The held entry is `entry`; an empty handle equals null only.
    bool operator==(const IDirEntry* entry) const { return get() == entry; }

    struct Block;

private:
    Block* block_ = nullptr;
};

// The program-wide handle lock. Held by every handle operation; a caller
// that walks an entry cache takes it too, so a release never runs between
// its look-up and its copy.
std::recursive_mutex& DirEntryHandleLock();

// Called, with the handle lock held, when a release leaves an entry with one
// reference and the entry names a data manager that owns it
// (IDirEntry::GetOwnerDataManager): the owner may then let go of the last
// reference it keeps in its entry cache. Installed once at start-up by the
// layer that keeps those caches; null: nothing happens.
using DirEntryReleasedHook = void (*)(CDataManager* owner, IDirEntry* entry);
void SetDirEntryReleasedHook(DirEntryReleasedHook hook);

// One item of a listing. Everything here has a neutral default so that the
// core can hold and pass entries without knowing their kind.
class IDirEntry {
public:
    virtual ~IDirEntry() = default;

    // Variant 0: the key text (full path); variant 1: the name shown in lists.
    virtual void GetPathText(std::string& out, int variant) const {
        (void)variant;
        out.clear();
    }
    virtual void GetDisplayName(std::string& out, int variant) const {
        (void)variant;
        out.clear();
    }
    virtual bool IsSameEntry(const DirEntryRefCountPtr& other) const { return other.get() == this; }
    virtual DirEntryRefCountPtr GetParent() const { return {}; }
    virtual CDataManager* GetDataManager() const { return nullptr; }
    // The data manager whose entry cache keeps this entry (null: none); asked
    // when a release leaves the entry with one reference.
    virtual CDataManager* GetOwnerDataManager() const { return nullptr; }
    virtual std::uint32_t GetCatalogId(int kind) const {
        (void)kind;
        return 0;
    }
    virtual bool IsAvailable(int flags) const {
        (void)flags;
        return true;
    }
    virtual bool IsSkippedForPreview() const { return false; }
    virtual bool IsOrdinaryImage() const { return false; }
    // The entry's develop-settings text; empty when it has none.
    virtual void GetDevelopSettings(std::u16string& out, int option) const {
        (void)option;
        out.clear();
    }
    // The value of one metadata field (an id of the metadata field table);
    // false when the entry has none.
    virtual bool GetMetadataValue(int fieldId, MetadataValue& out, int option1, int option2) const {
        (void)fieldId;
        (void)out;
        (void)option1;
        (void)option2;
        return false;
    }
    // Whether the entry's file is a raw camera image.
    virtual bool IsRAW() const { return false; }

    // ---- what writing catalog information into files asks of an entry ----
    // Whether the entry's file cannot be reached now.
    virtual bool IsFileUnavailable(int option1, int option2, int option3) const {
        (void)option1;
        (void)option2;
        (void)option3;
        return false;
    }
    // Whether the entry is a metadata sidecar: its name ends in "xmp".
    virtual bool IsMetadataSidecar() const;
    // The kind of folder an entry that is a folder stands for, and its
    // state (0 for neither).
    virtual int GetFolderKind() const { return 0; }
    virtual int GetEntryState() const { return 0; }
    // Whether the file can take catalog information embedded in it.
    virtual bool AcceptsEmbeddedInfo(int option1, int option2) const {
        (void)option1;
        (void)option2;
        return false;
    }
    // The id of the file's format (0 when it has none known).
    virtual int GetFormatId() const { return 0; }
    // The entry of the file's metadata sidecar; empty when there is none.
    virtual DirEntryRefCountPtr GetSidecarEntry() const { return {}; }
    // Whether the file holds the catalog information already.
    virtual bool HoldsCatalogInfo() const { return false; }
    // Clears the entry's pending-embed state.
    virtual void ClearEmbedPending(int option) { (void)option; }

    // ---- what the catalog's data manager and gateway ask of an entry ----
    // The catalog folder id of a folder entry (or of the entry's folder):
    // false, out untouched, when it has none.
    virtual bool GetFolderID(std::int64_t& folderId, int lookup) const {
        (void)folderId;
        (void)lookup;
        return false;
    }
    // The catalog asset id (0 none); with lookup the catalog may be asked.
    virtual std::int64_t GetAssetID(int lookup) const {
        (void)lookup;
        return 0;
    }
    virtual bool IsFolder() const { return false; }
    // Whether the entry is a folder the catalog keeps as an asset of its parent.
    virtual bool IsCatalogFolderEntry() const { return false; }
    // The file name, and what a new asset record of the entry carries.
    virtual std::string GetFileName() const { return {}; }
    virtual std::int64_t GetAssetValue() const { return 0; }
    virtual std::string GetSecondText() const { return {}; }
    // Whether the caller must leave the entry alone.
    virtual bool IsWithheld(int option1, int option2) const {
        (void)option1;
        (void)option2;
        return false;
    }
    // Whether the folder holding the entry is a virtual folder of type 10.
    virtual bool IsInFolderOfType10() const { return false; }
    // Sets the entry's image format from its catalog image type.
    virtual void ResolveImageFormat() {}
    // The entry's catalog record under its lock (null when it has none).
    virtual cat::CDBAssetRec* LockAssetRec() { return nullptr; }
    virtual void UnlockAssetRec(cat::CDBAssetRec* record) { (void)record; }
    virtual void ReloadKeywords(int a, int b, int c) {
        (void)a;
        (void)b;
        (void)c;
    }
    virtual void SetMetadataDirty(int value) { (void)value; }
    virtual void ClearKeywords(int option) { (void)option; }
    // Marks the entry as in a collection (or not) and refreshes its states.
    virtual void SetCollected(int collected) { (void)collected; }
    virtual void RefreshStatus() {}
    virtual void RefreshCollectionState() {}
    // The two availability checks a catalog status list asks.
    virtual bool IsReachable() const { return true; }
    virtual bool IsCatalogable() const { return true; }
    // Grouped lists: a special item (never counted, grouped apart), the file
    // size, the same file, a unique number, the related entry.
    virtual bool IsSpecialItem(int a, int b, int c) const {
        (void)a;
        (void)b;
        (void)c;
        return false;
    }
    virtual double GetFileSize(int option) const {
        (void)option;
        return 0;
    }
    virtual bool IsSameFile(const DirEntryRefCountPtr& other, int a, int b) const {
        (void)a;
        (void)b;
        return IsSameEntry(other);
    }
    virtual std::uint32_t GetUniqueID() const {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this) >> 3);
    }
    virtual DirEntryRefCountPtr GetLinkedEntry(int option) const {
        (void)option;
        return {};
    }

    // ---- what an asset asks of the entries around it ----
    // The path of the entry's asset relative to its base entry, and the
    // folder path that prefixes it.
    virtual std::string GetRelativePath() const { return {}; }
    virtual std::string GetFolderPath() const { return {}; }
    // The entry of the folder that lists this entry (empty when none).
    virtual DirEntryRefCountPtr GetContainingFolderEntry() const { return {}; }
    // Whether the item at the path, listed by this folder entry, is a folder.
    virtual bool IsFolderItem(const std::string& path) const {
        (void)path;
        return false;
    }
    virtual bool IsLibrary() const { return false; }
    // Whether the entry lies inside the program's private folder.
    virtual bool IsInPrivateFolder(int option1, int option2) const {
        (void)option1;
        (void)option2;
        return false;
    }
    // The kind of the virtual folder the entry stands for (10: a portable
    // device's folder); 0 for none.
    virtual int GetVirtualFolderKind() const { return 0; }
    // Where the entry lies: a photo disc, an archive, a device folder, and
    // the kind of drive that holds it (5: an optical drive).
    virtual bool IsOnPhotoDisc(int option) const {
        (void)option;
        return false;
    }
    virtual bool IsInArchive(int option) const {
        (void)option;
        return false;
    }
    virtual bool IsInDeviceFolder(int option) const {
        (void)option;
        return false;
    }
    virtual int GetDriveType(int option) const {
        (void)option;
        return 0;
    }
};

// Ordered table of entry handles: 32 slots, growing by 64, owning its
// handles (a removed handle is reset, which releases its reference).
class CDirRefTable : public Table<IDirEntry, DirEntryRefCountPtr> {
public:
    CDirRefTable() : Table<IDirEntry, DirEntryRefCountPtr>(true, &ResetHandle) {}
    CDirRefTable(const CDirRefTable& other) = default;
    CDirRefTable& operator=(const CDirRefTable& other) = default;
    ~CDirRefTable() override = default;

    // Appends the handles of every non-null table, in vector order; the
    // storage is enlarged at most once.
    void AppendTables(const std::vector<std::shared_ptr<CDirRefTable>>& parts);
    // The index of the first stored handle sharing `entry`'s block; -1 none.
    std::int32_t IndexOf(const DirEntryRefCountPtr& entry) const;
    // The stored handle at `index` (0 to count - 1; not checked).
    DirEntryRefCountPtr* GetSlot(std::int32_t index) { return Slots() + index; }
    // Orders by each entry's full path, ascending, ignoring ASCII case.
    void SortByPath();

private:
    static void ResetHandle(DirEntryRefCountPtr handle) { handle.Release(); }
};
