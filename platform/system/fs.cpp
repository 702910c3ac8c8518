#include "platform/system/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/system/text.h"
#include "platform/system/time.h"

namespace sys {

namespace fs = std::filesystem;

namespace {

FILETIME FromUnix(long long seconds, long nanoseconds) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = nanoseconds;
    return TimespecToFileTime(ts);
}

// Whether the folder that would hold p exists (ENOENT: file or path missing).
bool ParentExists(const fs::path& p) {
    const fs::path parent = p.has_parent_path() ? p.parent_path() : fs::path(".");
    struct stat st;
    return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

DWORD ErrorFromErrno(int err, const fs::path& p = {}) {
    switch (err) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return p.empty() || ParentExists(p) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY: return ERROR_ACCESS_DENIED;
        case EEXIST: return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return ERROR_DISK_FULL;
        case EXDEV: return ERROR_NOT_SAME_DEVICE;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case ENOTDIR: return ERROR_DIRECTORY;
        case EBUSY: return ERROR_BUSY;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case EIO: return ERROR_IO_DEVICE;
        case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
        case EMLINK: return ERROR_TOO_MANY_LINKS;
        default: return ERROR_GEN_FAILURE;
    }
}

bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

bool FailErrno(const fs::path& p = {}) { return Fail(ErrorFromErrno(errno, p)); }

bool Succeed() {
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool IsSep(char c) { return c == '/' || c == '\\'; }

FindData InfoFromStat(const std::string& name, const struct stat& st, bool isLink) {
    FindData d;
    d.name = name;
    DWORD a = 0;
    if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
    if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
    if (isLink) a |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) a |= FILE_ATTRIBUTE_SYSTEM;
    d.attributes = a ? a : FILE_ATTRIBUTE_NORMAL;
    d.lastAccessTime = FromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    d.lastWriteTime = FromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    d.creationTime = d.lastWriteTime;
    d.size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    return d;
}

// stat following links, with the link flag and the birth time where known.
bool StatEntry(int dirFd, const char* path, const std::string& name, FindData* out) {
    struct statx sx;
    bool isLink = false;
    if (statx(dirFd, path, AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) == 0) isLink = S_ISLNK(sx.stx_mode);
    if (statx(dirFd, path, 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        // A dangling link: describe the link itself.
        if (!isLink || statx(dirFd, path, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
            return false;
        }
    }
    struct stat st{};
    st.st_mode = sx.stx_mode;
    st.st_size = static_cast<off_t>(sx.stx_size);
    st.st_atim.tv_sec = sx.stx_atime.tv_sec;
    st.st_atim.tv_nsec = sx.stx_atime.tv_nsec;
    st.st_mtim.tv_sec = sx.stx_mtime.tv_sec;
    st.st_mtim.tv_nsec = sx.stx_mtime.tv_nsec;
    *out = InfoFromStat(name, st, isLink);
    if (sx.stx_mask & STATX_BTIME) out->creationTime = FromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    return true;
}

std::u32string UpperCodePoints(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) out.push_back(UpperCaseChar(DecodeUtf8(s, i)));
    return out;
}

bool SyncFolder(const fs::path& dir) {
    const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0 || errno == EINVAL;
    close(fd);
    return ok;
}

fs::path FolderOf(const fs::path& p) { return p.has_parent_path() ? p.parent_path() : fs::path("."); }

// Copies src's contents into an open descriptor.
bool CopyContents(int in, int out) {
    while (true) {
        const ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0) return true;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
        break;
    }
    // Fallback: plain reads and writes (from where copy_file_range stopped).
    char buf[1 << 16];
    while (true) {
        const ssize_t n = read(in, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += w;
        }
    }
}

// Copies a regular file to dst through a temporary file beside dst.
bool CopyRegular(const fs::path& src, const fs::path& dst, bool replace) {
    const int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return FailErrno(src);
    struct stat st;
    if (fstat(in, &st) != 0) {
        const int e = errno;
        close(in);
        return Fail(ErrorFromErrno(e));
    }
    if (S_ISDIR(st.st_mode)) {
        close(in);
        return Fail(ERROR_ACCESS_DENIED);
    }
    AtomicFile out;
    if (!out.Open(dst)) {
        close(in);
        return false;
    }
    bool ok = CopyContents(in, out.Fd());
    const int e = errno;
    close(in);
    if (!ok) {
        out.Discard();
        return Fail(ErrorFromErrno(e));
    }
    fchmod(out.Fd(), st.st_mode & 07777);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out.Fd(), times);
    return out.Commit(replace) ? Succeed() : false;
}

