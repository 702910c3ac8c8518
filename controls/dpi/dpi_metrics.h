// Screen-DPI scaling of layout sizes written at 96 dpi, over the user-
// interface layer's scalers: the program-wide metrics read the DPI once and
// keep it; a local CDpiMetrics looks it up again on its own first use.
#pragma once

#include "platform/ui/dpi.h"

class CDpiMetrics {
public:
    // A local instance with its own lookup.
    CDpiMetrics() : m_scale(&m_own) {}
    CDpiMetrics(const CDpiMetrics&) = delete;
    CDpiMetrics& operator=(const CDpiMetrics&) = delete;
    // The program-wide instance.
    static CDpiMetrics& Program();

    int GetDpiX() { return m_scale->GetDpiX(); }
    int GetDpiY() { return m_scale->GetDpiY(); }
    // dpi x v / 96 in single precision, truncated.
    int DpiScaleX(int v) { return m_scale->ScaleX(v); }
    int DpiScaleY(int v) { return m_scale->ScaleY(v); }
    float DpiScaleXf(float v) { return m_scale->ScaleXf(v); }
    float DpiScaleYf(float v) { return m_scale->ScaleYf(v); }
    // a / b rounded down to 1, 1.25, 1.5 or 2.
    static double DpiScaleFactor(int a, int b) { return ui::DpiScale::Factor(a, b); }
    int DpiScaleXStepped(int v) { return m_scale->ScaleXStepped(v); }
    int DpiScaleYStepped(int v) { return m_scale->ScaleYStepped(v); }
    int DpiChooseValue(int for96, int for120, int for144, int for192) {
        return m_scale->ChooseValue(for96, for120, for144, for192);
    }
    // Rounded to nearest, unlike DpiScaleX.
    sys::SIZE DpiScaleSize(sys::SIZE s) { return m_scale->ScaleSize(s); }
    sys::SIZE DpiScaleSize(sys::POINT p) { return m_scale->ScaleSize(sys::SIZE{p.x, p.y}); }
    void DpiScaleRect(sys::RECT* rc) { m_scale->ScaleRect(rc); }
    int DpiUnscaleX(int v) { return m_scale->UnscaleX(v); }
    int DpiUnscaleY(int v) { return m_scale->UnscaleY(v); }
    void DpiUnscaleRect(sys::RECT* rc) { m_scale->UnscaleRect(rc); }

private:
    explicit CDpiMetrics(ui::DpiScale* shared) : m_scale(shared) {}
    ui::DpiScale m_own;
    ui::DpiScale* m_scale;
};

// The program-wide instance's scalers, as the layout code calls them.
inline int GetDpiX() { return CDpiMetrics::Program().GetDpiX(); }
inline int GetDpiY() { return CDpiMetrics::Program().GetDpiY(); }
inline int DpiScaleX(int v) { return CDpiMetrics::Program().DpiScaleX(v); }
inline int DpiScaleY(int v) { return CDpiMetrics::Program().DpiScaleY(v); }
inline float DpiScaleXf(float v) { return CDpiMetrics::Program().DpiScaleXf(v); }
inline float DpiScaleYf(float v) { return CDpiMetrics::Program().DpiScaleYf(v); }
inline int DpiScaleXStepped(int v) { return CDpiMetrics::Program().DpiScaleXStepped(v); }
inline int DpiScaleYStepped(int v) { return CDpiMetrics::Program().DpiScaleYStepped(v); }
inline int DpiChooseValue(int for96, int for120, int for144, int for192) {
    return CDpiMetrics::Program().DpiChooseValue(for96, for120, for144, for192);
}
inline sys::SIZE DpiScaleSize(sys::SIZE s) { return CDpiMetrics::Program().DpiScaleSize(s); }
