#include "catalog/api/db_item_store.h"

#include <cctype>
#include <cstring>
#include <filesystem>

#include "platform/system/text.h"

namespace cat {

namespace fs = std::filesystem;

namespace {

constexpr int kFolderTableType = 1;
constexpr int kItemListType = 2;
constexpr int kEntrySize = 120;
constexpr int kTableHead = 12;
constexpr int kGrowEntries = 100;
constexpr int kMinItemSize = 76;

void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint64_t Get64(const std::uint8_t* p) { return Get32(p) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32); }

// A zero-terminated narrow text of a fixed field.
std::string FixedText(const std::uint8_t* p, int size) {
    int n = 0;
    while (n < size && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
}
void PutFixed(std::string& out, const std::string& text, int size) {
    std::string field = text.substr(0, static_cast<std::size_t>(size - 1));
    field.resize(static_cast<std::size_t>(size), '\0');
    out += field;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return sys::EqualsNoCase(a, b); }

}  // namespace

const char IDBServer::kSignature[8] = {'Q', 'E', 'L', 'I', 'D', 'B', '0', '1'};

// ---------------------------------------------------------------- items

void IDBItem::Release() {
    if (--Refs <= 0) delete this;
}

std::string MakeItemRecord(const IDBItemFields& f, const std::string* texts) {
    std::string body;
    Put32(body, f.Flags);
    for (std::uint64_t v : {f.A, f.B}) {
        Put32(body, static_cast<std::uint32_t>(v));
        Put32(body, static_cast<std::uint32_t>(v >> 32));
    }
    Put32(body, f.C);
    body += static_cast<char>(f.D & 0xFF);
    body += static_cast<char>(f.D >> 8);
    body += static_cast<char>(f.E & 0xFF);
    body += static_cast<char>(f.E >> 8);
    body += static_cast<char>(f.F);
    body += static_cast<char>(f.G);
    body += static_cast<char>(f.H & 0xFF);
    body += static_cast<char>(f.H >> 8);
    Put32(body, f.I);
    Put32(body, f.J);
    Put32(body, static_cast<std::uint32_t>(f.FileTime));
    Put32(body, static_cast<std::uint32_t>(f.FileTime >> 32));
    body += std::string(8, '\0');
    for (int t = 0; t < 5; ++t) {
        Put32(body, static_cast<std::uint32_t>(texts[t].size()));
        body += texts[t];
    }
    if (f.Flags & 0x2) Put32(body, f.K);
    if (f.Flags & 0x4) {
        body += static_cast<char>(f.L & 0xFF);
        body += static_cast<char>(f.L >> 8);
    }
    if (f.Flags & 0x8) Put32(body, f.M);
    if (f.Flags & 0x10) Put32(body, f.N);
    if (f.Flags & 0x20) Put32(body, f.O);
    std::string out;
    Put32(out, static_cast<std::uint32_t>(std::max<std::size_t>(body.size() + 4, kMinItemSize)));
    out += body;
    out.resize(std::max<std::size_t>(out.size(), kMinItemSize), '\0');
    return out;
}

// ---------------------------------------------------------------- folders

IDBFolder::~IDBFolder() {
    for (IDBItem* head : buckets_)
        while (head) {
            IDBItem* next = head->NextInBucket;
            head->Release();
            head = next;
        }
}

int IDBFolder::Bucket(const std::string& name) {
    std::uint32_t v = 0;
    for (unsigned char c : name) v = static_cast<std::uint32_t>(std::toupper(c)) * v + 1;
    return static_cast<int>(v % kBuckets);
}

void IDBFolder::insert(IDBItem* item) {
    const int b = Bucket(item->Texts[0]);
    item->NextInBucket = buckets_[static_cast<std::size_t>(b)];
    item->Folder = this;
    buckets_[static_cast<std::size_t>(b)] = item;
    ++count_;
}

IDBItem* IDBFolder::FindItem(const std::string& name) const {
    for (IDBItem* i = buckets_[static_cast<std::size_t>(Bucket(name))]; i; i = i->NextInBucket)
        if (EqualNoCase(i->Texts[0], name)) return i;
    return nullptr;
}

sys::HRESULT IDBFolder::AddOrGetItem(const std::string& name, IDBItemFields* fields, std::string* texts) {
    IDBItem* item = FindItem(name);
    if (!item) {
        item = new IDBItem;
        item->Texts[0] = name;
        insert(item);
        changed_ = true;
        if (server_) server_->RegisterItem(item);
    }
    if (fields) *fields = item->Fields;
    if (texts)
        for (int t = 0; t < 5; ++t) texts[t] = item->Texts[t];
    return sys::S_OK;
}

IDBItem* IDBFolder::First() {
    cursorBucket_ = 0;
    cursor_ = nullptr;
    return Next();
}

IDBItem* IDBFolder::Next() {
    if (cursor_) cursor_ = cursor_->NextInBucket;
    while (!cursor_ && cursorBucket_ < kBuckets) cursor_ = buckets_[static_cast<std::size_t>(cursorBucket_++)];
    return cursor_;
}

// ---------------------------------------------------------------- the store

IDBServer::IDBServer() : items_(true), texts_(true) {}

IDBServer::~IDBServer() {
    if (open_) Close();
}

std::string IDBServer::StoreFilePath(const std::string& path) {
    return fs::path(path).replace_extension("ddf").string();
}

sys::HRESULT IDBServer::CreateStoreFile(const std::string& path) {
    CRecordFile file;
    file.SetSignature(kSignature);
    if (file.Open(StoreFilePath(path), CRecordFile::kCreate) != 0) return sys::E_FAIL;
    return file.Close() == 0 ? sys::S_OK : sys::E_FAIL;
}

sys::HRESULT IDBServer::loadFolderTable() {
    haveTable_ = false;
    entries_.clear();
    std::uint8_t* header = nullptr;
    int headerLength = 0;
    tableRecord_ = 0;
    if (files_[0].GetHeader(header, headerLength) == 0 && headerLength >= 4) {
        const std::int32_t at = static_cast<std::int32_t>(Get32(header));
        if (at > 0) tableRecord_ = at;
    }
    std::uint8_t* data = nullptr;
    int type = 0, length = 0;
    if (files_[0].ReadRecord(tableRecord_, data, type, length) != 0) return sys::E_FAIL;
    bool ok = type == kFolderTableType && length >= kTableHead;
    if (ok) {
        const std::uint32_t count = Get32(data);
        capacity_ = Get32(data + 4);
        rootIndex_ = static_cast<std::int32_t>(Get32(data + 8));
        ok = count <= capacity_ && kTableHead + static_cast<std::int64_t>(capacity_) * kEntrySize <= length;
        for (std::uint32_t i = 0; ok && i < count; ++i) {
            const std::uint8_t* e = data + kTableHead + static_cast<std::size_t>(i) * kEntrySize;
            IDBFolderEntry entry;
            entry.Flags = Get32(e);
            entry.ItemList = static_cast<std::int32_t>(Get32(e + 4));
            entry.Child = static_cast<std::int32_t>(Get32(e + 8));
            entry.Sibling = static_cast<std::int32_t>(Get32(e + 12));
            entry.Parent = static_cast<std::int32_t>(Get32(e + 16));
            entry.Name = FixedText(e + 20, 40);
            entry.Path = FixedText(e + 60, 32);
            entry.Name2 = FixedText(e + 92, 20);
            entry.Kind = Get32(e + 112);
            entry.Serial = Get32(e + 116);
            entries_.push_back(std::move(entry));
        }
    }
    files_[0].ReleaseRecord(tableRecord_, false);
    haveTable_ = ok;
    return ok ? sys::S_OK : sys::E_FAIL;
}

sys::HRESULT IDBServer::saveFolderTable(bool grow) {
    if (grow) capacity_ += kGrowEntries;
    std::string out;
    Put32(out, static_cast<std::uint32_t>(entries_.size()));
    Put32(out, capacity_);
    Put32(out, static_cast<std::uint32_t>(rootIndex_));
    for (const IDBFolderEntry& e : entries_) {
        Put32(out, e.Flags);
        Put32(out, static_cast<std::uint32_t>(e.ItemList));
        Put32(out, static_cast<std::uint32_t>(e.Child));
        Put32(out, static_cast<std::uint32_t>(e.Sibling));
        Put32(out, static_cast<std::uint32_t>(e.Parent));
        PutFixed(out, e.Name, 40);
        PutFixed(out, (e.Flags & 2) ? std::string() : e.Path, 32);
        PutFixed(out, e.Name2, 20);
        Put32(out, e.Kind);
        Put32(out, e.Serial);
    }
    out.resize(kTableHead + static_cast<std::size_t>(capacity_) * kEntrySize, '\0');
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(out.data());
    if (grow || !haveTable_) {
        // A bigger table is a new record; the header points at it.
        const int fresh = files_[0].AppendRecord(bytes, kFolderTableType, static_cast<int>(out.size()));
        if (fresh < 0) return sys::E_FAIL;
        if (haveTable_) files_[0].DeleteRecord(tableRecord_);
        tableRecord_ = fresh;
        haveTable_ = true;
        std::uint8_t* header = nullptr;
        int headerLength = 0;
        if (files_[0].GetHeader(header, headerLength) != 0 || headerLength < 4) return sys::E_FAIL;
        for (int i = 0; i < 4; ++i) header[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(fresh) >> (8 * i));
        return files_[0].Flush() == 0 ? sys::S_OK : sys::E_FAIL;
    }
    std::uint8_t* data = nullptr;
    int type = 0, length = 0;
    if (files_[0].ReadRecord(tableRecord_, data, type, length) != 0) return sys::E_FAIL;
    if (length != static_cast<int>(out.size())) {
        files_[0].ReleaseRecord(tableRecord_, false);
        return sys::E_FAIL;
    }
    std::memcpy(data, bytes, out.size());
    return files_[0].ReleaseRecord(tableRecord_, true) == 0 ? sys::S_OK : sys::E_FAIL;
}

int IDBServer::AddEntry(int parent, const std::string& name, std::uint32_t kind) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    int index = -1;
    bool grow = false;
    if (entries_.size() == capacity_) {
        grow = true;
    } else {
        for (std::size_t i = 0; i < entries_.size() && index < 0; ++i)
            if (!(entries_[i].Flags & 1)) index = static_cast<int>(i);
    }
    if (index < 0) {
        index = static_cast<int>(entries_.size());
        entries_.emplace_back();
    }
    IDBFolderEntry& e = entries_[static_cast<std::size_t>(index)];
    e = IDBFolderEntry();
    e.Flags = 1;
    e.Name = name;
    e.Kind = kind;
    if (parent >= 0 && parent < static_cast<int>(entries_.size())) {
        e.Parent = parent;
        std::int32_t* link = &entries_[static_cast<std::size_t>(parent)].Child;
        while (*link >= 0 && *link < static_cast<std::int32_t>(entries_.size()))
            link = &entries_[static_cast<std::size_t>(*link)].Sibling;
        *link = index;
    }
    return saveFolderTable(grow) == sys::S_OK ? index : -1;
}

