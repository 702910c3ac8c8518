// The program's command line: what start-up does with the arguments that
// follow the program name. The arguments arrive one by one (the shell has
// split them), so a switch is a whole argument and every other argument is
// a path: a file name that merely contains " /kill " stays a file name.
//
// Switches, each introduced by "/" or "--", letter case significant:
//   kill            close the mode frames and end the program
//   p, --print      print the named files with the print dialog
//   p!, --print-silent   print them without the dialog
//   fullscreen      open the viewer full screen
// Paths are resolved against the folder the program was started from.
// Folders (and ".ais"/".ddf" files) open nothing.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class COptions;

// What the viewer is opened with; start-up zeroes the first three fields.
struct ViewerStartOptions {
    int FullScreen = 0;
    int SlideShow = 0;
    int UseSequenceMode = 0;
    int SequenceMode = 0;
};

// Message 1034 to a viewer frame: the files to open.
inline constexpr unsigned kOpenFilesMessage = 0x400 + 10;
struct OpenFilesRequest {
    const std::vector<std::string>* files;
    int reserved1;
    int reserved2;
    int flags;  // 4 from the command line
};

// A viewer frame as the command line uses it.
class ICommandLineViewer {
public:
    virtual ~ICommandLineViewer() = default;
    // The frame's own option set.
    virtual COptions* GetOptions() = 0;
    // Shows an empty entry list, nothing selected.
    virtual void OpenEmptyList() = 0;
    // Message 1034; non-zero when the viewer took the files.
    virtual int OpenFiles(const OpenFilesRequest& request) = 0;
    // Foreground and top of the Z order, neither moved nor sized.
    virtual void BringToFront() = 0;
};

// What the command line needs of the application.
class ICommandLineHost {
public:
    virtual ~ICommandLineHost() = default;
    // A viewer frame (an idle visible one is reused when allowed); null when
    // none can be opened.
    virtual ICommandLineViewer* OpenViewerFrame(bool allowReuse) = 0;
    virtual void FitModeToolBarsOnFirstRun() = 0;
    // Closes the splash window, focus to `viewer`.
    virtual void HideSplash(ICommandLineViewer* viewer) = 0;
    // Closes every mode frame and asks the main window to close.
    virtual void CloseAllModeFramesAndQuit() = 0;
    // Prints the files (printing from the command line); the program ends
    // afterwards, so this answers 0.
    virtual int PrintFromCommandLine(const std::vector<std::string>& files, int silent) = 0;
    // A warning box captioned "Tolvex Photo Editor", without owner.
    virtual void ShowWarning(const std::string& text) = 0;
};

// 1 to run the main loop, 0 to end once start-up is done. `args` are the
// arguments after the program name; `startFolder` the folder the program
// was started from.
int ParseCommandLine(ICommandLineHost& host, ViewerStartOptions* options, const std::vector<std::string>& args,
                     const std::filesystem::path& startFolder);

// 1 for ".ais" and ".ddf" files (any case) and existing folders; 0 for
// wildcard patterns and everything else.
int IsFolderArgument(const std::string& path);

// Opens (or reuses) a viewer frame and writes the start options into its
// viewer settings.
ICommandLineViewer* OpenViewerForCommandLine(ICommandLineHost& host, const ViewerStartOptions* options);

// The text of string `id` formatted with one string argument ("%s").
std::string FormatCommandLineMessage(unsigned id, const std::string& argument);

// Printing from the command line: message 1079 when no file is left to
// print; otherwise the files go to the print dialog (`silent`: printed
// without showing it). Always 0: the program ends after printing.
int PrintFromCommandLine(const std::vector<std::string>& files, int silent,
                         const std::function<void(const std::string&)>& showWarning);
