// The memo file (.fpt): a 512-byte header (next free block and block size,
// big-endian) and blocks that each start with a type (0 bytes, 1 text) and a
// length, both big-endian. A changed memo always goes to new blocks; the old
// ones stay until the file is compacted.
#pragma once

#include <cstdint>
#include <string>

namespace xbase {

class MemoFile {
public:
    ~MemoFile();
    // 0, or a negative error code.
    int create(const std::string& path, int blockSize);
    int open(const std::string& path, bool readOnly);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int blockSize() const { return blockSize_; }
    int fd() const { return fd_; }

    // Reads the memo at block; 0 block means empty. 0 or e4memo.
    int read(std::uint32_t block, std::string& out, std::uint32_t* type = nullptr) const;
    // Appends the bytes in new blocks at the end and answers their block
    // number (0 for empty content). Rereads the header first so that several
    // writers holding the append lock in turn never overlap. 0 or e4write/e4memo.
    int write(const std::string& bytes, std::uint32_t type, std::uint32_t& block);
    // Makes what this handle wrote durable (nothing to do when it wrote nothing).
    int sync();
    int truncateEmpty();  // drops every block

private:
    int readHeader(std::uint32_t& nextFree) const;
    int fd_ = -1;
    int blockSize_ = 512;
    bool unsynced_ = false;
};

}  // namespace xbase