sys::HRESULT IDBServer::Open(const std::string& path) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (open_) Close();
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty() && !fs::exists(folder, ec) && !fs::create_directories(folder, ec)) return sys::E_FAIL;
    files_[0].SetSignature(kSignature);
    files_[0].SetCacheLimits(200, 16384);
    if (files_[0].Open(StoreFilePath(path), CRecordFile::kReadWrite) != 0) return sys::E_FAIL;
    path_ = path;
    if (loadFolderTable() != sys::S_OK) {
        // A store without its table gets an empty one.
        entries_.clear();
        capacity_ = 0;
        rootIndex_ = -1;
        haveTable_ = false;
        if (saveFolderTable(false) != sys::S_OK) {
            files_[0].Close();
            return sys::E_FAIL;
        }
    }
    open_ = true;
    for (int kind : {10, 11, 12})
        if (!GetRootEntry(kind)) {
            Close();
            return sys::E_FAIL;
        }
    return sys::S_OK;
}

void IDBServer::freeFolders() {
    while (mru_) {
        IDBFolder* next = mru_->next_;
        delete mru_;
        mru_ = next;
    }
}

sys::HRESULT IDBServer::Close() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (!open_) return sys::E_FAIL;
    freeFolders();
    ++generation_;
    items_.RemoveAll();
    files_[0].Close();
    files_[1].Close();
    entries_.clear();
    haveTable_ = false;
    open_ = false;
    return sys::S_OK;
}

