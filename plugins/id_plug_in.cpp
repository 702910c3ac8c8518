#include "plugins/id_plug_in.h"

#include <cstring>
#include <vector>

#include "plugins/format_records.h"
#include "plugins/host_info.h"
#include "plugins/plugin_guard.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_quarantine.h"
#include "plugins/plugin_text.h"

namespace {

constexpr int kMaxKinds = 4096;

int Index(apl::DecoderEntry e) { return static_cast<int>(e); }

template <class Fn>
Fn As(void* p) {
    return reinterpret_cast<Fn>(p);
}

void CopyFormat(const apl::FormatInfo& src, apl::IDP_FormatInfoS* dst) { CopyFormatRecord(src, &dst->m_format); }
void CopyFormatA(const apl::FormatInfoA& src, apl::IDP_FormatInfoS* dst) { ConvertFormatRecord(src, &dst->m_format); }

}  // namespace

ID_PlugIn::ID_PlugIn() = default;

ID_PlugIn::~ID_PlugIn() {
    if (m_module) {
        if (auto fn = As<apl::PfnFree>(m_wideSlot[Index(Entry::Free)]); fn && IsEnabled())
            Guard(nullptr, kIdFault, [&] { return fn(); });
    }
    PlugIn::Unload();
    FreeInfo();
}

bool ID_PlugIn::Present(Entry e) const {
    return m_narrow[Index(e)] != nullptr || m_wideSlot[Index(e)] != nullptr;
}

bool ID_PlugIn::HasRequiredEntryPoints() const {
    for (Entry e : apl::kDecoderRequired)
        if (!Present(e)) return false;
    return true;
}

void ID_PlugIn::ClearEntryPoints() {
    std::memset(m_narrow, 0, sizeof m_narrow);
    std::memset(m_wideSlot, 0, sizeof m_wideSlot);
    m_wide = false;
}

void ID_PlugIn::ResolveEntryPoints() {
    const int count = static_cast<int>(Entry::Count);
    for (int i = 0; i < count; ++i) {
        const apl::EntryNames& names = apl::kDecoderEntryNames[i];
        m_narrow[i] = Symbol(names.narrow);
        m_wideSlot[i] = Symbol(names.wide);
    }
    for (int i = 0; i < count; ++i)
        if (!m_wideSlot[i]) m_wideSlot[i] = Symbol(apl::kDecoderEntryNames[i].unprefixed);
    m_wide = m_wideSlot[Index(Entry::Init)] && m_wideSlot[Index(Entry::GetPlugInInfo)] &&
             m_wideSlot[Index(Entry::OpenImage)] && m_wideSlot[Index(Entry::GetPageInfo)];
}

template <class F>
std::int32_t ID_PlugIn::Guard(apl::ImageHandle image, std::int32_t fault, F&& call) {
    std::int32_t result = 0;
    const bool ok = plugguard::MaybeGuarded(PlugInManager().handleExceptions != 0, [&] { result = call(); });
    if (!ok) {
        // A file cut short while mapped is nobody's fault: fail the call only.
        if (!plugguard::LastFaultWasVanishedSource()) ReportPlugInFault(this, image);
        return fault;
    }
    return result;
}

template <class Fn, class... Args>
std::int32_t ID_PlugIn::CallWide(Entry entry, apl::ImageHandle faultImage, Args... args) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    auto fn = As<Fn>(m_wideSlot[Index(entry)]);
    if (!fn) return kIdMissingEntry;
    return Guard(faultImage, kIdFault, [&] { return fn(args...); });
}

std::int32_t ID_PlugIn::Ready() {
    if (!IsEnabled()) return kIdUnavailable;
    if (!IsLoaded() && Load() != kLoadStatusOk) return kIdUnavailable;
    return 0;
}

