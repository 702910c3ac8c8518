#include "common/layerengine/view/drawing_cursors.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/graphics.h>
#include <wx/timer.h>
#include <wx/image.h>
#include <wx/popupwin.h>
#include <wx/region.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/layerengine/view/layer_view.h"
#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/framework/crop.h"
#include "platform/gfx/draw/canvas.h"
#include "platform/ui/dc.h"

// ---- the windows ---------------------------------------------------------------------

// A borderless top-level window over the view (no task bar entry, never
// activated, above its parent) showing the picture its cursor pushed. With
// a compositor the window has an alpha channel and the picture blends with
// what lies below; without one the window is cut to the picture's visible
// pixels, which show solid.
class CursorWindow : public wxPopupWindow {
public:
    explicit CursorWindow(wxWindow* parent) {
        // Whether the screen composites: asked of a window that exists.
        wxWindow* probe = parent ? parent : (wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
        m_composited = probe && probe->GetHandle() && probe->IsTransparentBackgroundSupported();
        SetBackgroundStyle(m_composited ? wxBG_STYLE_TRANSPARENT : wxBG_STYLE_PAINT);
        Create(parent, wxBORDER_NONE | wxFRAME_SHAPED);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
        m_reshape.SetOwner(this);
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Reshape(); });
    }

    // Shows the premultiplied picture with a constant alpha over its own.
    void Push(const gfx::BitmapPtr& image, int alpha) {
        if (!image) return;
        const int w = int(image->GetPixelSize().width), h = int(image->GetPixelSize().height);
        wxImage picture = ui::ImageFromBgra({image->Data(), w, h, std::ptrdiff_t(image->Stride()), true});
        if (!picture.IsOk()) return;
        wxImage shape(w, h, true);  // black: cut away
        unsigned char* a = picture.GetAlpha();
        unsigned char* keep = shape.GetData();
        bool any = false;
        for (int i = 0; i < w * h; ++i) {
            // Solid, a pixel shows from a quarter of full alpha: the pens
            // stay whole and a soft tip keeps a round edge.
            const int shown = a[i] * alpha / 255;
            const bool visible = m_composited ? shown > 0 : shown >= 64;
            a[i] = static_cast<unsigned char>(m_composited ? shown : (visible ? 255 : 0));
            if (visible) {
                keep[i * 3] = keep[i * 3 + 1] = keep[i * 3 + 2] = 255;
                any = true;
            }
        }
        // An empty shape would mean no shape at all: keep one see-through
        // corner pixel instead.
        if (!any) {
            keep[0] = keep[1] = keep[2] = 255;
            a[0] = 0;
        }
        m_picture = wxBitmap(picture, 32);
        m_shape = wxRegion(wxBitmap(shape, 24), *wxBLACK);
        if (IsShown()) SetShape(m_shape);
        Refresh(false);
    }

    // The toolkit drops a shape given before the window is mapped, and the
    // mapping happens some time after showing: the shape is given again a
    // few times over the first moments on the screen.
    bool Show(bool show = true) override {
        const bool changed = wxPopupWindow::Show(show);
        if (show) {
            m_reshapes = 0;
            m_reshape.Start(25);
        }
        return changed;
    }

private:
    void Reshape() {
        if (!IsShown() || ++m_reshapes >= 6) {
            m_reshape.Stop();
            if (!IsShown()) return;
        }
        if (!m_shape.IsEmpty()) SetShape(m_shape);
        Refresh(false);
    }

    void Paint() {
        wxPaintDC dc(this);
        if (!m_picture.IsOk()) return;
        if (m_composited) {
            // Replace the window's pixels, alpha included.
            std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
            if (gc) {
                gc->SetCompositionMode(wxCOMPOSITION_SOURCE);
                gc->DrawBitmap(m_picture, 0, 0, m_picture.GetWidth(), m_picture.GetHeight());
                return;
            }
        }
        dc.DrawBitmap(m_picture, 0, 0, true);
    }

    bool m_composited = false;
    wxBitmap m_picture;
    wxRegion m_shape;
    wxTimer m_reshape;
    int m_reshapes = 0;
};