const std::vector<IDBFolderEntry>* IDBServer::GetFolderTable() const { return haveTable_ ? &entries_ : nullptr; }

IDBFolderEntry* IDBServer::GetEntry(int index) {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return nullptr;
    return &entries_[static_cast<std::size_t>(index)];
}

int IDBServer::indexOf(const IDBFolderEntry* entry) const {
    if (!entry || entries_.empty() || entry < &entries_.front() || entry > &entries_.back()) return -1;
    return static_cast<int>(entry - &entries_.front());
}

IDBFolderEntry* IDBServer::GetRootEntry(int kind) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    IDBFolderEntry* root = GetEntry(rootIndex_);
    if (!root || !(root->Flags & 1) || root->Kind != 1) {
        const int made = AddEntry(-1, "Root", 1);
        if (made < 0) return nullptr;
        rootIndex_ = made;
        if (saveFolderTable(false) != sys::S_OK) return nullptr;
        root = GetEntry(rootIndex_);
    }
    if (kind == 1) return root;
    const char* name = kind == 10 ? "Local" : kind == 11 ? "Remote" : kind == 12 ? "Removable" : nullptr;
    if (!name) return nullptr;
    for (std::int32_t c = root->Child; c >= 0; c = entries_[static_cast<std::size_t>(c)].Sibling) {
        if (c >= static_cast<std::int32_t>(entries_.size())) break;
        if (entries_[static_cast<std::size_t>(c)].Kind == static_cast<std::uint32_t>(kind)) return GetEntry(c);
    }
    const int made = AddEntry(rootIndex_, name, static_cast<std::uint32_t>(kind));
    if (made < 0) return nullptr;
    entries_[static_cast<std::size_t>(made)].Flags |= 2;
    return saveFolderTable(false) == sys::S_OK ? GetEntry(made) : nullptr;
}

