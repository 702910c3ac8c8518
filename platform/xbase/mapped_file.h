// A read-only shared mapping of a table or index file that other processes
// write (and may shorten) while we read it: reads through it cost no system
// call, and see other writers' changes at once (one page cache).
//
// The mapping reaches past the end of the file, so that the file can grow
// without a new mapping; bytes past the end are never read on purpose. A file
// shortened under us (a pack elsewhere, an outside program) would fault the
// copy: copy() answers false instead, and the caller reads with pread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace xbase {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { unmap(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps fd so that [0, need) is covered (with room to grow); keeps the
    // mapping when it does already. False when need lies past the end of the
    // file or the mapping fails.
    bool cover(int fd, std::uint64_t need);
    // Copies [at, at + n) into out. False when the range is outside the
    // mapping or the file no longer holds it.
    bool copy(void* out, std::uint64_t at, std::size_t n) const;
    void unmap();
    bool mapped() const { return base_ != nullptr; }
    // Whether a read at `at` is worth the mapping: true once the 64 KB
    // stretch of the file around it has been read a few times. The first
    // reads of a stretch go with pread instead: a page fault costs several
    // preads (it maps a run of neighbouring pages as well), which pays only
    // where reads keep coming back; reads scattered once over a large file
    // would fault on nearly every one.
    bool readBefore(std::uint64_t at);

private:
    std::vector<std::uint8_t> reads_;  // reads of each stretch so far (up to kReadsBeforeMapping)
    const char* base_ = nullptr;
    std::size_t length_ = 0;
    int fd_ = -1;
};

// memcpy from a file mapping that answers false, instead of ending the
// process, when the source lies past the end of a shortened file.
bool copyFromMapping(void* out, const void* from, std::size_t n);

}  // namespace xbase
