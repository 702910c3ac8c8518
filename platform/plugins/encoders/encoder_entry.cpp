// IE_QELStd.apl: the standard encoder (JPEG, PNG, TIFF, GIF, BMP, WebP,
// HEIF and AVIF) and its entry points, in the wide ("IEP_...W") and
// unprefixed ("IE_...") spellings.
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "metadata/model/metadata_item.h"
#include "platform/plugins/abi/certificate_abi.h"
#include "platform/plugins/abi/version_abi.h"
#include "platform/plugins/encoders/encoders.h"
#include "platform/plugins/encoders/formats.h"

#define APL_EXPORT extern "C" __attribute__((visibility("default")))

APL_DEFINE_VERSION_RECORD(APL_VERSION_MAJOR, APL_VERSION_MINOR, APL_VERSION_BUILD, APL_VERSION_REVISION, "QEL Systems",
                          "QEL Standard Encoder");
APL_DEFINE_CERTIFICATE_TABLE();

namespace aple {
namespace {

const char* const kSubsampling[] = {"4:2:0 (smallest)", "4:2:2", "4:4:4 (best colour)", nullptr};
const char* const kTiffCompression[] = {"None", "LZW", "Deflate (ZIP)", "PackBits", "JPEG", nullptr};
const char* const kHeifChroma[] = {"4:2:0 (smallest)", "4:2:2", "4:4:4 (best colour)", nullptr};

using P = ParamField;
#define FIELD(block, member) offsetof(apl::block, member)

std::vector<FormatSpec> MakeFormats() {
    const std::vector<sys::GUID> rich = {MDK_EXIF, MDK_IPTC, MDK_XMP, MDK_QEL, MDK_ICC};
    const std::vector<sys::GUID> webLike = {MDK_EXIF, MDK_XMP, MDK_QEL, MDK_ICC};
    const std::uint32_t opts = apl::kEncoderHasOptions;
    return {
        {Kind::Jpeg, "JPG", "JPEG image", "JPG", "jpg", opts, {0x28, 0x48}, rich, sizeof(apl::JpegEncodeParams),
         {{P::Slider, "Quality", FIELD(JpegEncodeParams, quality), 1, 100, nullptr},
          {P::Choice, "Chroma subsampling", FIELD(JpegEncodeParams, subsampling), 0, 0, kSubsampling},
          {P::Check, "Progressive", FIELD(JpegEncodeParams, progressive), 0, 1, nullptr},
          {P::Check, "Optimise coding (smaller, slower)", FIELD(JpegEncodeParams, optimizeCoding), 0, 1, nullptr}}},
        {Kind::Png, "PNG", "Portable Network Graphics", "PNG", "png", opts,
         {0x28, 0x128, 0x30, 0x50, 0x48, 0x44, 0x41, 0x88, 0x84, 0x81}, rich, sizeof(apl::PngEncodeParams),
         {{P::Slider, "Compression level", FIELD(PngEncodeParams, compression), 0, 9, nullptr},
          {P::Check, "Interlaced (Adam7)", FIELD(PngEncodeParams, interlace), 0, 1, nullptr}}},
        {Kind::Tiff, "TIFF", "Tagged Image File Format", "TIF", "tif", opts | apl::kEncoderMultiPage,
         {0x28, 0x128, 0x30, 0x50, 0x48, 0x44, 0x41, 0x88, 0x84, 0x81}, rich, sizeof(apl::TiffEncodeParams),
         {{P::Choice, "Compression", FIELD(TiffEncodeParams, compression), 0, 0, kTiffCompression},
          {P::Check, "Predictor (smaller LZW and Deflate files)", FIELD(TiffEncodeParams, predictor), 0, 1, nullptr},
          {P::Check, "Write colour pages as CMYK", FIELD(TiffEncodeParams, cmyk), 0, 1, nullptr},
          {P::Slider, "JPEG quality", FIELD(TiffEncodeParams, jpegQuality), 1, 100, nullptr}}},
        {Kind::Gif, "GIF", "Graphics Interchange Format", "GIF", "gif", opts | apl::kEncoderMultiPage,
         {0x88, 0x84, 0x81, 0x48, 0x44, 0x41, 0x28, 0x128}, {}, sizeof(apl::GifEncodeParams),
         {{P::Check, "Interlaced", FIELD(GifEncodeParams, interlace), 0, 1, nullptr},
          {P::Slider, "Frame delay (ms)", FIELD(GifEncodeParams, frameDelay), 0, 10000, nullptr},
          {P::Slider, "Repeat count (0 = for ever)", FIELD(GifEncodeParams, loopCount), 0, 100, nullptr}}},
        {Kind::Bmp, "BMP", "Windows bitmap", "BMP", "bmp", 0, {0x28, 0x128, 0x88, 0x84, 0x81, 0x48, 0x44, 0x41, 0x25},
         {}, 0, {}},
        {Kind::Webp, "WEBP", "WebP image", "WEBP", "webp", opts, {0x28, 0x128}, webLike, sizeof(apl::WebpEncodeParams),
         {{P::Slider, "Quality", FIELD(WebpEncodeParams, quality), 0, 100, nullptr},
          {P::Check, "Lossless", FIELD(WebpEncodeParams, lossless), 0, 1, nullptr},
          {P::Slider, "Effort (0 fast .. 6 small)", FIELD(WebpEncodeParams, method), 0, 6, nullptr}}},
        {Kind::Heif, "HEIF", "High Efficiency Image File", "HEIC", "heic", opts, {0x28, 0x128}, webLike,
         sizeof(apl::HeifEncodeParams),
         {{P::Slider, "Quality", FIELD(HeifEncodeParams, quality), 0, 100, nullptr},
          {P::Check, "Lossless", FIELD(HeifEncodeParams, lossless), 0, 1, nullptr},
          {P::Choice, "Chroma", FIELD(HeifEncodeParams, chroma), 0, 0, kHeifChroma}}},
        {Kind::Avif, "AVIF", "AV1 Image File", "AVIF", "avif", opts, {0x28, 0x128}, webLike,
         sizeof(apl::HeifEncodeParams),
         {{P::Slider, "Quality", FIELD(HeifEncodeParams, quality), 0, 100, nullptr},
          {P::Check, "Lossless", FIELD(HeifEncodeParams, lossless), 0, 1, nullptr},
          {P::Choice, "Chroma", FIELD(HeifEncodeParams, chroma), 0, 0, kHeifChroma}}},
    };
}

template <class T>
void SetHeader(T* block) {
    block->header.size = sizeof(T);
    block->header.flags = 0;
    block->header.version = 1;
}

}  // namespace

const std::vector<FormatSpec>& Formats() {
    static const std::vector<FormatSpec> formats = MakeFormats();
    return formats;
}

const FormatSpec* FindFormat(std::uint32_t formatId) {
    for (const FormatSpec& f : Formats())
        if (apl::FourCC(f.id) == formatId) return &f;
    return nullptr;
}

void DefaultParams(const FormatSpec& spec, void* out) {
    std::memset(out, 0, spec.paramsSize);
    switch (spec.kind) {
        case Kind::Jpeg: {
            auto* p = static_cast<apl::JpegEncodeParams*>(out);
            SetHeader(p);
            p->quality = 90;
            p->subsampling = 0;
            p->optimizeCoding = 0;
            break;
        }
        case Kind::Png: {
            auto* p = static_cast<apl::PngEncodeParams*>(out);
            SetHeader(p);
            p->compression = 6;
            break;
        }
        case Kind::Tiff: {
            auto* p = static_cast<apl::TiffEncodeParams*>(out);
            SetHeader(p);
            p->compression = apl::kTiffCompressionLzw;
            p->predictor = 1;
            p->jpegQuality = 90;
            break;
        }
        case Kind::Gif: {
            auto* p = static_cast<apl::GifEncodeParams*>(out);
            SetHeader(p);
            p->frameDelay = 100;
            break;
        }
        case Kind::Webp: {
            auto* p = static_cast<apl::WebpEncodeParams*>(out);
            SetHeader(p);
            p->quality = 90;
            p->method = 4;
            break;
        }
        case Kind::Heif:
        case Kind::Avif: {
            auto* p = static_cast<apl::HeifEncodeParams*>(out);
            SetHeader(p);
            p->quality = 80;
            break;
        }
        case Kind::Bmp: break;
    }
}

std::vector<std::uint8_t> EffectiveParams(const FormatSpec& spec, const void* params, int* error) {
    std::vector<std::uint8_t> block(std::max<std::size_t>(spec.paramsSize, 8));
    *error = 0;
    if (spec.paramsSize == 0) return block;
    if (!params) {
        DefaultParams(spec, block.data());
        return block;
    }
    std::uint32_t size;
    std::memcpy(&size, params, sizeof size);
    if (size != spec.paramsSize) {
        *error = apl::kIeErrBadParams;
        return block;
    }
    std::memcpy(block.data(), params, spec.paramsSize);
    return block;
}

namespace {

// ---- one page into bytes --------------------------------------------------------------------

bool KindWrittenInFile(const FormatSpec& spec) {
    return spec.kind == Kind::Jpeg || spec.kind == Kind::Png || spec.kind == Kind::Tiff || spec.kind == Kind::Webp;
}

bool ListHasItems(void* metadata) { return metadata && static_cast<CMetadataList*>(metadata)->GetCount() > 0; }

int EncodeOne(const FormatSpec& spec, const void* rawParams, const apl::IEP_PageInfoW* info,
              const apl::EncodeProgress* p, Bytes* out) {
    PageView page;
    if (const int r = page.Init(info); r != 0) return r;
    int error = 0;
    const std::vector<std::uint8_t> params = EffectiveParams(spec, rawParams, &error);
    if (error) return error;
    Progress progress(p);
    int r;
    switch (spec.kind) {
        case Kind::Jpeg: r = EncodeJpeg(page, *reinterpret_cast<const apl::JpegEncodeParams*>(params.data()), progress, out); break;
        case Kind::Png: r = EncodePng(page, *reinterpret_cast<const apl::PngEncodeParams*>(params.data()), progress, out); break;
        case Kind::Bmp: r = EncodeBmp(page, progress, out); break;
        case Kind::Webp: r = EncodeWebp(page, *reinterpret_cast<const apl::WebpEncodeParams*>(params.data()), progress, out); break;
        case Kind::Heif:
        case Kind::Avif:
            r = EncodeHeif(page, *reinterpret_cast<const apl::HeifEncodeParams*>(params.data()), spec.kind == Kind::Avif,
                           page.Metadata(), progress, out);
            break;
        case Kind::Tiff:
        case Kind::Gif: {
            auto writer = spec.kind == Kind::Tiff ? MakeTiffWriter(false) : MakeGifWriter(false);
            r = writer->AddPage(page, params.data(), progress);
            if (r == 0) r = writer->Finish(out);
            break;
        }
        default: r = apl::kIeErrUnknownFormat; break;
    }
    // WebP takes its colour profile as a chunk of its own, before the rest.
    if (r == 0 && spec.kind == Kind::Webp) r = EmbedWebpProfile(*out, page.Metadata());
    if (r == 0 && KindWrittenInFile(spec) && ListHasItems(page.Metadata())) r = WriteMetadataIntoBytes(*out, page.Metadata());
    return r;
}

// ---- pages one after another --------------------------------------------------------------------

struct PageSession {
    const FormatSpec* spec;
    std::u16string path;
    std::unique_ptr<PageWriter> writer;
    MetadataListPtr metadata;       // a reference held until the file is finished
    std::mutex lock;
};

std::mutex g_sessionsLock;
std::unordered_set<PageSession*> g_sessions;

PageSession* Lookup(apl::EncodeHandle h) {
    std::lock_guard<std::mutex> lk(g_sessionsLock);
    auto* s = static_cast<PageSession*>(h);
    return g_sessions.count(s) ? s : nullptr;
}

const char* ErrorText(std::int32_t code) {
    switch (code) {
        case 0: return "No error";
        case apl::kIeErrBadArgument: return "A missing or inconsistent argument";
        case apl::kIeErrUnknownFormat: return "This plug-in does not write the format";
        case apl::kIeErrPixelFormat: return "The format cannot hold pixels of this kind";
        case apl::kIeErrBadParams: return "The encoder settings do not fit the format";
        case apl::kIeErrWrite: return "The file could not be written";
        case apl::kIeErrCancelled: return "Cancelled";
        case apl::kIeErrNoMemory: return "Not enough memory";
        case apl::kIeErrCodec: return "The codec library failed";
        case apl::kIeErrBufferTooSmall: return "The buffer is too small";
        case apl::kIeErrMetadata: return "The metadata could not be written into the file";
        case apl::kIeErrTooLarge: return "The image is too large for the format";
        default: return "Unknown error";
    }
}

apl::PlugInInfo* BuildInfo() {
    static std::vector<apl::IEP_FormatInfoS> records;
    static apl::PlugInInfo info{};
    const auto copy = [](char16_t* dst, std::size_t cap, const char* src) {
        std::size_t i = 0;
        for (; src[i] && i + 1 < cap; ++i) dst[i] = static_cast<unsigned char>(src[i]);
        for (; i < cap; ++i) dst[i] = 0;
    };
    for (const FormatSpec& f : Formats()) {
        apl::IEP_FormatInfoS r{};
        r.m_formatFlags = f.flags;
        r.m_formatId = apl::FourCC(f.id);
        copy(r.m_description, 40, f.description);
        copy(r.m_shortName, 8, f.shortName);
        copy(r.m_extension, 8, f.extension);
        records.push_back(r);
    }
    copy(info.m_name, 40, "QEL Standard Encoder");
    info.m_formatCount = static_cast<std::int32_t>(records.size());
    info.m_formats = records.data();
    return &info;
}

}  // namespace

// ---- entry-point bodies --------------------------------------------------------------------------

std::int32_t GetPlugInInfo(const apl::PlugInInfo** info) {
    static std::once_flag once;
    static apl::PlugInInfo* record = nullptr;
    std::call_once(once, [] { record = BuildInfo(); });
    if (!info) return apl::kIeErrBadArgument;
    *info = record;
    return 0;
}

std::int32_t GetError(std::int32_t code, char16_t* text, std::int32_t capacity) {
    if (!text || capacity <= 0) return apl::kIeErrBadArgument;
    const char* s = ErrorText(code);
    std::int32_t i = 0;
    for (; s[i] && i + 1 < capacity; ++i) text[i] = static_cast<unsigned char>(s[i]);
    text[i] = 0;
    return 0;
}

std::int32_t GetDefaultParams(std::uint32_t formatId, std::int32_t* size, void* buffer) {
    const FormatSpec* spec = FindFormat(formatId);
    if (!spec) return apl::kIeErrUnknownFormat;
    if (!size) return apl::kIeErrBadArgument;
    if (!buffer) {
        *size = static_cast<std::int32_t>(spec->paramsSize);
        return 0;
    }
    if (*size < static_cast<std::int32_t>(spec->paramsSize)) return apl::kIeErrBufferTooSmall;
    if (spec->paramsSize) DefaultParams(*spec, buffer);
    *size = static_cast<std::int32_t>(spec->paramsSize);
    return 0;
}

std::int32_t ShowParams(std::uint32_t formatId, void* params, apl::PlugInWindow owner) {
    const FormatSpec* spec = FindFormat(formatId);
    if (!spec) return apl::kIeErrUnknownFormat;
    if (!params || spec->paramsSize == 0) return apl::kIeErrBadParams;
    std::uint32_t size;
    std::memcpy(&size, params, sizeof size);
    if (size != spec->paramsSize) return apl::kIeErrBadParams;
    return ShowParamsDialog(*spec, params, owner) ? 0 : apl::kIeErrCancelled;
}

std::int32_t ValidPixelFormats(std::uint32_t formatId, const void*, std::int32_t* count, std::int32_t* formats) {
    const FormatSpec* spec = FindFormat(formatId);
    if (!spec) return apl::kIeErrUnknownFormat;
    if (!count || !formats || *count < 0) return apl::kIeErrBadArgument;
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(*count), spec->pixelFormats.size());
    for (std::size_t i = 0; i < n; ++i) formats[i] = spec->pixelFormats[i];
    *count = static_cast<std::int32_t>(n);
    return 0;
}

