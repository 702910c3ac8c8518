#include "common/pimage/draw/display_color.h"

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

namespace {

class CManagerTransform : public CBGRBufferTransform {
public:
    explicit CManagerTransform(ColorManagerPtr manager) : m_manager(std::move(manager)) {}
    void TransformBGRBuffer(int rows, int width, int stride, std::uint8_t* bits) const override {
        m_manager->TransformBGRBuffer(bits, rows, width, stride);
    }

private:
    ColorManagerPtr m_manager;
};

}  // namespace

ColorManagerHandle MakeDrawingColorTransform(const ColorManagerPtr& manager) {
    if (!manager) return {};
    return std::make_shared<CManagerTransform>(manager);
}
