#include "core/util/record_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t Get32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}
std::uint64_t Get64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

bool WriteAt(int fd, const void* data, std::size_t n, std::uint64_t at) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(at));
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
        at += static_cast<std::uint64_t>(w);
    }
    return true;
}

bool ReadAt(int fd, void* data, std::size_t n, std::uint64_t at) {
    auto* p = static_cast<std::uint8_t*>(data);
    while (n > 0) {
        const ssize_t r = ::pread(fd, p, n, static_cast<off_t>(at));
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
        at += static_cast<std::uint64_t>(r);
    }
    return true;
}

// Now as a FILETIME.
std::uint64_t FileTimeNow() {
    const auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return static_cast<std::uint64_t>(since1970.count()) * 10 + 116444736000000000ull;
}

}  // namespace

CRecordFile::~CRecordFile() { Close(); }

void CRecordFile::SetSignature(const char signature[8]) { std::memcpy(signature_, signature, 8); }

void CRecordFile::SetCacheLimits(int records, int bytes) {
    cacheRecords_ = records;
    cacheBytes_ = bytes;
}

int CRecordFile::Open(const std::string& path, int mode) {
    Close();
    readOnly_ = mode == kReadOnly;
    const int flags = mode == kReadOnly ? O_RDONLY : mode == kCreate ? (O_RDWR | O_CREAT | O_TRUNC) : O_RDWR;
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd_ < 0) return -3;
    if (mode == kCreate) {
        std::memset(user_, 0, sizeof user_);
        slots_.clear();
        slotsAt_ = 0;
        slotCapacity_ = 0;
        if (writeHeader() != 0) {
            Close();
            return -1;
        }
        return 0;
    }
    std::uint8_t h[kFileHeaderSize];
    if (!ReadAt(fd_, h, sizeof h, 0)) {
        ::close(fd_);
        fd_ = -1;
        return -1;
    }
    if (std::memcmp(h, signature_, 8) != 0) {
        ::close(fd_);
        fd_ = -1;
        return -4;
    }
    const std::uint32_t count = Get32(h + 8);
    slotCapacity_ = Get32(h + 12);
    slotsAt_ = Get64(h + 16);
    std::memcpy(user_, h + 24, sizeof user_);
    if (count > slotCapacity_ || (count && !slotsAt_)) {
        ::close(fd_);
        fd_ = -1;
        return -1;
    }
    std::vector<std::uint8_t> index(static_cast<std::size_t>(count) * kSlotSize);
    if (count && !ReadAt(fd_, index.data(), index.size(), slotsAt_)) {
        ::close(fd_);
        fd_ = -1;
        return -1;
    }
    slots_.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* e = index.data() + static_cast<std::size_t>(i) * kSlotSize;
        slots_[i] = {Get64(e), Get32(e + 8), Get32(e + 12), Get32(e + 16)};
    }
    return 0;
}

int CRecordFile::writeHeader() {
    std::uint8_t h[kFileHeaderSize] = {};
    std::memcpy(h, signature_, 8);
    Put32(h + 8, static_cast<std::uint32_t>(slots_.size()));
    Put32(h + 12, slotCapacity_);
    Put64(h + 16, slotsAt_);
    std::memcpy(h + 24, user_, sizeof user_);
    headerDirty_ = false;
    return WriteAt(fd_, h, sizeof h, 0) ? 0 : -1;
}

std::uint64_t CRecordFile::fileEnd() const {
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    return end < kFileHeaderSize ? kFileHeaderSize : static_cast<std::uint64_t>(end);
}

int CRecordFile::writeSlots() {
    if (slots_.size() > slotCapacity_) {
        // The index moves to the end of the file with room to grow.
        slotCapacity_ = static_cast<std::uint32_t>(slots_.size() + 64);
        slotsAt_ = fileEnd();
    }
    std::vector<std::uint8_t> index(static_cast<std::size_t>(slotCapacity_) * kSlotSize, 0);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        std::uint8_t* e = index.data() + i * kSlotSize;
        Put64(e, slots_[i].offset);
        Put32(e + 8, slots_[i].capacity);
        Put32(e + 12, slots_[i].length);
        Put32(e + 16, slots_[i].flags);
    }
    if (!index.empty() && !WriteAt(fd_, index.data(), index.size(), slotsAt_)) return -1;
    return writeHeader();
}

int CRecordFile::GetHeader(std::uint8_t*& data, int& length) {
    if (!IsOpen()) return -2;
    data = user_;
    length = kUserHeaderSize;
    headerDirty_ = true;
    return 0;
}

