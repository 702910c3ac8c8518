#include "core/containers/dir_entry.h"

#include <algorithm>
#include <atomic>

struct DirEntryRefCountPtr::Block {
    IDirEntry* entry;
    std::atomic<std::int32_t> count;
};

namespace {

std::atomic<DirEntryReleasedHook> g_releasedHook{nullptr};

// Takes one more reference on `block` (the caller holds the handle lock).
DirEntryRefCountPtr::Block* AddRef(DirEntryRefCountPtr::Block* block) {
    if (block) block->count.fetch_add(1, std::memory_order_relaxed);
    return block;
}

// Drops one reference of `block` (the caller holds the handle lock and has
// already left its handle empty): at one remaining reference the entry's
// owner may let its cache go, at none the entry and the block are freed.
void DropRef(DirEntryRefCountPtr::Block* block) {
    if (!block) return;
    const std::int32_t left = block->count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 1 && block->entry) {
        if (CDataManager* owner = block->entry->GetOwnerDataManager()) {
            if (DirEntryReleasedHook hook = g_releasedHook.load(std::memory_order_acquire)) hook(owner, block->entry);
        }
        // The hook may have released the last reference: the block is not
        // touched again.
        return;
    }
    if (left == 0) {
        delete block->entry;
        delete block;
    }
}

int CompareNoCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

std::recursive_mutex& DirEntryHandleLock() {
    static std::recursive_mutex lock;
    return lock;
}

void SetDirEntryReleasedHook(DirEntryReleasedHook hook) { g_releasedHook.store(hook, std::memory_order_release); }

DirEntryRefCountPtr::DirEntryRefCountPtr(IDirEntry* entry) { Reset(entry); }

DirEntryRefCountPtr::DirEntryRefCountPtr(const DirEntryRefCountPtr& other) { *this = other; }

DirEntryRefCountPtr::DirEntryRefCountPtr(DirEntryRefCountPtr&& other) noexcept {
    std::lock_guard<std::recursive_mutex> guard(DirEntryHandleLock());
    block_ = other.block_;
    other.block_ = nullptr;
}

DirEntryRefCountPtr& DirEntryRefCountPtr::operator=(const DirEntryRefCountPtr& other) {
    std::lock_guard<std::recursive_mutex> guard(DirEntryHandleLock());
    if (block_ == other.block_) return *this;
    Block* old = block_;
    block_ = AddRef(other.block_);
    DropRef(old);
    return *this;
}

DirEntryRefCountPtr& DirEntryRefCountPtr::operator=(DirEntryRefCountPtr&& other) noexcept {
    std::lock_guard<std::recursive_mutex> guard(DirEntryHandleLock());
    if (this == &other) return *this;
    Block* old = block_;
    block_ = other.block_;
    other.block_ = nullptr;
    // Also when both held one block: this handle's reference goes.
    DropRef(old);
    return *this;
}

DirEntryRefCountPtr::~DirEntryRefCountPtr() { Release(); }

void DirEntryRefCountPtr::Reset(IDirEntry* entry) {
    std::lock_guard<std::recursive_mutex> guard(DirEntryHandleLock());
    Block* old = block_;
    block_ = nullptr;
    DropRef(old);
    if (entry) block_ = new Block{entry, {1}};
}

void DirEntryRefCountPtr::Release() {
    std::lock_guard<std::recursive_mutex> guard(DirEntryHandleLock());
    Block* old = block_;
    block_ = nullptr;
    DropRef(old);
}

IDirEntry* DirEntryRefCountPtr::get() const {
    std::lock_guard<std::recursive_mutex> guard(DirEntryHandleLock());
    return block_ ? block_->entry : nullptr;
}

std::int32_t DirEntryRefCountPtr::UseCount() const {
    std::lock_guard<std::recursive_mutex> guard(DirEntryHandleLock());
    return block_ ? block_->count.load(std::memory_order_relaxed) : 0;
}

bool DirEntryRefCountPtr::operator==(const DirEntryRefCountPtr& other) const {
    std::lock_guard<std::recursive_mutex> guard(DirEntryHandleLock());
    return block_ == other.block_;
}

void CDirRefTable::AppendTables(const std::vector<std::shared_ptr<CDirRefTable>>& parts) {
    std::int32_t total = 0;
    for (const auto& part : parts)
        if (part) total += part->GetCount();
    if (total == 0) return;
    if (GetCount() + total >= LastIndex() + 1) Resize(LastIndex() + GetGrowStep() + total + 1);
    for (const auto& part : parts) {
        if (!part) continue;
        for (const DirEntryRefCountPtr& handle : *part) PlaceNext(handle);
    }
}

std::int32_t CDirRefTable::IndexOf(const DirEntryRefCountPtr& entry) const {
    std::int32_t index = 0;
    for (const DirEntryRefCountPtr& handle : *this) {
        if (handle == entry) return index;
        ++index;
    }
    return -1;
}

void CDirRefTable::SortByPath() {
    std::vector<std::pair<std::string, DirEntryRefCountPtr>> keyed;
    keyed.reserve(static_cast<std::size_t>(GetCount()));
    for (DirEntryRefCountPtr& handle : *this) {
        std::string path;
        handle->GetPathText(path, 0);
        keyed.emplace_back(std::move(path), std::move(handle));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return CompareNoCase(a.first, b.first) < 0; });
    std::int32_t i = 0;
    for (auto& item : keyed) *GetSlot(i++) = std::move(item.second);
}

bool IDirEntry::IsMetadataSidecar() const {
    std::string path;
    GetPathText(path, 0);
    if (path.size() < 3) return false;
    const std::string tail = path.substr(path.size() - 3);
    return (tail[0] == 'x' || tail[0] == 'X') && (tail[1] == 'm' || tail[1] == 'M') && (tail[2] == 'p' || tail[2] == 'P');
}
