#include "plugins/table_plug_in.h"

#include <vector>

#include "plugins/host_info.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_text.h"

bool HandleExceptionsSetting() { return PlugInManager().handleExceptions != 0; }

TablePlugIn::TablePlugIn(const apl::EntryNames* names, int count, Codes codes, Common common)
    : m_narrow(static_cast<std::size_t>(count)),
      m_wideSlot(static_cast<std::size_t>(count)),
      m_wideWide(static_cast<std::size_t>(count)),
      m_names(names),
      m_count(count),
      m_codes(codes),
      m_common(common) {}

bool TablePlugIn::Present(int i) const {
    if (i < 0 || i >= m_count) return false;
    const auto k = static_cast<std::size_t>(i);
    return m_narrow[k] || m_wideSlot[k] || m_wideWide[k];
}

void TablePlugIn::Resolve() {
    for (int i = 0; i < m_count; ++i) {
        const apl::EntryNames& n = m_names[i];
        const auto k = static_cast<std::size_t>(i);
        m_narrow[k] = n.narrow ? Symbol(n.narrow) : nullptr;
        m_wideSlot[k] = n.wide ? Symbol(n.wide) : nullptr;
        m_wideWide[k] = n.wideWide ? Symbol(n.wideWide) : nullptr;
    }
    // The unprefixed name fills the widest slot still empty.
    for (int i = 0; i < m_count; ++i) {
        const apl::EntryNames& n = m_names[i];
        if (!n.unprefixed) continue;
        const auto k = static_cast<std::size_t>(i);
        void*& widest = n.wideWide ? m_wideWide[k] : m_wideSlot[k];
        if (!widest) widest = Symbol(n.unprefixed);
    }
    m_wide = WideNote();
}

void TablePlugIn::ClearEntryPoints() {
    const int keep = KeepsErrorHandler() ? m_common.errorHandler : -1;
    for (int i = 0; i < m_count; ++i) {
        if (i == keep) continue;
        const auto k = static_cast<std::size_t>(i);
        m_narrow[k] = m_wideSlot[k] = m_wideWide[k] = nullptr;
    }
    // The wide-plug-in note stays: the hosts read it while the library is not loaded.
}

std::int32_t TablePlugIn::Ready() {
    if (!IsEnabled()) return m_codes.unavailable;
    if (!IsLoaded() && Load() != kLoadStatusOk) return m_codes.unavailable;
    return 0;
}

std::int32_t TablePlugIn::Start() {
    const auto k = static_cast<std::size_t>(m_common.init);
    if (auto initW = reinterpret_cast<apl::PfnInitW>(m_wideSlot[k])) {
        const apl::HostInfo* host = &PlugInManager().hostInfo;
        return Guard([&] { return initW(host); });
    }
    auto initA = reinterpret_cast<apl::PfnInitA>(m_narrow[k]);
    if (!initA) return m_codes.missing;
    apl::HostInfoA hostA;
    BuildHostInfoA(PlugInManager().hostInfo, &hostA);
    return Guard([&] { return initA(&hostA); });
}

std::int32_t TablePlugIn::Load() {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    if (const std::int32_t s = LoadLibraryStep(); s != kLoadStatusOk) return s;
    const auto fail = [this](std::int32_t status) {
        ClearEntryPoints();
        FreeLibrary();
        return status;
    };
    if (!HasRequiredEntryPoints()) {
        Resolve();
        if (!HasRequiredEntryPoints()) return fail(kLoadStatusMissingEntries);
        const std::int32_t r = Start();
        // A fault may have unloaded us through the fault handling.
        if (r != 0 || !m_module) return fail(kLoadStatusInitFailed);
        std::uint16_t add = kPlugInDescribed;
        if (m_common.dialog >= 0 && Present(m_common.dialog)) add |= kPlugInHasDialog;
        if (m_common.help >= 0 && Present(m_common.help)) add |= kPlugInHasHelp;
        m_flags.fetch_or(add);
        // The record is read anew from the started plug-in below; the one
        // held stays in readers' hands until the new one replaces it.
    } else if (HasInfo()) {
        m_loaded = 1;
        return kLoadStatusOk;
    }
    if (Describe() != 0 || !m_module) {
        FreeInfo();
        return fail(kLoadStatusNoInfo);
    }
    m_loaded = 1;
    return kLoadStatusOk;
}

