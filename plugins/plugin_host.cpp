#include "plugins/plugin_host.h"

#include "platform/system/text.h"
#include "plugins/plugin_manager.h"

bool PlugInHostFileFilter(const std::string& fileName) {
    return !sys::EqualsNoCase(fileName, "cx_platora31.apl") && !sys::EqualsNoCase(fileName, "cx_html.apl");
}

int StartPlugInHost(const PlugInHostOptions& options) {
    CPlugInManager& manager = PlugInManager();
    PlugInManagerParams params;
    params.companyName = "QEL Systems";
    params.productName = options.productName;
    params.hostFlags = 0;
    params.quiet = 1;
    params.readOnlyInfoCache = 0;
    manager.InitPlugInManager(params, 1, options.layeredFormatSwitch);
    manager.EnableSilentQuarantine();
    manager.SetFileFilter(PlugInHostFileFilter);
    manager.SetHandleExceptions(options.useExceptionFilter);
    const int registered = manager.ScanPlugInFolders(kKindAll);
    // The standard decoder is loaded before the first image is opened; a
    // missing one only means that its first use loads it (or fails).
    manager.LoadPlugInFile(apl::kStandardDecoderFile);
    return registered;
}

void StopPlugInHost() { PlugInManager().ShutdownPlugInManager(); }
