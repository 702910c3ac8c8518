// The reader of the oldest catalog format: an item store of folders and
// items kept in one record file (".ddf"). A folder table record holds the
// tree of folder entries under "Root" ("Local", "Remote", "Removable" and
// their drives); each folder entry may name a record with its items, which
// are loaded into a hash table of 1013 buckets when the folder is asked for.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/containers/table.h"
#include "core/util/record_file.h"
#include "platform/system/wintypes.h"

namespace cat {

class IDBServer;
class IDBFolder;

// The fixed fields of an item record.
struct IDBItemFields {
    std::uint32_t Size = 0;
    std::uint32_t Flags = 0;  // 0x2 K, 0x4 L, 0x8 M, 0x10 N, 0x20 O present
    std::uint64_t A = 0, B = 0;
    std::uint32_t C = 0;
    std::uint16_t D = 0, E = 0;
    std::uint8_t F = 0, G = 0;
    std::uint16_t H = 0;
    std::uint32_t I = 0, J = 0;
    std::uint64_t FileTime = 0;
    std::uint32_t K = 0;
    std::uint16_t L = 0;
    std::uint32_t M = 0, N = 0, O = 0;
    std::uint32_t FolderValue = 0;  // the value of the folder it was read with
};

// One item: its fields and five texts (text 1 the file name, text 5 the
// keywords); an empty text is held as none.
class IDBItem {
public:
    IDBItemFields Fields;
    std::string Texts[5];
    int Refs = 1;
    IDBItem* NextInBucket = nullptr;
    int Index = -1;       // slot in the store's item table, once registered
    int Generation = -1;  // the store's generation when registered
    IDBFolder* Folder = nullptr;

    void AddRef() { ++Refs; }
    // Destroys the item at the last reference.
    void Release();
};

struct ServerIDBItem {
    IDBItem* Item = nullptr;
};

// One entry of the folder table (120 bytes in the file).
struct IDBFolderEntry {
    std::uint32_t Flags = 0;  // bit 0 in use, bit 1 a top-level kind entry
    std::int32_t ItemList = -1, Child = -1, Sibling = -1, Parent = -1;
    std::string Name;   // up to 39 bytes
    std::string Path;   // up to 31 bytes
    std::string Name2;  // up to 19 bytes: the volume label of a removable volume
    std::uint32_t Kind = 0;  // 1 Root, 10 Local, 11 Remote, 12 Removable; 20-22 drives
    std::uint32_t Serial = 0;
};

class IDBFolder {
public:
    static constexpr int kBuckets = 1013;

    IDBFolder(IDBServer* server, std::string path) : server_(server), path_(std::move(path)), buckets_(kBuckets, nullptr) {}
    ~IDBFolder();
    IDBFolder(const IDBFolder&) = delete;
    IDBFolder& operator=(const IDBFolder&) = delete;

    const std::string& Path() const { return path_; }
    int Count() const { return count_; }
    bool Changed() const { return changed_; }
    std::uint32_t Value() const { return value_; }
    // The item of the name (letter case ignored), made when missing; its
    // fields and five texts are copied out. 0, or E_FAIL.
    sys::HRESULT AddOrGetItem(const std::string& name, IDBItemFields* fields, std::string* texts);
    IDBItem* FindItem(const std::string& name) const;
    // Walks the items bucket by bucket; null at the end.
    IDBItem* First();
    IDBItem* Next();

    // 1013-bucket hash of a name: v := upper(c) * v + 1 per character.
    static int Bucket(const std::string& name);

private:
    friend class IDBServer;
    void insert(IDBItem* item);

    IDBServer* server_;
    std::string path_;
    std::vector<IDBItem*> buckets_;
    int count_ = 0;
    int cursorBucket_ = 0;
    IDBItem* cursor_ = nullptr;
    bool changed_ = false;
    IDBFolder* next_ = nullptr;
    int recordIndex_ = -1;
    std::uint32_t value_ = 0;
};

class IDBServer {
public:
    IDBServer();
    ~IDBServer();
    IDBServer(const IDBServer&) = delete;
    IDBServer& operator=(const IDBServer&) = delete;

    // The store file is the path with its extension made "ddf"; it must
    // exist. Makes sure "Local", "Remote" and "Removable" are under "Root".
    sys::HRESULT Open(const std::string& path);
    sys::HRESULT Close();
    bool IsOpen() const { return open_; }
    // The entries of the folder table (null when it is missing).
    const std::vector<IDBFolderEntry>* GetFolderTable() const;
    IDBFolderEntry* GetEntry(int index);
    // 1 "Root"; 10, 11, 12 the kind entries under it; made when missing.
    IDBFolderEntry* GetRootEntry(int kind);
    IDBFolderEntry* FindEntryByPath(const std::string& path);
    IDBFolderEntry* FindRemovableEntry(const std::string& label);
    sys::HRESULT GetEntryPath(const IDBFolderEntry* entry, std::string& out);
    // The loaded folder of the entry (moved to the front of the recently
    // used list), else loaded from its item list; null when that fails.
    IDBFolder* GetFolder(IDBFolderEntry* entry, bool registerItems = false);
    void RegisterItem(IDBItem* item);
    int RegisteredItems() const { return items_.GetCount(); }
    int Generation() const { return generation_; }

    // The store file's signature.
    static const char kSignature[8];
    // Writes an empty store file (for new stores and tests).
    static sys::HRESULT CreateStoreFile(const std::string& path);
    // The store file's path for a store path.
    static std::string StoreFilePath(const std::string& path);
    // Makes a folder table entry under the parent (a new entry, or a freed
    // one); its index, or -1.
    int AddEntry(int parent, const std::string& name, std::uint32_t kind);
    // Stores the items as the entry's item list (a record of type 2).
    sys::HRESULT WriteItemList(int entry, std::uint32_t folderValue, const std::vector<std::string>& itemRecords);

private:
    int indexOf(const IDBFolderEntry* entry) const;
    sys::HRESULT loadFolderTable();
    sys::HRESULT saveFolderTable(bool grow);
    IDBFolder* loadFolder(const IDBFolderEntry& entry, const std::string& path, bool registerItems);
    void freeFolders();

    std::recursive_mutex lock_;
    std::string path_;
    CRecordFile files_[2];
    bool open_ = false;
    int generation_ = 0;
    IDBFolder* mru_ = nullptr;
    Table<ServerIDBItem> items_;
    Table<std::string> texts_;
    // The folder table: its record, its capacity and its entries.
    int tableRecord_ = -1;
    std::uint32_t capacity_ = 0;
    std::int32_t rootIndex_ = -1;
    std::vector<IDBFolderEntry> entries_;
    bool haveTable_ = false;
};

// The bytes of one item record as the store keeps it (for writers and tests).
std::string MakeItemRecord(const IDBItemFields& fields, const std::string* texts);

}  // namespace cat
