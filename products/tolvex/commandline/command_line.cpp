#include "products/tolvex/commandline/command_line.h"

#include <cstdio>
#include <functional>
#include <system_error>

#include "core/containers/shared_locked.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"
#include "products/tolvex/options/app_options.h"
#include "products/tolvex/options/options.h"
#include "products/tolvex/options/viewer_options.h"

namespace {

constexpr unsigned kNoFileToOpen = 1080;

// A switch is the whole argument: "/name" or "--name". The long print forms
// exist with two hyphens only.
bool IsSwitch(const std::string& arg, const char* name, bool slashToo = true) {
    if (arg.rfind("--", 0) == 0) return arg.compare(2, std::string::npos, name) == 0;
    return slashToo && arg.size() > 1 && arg[0] == '/' && arg.compare(1, std::string::npos, name) == 0;
}

// The arguments as one line, for messages: arguments with white space quoted.
std::string JoinArguments(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) {
        if (!line.empty()) line += ' ';
        if (a.find_first_of(" \t") != std::string::npos) {
            line += '"' + a + '"';
        } else {
            line += a;
        }
    }
    return line;
}

void ShowNoFileToOpen(ICommandLineHost& host, const std::vector<std::string>& args) {
    host.ShowWarning(FormatCommandLineMessage(kNoFileToOpen, JoinArguments(args)));
}

std::string ToLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::string FormatCommandLineMessage(unsigned id, const std::string& argument) {
    const std::string format = LoadOptionsString(id);
    std::string out;
    const std::size_t at = format.find("%s");
    if (at == std::string::npos) return format;
    out = format.substr(0, at) + argument + format.substr(at + 2);
    return out;
}

int IsFolderArgument(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos) {
        const std::string ext = ToLower(path.substr(dot));
        if (ext == ".ais" || ext == ".ddf") return 1;
    }
    if (path.find_first_of("*?") != std::string::npos) return 0;
    std::error_code ec;
    return std::filesystem::is_directory(path, ec) ? 1 : 0;
}

ICommandLineViewer* OpenViewerForCommandLine(ICommandLineHost& host, const ViewerStartOptions* options) {
    ICommandLineViewer* viewer = host.OpenViewerFrame(true);
    if (!viewer || !options || !viewer->GetOptions()) return viewer;
    SharedLocked<CViewerOptions> handle = viewer->GetOptions()->GetViewerOptions();
    if (options->FullScreen) SharedLocked<CViewerOptions>::Lock(handle)->FullScreenMode = 1;
    if (options->SlideShow) SharedLocked<CViewerOptions>::Lock(handle)->SSAuto = 2;
    if (options->UseSequenceMode)
        SharedLocked<CViewerOptions>::Lock(handle)->SSSequenceMode = options->SequenceMode;
    return viewer;
}

int ParseCommandLine(ICommandLineHost& host, ViewerStartOptions* options, const std::vector<std::string>& args,
                     const std::filesystem::path& startFolder) {
    if (args.empty()) {
        ICommandLineViewer* viewer = host.OpenViewerFrame(true);
        if (!viewer) return 0;
        host.FitModeToolBarsOnFirstRun();
        viewer->OpenEmptyList();
        host.HideSplash(viewer);
        viewer->BringToFront();
        return 1;
    }

    int print = 0;
    int silent = 0;
    int result = 0;
    struct Switch {
        std::function<bool(const std::string&)> matches;
        std::function<int()> handler;
    };
    const Switch switches[] = {
        {[](const std::string& a) { return IsSwitch(a, "kill"); },
         [&] {
             host.CloseAllModeFramesAndQuit();
             result = 0;
             return 1;
         }},
        {[](const std::string& a) { return IsSwitch(a, "p") || IsSwitch(a, "print", false); },
         [&] {
             print = 1;
             return 0;
         }},
        {[](const std::string& a) { return IsSwitch(a, "p!") || IsSwitch(a, "print-silent", false); },
         [&] {
             print = 1;
             silent = 1;
             return 0;
         }},
        {[](const std::string& a) { return IsSwitch(a, "fullscreen"); },
         [&] {
             if (options) options->FullScreen = 1;
             return 0;
         }},
    };
    std::vector<bool> isSwitch(args.size(), false);
    for (const Switch& s : switches) {
        bool matched = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (s.matches(args[i])) {
                isSwitch[i] = true;
                matched = true;
            }
        }
        if (matched && s.handler()) return result;
    }

    std::vector<std::string> files;
    std::vector<std::string> folders;
    bool anyPath = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (isSwitch[i] || args[i].empty()) continue;
        anyPath = true;
        std::string path = args[i];
        if (path.size() > 1 && path.back() == '/') path.pop_back();
        path = (startFolder / path).lexically_normal().string();
        if (path.size() > 1 && path.back() == '/') path.pop_back();  // "dir/." normalises to "dir/"
        if (IsFolderArgument(path)) {
            std::error_code ec;
            if (std::filesystem::exists(path, ec)) folders.push_back(path);
        } else {
            files.push_back(path);
        }
    }
    if (!anyPath) {
        ShowNoFileToOpen(host, args);
        return 0;
    }
    if (print) return host.PrintFromCommandLine(files, silent);
    if (files.empty()) {
        ShowNoFileToOpen(host, args);
        return 0;
    }
    ICommandLineViewer* viewer = OpenViewerForCommandLine(host, options);
    if (!viewer) {
        sys::DebugOut("Command line: no viewer frame could be opened for %zu file(s)\n", files.size());
        ShowNoFileToOpen(host, args);
        return 0;
    }
    host.FitModeToolBarsOnFirstRun();
    const int opened = viewer->OpenFiles({&files, 0, 0, 4});
    viewer->BringToFront();
    if (opened) return 1;
    ShowNoFileToOpen(host, args);
    return 0;
}

int PrintFromCommandLine(const std::vector<std::string>& files, int silent,
                         const std::function<void(const std::string&)>& showWarning) {
    constexpr unsigned kNothingToPrint = 1079;
    if (files.empty()) {
        showWarning(LoadOptionsString(kNothingToPrint));
        return 0;
    }
    sys::DebugOut("Print from the command line: skipped, the print dialog is not built yet (%zu file(s), %s)\n",
                  files.size(), silent ? "silent" : "with the dialog");
    return 0;
}
