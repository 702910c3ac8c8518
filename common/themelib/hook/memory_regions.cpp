#include "common/themelib/hook/memory_regions.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace hook {
namespace {

// The whole of /proc/self/maps.
bool ReadMaps(std::string* text) {
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text->append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace

bool QueryRegion(std::uintptr_t address, MemoryRegion* out) {
    std::string maps;
    if (!ReadMaps(&maps)) return false;
    std::uintptr_t gapStart = 0;
    size_t pos = 0;
    while (pos < maps.size()) {
        const size_t eol = maps.find('\n', pos);
        const std::string line = maps.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
        pos = eol == std::string::npos ? maps.size() : eol + 1;
        char* end = nullptr;
        const std::uintptr_t lo = std::strtoull(line.c_str(), &end, 16);
        if (!end || *end != '-') continue;
        const std::uintptr_t hi = std::strtoull(end + 1, &end, 16);
        if (address < lo) {
            *out = MemoryRegion{gapStart, lo, false, 0};
            return true;
        }
        if (address < hi) {
            while (end && *end == ' ') ++end;
            int prot = 0;
            if (end && end[0] == 'r') prot |= PROT_READ;
            if (end && end[0] && end[1] == 'w') prot |= PROT_WRITE;
            if (end && end[0] && end[1] && end[2] == 'x') prot |= PROT_EXEC;
            *out = MemoryRegion{lo, hi, true, prot};
            return true;
        }
        gapStart = hi;
    }
    *out = MemoryRegion{gapStart, kHighestApplicationAddress + 1, false, 0};
    return true;
}

bool IsExecutableAddress(const void* address) {
    MemoryRegion r;
    return QueryRegion(reinterpret_cast<std::uintptr_t>(address), &r) && r.used && (r.protection & PROT_EXEC);
}

}  // namespace hook
