#include "plugins/ie_plug_in.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "metadata/model/metadata_item.h"
#include "platform/plugins/abi/decoder_abi.h"
#include "platform/system/text.h"
#include "plugins/format_records.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_text.h"

namespace {

using E = apl::EncoderEntry;
constexpr int I(E e) { return static_cast<int>(e); }
constexpr int kMaxKinds = 4096;

void DefaultWait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
void (*g_wait)(int) = DefaultWait;

template <class Fn>
Fn As(void* p) {
    return reinterpret_cast<Fn>(p);
}

// The narrow copy of a destination: numbers copied, the path converted.
struct NarrowTarget {
    explicit NarrowTarget(const apl::EncodeTarget* t) {
        if (!t) return;
        target.flags = t->flags;
        target.formatId = t->formatId;
        path = plugtext::ToNarrow(t->path);
        target.path = t->path ? path.c_str() : nullptr;
    }
    apl::EncodeTargetA target{};
    std::string path;
};

struct NarrowBufferTarget {
    explicit NarrowBufferTarget(const apl::EncodeBufferTarget* t) {
        if (!t) return;
        target.flags = t->flags;
        target.formatId = t->formatId;
        path = plugtext::ToNarrow(t->path);
        target.path = t->path ? path.c_str() : nullptr;
        target.buffer = t->buffer;
        target.size = t->size;
    }
    apl::EncodeBufferTargetA target{};
    std::string path;
};

// The narrow page: a zeroed record with the numbers and pointers copied and
// the two texts converted; nothing from offset 96 on.
struct NarrowPage {
    explicit NarrowPage(const apl::IEP_PageInfoW* p) {
        if (!p) return;
        page.flags = p->flags;
        page.bitmapInfo = p->bitmapInfo;
        page.bits = p->bits;
        page.pixelFormat = p->pixelFormat;
        page.value32 = p->value32;
        page.value40 = p->value40;
        page.value48 = p->value48;
        page.value52 = p->value52;
        page.sourcePixelFormat = p->sourcePixelFormat;
        page.value72 = p->value72;
        page.metadata = p->metadata;
        text64 = plugtext::ToNarrow(p->text64);
        text80 = plugtext::ToNarrow(p->text80);
        page.text64 = p->text64 ? text64.c_str() : nullptr;
        page.text80 = p->text80 ? text80.c_str() : nullptr;
    }
    apl::IEP_PageInfoA page{};
    std::string text64, text80;
};

void CopyFormatW(const apl::IEP_FormatInfoS& src, apl::IEP_FormatInfoS* dst) {
    dst->m_formatFlags = src.m_formatFlags;
    dst->m_formatId = src.m_formatId;
    plugtext::CopyFixed(dst->m_description, 40, plugtext::FromFixed(src.m_description, 40));
    plugtext::CopyFixed(dst->m_shortName, 8, plugtext::FromFixed(src.m_shortName, 8));
    plugtext::CopyFixed(dst->m_extension, 8, plugtext::FromFixed(src.m_extension, 8));
    dst->m_value2 = src.m_value2;
}

void CopyFormatA(const apl::IEP_FormatInfoSA& src, apl::IEP_FormatInfoS* dst) {
    dst->m_formatFlags = src.m_formatFlags;
    dst->m_formatId = src.m_formatId;
    plugtext::CopyFixed(dst->m_description, 40, plugtext::ToWide(plugtext::FromFixed(src.m_description, 40)));
    plugtext::CopyFixed(dst->m_shortName, 8, plugtext::ToWide(plugtext::FromFixed(src.m_shortName, 8)));
    plugtext::CopyFixed(dst->m_extension, 8, plugtext::ToWide(plugtext::FromFixed(src.m_extension, 8)));
    dst->m_value2 = src.m_value2;
}

// Whether the file opens for writing while nobody else holds it: another
// program's exclusive lock stands for a file opened without write sharing.
enum class Writable { Yes, Locked, No };
Writable ProbeWritable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Writable::No;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!locked) ::flock(fd, LOCK_UN);
    ::close(fd);
    return locked ? Writable::Locked : Writable::Yes;
}

}  // namespace