std::int32_t Encode(const apl::EncodeTarget* target, const void* params, const apl::IEP_PageInfoW* page,
                    const apl::EncodeProgress* progress) {
    if (!target || !target->path || !page) return apl::kIeErrBadArgument;
    const FormatSpec* spec = FindFormat(target->formatId);
    if (!spec) return apl::kIeErrUnknownFormat;
    Bytes bytes;
    if (const int r = EncodeOne(*spec, params, page, progress, &bytes); r != 0) return r;
    return WriteBytesToFile(target->path, bytes);
}

std::int32_t EncodeToBuffer(const apl::EncodeBufferTarget* target, const void* params, const apl::IEP_PageInfoW* page,
                            const apl::EncodeProgress* progress) {
    if (!target || !target->size || !page) return apl::kIeErrBadArgument;
    const FormatSpec* spec = FindFormat(target->formatId);
    if (!spec) return apl::kIeErrUnknownFormat;
    Bytes bytes;
    if (const int r = EncodeOne(*spec, params, page, progress, &bytes); r != 0) return r;
    if (bytes.size() > 0xFFFFFFFFu) return apl::kIeErrTooLarge;
    const auto needed = static_cast<std::uint32_t>(bytes.size());
    if (!target->buffer || *target->size < needed) {
        *target->size = needed;
        return apl::kIeErrBufferTooSmall;
    }
    std::memcpy(target->buffer, bytes.data(), bytes.size());
    *target->size = needed;
    return 0;
}

