// CActionsOptions: the actions feature's settings group over
// "Software\QEL Systems\Actions\V10": the actions folder ("ActionsPath",
// read by the constructor) and the category last used. A watcher on the key
// rereads the folder when another process changes it.
#pragma once

#include <mutex>
#include <string>

#include "core/registry/reg_key_monitor.h"
#include "products/tolvex/options/options_template.h"

inline constexpr const char* kActionsKeyPath = "Software\\QEL Systems\\Actions\\V10";

class CActionsOptions : public COptionsTemplate {
public:
    CActionsOptions();
    ~CActionsOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override {}

    std::string GetActionsPath() const;
    void SetActionsPath(const std::string& path);
    // Writes "ActionsPath" while the watcher is stopped, then watches again.
    void SaveActionsPath();

    std::string LastUsedActionsCategory;

    // "ActionsPath" as stored now; empty when missing.
    static std::string ReadActionsPath();

private:
    static void OnKeyChanged(std::uintptr_t self);
    void StartWatching();

    mutable std::mutex m_pathLock;
    std::string m_actionsPath;
    RegKeyMonitor m_monitor;
};

// "<local application data>/QEL Systems/Actions/V10"; empty when that
// folder is unknown.
std::string GetDefaultActionsFolder();
