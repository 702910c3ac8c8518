// The plug-in manager's windows: the settings sheet with one list page per
// plug-in kind, the scan progress window, the quarantine dialog and the
// plug-in fault dialog; and the hooks through which the (toolkit-free) host
// reaches them and the resource library's strings.
#pragma once

#include <cstdint>
#include <functional>

class wxWindow;
class wxDialog;
class PlugIn;

// The help call-back of the pages: (window, command, data).
using PlugInHelpFunction = std::function<void(wxWindow* window, int command, const void* data)>;

// Results of ShowPlugInSettings.
inline constexpr int kSettingsNoPage = -1;
inline constexpr int kSettingsClosed = 0;       // OK, nothing further to do
inline constexpr int kSettingsCancelled = 1;
inline constexpr int kSettingsRestart = 2;      // OK after plug-ins were switched: the caller ends the program
inline constexpr int kSettingsFailed = 3;

// The sheet with a page per kind in `kinds` (the cameras' page only when a
// camera plug-in is registered), modal over `owner`.
int ShowPlugInSettings(wxWindow* owner, PlugInHelpFunction help, std::int32_t kinds);
// The quarantine dialog: files that made plug-ins fault; OK keeps the list
// and the switch.
int ShowQuarantineDialog(wxWindow* owner);
void ShowQuarantine(wxWindow* owner);

// Tests run modal windows through this instead of showing them: the hook
// gets the window and answers its result.
void SetPlugInDialogHookForTesting(std::function<int(wxDialog*)> hook);

// Installs the user interface of the plug-in host: the string lookup, the
// warning question about certificates, the quarantine question, the fault
// dialog and the scan progress window.
void InstallPlugInHostUi();