void SetWritableProbeWaitForTesting(void (*wait)(int)) { g_wait = wait ? wait : DefaultWait; }

IE_PlugIn::IE_PlugIn(std::int32_t includeLayered)
    : TablePlugIn(apl::kEncoderEntryNames, I(E::Count), Codes{kIeUnavailable, kIeMissingEntry, kIeFault},
                  Common{I(E::Init), I(E::Free), I(E::GetPlugInInfo), I(E::GetError), I(E::ShowPlugInDialog),
                         I(E::Help), I(E::ErrorHandler)}),
      m_includeLayered(includeLayered) {}

IE_PlugIn::~IE_PlugIn() { Destroy(); }

bool IE_PlugIn::RequiredPresent() const {
    return Present(I(E::Init)) && Present(I(E::GetPlugInInfo)) && Present(I(E::GetValidPixelFormats)) &&
           Present(I(E::ImageEncode));
}

bool IE_PlugIn::WideNote() const {
    return m_wideSlot[I(E::Init)] && m_wideSlot[I(E::GetPlugInInfo)] && m_wideSlot[I(E::GetValidPixelFormats)] &&
           m_wideSlot[I(E::ImageEncode)];
}

std::int32_t IE_PlugIn::Describe() {
    std::int32_t r;
    auto* info = new apl::PlugInInfo{};
    if (auto wide = As<apl::PfnGetPlugInInfoW>(m_wideSlot[I(E::GetPlugInInfo)])) {
        const apl::PlugInInfo* src = nullptr;
        r = Guard([&] { return wide(&src); });
        if (r == 0 && !CopyInfoRecord<apl::IEP_FormatInfoS, apl::IEP_FormatInfoS>(src, info, CopyFormatW))
            r = kIeMissingEntry;
    } else if (auto narrow = As<apl::PfnGetPlugInInfoA>(m_narrow[I(E::GetPlugInInfo)])) {
        const apl::PlugInInfoA* src = nullptr;
        r = Guard([&] { return narrow(&src); });
        if (r == 0 && !CopyInfoRecord<apl::IEP_FormatInfoS, apl::IEP_FormatInfoSA>(src, info, CopyFormatA))
            r = kIeMissingEntry;
    } else {
        r = kIeMissingEntry;
    }
    if (r != 0) {
        FreeRecord(info);
        return r;
    }
    m_info.Publish(info);
    return 0;
}

void IE_PlugIn::FreeRecord(apl::PlugInInfo* info) {
    if (!info) return;
    delete[] static_cast<apl::IEP_FormatInfoS*>(info->m_formats);
    delete info;
}

bool IE_PlugIn::SameRecord(const apl::PlugInInfo& a, const apl::PlugInInfo& b) {
    return SameInfoHeader(a, b) && SameFlatRecords(static_cast<const apl::IEP_FormatInfoS*>(a.m_formats),
                                                   static_cast<const apl::IEP_FormatInfoS*>(b.m_formats),
                                                   a.m_formatCount);
}

void IE_PlugIn::FreeInfo() { m_info.Retire(); }

std::u16string IE_PlugIn::NameOfRecord(const void* record, bool wide) const {
    if (wide) return RecordName(static_cast<const apl::PlugInInfo*>(record)->m_name, 40);
    return RecordName(static_cast<const apl::PlugInInfoA*>(record)->m_name, 40);
}

const apl::IEP_FormatInfoS* IE_PlugIn::GetFormat(int index) const {
    const apl::PlugInInfo* info = m_info.Get();
    if (!info || index < 0 || index >= info->m_formatCount) return nullptr;
    return static_cast<const apl::IEP_FormatInfoS*>(info->m_formats) + index;
}

std::u16string IE_PlugIn::FormatShortName(int index) const {
    const apl::IEP_FormatInfoS* f = GetFormat(index);
    return f ? plugtext::FromFixed(f->m_shortName, 8) : std::u16string();
}

