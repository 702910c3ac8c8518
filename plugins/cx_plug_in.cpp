#include "plugins/cx_plug_in.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "plugins/format_records.h"
#include "plugins/plugin_text.h"

namespace {

using C = apl::CommandEntry;
using P = apl::PaneEntry;
constexpr int I(C e) { return static_cast<int>(e); }
constexpr int I(P e) { return static_cast<int>(e); }
constexpr int kMaxRecords = 4096;

// A command record, wide or narrow, into the host's wide copy.
template <class Src>
void CopyCommand(const Src& src, apl::CXP_CommandInfo* dst) {
    dst->m_value0 = src.m_value0;
    dst->m_value1 = src.m_value1;
    std::memcpy(dst->m_blocks, src.m_blocks, sizeof dst->m_blocks);
    plugtext::CopyFixed(dst->m_name, 40, RecordName(src.m_name, 40));
    plugtext::CopyFixed(dst->m_text2, 40, RecordName(src.m_text2, 40));
    plugtext::CopyFixed(dst->m_text3, 80, RecordName(src.m_text3, 80));
    dst->m_commandValue = src.m_commandValue;
    plugtext::CopyFixed(dst->m_text4, 36, RecordName(src.m_text4, 36));
    dst->m_commandFlags = src.m_commandFlags;
}

template <class Pane>
void CopyPaneTexts(const Pane& src, apl::PXP_PaneInfo* dst) {
    dst->m_size = src.m_size;
    dst->m_paneId = src.m_paneId;
    plugtext::CopyFixed(dst->m_title, 40, RecordName(src.m_title, 40));
    plugtext::CopyFixed(dst->m_description, 80, RecordName(src.m_description, 80));
}
void CopyPane(const apl::PXP_PaneInfo& src, apl::PXP_PaneInfo* dst) {
    CopyPaneTexts(src, dst);
    dst->m_value248 = src.m_value248;
    dst->m_value252 = src.m_value252;
}
void CopyPane(const apl::PXP_PaneInfoA& src, apl::PXP_PaneInfo* dst) {
    CopyPaneTexts(src, dst);
    dst->m_value248 = src.m_value128;
    dst->m_value252 = src.m_value132;
}

// Columns 0, 2 and 3 only.
std::u16string NameColumnsOnly(const PlugIn& p, int column, int capacity) {
    if (column != 0 && column != 2 && column != 3) return {};
    return p.PlugIn::GetInfoText(column, capacity);
}

}  // namespace

// ---- commands ------------------------------------------------------------------------------------

CX_PlugIn::CX_PlugIn()
    : TablePlugIn(apl::kCommandEntryNames, I(C::Count), Codes{kCxUnavailable, kCxMissingEntry, kCxUnavailable},
                  Common{I(C::Init), I(C::Free), I(C::GetPlugInInfo), -1, I(C::ShowPlugInDialog), I(C::Help),
                         I(C::ErrorHandler)}) {}

CX_PlugIn::~CX_PlugIn() { Destroy(); }

bool CX_PlugIn::RequiredPresent() const {
    return Present(I(C::Init)) && Present(I(C::GetPlugInInfo)) && Present(I(C::InvokeCommand));
}

bool CX_PlugIn::WideNote() const {
    return m_wideSlot[I(C::Init)] && m_wideSlot[I(C::GetPlugInInfo)] && m_wideSlot[I(C::InvokeCommand)];
}

std::int32_t CX_PlugIn::Describe() {
    auto* info = new apl::PlugInInfo{};
    std::int32_t r;
    if (auto wide = reinterpret_cast<apl::PfnGetPlugInInfoW>(m_wideSlot[I(C::GetPlugInInfo)])) {
        const apl::PlugInInfo* src = nullptr;
        r = Guard([&] { return wide(&src); });
        if (r == 0 && !CopyInfoRecord<apl::CXP_CommandInfo, apl::CXP_CommandInfo>(src, info, CopyCommand<apl::CXP_CommandInfo>))
            r = kCxMissingEntry;
    } else if (auto narrow = reinterpret_cast<apl::PfnGetPlugInInfoA>(m_narrow[I(C::GetPlugInInfo)])) {
        const apl::PlugInInfoA* src = nullptr;
        r = Guard([&] { return narrow(&src); });
        if (r == 0 && !CopyInfoRecord<apl::CXP_CommandInfo, apl::CXP_CommandInfoA>(src, info, CopyCommand<apl::CXP_CommandInfoA>))
            r = kCxMissingEntry;
    } else {
        r = kCxMissingEntry;
    }
    if (r != 0) {
        FreeRecord(info);
        return r;
    }
    m_info.Publish(info);
    return 0;
}

void CX_PlugIn::FreeRecord(apl::PlugInInfo* info) {
    if (!info) return;
    delete[] static_cast<apl::CXP_CommandInfo*>(info->m_formats);
    delete info;
}

