#include "platform/ui/dpi.h"

#include <wx/app.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/settings.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace ui {
namespace {

std::atomic<int> g_testX{0}, g_testY{0};

bool ToolkitReady() { return wxTheApp != nullptr && wxTheApp->IsGUI(); }

bool EnvDpi(int* x, int* y) {
    const char* v = std::getenv("TOLVEX_DPI");
    if (!v || !*v) return false;
    int a = 0, b = 0;
    const int n = std::sscanf(v, "%dx%d", &a, &b);
    if (n < 1 || a < 24 || a > 960) return false;
    if (n < 2 || b < 24 || b > 960) b = a;
    *x = a;
    *y = b;
    return true;
}

void Effective(int* x, int* y) {
    if (g_testX > 0) {
        *x = g_testX;
        *y = g_testY;
        return;
    }
    if (EnvDpi(x, y)) return;
    *x = *y = 96;
    if (ToolkitReady()) {
        wxSize ppi = wxScreenDC().GetPPI();
        if (ppi.x > 0) *x = ppi.x;
        if (ppi.y > 0) *y = ppi.y;
    }
}

}  // namespace

int GetEffectiveDpiX() {
    int x, y;
    Effective(&x, &y);
    return x;
}

int GetEffectiveDpiY() {
    int x, y;
    Effective(&x, &y);
    return y;
}

void SetDpiForTesting(int dpiX, int dpiY) {
    g_testY = dpiY > 0 ? dpiY : dpiX;
    g_testX = dpiX;
    if (dpiX <= 0) g_testX = g_testY = 0;
}

void DpiScale::Read() {
    if (m_read) return;
    Effective(&m_dpiX, &m_dpiY);
    m_read = true;
}

double DpiScale::Factor(int a, int b) {
    if (b == 0) return 1.0;
    const double r = static_cast<double>(a) / static_cast<double>(b);
    if (r < 1.25) return 1.0;
    if (r < 1.5) return 1.25;
    if (r < 2.0) return 1.5;
    return 2.0;
}

int DpiScale::ChooseValue(int for96, int for120, int for144, int for192) {
    const int dpi = GetDpiY();
    if (dpi >= 192) {
        for (int v : {for192, for144, for120})
            if (v > 0) return v;
        return for96;
    }
    if (dpi >= 144) {
        for (int v : {for144, for120})
            if (v > 0) return v;
        return for96;
    }
    if (dpi >= 120) return for120 > 0 ? for120 : for96;
    return for96;
}

SIZE DpiScale::ScaleSize(SIZE s) { return SIZE{sys::MulDiv(s.cx, GetDpiX(), 96), sys::MulDiv(s.cy, GetDpiY(), 96)}; }
POINT DpiScale::ScalePoint(POINT p) { return POINT{sys::MulDiv(p.x, GetDpiX(), 96), sys::MulDiv(p.y, GetDpiY(), 96)}; }

void DpiScale::ScaleRect(RECT* rc) {
    rc->left = ScaleX(rc->left);
    rc->right = ScaleX(rc->right);
    rc->top = ScaleY(rc->top);
    rc->bottom = ScaleY(rc->bottom);
}

int DpiScale::UnscaleX(int v) { return sys::MulDiv(v, 96, GetDpiX()); }
int DpiScale::UnscaleY(int v) { return sys::MulDiv(v, 96, GetDpiY()); }

void DpiScale::UnscaleRect(RECT* rc) {
    rc->left = UnscaleX(rc->left);
    rc->right = UnscaleX(rc->right);
    rc->top = UnscaleY(rc->top);
    rc->bottom = UnscaleY(rc->bottom);
}

DpiScale& ScreenDpi() {
    static DpiScale s;
    return s;
}

int GetSystemMetrics(int index) {
    const int dx = GetEffectiveDpiX();
    const int dy = GetEffectiveDpiY();
    auto sx = [&](int v) { return sys::MulDiv(v, dx, 96); };
    auto sy = [&](int v) { return sys::MulDiv(v, dy, 96); };
    const bool tk = ToolkitReady();
    auto screen = [&](bool width) {
        if (!tk) return width ? 1920 : 1080;
        wxRect r = wxDisplay(0u).GetGeometry();
        return width ? r.width : r.height;
    };
    auto virt = [&](bool width) {
        if (!tk) return width ? 1920 : 1080;
        wxRect all;
        for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) all.Union(wxDisplay(i).GetGeometry());
        return width ? all.width : all.height;
    };
    switch (index) {
        case SM_CXSCREEN: return screen(true);
        case SM_CYSCREEN: return screen(false);
        case SM_CXFULLSCREEN: return tk ? wxDisplay(0u).GetClientArea().width : 1920;
        case SM_CYFULLSCREEN: return tk ? wxDisplay(0u).GetClientArea().height : 1080;
        case SM_CXVIRTUALSCREEN: return virt(true);
        case SM_CYVIRTUALSCREEN: return virt(false);
        case SM_CMONITORS: return tk ? static_cast<int>(wxDisplay::GetCount()) : 1;
        case SM_CXVSCROLL: case SM_CXHSCROLL: return sx(17);
        case SM_CYHSCROLL: case SM_CYVSCROLL: return sy(17);
        case SM_CYCAPTION: return sy(23);
        case SM_CYSMCAPTION: return sy(23);
        case SM_CYMENU: return sy(20);
        case SM_CXBORDER: case SM_CYBORDER: return 1;
        case SM_CXEDGE: case SM_CYEDGE: return 2;
        case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
        case SM_CXFRAME: return sx(4);
        case SM_CYFRAME: return sy(4);
        case SM_CXPADDEDBORDER: return sx(4);
        case SM_CXICON: case SM_CXCURSOR: return sx(32);
        case SM_CYICON: case SM_CYCURSOR: return sy(32);
        case SM_CXSMICON: return sx(16);
        case SM_CYSMICON: return sy(16);
        case SM_CXMIN: return sx(136);
        case SM_CYMIN: return sy(39);
        case SM_CXDOUBLECLK: return 4;
        case SM_CYDOUBLECLK: return 4;
        case SM_CXDRAG: case SM_CYDRAG: {
            if (tk) {
                int v = wxSystemSettings::GetMetric(index == SM_CXDRAG ? wxSYS_DRAG_X : wxSYS_DRAG_Y);
                if (v > 0) return v;
            }
            return 4;
        }
        default: return 0;
    }
}

}  // namespace ui
