// The binary contract between the program (the host) and its .apl plug-ins:
// records every plug-in kind shares, laid out byte for byte, and the rules
// both sides follow when memory crosses the boundary.
//
// Decisions both sides keep:
//  - HGLOBAL blocks that cross the boundary (decoded packed DIBs, metadata
//    kind blocks of ImageInfo/PageInfo) are allocated with malloc by the side
//    that creates them and released with free by the side that receives them
//    (the host). "Locking" such a block is the identity: the handle is the
//    address of its first byte. AllocBlock/FreeBlock below are the only
//    allocator calls either side uses for them.
//  - Records a plug-in returns from GetPlugInInfo (and everything they point
//    to: format records, extension lists, texts) stay the plug-in's; the
//    host copies them and never writes or frees them.
//  - HostInfo is packed to 4 so that its call-back pointer sits at offset 76;
//    every other record has its natural x86-64 alignment.
//  - A plug-in's PlugInInfo::m_formats points at an array of the 144-byte
//    wide FormatInfo records; the 160-byte IDP_FormatInfoS is the host's own
//    copy with its metadata-kind fields appended.
//  - Text in wide records is UTF-16 (char16_t), never wchar_t; the narrow
//    forms carry UTF-8.
//  - Entry points are extern "C" functions of the platform's single calling
//    convention, exported by their plain names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/system/wintypes.h"

namespace apl {

// ---- memory crossing the boundary --------------------------------------------

inline sys::HGLOBAL AllocBlock(std::size_t bytes) { return std::malloc(bytes ? bytes : 1); }
inline void FreeBlock(sys::HGLOBAL block) { std::free(block); }
inline void* LockBlock(sys::HGLOBAL block) { return block; }
inline void UnlockBlock(sys::HGLOBAL) {}

// Window handles handed to dialog and help entries (an opaque toolkit window).
using PlugInWindow = void*;

// ---- plug-in kinds --------------------------------------------------------------
// Every entry-point name starts with the kind's two-letter code.
inline constexpr const char* kKindArchive = "AM";
inline constexpr const char* kKindDecoder = "ID";
inline constexpr const char* kKindEncoder = "IE";
inline constexpr const char* kKindCommand = "CX";
inline constexpr const char* kKindPane = "PX";
inline constexpr const char* kKindCamera = "DC";
inline constexpr const char* kKindFilter = "IF";

// ---- four-character format codes ----------------------------------------------
// First character in the lowest byte: "TIFF" = 0x46464954.
constexpr std::uint32_t FourCC(const char* s) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && s[i] != '\0'; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])) << (8 * i);
    return v;
}
static_assert(FourCC("TIFF") == 0x46464954u);
static_assert(FourCC("PNG") == 0x474E50u);
static_assert(FourCC("JPG") == 0x47504Au);

// ---- HostInfo: the wide record handed to InitW (164 bytes) ------------------------

// Host-proof call-back: a narrow text in, a 32-bit value computed from it out.
using HostProofFn = std::uint32_t (*)(const char* text);

#pragma pack(push, 4)
struct HostInfo {
    std::int32_t m_hostFlags;      // 0: 0 or 1
    char16_t m_company[16];        // 4: company name, at most 15 characters + NUL
    std::uint8_t m_zero[8];        // 36: zero
    std::uint8_t m_filler[32];     // 44: pseudo-random filler
    HostProofFn m_hostProof;       // 76: host-proof call-back
    char16_t m_product[40];        // 84: product name, at most 39 characters + NUL
};

// HostInfoA: the narrow counterpart handed to Init (84 bytes).
struct HostInfoA {
    std::int32_t m_hostFlags;      // 0
    char m_company[32];            // 4: at most 31 characters + NUL
    std::uint8_t m_zero[8];        // 36
    char m_product[16];            // 44: at most 15 characters + NUL
    std::uint8_t m_filler[16];     // 60
    HostProofFn m_hostProof;       // 76
};
#pragma pack(pop)

static_assert(sizeof(HostInfo) == 164);
static_assert(offsetof(HostInfo, m_company) == 4);
static_assert(offsetof(HostInfo, m_zero) == 36);
static_assert(offsetof(HostInfo, m_filler) == 44);
static_assert(offsetof(HostInfo, m_hostProof) == 76);
static_assert(offsetof(HostInfo, m_product) == 84);
static_assert(sizeof(HostInfoA) == 84);
static_assert(offsetof(HostInfoA, m_company) == 4);
static_assert(offsetof(HostInfoA, m_zero) == 36);
static_assert(offsetof(HostInfoA, m_product) == 44);
static_assert(offsetof(HostInfoA, m_filler) == 60);
static_assert(offsetof(HostInfoA, m_hostProof) == 76);

