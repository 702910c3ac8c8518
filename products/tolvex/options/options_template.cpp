#include "products/tolvex/options/options_template.h"

#include <atomic>
#include <cmath>

namespace opt {

namespace {
std::atomic<ScreenDpiSource> g_dpiSource{nullptr};

void ScreenDpi(int* x, int* y) {
    *x = *y = 96;
    if (ScreenDpiSource source = g_dpiSource.load()) source(x, y);
    if (*x <= 0) *x = 96;
    if (*y <= 0) *y = 96;
}
int Scale(int dpi, int v) { return static_cast<int>(static_cast<float>(dpi) * static_cast<float>(v) / 96.0f); }
}  // namespace

void SetScreenDpiSource(ScreenDpiSource source) { g_dpiSource.store(source); }

int DpiScaleX(int v) {
    int x, y;
    ScreenDpi(&x, &y);
    return Scale(x, v);
}

int DpiScaleY(int v) {
    int x, y;
    ScreenDpi(&x, &y);
    return Scale(y, v);
}

int DpiUnscaleX(int v) {
    int x, y;
    ScreenDpi(&x, &y);
    return static_cast<int>(std::lround(static_cast<double>(v) * 96.0 / x));
}

bool ReadString(const CRegistryKey& key, const char* name, std::string& out) {
    for (sys::HKEY k : {key.ReadKey(), key.FallbackReadKey()}) {
        std::string text;
        if (k && sys::RegGetString(k, name, &text) == sys::ERROR_SUCCESS) {
            out = std::move(text);
            return true;
        }
    }
    return false;
}

}  // namespace opt
