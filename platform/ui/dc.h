// Device contexts over the toolkit's drawing: fills, text with the DT_
// formatting flags, blits, alpha blending, gradients, clipping, fonts from
// LOGFONT-like descriptions, memory DCs and the bridge between plain BGRA
// pixel buffers and toolkit bitmaps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/image.h>

#include "platform/ui/constants.h"

namespace ui {

class Window;

// DrawText formats.
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;
inline constexpr UINT DT_PATH_ELLIPSIS = 0x4000;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;
inline constexpr UINT DT_MODIFYSTRING = 0x10000;
inline constexpr UINT DT_WORD_ELLIPSIS = 0x40000;
inline constexpr UINT DT_HIDEPREFIX = 0x100000;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Raster operations.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

// Font weights.
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

// A LOGFONT-like font description. height < 0: character height in pixels;
// > 0: cell height; 0: the default size.
struct FontDesc {
    int height = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::string faceName;
};
wxFont MakeFont(const FontDesc& d);
FontDesc DescribeFont(const wxFont& f);
FontDesc DefaultGuiFont();  // the program's dialog font description

// Text layout of DrawText, separated from the drawing so it can be checked
// with any measure. Lines are split at "\n" (unless DT_SINGLELINE) and, with
// DT_WORDBREAK, between words to fit `width`; ellipses shorten lines that do
// not fit; without DT_NOPREFIX "&x" marks x as the mnemonic and "&&" is "&".
struct TextLine {
    std::string text;
    int width = 0;
    int mnemonic = -1;  // byte offset of the underlined character
};
using MeasureFn = std::function<int(std::string_view)>;
std::vector<TextLine> LayoutText(std::string_view text, UINT format, int width, const MeasureFn& measure);

// A monochrome pattern of up to 8 x 8 pixels, each row's pixels from its
// most significant bit.
struct MonoPattern {
    int width = 8;
    int height = 8;
    std::uint8_t rows[8] = {};
    bool Bit(int x, int y) const { return (rows[y % height] >> (7 - x % width)) & 1; }
};

class DC {
public:
    explicit DC(wxDC* dc = nullptr) : m_dc(dc) {}
    virtual ~DC() = default;
    DC(const DC&) = delete;
    DC& operator=(const DC&) = delete;

    wxDC* GetWx() const { return m_dc; }
    bool IsValid() const { return m_dc && m_dc->IsOk(); }

    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_text; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_bk; }
    int SetBkMode(int mode);
    wxFont SelectFont(const wxFont& f);
    wxFont SelectFont(const FontDesc& d) { return SelectFont(MakeFont(d)); }

    void FillSolidRect(const RECT& rc, COLORREF c);
    void FrameRect(const RECT& rc, COLORREF c);
    void Draw3dRect(const RECT& rc, COLORREF topLeft, COLORREF bottomRight);
    void SetPen(COLORREF c, int width = 1);
    void MoveTo(int x, int y) { m_pos = POINT{x, y}; }
    void LineTo(int x, int y);
    void Ellipse(const RECT& rc, COLORREF fill, COLORREF outline);

    SIZE GetTextExtent(std::string_view s);
    int GetTextHeight();
    // Answers the height of the text; with DT_CALCRECT only measures and
    // widens / heightens *rc.
    int DrawText(std::string_view s, RECT* rc, UINT format);
    void TextOut(int x, int y, std::string_view s);

    BOOL BitBlt(int x, int y, int w, int h, DC* src, int sx, int sy, DWORD rop);
    BOOL PatBlt(int x, int y, int w, int h, COLORREF c, DWORD rop);
    // Source-over blend of a 32-bit premultiplied source (per-pixel alpha
    // when `perPixel`) times a constant alpha, stretched to the destination.
    BOOL AlphaBlend(int x, int y, int w, int h, const wxBitmap& src, int sx, int sy, int sw, int sh, BYTE constAlpha,
                    bool perPixel);
    // A monochrome pattern brush (PATCOPY or PATINVERT) with its origin at
    // the DC's (0, 0): a 0 bit paints the text colour, a 1 bit the
    // background colour.
    BOOL PatBltPattern(int x, int y, int w, int h, const MonoPattern& p, DWORD rop);
    // Two-colour gradient over rc: left to right when horizontal, else top to bottom.
    BOOL GradientFill(const RECT& rc, COLORREF a, COLORREF b, bool horizontal);
    void DrawBitmap(const wxBitmap& bmp, int x, int y);

    int SaveDC();
    bool RestoreDC(int level);  // -1: the last saved
    void IntersectClipRect(const RECT& rc);
    void SelectClipRect(const RECT* rc);  // null removes clipping
    RECT GetClipBox() const;

protected:
    void Apply();
    wxDC* m_dc;

private:
    struct Saved {
        COLORREF text, bk;
        int bkMode;
        wxFont font;
        bool clipped;
        RECT clip;
    };
    COLORREF m_text = 0;
    COLORREF m_bk = 0xFFFFFF;
    int m_bkMode = OPAQUE;
    COLORREF m_penColor = 0;
    int m_penWidth = 1;
    POINT m_pos{0, 0};
    bool m_clipped = false;
    RECT m_clip{0, 0, 0, 0};
    std::vector<Saved> m_saved;
    int m_lineHeight = -1;     // GetTextHeight's answer for ...
    wxFont m_lineHeightFont;   // ... this font (held, so its data stays this font's)
};

// A DC for painting a window inside its WM_PAINT handler.
class PaintDC : public DC {
public:
    explicit PaintDC(Window* w);
    ~PaintDC() override;

private:
    std::unique_ptr<wxDC> m_own;
};

class ClientDC : public DC {
public:
    explicit ClientDC(Window* w);
    ~ClientDC() override;

private:
    std::unique_ptr<wxDC> m_own;
};

// An off-screen DC over a 32-bit bitmap of its own.
class MemoryDC : public DC {
public:
    MemoryDC(int width, int height, COLORREF fill = 0xFFFFFF);
    ~MemoryDC() override;
    const wxBitmap& Bitmap();  // deselects the bitmap first
    wxImage ToImage();

private:
    std::unique_ptr<wxDC> m_own;
    wxBitmap m_bmp;
};

// Paints what lies behind `child` (its `rc`, in its client coordinates) into
// `dc`, whose (0, 0) is the child's rc.left, rc.top: each ancestor in turn
// is sent WM_PRINTCLIENT (wParam the DC, lParam a RECT* of the area in that
// ancestor's client coordinates) until one answers non-zero (it painted);
// otherwise the toolkit's background colour of the parent fills it.
void DrawParentBackground(Window* child, DC& dc, const RECT& rc);

// ---- the BGRA bridge ---------------------------------------------------------
// A pixel buffer of 4 bytes per pixel in blue, green, red, alpha order. A
// negative stride walks rows upward (bottom-up DIBs: pass the last row).
struct BgraBuffer {
    std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    bool premultiplied = true;
};
wxImage ImageFromBgra(const BgraBuffer& src);
bool ImageToBgra(const wxImage& img, const BgraBuffer& dst);
wxBitmap BitmapFromBgra(const BgraBuffer& src);
bool BitmapToBgra(const wxBitmap& bmp, const BgraBuffer& dst);

// The two-colour gradient rule, in 16-bit channel steps: the colour of
// position i of n, from a to b, in 16-bit channel arithmetic.
COLORREF GradientColorAt(COLORREF a, COLORREF b, int i, int n);

}  // namespace ui