// ---- format records -----------------------------------------------------------------

// Archive and decoder format, wide form (144 bytes). Lists are double-NUL
// terminated (one text after another, an empty text ends the list).
struct FormatInfo {
    std::uint32_t m_formatFlags;       // 0
    std::uint32_t m_formatId;          // 4: four-character code
    char16_t m_description[40];        // 8
    char16_t m_shortName[8];           // 88
    const char16_t* m_extensions;      // 104: extension list, no dots
    char16_t m_code2[8];               // 112: the format's own extension, no dot
    std::int32_t m_color;              // 128: COLORREF tint for file lists
    std::int32_t m_value2;             // 132
    const char16_t* m_text;            // 136
};
static_assert(sizeof(FormatInfo) == 144);
static_assert(offsetof(FormatInfo, m_formatId) == 4);
static_assert(offsetof(FormatInfo, m_description) == 8);
static_assert(offsetof(FormatInfo, m_shortName) == 88);
static_assert(offsetof(FormatInfo, m_extensions) == 104);
static_assert(offsetof(FormatInfo, m_code2) == 112);
static_assert(offsetof(FormatInfo, m_color) == 128);
static_assert(offsetof(FormatInfo, m_value2) == 132);
static_assert(offsetof(FormatInfo, m_text) == 136);

// Narrow form (88 bytes).
struct FormatInfoA {
    std::uint32_t m_formatFlags;       // 0
    std::uint32_t m_formatId;          // 4
    char m_description[40];            // 8
    char m_shortName[8];               // 48
    const char* m_extensions;          // 56
    char m_code2[8];                   // 64
    std::int32_t m_color;              // 72
    std::int32_t m_value2;             // 76
    const char* m_text;                // 80
};
static_assert(sizeof(FormatInfoA) == 88);
static_assert(offsetof(FormatInfoA, m_shortName) == 48);
static_assert(offsetof(FormatInfoA, m_extensions) == 56);
static_assert(offsetof(FormatInfoA, m_code2) == 64);
static_assert(offsetof(FormatInfoA, m_color) == 72);
static_assert(offsetof(FormatInfoA, m_value2) == 76);
static_assert(offsetof(FormatInfoA, m_text) == 80);

// The archive kind keeps the wide record as it is.
using AMP_FormatInfoS = FormatInfo;

// The host's copy of a decoder format (160 bytes): the wide record followed by
// the metadata kinds the format supports (16-byte identifiers).
struct IDP_FormatInfoS {
    FormatInfo m_format;                       // 0
    sys::GUID* m_metadataKinds;                // 144
    std::int32_t m_metadataKindCount;          // 152
    std::int32_t m_reserved;                   // 156
};
static_assert(sizeof(IDP_FormatInfoS) == 160);
static_assert(offsetof(IDP_FormatInfoS, m_metadataKinds) == 144);
static_assert(offsetof(IDP_FormatInfoS, m_metadataKindCount) == 152);

// Encoder format, wide form (124 bytes).
struct IEP_FormatInfoS {
    std::uint32_t m_formatFlags;       // 0: value 2 = several pages
    std::uint32_t m_formatId;          // 4
    char16_t m_description[40];        // 8
    char16_t m_shortName[8];           // 88
    char16_t m_extension[8];           // 104: extension for new files, no dot
    std::int32_t m_value2;             // 120
};
static_assert(sizeof(IEP_FormatInfoS) == 124);
static_assert(offsetof(IEP_FormatInfoS, m_shortName) == 88);
static_assert(offsetof(IEP_FormatInfoS, m_extension) == 104);
static_assert(offsetof(IEP_FormatInfoS, m_value2) == 120);

// Encoder format, narrow form (68 bytes).
struct IEP_FormatInfoSA {
    std::uint32_t m_formatFlags;       // 0
    std::uint32_t m_formatId;          // 4
    char m_description[40];            // 8
    char m_shortName[8];               // 48
    char m_extension[8];               // 56
    std::int32_t m_value2;             // 64
};
static_assert(sizeof(IEP_FormatInfoSA) == 68);
static_assert(offsetof(IEP_FormatInfoSA, m_extension) == 56);
static_assert(offsetof(IEP_FormatInfoSA, m_value2) == 64);