std::string UrlEscapePath(const std::string& p) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : p) {
        if (std::isalnum(c) || std::strchr("/-_.~!$&'()*+,;=:@", c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

fs::path DataHome() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return x;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".local/share";
}

dev_t DeviceOf(const fs::path& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0 ? st.st_dev : static_cast<dev_t>(-1);
}

// The mount point holding p (the highest ancestor on the same device).
fs::path TopDir(const fs::path& p) {
    const dev_t dev = DeviceOf(p);
    fs::path cur = fs::absolute(p).lexically_normal();
    while (cur.has_parent_path() && cur.parent_path() != cur) {
        const fs::path parent = cur.parent_path();
        if (DeviceOf(parent) != dev) break;
        cur = parent;
    }
    return cur;
}

// Puts p into one trash folder (with files/ and info/).
// infoPath is what the .trashinfo records: the absolute path for the home
// trash, the path relative to the mount for a top-level trash.
bool TrashInto(const fs::path& trash, const fs::path& absPath, const fs::path& infoPath, fs::path* trashedAs) {
    const fs::path files = trash / "files";
    const fs::path info = trash / "info";
    std::error_code ec;
    fs::create_directories(files, ec);
    fs::create_directories(info, ec);
    chmod(trash.c_str(), 0700);
    const std::string name = absPath.filename().string();
    const std::string ext(PathFindExtension(name));
    const std::string stem = name.substr(0, name.size() - ext.size());

    char date[32];
    const time_t now = time(nullptr);
    struct tm tmNow;
    localtime_r(&now, &tmNow);
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tmNow);
    const std::string body =
        "[Trash Info]\nPath=" + UrlEscapePath(infoPath.string()) + "\nDeletionDate=" + date + "\n";

    for (int n = 1; n < 100000; ++n) {
        const std::string candidate = n == 1 ? name : stem + "." + std::to_string(n) + ext;
        const fs::path infoFile = info / (candidate + ".trashinfo");
        // Reserve the name with the info file, created exclusively.
        const int fd = open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return FailErrno(infoFile);
        }
        const bool wrote = write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size()) && fsync(fd) == 0;
        const int we = errno;
        close(fd);
        if (!wrote) {
            unlink(infoFile.c_str());
            return Fail(ErrorFromErrno(we));
        }
        const fs::path target = files / candidate;
        if (renameat2(AT_FDCWD, absPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            const int re = errno;
            unlink(infoFile.c_str());
            if (re == EEXIST || re == ENOTEMPTY) continue;  // an orphan in files/
            return Fail(ErrorFromErrno(re, absPath));
        }
        if (trashedAs) *trashedAs = target;
        return Succeed();
    }
    return Fail(ERROR_FILE_EXISTS);
}

}  // namespace

// ---- paths -------------------------------------------------------------------------------

fs::path PathFromStored(std::string_view stored) {
    std::string s(stored);
    std::replace(s.begin(), s.end(), '\\', '/');
    return fs::path(s);
}

std::string PathToStored(const fs::path& p) { return p.generic_string(); }

fs::path PathCombine(const fs::path& dir, const fs::path& more) {
    if (more.is_absolute()) return more.lexically_normal();
    if (more.empty()) return dir.lexically_normal();
    return (dir / more).lexically_normal();
}

std::string_view PathFindFileName(std::string_view path) {
    size_t i = path.size();
    // A trailing separator belongs to the last component.
    size_t end = i;
    while (end > 1 && IsSep(path[end - 1])) --end;
    i = end;
    while (i > 0 && !IsSep(path[i - 1])) --i;
    return path.substr(i);
}

std::string_view PathFindExtension(std::string_view path) {
    size_t start = path.size();
    while (start > 0 && !IsSep(path[start - 1])) --start;
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < start) return path.substr(path.size());
    return path.substr(dot);
}

void PathRemoveExtension(std::string& path) {
    const size_t n = PathFindExtension(path).size();
    path.resize(path.size() - n);
}

void PathRenameExtension(std::string& path, std::string_view ext) {
    PathRemoveExtension(path);
    path.append(ext);
}

bool PathRemoveFileSpec(std::string& path) {
    if (path.empty()) return false;
    size_t i = path.size();
    while (i > 0 && !IsSep(path[i - 1])) --i;
    if (i == 0) {
        path.clear();
        return true;
    }
    // i - 1 is the separator before the last component.
    const size_t sep = i - 1;
    if (sep == 0) {
        if (path.size() == 1) return false;  // "/" stays
        path.resize(1);
        return true;
    }
    path.resize(sep);
    return true;
}

