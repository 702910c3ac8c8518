// Encoder plug-ins (kind "IE"): records, entry points and codes.
//
// Decisions both sides keep (with those of plugin_abi.h):
//  - A page reaches the encoder as a BITMAPINFO header and its pixel rows,
//    bottom-up, every row padded to 4 bytes (the host hands a packed copy of
//    bitmaps whose rows are aligned wider). The pixel layout follows the
//    pixel-format code in IEP_PageInfoW::pixelFormat: 0x28 B,G,R; 0x128
//    B,G,R,A; 0x30 16-bit words R,G,B,A; 0x50 16-bit grey; 0x48/0x44/0x41 grey
//    palettes and 0x88/0x84/0x81 colour palettes (the header's colour table);
//    0x25 5-5-5.
//  - `metadata` of a page is the host's CMetadataList (the metadata model);
//    the encoder only reads it and never keeps a reference past the call.
//  - Parameter blocks start with EncodeParamsHeader (their own total size);
//    the host stores and compares them by that size and never looks further.
//  - A memory target (EncodeBufferTarget) names the caller's array and a
//    uint32 holding its capacity; the encoder writes the file's bytes there
//    and the size it wrote, or answers kIeErrBufferTooSmall with the size it
//    needs.
//  - Encoders keep no state between encode handles: several threads may
//    encode through one plug-in at once, each on its own handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/plugins/abi/plugin_abi.h"