namespace {

using gfx::draw::Brush;
using gfx::draw::Canvas;
using gfx::draw::StrokeStyle;

// Test hooks: the pointer position and the foreground window.
std::optional<POINT>& PointerOverride() {
    static std::optional<POINT> p;
    return p;
}
std::optional<wxWindow*>& ForegroundOverride() {
    static std::optional<wxWindow*> w;
    return w;
}

POINT PointerPosition() {
    if (PointerOverride()) return *PointerOverride();
    const wxPoint p = wxGetMousePosition();
    return POINT{p.x, p.y};
}

RECT ScreenRectOf(const ui::Window* w) {
    RECT r{0, 0, 0, 0};
    if (w) w->GetWindowRect(&r);
    return r;
}

int g_cursorSuppressed = 0;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

gfx::ColorF Argb(std::uint32_t c) {
    return {float((c >> 16) & 0xFF) / 255, float((c >> 8) & 0xFF) / 255, float(c & 0xFF) / 255, float(c >> 24) / 255};
}

constexpr gfx::PixelFormat kPremultiplied{gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied};

// A fully transparent picture.
gfx::BitmapPtr NewImage(int w, int h) {
    return gfx::Bitmap::Create({uint32_t(std::max(1, w)), uint32_t(std::max(1, h))}, kPremultiplied);
}

// An ellipse inside r, inset by `inset`, as the cursors outline them.
void EllipseIn(Canvas& c, const RECT& r, float inset, std::uint32_t argb, float width, const StrokeStyle& s = {}) {
    const float rx = float(Width(r)) / 2 - inset, ry = float(Height(r)) / 2 - inset;
    if (rx <= 0 || ry <= 0) return;
    c.DrawEllipse({float(r.left + r.right) / 2, float(r.top + r.bottom) / 2}, rx, ry, Brush::Solid(Argb(argb)), width, s);
}

// A dashed pen: `on` pixels drawn, `off` left out, starting `offset` in.
StrokeStyle Dashes(float on, float off, float width, float offset = 0) {
    StrokeStyle s;
    s.dashes = {on / width, off / width};
    s.dashOffset = offset / width;
    return s;
}

// The straight-alpha tip premultiplied, at w x h: nearest neighbour when
// that enlarges it, its own size otherwise (the canvas reduces it).
gfx::BitmapPtr PremultipliedTip(const gfx::BitmapPtr& tip, int w, int h) {
    const int tw = int(tip->GetPixelSize().width), th = int(tip->GetPixelSize().height);
    const bool enlarge = w > tw;
    const int ow = enlarge ? w : tw, oh = enlarge ? std::max(h, 1) : th;
    auto out = gfx::Bitmap::Create({uint32_t(ow), uint32_t(oh)}, kPremultiplied);
    if (!out) return nullptr;
    for (int y = 0; y < oh; ++y) {
        const int sy = enlarge ? std::min(th - 1, y * th / oh) : y;
        const std::uint8_t* src = tip->Data() + sy * tip->Stride();
        std::uint8_t* dst = out->Data() + y * out->Stride();
        for (int x = 0; x < ow; ++x) {
            const std::uint8_t* p = src + 4 * (enlarge ? std::min(tw - 1, x * tw / ow) : x);
            const unsigned a = p[3];
            for (int k = 0; k < 3; ++k) dst[4 * x + k] = std::uint8_t((p[k] * a + 127) / 255);
            dst[4 * x + 3] = std::uint8_t(a);
        }
    }
    return out;
}

// A DIB's colours (top row first), opaque.
gfx::BitmapPtr OpaqueFromDIB(const CDIBPtr& dib) {
    if (!dib || (dib->GetBitCount() != 24 && dib->GetBitCount() != 32)) return nullptr;
    const int w = dib->GetWidth(), h = dib->GetHeight(), step = dib->GetBitCount() / 8;
    auto out = gfx::Bitmap::Create({uint32_t(w), uint32_t(h)}, kPremultiplied);
    if (!out) return nullptr;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = dib->GetScanLine(h - 1 - y);
        std::uint8_t* dst = out->Data() + y * out->Stride();
        for (int x = 0; x < w; ++x) {
            dst[4 * x] = row[x * step];
            dst[4 * x + 1] = row[x * step + 1];
            dst[4 * x + 2] = row[x * step + 2];
            dst[4 * x + 3] = 255;
        }
    }
    return out;
}

// A bitmap stretched over the rectangle `into`.
Brush StretchedOver(const gfx::BitmapPtr& bitmap, const RECT& into) {
    Brush b = Brush::FromBitmap(bitmap);
    const float sx = float(Width(into)) / float(bitmap->GetPixelSize().width);
    const float sy = float(Height(into)) / float(bitmap->GetPixelSize().height);
    b.transform = gfx::Matrix3x2F::Scale(sx, sy) * gfx::Matrix3x2F::Translation(float(into.left), float(into.top));
    return b;
}

// A brush extent of `size` view pixels (at least 3 a side).
RECT ViewExtent(sys::SIZE size) { return RECT{0, 0, std::max(3, size.cx), std::max(3, size.cy)}; }

// A tip wider than the brush grows the window by the difference.
int FeatherFor(sys::SIZE size, int innerViewSize) {
    const int s = std::max(3, size.cx);
    return innerViewSize > s ? (innerViewSize - s + 1) / 2 : 0;
}

wxWindow* ParentOf(const CLayerView* view) {
    return view && view->GetWx() ? wxGetTopLevelParent(view->GetWx()) : nullptr;
}

}  // namespace

void SetPointerPositionForTesting(const POINT* screen) {
    if (screen)
        PointerOverride() = *screen;
    else
        PointerOverride().reset();
}

void SetForegroundWindowForTesting(wxWindow* window, bool set) {
    if (set)
        ForegroundOverride() = window;
    else
        ForegroundOverride().reset();
}

sys::SIZE CursorWindowSize(sys::SIZE requested, sys::SIZE monitor) {
    const int cap = std::max(monitor.cx, monitor.cy);
    return {std::min(requested.cx, cap), std::min(requested.cy, cap)};
}

sys::SIZE CursorMonitorSize(const CLayerView* view) {
    // Without a display (a cursor laid out only) nothing caps the window.
    if (!wxTheApp) return sys::SIZE{1 << 20, 1 << 20};
    const int index = view && view->GetWx() ? wxDisplay::GetFromWindow(view->GetWx()) : 0;
    const wxRect area = wxDisplay(index >= 0 ? static_cast<unsigned>(index) : 0u).GetGeometry();
    return sys::SIZE{std::max(3, area.width), std::max(3, area.height)};
}

// ---- the brush tip ----------------------------------------------------------------------

gfx::BitmapPtr MakeBrushTipImage(const CDIBPtr& brush, const RECT& outer, const RECT& inner) {
    if (!brush || brush->GetBitCount() != 32) return nullptr;
    const int w = brush->GetWidth(), h = brush->GetHeight();
    if (w <= 0 || h <= 0) return nullptr;
    const int innerW = Width(inner), outerW = Width(outer);
    const double f = innerW > 0 ? double(innerW - outerW) / (double(innerW) / w) : 0.0;
    // The soft disc: a white dot of diameter (width - f) on black, blurred
    // by the feather.
    auto disc = NewImage(w, w);
    auto canvas = Canvas::Create(disc);
    auto factory = GetDIBFactory();
    if (!canvas || !factory) return nullptr;
    canvas->Clear({0, 0, 0, 1});
    const float d = float(std::max(0.0, w - f));
    if (d > 0) {
        StrokeStyle round;
        round.cap = gfx::draw::CapStyle::Round;
        canvas->DrawLine({float(w) / 2, float(w) / 2}, {float(w) / 2 + 0.001f, float(w) / 2}, Brush::Solid({1, 1, 1, 1}),
                         d, round);
    }
    canvas->Flush();
    CDIBPtr mask = factory->GetGrayDIB(w, w);
    if (!mask) return nullptr;
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x) mask->GetScanLine(w - 1 - y)[x] = disc->Data()[y * disc->Stride() + x * 4 + 1];
    if (f > 0) {
        CGaussianBlur blur;
        CGaussianBlurParams params;
        params.Radius = float(f);
        if (CDIBPtr blurred = blur.Apply(mask, params)) mask = blurred;
    }
    auto tip = gfx::Bitmap::Create({uint32_t(w), uint32_t(h)}, {gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Straight});
    if (!tip) return nullptr;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = brush->GetScanLine(h - 1 - y);
        const std::uint8_t* m = mask->GetScanLine(w - 1 - std::min(y, w - 1));
        std::uint8_t* t = tip->Data() + y * tip->Stride();
        for (int x = 0; x < w; ++x) {
            t[x * 4] = s[x * 4];
            t[x * 4 + 1] = s[x * 4 + 1];
            t[x * 4 + 2] = s[x * 4 + 2];
            t[x * 4 + 3] = std::uint8_t(s[x * 4 + 3] * m[x] / 255);
        }
    }
    return tip;
}