int CRecordFile::ReadRecord(int index, std::uint8_t*& data, int& type, int& length) {
    if (!IsOpen()) return -2;
    if (index < 0 || index >= SlotCount()) return -1;
    const Slot& s = slots_[static_cast<std::size_t>(index)];
    if (!(s.flags & 1)) return -5;
    auto it = cache_.find(index);
    if (it == cache_.end()) {
        Cached c;
        std::uint8_t h[kRecordHeaderSize];
        if (s.capacity < kRecordHeaderSize + s.length || !ReadAt(fd_, h, sizeof h, s.offset)) return -1;
        c.type = static_cast<int>(Get32(h));
        c.data.resize(s.length);
        if (s.length && !ReadAt(fd_, c.data.data(), s.length, s.offset + kRecordHeaderSize)) return -1;
        it = cache_.emplace(index, std::move(c)).first;
    }
    ++it->second.refs;
    data = it->second.data.data();
    type = it->second.type;
    length = static_cast<int>(it->second.data.size());
    return 0;
}

int CRecordFile::writeCached(int index, Cached& c) {
    if (readOnly_) return -6;
    Slot& s = slots_[static_cast<std::size_t>(index)];
    const std::uint32_t need = static_cast<std::uint32_t>(kRecordHeaderSize + c.data.size());
    bool slotsChanged = false;
    if (need > s.capacity) {
        s.offset = fileEnd();
        s.capacity = need;
        slotsChanged = true;
    }
    if (s.length != c.data.size()) slotsChanged = true;
    s.length = static_cast<std::uint32_t>(c.data.size());
    std::uint8_t h[kRecordHeaderSize] = {};
    Put32(h, static_cast<std::uint32_t>(c.type));
    Put64(h + 4, FileTimeNow());
    if (!WriteAt(fd_, h, sizeof h, s.offset) ||
        (!c.data.empty() && !WriteAt(fd_, c.data.data(), c.data.size(), s.offset + kRecordHeaderSize)))
        return -1;
    c.dirty = false;
    return slotsChanged ? writeSlots() : 0;
}

int CRecordFile::ReleaseRecord(int index, bool writeBack) {
    auto it = cache_.find(index);
    if (it == cache_.end()) return -5;
    int rc = 0;
    if (writeBack) {
        it->second.dirty = true;
        rc = writeCached(index, it->second);
    }
    if (it->second.refs > 0) --it->second.refs;
    trimCache();
    return rc;
}

void CRecordFile::trimCache() {
    int bytes = 0;
    for (const auto& [i, c] : cache_) bytes += static_cast<int>(c.data.size());
    for (auto it = cache_.begin(); it != cache_.end() && (static_cast<int>(cache_.size()) > cacheRecords_ || bytes > cacheBytes_);) {
        if (it->second.refs == 0 && !it->second.dirty) {
            bytes -= static_cast<int>(it->second.data.size());
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

int CRecordFile::AppendRecord(const std::uint8_t* data, int type, int length) {
    if (!IsOpen()) return -2;
    if (readOnly_) return -6;
    if (length < 0 || (length > 0 && !data)) return -1;
    const std::uint32_t need = static_cast<std::uint32_t>(kRecordHeaderSize + length);
    int index = -1;
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (!(slots_[i].flags & 1) && slots_[i].capacity >= need) {
            index = static_cast<int>(i);
            break;
        }
    if (index < 0) {
        slots_.push_back(Slot{fileEnd(), need, 0, 0});
        index = static_cast<int>(slots_.size() - 1);
        // Keep the index from landing on the record about to be written.
        if (slots_.size() > slotCapacity_) {
            slotCapacity_ = static_cast<std::uint32_t>(slots_.size() + 64);
            slotsAt_ = slots_.back().offset + need;
        }
    }
    Slot& s = slots_[static_cast<std::size_t>(index)];
    s.flags = 1;
    Cached c;
    c.data.assign(data, data + length);
    c.type = type;
    cache_.erase(index);
    int rc = writeCached(index, c);
    if (rc == 0) rc = writeSlots();
    return rc == 0 ? index : rc;
}

int CRecordFile::WriteRecord(int index) {
    auto it = cache_.find(index);
    if (it == cache_.end()) return -5;
    return writeCached(index, it->second);
}

int CRecordFile::DeleteRecord(int index) {
    if (!IsOpen()) return -2;
    if (index < 0 || index >= SlotCount() || !(slots_[static_cast<std::size_t>(index)].flags & 1)) return -5;
    if (readOnly_) return -6;
    slots_[static_cast<std::size_t>(index)].flags = 0;
    cache_.erase(index);
    return writeSlots();
}

int CRecordFile::Flush() {
    if (!IsOpen()) return -2;
    int rc = 0;
    for (auto& [i, c] : cache_)
        if (c.dirty && writeCached(i, c) != 0) rc = -1;
    if (!readOnly_ && (headerDirty_ || rc == 0)) {
        if (writeSlots() != 0) rc = -1;
    }
    return rc;
}

int CRecordFile::Close() {
    if (!IsOpen()) return 0;
    const int rc = readOnly_ ? 0 : Flush();
    cache_.clear();
    slots_.clear();
    ::close(fd_);
    fd_ = -1;
    return rc;
}
