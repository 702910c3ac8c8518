// Three-dimensional colour look-up tables in the two text formats exchanged
// with other software, ".cube" and ".3dl": readers, writers and the pick of a
// reader by extension.
//
// A table in memory is 3 N^3 floats, entry b + N g + N^2 r (blue index
// fastest) for the lattice point (r, g, b). The readers return each entry's
// numbers in file order (red, green, blue output); the writers take them as
// blue, green, red (the order in which the table-making command fills them).
//
// The files are outside input. Both readers refuse a grid of more than
// kMaxLUTGridSize points a side and a file larger than kMaxLUTFileBytes as
// malformed, and allocate only for what the text read can fill; numbers that
// are not finite are malformed too. Whatever a reader's outcome other than
// kLUTDone, the caller gets an empty title, no values and size (0, 0, 0).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Status of a read or write.
enum ColorLUTStatus : int {
    kLUTDone = 0,
    kLUTCannotOpen = 1,  // cannot be opened or created (".cube": or is empty)
    kLUTMalformed = 2,
    kLUTUnsupported = 3,  // an extension other than ".cube" or ".3dl"
    kLUTCancelled = 4,
};

inline constexpr unsigned kMaxLUTGridSize = 256;
inline constexpr std::uintmax_t kMaxLUTFileBytes = std::uintmax_t(512) << 20;

using LUTSize = std::array<std::uint32_t, 3>;

// Progress of a read or write: a range, then positions in it, and a cancel
// byte (non-zero once the user asked to stop) polled before each line,
// triple or entry. Every member may be empty.
struct LUTFileProgress {
    std::function<void(int minimum, int maximum)> SetRange;
    std::function<void(int position)> SetPos;
    const volatile unsigned char* Cancel = nullptr;
};

// The whole file as bytes (UTF-8; a byte-order mark is kept); empty when it
// cannot be opened or is larger than kMaxLUTFileBytes (*tooLarge then set).
std::string ReadTextFileUtf8(const std::filesystem::path& path, bool* tooLarge = nullptr);

// The readers: fill values, size and title and set status; true unless the
// read was cancelled.
bool ReadCubeLUTFile(const std::filesystem::path& path, std::vector<float>& values, LUTSize& size,
                     std::string& title, int& status, const LUTFileProgress& progress = {});
bool Read3dlLUTFile(const std::filesystem::path& path, std::vector<float>& values, LUTSize& size,
                    std::string& title, int& status, const LUTFileProgress& progress = {});
// The same over text already read; the status is returned.
int ParseCubeLUT(std::string_view text, std::vector<float>& values, LUTSize& size, std::string& title,
                 const LUTFileProgress& progress = {});
int Parse3dlLUT(std::string_view text, std::vector<float>& values, LUTSize& size, std::string& title,
                const LUTFileProgress& progress = {});

// The reader picked by the extension (".cube" or ".3dl", any case); status
// kLUTUnsupported for any other.
int ReadColorLUTFile(const std::filesystem::path& path, std::vector<float>& values, LUTSize& size,
                     std::string& title, const LUTFileProgress& progress = {});

// The writers: the file is replaced atomically, line breaks CR LF, UTF-8
// without a byte-order mark; N is size[0] and values must hold 3 N^3 floats
// (else kLUTMalformed, nothing written). Status kLUTCannotOpen when the file
// cannot be written, kLUTCancelled when cancelled (the old file stays); true
// unless cancelled.
bool WriteCubeLUTFile(const std::filesystem::path& path, const std::vector<float>& values, const LUTSize& size,
                      const std::string& title, const std::string& comment, int& status,
                      const LUTFileProgress& progress = {});
bool Write3dlLUTFile(const std::filesystem::path& path, const std::vector<float>& values, const LUTSize& size,
                     const std::string& title, const std::string& comment, int& status,
                     const LUTFileProgress& progress = {});
// The texts the writers write (status as above).
int FormatCubeLUT(std::string& out, const std::vector<float>& values, const LUTSize& size, const std::string& title,
                  const std::string& comment, const LUTFileProgress& progress = {});
int Format3dlLUT(std::string& out, const std::vector<float>& values, const LUTSize& size, const std::string& title,
                 const std::string& comment, const LUTFileProgress& progress = {});
