// A small decoder plug-in for the host's own tests, built in several forms
// from this one source:
//   TEST_FORM_WIDE        prefixed wide entry points (IDP_...W)
//   TEST_FORM_NARROW      prefixed narrow entry points only (IDP_Init, ...)
//   TEST_FORM_UNPREFIXED  unprefixed entry points (ID_...), plus an
//                         IDP_OpenImageW that must win over ID_OpenImage
//   TEST_OMIT_PAGEDECODE  leaves out a required entry point
//   TEST_FAULTY           faults inside calls on request (see below)
//
// Its format "TST": the bytes "TSTF", width and height (uint16 each), the
// page count (uint8), a fault selector (uint8). Pixels are computed: blue = x,
// green = y, red = 40 x page; pages are frames of an animation when the
// count is above 1, 100 ms apart.
//
// Fault selector (TEST_FAULTY builds): 1 faults in OpenImage, 2 in
// GetImageInfo, 3 in PageDecode, 4 throws from PageDecode, 5 faults in
// CloseImage. The ErrorHandler answers the number in $TOLVEX_TEST_REACTION.
// Starting and describing (TEST_FAULTY builds): $TOLVEX_TEST_INIT makes Init
// return that number ("crash": fault); $TOLVEX_TEST_INFO makes GetPlugInInfo
// return that number ("null": succeed without a record, "crash": fault).
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/plugins/abi/certificate_abi.h"
#include "platform/plugins/abi/decoder_abi.h"
#include "platform/plugins/abi/version_abi.h"

#ifdef TEST_CERT_TABLE
// A certificate table the build seals (the certification tests).
APL_DEFINE_CERTIFICATE_TABLE();
#endif

#ifndef TEST_VERSION_MAJOR
#define TEST_VERSION_MAJOR 1
#endif
#ifndef TEST_VERSION_MINOR
#define TEST_VERSION_MINOR 0
#endif

namespace {

// The older, shorter version record (no description), which readers still
// accept.
struct ShortVersionRecord {
    char magic[4];
    std::uint16_t major, minor, build, revision;
    char companyName[64];
};

struct Image {
    const std::uint8_t* data;
    int width, height, pages, fault;
    // A running progressive decode.
    int page = -1, row = 0;
    std::uint8_t* rows = nullptr;
};

int g_initCalls = 0;
#ifdef TEST_FORM_NARROW
apl::HostInfoA g_seenHosts[2];
#endif

#ifdef TEST_FAULTY
void Crash() {
    volatile int* p = nullptr;
    *p = 1;
}
#endif

const char16_t kExtensions[] = u"" TEST_EXT "\0";
const char kExtensionsA[] = TEST_EXT "\0";

apl::FormatInfo MakeFormat() {
    apl::FormatInfo f{};
    f.m_formatFlags = 0;
    f.m_formatId = apl::FourCC(TEST_FOURCC);
    const char16_t desc[] = u"Test format";
    std::memcpy(f.m_description, desc, sizeof desc);
    const char16_t shortName[] = u"" TEST_EXT;
    std::memcpy(f.m_shortName, shortName, sizeof shortName);
    f.m_extensions = kExtensions;
    std::memcpy(f.m_code2, shortName, sizeof shortName);
    f.m_color = 0x123456;
    return f;
}

apl::FormatInfo g_format = MakeFormat();
apl::PlugInInfo g_info = [] {
    apl::PlugInInfo i{};
    const char16_t name[] = u"" TEST_NAME;
    std::memcpy(i.m_name, name, sizeof name);
    i.m_formatCount = 1;
    i.m_formats = &g_format;
    return i;
}();

apl::FormatInfoA g_formatA = [] {
    apl::FormatInfoA f{};
    f.m_formatId = apl::FourCC(TEST_FOURCC);
    std::strcpy(f.m_description, "Test format (narrow)");
    std::strcpy(f.m_shortName, TEST_EXT);
    f.m_extensions = kExtensionsA;
    std::strcpy(f.m_code2, TEST_EXT);
    f.m_color = 0x654321;
    return f;
}();
apl::PlugInInfoA g_infoA = [] {
    apl::PlugInInfoA i{};
    std::strcpy(i.m_name, TEST_NAME);
    i.m_formatCount = 1;
    i.m_formats = &g_formatA;
    return i;
}();

bool Parse(const std::uint8_t* data, std::int32_t size, Image* out) {
    if (!data || size < 10 || std::memcmp(data, "TSTF", 4) != 0) return false;
    out->data = data;
    out->width = data[4] | (data[5] << 8);
    out->height = data[6] | (data[7] << 8);
    out->pages = data[8];
    out->fault = data[9];
    return out->width > 0 && out->height > 0 && out->pages > 0;
}

std::int32_t Open(const std::uint8_t* data, std::int32_t size, apl::EnsureBytesFn ensure, void* context,
                  apl::ImageHandle* handle) {
    if (!handle) return apl::kIdErrBadArgument;
    if (ensure && !ensure(context, 10, nullptr, nullptr)) return apl::kIdErrTruncated;
    Image image;
    if (!Parse(data, size, &image)) return apl::kIdErrNotRecognised;
#ifdef TEST_FAULTY
    if (image.fault == 1) Crash();
#endif
    *handle = new Image(image);
    return 0;
}

void FillRow(const Image& image, int page, int y, std::uint8_t* row) {
    for (int x = 0; x < image.width; ++x) {
        row[3 * x] = static_cast<std::uint8_t>(x);
        row[3 * x + 1] = static_cast<std::uint8_t>(y);
        row[3 * x + 2] = static_cast<std::uint8_t>(40 * page);
    }
}

std::int32_t FillPage(const Image* image, std::int32_t page, std::uint32_t* flags, std::int32_t* values) {
    if (!image) return apl::kIdErrBadArgument;
    if (page < 0 || page >= image->pages) return apl::kIdErrBadPage;
    *flags = 0;
    values[0] = image->width;
    values[1] = image->height;
    values[2] = 8;
    values[3] = 3;
    values[4] = image->pages > 1 ? 100 : 0;
    return 0;
}

}  // namespace

