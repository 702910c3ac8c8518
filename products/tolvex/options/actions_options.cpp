#include "products/tolvex/options/actions_options.h"

#include "platform/system/knownfolders.h"

CActionsOptions::CActionsOptions() : COptionsTemplate(kActionsKeyPath) {
    m_actionsPath = ReadActionsPath();
    StartWatching();
}

CActionsOptions::~CActionsOptions() { m_monitor.Stop(); }

std::string CActionsOptions::ReadActionsPath() {
    CRegistryKey key(sys::HKEY_CURRENT_USER, kActionsKeyPath);
    std::string path;
    opt::ReadString(key, "ActionsPath", path);
    return path;
}

void CActionsOptions::Load() {
    std::string path = ReadActionsPath();
    CRegistryKey key(sys::HKEY_CURRENT_USER, kActionsKeyPath);
    opt::ReadString(key, "LastUsedActionsCategory", LastUsedActionsCategory);
    std::lock_guard<std::mutex> guard(m_pathLock);
    m_actionsPath = std::move(path);
}

void CActionsOptions::Save() {
    CRegistryKey key(sys::HKEY_CURRENT_USER, kActionsKeyPath);
    key.SetString("LastUsedActionsCategory", LastUsedActionsCategory);
}

std::string CActionsOptions::GetActionsPath() const {
    std::lock_guard<std::mutex> guard(m_pathLock);
    return m_actionsPath;
}

void CActionsOptions::SetActionsPath(const std::string& path) {
    std::lock_guard<std::mutex> guard(m_pathLock);
    m_actionsPath = path;
}

void CActionsOptions::SaveActionsPath() {
    m_monitor.Stop();
    {
        CRegistryKey key(sys::HKEY_CURRENT_USER, kActionsKeyPath);
        key.SetString("ActionsPath", GetActionsPath());
    }
    StartWatching();
}

void CActionsOptions::StartWatching() {
    // The key must exist before it can be watched.
    { CRegistryKey key(sys::HKEY_CURRENT_USER, kActionsKeyPath); }
    m_monitor.Start(sys::HKEY_CURRENT_USER, kActionsKeyPath, &CActionsOptions::OnKeyChanged,
                    reinterpret_cast<std::uintptr_t>(this));
}

void CActionsOptions::OnKeyChanged(std::uintptr_t self) {
    auto* group = reinterpret_cast<CActionsOptions*>(self);
    std::string path = ReadActionsPath();
    std::lock_guard<std::mutex> guard(group->m_pathLock);
    group->m_actionsPath = std::move(path);
}

std::string GetDefaultActionsFolder() {
    const std::filesystem::path local = sys::GetKnownFolderPath(sys::FOLDERID_LocalAppData);
    if (local.empty()) return {};
    return (local / "QEL Systems" / "Actions" / "V10").string();
}
