#include "platform/xbase/memo_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/xbase/positioned_io.h"
#include "platform/xbase/xbase_codes.h"

namespace xbase {

namespace {
std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
void putBe32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}
}  // namespace

MemoFile::~MemoFile() { close(); }

void MemoFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int MemoFile::create(const std::string& path, int blockSize) {
    close();
    if (blockSize < 1 || blockSize > 65535) blockSize = 512;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) return e4create;
    blockSize_ = blockSize;
    return truncateEmpty();
}

int MemoFile::truncateEmpty() {
    unsynced_ = true;
    unsigned char h[512] = {};
    const std::uint32_t first = static_cast<std::uint32_t>((512 + blockSize_ - 1) / blockSize_);
    putBe32(h, first);
    h[6] = static_cast<unsigned char>(blockSize_ >> 8);
    h[7] = static_cast<unsigned char>(blockSize_);
    if (::ftruncate(fd_, 0) != 0 || !io::pwriteAll(fd_, h, sizeof h, 0)) return e4write;
    const off_t end = static_cast<off_t>(first) * blockSize_;
    if (end > 512 && ::ftruncate(fd_, end) != 0) return e4write;
    return 0;
}

int MemoFile::open(const std::string& path, bool readOnly) {
    close();
    fd_ = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd_ < 0) return r4noOpen;
    unsigned char h[8];
    if (!io::preadAll(fd_, h, sizeof h, 0)) { close(); return e4memo; }
    blockSize_ = (h[6] << 8) | h[7];
    if (blockSize_ == 0) { close(); return e4memo; }
    return 0;
}

int MemoFile::readHeader(std::uint32_t& nextFree) const {
    unsigned char h[4];
    if (!io::preadAll(fd_, h, 4, 0)) return e4memo;
    nextFree = be32(h);
    return 0;
}

int MemoFile::read(std::uint32_t block, std::string& out, std::uint32_t* type) const {
    out.clear();
    if (type) *type = 1;
    if (block == 0) return 0;
    if (fd_ < 0) return e4memo;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return e4memo;
    const unsigned long long off = static_cast<unsigned long long>(block) * static_cast<unsigned>(blockSize_);
    if (off < 512 || off + 8 > static_cast<unsigned long long>(st.st_size)) return e4memo;
    unsigned char h[8];
    if (!io::preadAll(fd_, h, 8, static_cast<off_t>(off))) return e4memo;
    const std::uint32_t len = be32(h + 4);
    if (off + 8 + len > static_cast<unsigned long long>(st.st_size)) return e4memo;
    if (type) *type = be32(h);
    out.resize(len);
    if (len && !io::preadAll(fd_, out.data(), len, static_cast<off_t>(off + 8))) { out.clear(); return e4memo; }
    return 0;
}

int MemoFile::write(const std::string& bytes, std::uint32_t type, std::uint32_t& block) {
    block = 0;
    if (bytes.empty()) return 0;
    if (fd_ < 0) return e4memo;
    std::uint32_t next = 0;
    if (int rc = readHeader(next); rc != 0) return rc;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return e4memo;
    // Never trust a header pointing inside the file's used area less than the
    // file's length: start after whatever is there.
    const unsigned bs = static_cast<unsigned>(blockSize_);
    const unsigned long long endBlock = (static_cast<unsigned long long>(st.st_size) + bs - 1) / bs;
    if (next < endBlock) next = static_cast<std::uint32_t>(endBlock);
    if (next < (512 + bs - 1) / bs) next = (512 + bs - 1) / bs;
    const unsigned long long total = 8ULL + bytes.size();
    const unsigned long long blocks = (total + bs - 1) / bs;
    if (static_cast<unsigned long long>(next) + blocks > 0xFFFFFFFFULL) return e4memo;
    std::vector<unsigned char> buf(static_cast<size_t>(blocks * bs), 0);
    putBe32(buf.data(), type);
    putBe32(buf.data() + 4, static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(buf.data() + 8, bytes.data(), bytes.size());
    unsynced_ = true;
    if (!io::pwriteAll(fd_, buf.data(), buf.size(), static_cast<off_t>(static_cast<unsigned long long>(next) * bs)))
        return e4write;
    unsigned char h[4];
    putBe32(h, static_cast<std::uint32_t>(next + blocks));
    if (!io::pwriteAll(fd_, h, 4, 0)) return e4write;
    block = next;
    return 0;
}

int MemoFile::sync() {
    if (fd_ < 0 || !unsynced_) return 0;
    if (::fdatasync(fd_) != 0) return e4write;
    unsynced_ = false;
    return 0;
}

}  // namespace xbase
