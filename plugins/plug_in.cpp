#include "plugins/plug_in.h"

#include "platform/system/dynlib.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"
#include "plugins/plugin_icons.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_strings.h"
#include "plugins/plugin_quarantine.h"
#include "plugins/plugin_guard.h"
#include "plugins/plugin_text.h"

void PimTrace(const std::string& text) { sys::DebugOutString(text); }

PlugIn::PlugIn() : m_publisher(PlugInString(6741).substr(0, 199)), m_signer(PlugInString(6776).substr(0, 199)) {}

PlugIn::~PlugIn() {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    m_loaded = 0;
    FreeLibrary();
}

std::int32_t PlugIn::SaveInfoToCache(sys::HANDLE) { return 0; }
std::int32_t PlugIn::LoadInfoFromCache(sys::HANDLE) { return 0; }

void PlugIn::Unload() {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    m_loaded = 0;
    FreeLibrary();
    ClearEntryPoints();
}

bool PlugIn::ReloadInfo() {
    if (Load() != kLoadStatusOk) return false;
    FreeInfo();
    return Load() == kLoadStatusOk;
}

void PlugIn::SetEnabled(bool on) {
    if (on)
        m_flags.fetch_or(kPlugInEnabled);
    else
        m_flags.fetch_and(static_cast<std::uint16_t>(~kPlugInEnabled));
}

std::string PlugIn::FileName() const { return plugtext::FileNameOf(m_path); }

bool PlugIn::IsSame(const PlugIn& other) const {
    return m_priority == other.m_priority && sys::EqualsNoCase(FileName(), other.FileName());
}

bool PlugIn::IsBefore(const PlugIn& other) const {
    if (m_priority != other.m_priority) return m_priority < other.m_priority;
    return sys::CompareNoCase(FileName(), other.FileName()) < 0;
}

std::int32_t PlugIn::LoadLibraryStep() {
    if (m_module) return kLoadStatusOk;
    const std::string name = FileName();
    PimTrace("PIM: Loading " + name + "\n");
    void* module = nullptr;
    std::string error;
    const bool completed = plugguard::MaybeGuarded(PlugInManager().handleExceptions != 0, [&] {
        module = sys::LoadLibrary(m_path);
        if (!module) error = sys::GetLastDlError();
    });
    if (!completed) {
        ReportPlugInFault(this, nullptr);
        return kLoadStatusNoLibrary;
    }
    if (!module) {
        PimTrace("PIM: LoadLibrary failed on " + name + "\n : " + error + "\n");
        return kLoadStatusNoLibrary;
    }
    m_module = module;
    return kLoadStatusOk;
}

void PlugIn::FreeLibrary() {
    if (!m_module) return;
    PimTrace("PIM: Unloading " + FileName() + "\n");
    sys::FreeLibrary(m_module);
    m_module = nullptr;
}

void* PlugIn::Symbol(const char* name) const {
    if (!m_module || !name) return nullptr;
    return sys::GetProcAddress(m_module, name);
}

std::u16string PlugIn::InfoName() const {
    const apl::PlugInInfo* info = GetInfo();
    return info ? plugtext::FromFixed(info->m_name, 40) : std::u16string();
}

int PlugIn::IconIndex() const {
    const apl::PlugInInfo* info = GetInfo();
    return info ? info->m_iconIndex : -1;
}

std::vector<std::uint8_t> PlugIn::GetIcon(bool) const { return ReadPlugInIcon(m_path, IconIndex()); }

std::u16string PlugIn::GetInfoText(int column, int capacity) const {
    if (capacity <= 0) return {};
    const auto cut = [capacity](std::u16string_view s) {
        return sys::TruncateUtf16(s, static_cast<std::size_t>(capacity - 1));
    };
    const apl::PlugInInfo* info = GetInfo();
    switch (column) {
        case 0: return cut(plugtext::ToWide(std::string_view(FileName())));
        case 2: return cut(plugtext::ToWide(std::string_view(m_signer)));
        case 3: return cut(InfoName());
        case 4: {
            std::u16string out;
            int remaining = capacity;
            for (int i = 0; info && i < info->m_formatCount; ++i) {
                std::u16string name = (out.empty() ? u"" : u" ") + FormatShortName(i);
                if (static_cast<int>(name.size()) >= remaining) break;
                out += name;
                remaining -= static_cast<int>(name.size());
            }
            return sys::UpperCase(out);
        }
        case 5: {
            const auto slash = m_path.find_last_of('/');
            return cut(plugtext::ToWide(std::string_view(slash == std::string::npos ? std::string() : m_path.substr(0, slash))));
        }
        default: return {};
    }
}