// ---- brush cursors ----------------------------------------------------------------------

CDrawingCursor::CDrawingCursor() = default;

CDrawingCursor::~CDrawingCursor() { DestroyWindow(); }

bool CDrawingCursor::Init(CLayerView* view, sys::SIZE size, int innerViewSize, const CDIBPtr& preview) {
    m_innerViewSize = innerViewSize;
    m_preview = preview;
    if (!LayOut(ViewExtent(size), FeatherFor(size, innerViewSize), CursorMonitorSize(view))) return false;
    CentreInner(innerViewSize);
    return Finish(view, true);
}

bool CDrawingCursor::Create(CLayerView* view, const RECT& extent, int featherMargin, const RECT& inner,
                            const CDIBPtr& brush, sys::SIZE monitor, bool createWindow) {
    m_brush = brush;
    if (!LayOut(extent, featherMargin, monitor)) return false;
    m_inner = inner;
    return Finish(view, createWindow);
}

bool CDrawingCursor::LayOut(const RECT& extent, int featherMargin, sys::SIZE monitor) {
    const sys::SIZE brushSize = CursorWindowSize({Width(extent), Height(extent)}, monitor);
    RECT window{extent.left, extent.top, extent.left + brushSize.cx, extent.top + brushSize.cy};
    const sys::SIZE grown{brushSize.cx + 2 * featherMargin, brushSize.cy + 2 * featherMargin};
    const sys::SIZE fits = CursorWindowSize(grown, monitor);
    if (featherMargin > 0 && fits.cx == grown.cx && fits.cy == grown.cy) {
        window = RECT{window.left - featherMargin, window.top - featherMargin, window.right + featherMargin,
                      window.bottom + featherMargin};
        if (window.left < 0) {
            window.right -= window.left;
            window.left = 0;
        }
        if (window.top < 0) {
            window.bottom -= window.top;
            window.top = 0;
        }
    }
    m_windowRect = window;
    // The brush extent centred in the window.
    const int w = Width(window), h = Height(window);
    m_outer = RECT{(w - brushSize.cx) / 2, (h - brushSize.cy) / 2, (w - brushSize.cx) / 2 + brushSize.cx,
                   (h - brushSize.cy) / 2 + brushSize.cy};
    m_inner = m_outer;
    m_tip.reset();
    m_image = NewImage(w, h);
    return m_image != nullptr;
}

void CDrawingCursor::CentreInner(int innerViewSize) {
    if (innerViewSize <= 0) {
        m_inner = m_outer;
        return;
    }
    const int cx = (m_outer.left + m_outer.right) / 2, cy = (m_outer.top + m_outer.bottom) / 2;
    m_inner = RECT{cx - innerViewSize / 2, cy - innerViewSize / 2, cx - innerViewSize / 2 + innerViewSize,
                   cy - innerViewSize / 2 + innerViewSize};
}

bool CDrawingCursor::Finish(CLayerView* view, bool createWindow) {
    if (createWindow && !MakeWindow(view)) return false;
    DrawCursor();
    return true;
}

bool CDrawingCursor::MakeWindow(CLayerView* view) {
    if (m_window) {
        m_window->Hide();
        m_window->Destroy();
        m_window = nullptr;
    }
    m_window = new CursorWindow(ParentOf(view));
    const sys::SIZE s = GetWindowSize();
    m_window->SetSize(m_windowRect.left, m_windowRect.top, s.cx, s.cy);
    return true;
}

wxWindow* CDrawingCursor::GetWindow() const { return m_window; }

bool CDrawingCursor::IsVisible() const { return m_window && m_window->IsShown(); }

void CDrawingCursor::Show(bool show) {
    if (!m_window) return;
    if (show && !m_window->IsShown()) m_window->Show();
    if (!show && m_window->IsShown()) m_window->Hide();
}

void CDrawingCursor::CentreOn(POINT screen) {
    const int cx = (m_outer.left + m_outer.right) / 2, cy = (m_outer.top + m_outer.bottom) / 2;
    const sys::SIZE s = GetWindowSize();
    m_windowRect = RECT{screen.x - cx, screen.y - cy, screen.x - cx + s.cx, screen.y - cy + s.cy};
    if (m_window) m_window->Move(m_windowRect.left, m_windowRect.top);
}

void CDrawingCursor::DestroyWindow() {
    if (!m_window) return;
    m_window->Hide();
    m_window->Destroy();
    m_window = nullptr;
}

RECT CDrawingCursor::GetCursorRect() const {
    const sys::SIZE s = GetWindowSize();
    return RECT{0, 0, s.cx, s.cy};
}

bool CDrawingCursor::LeftButtonDown() const {
    if (m_buttonOverride >= 0) return m_buttonOverride != 0;
    return wxGetMouseState().LeftIsDown();
}