std::int32_t ID_PlugIn::Load() {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    if (const std::int32_t s = LoadLibraryStep(); s != kLoadStatusOk) return s;
    const auto fail = [this](std::int32_t status) {
        ClearEntryPoints();
        FreeLibrary();
        return status;
    };
    if (!HasRequiredEntryPoints()) {
        ResolveEntryPoints();
        if (!HasRequiredEntryPoints()) return fail(kLoadStatusMissingEntries);
        std::int32_t r;
        if (auto initW = As<apl::PfnInitW>(m_wideSlot[Index(Entry::Init)])) {
            const apl::HostInfo* host = &PlugInManager().hostInfo;
            r = Guard(nullptr, kIdFault, [&] { return initW(host); });
        } else {
            auto initA = As<apl::PfnInitA>(m_narrow[Index(Entry::Init)]);
            apl::HostInfoA hostA;
            BuildHostInfoA(PlugInManager().hostInfo, &hostA);
            r = Guard(nullptr, kIdFault, [&] { return initA(&hostA); });
        }
        // A fault may have unloaded us through the fault handling.
        if (r != 0 || !m_module) return fail(kLoadStatusInitFailed);
        std::uint16_t add = kPlugInDescribed;
        if (Present(Entry::ShowPlugInDialog)) add |= kPlugInHasDialog;
        if (Present(Entry::Help)) add |= kPlugInHasHelp;
        m_flags.fetch_or(add);
        // The record is read anew from the started plug-in below.
    } else if (m_info.Get()) {
        m_loaded = 1;
        return kLoadStatusOk;
    }
    apl::PlugInInfo* info = nullptr;
    const std::int32_t described = Describe(&info);
    m_info.Publish(info);
    if (described != 0 || !m_module) return fail(kLoadStatusNoInfo);
    m_loaded = 1;
    return kLoadStatusOk;
}

// Whether two host records describe the plug-in alike.
bool ID_PlugIn::SameRecord(const apl::PlugInInfo& a, const apl::PlugInInfo& b) {
    if (!SameInfoHeader(a, b)) return false;
    const auto* fa = static_cast<const apl::IDP_FormatInfoS*>(a.m_formats);
    const auto* fb = static_cast<const apl::IDP_FormatInfoS*>(b.m_formats);
    for (int i = 0; i < a.m_formatCount; ++i) {
        if (!SameFormatRecord(fa[i].m_format, fb[i].m_format) ||
            fa[i].m_metadataKindCount != fb[i].m_metadataKindCount ||
            !SameFlatRecords(fa[i].m_metadataKinds, fb[i].m_metadataKinds, fa[i].m_metadataKindCount))
            return false;
    }
    return true;
}

std::int32_t ID_PlugIn::Describe(apl::PlugInInfo** out) {
    *out = nullptr;
    std::int32_t r;
    auto* info = new apl::PlugInInfo{};
    if (auto wide = As<apl::PfnGetPlugInInfoW>(m_wideSlot[Index(Entry::GetPlugInInfo)])) {
        const apl::PlugInInfo* src = nullptr;
        r = Guard(nullptr, kIdFault, [&] { return wide(&src); });
        if (r == 0 && !CopyInfoRecord<apl::IDP_FormatInfoS, apl::FormatInfo>(src, info, CopyFormat)) r = kIdMissingEntry;
    } else if (auto narrow = As<apl::PfnGetPlugInInfoA>(m_narrow[Index(Entry::GetPlugInInfo)])) {
        const apl::PlugInInfoA* src = nullptr;
        r = Guard(nullptr, kIdFault, [&] { return narrow(&src); });
        if (r == 0 && !CopyInfoRecord<apl::IDP_FormatInfoS, apl::FormatInfoA>(src, info, CopyFormatA)) r = kIdMissingEntry;
    } else {
        r = kIdMissingEntry;
    }
    if (r != 0) {
        FreeRecord(info);
        return r;
    }
    *out = info;
    // The metadata kinds of every format, while no call fails.
    if (auto kinds = As<apl::PfnGetSupportedMetadata>(m_wideSlot[Index(Entry::GetSupportedMetadata)])) {
        auto* formats = static_cast<apl::IDP_FormatInfoS*>(info->m_formats);
        for (int i = 0; i < info->m_formatCount; ++i) {
            std::int32_t count = 0;
            const sys::GUID* array = nullptr;
            const std::uint32_t id = formats[i].m_format.m_formatId;
            r = Guard(nullptr, kIdFault, [&] { return kinds(id, &count, &array); });
            if (r != 0) return r;  // the record is kept as far as it got
            if (count > 0 && count <= kMaxKinds && array) {
                formats[i].m_metadataKinds = new sys::GUID[static_cast<std::size_t>(count)];
                std::memcpy(formats[i].m_metadataKinds, array, sizeof(sys::GUID) * static_cast<std::size_t>(count));
                formats[i].m_metadataKindCount = count;
            }
        }
    }
    return 0;
}

void ID_PlugIn::FreeRecord(apl::PlugInInfo* info) {
    if (!info) return;
    auto* formats = static_cast<apl::IDP_FormatInfoS*>(info->m_formats);
    for (int i = 0; formats && i < info->m_formatCount; ++i) {
        FreeFormatRecord(&formats[i].m_format);
        delete[] formats[i].m_metadataKinds;
    }
    delete[] formats;
    delete info;
}

