// Reading archives through libarchive for the archive plug-in: listing the
// members of a file (or of bytes in memory), extracting one member into a
// folder, and telling member paths that must never be written (absolute, or
// climbing out of their folder with "..") from safe ones.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace apla {

enum class Format { Zip, SevenZip, Tar, Rar, Any };

struct Member {
    std::string path;          // as stored (UTF-8)
    std::uint64_t size = 0;     // as declared (0 when the archive does not say)
    bool sizeKnown = false;     // the archive declares the size
    std::int64_t modified = 0;  // seconds since 1970
    bool folder = false;
    bool link = false;          // symbolic or hard link, device, pipe: never extracted
    bool unsafe = false;        // absolute or climbing out: never extracted
    bool encrypted = false;
};

// Limits every reading enforces.
inline constexpr std::size_t kMaxMembers = 1 << 20;
inline constexpr std::uint64_t kMaxMemberBytes = std::uint64_t{8} << 30;

// Whether a member path stays inside the folder it is extracted into: not
// absolute, no ".." component (with "/" or "\" as separators), not empty.
bool IsSafeMemberPath(const std::string& path);

// Codes (negative) of the archive ABI.
struct ReadResult {
    int code = 0;
    bool encrypted = false;  // entries need a password
};

// Lists a file's members; `passphrase` may be empty.
ReadResult ListFile(const std::string& path, const std::string& passphrase, std::vector<Member>* out);
// Lists bytes in memory of one format (the fuzzers' entry): reads every
// member's data too, by the rules extraction reads it by.
ReadResult ListMemory(const void* data, std::size_t size, Format format, std::vector<Member>* out);

// Extracts member `index` (its listing position) of the file into `folder`,
// below it at the member's path; folders on the way are made without
// following links. The file grows only with the data the archive holds: a
// member whose data leaves holes (a sparse member) or runs past its declared
// size is refused (kAmErrTooLarge), one whose data ends before it as damaged
// (kAmErrCorrupt); nothing is left behind either way. `progress` (may be null) gets bytes written and the
// member's size; false stops the extraction.
int ExtractMember(const std::string& archive, const std::string& passphrase, std::size_t index,
                  const std::string& folder, const std::function<bool(std::uint64_t, std::uint64_t)>& progress);

// The archive's format from its file name ("zip", "7z", "tar", "tgz", ...).
Format FormatOfName(const std::string& path);

// Rewrites the archive `path` (created when missing) of `format`: every
// existing member passes `keep` (which may rename it: return false to drop
// it), then the files `sources` are added under `names`. Written beside the
// archive and put in place in one step.
int RewriteArchive(const std::string& path, Format format, const std::string& passphrase,
                   const std::function<bool(std::size_t index, std::string* path)>& keep,
                   const std::vector<std::string>& sources, const std::vector<std::string>& names);

}  // namespace apla
