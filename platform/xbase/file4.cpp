#include "platform/xbase/file4.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace xbase {

int File4::open(Code4& code, const char* name, int readOnly) {
    close();
    code_ = &code;
    name_ = name ? name : "";
    fd_ = ::open(name_.c_str(), ((readOnly || code.readOnly) ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd_ < 0) {
        const std::string text = "cannot open " + name_ + ": " + std::strerror(errno);
        if (code.errOpen) code.error(r4noOpen, text); else code.errorCode = r4noOpen;
        return r4noOpen;
    }
    return 0;
}

int File4::create(Code4& code, const char* name) {
    close();
    code_ = &code;
    name_ = name ? name : "";
    fd_ = ::open(name_.c_str(), O_RDWR | O_CREAT | (code.safety ? O_EXCL : O_TRUNC) | O_CLOEXEC, 0644);
    if (fd_ < 0) return code.error(e4create, "cannot create " + name_ + ": " + std::strerror(errno));
    return 0;
}

int File4::close() {
    if (fd_ >= 0 && ::close(fd_) != 0) {
        fd_ = -1;
        return code_ ? code_->error(e4close, "cannot close " + name_) : e4close;
    }
    fd_ = -1;
    return 0;
}

long File4::read(std::int64_t offset, void* buf, unsigned n) {
    if (fd_ < 0 || offset < 0) return e4read;
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd_, static_cast<char*>(buf) + done, n - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (r < 0) { if (errno == EINTR) continue; return code_->error(e4read, "cannot read " + name_); }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return static_cast<long>(done);
}

int File4::write(std::int64_t offset, const void* buf, unsigned n) {
    if (fd_ < 0 || offset < 0) return e4write;
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (w <= 0) { if (w < 0 && errno == EINTR) continue; return code_->error(e4write, "cannot write " + name_); }
        done += static_cast<size_t>(w);
    }
    return 0;
}

std::int64_t File4::len() {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return e4len;
    return st.st_size;
}

int File4::setLen(std::int64_t n) {
    if (fd_ < 0 || n < 0 || ::ftruncate(fd_, static_cast<off_t>(n)) != 0)
        return code_ ? code_->error(e4len, "cannot set the length of " + name_) : e4len;
    return 0;
}

int File4::flush() {
    if (fd_ >= 0 && ::fsync(fd_) != 0) return code_->error(e4write, "cannot flush " + name_);
    return 0;
}

}  // namespace xbase
