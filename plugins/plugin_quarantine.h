// Plug-in faults and the quarantine of image files that make decoders fault.
// A caught fault asks the plug-in's ErrorHandler how to react, tells the
// debugger output, may disable and unload the plug-in, and may put the file
// being read into the quarantine ("Software\QEL Systems\PlugIns\V2\Quarantine"),
// which every decoder refuses afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class PlugIn;

class PlugInQuarantine {
public:
    // Reads "enable" and "quarantinedfiles"; the map of open images is kept.
    void Start();
    // Forgets everything (manager shutdown).
    void Shutdown();

    bool QuarantinePlugInFile(const std::string& path, bool silent);
    bool IsQuarantined(const std::string& path);
    void RememberOpenImage(void* image, const std::string& path);
    void ForgetOpenImage(void* image);
    // The path remembered for an open image; empty when none.
    std::string OpenImagePath(void* image);
    bool IsEnabled();
    std::vector<std::string> Files();
    // The quarantine dialog's OK: the switch and the list, written to the
    // registry and kept.
    void Apply(bool enabled, const std::vector<std::string>& files);

    // Asks the user whether to quarantine (question text in, true = Yes). Without
    // a prompt the answer is No.
    void SetPrompt(std::function<bool(const std::string& caption, const std::string& text)> prompt);

private:
    std::recursive_mutex m_lock;
    std::uint32_t m_enabled = 1;
    std::vector<std::string> m_files;
    std::unordered_map<void*, std::string> m_openImages;
    std::function<bool(const std::string&, const std::string&)> m_prompt;
};

PlugInQuarantine& PlugInQuarantineList();

// Fault handling after a guarded call caught a fault.
void ReportPlugInFault(PlugIn* plugIn, void* image);
void ReportPlugInFaultForFile(PlugIn* plugIn, const std::string& path);
std::int32_t CallPlugInErrorHandler(PlugIn* plugIn);
void ReactToPlugInFault(PlugIn* plugIn, std::int32_t reaction);