void ID_PlugIn::FreeInfo() { m_info.Retire(); }

void ID_PlugIn::Unload() {
    if (m_module && IsEnabled()) {
        if (auto fn = As<apl::PfnFree>(m_wideSlot[Index(Entry::Free)]))
            Guard(nullptr, kIdFault, [&] { return fn(); });
    }
    PlugIn::Unload();
}

const apl::IDP_FormatInfoS* ID_PlugIn::GetFormat(int index) const {
    const apl::PlugInInfo* info = m_info.Get();
    if (!info || index < 0 || index >= info->m_formatCount) return nullptr;
    return static_cast<const apl::IDP_FormatInfoS*>(info->m_formats) + index;
}

std::u16string ID_PlugIn::FormatShortName(int index) const {
    const apl::IDP_FormatInfoS* f = GetFormat(index);
    return f ? plugtext::FromFixed(f->m_format.m_shortName, 8) : std::u16string();
}

std::u16string ID_PlugIn::GetPlugInName() {
    if (const apl::PlugInInfo* info = m_info.Get()) return plugtext::FromFixed(info->m_name, 40);
    if (Ready() != 0) return {};
    // The plug-in's record is read inside the guard into plain arrays; the
    // host's strings are made from them afterwards, outside the frames a
    // fault would leave without unwinding.
    if (auto wide = As<apl::PfnGetPlugInInfoW>(m_wideSlot[Index(Entry::GetPlugInInfo)])) {
        char16_t fixed[40] = {};
        const std::int32_t r = Guard(nullptr, kIdFault, [&] {
            const apl::PlugInInfo* p = nullptr;
            const std::int32_t got = wide(&p);
            if (got == 0 && p) std::memcpy(fixed, p->m_name, sizeof fixed);
            return got;
        });
        return r == 0 ? plugtext::FromFixed(fixed, 40) : std::u16string();
    }
    if (auto narrow = As<apl::PfnGetPlugInInfoA>(m_narrow[Index(Entry::GetPlugInInfo)])) {
        char fixed[40] = {};
        const std::int32_t r = Guard(nullptr, kIdFault, [&] {
            const apl::PlugInInfoA* p = nullptr;
            const std::int32_t got = narrow(&p);
            if (got == 0 && p) std::memcpy(fixed, p->m_name, sizeof fixed);
            return got;
        });
        return r == 0 ? plugtext::ToWide(plugtext::FromFixed(fixed, 40)) : std::u16string();
    }
    return {};
}

std::int32_t ID_PlugIn::CallErrorHandler(std::int32_t quiet) {
    auto fn = As<apl::PfnErrorHandler>(m_wideSlot[Index(Entry::ErrorHandler)]);
    if (!fn) return -1;
    apl::ErrorHandlerRequest request{quiet};
    std::int32_t reaction = 0;
    if (!plugguard::Guarded([&] { reaction = fn(&request); })) reaction |= 1;
    return reaction;
}

std::int32_t ID_PlugIn::ShowPlugInDialog(apl::PlugInWindow owner) {
    if (!m_wideSlot[Index(Entry::ShowPlugInDialog)] && IsEnabled()) Load();
    return CallWide<apl::PfnShowPlugInDialog>(Entry::ShowPlugInDialog, nullptr, owner);
}

std::int32_t ID_PlugIn::Help(apl::PlugInWindow owner, std::int32_t a, std::int32_t b) {
    if (!m_wideSlot[Index(Entry::Help)] && IsEnabled()) Load();
    return CallWide<apl::PfnHelp>(Entry::Help, nullptr, owner, a, b);
}