std::int32_t EncodeStart(std::int32_t, const apl::EncodeTarget* target, apl::EncodeHandle* handle) {
    if (!target || !target->path || !handle) return apl::kIeErrBadArgument;
    const FormatSpec* spec = FindFormat(target->formatId);
    if (!spec) return apl::kIeErrUnknownFormat;
    // Formats of one page are written with one call each.
    if (!(spec->flags & apl::kEncoderMultiPage)) return -4;
    auto* s = new PageSession;
    s->spec = spec;
    s->path = target->path;
    s->writer = spec->kind == Kind::Tiff ? MakeTiffWriter(true) : MakeGifWriter(true);
    std::lock_guard<std::mutex> lk(g_sessionsLock);
    g_sessions.insert(s);
    *handle = s;
    return 0;
}

std::int32_t EncodePage(apl::EncodeHandle handle, std::int32_t index, const void* rawParams,
                        const apl::IEP_PageInfoW* info, const apl::EncodeProgress* p) {
    PageSession* s = Lookup(handle);
    if (!s || !info) return apl::kIeErrBadArgument;
    std::lock_guard<std::mutex> lk(s->lock);
    PageView page;
    if (const int r = page.Init(info); r != 0) return r;
    int error = 0;
    const std::vector<std::uint8_t> params = EffectiveParams(*s->spec, rawParams, &error);
    if (error) return error;
    // The file's metadata is the first page's.
    if (index == 0 && ListHasItems(page.Metadata()) && s->spec->kind == Kind::Tiff) {
        auto* list = static_cast<CMetadataList*>(page.Metadata());
        list->AddRef();
        s->metadata.reset(list);
    }
    Progress progress(p);
    return s->writer->AddPage(page, params.data(), progress);
}

