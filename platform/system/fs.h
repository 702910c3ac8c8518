// Files and paths: the one Linux meaning of the Windows path rules, wildcard
// search, atomic replacement, file times and sizes as FILETIME, copy, move,
// delete, folders, the desktop trash and free space.
//
// Paths
// -----
// Paths are std::filesystem::path with '/' separators. A path that was stored
// with '\' (settings, catalogs) becomes a path by PathFromStored, which turns
// every '\' into '/'; nothing else changes. Drive letters have no meaning and
// are never produced. Path comparisons are case-sensitive; wildcard matching
// (FileFind, WildcardMatch) is case-insensitive with sys::UpperCase.
//
// Errors
// ------
// The BOOL-shaped functions return false and leave a Windows error code for
// GetLastError(). File operations map errno values this way:
//   ENOENT          ERROR_FILE_NOT_FOUND, or ERROR_PATH_NOT_FOUND when the
//                   folder that would hold the path is missing
//   EACCES EPERM EROFS EISDIR ETXTBSY   ERROR_ACCESS_DENIED
//   EEXIST          ERROR_ALREADY_EXISTS (ERROR_FILE_EXISTS where Windows says
//                   so: CopyFile with failIfExists, AtomicFile::Commit(false))
//   ENOTEMPTY       ERROR_DIR_NOT_EMPTY
//   ENOSPC EDQUOT EFBIG   ERROR_DISK_FULL
//   EXDEV           ERROR_NOT_SAME_DEVICE
//   ENAMETOOLONG    ERROR_FILENAME_EXCED_RANGE
//   ENOTDIR         ERROR_DIRECTORY
//   EBUSY           ERROR_BUSY
//   EMFILE ENFILE   ERROR_TOO_MANY_OPEN_FILES
//   ENOMEM          ERROR_NOT_ENOUGH_MEMORY
//   EINVAL          ERROR_INVALID_PARAMETER
//   EIO             ERROR_IO_DEVICE
//   ELOOP           ERROR_CANT_RESOLVE_FILENAME
//   EMLINK          ERROR_TOO_MANY_LINKS
//   anything else   ERROR_GEN_FAILURE
//
// Attributes
// ----------
// FILE_ATTRIBUTE_DIRECTORY for folders, FILE_ATTRIBUTE_HIDDEN for names that
// start with '.', FILE_ATTRIBUTE_READONLY when the owner may not write,
// FILE_ATTRIBUTE_REPARSE_POINT for symbolic links (the other attributes then
// describe the link's target), FILE_ATTRIBUTE_NORMAL for a plain file with
// none of these. The creation time is the file's birth time where the file
// system keeps one, else its modification time; it cannot be set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/wintypes.h"

