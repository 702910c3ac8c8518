// The certificate table of a plug-in file (our stand-in for a signed
// executable's attribute certificate table).
//
// A plug-in reserves one ELF section named ".qel_cert" of a fixed size,
// zero-filled. The sealing tool writes certificate entries into it in place,
// so neither the file's size nor any header changes, and the file digest
// (which leaves out this section's bytes) stays what the certificate states.
// The section holds entries one after another, each 8-byte aligned, laid out
// like a WIN_CERTIFICATE; an entry whose length is 0 ends the table:
//
//   offset 0  uint32 dwLength (the whole entry, at least 8)
//          4  uint16 wRevision (0x0200)
//          6  uint16 wCertificateType (2: signed data)
//          8  uint64 tag: kCertificateTag for the program's certificate
//         16  the sealed certificate (dwLength - 16 bytes)
#pragma once

#include <cstddef>
#include <cstdint>

namespace apl {

inline constexpr const char* kCertificateSection = ".qel_cert";
inline constexpr std::size_t kCertificateSectionSize = 4096;
inline constexpr std::uint32_t kCertificateTag = 0x43504C51;  // "QLPC", stored zero-extended
inline constexpr std::uint16_t kCertificateRevision = 0x0200;
inline constexpr std::uint16_t kCertTypePkcsSignedData = 2;

struct CertificateEntryHeader {
    std::uint32_t dwLength;
    std::uint16_t wRevision;
    std::uint16_t wCertificateType;
};
static_assert(sizeof(CertificateEntryHeader) == 8);

}  // namespace apl

// Reserves the plug-in's certificate table. Use once, at namespace scope, in
// one source file of the plug-in.
#define APL_DEFINE_CERTIFICATE_TABLE()                                                      \
    extern "C" __attribute__((section(".qel_cert"), used, aligned(8)))                        \
    const unsigned char apl_plug_in_certificate_table[apl::kCertificateSectionSize] = {0}