std::u16string IE_PlugIn::GetInfoText(int column, int capacity) const {
    if (column != 4 || m_includeLayered || capacity <= 0) return PlugIn::GetInfoText(column, capacity);
    // The layered format is left out of the list while it is switched off.
    std::u16string out;
    int remaining = capacity;
    for (int i = 0; i < GetFormatCount(); ++i) {
        const std::u16string shortName = FormatShortName(i);
        if (sys::EqualsNoCase(std::u16string_view(shortName), std::u16string_view(u"qelc"))) continue;
        std::u16string name = (out.empty() ? u"" : u" ") + shortName;
        if (static_cast<int>(name.size()) >= remaining) break;
        out += name;
        remaining -= static_cast<int>(name.size());
    }
    return sys::UpperCase(out);
}

std::int32_t IE_PlugIn::ImageEncode(const apl::EncodeTarget* target, const void* params,
                                    const apl::EncodeOptions* options, const apl::IEP_PageInfoW* page,
                                    const apl::EncodeProgress* progress) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    if (auto wide = As<apl::PfnImageEncodeW>(m_wideSlot[I(E::ImageEncode)]))
        return Guard([&] { return wide(target, params, options, page, progress); });
    auto narrow = As<apl::PfnImageEncodeA>(m_narrow[I(E::ImageEncode)]);
    if (!narrow) return kIeMissingEntry;
    return Guard([&] {
        NarrowTarget t(target);
        NarrowPage p(page);
        return narrow(target ? &t.target : nullptr, params, options, page ? &p.page : nullptr, progress);
    });
}

std::int32_t IE_PlugIn::ImageEncodeToBuffer(const apl::EncodeBufferTarget* target, const void* params,
                                            const apl::EncodeOptions* options, const apl::IEP_PageInfoW* page,
                                            const apl::EncodeProgress* progress) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    if (auto wide = As<apl::PfnImageEncodeToBufferW>(m_wideSlot[I(E::ImageEncodeToBuffer)]))
        return Guard([&] { return wide(target, params, options, page, progress); });
    auto narrow = As<apl::PfnImageEncodeToBufferA>(m_narrow[I(E::ImageEncodeToBuffer)]);
    if (!narrow) return kIeMissingEntry;
    return Guard([&] {
        NarrowBufferTarget t(target);
        NarrowPage p(page);
        return narrow(target ? &t.target : nullptr, params, options, page ? &p.page : nullptr, progress);
    });
}

std::int32_t IE_PlugIn::ImageEncodeStart(std::int32_t value, const apl::EncodeTarget* target,
                                         const apl::EncodeOptions* options, apl::EncodeHandle* handle) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    if (auto wide = As<apl::PfnImageEncodeStartW>(m_wideSlot[I(E::ImageEncodeStart)]))
        return Guard([&] { return wide(value, target, options, handle); });
    auto narrow = As<apl::PfnImageEncodeStartA>(m_narrow[I(E::ImageEncodeStart)]);
    if (!narrow) return kIeMissingEntry;
    return Guard([&] {
        NarrowTarget t(target);
        return narrow(value, target ? &t.target : nullptr, options, handle);
    });
}

std::int32_t IE_PlugIn::ImageEncodePage(apl::EncodeHandle handle, std::int32_t pageIndex, const void* params,
                                        const apl::IEP_PageInfoW* page, const apl::EncodeProgress* progress) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    if (auto wide = As<apl::PfnImageEncodePageW>(m_wideSlot[I(E::ImageEncodePage)]))
        return Guard([&] { return wide(handle, pageIndex, params, page, progress); });
    auto narrow = As<apl::PfnImageEncodePageA>(m_narrow[I(E::ImageEncodePage)]);
    if (!narrow) return kIeMissingEntry;
    return Guard([&] {
        NarrowPage p(page);
        return narrow(handle, pageIndex, params, page ? &p.page : nullptr, progress);
    });
}

std::int32_t IE_PlugIn::ImageEncodeFinish(apl::EncodeHandle handle, const apl::EncodeProgress* progress) {
    return CallWide<apl::PfnImageEncodeFinish>(I(E::ImageEncodeFinish), handle, progress);
}

