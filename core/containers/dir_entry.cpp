#include "core/containers/dir_entry.h"

#include <mutex>

namespace {

std::mutex& EntryLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

DirEntryRefCountPtr::DirEntryRefCountPtr(IDirEntry* entry) {
    std::lock_guard<std::mutex> guard(EntryLock());
    handle_.Attach(entry);
}

DirEntryRefCountPtr::DirEntryRefCountPtr(const DirEntryRefCountPtr& other) {
    std::lock_guard<std::mutex> guard(EntryLock());
    handle_ = other.handle_;
}

DirEntryRefCountPtr::DirEntryRefCountPtr(DirEntryRefCountPtr&& other) noexcept {
    std::lock_guard<std::mutex> guard(EntryLock());
    handle_ = std::move(other.handle_);
}

DirEntryRefCountPtr& DirEntryRefCountPtr::operator=(const DirEntryRefCountPtr& other) {
    if (this != &other) {
        RefCountPtr<IDirEntry> old;
        {
            std::lock_guard<std::mutex> guard(EntryLock());
            old = std::move(handle_);
            handle_ = other.handle_;
        }
        // `old` is released here, outside the lock, so an entry's destructor
        // may itself release handles.
    }
    return *this;
}

DirEntryRefCountPtr& DirEntryRefCountPtr::operator=(DirEntryRefCountPtr&& other) noexcept {
    if (this != &other) {
        RefCountPtr<IDirEntry> old;
        {
            std::lock_guard<std::mutex> guard(EntryLock());
            old = std::move(handle_);
            handle_ = std::move(other.handle_);
        }
    }
    return *this;
}

DirEntryRefCountPtr::~DirEntryRefCountPtr() { Release(); }

void DirEntryRefCountPtr::Release() {
    RefCountPtr<IDirEntry> old;
    {
        std::lock_guard<std::mutex> guard(EntryLock());
        old = std::move(handle_);
    }
}

std::int32_t DirEntryRefCountPtr::UseCount() const {
    std::lock_guard<std::mutex> guard(EntryLock());
    return handle_.UseCount();
}

bool IDirEntry::IsMetadataSidecar() const {
    std::string path;
    GetPathText(path, 0);
    if (path.size() < 3) return false;
    const std::string tail = path.substr(path.size() - 3);
    return (tail[0] == 'x' || tail[0] == 'X') && (tail[1] == 'm' || tail[1] == 'M') && (tail[2] == 'p' || tail[2] == 'P');
}
