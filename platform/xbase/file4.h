// Plain files through the engine: open, read and write at an offset, length.
#pragma once

#include <cstdint>
#include <string>

#include "platform/xbase/code4.h"

namespace xbase {

class File4 {
public:
    File4() = default;
    ~File4() { close(); }
    File4(const File4&) = delete;
    File4& operator=(const File4&) = delete;

    // 0, or r4noOpen (the file is missing or cannot be opened; also set in the context).
    int open(Code4& code, const char* name, int readOnly = 0);
    int create(Code4& code, const char* name);
    int close();
    bool isValid() const { return fd_ >= 0; }
    // Bytes read (short at the end of the file), or a negative error.
    long read(std::int64_t offset, void* buf, unsigned len);
    int write(std::int64_t offset, const void* buf, unsigned len);  // 0 or e4write
    std::int64_t len();
    int setLen(std::int64_t len);
    int flush();

private:
    Code4* code_ = nullptr;
    int fd_ = -1;
    std::string name_;
};

}  // namespace xbase