bool CX_PlugIn::SameRecord(const apl::PlugInInfo& a, const apl::PlugInInfo& b) {
    return SameInfoHeader(a, b) && SameFlatRecords(static_cast<const apl::CXP_CommandInfo*>(a.m_formats),
                                                   static_cast<const apl::CXP_CommandInfo*>(b.m_formats),
                                                   a.m_formatCount);
}

void CX_PlugIn::FreeInfo() { m_info.Retire(); }

std::u16string CX_PlugIn::NameOfRecord(const void* record, bool wide) const {
    if (wide) return RecordName(static_cast<const apl::PlugInInfo*>(record)->m_name, 40);
    return RecordName(static_cast<const apl::PlugInInfoA*>(record)->m_name, 40);
}

std::u16string CX_PlugIn::GetInfoText(int column, int capacity) const { return NameColumnsOnly(*this, column, capacity); }

const apl::CXP_CommandInfo* CX_PlugIn::GetCommand(int index) const {
    const apl::PlugInInfo* info = m_info.Get();
    if (!info || index < 0 || index >= info->m_formatCount) return nullptr;
    return static_cast<const apl::CXP_CommandInfo*>(info->m_formats) + index;
}

std::int32_t CX_PlugIn::InvokeCommand(const apl::CXP_CommandRequest* request, std::uint32_t* result) {
    return CallWide<apl::PfnInvokeCommandW>(I(C::InvokeCommand), request, result);
}

std::int32_t CX_PlugIn::InvokeCommand(const apl::CXP_CommandRequestA* request, std::uint32_t* result) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    auto fn = reinterpret_cast<apl::PfnInvokeCommandA>(m_narrow[I(C::InvokeCommand)]);
    if (!fn) return kCxMissingEntry;
    return Guard([&] { return fn(request, result); });
}

// ---- panes ----------------------------------------------------------------------------------------

PX_PlugIn::PX_PlugIn()
    : TablePlugIn(apl::kPaneEntryNames, I(P::Count), Codes{kPxUnavailable, kPxMissingEntry, kPxUnavailable},
                  Common{I(P::Init), I(P::Free), I(P::GetPlugInInfo), -1, I(P::ShowPlugInDialog), I(P::Help),
                         I(P::ErrorHandler)}) {}

PX_PlugIn::~PX_PlugIn() { Destroy(); }

bool PX_PlugIn::RequiredPresent() const {
    return Present(I(P::Init)) && Present(I(P::GetPlugInInfo)) && Present(I(P::StartPane));
}

bool PX_PlugIn::WideNote() const {
    return m_wideSlot[I(P::Init)] && m_wideSlot[I(P::GetPlugInInfo)] && m_wideSlot[I(P::StartPane)];
}

std::int32_t PX_PlugIn::Describe() {
    auto* info = new apl::PXP_PlugInInfo{};
    info->m_size = 112;
    const auto copy = [info](const auto* src) {
        if (!src || src->m_paneCount > kMaxRecords || (src->m_paneCount > 0 && !src->m_panes)) return false;
        info->m_size = src->m_size;
        info->m_value4 = src->m_value4;
        info->m_value8 = src->m_value8;
        plugtext::CopyFixed(info->m_name, 40, RecordName(src->m_name, 40));
        info->m_iconIndex = src->m_iconIndex;
        const int n = src->m_paneCount > 0 ? src->m_paneCount : 0;
        info->m_paneCount = n;
        if (n > 0) {
            info->m_panes = new apl::PXP_PaneInfo*[static_cast<std::size_t>(n)]{};
            for (int i = 0; i < n; ++i) {
                info->m_panes[i] = new apl::PXP_PaneInfo{};
                info->m_panes[i]->m_size = 256;
                if (src->m_panes[i]) CopyPane(*src->m_panes[i], info->m_panes[i]);
            }
        }
        return true;
    };
    std::int32_t r;
    if (auto wide = reinterpret_cast<std::int32_t (*)(const apl::PXP_PlugInInfo**)>(m_wideSlot[I(P::GetPlugInInfo)])) {
        const apl::PXP_PlugInInfo* src = nullptr;
        r = Guard([&] { return wide(&src); });
        if (r == 0 && !copy(src)) r = kPxMissingEntry;
    } else if (auto narrow =
                   reinterpret_cast<std::int32_t (*)(const apl::PXP_PlugInInfoA**)>(m_narrow[I(P::GetPlugInInfo)])) {
        const apl::PXP_PlugInInfoA* src = nullptr;
        r = Guard([&] { return narrow(&src); });
        if (r == 0 && !copy(src)) r = kPxMissingEntry;
    } else {
        r = kPxMissingEntry;
    }
    if (r != 0) {
        FreeRecord(info);
        return r;
    }
    m_info.Publish(info);
    return 0;
}