std::int32_t EncodeFinish(apl::EncodeHandle handle, const apl::EncodeProgress*) {
    PageSession* s = Lookup(handle);
    if (!s) return apl::kIeErrBadArgument;
    {
        std::lock_guard<std::mutex> lk(g_sessionsLock);
        g_sessions.erase(s);
    }
    std::unique_ptr<PageSession> owned(s);
    Bytes bytes;
    if (const int r = s->writer->Finish(&bytes); r != 0) return r;
    if (s->metadata) {
        if (const int r = WriteMetadataIntoBytes(bytes, s->metadata.get()); r != 0) return r;
    }
    return WriteBytesToFile(s->path, bytes);
}

std::int32_t SetMetadataList(const char16_t* path, std::int32_t, void* list, void*) {
    if (!path || !list) return apl::kIeErrBadArgument;
    return WriteMetadataIntoFile(PathToUtf8(path), list);
}

std::int32_t MetadataKinds(std::uint32_t formatId, std::int32_t* count, const sys::GUID** kinds) {
    const FormatSpec* spec = FindFormat(formatId);
    if (!spec) return apl::kIeErrUnknownFormat;
    if (!count || !kinds) return apl::kIeErrBadArgument;
    *count = static_cast<std::int32_t>(spec->kinds.size());
    *kinds = spec->kinds.empty() ? nullptr : spec->kinds.data();
    return 0;
}

}  // namespace aple

