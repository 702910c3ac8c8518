// An archive's bytes, read at any offset (a file or bytes in memory), for
// the checks that run before libarchive reads an archive, and the limit
// every decoder of an archive is held to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace apla {

struct ArchiveBytes {
    std::uint64_t size = 0;
    // Fills `out` with `count` bytes from `offset`; false when they are not
    // all there or cannot be read.
    std::function<bool(std::uint64_t offset, void* out, std::size_t count)> read;
};

ArchiveBytes MemoryBytes(const void* data, std::size_t size);
// An open file, read with pread (the file's offset is left alone).
ArchiveBytes FileBytes(int fd);

// The most memory one decoder of an archive may need (a dictionary, a model,
// streams held whole): 7-Zip's and xz's strongest presets need a quarter of it.
inline constexpr std::uint64_t kMaxCoderMemory = std::uint64_t{256} << 20;

}  // namespace apla