IDBFolderEntry* IDBServer::FindEntryByPath(const std::string& path) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    IDBFolderEntry* at = GetRootEntry(1);
    std::size_t start = 0;
    while (at && start <= path.size()) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        IDBFolderEntry* match = nullptr;
        for (std::int32_t c = at->Child; c >= 0 && c < static_cast<std::int32_t>(entries_.size());
             c = entries_[static_cast<std::size_t>(c)].Sibling)
            if ((entries_[static_cast<std::size_t>(c)].Flags & 1) && EqualNoCase(entries_[static_cast<std::size_t>(c)].Name, part)) {
                match = GetEntry(c);
                break;
            }
        at = match;
    }
    return at;
}

IDBFolderEntry* IDBServer::FindRemovableEntry(const std::string& label) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    IDBFolderEntry* removable = GetRootEntry(12);
    if (!removable) return nullptr;
    for (std::int32_t c = removable->Child; c >= 0 && c < static_cast<std::int32_t>(entries_.size());
         c = entries_[static_cast<std::size_t>(c)].Sibling)
        if (EqualNoCase(entries_[static_cast<std::size_t>(c)].Name2, label)) return GetEntry(c);
    return nullptr;
}

sys::HRESULT IDBServer::GetEntryPath(const IDBFolderEntry* entry, std::string& out) {
    if (!entry) return sys::E_FAIL;
    std::vector<std::string> names;
    // The entry without a parent ("Root") is left out; a loop ends the walk.
    for (int guard = 0; entry && entry->Parent >= 0 && guard <= static_cast<int>(entries_.size()); ++guard) {
        names.push_back(entry->Name);
        entry = GetEntry(entry->Parent);
    }
    out.clear();
    for (auto it = names.rbegin(); it != names.rend(); ++it) out += (out.empty() ? "" : "\\") + *it;
    return sys::S_OK;
}

