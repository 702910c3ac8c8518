// Connects the colour managers to the desktop: the monitors attached to it,
// the monitor each window is on and the ICC profile of each monitor, as the
// user-interface layer reads them. The program installs it at start-up,
// before it makes colour managers.
#pragma once

#include "common/pimage/color/color_manager.h"
#include "common/pimage/color/color_profiles.h"
#include "common/pimage/filters/resize/scaled_bits.h"

class CDesktopDisplayDevices : public IDisplayDevices {
public:
    std::vector<DisplayDevice> EnumDisplayDevices() override;
    std::string MonitorDeviceOfWindow(sys::HWND window) override;
    std::vector<std::uint8_t> GetMonitorProfile(const std::string& deviceName) override;
};

// Installs CDesktopDisplayDevices for the colour code.
void InstallDesktopDisplayDevices();

// The monitor colour transform of the scaled drawing, done by a colour
// manager (its own lock and switches apply); empty for an empty manager.
ColorManagerHandle MakeDrawingColorTransform(const ColorManagerPtr& manager);