namespace sys {

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// ---- paths --------------------------------------------------------------------

// Every '\' becomes '/'.
std::filesystem::path PathFromStored(std::string_view stored);
// The path with '/' separators, as stored in settings and catalogs.
std::string PathToStored(const std::filesystem::path& p);
// more when it is absolute, else dir/more; "." and ".." resolved lexically.
std::filesystem::path PathCombine(const std::filesystem::path& dir, const std::filesystem::path& more);
// The last component (after the last '/' or '\').
std::string_view PathFindFileName(std::string_view path);
// The extension of the last component from its last '.', dot included (a
// name that starts with its only dot, ".profile", is all extension, as on
// Windows); empty when there is none.
std::string_view PathFindExtension(std::string_view path);
void PathRemoveExtension(std::string& path);
// Replaces (or adds) the extension; ext includes its dot.
void PathRenameExtension(std::string& path, std::string_view ext);
// Drops the last component and its separator ("/a/b" -> "/a", "/a" -> "/",
// "a" -> ""). False when there was nothing to drop.
bool PathRemoveFileSpec(std::string& path);
// Appends more with one '/' between; leading separators of more are dropped
// (so "/b" appends "b", as on Windows). Always true.
bool PathAppend(std::string& path, std::string_view more);
// Adds a trailing '/' when missing (not to an empty path).
void PathAddBackslash(std::string& path);
// Drops one trailing '/' or '\' (not from the root "/").
void PathRemoveBackslash(std::string& path);
// The absolute, lexically normalised form (relative to the current folder).
std::filesystem::path GetFullPathName(const std::filesystem::path& p);
bool PathFileExists(const std::filesystem::path& p);
bool PathIsDirectory(const std::filesystem::path& p);

// ---- wildcards and search -----------------------------------------------------------

// Case-insensitive match of a whole name: '*' any run of characters (also
// none), '?' exactly one character (code point). "*.*" and "*" match every
// name; a pattern that ends in '.' after a '*' ("*.") matches names without a
// dot.
bool WildcardMatch(std::string_view pattern, std::string_view name);

struct FindData {
    std::string name;  // the entry's name in its folder
    DWORD attributes = 0;
    FILETIME creationTime{};
    FILETIME lastAccessTime{};
    FILETIME lastWriteTime{};
    ULONGLONG size = 0;  // 0 for folders
};

// FindFirstFile/FindNextFile over one folder. The pattern's last component
// is the wildcard, the rest a literal folder ("/photos/*.jpg"). Entries come
// sorted by name; "." and ".." are never returned.
class FileFind {
public:
    FileFind() = default;
    // True with the first match. False: ERROR_FILE_NOT_FOUND (no match),
    // ERROR_PATH_NOT_FOUND (no such folder), or another error.
    bool First(const std::filesystem::path& pattern, FindData* out);
    // False with ERROR_NO_MORE_FILES at the end.
    bool Next(FindData* out);

private:
    std::filesystem::path dir_;
    std::vector<std::string> names_;
    size_t next_ = 0;
};

// ---- information ----------------------------------------------------------------------

// INVALID_FILE_ATTRIBUTES on failure.
DWORD GetFileAttributes(const std::filesystem::path& p);
// Only FILE_ATTRIBUTE_READONLY has an effect: it clears (or restores, for
// the owner) the write permission bits.
bool SetFileAttributes(const std::filesystem::path& p, DWORD attributes);
// Name, attributes, times and size of one entry.
bool GetFileInformation(const std::filesystem::path& p, FindData* out);
bool GetFileTime(const std::filesystem::path& p, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
// Null leaves a time as it is; the creation time is ignored (see above).
// FILETIME precision is 100 ns.
bool SetFileTime(const std::filesystem::path& p, const FILETIME* creation, const FILETIME* lastAccess,
                 const FILETIME* lastWrite);
bool GetFileSizeEx(const std::filesystem::path& p, ULONGLONG* size);
bool GetDiskFreeSpaceEx(const std::filesystem::path& p, ULONGLONG* freeBytesAvailable, ULONGLONG* totalBytes,
                        ULONGLONG* totalFreeBytes);

// Reads exactly count bytes at offset of an open file, going on after short
// reads and interruptions; false at the end of the file or on an error.
bool ReadAt(int fd, std::uint64_t offset, void* out, std::size_t count);

// ---- operations --------------------------------------------------------------------------

// Copies contents (copy_file_range), permissions and the modification time.
// The copy is written beside dst under a temporary name and renamed over it,
// so dst is never left half-written. failIfExists: ERROR_FILE_EXISTS when dst
// exists.
bool CopyFile(const std::filesystem::path& src, const std::filesystem::path& dst, bool failIfExists);
// Renames. Without MOVEFILE_REPLACE_EXISTING an existing dst fails with
// ERROR_ALREADY_EXISTS. Across file systems a file is copied and the source
// deleted when MOVEFILE_COPY_ALLOWED is given (ERROR_NOT_SAME_DEVICE
// otherwise; folders never move across file systems).
bool MoveFileEx(const std::filesystem::path& src, const std::filesystem::path& dst, DWORD flags);
// MoveFileEx with MOVEFILE_COPY_ALLOWED.
bool MoveFile(const std::filesystem::path& src, const std::filesystem::path& dst);
// Files and links only (a folder: ERROR_ACCESS_DENIED).
bool DeleteFile(const std::filesystem::path& p);
// An empty folder.
bool RemoveDirectory(const std::filesystem::path& p);
// One level: ERROR_ALREADY_EXISTS when it exists, ERROR_PATH_NOT_FOUND when
// the parent is missing.
bool CreateDirectory(const std::filesystem::path& p);
// Every missing level; true when the folder exists afterwards.
bool CreateDirectoryRecursive(const std::filesystem::path& p);

// Moves a file or folder to the desktop trash (freedesktop Trash): the home
// trash $XDG_DATA_HOME/Trash (files/ and info/<name>.trashinfo) for paths on
// the home trash's file system, else $topdir/.Trash-<uid> of the path's own
// mount. A name already in the trash becomes "<stem>.2<ext>", "<stem>.3<ext>"...
// *trashedAs (may be null) receives the path inside the trash.
bool MoveToTrash(const std::filesystem::path& p, std::filesystem::path* trashedAs = nullptr);

// GetTempFileName: a name "<prefix><hex>.tmp" in dir, the prefix cut to its
// first three characters and the number in upper-case hexadecimal. With
// unique 0 the number is chosen and the empty file created (never one that
// exists); the number is returned. Another unique only names the file (its
// low 16 bits are the number; 1 when they are 0) and returns that number.
// 0 on failure (GetLastError: ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY,
// ERROR_ACCESS_DENIED, or ERROR_FILE_EXISTS when every number is taken).
UINT GetTempFileName(const std::filesystem::path& dir, std::string_view prefix, UINT unique,
                     std::filesystem::path* out);

// ---- atomic replacement ---------------------------------------------------------------------

// Writes a temporary file in the target's folder, syncs it, renames it over
// the target and syncs the folder. On any failure the old target is
// untouched and no temporary file is left. A replaced file keeps its
// permissions; a new one gets 0666 less the umask. A target that is a
// symbolic link stays one: the file it points at is replaced.
bool AtomicWriteFile(const std::filesystem::path& target, const void* data, size_t size);
bool AtomicWriteFile(const std::filesystem::path& target, std::string_view bytes);

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();  // discards an uncommitted temporary file
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Open(const std::filesystem::path& target);
    // A failed write makes Commit fail (and discard).
    bool Write(const void* data, size_t size);
    bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // Without replaceExisting an existing target is kept and Commit fails
    // with ERROR_FILE_EXISTS (decided atomically by the rename).
    bool Commit(bool replaceExisting = true);
    void Discard();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const std::filesystem::path& TempPath() const { return temp_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    DWORD error_ = ERROR_SUCCESS;
};

}  // namespace sys