void CDrawingCursor::DrawBrush() {
    if (!m_image) return;
    auto canvas = Canvas::Create(m_image);
    if (!canvas) return;
    canvas->Clear({0, 0, 0, 0});
    // The clone source's pixels inside the ring.
    if (const gfx::BitmapPtr preview = OpaqueFromDIB(m_preview)) {
        const float rx = float(Width(m_outer)) / 2 - 2, ry = float(Height(m_outer)) / 2 - 2;
        if (rx > 0 && ry > 0)
            canvas->FillEllipse({float(m_outer.left + m_outer.right) / 2, float(m_outer.top + m_outer.bottom) / 2}, rx,
                                ry, StretchedOver(preview, m_outer));
    }
    // The brush tip, built once while no stroke is being painted.
    if (!m_tip && m_brush && !LeftButtonDown()) m_tip = MakeBrushTipImage(m_brush, m_outer, m_inner);
    if (m_tip && Width(m_inner) > 0 && Height(m_inner) > 0) {
        if (const gfx::BitmapPtr shown = PremultipliedTip(m_tip, Width(m_inner), Height(m_inner)))
            canvas->FillRectangle({float(m_inner.left), float(m_inner.top), float(m_inner.right), float(m_inner.bottom)},
                                  StretchedOver(shown, m_inner));
    }
    EllipseIn(*canvas, m_outer, 2, kCursorLightPen, 2);
    EllipseIn(*canvas, m_outer, 3, kCursorDarkPen, 2);
    if (Width(m_outer) < Width(m_inner)) {
        // The hatch: light dashes with dark ones in their gaps.
        EllipseIn(*canvas, m_inner, 2, kCursorHatchLight, 2, Dashes(5, 5, 2));
        EllipseIn(*canvas, m_inner, 2, kCursorHatchDark, 2, Dashes(5, 5, 2, 5));
    }
    canvas->Flush();
}

void CDrawingCursor::DrawCursor() {
    DrawBrush();
    Push();
}

void CDrawingCursor::Push() {
    if (m_window) m_window->Push(m_image, m_alpha);
}

void CDrawingCursor::Fade(int alpha) {
    m_alpha = std::clamp(alpha, 0, 255);
    Push();
}

// ---- the clone and heal cursor ------------------------------------------------------------

bool CCloneHealCursor::Init(CLayerView* view, sys::SIZE size, int innerViewSize, POINT source, POINT target,
                            double scale, const CDIBPtr& preview) {
    m_innerViewSize = innerViewSize;
    m_preview = preview;
    const sys::SIZE monitor = CursorMonitorSize(view);
    if (!LayOut(ViewExtent(size), FeatherFor(size, innerViewSize), monitor)) return false;
    CentreInner(innerViewSize);
    if (!LayOutSource(&target, source, scale, monitor)) return false;
    return Finish(view, true);
}

bool CCloneHealCursor::Create(CLayerView* view, const RECT& extent, int featherMargin, const RECT& inner,
                              const CDIBPtr& brush, sys::SIZE monitor, const POINT* destination, POINT source,
                              double zoom, bool createWindow) {
    m_brush = brush;
    if (!LayOut(extent, featherMargin, monitor)) return false;
    m_inner = inner;
    if (!LayOutSource(destination, source, zoom, monitor)) return false;
    return Finish(view, createWindow);
}

bool CCloneHealCursor::LayOutSource(const POINT* destination, POINT source, double zoom, sys::SIZE monitor) {
    m_sourceRect = RECT{0, 0, 0, 0};
    m_scale = zoom;
    m_halfSize = Width(m_outer) / 2;
    if (!destination) return true;
    m_target = *destination;
    m_source = source;
    const int ox = int(std::lround((destination->x - source.x) * zoom));
    const int oy = int(std::lround((destination->y - source.y) * zoom));
    const int bw = Width(m_outer), bh = Height(m_outer);
    const int r = bw / 2;
    const sys::SIZE wanted{std::max(bw, r + std::abs(ox) + bw / 2), std::max(bh, r + std::abs(oy) + bh / 2)};
    const sys::SIZE capped = CursorWindowSize(wanted, monitor);
    if (capped.cx != wanted.cx || capped.cy != wanted.cy) return true;  // the plain brush window
    // The source circle sits where the brush copies from: the brush centre
    // back by the offset, as large as the brush.
    const int cx = (m_outer.left + m_outer.right) / 2, cy = (m_outer.top + m_outer.bottom) / 2;
    RECT src{cx - ox - r, cy - oy - r, cx - ox + r, cy - oy + r};
    const RECT all{std::min({0, m_outer.left, src.left}), std::min({0, m_outer.top, src.top}),
                   std::max({Width(m_windowRect), m_outer.right, src.right}),
                   std::max({Height(m_windowRect), m_outer.bottom, src.bottom})};
    // Shifted so that everything starts at 0; the window moves the other
    // way so that the brush stays where it was on the screen.
    const int dx = -all.left, dy = -all.top;
    auto shift = [&](RECT& q) {
        q.left += dx;
        q.right += dx;
        q.top += dy;
        q.bottom += dy;
    };
    shift(m_outer);
    shift(m_inner);
    shift(src);
    m_sourceRect = src;
    m_windowRect = RECT{m_windowRect.left - dx, m_windowRect.top - dy, m_windowRect.left - dx + Width(all),
                        m_windowRect.top - dy + Height(all)};
    m_image = NewImage(Width(all), Height(all));
    return m_image != nullptr;
}

void CCloneHealCursor::SetClonePoints(POINT target, int halfSize, POINT source) {
    m_target = target;
    m_source = source;
    m_halfSize = halfSize;
}

sys::SIZE CCloneHealCursor::GetCloneWindowSize(CLayerView* view, POINT target, int halfSize, POINT source,
                                               double scale) {
    // The brush around the target and the source circle, with a margin of
    // 10; the plain brush when that does not fit the monitor.
    const sys::SIZE monitor = CursorMonitorSize(view);
    const int bw = 2 * halfSize;
    const int ox = int(std::lround(std::abs((target.x - source.x) * scale)));
    const int oy = int(std::lround(std::abs((target.y - source.y) * scale)));
    const sys::SIZE wanted{std::max(bw, bw + ox), std::max(bw, bw + oy)};
    const sys::SIZE capped = CursorWindowSize(wanted, monitor);
    if (capped.cx != wanted.cx || capped.cy != wanted.cy) return CursorWindowSize({bw, bw}, monitor);
    return CursorWindowSize({wanted.cx + 10, wanted.cy + 10}, monitor);
}

