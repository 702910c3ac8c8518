#include "plugins/dc_plug_in.h"

#include <cstddef>
#include <cstring>

#include "platform/system/registry.h"
#include "plugins/format_records.h"
#include "plugins/plugin_icons.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_text.h"

namespace {

using D = apl::CameraEntry;
using F = apl::FilterEntry;
constexpr int I(D e) { return static_cast<int>(e); }
constexpr int I(F e) { return static_cast<int>(e); }
constexpr int kMaxRecords = 4096;
constexpr std::uint16_t kCacheVersion = 100;

// Columns 0, 2 and 3 only.
std::u16string NameColumnsOnly(const PlugIn& p, int column, int capacity) {
    if (column != 0 && column != 2 && column != 3) return {};
    return p.PlugIn::GetInfoText(column, capacity);
}

// The camera cache value: blocks of a uint16 byte count and the bytes.
class BlockWriter {
public:
    BlockWriter() { m_bytes.reserve(1024); }
    void Add(const void* data, std::size_t size) {
        const auto count = static_cast<std::uint16_t>(size);
        const std::size_t need = m_bytes.size() + 2 + size;
        if (need > m_bytes.capacity()) m_bytes.reserve(std::max(need, m_bytes.capacity() * 2));
        m_bytes.push_back(static_cast<std::uint8_t>(count & 0xFF));
        m_bytes.push_back(static_cast<std::uint8_t>(count >> 8));
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

class BlockReader {
public:
    explicit BlockReader(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
    // Copies the smaller of the block's count and `size` and skips the whole block.
    bool Read(void* out, std::size_t size) {
        if (m_at + 2 > m_bytes.size()) return false;
        const std::size_t count = m_bytes[m_at] | (std::size_t{m_bytes[m_at + 1]} << 8);
        m_at += 2;
        if (m_bytes.size() - m_at < count) return false;
        std::memcpy(out, m_bytes.data() + m_at, std::min(count, size));
        m_at += count;
        return true;
    }

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::size_t m_at = 0;
};

#pragma pack(push, 1)
struct CacheHeader {
    std::uint16_t priority;
    std::uint16_t flags;
    std::uint32_t fileSize;
    sys::FILETIME fileTime;
    std::uint16_t version;
};
#pragma pack(pop)
static_assert(sizeof(CacheHeader) == 18);
constexpr std::size_t kInfoBlock = offsetof(apl::DCP_PlugInInfo, m_cameras);

}  // namespace

// ---- cameras -------------------------------------------------------------------------------------

DC_PlugIn::DC_PlugIn()
    : TablePlugIn(apl::kCameraEntryNames, I(D::Count), Codes{kDcUnavailable, kDcMissingEntry, kDcUnavailable},
                  Common{I(D::Init), I(D::Free), I(D::GetPlugInInfo), I(D::GetError), I(D::ShowPlugInDialog),
                         I(D::Help), I(D::ErrorHandler)}) {}

DC_PlugIn::~DC_PlugIn() { Destroy(); }

bool DC_PlugIn::RequiredPresent() const {
    for (D e : {D::Init, D::GetPlugInInfo, D::Connect, D::Disconnect, D::GetDirInfo, D::FreeDirInfo, D::FreeFileInfo,
                D::GetFileInfo, D::GetFile})
        if (!Present(I(e))) return false;
    return true;
}

bool DC_PlugIn::WideNote() const { return m_wideSlot[I(D::Init)] && m_wideSlot[I(D::GetPlugInInfo)]; }

std::int32_t DC_PlugIn::Start() {
    // Cameras are started through "DCP_Init" alone, with the wide record.
    auto init = reinterpret_cast<apl::PfnCameraInit>(m_narrow[I(D::Init)]);
    if (!init) return kDcMissingEntry;
    const apl::HostInfo* host = &PlugInManager().hostInfo;
    return Guard([&] { return init(host); });
}

std::int32_t DC_PlugIn::Describe() {
    auto fn = reinterpret_cast<apl::PfnCameraGetPlugInInfo>(m_narrow[I(D::GetPlugInInfo)]);
    if (!fn) return kDcMissingEntry;
    const apl::DCP_PlugInInfo* src = nullptr;
    std::int32_t r = Guard([&] { return fn(&src); });
    if (r != 0) return r;
    if (!src || src->m_cameraCount > kMaxRecords || (src->m_cameraCount > 0 && !src->m_cameras)) return kDcMissingEntry;
    auto* info = new apl::DCP_PlugInInfo{};
    std::memcpy(info, src, kInfoBlock);
    info->m_name[39] = '\0';
    const int n = src->m_cameraCount > 0 ? src->m_cameraCount : 0;
    info->m_cameraCount = n;
    if (n > 0) {
        info->m_cameras = new apl::DCP_CameraInfo[static_cast<std::size_t>(n)]{};
        for (int i = 0; i < n; ++i) {
            std::memcpy(&info->m_cameras[i], &src->m_cameras[i], 48);
            info->m_cameras[i].m_value48 = src->m_cameras[i].m_value48;
            info->m_cameras[i].m_name[39] = '\0';
        }
    }
    m_info.Publish(info);
    return 0;
}

void DC_PlugIn::FreeRecord(apl::DCP_PlugInInfo* info) {
    if (!info) return;
    delete[] info->m_cameras;
    delete info;
}

bool DC_PlugIn::SameRecord(const apl::DCP_PlugInInfo& a, const apl::DCP_PlugInInfo& b) {
    return std::memcmp(&a, &b, kInfoBlock) == 0 && SameFlatRecords(a.m_cameras, b.m_cameras, a.m_cameraCount);
}

void DC_PlugIn::FreeInfo() { m_info.Retire(); }

std::u16string DC_PlugIn::InfoName() const {
    const apl::DCP_PlugInInfo* info = m_info.Get();
    return info ? RecordName(info->m_name, 40) : u"";
}

std::u16string DC_PlugIn::NameOfRecord(const void* record, bool wide) const {
    if (wide) return RecordName(static_cast<const apl::DCP_PlugInInfoW*>(record)->m_name, 40);
    return RecordName(static_cast<const apl::DCP_PlugInInfo*>(record)->m_name, 40);
}

std::u16string DC_PlugIn::GetInfoText(int column, int capacity) const { return NameColumnsOnly(*this, column, capacity); }

const apl::DCP_CameraInfo* DC_PlugIn::GetCamera(int index) const {
    const apl::DCP_PlugInInfo* info = m_info.Get();
    if (!info || index < 0 || index >= info->m_cameraCount) return nullptr;
    return &info->m_cameras[index];
}

std::int32_t DC_PlugIn::ShowPlugInDialog(apl::PlugInWindow owner) {
    if (!m_wideSlot[I(D::ShowPlugInDialog)] && IsEnabled()) Load();
    return CallWide<apl::PfnCameraDialog>(I(D::ShowPlugInDialog), owner, -1);
}

std::int32_t DC_PlugIn::SaveInfoToCache(sys::HANDLE key) {
    BlockWriter out;
    const CacheHeader header{m_priority, m_flags.load(), m_fileSize, m_fileTime, kCacheVersion};
    out.Add(&header, sizeof header);
    const apl::DCP_PlugInInfo* info = m_info.Get();
    if (info && (m_flags.load() & kPlugInDescribed)) {
        out.Add(info, kInfoBlock);
        for (int i = 0; i < info->m_cameraCount; ++i) out.Add(&info->m_cameras[i], sizeof(apl::DCP_CameraInfo));
    }
    const auto& bytes = out.Bytes();
    return sys::RegSetValueEx(static_cast<sys::HKEY>(key), m_path.c_str(), 0, sys::REG_BINARY, bytes.data(),
                              static_cast<sys::DWORD>(bytes.size())) == sys::ERROR_SUCCESS
               ? 1
               : 0;
}

std::int32_t DC_PlugIn::LoadInfoFromCache(sys::HANDLE key) {
    const auto hkey = static_cast<sys::HKEY>(key);
    sys::DWORD size = 0, type = 0;
    if (!hkey || sys::RegQueryValueEx(hkey, m_path.c_str(), nullptr, &type, nullptr, &size) != sys::ERROR_SUCCESS)
        return 0;
    std::vector<std::uint8_t> bytes(size);
    if (size && sys::RegQueryValueEx(hkey, m_path.c_str(), nullptr, &type, bytes.data(), &size) != sys::ERROR_SUCCESS)
        return 0;
    bytes.resize(size);
    BlockReader in(bytes);
    CacheHeader header{};
    if (!in.Read(&header, sizeof header)) return 0;
    m_priority = header.priority;
    if (header.fileSize != m_fileSize || header.fileTime.dwLowDateTime != m_fileTime.dwLowDateTime ||
        header.fileTime.dwHighDateTime != m_fileTime.dwHighDateTime || header.version < kCacheVersion)
        return 0;
    m_flags.store(header.flags);
    if (!(header.flags & kPlugInDescribed)) {
        FreeInfo();
        return 1;
    }
    // Read whole before it is published.
    auto* info = new apl::DCP_PlugInInfo{};  // the block read leaves m_cameras null
    bool complete = in.Read(info, kInfoBlock) && info->m_cameraCount >= 0 && info->m_cameraCount <= kMaxRecords;
    if (complete) {
        info->m_name[39] = '\0';
        if (info->m_cameraCount > 0) {
            info->m_cameras = new apl::DCP_CameraInfo[static_cast<std::size_t>(info->m_cameraCount)]{};
            for (int i = 0; complete && i < info->m_cameraCount; ++i) {
                complete = in.Read(&info->m_cameras[i], sizeof(apl::DCP_CameraInfo));
                info->m_cameras[i].m_name[39] = '\0';
            }
        }
    }
    if (!complete) {
        FreeRecord(info);
        FreeInfo();
        return 0;
    }
    m_info.Publish(info);
    return 1;
}

// ---- filters ---------------------------------------------------------------------------------------

IF_PlugIn::IF_PlugIn()
    : TablePlugIn(apl::kFilterEntryNames, I(F::Count), Codes{kIfUnavailable, kIfMissingEntry, kIfUnavailable},
                  Common{I(F::Init), I(F::Free), I(F::GetPlugInInfo), -1, I(F::ShowPlugInDialog), I(F::Help),
                         I(F::ErrorHandler)}) {}

IF_PlugIn::~IF_PlugIn() { Destroy(); }

bool IF_PlugIn::RequiredPresent() const {
    if (!Present(I(F::Init)) || !Present(I(F::GetPlugInInfo))) return false;
    return Present(I(F::RunFilter)) || (Present(I(F::RunMenuFilter)) && Present(I(F::RunMenuFilterAction)) &&
                                        Present(I(F::FreeAllocatedParams)));
}

namespace {

template <class T, class Copy>
T* CopyArray(const T* src, std::int32_t count, Copy copy) {
    if (!src || count <= 0 || count > kMaxRecords) return nullptr;
    auto* out = new T[static_cast<std::size_t>(count)]{};
    for (int i = 0; i < count; ++i) copy(src[i], &out[i]);
    return out;
}

void CopyLabel(char16_t (&dst)[256], const char16_t (&src)[256]) { plugtext::CopyFixed(dst, 256, RecordName(src, 256)); }

void CopyFilterParams(const apl::IFP_FilterParams& s, apl::IFP_FilterParams* d) {
    d->value0 = s.value0;
    d->value4 = s.value4;
    d->layoutType = s.layoutType;
    d->sliders = CopyArray(s.sliders, s.sliderCount, [](const apl::IFP_SliderParam& a, apl::IFP_SliderParam* b) {
        CopyLabel(b->label, a.label);
        b->paramId = a.paramId;
        b->minimum = a.minimum;
        b->maximum = a.maximum;
        b->defaultValue = a.defaultValue;
        b->value528 = a.value528;
        b->value536 = a.value536;
    });
    d->sliderCount = d->sliders ? s.sliderCount : 0;
    d->values = CopyArray(s.values, s.valueCount, [](const apl::IFP_ValueParam& a, apl::IFP_ValueParam* b) {
        CopyLabel(b->label, a.label);
        b->paramId = a.paramId;
        b->value = a.value;
    });
    d->valueCount = d->values ? s.valueCount : 0;
    d->texts = CopyArray(s.texts, s.textCount, [](const apl::IFP_TextParam& a, apl::IFP_TextParam* b) {
        CopyLabel(b->label, a.label);
        b->paramId = a.paramId;
        b->value516 = a.value516;
        b->value520 = a.value520;
        CopyLabel(b->text, a.text);
        b->value1036 = a.value1036;
    });
    d->textCount = d->texts ? s.textCount : 0;
    d->groups = CopyArray(s.groups, s.groupCount, [](const apl::IFP_GroupParam& a, apl::IFP_GroupParam* b) {
        CopyLabel(b->label, a.label);
        b->value512 = a.value512;
        b->value516 = a.value516;
        b->items = CopyArray(a.items, a.itemCount, [](const apl::IFP_GroupItem& x, apl::IFP_GroupItem* y) {
            CopyLabel(y->text, x.text);
            y->value512 = x.value512;
            y->value516 = x.value516;
        });
        b->itemCount = b->items ? a.itemCount : 0;
    });
    d->groupCount = d->groups ? s.groupCount : 0;
}

void FreeFilterParams(apl::IFP_FilterParams* p) {
    delete[] p->sliders;
    delete[] p->values;
    delete[] p->texts;
    for (int i = 0; p->groups && i < p->groupCount; ++i) delete[] p->groups[i].items;
    delete[] p->groups;
    *p = apl::IFP_FilterParams{};
}

bool SameFilterParams(const apl::IFP_FilterParams& a, const apl::IFP_FilterParams& b) {
    if (a.value0 != b.value0 || a.value4 != b.value4 || a.layoutType != b.layoutType ||
        a.sliderCount != b.sliderCount || a.valueCount != b.valueCount || a.textCount != b.textCount ||
        a.groupCount != b.groupCount || !SameFlatRecords(a.sliders, b.sliders, a.sliderCount) ||
        !SameFlatRecords(a.values, b.values, a.valueCount) || !SameFlatRecords(a.texts, b.texts, a.textCount))
        return false;
    for (int i = 0; i < a.groupCount; ++i)
        if (std::memcmp(&a.groups[i], &b.groups[i], offsetof(apl::IFP_GroupParam, items)) != 0 ||
            !SameFlatRecords(a.groups[i].items, b.groups[i].items, a.groups[i].itemCount))
            return false;
    return true;
}

}  // namespace

std::int32_t IF_PlugIn::Describe() {
    auto fn = reinterpret_cast<apl::PfnFilterGetPlugInInfo>(m_wideSlot[I(F::GetPlugInInfo)]);
    if (!fn) return 0;
    const apl::IFP_PlugInInfo* src = nullptr;
    std::int32_t r = Guard([&] { return fn(&src); });
    if (r != 0) return r;
    if (!src || src->filterCount > kMaxRecords || (src->filterCount > 0 && !src->filters)) return kIfMissingEntry;
    auto* info = new apl::IFP_PlugInInfo{};
    info->value0 = src->value0;
    info->id = src->id;
    info->value20 = src->value20;
    plugtext::CopyFixed(info->name, 40, RecordName(src->name, 40));
    info->iconIndex = src->iconIndex;
    info->filters = CopyArray(src->filters, src->filterCount, [](const apl::IFP_FilterEntry& a, apl::IFP_FilterEntry* b) {
        b->value0 = a.value0;
        b->filterId = a.filterId;
        plugtext::CopyFixed(b->name, 40, RecordName(a.name, 40));
        plugtext::CopyFixed(b->menuText, 8, RecordName(a.menuText, 8));
        b->menuSwitch = a.menuSwitch;
        b->iconId = a.iconId;
        CopyFilterParams(a.params, &b->params);
    });
    info->filterCount = info->filters ? src->filterCount : 0;
    m_info.Publish(info);
    return 0;
}

void IF_PlugIn::FreeRecord(apl::IFP_PlugInInfo* info) {
    if (!info) return;
    for (int i = 0; info->filters && i < info->filterCount; ++i) FreeFilterParams(&info->filters[i].params);
    delete[] info->filters;
    delete info;
}

bool IF_PlugIn::SameRecord(const apl::IFP_PlugInInfo& a, const apl::IFP_PlugInInfo& b) {
    if (std::memcmp(&a, &b, offsetof(apl::IFP_PlugInInfo, filters)) != 0) return false;
    for (int i = 0; i < a.filterCount; ++i)
        if (std::memcmp(&a.filters[i], &b.filters[i], offsetof(apl::IFP_FilterEntry, params)) != 0 ||
            !SameFilterParams(a.filters[i].params, b.filters[i].params))
            return false;
    return true;
}

void IF_PlugIn::FreeInfo() { m_info.Retire(); }

std::u16string IF_PlugIn::InfoName() const {
    const apl::IFP_PlugInInfo* info = m_info.Get();
    return info ? plugtext::FromFixed(info->name, 40) : u"";
}

std::u16string IF_PlugIn::NameOfRecord(const void* record, bool) const {
    return RecordName(static_cast<const apl::IFP_PlugInInfo*>(record)->name, 40);
}

std::u16string IF_PlugIn::GetInfoText(int column, int capacity) const { return NameColumnsOnly(*this, column, capacity); }

const apl::IFP_FilterEntry* IF_PlugIn::GetFilter(int index) const {
    const apl::IFP_PlugInInfo* info = m_info.Get();
    if (!info || index < 0 || index >= info->filterCount) return nullptr;
    return &info->filters[index];
}

const apl::IFP_FilterEntry* IF_PlugIn::FindFilter(std::uint32_t filterId) const {
    const apl::IFP_PlugInInfo* info = m_info.Get();
    for (int i = 0; info && i < info->filterCount; ++i)
        if (static_cast<std::uint32_t>(info->filters[i].filterId) == filterId) return &info->filters[i];
    return nullptr;
}

std::u16string IF_PlugIn::GetFilterTitle(std::uint32_t filterId) const {
    const apl::IFP_FilterEntry* f = FindFilter(filterId);
    return f ? plugtext::FromFixed(f->menuText, 8) : std::u16string();
}

std::int32_t IF_PlugIn::GetFilterParams(std::uint32_t filterId, const apl::IFP_FilterParams** params) const {
    const apl::IFP_FilterEntry* f = FindFilter(filterId);
    if (!f) return kIfNoSuchFilter;
    if (params) *params = &f->params;
    return 0;
}

std::vector<std::uint8_t> IF_PlugIn::GetFilterIcon(std::uint32_t filterId) const {
    const apl::IFP_PlugInInfo* info = m_info.Get();
    if (!info || !m_module) return {};
    for (int i = 0; i < info->filterCount; ++i) {
        const apl::IFP_FilterEntry& f = info->filters[i];
        if (static_cast<std::uint32_t>(f.filterId) == filterId && f.iconId != 0)
            return ReadPlugInIconById(m_path, static_cast<std::uint32_t>(f.iconId));
    }
    return {};
}

std::int32_t IF_PlugIn::RunFilter(const apl::IFP_ImageDesc* image, const apl::IFP_RunOptions* options,
                                  std::uint32_t filterId, const apl::IFP_ParamList* values) {
    return CallWide<apl::PfnRunFilter>(I(F::RunFilter), image, options, filterId, values);
}

std::int32_t IF_PlugIn::RunMenuFilter(apl::PlugInWindow owner, const apl::IFP_ImageDesc* image,
                                      const apl::IFP_ImageDesc* mask, std::uint32_t filterId,
                                      apl::IFP_ParamList** values) {
    return CallWide<apl::PfnRunMenuFilter>(I(F::RunMenuFilter), owner, image, mask, filterId, values);
}

std::int32_t IF_PlugIn::RunMenuFilterAction(const apl::IFP_ImageDesc* image, const apl::IFP_ImageDesc* mask,
                                            std::uint32_t filterId, const apl::IFP_ParamList* values) {
    return CallWide<apl::PfnRunMenuFilterAction>(I(F::RunMenuFilterAction), image, mask, filterId, values);
}

std::int32_t IF_PlugIn::FreeAllocatedParams(apl::IFP_ParamList* values) {
    return CallWide<apl::PfnFreeAllocatedParams>(I(F::FreeAllocatedParams), values);
}