bool PathAppend(std::string& path, std::string_view more) {
    while (!more.empty() && IsSep(more.front())) more.remove_prefix(1);
    if (more.empty()) return true;
    PathAddBackslash(path);
    path.append(more);
    return true;
}

void PathAddBackslash(std::string& path) {
    if (!path.empty() && !IsSep(path.back())) path.push_back('/');
}

void PathRemoveBackslash(std::string& path) {
    if (path.size() > 1 && IsSep(path.back())) path.pop_back();
}

fs::path GetFullPathName(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    return (ec ? p : abs).lexically_normal();
}

bool PathFileExists(const fs::path& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

bool PathIsDirectory(const fs::path& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- wildcards -----------------------------------------------------------------------------

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern == "*" || pattern == "*.*") return true;
    std::u32string p = UpperCodePoints(pattern);
    const std::u32string n = UpperCodePoints(name);
    // "*." (a trailing dot after a star): names without a dot.
    if (p.size() >= 2 && p.back() == U'.' && p.find(U'*') != std::u32string::npos) {
        if (n.find(U'.') != std::u32string::npos) return false;
        p.pop_back();
    }
    // Iterative match with backtracking to the last '*'.
    size_t pi = 0, ni = 0, star = std::u32string::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == U'?' || (p[pi] != U'*' && p[pi] == n[ni]))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == U'*') {
            star = pi++;
            mark = ni;
        } else if (star != std::u32string::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'*') ++pi;
    return pi == p.size();
}

bool FileFind::First(const fs::path& pattern, FindData* out) {
    names_.clear();
    next_ = 0;
    dir_ = FolderOf(pattern);
    const std::string wild = pattern.filename().string();
    DIR* d = opendir(dir_.c_str());
    if (!d) {
        const int e = errno;
        return Fail(e == ENOENT || e == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(e));
    }
    while (dirent* ent = readdir(d)) {
        const std::string name = ent->d_name;
        if (name == "." || name == "..") continue;
        if (WildcardMatch(wild, name)) names_.push_back(name);
    }
    closedir(d);
    std::sort(names_.begin(), names_.end());
    if (names_.empty()) return Fail(ERROR_FILE_NOT_FOUND);
    if (!Next(out)) return Fail(ERROR_FILE_NOT_FOUND);
    return true;
}

bool FileFind::Next(FindData* out) {
    while (next_ < names_.size()) {
        const std::string& name = names_[next_++];
        // An entry removed since the listing is skipped.
        if (StatEntry(AT_FDCWD, (dir_ / name).c_str(), name, out)) return Succeed();
    }
    return Fail(ERROR_NO_MORE_FILES);
}

// ---- information ---------------------------------------------------------------------------

bool GetFileInformation(const fs::path& p, FindData* out) {
    if (!out) return Fail(ERROR_INVALID_PARAMETER);
    const std::string full = p.string();
    errno = 0;
    if (!StatEntry(AT_FDCWD, p.c_str(), std::string(PathFindFileName(full)), out)) return FailErrno(p);
    return Succeed();
}

DWORD GetFileAttributes(const fs::path& p) {
    FindData d;
    return GetFileInformation(p, &d) ? d.attributes : INVALID_FILE_ATTRIBUTES;
}

bool SetFileAttributes(const fs::path& p, DWORD attributes) {
    struct stat st;
    if (stat(p.c_str(), &st) != 0) return FailErrno(p);
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else if (!(mode & S_IWUSR)) {
        const mode_t mask = umask(0);
        umask(mask);
        mode |= (S_IWUSR | S_IWGRP | S_IWOTH) & ~mask;
    }
    if (chmod(p.c_str(), mode) != 0) return FailErrno(p);
    return Succeed();
}

bool GetFileTime(const fs::path& p, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
    FindData d;
    if (!GetFileInformation(p, &d)) return false;
    if (creation) *creation = d.creationTime;
    if (lastAccess) *lastAccess = d.lastAccessTime;
    if (lastWrite) *lastWrite = d.lastWriteTime;
    return true;
}

bool SetFileTime(const fs::path& p, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite) {
    (void)creation;
    timespec times[2];
    times[0] = lastAccess ? FileTimeToTimespec(*lastAccess) : timespec{0, UTIME_OMIT};
    times[1] = lastWrite ? FileTimeToTimespec(*lastWrite) : timespec{0, UTIME_OMIT};
    if (utimensat(AT_FDCWD, p.c_str(), times, 0) != 0) return FailErrno(p);
    return Succeed();
}

