// Decoder plug-ins (kind "ID"): records, entry points and codes.
//
// Decisions both sides keep (with those of plugin_abi.h):
//  - A decoded page travels as a packed DIB in one HGLOBAL (malloc'd by the
//    plug-in, freed by the host): BITMAPINFOHEADER, colour table, pixel rows.
//    Heights are positive and rows bottom-up, each row padded to 4 bytes.
//    Pixel layouts: 8 bpp grey (256-entry grey ramp), 24 bpp B,G,R,
//    32 bpp B,G,R,A, 16 bpp grey (biCompression kBiGray16), 64 bpp 16-bit
//    words R,G,B,A (biCompression kBiDeep).
//  - An animation's pages are whole composed canvases (the frame drawn over
//    what the previous frames' disposal left), each with its frameDelay.
//  - GetPageInfo fails (kIdErrBadPage) for the index one past the last page;
//    the host reads pages 0, 1, 2, ... until one fails.
//  - Progressive decoding hands out rows of the DecodeInfo's format, top-down
//    (decode flag kDecodeRowsTopDown), one DecodeStep record per step.
//  - A decoder that applies the file's orientation itself (our raw and
//    HEIF/AVIF readers) answers 0 to IsAutoRotated; the others answer 1 and
//    leave the rows as stored.
//  - Decoders keep no state between handles: several threads may decode
//    through one plug-in at once, each on its own handle. Calls on one handle
//    do not overlap (the host serialises them); an overlapping call is
//    refused with kIdErrBusy rather than waited for.
//  - A call that the host's fault guard ended never returns to the plug-in:
//    the plug-in finds out at the next call on that handle, which it refuses
//    with kIdErrAbandoned; CloseImage then drops the handle without touching
//    its half-changed state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/plugins/abi/plugin_abi.h"