void TablePlugIn::Unload() {
    if (m_module && IsEnabled() && m_common.free >= 0) {
        if (auto fn = reinterpret_cast<apl::PfnFree>(m_wideSlot[static_cast<std::size_t>(m_common.free)]))
            Guard([&] { return fn(); });
    }
    PlugIn::Unload();
}

void TablePlugIn::Destroy() {
    if (m_module) Unload();
    PlugIn::Unload();
    FreeInfo();
}

std::int32_t TablePlugIn::ShowPlugInDialog(apl::PlugInWindow owner) {
    if (m_common.dialog < 0) return m_codes.missing;
    if (!m_wideSlot[static_cast<std::size_t>(m_common.dialog)] && IsEnabled()) Load();
    return CallWide<apl::PfnShowPlugInDialog>(m_common.dialog, owner);
}

std::int32_t TablePlugIn::Help(apl::PlugInWindow owner, std::int32_t a, std::int32_t b) {
    if (m_common.help < 0) return m_codes.missing;
    if (!m_wideSlot[static_cast<std::size_t>(m_common.help)] && IsEnabled()) Load();
    return CallWide<apl::PfnHelp>(m_common.help, owner, a, b);
}

std::int32_t TablePlugIn::CallErrorHandler(std::int32_t quiet) {
    if (m_common.errorHandler < 0) return -1;
    auto fn = reinterpret_cast<apl::PfnErrorHandler>(m_wideSlot[static_cast<std::size_t>(m_common.errorHandler)]);
    if (!fn) return -1;
    apl::ErrorHandlerRequest request{quiet};
    std::int32_t reaction = 0;
    if (!plugguard::Guarded([&] { reaction = fn(&request); })) reaction |= 1;
    return reaction;
}

std::int32_t TablePlugIn::GetErrorText(std::int32_t code, char16_t* buffer, std::int32_t capacity) {
    if (m_common.error < 0) return m_codes.missing;
    if (const std::int32_t r = Ready(); r != 0) return r;
    if (!buffer || capacity <= 0) return m_codes.missing;
    const auto k = static_cast<std::size_t>(m_common.error);
    if (auto wide = reinterpret_cast<apl::PfnGetErrorW>(m_wideSlot[k]))
        return Guard([&] { return wide(code, buffer, capacity); });
    auto narrow = reinterpret_cast<apl::PfnGetErrorA>(m_narrow[k]);
    if (!narrow) return m_codes.missing;
    std::vector<char> text(static_cast<std::size_t>(capacity), '\0');
    const std::int32_t r = Guard([&] { return narrow(code, text.data(), capacity); });
    text.back() = '\0';
    plugtext::CopyFixed(buffer, static_cast<std::size_t>(capacity), plugtext::ToWide(text.data()));
    return r;
}

std::u16string TablePlugIn::GetPlugInName() {
    if (HasInfo()) return InfoName();
    if (Ready() != 0) return {};
    std::u16string name;
    const auto k = static_cast<std::size_t>(m_common.info);
    void* wide = m_wideSlot[k] ? m_wideSlot[k] : m_wideWide[k];
    if (m_wide && wide) {
        Guard([&] {
            const void* p = nullptr;
            const std::int32_t r = reinterpret_cast<std::int32_t (*)(const void**)>(wide)(&p);
            if (r == 0 && p) name = NameOfRecord(p, true);
            return r;
        });
    } else if (void* narrow = m_narrow[k]) {
        Guard([&] {
            const void* p = nullptr;
            const std::int32_t r = reinterpret_cast<std::int32_t (*)(const void**)>(narrow)(&p);
            if (r == 0 && p) name = NameOfRecord(p, false);
            return r;
        });
    }
    return name;
}