void CCloneHealCursor::DrawCursor() {
    DrawBrush();
    // While painting with a round brush: the circle the brush copies from.
    if (LeftButtonDown() && !m_brush && Width(m_sourceRect) > 0) {
        if (auto canvas = Canvas::Create(m_image)) {
            EllipseIn(*canvas, m_sourceRect, 2, kCursorLightPen, 2, Dashes(2, 2, 2));
            EllipseIn(*canvas, m_sourceRect, 3, kCursorDarkPen, 2, Dashes(2, 2, 2, 2));
            canvas->Flush();
        }
    }
    Push();
}

// ---- the gradient cursor ----------------------------------------------------------------

CGradientCursor::CGradientCursor(CLayerView* view, bool createWindow) : m_monitor(CursorMonitorSize(view)) {
    sys::SIZE size{1, 1};
    if (view && view->GetWx()) {
        const wxSize s = view->GetWx()->GetSize();
        size = CursorWindowSize({s.x, s.y}, m_monitor);
    }
    m_image = NewImage(size.cx, size.cy);
    if (createWindow) {
        m_window = new CursorWindow(ParentOf(view));
        m_window->SetSize(0, 0, size.cx, size.cy);
    }
}

CGradientCursor::~CGradientCursor() { DestroyWindow(); }

void CGradientCursor::DestroyWindow() {
    if (!m_window) return;
    m_window->Hide();
    m_window->Destroy();
    m_window = nullptr;
}

wxWindow* CGradientCursor::GetWindow() const { return m_window; }
bool CGradientCursor::IsVisible() const { return m_window && m_window->IsShown(); }

void CGradientCursor::Show(bool show) {
    if (!m_window) return;
    if (show && !m_window->IsShown()) m_window->Show();
    if (!show && m_window->IsShown()) m_window->Hide();
}

void CGradientCursor::SetPoints(POINT a, POINT b, POINT c, POINT d, int highlighted) {
    // The view hands the points on every pointer move: a picture that would
    // come out the same is neither drawn nor pushed again.
    const POINT given[4] = {a, b, c, d};
    if (!m_grips.empty() && highlighted == m_highlighted && m_radial == m_drawnRadial &&
        std::equal(given, given + 4, m_points, [](POINT p, POINT q) { return p.x == q.x && p.y == q.y; }))
        return;
    m_points[0] = a, m_points[1] = b, m_points[2] = c, m_points[3] = d;
    m_highlighted = highlighted;
    DrawCursor();
}

void CGradientCursor::SetHighlightedHandle(int handle) {
    if (handle == m_highlighted) return;
    m_highlighted = handle;
    DrawCursor();
}

POINT CGradientCursor::GetExtraHandle(POINT a, POINT b, double scale) {
    const double mx = (a.x + b.x) / 2.0, my = (a.y + b.y) / 2.0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    if (len == 0) return POINT{static_cast<int>(mx), static_cast<int>(my)};
    const double k = 50.0 / scale / len;
    return POINT{static_cast<int>(std::lround(mx - dy * k)), static_cast<int>(std::lround(my + dx * k))};
}

void CGradientCursor::Resize(sys::SIZE size) {
    const sys::SIZE s = CursorWindowSize(size, m_monitor);
    if (m_image && int(m_image->GetPixelSize().width) == s.cx && int(m_image->GetPixelSize().height) == s.cy) return;
    m_image = NewImage(s.cx, s.cy);
    m_grips.clear();  // nothing drawn on the new picture yet
    if (m_window) m_window->SetSize(s.cx, s.cy);
}

void CGradientCursor::Cover(const RECT& screen) {
    if (!m_window) return;
    Resize({Width(screen), Height(screen)});
    m_window->Move(screen.left, screen.top);
    DrawCursor();
    Show(true);
}

