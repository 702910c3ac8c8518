#include "platform/xbase/record_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <random>

#include "platform/xbase/positioned_io.h"
#include "platform/xbase/xbase_codes.h"

namespace xbase {

namespace {

constexpr char kFileMagic[4] = {'T', 'X', 'R', 'L'};
constexpr char kEntryMagic[4] = {'T', 'X', 'R', 'E'};
constexpr std::uint32_t kVersion = 1;
constexpr size_t kEntryHead = 4 + 8 + 4 + 4;  // magic, salt, payload length, CRC-32
constexpr std::uint64_t kFirstRoom = 256 * 1024;

std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}

std::uint32_t crc32(const char* p, size_t n) {
    static const std::array<std::uint32_t, 256> table = makeCrcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ static_cast<unsigned char>(p[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put32(std::string& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}
void put64(std::string& b, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}
std::uint32_t get32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}
std::uint64_t get64(const char* p) { return get32(p) | (std::uint64_t(get32(p + 4)) << 32); }

std::uint64_t freshSalt() {
    static std::mt19937_64 rng{std::random_device{}()};
    std::uint64_t s = 0;
    while (s == 0) s = rng();
    return s;
}

}  // namespace

RecordLog::~RecordLog() { close(); }

int RecordLog::writeHeader() {
    std::string h;
    h.append(kFileMagic, 4);
    put32(h, kVersion);
    put64(h, salt_);
    put32(h, table_.recordLen);
    put32(h, table_.headerLen);
    put64(h, table_.device);
    put64(h, table_.inode);
    h.resize(kHeader, '\0');
    return io::pwriteAll(fd_, h.data(), h.size(), 0) ? 0 : e4write;
}

// Opens the file at path and takes its lock: 0, r4locked or e4create.
int RecordLog::lockOpen(const std::string& path) {
    close();
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return e4create;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
        close();
        return r4locked;
    }
    path_ = path;
    return 0;
}

int RecordLog::open(const std::string& path, const Table& table) {
    if (int rc = lockOpen(path); rc != 0) return rc;
    table_ = table;
    salt_ = freshSalt();
    end_ = kHeader;
    struct stat st;
    room_ = ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // Room made ahead, so that syncing an entry seldom changes the file's length.
    if (room_ < kFirstRoom) {
        const std::string zeros(static_cast<size_t>(kFirstRoom - room_), '\0');
        if (!io::pwriteAll(fd_, zeros.data(), zeros.size(), static_cast<off_t>(room_))) return e4create;
        room_ = kFirstRoom;
    }
    if (writeHeader() != 0 || ::fdatasync(fd_) != 0) return e4create;
    unsynced_ = false;
    return 0;
}

int RecordLog::append(const RecordLogEntry& e) {
    if (fd_ < 0) return e4write;
    std::string payload;
    put32(payload, e.rec);
    put32(payload, e.recCount);
    put32(payload, static_cast<std::uint32_t>(e.autoNext.size()));
    for (const auto& [field, next] : e.autoNext) {
        put32(payload, field);
        put32(payload, next);
    }
    payload += e.record;
    std::string entry;
    entry.reserve(kEntryHead + payload.size());
    entry.append(kEntryMagic, 4);
    put64(entry, salt_);
    put32(entry, static_cast<std::uint32_t>(payload.size()));
    put32(entry, crc32(payload.data(), payload.size()));
    entry += payload;
    if (end_ + entry.size() > room_) {
        const std::uint64_t room = std::max(room_ * 2, end_ + entry.size());
        const std::string zeros(static_cast<size_t>(room - room_), '\0');
        if (!io::pwriteAll(fd_, zeros.data(), zeros.size(), static_cast<off_t>(room_))) return e4write;
        room_ = room;
    }
    if (!io::pwriteAll(fd_, entry.data(), entry.size(), static_cast<off_t>(end_))) return e4write;
    end_ += entry.size();
    unsynced_ = true;
    return 0;
}

int RecordLog::sync() {
    if (fd_ < 0 || !unsynced_) return 0;
    if (::fdatasync(fd_) != 0) return e4write;
    unsynced_ = false;
    return 0;
}

int RecordLog::reset() {
    if (fd_ < 0) return 0;
    salt_ = freshSalt();
    end_ = kHeader;
    if (writeHeader() != 0 || ::fdatasync(fd_) != 0) return e4write;
    unsynced_ = false;
    return 0;
}

void RecordLog::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void RecordLog::remove() {
    close();
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
}

RecordLog::Found RecordLog::takeOver(const std::string& path, const Table& table, std::vector<RecordLogEntry>& out) {
    out.clear();
    if (::access(path.c_str(), F_OK) != 0) return Found::None;
    if (lockOpen(path) != 0) return Found::Held;
    const int fd = fd_;
    char h[kHeader];
    if (!io::preadAll(fd, h, sizeof h, 0) || std::memcmp(h, kFileMagic, 4) != 0 || get32(h + 4) != kVersion) return Found::Stale;
    const std::uint64_t salt = get64(h + 8);
    if (get32(h + 16) != table.recordLen || get32(h + 20) != table.headerLen || get64(h + 24) != table.device ||
        get64(h + 32) != table.inode)
        return Found::Stale;
    struct stat st;
    if (::fstat(fd, &st) != 0) return Found::Stale;
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    const std::uint32_t recordLen = table.recordLen;
    std::uint64_t at = kHeader;
    std::string payload;
    while (at + kEntryHead <= size) {
        char eh[kEntryHead];
        if (!io::preadAll(fd, eh, sizeof eh, static_cast<off_t>(at))) break;
        if (std::memcmp(eh, kEntryMagic, 4) != 0 || get64(eh + 4) != salt) break;
        const std::uint32_t len = get32(eh + 12);
        if (len < 12 || len > recordLen + 12 + 8 * 65536 || at + kEntryHead + len > size) break;
        payload.resize(len);
        if (!io::preadAll(fd, payload.data(), len, static_cast<off_t>(at + kEntryHead)) || crc32(payload.data(), len) != get32(eh + 16)) break;
        RecordLogEntry e;
        e.rec = get32(payload.data());
        e.recCount = get32(payload.data() + 4);
        const std::uint32_t autos = get32(payload.data() + 8);
        if (12 + static_cast<std::uint64_t>(autos) * 8 + recordLen != len) break;
        for (std::uint32_t i = 0; i < autos; ++i)
            e.autoNext.push_back({static_cast<std::uint16_t>(get32(payload.data() + 12 + 8 * i)), get32(payload.data() + 16 + 8 * i)});
        e.record.assign(payload, 12 + static_cast<size_t>(autos) * 8, recordLen);
        if (e.rec < 1 || e.recCount < e.rec) break;
        out.push_back(std::move(e));
        at += kEntryHead + len;
    }
    return Found::Entries;
}

}  // namespace xbase
