#include "plugins/plugin_quarantine.h"

#include "platform/system/text.h"
#include "plugins/plug_in.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_strings.h"
#include "plugins/plugin_text.h"

namespace {

const std::string kQuarantineKey = std::string(kPlugInSettingsKey) + "\\Quarantine";

}  // namespace

PlugInQuarantine& PlugInQuarantineList() {
    static PlugInQuarantine instance;
    return instance;
}

void PlugInQuarantine::Start() {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    PlugInRegKey key(kQuarantineKey, false);
    m_enabled = key.GetDWORD("enable", 1);
    m_files = key.GetStringListA("quarantinedfiles");
}

void PlugInQuarantine::Shutdown() {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    m_files.clear();
    m_openImages.clear();
}

void PlugInQuarantine::SetPrompt(std::function<bool(const std::string&, const std::string&)> prompt) {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    m_prompt = std::move(prompt);
}

bool PlugInQuarantine::IsEnabled() {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    return m_enabled != 0;
}

std::vector<std::string> PlugInQuarantine::Files() {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    return m_files;
}

void PlugInQuarantine::Apply(bool enabled, const std::vector<std::string>& files) {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    PlugInRegKey key(kQuarantineKey, true);
    key.SetStringListA("quarantinedfiles", files);
    key.SetDWORD("enable", enabled ? 1 : 0);
    m_files = files;
    m_enabled = enabled ? 1 : 0;
}

bool PlugInQuarantine::QuarantinePlugInFile(const std::string& path, bool silent) {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    if (!m_enabled || path.empty()) return false;
    if (!silent) {
        const std::string text = "The file " + plugtext::FileNameOf(path) +
                                 " is corrupt and causing plug-in errors. Should this file be added to the quarantine?";
        if (!m_prompt || !m_prompt("Unrecoverable Plug-in Error", text)) return false;
    }
    PlugInRegKey key(kQuarantineKey, true);
    if (key.IsOpen()) m_files = key.GetStringListA("quarantinedfiles");
    m_files.push_back(path);
    key.SetStringListA("quarantinedfiles", m_files);
    return true;
}

bool PlugInQuarantine::IsQuarantined(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    if (!m_enabled || path.find('/') == std::string::npos) return false;
    for (const auto& f : m_files)
        if (sys::EqualsNoCase(f, path)) return true;
    return false;
}

void PlugInQuarantine::RememberOpenImage(void* image, const std::string& path) {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    if (!image || path.find('/') == std::string::npos) return;
    m_openImages.emplace(image, path);  // an existing entry stays
}

void PlugInQuarantine::ForgetOpenImage(void* image) {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    if (!m_openImages.empty()) m_openImages.erase(image);
}

std::string PlugInQuarantine::OpenImagePath(void* image) {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    auto it = m_openImages.find(image);
    return it == m_openImages.end() ? std::string() : it->second;
}

std::int32_t CallPlugInErrorHandler(PlugIn* plugIn) {
    const std::int32_t reaction = plugIn->CallErrorHandler(PlugInManager().quiet);
    return reaction < 0 ? 1 : reaction;
}

void ReactToPlugInFault(PlugIn* plugIn, std::int32_t reaction) {
    CPlugInManager& manager = PlugInManager();
    const bool quietly = manager.quiet || manager.silentQuarantine || plugIn->FileName() == "IDE_QELStd.apl";
    if ((reaction & 1) && !quietly && manager.showFaultDialog) {
        manager.showFaultDialog(plugIn);
    } else if (reaction & 1) {
        // Without a window the debugger output tells, and the plug-in stays
        // enabled as after the dialog's Cancel.
        std::string text = PlugInString(6753);
        const auto put = [&text](const char* mark, const std::string& value) {
            if (const auto at = text.find(mark); at != std::string::npos) text.replace(at, 2, value);
        };
        put("%1", plugtext::ToNarrow(plugtext::FromFixed(manager.hostInfo.m_product, 40)));
        put("%2", plugIn->FileName());
        PimTrace(text + "\n");
    }
    if (reaction & 4) {
        plugIn->SetEnabled(false);
        plugIn->Unload();
    }
    if (reaction & 2) {
        plugIn->SetEnabled(false);
        plugIn->Unload();
        manager.StoreInfoCache(kKindAll);
    }
}

void ReportPlugInFault(PlugIn* plugIn, void* image) {
    if (!plugIn) return;
    std::lock_guard<std::recursive_mutex> lk(plugIn->Lock());
    if (!plugIn->IsEnabled()) return;
    std::int32_t reaction = CallPlugInErrorHandler(plugIn);
    if (image) {
        PlugInQuarantine& q = PlugInQuarantineList();
        const std::string path = q.OpenImagePath(image);
        if (q.IsEnabled() && !path.empty() &&
            q.QuarantinePlugInFile(path, PlugInManager().silentQuarantine != 0))
            reaction = 0;
    }
    ReactToPlugInFault(plugIn, reaction);
}

void ReportPlugInFaultForFile(PlugIn* plugIn, const std::string& path) {
    if (!plugIn) return;
    std::lock_guard<std::recursive_mutex> lk(plugIn->Lock());
    if (!plugIn->IsEnabled()) return;
    std::int32_t reaction = CallPlugInErrorHandler(plugIn);
    if (!path.empty() && PlugInQuarantineList().QuarantinePlugInFile(path, PlugInManager().silentQuarantine != 0))
        reaction = 0;
    ReactToPlugInFault(plugIn, reaction);
}