// ---- exports -----------------------------------------------------------------------------------------

using namespace aple;

APL_EXPORT std::int32_t IEP_InitW(const apl::HostInfo*) { return 0; }
APL_EXPORT std::int32_t IE_Init(const apl::HostInfo*) { return 0; }
APL_EXPORT std::int32_t IEP_Free() { return 0; }
APL_EXPORT std::int32_t IE_Free() { return 0; }
APL_EXPORT std::int32_t IEP_GetPlugInInfoW(const apl::PlugInInfo** i) { return GetPlugInInfo(i); }
APL_EXPORT std::int32_t IE_GetPlugInInfo(const apl::PlugInInfo** i) { return GetPlugInInfo(i); }
APL_EXPORT std::int32_t IEP_GetErrorW(std::int32_t c, char16_t* t, std::int32_t n) { return GetError(c, t, n); }
APL_EXPORT std::int32_t IE_GetError(std::int32_t c, char16_t* t, std::int32_t n) { return GetError(c, t, n); }
APL_EXPORT std::int32_t IEP_GetDefaultEncodeParams(std::uint32_t f, std::int32_t* s, void* b) { return GetDefaultParams(f, s, b); }
APL_EXPORT std::int32_t IE_GetDefaultEncodeParams(std::uint32_t f, std::int32_t* s, void* b) { return GetDefaultParams(f, s, b); }
APL_EXPORT std::int32_t IEP_ShowEncodeParamsDialog(std::uint32_t f, void* p, apl::PlugInWindow o) { return ShowParams(f, p, o); }
APL_EXPORT std::int32_t IE_ShowEncodeParamsDialog(std::uint32_t f, void* p, apl::PlugInWindow o) { return ShowParams(f, p, o); }
APL_EXPORT std::int32_t IEP_GetValidPixelFormats(std::uint32_t f, const void* p, std::int32_t* c, std::int32_t* a) { return ValidPixelFormats(f, p, c, a); }
APL_EXPORT std::int32_t IE_GetValidPixelFormats(std::uint32_t f, const void* p, std::int32_t* c, std::int32_t* a) { return ValidPixelFormats(f, p, c, a); }
APL_EXPORT std::int32_t IEP_ImageEncodeW(const apl::EncodeTarget* t, const void* p, const apl::EncodeOptions*, const apl::IEP_PageInfoW* g, const apl::EncodeProgress* r) { return Encode(t, p, g, r); }
APL_EXPORT std::int32_t IE_ImageEncode(const apl::EncodeTarget* t, const void* p, const apl::EncodeOptions*, const apl::IEP_PageInfoW* g, const apl::EncodeProgress* r) { return Encode(t, p, g, r); }
APL_EXPORT std::int32_t IEP_ImageEncodeToBufferW(const apl::EncodeBufferTarget* t, const void* p, const apl::EncodeOptions*, const apl::IEP_PageInfoW* g, const apl::EncodeProgress* r) { return EncodeToBuffer(t, p, g, r); }
APL_EXPORT std::int32_t IE_ImageEncodeToBuffer(const apl::EncodeBufferTarget* t, const void* p, const apl::EncodeOptions*, const apl::IEP_PageInfoW* g, const apl::EncodeProgress* r) { return EncodeToBuffer(t, p, g, r); }
APL_EXPORT std::int32_t IEP_ImageEncodeStartW(std::int32_t v, const apl::EncodeTarget* t, const apl::EncodeOptions*, apl::EncodeHandle* h) { return EncodeStart(v, t, h); }
APL_EXPORT std::int32_t IE_ImageEncodeStart(std::int32_t v, const apl::EncodeTarget* t, const apl::EncodeOptions*, apl::EncodeHandle* h) { return EncodeStart(v, t, h); }
APL_EXPORT std::int32_t IEP_ImageEncodePageW(apl::EncodeHandle h, std::int32_t i, const void* p, const apl::IEP_PageInfoW* g, const apl::EncodeProgress* r) { return EncodePage(h, i, p, g, r); }
APL_EXPORT std::int32_t IE_ImageEncodePage(apl::EncodeHandle h, std::int32_t i, const void* p, const apl::IEP_PageInfoW* g, const apl::EncodeProgress* r) { return EncodePage(h, i, p, g, r); }
APL_EXPORT std::int32_t IEP_ImageEncodeFinish(apl::EncodeHandle h, const apl::EncodeProgress* r) { return EncodeFinish(h, r); }
APL_EXPORT std::int32_t IE_ImageEncodeFinish(apl::EncodeHandle h, const apl::EncodeProgress* r) { return EncodeFinish(h, r); }
APL_EXPORT std::int32_t IEP_SetMetadataListW(const char16_t* p, std::int32_t m, void* l, void* x) { return SetMetadataList(p, m, l, x); }
APL_EXPORT std::int32_t IE_SetMetadataList(const char16_t* p, std::int32_t m, void* l, void* x) { return SetMetadataList(p, m, l, x); }
APL_EXPORT std::int32_t IEP_GetSupportedMetadata(std::uint32_t f, std::int32_t* c, const sys::GUID** k) { return MetadataKinds(f, c, k); }
APL_EXPORT std::int32_t IE_GetSupportedMetadata(std::uint32_t f, std::int32_t* c, const sys::GUID** k) { return MetadataKinds(f, c, k); }
APL_EXPORT std::int32_t IEP_GetNativelySupportedMetadata(std::uint32_t f, std::int32_t* c, const sys::GUID** k) { return MetadataKinds(f, c, k); }
APL_EXPORT std::int32_t IE_GetNativelySupportedMetadata(std::uint32_t f, std::int32_t* c, const sys::GUID** k) { return MetadataKinds(f, c, k); }