void CGradientCursor::DrawCursor() {
    m_grips.clear();
    m_drawnRadial = m_radial;
    if (!m_image) return;
    auto canvas = Canvas::Create(m_image);
    if (!canvas) return;
    canvas->Clear({0, 0, 0, 0});
    auto at = [](POINT p) { return gfx::Point2F{float(p.x), float(p.y)}; };
    // The gradient runs from A (its start) to B (its end).
    const gfx::Point2F s = at(m_points[0]), e = at(m_points[1]);
    const float vx = e.x - s.x, vy = e.y - s.y;
    const float length = std::sqrt(vx * vx + vy * vy);
    const float nx = length > 0 ? -vy / length : 0, ny = length > 0 ? vx / length : 1;  // perpendicular
    const gfx::Point2F mid{(s.x + e.x) / 2, (s.y + e.y) / 2};
    auto square = [&](gfx::Point2F p, int which) {
        m_grips.push_back(which);
        if (which == m_highlighted)
            canvas->FillRectangle({p.x - 15, p.y - 15, p.x + 15, p.y + 15}, Brush::Solid(Argb(kCursorHotGrip)));
        canvas->DrawRectangle({p.x - 14, p.y - 14, p.x + 14, p.y + 14}, Brush::Solid(Argb(kCursorLightPen)), 1);
        canvas->DrawRectangle({p.x - 15, p.y - 15, p.x + 15, p.y + 15}, Brush::Solid(Argb(kCursorDarkPen)), 1);
    };
    auto round = [&](gfx::Point2F p, int which) {
        m_grips.push_back(which);
        if (which == m_highlighted) canvas->FillEllipse(p, 9, 9, Brush::Solid(Argb(kCursorHotGrip)));
        canvas->DrawEllipse(p, 7, 7, Brush::Solid(Argb(kCursorLightPen)), 2);
        canvas->DrawEllipse(p, 9, 9, Brush::Solid(Argb(kCursorDarkPen)), 2);
    };
    auto hatchLine = [&](gfx::Point2F a, gfx::Point2F b, float on, float off) {
        canvas->DrawLine(a, b, Brush::Solid(Argb(kCursorHatchLight)), 2, Dashes(on, off, 2));
        canvas->DrawLine(a, b, Brush::Solid(Argb(kCursorHatchDark)), 2, Dashes(on, off, 2, on));
    };
    if (m_radial) {
        // Centred between the ends, turned to the gradient's angle plus 90
        // degrees: as high as the gradient is long, as wide as C to D.
        const gfx::Point2F c = at(m_points[2]), d = at(m_points[3]);
        const float halfWidth = std::hypot(d.x - c.x, d.y - c.y) / 2;
        const float angle = float(std::atan2(vy, vx) * 180.0 / 3.14159265358979323846) + 90.0f;
        if (halfWidth > 0 && length > 0) {
            canvas->SetTransform(gfx::Matrix3x2F::Rotation(angle, mid));
            canvas->DrawEllipse(mid, halfWidth, length / 2, Brush::Solid(Argb(kCursorDarkPen)), 3);
            canvas->DrawEllipse(mid, halfWidth, length / 2, Brush::Solid(Argb(kCursorLightPen)), 2);
            canvas->SetTransform(gfx::Matrix3x2F::Identity());
        }
        hatchLine(c, d, 5, 5);
        square(c, kHandleC);
        square(d, kHandleD);
    } else {
        // Guide lines across both ends.
        for (gfx::Point2F p : {s, e}) hatchLine({p.x - nx * 250, p.y - ny * 250}, {p.x + nx * 250, p.y + ny * 250}, 5, 5);
    }
    hatchLine(s, e, 2, 5);
    square(s, kHandleA);
    square(e, kHandleB);
    if (length > kShortGradient) {
        const gfx::Point2F turn = at(GetExtraHandle(m_points[0], m_points[1]));
        // The rotation grip with an arrow from the middle to it.
        hatchLine(mid, turn, 2, 2);
        const float ax = turn.x - mid.x, ay = turn.y - mid.y, al = std::hypot(ax, ay);
        if (al > 0) {
            const float ux = ax / al, uy = ay / al;
            const gfx::Point2F base{turn.x - ux * 9, turn.y - uy * 9};
            for (float side : {-1.0f, 1.0f})
                canvas->DrawLine(base, {base.x - ux * 6 + side * uy * 5, base.y - uy * 6 - side * ux * 5},
                                 Brush::Solid(Argb(kCursorDarkPen)), 2);
        }
        round(mid, kMidpoint);
        round(turn, kRotation);
    }
    canvas->Flush();
    if (m_window) m_window->Push(m_image, 255);
}

// ---- the manager --------------------------------------------------------------------

int CDrawingCursorManager::HasBrushCursor() const {
    std::lock_guard guard(m_lock);
    return m_brush && m_brush->HasWindow();
}

int CDrawingCursorManager::HasGradientCursor() const {
    std::lock_guard guard(m_lock);
    return m_gradient && m_gradient->HasWindow();
}

void CDrawingCursorManager::SetBrushCursor(std::unique_ptr<CDrawingCursor> cursor) {
    std::lock_guard guard(m_lock);
    if (m_brush) m_brush->DestroyWindow();
    m_brush = std::move(cursor);
}

void CDrawingCursorManager::SetGradientCursor(std::unique_ptr<CGradientCursor> cursor) {
    std::lock_guard guard(m_lock);
    if (m_gradient) m_gradient->DestroyWindow();
    m_gradient = std::move(cursor);
}

void CDrawingCursorManager::StampTime() { m_stamp = std::chrono::steady_clock::now(); }

double CDrawingCursorManager::ElapsedSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_stamp).count();
}

void CDrawingCursorManager::Positioned(POINT position) {
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - m_lastTick).count();
    const double distance = std::hypot(position.x - m_lastPosition.x, position.y - m_lastPosition.y);
    m_speed = ms > 0 ? distance / ms : 0;
    m_lastPosition = position;
    m_lastTick = now;
}

CDrawingCursorManager& GetDrawingCursorManager() {
    static CDrawingCursorManager manager;
    return manager;
}

// ---- the view's side ---------------------------------------------------------------

void CLayerView::SetCursorSuppressed(int value) { g_cursorSuppressed = value; }
int CLayerView::IsCursorSuppressed() { return g_cursorSuppressed; }

std::vector<POINT> CLayerView::GradientPointsInView() const {
    const double zoom = GetZoomFactor();
    auto at = [&](double fx, double fy) {
        return POINT{static_cast<int>(m_imageWidth * zoom * fx) - m_scrollX,
                     static_cast<int>(m_imageHeight * zoom * fy) - m_scrollY};
    };
    return {at(m_state.gradientPointAX, m_state.gradientPointAY), at(m_state.gradientPointBX, m_state.gradientPointBY),
            at(m_state.gradientPointCX, m_state.gradientPointCY), at(m_state.gradientPointDX, m_state.gradientPointDY)};
}

bool CLayerView::IsDrawingCursorVisible() const {
    CDrawingCursorManager& manager = GetDrawingCursorManager();
    manager.Lock();
    const bool visible = (manager.GetBrushCursor() && manager.GetBrushCursor()->IsVisible()) ||
                         (manager.GetGradientCursor() && manager.GetGradientCursor()->IsVisible());
    manager.Unlock();
    return visible;
}

bool CLayerView::IsCursorOverView() {
    if (!GetWx()) return false;
    const POINT p = PointerPosition();
    const RECT r = ScreenRectOf(this);
    if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) return false;
    // The window under the pointer, looking through the cursor windows.
    wxWindow* under = PointerOverride() ? GetWx() : wxFindWindowAtPoint(wxPoint(p.x, p.y));
    if (under && dynamic_cast<CursorWindow*>(under)) under = GetWx();
    if (!under || !dynamic_cast<CLayerView*>(ui::Window::FromWx(under))) return false;
    g_cursorSuppressed = 0;
    return true;
}

