// The plug-in host of a benchmark: a temporary folder with a registry of
// its own, and the plug-in manager started over the installed plug-ins
// (TOLVEX_PLUGIN_DIR, else the build's folder the program passes).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/pimage/bitmap/dib_factory.h"
#include "plugins/plugin_manager.h"

namespace benchhost {

// The temporary folder ("<name>-XXXXXX"), empty when it cannot be made.
inline std::string StartPlugInHost(const std::string& name, const std::filesystem::path& builtPlugIns) {
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return {};
    const std::string registry = pattern + "/registry";
    std::filesystem::create_directories(registry);
    setenv("TOLVEX_REGISTRY_DIR", registry.c_str(), 1);
    const char* dir = std::getenv("TOLVEX_PLUGIN_DIR");
    const std::filesystem::path plugins = dir && *dir ? std::filesystem::path(dir) : builtPlugIns;
    setenv("TOLVEX_PROGRAM_DIR", plugins.parent_path().c_str(), 1);
    CreateDIBFactory();
    PlugInManager().InitPlugInManager(PlugInManagerParams{}, 1, 0);
    PlugInManager().ScanPlugInFolders(kKindAll);
    return pattern;
}

}  // namespace benchhost