namespace apl {

// ---- destinations ----------------------------------------------------------------

struct EncodeTarget {
    std::uint32_t flags;               // 0
    std::uint32_t formatId;            // 4: the format to write
    const char16_t* path;              // 8: the destination path
};
static_assert(sizeof(EncodeTarget) == 16);
static_assert(offsetof(EncodeTarget, path) == 8);

struct EncodeTargetA {
    std::uint32_t flags;
    std::uint32_t formatId;
    const char* path;
};
static_assert(sizeof(EncodeTargetA) == 16);

struct EncodeBufferTarget {
    std::uint32_t flags;               // 0
    std::uint32_t formatId;            // 4
    const char16_t* path;              // 8: null
    std::uint8_t* buffer;              // 16: the caller's bytes
    std::uint32_t* size;               // 24: in the capacity, out the bytes written (or needed)
};
static_assert(sizeof(EncodeBufferTarget) == 32);
static_assert(offsetof(EncodeBufferTarget, buffer) == 16);
static_assert(offsetof(EncodeBufferTarget, size) == 24);

struct EncodeBufferTargetA {
    std::uint32_t flags;
    std::uint32_t formatId;
    const char* path;
    std::uint8_t* buffer;
    std::uint32_t* size;
};
static_assert(sizeof(EncodeBufferTargetA) == 32);

// The writer's two encode-option values (0 and 1), passed through.
struct EncodeOptions {
    std::int32_t value0;
    std::int32_t value1;
};
static_assert(sizeof(EncodeOptions) == 8);

// ---- the page -----------------------------------------------------------------------

struct IEP_PageInfoW {
    std::uint32_t flags;                       // 0: kPageHasMetadata when `metadata` was filled
    std::uint32_t reserved0;                   // 4
    const sys::BITMAPINFO* bitmapInfo;         // 8
    const std::uint8_t* bits;                  // 16
    std::int32_t pixelFormat;                  // 24: the code of the rows at `bits`
    std::int32_t reserved1;                    // 28
    std::uint64_t value32;                     // 32
    std::uint64_t value40;                     // 40
    std::int32_t value48;                      // 48
    std::int32_t value52;                      // 52: -1 from the one-call functions
    std::int32_t sourcePixelFormat;            // 56
    std::int32_t reserved2;                    // 60
    const char16_t* text64;                    // 64
    std::uint64_t value72;                     // 72
    const char16_t* text80;                    // 80
    void* metadata;                            // 88: CMetadataList* or null
    std::int32_t alphaMeaningful;              // 96
    std::int32_t more[3];                      // 100
};
static_assert(sizeof(IEP_PageInfoW) == 112);
static_assert(offsetof(IEP_PageInfoW, bitmapInfo) == 8);
static_assert(offsetof(IEP_PageInfoW, bits) == 16);
static_assert(offsetof(IEP_PageInfoW, pixelFormat) == 24);
static_assert(offsetof(IEP_PageInfoW, value32) == 32);
static_assert(offsetof(IEP_PageInfoW, value48) == 48);
static_assert(offsetof(IEP_PageInfoW, value52) == 52);
static_assert(offsetof(IEP_PageInfoW, sourcePixelFormat) == 56);
static_assert(offsetof(IEP_PageInfoW, text64) == 64);
static_assert(offsetof(IEP_PageInfoW, value72) == 72);
static_assert(offsetof(IEP_PageInfoW, text80) == 80);
static_assert(offsetof(IEP_PageInfoW, metadata) == 88);
static_assert(offsetof(IEP_PageInfoW, alphaMeaningful) == 96);

// The narrow page: the same layout with narrow texts and zeros from 96 on.
struct IEP_PageInfoA {
    std::uint32_t flags;
    std::uint32_t reserved0;
    const sys::BITMAPINFO* bitmapInfo;
    const std::uint8_t* bits;
    std::int32_t pixelFormat;
    std::int32_t reserved1;
    std::uint64_t value32;
    std::uint64_t value40;
    std::int32_t value48;
    std::int32_t value52;
    std::int32_t sourcePixelFormat;
    std::int32_t reserved2;
    const char* text64;
    std::uint64_t value72;
    const char* text80;
    void* metadata;
    std::uint8_t zero[16];
};
static_assert(sizeof(IEP_PageInfoA) == 112);
static_assert(offsetof(IEP_PageInfoA, text80) == 80);
static_assert(offsetof(IEP_PageInfoA, zero) == 96);

inline constexpr std::uint32_t kPageHasMetadata = 0x08;

extern "C" {
// Progress of an encode: (context, done, total); 0 asks the encoder to stop.
using EncodeProgressFn = int (*)(void* context, std::int32_t done, std::int32_t total);
}

struct EncodeProgress {
    EncodeProgressFn callback;         // 0: may be null
    void* context;                     // 8
};
static_assert(sizeof(EncodeProgress) == 16);

using EncodeHandle = void*;

// ---- parameter blocks -----------------------------------------------------------------

// Every block starts with this header.
struct EncodeParamsHeader {
    std::uint32_t size;                // 0: the whole block's length in bytes
    std::uint8_t flags;                // 4: kParamsRemember: the user changed it, keep it
    std::uint8_t version;              // 5
    std::uint16_t reserved;            // 6
};
static_assert(sizeof(EncodeParamsHeader) == 8);
inline constexpr std::uint8_t kParamsRemember = 0x01;

// The blocks of our standard encoder, one per format.
struct JpegEncodeParams {
    EncodeParamsHeader header;
    std::int32_t quality;              // 1..100
    std::int32_t subsampling;          // 0 4:2:0, 1 4:2:2, 2 4:4:4
    std::int32_t progressive;          // 0 / 1
    std::int32_t optimizeCoding;       // 0 / 1
};
struct PngEncodeParams {
    EncodeParamsHeader header;
    std::int32_t compression;          // zlib level 0..9
    std::int32_t interlace;            // 0 / 1 (Adam7)
};
struct TiffEncodeParams {
    EncodeParamsHeader header;
    std::int32_t compression;          // kTiffCompression*
    std::int32_t predictor;            // 0 / 1 (horizontal differencing for LZW and Deflate)
    std::int32_t cmyk;                 // 0 / 1: colour pages written as CMYK separations
    std::int32_t jpegQuality;          // 1..100 for kTiffCompressionJpeg
};
struct WebpEncodeParams {
    EncodeParamsHeader header;
    std::int32_t quality;              // 0..100
    std::int32_t lossless;             // 0 / 1
    std::int32_t method;               // 0 (fast) .. 6 (slow, small)
};
struct HeifEncodeParams {
    EncodeParamsHeader header;
    std::int32_t quality;              // 0..100
    std::int32_t lossless;             // 0 / 1
    std::int32_t chroma;               // 0 4:2:0, 1 4:2:2, 2 4:4:4
};
struct GifEncodeParams {
    EncodeParamsHeader header;
    std::int32_t interlace;            // 0 / 1
    std::int32_t frameDelay;           // milliseconds between pages of an animation
    std::int32_t loopCount;            // 0 = for ever
};
inline constexpr std::int32_t kTiffCompressionNone = 0;
inline constexpr std::int32_t kTiffCompressionLzw = 1;
inline constexpr std::int32_t kTiffCompressionDeflate = 2;
inline constexpr std::int32_t kTiffCompressionPackBits = 3;
inline constexpr std::int32_t kTiffCompressionJpeg = 4;

// ---- result codes ---------------------------------------------------------------------

// Our encoders' own codes (negative, clear of the host's codes).
inline constexpr std::int32_t kIeErrBadArgument = -2001;      // null or inconsistent argument, unknown handle
inline constexpr std::int32_t kIeErrUnknownFormat = -2002;    // the plug-in writes no such format
inline constexpr std::int32_t kIeErrPixelFormat = -2003;      // a pixel format the format cannot hold
inline constexpr std::int32_t kIeErrBadParams = -2004;        // a parameter block of the wrong size or values
inline constexpr std::int32_t kIeErrWrite = -2005;            // the file could not be written
inline constexpr std::int32_t kIeErrCancelled = -2006;        // the progress call-back asked to stop
inline constexpr std::int32_t kIeErrNoMemory = -2007;
inline constexpr std::int32_t kIeErrCodec = -2008;            // the codec library failed
inline constexpr std::int32_t kIeErrBufferTooSmall = -2009;   // *size holds the bytes needed
inline constexpr std::int32_t kIeErrMetadata = -2010;         // metadata could not be written into the file
inline constexpr std::int32_t kIeErrTooLarge = -2011;         // beyond the format's size limits
// Codes of SetMetadataList the host maps (the file cannot be opened for
// writing; the metadata does not fit the format).
inline constexpr std::int32_t kIeMetaNotWritable = -5;
inline constexpr std::int32_t kIeMetaDoesNotFit = -13;

// ---- entry points -------------------------------------------------------------------------

extern "C" {
using PfnGetDefaultEncodeParams = std::int32_t (*)(std::uint32_t formatId, std::int32_t* size, void* buffer);
using PfnShowEncodeParamsDialog = std::int32_t (*)(std::uint32_t formatId, void* params, PlugInWindow owner);
using PfnGetValidPixelFormats = std::int32_t (*)(std::uint32_t formatId, const void* params, std::int32_t* count,
                                                  std::int32_t* formats);
using PfnImageEncodeW = std::int32_t (*)(const EncodeTarget* target, const void* params, const EncodeOptions* options,
                                         const IEP_PageInfoW* page, const EncodeProgress* progress);
using PfnImageEncodeA = std::int32_t (*)(const EncodeTargetA* target, const void* params, const EncodeOptions* options,
                                         const IEP_PageInfoA* page, const EncodeProgress* progress);
using PfnImageEncodeToBufferW = std::int32_t (*)(const EncodeBufferTarget* target, const void* params,
                                                 const EncodeOptions* options, const IEP_PageInfoW* page,
                                                 const EncodeProgress* progress);
using PfnImageEncodeToBufferA = std::int32_t (*)(const EncodeBufferTargetA* target, const void* params,
                                                 const EncodeOptions* options, const IEP_PageInfoA* page,
                                                 const EncodeProgress* progress);
using PfnImageEncodeStartW = std::int32_t (*)(std::int32_t value, const EncodeTarget* target,
                                              const EncodeOptions* options, EncodeHandle* handle);
using PfnImageEncodeStartA = std::int32_t (*)(std::int32_t value, const EncodeTargetA* target,
                                              const EncodeOptions* options, EncodeHandle* handle);
using PfnImageEncodePageW = std::int32_t (*)(EncodeHandle handle, std::int32_t pageIndex, const void* params,
                                             const IEP_PageInfoW* page, const EncodeProgress* progress);
using PfnImageEncodePageA = std::int32_t (*)(EncodeHandle handle, std::int32_t pageIndex, const void* params,
                                             const IEP_PageInfoA* page, const EncodeProgress* progress);
using PfnImageEncodeFinish = std::int32_t (*)(EncodeHandle handle, const EncodeProgress* progress);
using PfnSetMetadataListW = std::int32_t (*)(const char16_t* path, std::int32_t mode, void* list, void* extra);
using PfnSetMetadataListA = std::int32_t (*)(const char* path, std::int32_t mode, void* list, void* extra);
using PfnGetMetadataKinds = std::int32_t (*)(std::uint32_t formatId, std::int32_t* count, const sys::GUID** kinds);
using PfnSetEncodingInfo = std::int32_t (*)(void* record);
}

// Encoder operations in the host's resolution order.
enum class EncoderEntry : int {
    Init, Free, GetPlugInInfo, ShowPlugInDialog, GetError, GetDefaultEncodeParams, ShowEncodeParamsDialog,
    GetValidPixelFormats, ImageEncode, ImageEncodeToBuffer, ImageEncodeStart, ImageEncodePage, ImageEncodeFinish,
    SetAudio, SetMetadata, Help, ErrorHandler, SetColorProfile, SetMetadataList, GetSupportedMetadata,
    SetEncodingInfo, GetNativelySupportedMetadata, Count
};

inline constexpr EntryNames kEncoderEntryNames[] = {
    {"IEP_Init", "IEP_InitW", nullptr, "IE_Init"},
    {nullptr, "IEP_Free", nullptr, "IE_Free"},
    {"IEP_GetPlugInInfo", "IEP_GetPlugInInfoW", nullptr, "IE_GetPlugInInfo"},
    {nullptr, "IEP_ShowPlugInDialog", nullptr, "IE_ShowPlugInDialog"},
    {"IEP_GetError", "IEP_GetErrorW", nullptr, "IE_GetError"},
    {nullptr, "IEP_GetDefaultEncodeParams", nullptr, "IE_GetDefaultEncodeParams"},
    {nullptr, "IEP_ShowEncodeParamsDialog", nullptr, "IE_ShowEncodeParamsDialog"},
    {nullptr, "IEP_GetValidPixelFormats", nullptr, "IE_GetValidPixelFormats"},
    {"IEP_ImageEncode", "IEP_ImageEncodeW", nullptr, "IE_ImageEncode"},
    {"IEP_ImageEncodeToBuffer", "IEP_ImageEncodeToBufferW", nullptr, "IE_ImageEncodeToBuffer"},
    {"IEP_ImageEncodeStart", "IEP_ImageEncodeStartW", nullptr, "IE_ImageEncodeStart"},
    {"IEP_ImageEncodePage", "IEP_ImageEncodePageW", nullptr, "IE_ImageEncodePage"},
    {nullptr, "IEP_ImageEncodeFinish", nullptr, "IE_ImageEncodeFinish"},
    {nullptr, "IEP_SetAudio", nullptr, "IE_SetAudio"},
    {nullptr, "IEP_SetMetadata", nullptr, "IE_SetMetadata"},
    {nullptr, "IEP_Help", nullptr, "IE_Help"},
    {nullptr, "IEP_ErrorHandler", nullptr, "IE_ErrorHandler"},
    {nullptr, "IEP_SetColorProfile", nullptr, "IE_SetColorProfile"},
    {"IEP_SetMetadataList", "IEP_SetMetadataListW", nullptr, "IE_SetMetadataList"},
    {nullptr, "IEP_GetSupportedMetadata", nullptr, "IE_GetSupportedMetadata"},
    {nullptr, "IEP_SetEncodingInfo", nullptr, "IE_SetEncodingInfo"},
    {nullptr, "IEP_GetNativelySupportedMetadata", nullptr, "IE_GetNativelySupportedMetadata"},
};
static_assert(std::size(kEncoderEntryNames) == static_cast<std::size_t>(EncoderEntry::Count));

// The file names the host recognises among the encoders.
inline constexpr const char* kStandardEncoderFile = "IE_QELStd.apl";
inline constexpr const char* kDngEncoderFile = "IE_DNG.apl";

}  // namespace apl