std::int32_t IE_PlugIn::GetValidPixelFormats(std::uint32_t formatId, const void* params, std::int32_t* count,
                                             std::int32_t* formats) {
    return CallWide<apl::PfnGetValidPixelFormats>(I(E::GetValidPixelFormats), formatId, params, count, formats);
}

std::int32_t IE_PlugIn::GetDefaultEncodeParams(std::uint32_t formatId, std::int32_t* size, void* buffer) {
    return CallWide<apl::PfnGetDefaultEncodeParams>(I(E::GetDefaultEncodeParams), formatId, size, buffer);
}

std::int32_t IE_PlugIn::ShowEncodeParamsDialog(std::uint32_t formatId, void* params, apl::PlugInWindow owner) {
    return CallWide<apl::PfnShowEncodeParamsDialog>(I(E::ShowEncodeParamsDialog), formatId, params, owner);
}

std::int32_t IE_PlugIn::SetEncodingInfo(void* record) {
    return CallWide<apl::PfnSetEncodingInfo>(I(E::SetEncodingInfo), record);
}

std::int32_t IE_PlugIn::GetSupportedMetadata(std::uint32_t formatId, std::int32_t* count, const sys::GUID** kinds) {
    return CallWide<apl::PfnGetMetadataKinds>(I(E::GetSupportedMetadata), formatId, count, kinds);
}

std::int32_t IE_PlugIn::GetNativelySupportedMetadata(std::uint32_t formatId, std::int32_t* count,
                                                     const sys::GUID** kinds) {
    return CallWide<apl::PfnGetMetadataKinds>(I(E::GetNativelySupportedMetadata), formatId, count, kinds);
}

std::int32_t IE_PlugIn::SetMetadataList(const char16_t* path, std::int32_t mode, void* list, void* extra) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    if (auto wide = As<apl::PfnSetMetadataListW>(m_wideSlot[I(E::SetMetadataList)]))
        return Guard([&] { return wide(path, mode, list, extra); });
    auto narrow = As<apl::PfnSetMetadataListA>(m_narrow[I(E::SetMetadataList)]);
    if (!narrow) return kIeMissingEntry;
    return Guard([&] {
        const std::string narrowPath = plugtext::ToNarrow(path);
        return narrow(path ? narrowPath.c_str() : nullptr, mode, list, extra);
    });
}

bool IE_PlugIn::CanEncodePages(int formatIndex) const {
    const apl::IEP_FormatInfoS* f = GetFormat(formatIndex);
    return f && (f->m_formatFlags & apl::kEncoderMultiPage) && Present(I(E::ImageEncodeStart)) &&
           Present(I(E::ImageEncodePage)) && Present(I(E::ImageEncodeFinish));
}

bool IE_PlugIn::IsMetadataKindSupported(std::uint32_t formatId, const sys::GUID& kind) {
    std::int32_t count = 0;
    const sys::GUID* kinds = nullptr;
    if (GetSupportedMetadata(formatId, &count, &kinds) != 0 || !kinds || count <= 0 || count > kMaxKinds) return false;
    for (int i = 0; i < count; ++i)
        if (std::memcmp(&kinds[i], &kind, sizeof kind) == 0) return true;
    return false;
}

void IE_PlugIn::ToNarrowFormatInfo(const apl::IEP_FormatInfoS& wide, apl::IEP_FormatInfoSA* narrow) {
    narrow->m_formatFlags = wide.m_formatFlags;
    narrow->m_formatId = wide.m_formatId;
    plugtext::CopyFixed(narrow->m_description, 40, plugtext::ToNarrow(plugtext::FromFixed(wide.m_description, 40)));
    plugtext::CopyFixed(narrow->m_shortName, 8, plugtext::ToNarrow(plugtext::FromFixed(wide.m_shortName, 8)));
    plugtext::CopyFixed(narrow->m_extension, 8, plugtext::ToNarrow(plugtext::FromFixed(wide.m_extension, 8)));
    narrow->m_value2 = wide.m_value2;
}

// ---- metadata support ----------------------------------------------------------------------

