#include "platform/plugins/archive/archive_bytes.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/system/fs.h"

namespace apla {

ArchiveBytes MemoryBytes(const void* data, std::size_t size) {
    const auto* base = static_cast<const std::uint8_t*>(data);
    return ArchiveBytes{size, [base, size](std::uint64_t offset, void* out, std::size_t count) {
                            if (offset > size || count > size - offset) return false;
                            if (count) std::memcpy(out, base + offset, count);
                            return true;
                        }};
}

ArchiveBytes FileBytes(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 0)
        return ArchiveBytes{0, [](std::uint64_t, void*, std::size_t) { return false; }};
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    return ArchiveBytes{size, [fd, size](std::uint64_t offset, void* out, std::size_t count) {
                            if (offset > size || count > size - offset) return false;
                            return sys::ReadAt(fd, offset, out, count);
                        }};
}

}  // namespace apla