// Decoder format capability bits (m_formatFlags).
inline constexpr std::uint32_t kFormatOwnWindow = 0x02;   // the plug-in shows the format in a window of its own
inline constexpr std::uint32_t kFormatVideo = 0x04;
inline constexpr std::uint32_t kFormatAudio = 0x08;
inline constexpr std::uint32_t kFormatRaw = 0x20;
inline constexpr std::uint32_t kFormatMediaView = 0x40;   // shown in the media view even with the preview off
inline constexpr std::uint32_t kFormatDocument = 0x80;
// Encoder format capability bits.
inline constexpr std::uint32_t kEncoderHasOptions = 0x01;
inline constexpr std::uint32_t kEncoderMultiPage = 0x02;

// ---- PlugInInfo: the information record of one kind ---------------------------

// Wide form (104 bytes). m_formats points at FormatInfo records for the
// archive and decoder kinds and at IEP_FormatInfoS records for encoders.
struct PlugInInfo {
    std::int32_t m_value0;             // 0
    std::int32_t m_value1;             // 4
    char16_t m_name[40];               // 8: display name, 39 characters + NUL
    std::int32_t m_iconIndex;          // 88
    std::int32_t m_formatCount;        // 92
    void* m_formats;                   // 96: null when the count is below 1
};
static_assert(sizeof(PlugInInfo) == 104);
static_assert(offsetof(PlugInInfo, m_name) == 8);
static_assert(offsetof(PlugInInfo, m_iconIndex) == 88);
static_assert(offsetof(PlugInInfo, m_formatCount) == 92);
static_assert(offsetof(PlugInInfo, m_formats) == 96);

// Narrow form (64 bytes).
struct PlugInInfoA {
    std::int32_t m_value0;             // 0
    std::int32_t m_value1;             // 4
    char m_name[40];                   // 8
    std::int32_t m_iconIndex;          // 48
    std::int32_t m_formatCount;        // 52
    void* m_formats;                   // 56
};
static_assert(sizeof(PlugInInfoA) == 64);
static_assert(offsetof(PlugInInfoA, m_iconIndex) == 48);
static_assert(offsetof(PlugInInfoA, m_formatCount) == 52);
static_assert(offsetof(PlugInInfoA, m_formats) == 56);

// Codes the host returns instead of calling a plug-in, per kind (the decoder
// kind's are in decoder_abi.h).
inline constexpr std::int32_t kAmHostUnavailable = -12;    // disabled, loading failed, or a caught fault
inline constexpr std::int32_t kAmHostMissingEntry = -7;
inline constexpr std::int32_t kAmHostRefused = -7;         // stepwise decoding refused before the call
inline constexpr std::int32_t kIeHostUnavailable = -12;    // disabled, loading failed, or a caught fault
inline constexpr std::int32_t kIeHostMissingEntry = -4;

// The request handed to an ErrorHandler entry: its first int32 is the
// manager's quiet flag.
struct ErrorHandlerRequest {
    std::int32_t m_quiet;
};

// ---- entry points every kind has ------------------------------------------------

extern "C" {
using PfnInitW = std::int32_t (*)(const HostInfo* host);
using PfnInitA = std::int32_t (*)(const HostInfoA* host);
using PfnFree = std::int32_t (*)();
using PfnGetPlugInInfoW = std::int32_t (*)(const PlugInInfo** info);
using PfnGetPlugInInfoA = std::int32_t (*)(const PlugInInfoA** info);
using PfnGetErrorW = std::int32_t (*)(std::int32_t code, char16_t* text, std::int32_t capacity);
using PfnGetErrorA = std::int32_t (*)(std::int32_t code, char* text, std::int32_t capacity);
using PfnShowPlugInDialog = std::int32_t (*)(PlugInWindow owner);
using PfnHelp = std::int32_t (*)(PlugInWindow owner, std::int32_t a, std::int32_t b);
using PfnErrorHandler = std::int32_t (*)(const ErrorHandlerRequest* request);
// Entries the host only looks up (it never calls them through this type).
using PfnGeneric = void (*)();
}

// The name forms of one operation, in the host's resolution order: prefixed
// narrow, prefixed wide, prefixed wide-wide (archives only), unprefixed (which
// stands for the widest form). Null where the operation has no such form.
struct EntryNames {
    const char* narrow;
    const char* wide;
    const char* wideWide;
    const char* unprefixed;
};

}  // namespace apl
