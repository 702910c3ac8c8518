// Connects the colour managers to the desktop: the monitors attached to it,
// the monitor each window is on and the ICC profile of each monitor, as the
// user-interface layer reads them. The program installs it at start-up,
// before it makes colour managers.
#pragma once

#include "common/pimage/color/color_profiles.h"

class CDesktopDisplayDevices : public IDisplayDevices {
public:
    std::vector<DisplayDevice> EnumDisplayDevices() override;
    std::string MonitorDeviceOfWindow(sys::HWND window) override;
    std::vector<std::uint8_t> GetMonitorProfile(const std::string& deviceName) override;
};

// Installs CDesktopDisplayDevices for the colour code.
void InstallDesktopDisplayDevices();
