// Monitors of the desktop: how many, which one holds a window, their device
// names and the ICC profile the desktop's colour service assigned to each.
//
// Profiles follow the X convention for colour-managed displays: the root
// window of the X screen carries the profile of monitor 0 in the property
// `_ICC_PROFILE` and that of monitor n in `_ICC_PROFILE_n`. Where the display
// is not an X display (or no service set a profile) there is none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/messages.h"

namespace ui {

// The screen's colour depth in bits per pixel: 15 is reported as 16, more
// than 24 as 24 (24 without a display connection).
int GetDisplayBitDepth();
// Monitors attached to the desktop (1 without a display connection).
int GetMonitorCount();
// The primary monitor's index.
int GetPrimaryMonitor();
// The monitor holding (most of) the window; the primary monitor for a null
// window or one on no monitor.
int MonitorFromWindow(sys::HWND window);
// "DISPLAY1", "DISPLAY2", ... for monitors 0, 1, ...
std::string GetMonitorDeviceName(int monitor);
// The monitor's index from its device name; -1 for another name.
int MonitorFromDeviceName(const std::string& name);
// The profile bytes assigned to the monitor; empty when none.
std::vector<std::uint8_t> GetMonitorICCProfile(int monitor);
// The property name that carries monitor n's profile.
std::string MonitorProfileAtomName(int monitor);

}  // namespace ui