namespace {

// Whether the raw decoder of the "CR2" format opens the file by its name alone.
bool OpensAsRaw(const std::string& path) {
    ID_PlugIn* raw = PlugInManager().FindDecoder(apl::FourCC("CR2"));
    if (!raw) return false;
    const std::u16string name = plugtext::ToWide(std::string_view(path));
    apl::ImageSourceDesc request{};
    request.name = name.c_str();
    apl::ImageHandle handle = nullptr;
    if (raw->OpenImage(&request, &handle) != 0) return false;
    raw->CloseImage(handle);
    return true;
}

}  // namespace

bool FindRawEncoderForFile(const std::string& path, int* formatIndex, IE_PlugIn** encoder) {
    if (!OpensAsRaw(path)) return false;
    int index = -1;
    IE_PlugIn* e = PlugInManager().FindEncoderForExtension("cr2", &index);
    if (formatIndex) *formatIndex = index;
    if (encoder) *encoder = e;
    return true;
}

std::int32_t QueryNativeMetadataSupport(const std::string& path, const sys::GUID* kinds, int count,
                                        std::int32_t* results, bool native, bool checkWritable,
                                        std::int32_t* isSpecial) {
    if (isSpecial) *isSpecial = 0;
    const std::string ext = plugtext::ExtensionOf(path);
    if (path.empty() || !kinds || !results || ext.empty()) return 0;
    CPlugInManager& manager = PlugInManager();
    int index = -1;
    IE_PlugIn* encoder = manager.FindEncoderForExtension(ext, &index);
    // A raw file with a TIFF extension is treated as raw.
    if (sys::LowerCase(ext).find("tif") != std::string::npos && OpensAsRaw(path))
        encoder = manager.FindEncoderForExtension("cr2", &index);
    const apl::IEP_FormatInfoS* format = encoder ? encoder->GetFormat(index) : nullptr;
    if (!format) return 0;
    if (isSpecial && (IsDngEncoderFile(encoder) || IsRawDecoderFile(encoder))) *isSpecial = 1;
    const std::uint32_t formatId = format->m_formatId;
    if (native) {
        std::int32_t n = 0;
        const sys::GUID* written = nullptr;
        if (encoder->GetNativelySupportedMetadata(formatId, &n, &written) != 0 || count <= 0) return 1;
        for (int i = 0; i < count; ++i) {
            results[i] = 0;
            for (int j = 0; written && j < n && j < kMaxKinds; ++j)
                if (std::memcmp(&written[j], &kinds[i], sizeof(sys::GUID)) == 0) results[i] = 1;
        }
    } else {
        for (int i = 0; i < count; ++i) results[i] = encoder->IsMetadataKindSupported(formatId, kinds[i]) ? 1 : 0;
    }
    bool any = false;
    for (int i = 0; i < count; ++i) any = any || results[i] != 0;
    if (!any || !checkWritable) return 1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) g_wait(100);
        switch (ProbeWritable(path)) {
            case Writable::Yes: return 1;
            case Writable::No: return 0;
            case Writable::Locked: break;
        }
    }
    return 0;
}

std::int32_t QueryStandardMetadataSupport(const std::string& path, bool native, std::int32_t* exif,
                                          std::int32_t* iptc, std::int32_t* xmp, std::int32_t* isSpecial,
                                          bool checkWritable) {
    static const sys::GUID kStandardKinds[3] = {MDK_EXIF, MDK_IPTC, MDK_XMP};
    std::int32_t results[3] = {0, 0, 0};
    const std::int32_t r = QueryNativeMetadataSupport(path, kStandardKinds, 3, results, native, checkWritable, isSpecial);
    if (exif) *exif = results[0];
    if (iptc) *iptc = results[1];
    if (xmp) *xmp = results[2];
    return r;
}

bool LacksNativeMetadataSupport(const std::string& path, std::int32_t* isSpecial) {
    std::int32_t exif = 0, iptc = 0;
    QueryStandardMetadataSupport(path, true, &exif, &iptc, nullptr, isSpecial, false);
    return !exif && !iptc;
}