void PX_PlugIn::FreeRecord(apl::PXP_PlugInInfo* info) {
    if (!info) return;
    for (int i = 0; info->m_panes && i < info->m_paneCount; ++i) delete info->m_panes[i];
    delete[] info->m_panes;
    delete info;
}

bool PX_PlugIn::SameRecord(const apl::PXP_PlugInInfo& a, const apl::PXP_PlugInInfo& b) {
    // Everything before the pane array holds numbers and the name only.
    if (std::memcmp(&a, &b, offsetof(apl::PXP_PlugInInfo, m_panes)) != 0) return false;
    for (int i = 0; i < a.m_paneCount; ++i)
        if (!SameFlatRecords(a.m_panes[i], b.m_panes[i], 1)) return false;
    return true;
}

void PX_PlugIn::FreeInfo() { m_info.Retire(); }

std::u16string PX_PlugIn::InfoName() const {
    const apl::PXP_PlugInInfo* info = m_info.Get();
    return info ? plugtext::FromFixed(info->m_name, 40) : u"";
}

std::u16string PX_PlugIn::NameOfRecord(const void* record, bool wide) const {
    if (wide) return RecordName(static_cast<const apl::PXP_PlugInInfo*>(record)->m_name, 40);
    return RecordName(static_cast<const apl::PXP_PlugInInfoA*>(record)->m_name, 40);
}

std::u16string PX_PlugIn::GetInfoText(int column, int capacity) const { return NameColumnsOnly(*this, column, capacity); }

const apl::PXP_PaneInfo* PX_PlugIn::GetPane(int index) const {
    const apl::PXP_PlugInInfo* info = m_info.Get();
    if (!info || index < 0 || index >= info->m_paneCount) return nullptr;
    return info->m_panes[index];
}

std::int32_t PX_PlugIn::StartPane(apl::PXP_StartPaneInfo* info, bool wide) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    auto fn = reinterpret_cast<apl::PfnStartPane>(wide ? m_wideSlot[I(P::StartPane)] : m_narrow[I(P::StartPane)]);
    if (!fn) return kPxMissingEntry;
    return Guard([&] { return fn(info); });
}

std::int32_t PX_PlugIn::PreTranslateMessage(apl::PlugInWindow pane, void* message) {
    return CallWide<apl::PfnPanePreTranslateMessage>(I(P::PreTranslateMessage), pane, message);
}

// ---- the hosts' use of the two kinds ---------------------------------------------------------------

void ReleasePlugInUse(PlugIn* plugIn) {
    if (plugIn->m_useCount > 0) --plugIn->m_useCount;
    if (plugIn->m_useCount == 0) plugIn->Unload();
}

std::int32_t RunPlugInCommand(CX_PlugIn* plugIn, int commandIndex, const std::vector<std::string>& files,
                              std::uint32_t* answer) {
    if (answer) *answer = 0;
    if (!plugIn) return kCxUnavailable;
    // A disabled plug-in is refused before anything is loaded.
    if (!plugIn->IsEnabled()) return kCxUnavailable;
    ++plugIn->m_useCount;
    plugIn->Load();
    std::uint32_t bits = 0;
    std::int32_t r;
    if (plugIn->HasWideInterface()) {
        std::vector<std::u16string> paths;
        for (const std::string& f : files) paths.push_back(plugtext::ToWide(std::string_view(f)));
        std::vector<apl::CXP_FileRecord> records(paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) records[i].path = paths[i].c_str();
        apl::CXP_CommandRequest request{};
        request.magic = apl::kCommandRequestMagic;
        request.commandIndex = commandIndex;
        request.fileCount = static_cast<std::int32_t>(records.size());
        request.files = records.data();
        r = plugIn->InvokeCommand(&request, &bits);
    } else {
        std::vector<apl::CXP_FileRecordA> records(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) records[i].path = files[i].c_str();
        apl::CXP_CommandRequestA request{};
        request.magic = apl::kCommandRequestMagic;
        request.commandIndex = commandIndex;
        request.fileCount = static_cast<std::int32_t>(records.size());
        request.files = records.data();
        r = plugIn->InvokeCommand(&request, &bits);
    }
    ReleasePlugInUse(plugIn);
    if (r == 0 && answer) *answer = bits & 3u;
    return r;
}

std::int32_t StartPlugInPane(PX_PlugIn* plugIn, apl::PXP_StartPaneInfo* info) {
    if (!plugIn || !info) return kPxUnavailable;
    plugIn->Load();
    ++plugIn->m_useCount;
    info->magic = apl::kCommandRequestMagic;
    const std::int32_t r = plugIn->StartPane(info, plugIn->HasWideInterface());
    if (r != 0) ReleasePlugInUse(plugIn);
    return r;
}
