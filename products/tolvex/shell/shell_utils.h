// Small services many windows share: opening a file with the desktop's
// program for it, the file-name check, the number test, the Pictures
// folder, posting messages that must arrive.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/system/messages.h"
#include "platform/system/wintypes.h"

// Opens `file` with the desktop's program for it (xdg-open), from `folder`.
// The verb is the desktop's choice there. 1 when the opener succeeded.
int ShellOpenOrOpenWith(const std::string& file, const std::string& folder, const std::string& verb);

// The messages a refused name shows (string ids of the resource library).
inline constexpr unsigned kMsgBadFileName = 1118;
inline constexpr unsigned kMsgFileNameCharacters = 1119;
inline constexpr unsigned kMsgDotNames = 604;
inline constexpr unsigned kMsgFileNameCaption = 1109;

// 1 when `name` can be a file name; 0 with the message of the refusal shown
// through `showMessage` (when given): empty or blank names and names made of
// a dot and an extension (1118), names holding \ / : * ? " < > | (1119),
// "." and ".." (604).
int ValidateFileName(const std::string& name, const std::function<void(unsigned messageId)>& showMessage);

// 1 for an optional sign, then decimal digits with at most one dot (the
// empty text and a lone sign too); else 0.
int IsDecimalNumberText(const std::u16string& text);

// File managers here show extensions.
inline int IsShellShowingExtensions() { return 1; }

// The user's Pictures folder, else the Documents folder; false when neither
// is known.
bool GetMyPicturesFolder(std::filesystem::path* folder);

// The program's main (user-interface) thread, recorded at start-up.
void SetApplicationMainThread();
bool IsApplicationMainThread();

// Posts; while that fails waits (50 ms on the main thread, 250 ms on any
// other) and tries again, 500 attempts in all. The last result.
int PostMessageWithRetry(sys::HWND window, sys::UINT message, sys::WPARAM wParam, sys::LPARAM lParam);

// Message 32770 (WM_APP + 2) with `pointer` boxed; the receiver takes the
// box (PostedPointer) and frees it. 0 when the window does not exist.
inline constexpr sys::UINT kPostedPointerMessage = sys::WM_APP + 2;
struct PostedPointer {
    void* pointer;
};
int PostPointerMessage(sys::HWND window, sys::WPARAM wParam, void* pointer);
