// Whole-buffer positioned reads and writes: retry short transfers until the
// buffer is done; false on an error or end of file.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

namespace xbase::io {

inline bool preadAll(int fd, void* buf, size_t n, off_t off) {
    char* p = static_cast<char*>(buf);
    while (n) {
        const ssize_t r = ::pread(fd, p, n, off);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
        off += r;
    }
    return true;
}

inline bool pwriteAll(int fd, const void* buf, size_t n, off_t off) {
    const char* p = static_cast<const char*>(buf);
    while (n) {
        const ssize_t w = ::pwrite(fd, p, n, off);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
        off += w;
    }
    return true;
}

}  // namespace xbase::io