extern "C" {

#ifdef TEST_SHORT_VERSION_RECORD
__attribute__((section(".qel_version"), used)) const ShortVersionRecord kVersion = {
    {'Q', 'V', 'E', 'R'}, TEST_VERSION_MAJOR, TEST_VERSION_MINOR, 0, 7, "Test Plug-ins Ltd"};
#else
APL_DEFINE_VERSION_RECORD(TEST_VERSION_MAJOR, TEST_VERSION_MINOR, 0, 7, "Test Plug-ins Ltd", TEST_NAME);
#endif

// The number of Init calls this copy of the library received (tests read it).
__attribute__((visibility("default"))) int TestInitCalls() { return g_initCalls; }

#if defined(TEST_FORM_WIDE)
#define ENTRY_W(name) IDP_##name##W
#define ENTRY_1(name) IDP_##name
#elif defined(TEST_FORM_UNPREFIXED)
#define ENTRY_W(name) ID_##name
#define ENTRY_1(name) ID_##name
#endif

#if defined(TEST_FORM_WIDE) || defined(TEST_FORM_UNPREFIXED)
std::int32_t ENTRY_W(Init)(const apl::HostInfo* host) {
    ++g_initCalls;
#ifdef TEST_FAULTY
    if (const char* v = std::getenv("TOLVEX_TEST_INIT"); v && *v) {
        if (std::strcmp(v, "crash") == 0) Crash();
        return std::atoi(v);
    }
#endif
    return host ? 0 : 1;
}
std::int32_t ENTRY_W(GetPlugInInfo)(const apl::PlugInInfo** info) {
#ifdef TEST_FAULTY
    if (const char* v = std::getenv("TOLVEX_TEST_INFO"); v && *v) {
        if (std::strcmp(v, "crash") == 0) Crash();
        if (std::strcmp(v, "null") == 0) return 0;  // success without a record
        return std::atoi(v);
    }
#endif
    *info = &g_info;
    return 0;
}
std::int32_t ENTRY_W(OpenImage)(const apl::ImageSourceDesc* source, apl::ImageHandle* handle) {
#ifdef TEST_FORM_UNPREFIXED
    (void)source;
    (void)handle;
    return -55;  // the prefixed wide form must be the one called
#else
    return Open(source->data, source->size, source->ensureBytes, source->context, handle);
#endif
}
std::int32_t ENTRY_W(GetPageInfo)(apl::ImageHandle handle, std::int32_t page, apl::PageInfo* info) {
    std::int32_t v[5];
    const std::int32_t r = FillPage(static_cast<Image*>(handle), page, &info->flags, v);
    if (r) return r;
    info->width = v[0];
    info->height = v[1];
    info->bitsPerSample = v[2];
    info->samplesPerPixel = v[3];
    info->frameDelay = v[4];
    return 0;
}
std::int32_t ENTRY_W(GetError)(std::int32_t code, char16_t* text, std::int32_t capacity) {
    const char16_t msg[] = u"wide error";
    if (capacity > 0) {
        std::int32_t n = 0;
        for (; n < capacity - 1 && msg[n]; ++n) text[n] = msg[n];
        text[n] = 0;
    }
    return code;
}
#endif

#ifdef TEST_FORM_UNPREFIXED
std::int32_t IDP_OpenImageW(const apl::ImageSourceDesc* source, apl::ImageHandle* handle) {
    return Open(source->data, source->size, source->ensureBytes, source->context, handle);
}
#endif

#ifdef TEST_FORM_NARROW
#define ENTRY_1(name) IDP_##name
std::int32_t IDP_Init(const apl::HostInfoA* host) {
    g_seenHosts[g_initCalls % 2] = *host;
    ++g_initCalls;
    return 0;
}
// The narrow host records of the last two Init calls (tests read them).
__attribute__((visibility("default"))) const apl::HostInfoA* TestSeenHost(int i) { return &g_seenHosts[i % 2]; }
std::int32_t IDP_GetPlugInInfo(const apl::PlugInInfoA** info) {
    *info = &g_infoA;
    return 0;
}
std::int32_t IDP_OpenImage(const apl::ImageSourceDescA* source, apl::ImageHandle* handle) {
    // The host converted the name: it must be the UTF-8 form of the wide one.
    if (source->name && std::strstr(source->name, "refuse-me")) return -77;
    return Open(source->data, source->size, source->ensureBytes, source->context, handle);
}
std::int32_t IDP_GetPageInfo(apl::ImageHandle handle, std::int32_t page, apl::PageInfoA* info) {
    std::int32_t v[5];
    const std::uint32_t asked = info->flags;
    const std::int32_t r = FillPage(static_cast<Image*>(handle), page, &info->flags, v);
    if (r) return r;
    info->width = v[0];
    info->height = v[1];
    info->bitsPerSample = v[2];
    info->samplesPerPixel = v[3];
    info->frameDelay = v[4];
    std::strcpy(info->pageText, "Seite \xC3\xBC");
    info->flags |= apl::kPageExtra32;
    info->extraValue = 0xFFFFFFFF00000042ULL;  // only the low 32 bits count
    if (asked & apl::kPageKinds) {
        static const unsigned char kinds[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                                17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
        info->flags |= apl::kPageKinds;
        info->metadataKindCount = 2;
        info->metadataKinds = const_cast<unsigned char*>(kinds);
    }
    return 0;
}
std::int32_t IDP_GetError(std::int32_t code, char* text, std::int32_t capacity) {
    std::strncpy(text, "narrow error \xC3\xA9", static_cast<std::size_t>(capacity));
    return code;
}
#endif

std::int32_t ENTRY_1(CloseImage)(apl::ImageHandle handle) {
#ifdef TEST_FAULTY
    if (handle && static_cast<Image*>(handle)->fault == 5) Crash();
#endif
    if (handle) delete[] static_cast<Image*>(handle)->rows;
    delete static_cast<Image*>(handle);
    return 0;
}

std::int32_t ENTRY_1(GetImageInfo)(apl::ImageHandle handle, apl::ImageInfo* info) {
    const Image* image = static_cast<Image*>(handle);
    if (!image) return apl::kIdErrBadArgument;
#ifdef TEST_FAULTY
    if (image->fault == 2) Crash();
#endif
    info->flags = image->pages > 1 ? apl::kImageAnimated : 0;
    info->formatId = apl::FourCC(TEST_FOURCC);
    info->width = image->width;
    info->height = image->height;
    info->bitsPerSample = 8;
    info->samplesPerPixel = 3;
    info->pageCount = image->pages;
    info->metadataKindCount = 0;
    info->metadataKinds = nullptr;
    return 0;
}

#ifndef TEST_OMIT_PAGEDECODE
std::int32_t ENTRY_1(PageDecode)(apl::ImageHandle handle, const apl::DecodeRequest* request,
                                 apl::DecodeResult* result) {
    const Image* image = static_cast<Image*>(handle);
    if (!image || !request || !result) return apl::kIdErrBadArgument;
#ifdef TEST_FAULTY
    if (image->fault == 3) Crash();
    if (image->fault == 4) throw std::runtime_error("decoder failure");
#endif
    if (request->page < 0 || request->page >= image->pages) return apl::kIdErrBadPage;
    const int w = image->width, h = image->height;
    const int stride = ((w * 24 + 31) / 32) * 4;
    auto* block = static_cast<std::uint8_t*>(apl::AllocBlock(40 + static_cast<std::size_t>(stride) * h));
    if (!block) return apl::kIdErrNoMemory;
    auto* bih = reinterpret_cast<sys::BITMAPINFOHEADER*>(block);
    std::memset(bih, 0, 40);
    bih->biSize = 40;
    bih->biWidth = w;
    bih->biHeight = h;
    bih->biPlanes = 1;
    bih->biBitCount = 24;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = block + 40 + static_cast<std::size_t>(h - 1 - y) * stride;  // bottom-up
        FillRow(*image, request->page, y, row);
        if (request->progress && !request->progress(request->progressContext, y + 1, h)) {
            apl::FreeBlock(block);
            return apl::kIdErrCancelled;
        }
    }
    std::memset(result, 0, sizeof *result);
    result->dib = block;
    return 0;
}
#endif

#ifdef TEST_FORM_WIDE
// Progressive decoding: two rows per step, top-down.
std::int32_t IDP_PageDecodeStart(apl::ImageHandle handle, const apl::DecodeRequest* request, apl::DecodeInfo* info) {
    Image* image = static_cast<Image*>(handle);
    if (!image || !request || !info) return apl::kIdErrBadArgument;
    if (request->page < 0 || request->page >= image->pages) return apl::kIdErrBadPage;
    delete[] image->rows;
    image->rows = new std::uint8_t[static_cast<std::size_t>(image->width) * 3 * 2];
    image->page = request->page;
    image->row = 0;
    std::memset(info, 0, sizeof *info);
    info->flags = apl::kDecodeRowsTopDown | apl::kDecodeBitB;
    info->width = image->width;
    info->height = image->height;
    info->bitsPerPixel = 24;
    return 0;
}
std::int32_t IDP_PageDecodeStep(apl::ImageHandle handle, apl::DecodeStep* step) {
    Image* image = static_cast<Image*>(handle);
    if (!image || image->page < 0 || !step) return apl::kIdErrNotStarted;
    const int top = image->row;
    const int bottom = top + 2 < image->height ? top + 2 : image->height;
    for (int y = top; y < bottom; ++y) FillRow(*image, image->page, y, image->rows + (y - top) * image->width * 3);
    image->row = bottom;
    step->rect = sys::RECT{0, top, image->width, bottom};
    step->rows = image->rows;
    step->stride = image->width * 3;
    step->rowsDone = bottom;
    step->rowsTotal = image->height;
    step->flags = bottom == image->height ? apl::kStepLast : 0;
    return 0;
}
std::int32_t IDP_PageDecodeStop(apl::ImageHandle handle) {
    Image* image = static_cast<Image*>(handle);
    if (image) image->page = -1;
    return 0;
}
#endif

#ifdef TEST_FAULTY
std::int32_t IDP_ErrorHandler(const apl::ErrorHandlerRequest* request) {
    (void)request;
    const char* v = std::getenv("TOLVEX_TEST_REACTION");
    return v ? std::atoi(v) : 1;
}
#endif

}  // extern "C"

