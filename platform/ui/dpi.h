// Screen DPI and system metrics. Layout sizes are written at 96 dpi and
// scaled with these helpers. The DPI is the screen's, unless TOLVEX_DPI
// ("144" or "144x120") or SetDpiForTesting says otherwise.
#pragma once

#include "platform/ui/constants.h"

namespace ui {

// The effective screen DPI (LOGPIXELSX / LOGPIXELSY): the override, else the
// toolkit's screen resolution, else 96.
int GetEffectiveDpiX();
int GetEffectiveDpiY();
void SetDpiForTesting(int dpiX, int dpiY);  // 0, 0 removes the override

// Scalers over one pair of DPI values. The program-wide instance reads the
// effective DPI on first use and keeps it.
class DpiScale {
public:
    DpiScale() = default;
    DpiScale(int dpiX, int dpiY) : m_read(true), m_dpiX(dpiX), m_dpiY(dpiY) {}

    int GetDpiX() { return Read(), m_dpiX; }
    int GetDpiY() { return Read(), m_dpiY; }
    // dpi * v / 96 in single precision, truncated toward zero.
    int ScaleX(int v) { return Trunc(GetDpiX(), v); }
    int ScaleY(int v) { return Trunc(GetDpiY(), v); }
    float ScaleXf(float v) { return static_cast<float>(GetDpiX()) * v / 96.0f; }
    float ScaleYf(float v) { return static_cast<float>(GetDpiY()) * v / 96.0f; }
    // a / b rounded down to the steps 1, 1.25, 1.5, 2 (none above 2).
    static double Factor(int a, int b);
    int ScaleXStepped(int v) { return static_cast<int>(Factor(GetDpiX(), 96) * v); }
    int ScaleYStepped(int v) { return static_cast<int>(Factor(GetDpiY(), 96) * v); }
    // One of four ready-made values by vertical DPI; a value <= 0 falls back
    // to the next lower DPI's.
    int ChooseValue(int for96, int for120, int for144, int for192);
    // Rounded to nearest (MulDiv), unlike ScaleX.
    SIZE ScaleSize(SIZE s);
    POINT ScalePoint(POINT p);
    void ScaleRect(RECT* rc);
    int UnscaleX(int v);
    int UnscaleY(int v);
    void UnscaleRect(RECT* rc);

private:
    void Read();
    static int Trunc(int dpi, int v) { return static_cast<int>(static_cast<float>(dpi) * static_cast<float>(v) / 96.0f); }
    bool m_read = false;
    int m_dpiX = 96;
    int m_dpiY = 96;
};

DpiScale& ScreenDpi();  // the program-wide instance
inline int DpiScaleX(int v) { return ScreenDpi().ScaleX(v); }
inline int DpiScaleY(int v) { return ScreenDpi().ScaleY(v); }

// GetSystemMetrics indices the code uses.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_CXMIN = 28;
inline constexpr int SM_CYMIN = 29;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CYSMCAPTION = 51;
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_CYDRAG = 69;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_CMONITORS = 80;
inline constexpr int SM_CXPADDEDBORDER = 92;

// The metric at the effective DPI; 0 for an unknown index. Screen sizes come
// from the toolkit (1920 x 1080 without a display).
int GetSystemMetrics(int index);

}  // namespace ui
