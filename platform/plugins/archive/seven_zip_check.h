// A check of a 7-Zip archive's headers before libarchive reads it.
//
// libarchive takes the counts and sizes a 7-Zip header declares on trust and
// allocates for them before it finds out that the bytes to fill them are not
// there: a header of a few hundred bytes can ask for a folder table of
// gigabytes, a decoder dictionary of 4 GB or a terabyte buffer. This check
// walks the headers as the 7-Zip format lays them out and lets an archive
// through only when
//   - the start header is whole, and the header it points to lies in the file;
//   - every count the header declares fits in the bytes left to describe it
//     (every folder, coder, stream, size and name takes at least one byte);
//   - the packed streams lie between the start header and the header;
//   - a compressed header, which it decodes itself (LZMA, LZMA2 or stored,
//     as 7-Zip and libarchive write it), decodes to the size it declares, and
//     its decoded bytes pass the same walk;
//   - every coder's properties are small, and the memory its decoder
//     allocates (LZMA dictionaries, PPMd models, the streams libarchive holds
//     whole for BCJ2) stays within kMaxCoderMemory.
// It refuses what libarchive would read differently from the format (archive
// properties, additional streams, data kept outside the header), so that the
// bytes it passed are the bytes libarchive reads.
#pragma once

#include <cstdint>

#include "platform/plugins/archive/archive_bytes.h"

namespace apla {

// The largest header (as stored, or decoded) the check reads.
inline constexpr std::uint64_t kMaxSevenZipHeaderBytes = std::uint64_t{256} << 20;
// The longest coder properties (7-Zip's own coders use at most a few dozen bytes).
inline constexpr std::uint64_t kMaxCoderPropertyBytes = 64;

// 0 when `bytes` hold no 7-Zip archive (neither at their start nor in a
// self-extracting program) or only ones that pass; the archive ABI's
// kAmErrCorrupt when a header is damaged or declares more than the bytes
// present, kAmErrTooLarge when an otherwise sound archive needs more than
// the limits above.
int CheckSevenZip(const ArchiveBytes& bytes);

}  // namespace apla
