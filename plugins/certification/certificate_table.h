// The certificate table of a plug-in file (an ELF section of ours, see
// certificate_abi.h) and the file digest a certificate states: a CRC-32 in
// its non-reflected form (CRC-32/MPEG-2) and a byte count over the file's
// image without the certificate table. Bytes after the image (past the last
// section, segment and header table) are not part of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where a named section lies in an ELF file, and where the file's image ends.
struct ElfSectionPlace {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    bool found = false;
    std::uint64_t imageEnd = 0;
};
// False when the file cannot be read or is no 64-bit ELF file.
bool FindElfSection(const std::string& path, const char* name, ElfSectionPlace* place);

// One entry of the table.
struct CertificateEntry {
    std::uint16_t revision = 0;
    std::uint16_t type = 0;
    std::vector<std::uint8_t> data;  // the whole entry, header included
};

// Reading the table. Codes as the certificate loader reports them.
inline constexpr int kCertTableCannotOpen = 1;
inline constexpr int kCertTableBadEntry = 5;   // an entry's header or data cannot be read
inline constexpr int kCertTableNoEntry = 8;    // no table, or no entry of the type
inline constexpr int kCertTableNotImage = 9;   // the entries cannot be counted: no plug-in image

// The entries of `type`, in table order; 0 or a code above.
int ReadCertificateEntries(const std::string& path, std::uint16_t type, std::vector<CertificateEntry>* out);
// Writes the entries into the table in place (the rest zero-filled); false
// when the file has no table or they do not fit.
bool WriteCertificateEntries(const std::string& path, const std::vector<CertificateEntry>& entries);
// An entry of type 2 holding `tag` and the sealed bytes.
CertificateEntry MakeTaggedEntry(std::uint64_t tag, const std::vector<std::uint8_t>& sealed);

// The digest of a plug-in file: 0, 1 (cannot be opened) or 6 (the stream failed).
inline constexpr int kDigestCannotOpen = 1;
inline constexpr int kDigestFailed = 6;
int ComputePlugInDigest(const std::string& path, std::uint32_t* crc, std::uint32_t* byteCount);

// CRC-32/MPEG-2 (polynomial 0x04C11DB7, most significant bit first, start
// value all ones, no final inversion).
std::uint32_t Crc32Mpeg2(std::uint32_t state, const std::uint8_t* data, std::size_t size);