bool CLayerView::IsViewForeground() {
    wxWindow* top = GetWx() ? wxGetTopLevelParent(GetWx()) : nullptr;
    wxWindow* foreground = nullptr;
    if (ForegroundOverride()) {
        foreground = *ForegroundOverride();
    } else {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* tlw = dynamic_cast<wxTopLevelWindow*>(w); tlw && tlw->IsActive()) foreground = tlw;
        if (!foreground)
            if (wxWindow* focus = wxWindow::FindFocus()) foreground = wxGetTopLevelParent(focus);
    }
    CDrawingCursorManager& manager = GetDrawingCursorManager();
    if (!foreground) return !manager.GetBrushCursor();
    if (foreground == top) return true;
    return manager.GetBrushCursor() && foreground == manager.GetBrushCursor()->GetWindow();
}

int CLayerView::HitTestGradientHandle() {
    CDrawingCursorManager& manager = GetDrawingCursorManager();
    if (!manager.GetGradientCursor() || !IsCursorOverView() || !GetWx()) return 0;
    const POINT screen = PointerPosition();
    const wxPoint client = GetWx()->ScreenToClient(wxPoint(screen.x, screen.y));
    const std::vector<POINT> p = GradientPointsInView();
    const POINT mid{(p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2};
    const POINT extra = CGradientCursor::GetExtraHandle(p[0], p[1]);
    struct Handle {
        int id;
        POINT at;
    };
    const Handle order[] = {{1, p[1]}, {2, p[0]}, {3, mid}, {5, p[2]}, {6, p[3]}, {4, extra}};
    for (const Handle& h : order)
        if (std::hypot(client.x - h.at.x, client.y - h.at.y) <= 14.0) return h.id;
    return 0;
}

void CLayerView::HideGradientCursor(int destroy) {
    CDrawingCursorManager& manager = GetDrawingCursorManager();
    manager.Lock();
    if (CGradientCursor* g = manager.GetGradientCursor()) {
        if (destroy)
            g->DestroyWindow();
        else
            g->Show(false);
    }
    manager.Unlock();
    manager.SetGradientCursor(nullptr);
}

void CLayerView::HideDrawingCursor(int destroy) {
    if (m_state.cursorKind == 3 || m_state.cursorKind == 4) {
        HideGradientCursor(destroy);
        return;
    }
    CDrawingCursorManager& manager = GetDrawingCursorManager();
    manager.Lock();
    if (destroy)
        manager.SetBrushCursor(nullptr);
    else if (CDrawingCursor* c = manager.GetBrushCursor())
        c->Show(false);
    manager.Unlock();
}

void CLayerView::SetBrushCursorSize(int size, int inner, const POINT* source, const POINT* target) {
    if (m_state.cursorKind == 3 || m_state.cursorKind == 4) return;
    UpdateDrawingCursor(m_state.brushCursorVisible, &size, &inner, source, target);
    m_lastBrushSize = size;
}

void CLayerView::UpdateDrawingCursor(int show, const int* size, const int* inner, const POINT* source,
                                     const POINT* target) {
    if (m_state.hideDrawingCursor) return;
    const bool gradientKind = m_state.cursorKind == 3 || m_state.cursorKind == 4;
    if (m_state.cursorKind == 2) SetTimer(kCursorForegroundTimer, 500);
    CDrawingCursorManager& manager = GetDrawingCursorManager();
    if (!show || (m_state.cursorKind == 2 && !IsViewForeground())) {
        if (gradientKind) {
            HideGradientCursor(1);
        } else {
            manager.Lock();
            if (CDrawingCursor* c = manager.GetBrushCursor()) c->Show(false);
            manager.Unlock();
        }
        return;
    }
    m_panning = 0;
    const double zoom = GetZoomFactor();
    const int innerView = inner ? static_cast<int>(*inner * zoom + 0.5) : 0;
    if (gradientKind && !manager.GetGradientCursor()) {
        manager.SetBrushCursor(nullptr);
        if (m_state.gradientPointAX == 0 && m_state.gradientPointAY == 0 && m_state.gradientPointBX == 0 &&
            m_state.gradientPointBY == 0)
            return;
        auto cursor = std::make_unique<CGradientCursor>(this);
        cursor->m_radial = m_state.cursorKind == 4 ? 1 : 0;
        const std::vector<POINT> p = GradientPointsInView();
        cursor->SetPoints(p[0], p[1], p[2], p[3], 0);
        manager.SetGradientCursor(std::move(cursor));
    }
    if (m_state.cursorKind == 2 && !manager.GetBrushCursor()) {
        manager.SetGradientCursor(nullptr);
        const int s = size ? *size : 200;
        std::unique_ptr<CDrawingCursor> cursor;
        if (source && target && (source->x != 0 || source->y != 0)) {
            auto clone = std::make_unique<CCloneHealCursor>();
            clone->Init(this, sys::SIZE{s, s}, innerView, *source, *target, zoom * m_brushCursorScale, CDIBPtr());
            cursor = std::move(clone);
        } else {
            cursor = std::make_unique<CDrawingCursor>();
            cursor->Init(this, sys::SIZE{s, s}, innerView, CDIBPtr());
        }
        cursor->m_brushSize = s;
        cursor->m_innerSize = inner ? *inner : 0;
        if (g_cursorSuppressed) cursor->Show(false);
        manager.SetBrushCursor(std::move(cursor));
    }
    if (gradientKind ? !manager.GetGradientCursor() : !manager.GetBrushCursor()) return;
    UpdateBrushCursor(size, inner, source, target);
    if (m_state.cursorKind == 2 && !IsViewForeground()) {
        HideDrawingCursor(0);
        return;
    }
    if (g_cursorSuppressed) return;
    manager.Lock();
    if (gradientKind) {
        if (CGradientCursor* g = manager.GetGradientCursor()) g->Show(true);
    } else if (CDrawingCursor* c = manager.GetBrushCursor()) {
        c->Show(true);
    }
    manager.Unlock();
}

void CLayerView::UpdateBrushCursor(const int* size, const int* inner, const POINT* source, const POINT* target) {
    CDrawingCursorManager& manager = GetDrawingCursorManager();
    const bool gradientKind = m_state.cursorKind == 3 || m_state.cursorKind == 4;
    if (!gradientKind) {
        if (!m_state.brushCursorVisible || !manager.GetBrushCursor()) return;
        if (ui::IsKeyDown(ui::VK_MENU)) {
            manager.GetBrushCursor()->Show(false);
            return;
        }
        manager.Lock();
        CDrawingCursor* cursor = manager.GetBrushCursor();
        const int s = size ? *size : cursor->m_brushSize;
        const int in = inner ? *inner : cursor->m_innerSize;
        const double zoom = GetZoomFactor();
        const int d = std::max(3, static_cast<int>(s * zoom * m_brushCursorScale + 0.5));
        const int innerView = static_cast<int>(in * zoom * m_brushCursorScale + 0.5);
        // Clone data.
        std::optional<POINT> src, tgt;
        auto* clone = dynamic_cast<CCloneHealCursor*>(cursor);
        if (source && target && (source->x != 0 || source->y != 0)) {
            src = *source;
            tgt = *target;
        } else if (clone) {
            src = clone->GetSource();
            tgt = clone->GetTarget();
        }
        CDIBPtr preview;
        if (m_cursorShowsImage && src) {
            const RECT area{src->x - s / 2, src->y - s / 2, src->x - s / 2 + s, src->y - s / 2 + s};
            if (area.left >= 0 && area.top >= 0)
                preview = GetCursorSourceImage(m_renderer ? m_renderer->GetDocument().get() : nullptr, area);
        }
        // The brush's extent within the window (the window itself also
        // holds a wider tip and a clone source).
        const RECT& have = cursor->GetDrawRect();
        const bool kindChanges = cursor->IsClone() != src.has_value();
        const bool remake = kindChanges || cursor->GetInnerViewSize() != innerView ||
                            std::abs(have.right - have.left - d) > 1 || std::abs(have.bottom - have.top - d) > 1 ||
                            (src && clone && (clone->GetSource().x != src->x || clone->GetSource().y != src->y)) ||
                            (preview && preview != cursor->m_preview);
        if (remake) {
            std::unique_ptr<CDrawingCursor> made;
            if (src) {
                auto c = std::make_unique<CCloneHealCursor>();
                c->Init(this, sys::SIZE{d, d}, innerView, *src, *tgt, zoom * m_brushCursorScale, preview);
                made = std::move(c);
            } else {
                made = std::make_unique<CDrawingCursor>();
                made->Init(this, sys::SIZE{d, d}, innerView, preview);
            }
            made->m_brushSize = s;
            made->m_innerSize = in;
            if (g_cursorSuppressed) made->Show(false);
            manager.SetBrushCursor(std::move(made));
            cursor = manager.GetBrushCursor();
        } else {
            cursor->m_brushSize = s;
            cursor->m_innerSize = in;
        }
        // Throttled moves: a resting pointer, a jump, a clone cursor or
        // enough time passed.
        const POINT p = PointerPosition();
        const double distance = std::hypot(p.x - manager.m_lastPosition.x, p.y - manager.m_lastPosition.y);
        const bool resting = !ui::IsKeyDown(ui::VK_LBUTTON) || distance > 199;
        const double speed = manager.GetSpeed();
        const double sinceMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - manager.m_lastTick).count();
        if (speed <= 0 || distance / speed < 500 || sinceMs > 50 || src || resting) PositionDrawingCursor();
        manager.StampTime();
        manager.Unlock();
        return;
    }
    if (!manager.GetGradientCursor() || !m_image) return;
    if (m_state.gradientPointAX == 0 && m_state.gradientPointAY == 0 && m_state.gradientPointBX == 0 &&
        m_state.gradientPointBY == 0) {
        manager.SetGradientCursor(nullptr);
        return;
    }
    if (ui::IsKeyDown(ui::VK_MENU)) {
        manager.GetGradientCursor()->Show(false);
        return;
    }
    manager.Lock();
    const std::vector<POINT> p = GradientPointsInView();
    manager.GetGradientCursor()->SetPoints(p[0], p[1], p[2], p[3], HitTestGradientHandle());
    PositionDrawingCursor();
    manager.Unlock();
}