std::int32_t ID_PlugIn::OpenImage(const apl::ImageSourceDesc* source, apl::ImageHandle* image) {
    const std::u16string name = source && source->name ? std::u16string(source->name) : std::u16string();
    const std::string path = plugtext::ToNarrow(std::u16string_view(name));
    if (path.find('/') != std::string::npos && PlugInQuarantineList().IsQuarantined(path))
        return kIdQuarantined;
    if (const std::int32_t r = Ready(); r != 0) return r;
    std::int32_t result = 0;
    bool ok = true;
    const bool guard = PlugInManager().handleExceptions != 0;
    if (auto wide = As<apl::PfnOpenImageW>(m_wideSlot[Index(Entry::OpenImage)])) {
        ok = plugguard::MaybeGuarded(guard, [&] { result = wide(source, image); });
    } else if (auto narrow = As<apl::PfnOpenImageA>(m_narrow[Index(Entry::OpenImage)])) {
        apl::ImageSourceDescA a{};
        if (source) {
            a.flags = source->flags;
            a.data = source->data;
            a.size = source->size;
            a.ensureBytes = source->ensureBytes;
            a.context = source->context;
        }
        char* narrowName = plugtext::DupNarrowFromWide(source ? source->name : nullptr);
        a.name = narrowName;
        ok = plugguard::MaybeGuarded(guard, [&] { result = narrow(&a, image); });
        plugtext::FreeText(narrowName);
    } else {
        return kIdMissingEntry;
    }
    if (!ok) {
        if (!plugguard::LastFaultWasVanishedSource()) ReportPlugInFaultForFile(this, path);
        return kIdOpenFault;
    }
    if (result == 0 && image) PlugInQuarantineList().RememberOpenImage(*image, path);
    return result;
}

std::int32_t ID_PlugIn::CloseImage(apl::ImageHandle image) {
    std::int32_t r = Ready();
    if (r == 0) {
        auto fn = As<apl::PfnCloseImage>(m_wideSlot[Index(Entry::CloseImage)]);
        r = fn ? Guard(image, kIdFault, [&] { return fn(image); }) : kIdMissingEntry;
    }
    PlugInQuarantineList().ForgetOpenImage(image);
    return r;
}

std::int32_t ID_PlugIn::GetImageInfo(apl::ImageHandle image, apl::ImageInfo* info) {
    return CallWide<apl::PfnGetImageInfo>(Entry::GetImageInfo, image, image, info);
}

std::int32_t ID_PlugIn::GetPageInfo(apl::ImageHandle image, std::int32_t page, apl::PageInfo* info) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    if (auto wide = As<apl::PfnGetPageInfoW>(m_wideSlot[Index(Entry::GetPageInfo)]))
        return Guard(image, kIdFault, [&] { return wide(image, page, info); });
    auto narrow = As<apl::PfnGetPageInfoA>(m_narrow[Index(Entry::GetPageInfo)]);
    if (!narrow) return kIdMissingEntry;
    apl::PageInfoA a{};
    a.flags = info->flags;
    const std::int32_t r = Guard(image, kIdFault, [&] { return narrow(image, page, &a); });
    if (r == kIdFault && !IsEnabled()) return r;
    info->flags = a.flags;
    info->width = a.width;
    info->height = a.height;
    info->bitsPerSample = a.bitsPerSample;
    info->samplesPerPixel = a.samplesPerPixel;
    info->frameDelay = a.frameDelay;
    plugtext::CopyFixed(info->pageText, 32, plugtext::ToWide(plugtext::FromFixed(a.pageText, 32)));
    if (a.flags & apl::kPageExtra64)
        info->extraValue = a.extraValue;
    else if (a.flags & apl::kPageExtra32)
        std::memcpy(&info->extraValue, &a.extraValue, 4);
    if (a.flags & apl::kPageKinds) {
        info->metadataKindCount = a.metadataKindCount;
        if (a.metadataKindCount > 0 && a.metadataKindCount <= kMaxKinds && a.metadataKinds) {
            const std::size_t bytes = 16u * static_cast<std::size_t>(a.metadataKindCount);
            info->metadataKinds = apl::AllocBlock(bytes);
            if (info->metadataKinds) std::memcpy(info->metadataKinds, a.metadataKinds, bytes);
        }
    }
    return r;
}

std::int32_t ID_PlugIn::IsAutoRotated(apl::ImageHandle image) {
    // Tested before anything else, even while the plug-in is disabled.
    auto fn = As<apl::PfnIsAutoRotated>(m_wideSlot[Index(Entry::IsAutoRotated)]);
    if (!fn) return kIdMissingRotateEntry;
    if (const std::int32_t r = Ready(); r != 0) return r;
    return Guard(image, kIdFault, [&] { return fn(image); });
}

std::int32_t ID_PlugIn::GetRAWRotateInfo(apl::ImageHandle image, void* a, void* b) {
    // Tested before anything else, even while the plug-in is disabled.
    auto fn = As<apl::PfnGetRAWRotateInfo>(m_wideSlot[Index(Entry::GetRAWRotateInfo)]);
    if (!fn) return kIdMissingRotateEntry;
    if (const std::int32_t r = Ready(); r != 0) return r;
    return Guard(image, kIdFault, [&] { return fn(image, a, b); });
}

