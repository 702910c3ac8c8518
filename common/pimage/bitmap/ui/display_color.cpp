#include "common/pimage/bitmap/ui/display_color.h"

#include "platform/ui/display.h"

std::vector<DisplayDevice> CDesktopDisplayDevices::EnumDisplayDevices() {
    std::vector<DisplayDevice> out;
    const int n = ui::GetMonitorCount();
    for (int i = 0; i < n; ++i) out.push_back({ui::GetMonitorDeviceName(i), true});
    return out;
}

std::string CDesktopDisplayDevices::MonitorDeviceOfWindow(sys::HWND window) {
    return ui::GetMonitorDeviceName(ui::MonitorFromWindow(window));
}

std::vector<std::uint8_t> CDesktopDisplayDevices::GetMonitorProfile(const std::string& deviceName) {
    const int monitor = ui::MonitorFromDeviceName(deviceName);
    return monitor < 0 ? std::vector<std::uint8_t>() : ui::GetMonitorICCProfile(monitor);
}

void InstallDesktopDisplayDevices() { SetDisplayDevices(std::make_shared<CDesktopDisplayDevices>()); }