void CLayerView::PositionDrawingCursor() {
    CDrawingCursorManager& manager = GetDrawingCursorManager();
    manager.Lock();
    const RECT view = ScreenRectOf(this);
    if (m_state.cursorKind == 3 || m_state.cursorKind == 4) {
        if (CGradientCursor* g = manager.GetGradientCursor()) g->Cover(view);
    } else if (CDrawingCursor* c = manager.GetBrushCursor()) {
        if (IsCursorOverView() || !m_cursorFollows) {
            const POINT p = PointerPosition();
            c->SetPositionInfo(CursorPositionInfo{p, 0, p});
            c->CentreOn(p);
            c->Show(true);
            manager.Positioned(p);
        } else {
            c->CentreOn(POINT{(view.left + view.right) / 2, (view.top + view.bottom) / 2});
            c->Show(!g_cursorSuppressed);
        }
    }
    manager.Unlock();
}

void CLayerView::SetCursorPreviewImage(CDrawingCursor* cursor, const CDIBPtr& image) {
    if (!cursor) return;
    cursor->m_preview = image;
    cursor->DrawCursor();
}

CDIBPtr CLayerView::GetCursorSourceImage(CEMMultiLayerManager* document, const RECT& rect) {
    CDIBPtr source;
    if (document) {
        if (CEMLayerPtr active = document->GetActiveLayer()) source = active->GetImage(0);
    } else {
        source = m_image;
    }
    if (!source) return {};
    CCrop crop;
    CCropParams params(rect);
    CDIBPtr cut = crop.Apply(source, params);
    if (!cut) return {};
    CDIBPtr wide = ConvertDIBToFormat(cut, kDIB_BGRA32);
    if (!wide) return {};
    const ColorManagerPtr cm = ManagerForWindow(m_monitorColorManager);
    if (cm.get() && cm->IsEnabled() && cm->HasTransform()) wide = cm->TransformDIB(wide, 1);
    return wide;
}