std::int32_t ID_PlugIn::PageDecode(apl::ImageHandle image, const apl::DecodeRequest* request,
                                   apl::DecodeResult* result) {
    return CallWide<apl::PfnPageDecode>(Entry::PageDecode, image, image, request, result);
}

std::int32_t ID_PlugIn::PageDecodeStart(apl::ImageHandle image, const apl::DecodeRequest* request,
                                        apl::DecodeInfo* info) {
    return CallWide<apl::PfnPageDecodeStart>(Entry::PageDecodeStart, image, image, request, info);
}

std::int32_t ID_PlugIn::PageDecodeStep(apl::ImageHandle image, apl::DecodeStep* step) {
    return CallWide<apl::PfnPageDecodeStep>(Entry::PageDecodeStep, image, image, step);
}

std::int32_t ID_PlugIn::PageDecodeStop(apl::ImageHandle image) {
    return CallWide<apl::PfnPageDecodeStop>(Entry::PageDecodeStop, image, image);
}

std::int32_t ID_PlugIn::GetColorProfile(apl::ImageHandle image, const apl::ColorProfileRequest* request) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    auto wide = As<apl::PfnGetColorProfileW>(m_wideSlot[Index(Entry::GetColorProfile)]);
    auto narrow = As<apl::PfnGetColorProfileA>(m_narrow[Index(Entry::GetColorProfile)]);
    if (!wide && !narrow) return kIdMissingEntry;
    // What the host owns is made before the guarded call: a fault leaves the
    // call's frames without unwinding them.
    const std::string path = wide ? std::string() : plugtext::ToNarrow(request->path);
    apl::ColorProfileRequestA a{};
    a.value0 = request->value0;
    a.value1 = request->value1;
    a.path = path.c_str();
    return Guard(image, kIdOpenFault, [&] { return wide ? wide(image, request) : narrow(image, &a); });
}

std::int32_t ID_PlugIn::GetMetadataList(apl::ImageHandle image, std::int32_t page, std::int32_t value,
                                        std::int64_t value64, void* list) {
    return CallWide<apl::PfnGetMetadataList>(Entry::GetMetadataList, nullptr, image, page, value, value64, list);
}

std::int32_t ID_PlugIn::GetErrorText(std::int32_t code, char16_t* buffer, std::int32_t capacity) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    if (!buffer || capacity <= 0) return kIdMissingEntry;
    if (auto wide = As<apl::PfnGetErrorW>(m_wideSlot[Index(Entry::GetError)]))
        return Guard(nullptr, kIdFault, [&] { return wide(code, buffer, capacity); });
    auto narrow = As<apl::PfnGetErrorA>(m_narrow[Index(Entry::GetError)]);
    if (!narrow) return kIdMissingEntry;
    std::vector<char> text(static_cast<std::size_t>(capacity), '\0');
    const std::int32_t r = Guard(nullptr, kIdFault, [&] { return narrow(code, text.data(), capacity); });
    text.back() = '\0';
    plugtext::CopyFixed(buffer, static_cast<std::size_t>(capacity), plugtext::ToWide(text.data()));
    return r;
}

void ID_PlugIn::FreePageInfo(apl::PageInfo* info) {
    if (!info) return;
    apl::FreeBlock(info->metadataKinds);
    info->metadataKinds = nullptr;
}

std::int32_t ID_PlugIn::CreateView(void* arg) {
    return CallWide<apl::PfnCreateView>(Entry::CreateView, nullptr, arg);
}

std::int32_t ID_PlugIn::PreTranslateMessage(std::intptr_t view, void* message) {
    return CallWide<apl::PfnPreTranslateMessage>(Entry::PreTranslateMessage, nullptr, view, message);
}

std::int32_t ID_PlugIn::GetPluginSettings(std::int32_t* token, void** settings) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    auto fn = As<apl::PfnGetPluginSettings>(m_wideSlot[Index(Entry::GetPluginSettings)]);
    if (!fn) return kIdMissingEntry;
    if (token) *token = -1;
    return Guard(nullptr, kIdFault, [&] { return fn(token, settings); });
}

std::int32_t ID_PlugIn::ReturnPluginSettings(std::int32_t token, void* settings) {
    return CallWide<apl::PfnReturnPluginSettings>(Entry::ReturnPluginSettings, nullptr, token, settings);
}