bool GetFileSizeEx(const fs::path& p, ULONGLONG* size) {
    if (!size) return Fail(ERROR_INVALID_PARAMETER);
    struct stat st;
    if (stat(p.c_str(), &st) != 0) return FailErrno(p);
    *size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    return Succeed();
}

bool ReadAt(int fd, std::uint64_t offset, void* out, std::size_t count) {
    auto* p = static_cast<char*>(out);
    while (count > 0) {
        const ssize_t n = ::pread(fd, p, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        offset += static_cast<std::uint64_t>(n);
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool GetDiskFreeSpaceEx(const fs::path& p, ULONGLONG* freeBytesAvailable, ULONGLONG* totalBytes,
                        ULONGLONG* totalFreeBytes) {
    struct statvfs v;
    if (statvfs(p.c_str(), &v) != 0) return FailErrno(p);
    const ULONGLONG unit = v.f_frsize ? v.f_frsize : v.f_bsize;
    if (freeBytesAvailable) *freeBytesAvailable = unit * v.f_bavail;
    if (totalBytes) *totalBytes = unit * v.f_blocks;
    if (totalFreeBytes) *totalFreeBytes = unit * v.f_bfree;
    return Succeed();
}

// ---- operations ----------------------------------------------------------------------------

bool CopyFile(const fs::path& src, const fs::path& dst, bool failIfExists) {
    struct stat a, b;
    if (stat(src.c_str(), &a) != 0) return FailErrno(src);
    if (stat(dst.c_str(), &b) == 0) {
        if (failIfExists) return Fail(ERROR_FILE_EXISTS);
        if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return Fail(ERROR_SHARING_VIOLATION);
        if (S_ISDIR(b.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    }
    return CopyRegular(src, dst, !failIfExists);
}

bool MoveFileEx(const fs::path& src, const fs::path& dst, DWORD flags) {
    struct stat st;
    if (lstat(src.c_str(), &st) != 0) return FailErrno(src);
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    const int rc = replace ? rename(src.c_str(), dst.c_str())
                           : renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
    if (rc == 0) {
        if (flags & MOVEFILE_WRITE_THROUGH) SyncFolder(FolderOf(dst));
        return Succeed();
    }
    const int e = errno;
    if (e == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    if (e != EXDEV) return Fail(ErrorFromErrno(e, dst));
    if (!(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(st.st_mode)) return Fail(ERROR_NOT_SAME_DEVICE);
    if (!replace && PathFileExists(dst)) return Fail(ERROR_ALREADY_EXISTS);
    if (!CopyRegular(src, dst, replace)) {
        if (GetLastError() == ERROR_FILE_EXISTS) SetLastError(ERROR_ALREADY_EXISTS);
        return false;
    }
    if (unlink(src.c_str()) != 0) {
        // The copy is complete; the source could not go. Windows leaves both too.
        return FailErrno(src);
    }
    return Succeed();
}

bool MoveFile(const fs::path& src, const fs::path& dst) { return MoveFileEx(src, dst, MOVEFILE_COPY_ALLOWED); }

bool DeleteFile(const fs::path& p) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) return FailErrno(p);
    if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (unlink(p.c_str()) != 0) return FailErrno(p);
    return Succeed();
}

bool RemoveDirectory(const fs::path& p) {
    if (rmdir(p.c_str()) != 0) return FailErrno(p);
    return Succeed();
}

bool CreateDirectory(const fs::path& p) {
    if (mkdir(p.c_str(), 0777) != 0) {
        const int e = errno;
        if (e == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
        return Fail(ErrorFromErrno(e, p));
    }
    return Succeed();
}

bool CreateDirectoryRecursive(const fs::path& p) {
    if (PathIsDirectory(p)) return Succeed();
    std::error_code ec;
    fs::create_directories(p, ec);
    if (ec) return Fail(ErrorFromErrno(ec.value(), p));
    if (!PathIsDirectory(p)) return Fail(ERROR_DIRECTORY);
    return Succeed();
}

bool MoveToTrash(const fs::path& p, fs::path* trashedAs) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) return FailErrno(p);
    fs::path absPath = fs::absolute(p).lexically_normal();
    if (absPath.filename().empty()) absPath = absPath.parent_path();  // "dir/"
    if (absPath.filename().empty() || absPath == absPath.root_path()) return Fail(ERROR_INVALID_PARAMETER);
    const fs::path home = DataHome() / "Trash";
    std::error_code ec;
    fs::create_directories(home, ec);
    if (DeviceOf(home) == st.st_dev) return TrashInto(home, absPath, absPath, trashedAs);
    // Another file system: its own top-level trash.
    const fs::path top = TopDir(FolderOf(absPath));
    return TrashInto(top / (".Trash-" + std::to_string(getuid())), absPath, absPath.lexically_relative(top),
                     trashedAs);
}

// ---- temporary names ------------------------------------------------------------------------

UINT GetTempFileName(const fs::path& dir, std::string_view prefix, UINT unique, fs::path* out) {
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string pre;
    for (size_t i = 0, n = 0; i < prefix.size() && n < 3; ++n) {
        const size_t start = i;
        DecodeUtf8(prefix, i);
        pre.append(prefix.substr(start, i - start));
    }
    char hex[8];
    if (unique != 0) {
        unique &= 0xFFFF;
        if (unique == 0) unique = 1;
        std::snprintf(hex, sizeof hex, "%X", unique);
        *out = dir / (pre + hex + ".tmp");
        SetLastError(ERROR_SUCCESS);
        return unique;
    }
    if (!PathIsDirectory(dir)) {
        SetLastError(PathFileExists(dir) ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
        return 0;
    }
    // Start somewhere different each time, then walk the 65535 numbers.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const UINT start = static_cast<UINT>((now.tv_nsec / 1000 + getpid()) % 0xFFFF) + 1;
    for (UINT k = 0; k < 0xFFFF; ++k) {
        const UINT number = (start - 1 + k) % 0xFFFF + 1;
        std::snprintf(hex, sizeof hex, "%X", number);
        const fs::path candidate = dir / (pre + hex + ".tmp");
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            *out = candidate;
            SetLastError(ERROR_SUCCESS);
            return number;
        }
        if (errno != EEXIST) {
            SetLastError(ErrorFromErrno(errno, candidate));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

// ---- atomic replacement --------------------------------------------------------------------

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open(const fs::path& target) {
    Discard();
    error_ = ERROR_SUCCESS;
    target_ = target;
    // A symbolic link stays a link: the file it points at is replaced.
    struct stat lst;
    if (lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        std::error_code ec;
        const fs::path real = fs::weakly_canonical(target, ec);
        if (!ec) target_ = real;
    }
    const fs::path dir = FolderOf(target_);
    const std::string name = target_.filename().string();
    if (name.empty()) return Fail(ERROR_INVALID_PARAMETER);
    std::string templ = (dir / ("." + name + ".tmpXXXXXX")).string();
    const int fd = mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0) return FailErrno(target_);
    fd_ = fd;
    temp_ = templ;
    struct stat st;
    if (stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        fchmod(fd_, st.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
    }
    return Succeed();
}

bool AtomicFile::Write(const void* data, size_t size) {
    if (fd_ < 0) return Fail(ERROR_INVALID_HANDLE);
    if (error_) return Fail(error_);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = ErrorFromErrno(errno);
            return Fail(error_);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return Succeed();
}

bool AtomicFile::Commit(bool replaceExisting) {
    if (fd_ < 0) return Fail(ERROR_INVALID_HANDLE);
    if (error_) {
        const DWORD e = error_;
        Discard();
        return Fail(e);
    }
    if (fsync(fd_) != 0) {
        const DWORD e = ErrorFromErrno(errno);
        Discard();
        return Fail(e);
    }
    if (close(fd_) != 0) {
        fd_ = -1;
        const DWORD e = ErrorFromErrno(errno);
        unlink(temp_.c_str());
        temp_.clear();
        return Fail(e);
    }
    fd_ = -1;
    const int rc = replaceExisting
                       ? rename(temp_.c_str(), target_.c_str())
                       : renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
    if (rc != 0) {
        const DWORD e = errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(errno, target_);
        unlink(temp_.c_str());
        temp_.clear();
        return Fail(e);
    }
    temp_.clear();
    SyncFolder(FolderOf(target_));
    return Succeed();
}

void AtomicFile::Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
    error_ = ERROR_SUCCESS;
}

bool AtomicWriteFile(const fs::path& target, const void* data, size_t size) {
    AtomicFile f;
    if (!f.Open(target)) return false;
    if (!f.Write(data, size)) {
        const DWORD e = GetLastError();
        f.Discard();
        return Fail(e);
    }
    return f.Commit();
}

bool AtomicWriteFile(const fs::path& target, std::string_view bytes) {
    return AtomicWriteFile(target, bytes.data(), bytes.size());
}

}  // namespace sys