IDBFolder* IDBServer::loadFolder(const IDBFolderEntry& entry, const std::string& path, bool registerItems) {
    std::uint8_t* data = nullptr;
    int type = 0, length = 0;
    if (entry.ItemList < 0 || files_[0].ReadRecord(entry.ItemList, data, type, length) != 0) return nullptr;
    if (type != kItemListType || length < 8) {
        files_[0].ReleaseRecord(entry.ItemList, false);
        return nullptr;
    }
    auto* folder = new IDBFolder(this, path);
    folder->recordIndex_ = entry.ItemList;
    folder->value_ = Get32(data);
    const std::uint32_t count = Get32(data + 4);
    const std::uint8_t* p = data + 8;
    const std::uint8_t* end = data + length;
    bool ok = true;
    for (std::uint32_t n = 0; n < count && ok; ++n) {
        if (end - p < 4) {
            ok = false;
            break;
        }
        const std::uint32_t size = Get32(p);
        if (size > static_cast<std::uint32_t>(end - p) || size < kMinItemSize) {
            ok = false;
            break;
        }
        const std::uint8_t* itemEnd = p + size;
        auto* item = new IDBItem;
        IDBItemFields& f = item->Fields;
        f.Size = size;
        f.Flags = Get32(p + 4);
        f.A = Get64(p + 8);
        f.B = Get64(p + 16);
        f.C = Get32(p + 24);
        f.D = Get16(p + 28);
        f.E = Get16(p + 30);
        f.F = p[32];
        f.G = p[33];
        f.H = Get16(p + 34);
        f.I = Get32(p + 36);
        f.J = Get32(p + 40);
        f.FileTime = Get64(p + 44);
        f.FolderValue = folder->value_;
        const std::uint8_t* q = p + 60;
        for (int t = 0; t < 5 && ok; ++t) {
            if (itemEnd - q < 4) {
                ok = false;
                break;
            }
            const std::uint32_t n2 = Get32(q);
            q += 4;
            if (n2 > static_cast<std::uint32_t>(itemEnd - q)) {
                ok = false;
                break;
            }
            item->Texts[t].assign(reinterpret_cast<const char*>(q), n2);
            q += n2;
        }
        if (!ok) {
            delete item;
            break;
        }
        // Each optional value counts only when its bytes are all there.
        auto take32 = [&](std::uint32_t bit, std::uint32_t& out) {
            if (!(f.Flags & bit)) return;
            if (itemEnd - q >= 4) out = Get32(q);
            q += 4;
        };
        take32(0x2, f.K);
        if (f.Flags & 0x4) {
            if (itemEnd - q >= 2) f.L = Get16(q);
            q += 2;
        }
        take32(0x8, f.M);
        take32(0x10, f.N);
        take32(0x20, f.O);
        folder->insert(item);
        if (registerItems) RegisterItem(item);
        p = itemEnd;
    }
    files_[0].ReleaseRecord(entry.ItemList, false);
    if (!ok) {
        delete folder;
        return nullptr;
    }
    return folder;
}

IDBFolder* IDBServer::GetFolder(IDBFolderEntry* entry, bool registerItems) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    std::string path;
    if (!open_ || GetEntryPath(entry, path) != sys::S_OK) return nullptr;
    IDBFolder* prev = nullptr;
    for (IDBFolder* f = mru_; f; prev = f, f = f->next_)
        if (f->path_ == path) {
            if (prev) {
                prev->next_ = f->next_;
                f->next_ = mru_;
                mru_ = f;
            }
            return f;
        }
    IDBFolder* loaded = loadFolder(*entry, path, registerItems);
    if (!loaded) return nullptr;
    loaded->next_ = mru_;
    mru_ = loaded;
    return loaded;
}

void IDBServer::RegisterItem(IDBItem* item) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    auto* slot = new ServerIDBItem;
    slot->Item = item;
    item->Index = items_.GetCount();
    item->Generation = generation_;
    items_.Add(slot);
}

sys::HRESULT IDBServer::WriteItemList(int entry, std::uint32_t folderValue, const std::vector<std::string>& itemRecords) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    IDBFolderEntry* e = GetEntry(entry);
    if (!e) return sys::E_FAIL;
    std::string out;
    Put32(out, folderValue);
    Put32(out, static_cast<std::uint32_t>(itemRecords.size()));
    for (const std::string& r : itemRecords) out += r;
    const int index = files_[0].AppendRecord(reinterpret_cast<const std::uint8_t*>(out.data()), kItemListType,
                                            static_cast<int>(out.size()));
    if (index < 0) return sys::E_FAIL;
    e->ItemList = index;
    return saveFolderTable(false);
}

}  // namespace cat