namespace apl {

// ---- image sources ----------------------------------------------------------------

extern "C" {
// Asks the source to make `count` bytes valid at ImageSourceDesc::data; 1 when
// they are, 0 when the source ends before. `available` (may be null) receives
// the number of valid bytes afterwards.
using EnsureBytesFn = int (*)(void* context, unsigned count, std::int32_t* available, void* reserved);
}

// The open request (48 bytes, little-endian).
struct ImageSourceDesc {
    std::uint32_t flags;           // 0: bit 0 = the source is not a file on disk
    std::uint32_t reserved0;       // 4
    const char16_t* name;          // 8: the source's name (a path for files), may be null
    const std::uint8_t* data;      // 16: the bytes
    std::int32_t size;             // 24: total length
    std::int32_t reserved1;        // 28
    EnsureBytesFn ensureBytes;     // 32: may be null: all `size` bytes are valid then
    void* context;                 // 40: first argument of ensureBytes
};
static_assert(sizeof(ImageSourceDesc) == 48);
static_assert(offsetof(ImageSourceDesc, name) == 8);
static_assert(offsetof(ImageSourceDesc, data) == 16);
static_assert(offsetof(ImageSourceDesc, size) == 24);
static_assert(offsetof(ImageSourceDesc, ensureBytes) == 32);
static_assert(offsetof(ImageSourceDesc, context) == 40);

// Narrow form: the same layout with a narrow name.
struct ImageSourceDescA {
    std::uint32_t flags;
    std::uint32_t reserved0;
    const char* name;
    const std::uint8_t* data;
    std::int32_t size;
    std::int32_t reserved1;
    EnsureBytesFn ensureBytes;
    void* context;
};
static_assert(sizeof(ImageSourceDescA) == 48);
static_assert(offsetof(ImageSourceDescA, data) == 16);

inline constexpr std::uint32_t kSourceNotAFile = 0x1;

// ---- image and page information ------------------------------------------------------

// Filled by GetImageInfo (40 bytes).
struct ImageInfo {
    std::uint32_t flags;               // 0: in 0x40 asks for kinds; out see kImage*
    std::uint32_t formatId;            // 4
    std::int32_t width;                // 8
    std::int32_t height;               // 12
    std::int32_t bitsPerSample;        // 16
    std::int32_t samplesPerPixel;      // 20
    std::int32_t pageCount;            // 24
    std::int32_t metadataKindCount;    // 28
    sys::HGLOBAL metadataKinds;        // 32: 16-byte identifiers, the caller's afterwards
};
static_assert(sizeof(ImageInfo) == 40);
static_assert(offsetof(ImageInfo, pageCount) == 24);
static_assert(offsetof(ImageInfo, metadataKinds) == 32);

inline constexpr std::uint32_t kImageMultiPage = 0x01;
inline constexpr std::uint32_t kImageAnimated = 0x02;
inline constexpr std::uint32_t kImageAskKinds = 0x40;
inline constexpr std::uint32_t kImageMosaic = 0x80;

// Filled by GetPageInfoW (112 bytes).
struct PageInfo {
    std::uint32_t flags;               // 0: see kPage*
    std::int32_t width;                // 4
    std::int32_t height;               // 8
    std::int32_t bitsPerSample;        // 12
    std::int32_t samplesPerPixel;      // 16
    std::int32_t frameDelay;           // 20: milliseconds
    char16_t pageText[32];             // 24
    std::uint64_t extraValue;          // 88: 64-bit with 0x40, first 32 bits with 0x200
    std::int32_t metadataKindCount;    // 96
    std::int32_t reserved;             // 100
    sys::HGLOBAL metadataKinds;        // 104: freed by the host
};
static_assert(sizeof(PageInfo) == 112);
static_assert(offsetof(PageInfo, frameDelay) == 20);
static_assert(offsetof(PageInfo, pageText) == 24);
static_assert(offsetof(PageInfo, extraValue) == 88);
static_assert(offsetof(PageInfo, metadataKindCount) == 96);
static_assert(offsetof(PageInfo, metadataKinds) == 104);

// Narrow form filled by GetPageInfo (80 bytes).
struct PageInfoA {
    std::uint32_t flags;               // 0
    std::int32_t width;                // 4
    std::int32_t height;               // 8
    std::int32_t bitsPerSample;        // 12
    std::int32_t samplesPerPixel;      // 16
    std::int32_t frameDelay;           // 20
    char pageText[32];                 // 24
    std::uint64_t extraValue;          // 56
    std::int32_t metadataKindCount;    // 64
    std::int32_t reserved;             // 68
    sys::HGLOBAL metadataKinds;        // 72
};
static_assert(sizeof(PageInfoA) == 80);
static_assert(offsetof(PageInfoA, extraValue) == 56);
static_assert(offsetof(PageInfoA, metadataKindCount) == 64);
static_assert(offsetof(PageInfoA, metadataKinds) == 72);

inline constexpr std::uint32_t kPageGrey = 0x02;
inline constexpr std::uint32_t kPageVector = 0x10;
inline constexpr std::uint32_t kPageExtra64 = 0x40;
inline constexpr std::uint32_t kPageExtra32 = 0x200;
inline constexpr std::uint32_t kPageKinds = 0x800;

// Handed to GetColorProfileW (24 bytes): the decoder writes the image's
// embedded ICC profile into the file named by `path`.
struct ColorProfileRequest {
    std::int32_t value0;               // 0: the caller sets 0
    std::int32_t reserved0;            // 4
    const char16_t* path;              // 8
    std::int32_t value1;               // 16: the caller sets 0
    std::int32_t reserved1;            // 20
};
static_assert(sizeof(ColorProfileRequest) == 24);
static_assert(offsetof(ColorProfileRequest, path) == 8);
static_assert(offsetof(ColorProfileRequest, value1) == 16);

struct ColorProfileRequestA {
    std::int32_t value0;
    std::int32_t reserved0;
    const char* path;
    std::int32_t value1;
    std::int32_t reserved1;
};
static_assert(sizeof(ColorProfileRequestA) == 24);

// ---- page decoding ----------------------------------------------------------------------

extern "C" {
// Progress call-back of a decode: (context, done, total); 0 asks the decoder to stop.
using DecodeProgressFn = int (*)(void* context, std::int32_t done, std::int32_t total);
}

// The request handed to PageDecode and PageDecodeStart (64 bytes).
struct DecodeRequest {
    std::int32_t flags;                // 0: see kRequest*
    std::int32_t page;                 // 4: page index
    std::int32_t reserved[4];          // 8
    std::int32_t width;                // 24: wanted size; 0, 0 = the page's own size
    std::int32_t height;               // 28
    std::int32_t fitMode;              // 32
    std::int32_t reserved2;            // 36
    DecodeProgressFn progress;         // 40: may be null
    void* progressContext;             // 48
    const char16_t* developSettings;   // 56: null when there are none
};
static_assert(sizeof(DecodeRequest) == 64);
static_assert(offsetof(DecodeRequest, page) == 4);
static_assert(offsetof(DecodeRequest, width) == 24);
static_assert(offsetof(DecodeRequest, height) == 28);
static_assert(offsetof(DecodeRequest, fitMode) == 32);
static_assert(offsetof(DecodeRequest, progress) == 40);
static_assert(offsetof(DecodeRequest, progressContext) == 48);
static_assert(offsetof(DecodeRequest, developSettings) == 56);

inline constexpr std::int32_t kRequestKeepSize = 0x2;   // full size, 16-bit channels kept
inline constexpr std::int32_t kRequestAlpha = 0x4;      // keep the alpha channel (32 or 64 bpp)
inline constexpr std::int32_t kRequestOption = 0x8;     // plug-in option (one-piece path only)
// Raw decoders: the sensor data for the develop pipeline instead of a picture
// (one-piece path only): the unrotated visible sensor area as a 64-bit DIB,
// each sample in the channel of its filter colour (0 red, 1 green, 2 blue),
// black subtracted, and a RawSensorInfo block in DecodeResult::rawInfo.
inline constexpr std::int32_t kRequestSensorData = 0x20;

// The result of PageDecode (48 bytes).
struct DecodeResult {
    std::uint32_t flags;               // 0: see kResult*
    std::uint32_t reserved0;           // 4
    sys::HGLOBAL dib;                  // 8: packed DIB, the host's afterwards
    void* metafile;                    // 16: vector pages only; our decoders leave it null
    void* rawInfo;                     // 24: raw information block; our decoders leave it null
    std::uint64_t reserved[2];         // 32
};
static_assert(sizeof(DecodeResult) == 48);
static_assert(offsetof(DecodeResult, dib) == 8);
static_assert(offsetof(DecodeResult, metafile) == 16);
static_assert(offsetof(DecodeResult, rawInfo) == 24);

inline constexpr std::uint32_t kResultRawInfo = 0x01;   // rawInfo holds a block (RawSensorInfo)
inline constexpr std::uint32_t kResultBitA = 0x02;
inline constexpr std::uint32_t kResultBitB = 0x04;
inline constexpr std::uint32_t kResultRotated = 0x08;
inline constexpr std::uint32_t kResultAlpha = 0x10;     // the DIB carries a meaningful alpha channel
// Set by our decoders in kResultBitA: the DIB is a reduced (scaled) decode.
inline constexpr std::uint32_t kResultScaled = kResultBitA;

// What a raw decoder tells the develop pipeline about a sensor-data decode
// (a block of AllocBlock memory; the host frees it with FreeBlock). Texts are
// UTF-8, zero-terminated and cut to fit.
struct RawSensorInfo {
    std::uint32_t size;                // 0: sizeof(RawSensorInfo)
    std::uint32_t version;             // 4: 1
    std::int32_t width;                // 8: the DIB's size
    std::int32_t height;               // 12
    std::int32_t blackLevel;           // 16: left in the samples (0: subtracted)
    std::int32_t whiteLevel;           // 20: the saturation level of the samples
    std::uint32_t filters;             // 24: colour of memory row r (bottom up), column c:
                                       //     (filters >> ((((r & 7) << 1) | (c & 1)) << 1)) & 3; 9: 6 x 6 pattern
    std::int32_t rowFactor;            // 28: sensor rows repeated (1: none)
    std::int32_t secondaryFactor;      // 32
    std::int32_t orientationAngle;     // 36: degrees clockwise that show the picture upright
    std::int32_t orientationMirror;    // 40: 1: rows reversed first
    std::int32_t colorCount;           // 44: 3
    double asShotMultipliers[4];       // 48: channel gains of the as-shot white balance, green 1
    double baselineExposure;           // 80: EV
    std::uint32_t illuminant1;         // 88: EXIF light source of the matrices (17 A, 21 D65)
    std::uint32_t illuminant2;         // 92
    double colorMatrix1[9];            // 96: XYZ to camera, row major
    double colorMatrix2[9];            // 168
    double forwardMatrix1[9];          // 240: camera to XYZ (D50); all 0 when absent
    double forwardMatrix2[9];          // 312
    std::uint32_t warpPlanes;          // 384: rectilinear lens warp (0: none)
    std::uint32_t reserved;            // 388
    double warpRadial[4][4];           // 392
    double warpTangential[4][2];       // 520
    double warpCenterH;                // 584
    double warpCenterV;                // 592
    char make[64];                     // 600
    char model[64];                    // 664
    char lens[128];                    // 728
};
static_assert(sizeof(RawSensorInfo) == 856);
static_assert(offsetof(RawSensorInfo, filters) == 24);
static_assert(offsetof(RawSensorInfo, asShotMultipliers) == 48);
static_assert(offsetof(RawSensorInfo, colorMatrix1) == 96);
static_assert(offsetof(RawSensorInfo, warpPlanes) == 384);
static_assert(offsetof(RawSensorInfo, make) == 600);

// Filled by PageDecodeStart: what the following steps deliver.
struct DecodeInfo {
    std::uint32_t flags;               // 0: row order, see kDecode*
    std::int32_t width;                // 4: decoded size (may be smaller than the page: scaled decode)
    std::int32_t height;               // 8
    std::int32_t bitsPerPixel;         // 12: 8 (grey or palette), 24 or 32
    std::int32_t paletteCount;         // 16
    std::int32_t reserved;             // 20
    sys::RGBQUAD palette[256];         // 24
};
static_assert(sizeof(DecodeInfo) == 1048);
static_assert(offsetof(DecodeInfo, palette) == 24);

inline constexpr std::uint32_t kDecodeRowsTopDown = 0x01;
inline constexpr std::uint32_t kDecodeRowsBottomUp = 0x02;
inline constexpr std::uint32_t kDecodeColumnsLeft = 0x04;
inline constexpr std::uint32_t kDecodeColumnsRight = 0x08;
inline constexpr std::uint32_t kDecodeInterlaced = 0x10;
inline constexpr std::uint32_t kDecodeBitA = 0x200;
inline constexpr std::uint32_t kDecodeBitB = 0x400;
inline constexpr std::uint32_t kDecodeBitC = 0x800;

// One step of a progressive decode (48 bytes), filled by the decoder: `rect`
// names the delivered rows (top..bottom, in the order of DecodeInfo::flags),
// `rows` points at the first of them, consecutive rows `stride` bytes apart
// in the DecodeInfo's pixel format; the rows stay valid until the next step,
// stop or close of the handle.
struct DecodeStep {
    sys::RECT rect;                    // 0
    const std::uint8_t* rows;          // 16
    std::int32_t rowsDone;             // 24
    std::int32_t rowsTotal;            // 28
    std::int32_t overallDone;          // 32
    std::int32_t overallTotal;         // 36
    std::int32_t stride;               // 40
    std::uint32_t flags;               // 44: kStepLast on the last rows
};
static_assert(sizeof(DecodeStep) == 48);
static_assert(offsetof(DecodeStep, rows) == 16);
static_assert(offsetof(DecodeStep, rowsDone) == 24);
static_assert(offsetof(DecodeStep, overallDone) == 32);
static_assert(offsetof(DecodeStep, stride) == 40);
static_assert(offsetof(DecodeStep, flags) == 44);

inline constexpr std::uint32_t kStepLast = 0x1;
// Rows a step delivers at most (the decoder may deliver fewer).
inline constexpr std::int32_t kStepRows = 16;

// Private biCompression values of packed DIBs.
inline constexpr std::uint32_t kBiGray16 = 1000;
inline constexpr std::uint32_t kBiDeep = 1001;
inline constexpr std::uint32_t kBiAlpha32 = 1002;

// ---- result codes ------------------------------------------------------------------------

// Codes the host returns for a decoder instead of calling it.
inline constexpr std::int32_t kIdHostRefusedQuarantined = -7;
inline constexpr std::int32_t kIdHostMissingEntry = -4;
inline constexpr std::int32_t kIdHostMissingRotateEntry = -1;
inline constexpr std::int32_t kIdHostUnavailable = -14;
inline constexpr std::int32_t kIdHostFault = -14;
inline constexpr std::int32_t kIdHostOpenFault = -12;
// Plug-in load status of the host's Load.
inline constexpr std::int32_t kLoadOk = 0, kLoadNoLibrary = 1, kLoadMissingEntries = 2, kLoadInitFailed = 3,
                              kLoadNoInfo = 4;

// Our decoders' own codes (negative, clear of the host's and the image's codes).
inline constexpr std::int32_t kIdErrNotRecognised = -1001;   // not a file of this decoder's formats
inline constexpr std::int32_t kIdErrCorrupt = -1002;         // the data is damaged
inline constexpr std::int32_t kIdErrTruncated = -1003;       // the data ends early
inline constexpr std::int32_t kIdErrTooLarge = -1004;        // beyond the decoder's size limits
inline constexpr std::int32_t kIdErrNoMemory = -1005;
inline constexpr std::int32_t kIdErrBadPage = -1006;         // no such page
inline constexpr std::int32_t kIdErrUnsupported = -1007;     // a variant of the format the decoder cannot read
inline constexpr std::int32_t kIdErrCancelled = -1008;       // the progress call-back asked to stop
inline constexpr std::int32_t kIdErrBadArgument = -1009;     // null or inconsistent argument, unknown handle
inline constexpr std::int32_t kIdErrNoProfile = -1010;       // no embedded colour profile
inline constexpr std::int32_t kIdErrWrite = -1011;           // an output file could not be written
inline constexpr std::int32_t kIdErrNotStarted = -1012;      // a step without a running progressive decode
inline constexpr std::int32_t kIdErrBusy = -1013;            // another call on this handle is running
inline constexpr std::int32_t kIdErrAbandoned = -1014;       // a fault ended an earlier call on this handle:
                                                              // only CloseImage is accepted

// ---- entry points -------------------------------------------------------------------------

using ImageHandle = void*;

extern "C" {
using PfnOpenImageW = std::int32_t (*)(const ImageSourceDesc* source, ImageHandle* image);
using PfnOpenImageA = std::int32_t (*)(const ImageSourceDescA* source, ImageHandle* image);
using PfnCloseImage = std::int32_t (*)(ImageHandle image);
using PfnGetImageInfo = std::int32_t (*)(ImageHandle image, ImageInfo* info);
using PfnGetPageInfoW = std::int32_t (*)(ImageHandle image, std::int32_t page, PageInfo* info);
using PfnGetPageInfoA = std::int32_t (*)(ImageHandle image, std::int32_t page, PageInfoA* info);
using PfnIsAutoRotated = std::int32_t (*)(ImageHandle image);
using PfnGetRAWRotateInfo = std::int32_t (*)(ImageHandle image, void* a, void* b);
using PfnPageDecode = std::int32_t (*)(ImageHandle image, const DecodeRequest* request, DecodeResult* result);
using PfnPageDecodeStart = std::int32_t (*)(ImageHandle image, const DecodeRequest* request, DecodeInfo* info);
using PfnPageDecodeStep = std::int32_t (*)(ImageHandle image, DecodeStep* step);
using PfnPageDecodeStop = std::int32_t (*)(ImageHandle image);
using PfnGetColorProfileW = std::int32_t (*)(ImageHandle image, const ColorProfileRequest* request);
using PfnGetColorProfileA = std::int32_t (*)(ImageHandle image, const ColorProfileRequestA* request);
using PfnGetMetadataList = std::int32_t (*)(ImageHandle image, std::int32_t page, std::int32_t value, std::int64_t value64,
                                            void* list);
using PfnCreateView = std::int32_t (*)(void* arg);
using PfnPreTranslateMessage = std::int32_t (*)(std::intptr_t view, void* message);
using PfnGetSupportedMetadata = std::int32_t (*)(std::uint32_t formatId, std::int32_t* count, const sys::GUID** kinds);
using PfnGetPluginSettings = std::int32_t (*)(std::int32_t* token, void** settings);
using PfnReturnPluginSettings = std::int32_t (*)(std::int32_t token, void* settings);
}

// Decoder operations in the host's resolution order, with their name forms.
enum class DecoderEntry : int {
    Init, Free, GetPlugInInfo, ShowPlugInDialog, GetError, OpenImage, CloseImage, GetImageInfo, GetPageInfo,
    IsAutoRotated, GetRAWRotateInfo, PageDecode, PageDecodeStart, PageDecodeStep, PageDecodeStop, GetMetadata,
    FreeMetadata, GetEmbeddeddata, FreeEmbeddeddata, GetAudio, GetColorProfile, GetMetadataList, Help, CreateView,
    PreTranslateMessage, ErrorHandler, GetSupportedMetadata, GetPluginSettings, ReturnPluginSettings,
    SetPluginSettings, Count
};

inline constexpr EntryNames kDecoderEntryNames[] = {
    {"IDP_Init", "IDP_InitW", nullptr, "ID_Init"},
    {nullptr, "IDP_Free", nullptr, "ID_Free"},
    {"IDP_GetPlugInInfo", "IDP_GetPlugInInfoW", nullptr, "ID_GetPlugInInfo"},
    {nullptr, "IDP_ShowPlugInDialog", nullptr, "ID_ShowPlugInDialog"},
    {"IDP_GetError", "IDP_GetErrorW", nullptr, "ID_GetError"},
    {"IDP_OpenImage", "IDP_OpenImageW", nullptr, "ID_OpenImage"},
    {nullptr, "IDP_CloseImage", nullptr, "ID_CloseImage"},
    {nullptr, "IDP_GetImageInfo", nullptr, "ID_GetImageInfo"},
    {"IDP_GetPageInfo", "IDP_GetPageInfoW", nullptr, "ID_GetPageInfo"},
    {nullptr, "IDP_IsAutoRotated", nullptr, "ID_IsAutoRotated"},
    {nullptr, "IDP_GetRAWRotateInfo", nullptr, "ID_GetRAWRotateInfo"},
    {nullptr, "IDP_PageDecode", nullptr, "ID_PageDecode"},
    {nullptr, "IDP_PageDecodeStart", nullptr, "ID_PageDecodeStart"},
    {nullptr, "IDP_PageDecodeStep", nullptr, "ID_PageDecodeStep"},
    {nullptr, "IDP_PageDecodeStop", nullptr, "ID_PageDecodeStop"},
    {nullptr, "IDP_GetMetadata", nullptr, "ID_GetMetadata"},
    {nullptr, "IDP_FreeMetadata", nullptr, "ID_FreeMetadata"},
    {nullptr, "IDP_GetEmbeddeddata", nullptr, "ID_GetEmbeddeddata"},
    {nullptr, "IDP_FreeEmbeddeddata", nullptr, "ID_FreeEmbeddeddata"},
    {nullptr, "IDP_GetAudio", nullptr, "ID_GetAudio"},
    {"IDP_GetColorProfile", "IDP_GetColorProfileW", nullptr, "ID_GetColorProfile"},
    {nullptr, "IDP_GetMetadataList", nullptr, "ID_GetMetadataList"},
    {nullptr, "IDP_Help", nullptr, "ID_Help"},
    {nullptr, "IDP_CreateView", nullptr, "ID_CreateView"},
    {nullptr, "IDP_PreTranslateMessage", nullptr, "ID_PreTranslateMessage"},
    {nullptr, "IDP_ErrorHandler", nullptr, "ID_ErrorHandler"},
    {nullptr, "IDP_GetSupportedMetadata", nullptr, "ID_GetSupportedMetadata"},
    {nullptr, "IDP_GetPluginSettings", nullptr, nullptr},
    {nullptr, "IDP_ReturnPluginSettings", nullptr, nullptr},
    {nullptr, "IDP_SetPluginSettings", nullptr, nullptr},
};
static_assert(std::size(kDecoderEntryNames) == static_cast<std::size_t>(DecoderEntry::Count));

inline const EntryNames& NamesOf(DecoderEntry e) { return kDecoderEntryNames[static_cast<int>(e)]; }

// Entries a decoder must have (in some form) to be loadable.
inline constexpr DecoderEntry kDecoderRequired[] = {DecoderEntry::Init,        DecoderEntry::GetPlugInInfo,
                                                    DecoderEntry::OpenImage,   DecoderEntry::CloseImage,
                                                    DecoderEntry::GetImageInfo, DecoderEntry::GetPageInfo,
                                                    DecoderEntry::PageDecode};

// The file names the host recognises.
inline constexpr const char* kStandardDecoderFile = "IDE_QELStd.apl";
inline constexpr const char* kRawDecoderFile = "ID_DCRaw.apl";

}  // namespace apl
