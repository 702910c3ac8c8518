#include "common/layerengine/drawing_cursors.h"

#include "common/pimage/filters/blur/gaussian_blur.h"
#include "platform/gfx/draw/canvas.h"
#include "platform/ui/dc.h"

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/region.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

using gfx::draw::Brush;
using gfx::draw::Canvas;
using gfx::draw::StrokeStyle;

gfx::ColorF Argb(std::uint32_t c) {
    return {float((c >> 16) & 0xFF) / 255, float((c >> 8) & 0xFF) / 255, float(c & 0xFF) / 255,
            float(c >> 24) / 255};
}

gfx::BitmapPtr NewImage(int w, int h) {
    return gfx::Bitmap::Create({uint32_t(std::max(1, w)), uint32_t(std::max(1, h))},
                               {gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied});
}

// An ellipse inside r, inset by `inset`, as the cursors outline them.
void EllipseIn(Canvas& c, const sys::RECT& r, float inset, std::uint32_t argb, float width, const StrokeStyle& s = {}) {
    const float rx = float(r.right - r.left) / 2 - inset, ry = float(r.bottom - r.top) / 2 - inset;
    if (rx <= 0 || ry <= 0) return;
    c.DrawEllipse({float(r.left + r.right) / 2, float(r.top + r.bottom) / 2}, rx, ry, Brush::Solid(Argb(argb)), width, s);
}

// The two-tone hatch line: light dashes with dark ones in their gaps.
StrokeStyle Dashes(float on, float off, float width, float offset = 0) {
    StrokeStyle s;
    s.dashes = {on / width, off / width};
    s.dashOffset = offset / width;
    return s;
}

// A top-level window without decoration over the view, shaped to the
// cursor's picture (see shaping in Reshape).
wxFrame* MakeCursorWindow(ui::Window* view, const sys::RECT& screen, bool topmost) {
    wxWindow* parent = view ? view->GetWx() : nullptr;
    auto* frame = new wxFrame();
    frame->SetBackgroundStyle(wxBG_STYLE_PAINT);
    long style = wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxFRAME_SHAPED;
    if (parent) style |= wxFRAME_FLOAT_ON_PARENT;
    if (topmost) style |= wxSTAY_ON_TOP;
    if (!frame->Create(parent ? wxGetTopLevelParent(parent) : nullptr, wxID_ANY, wxString(),
                       wxPoint(screen.left, screen.top),
                       wxSize(screen.right - screen.left, screen.bottom - screen.top), style)) {
        delete frame;
        return nullptr;
    }
    return frame;
}

wxImage PictureImage(const gfx::BitmapPtr& image) {
    const ui::BgraBuffer buffer{const_cast<std::uint8_t*>(image->Data()), int(image->GetPixelSize().width),
                                int(image->GetPixelSize().height), std::ptrdiff_t(image->Stride()), true};
    return ui::ImageFromBgra(buffer);
}

// The window keeps only the pixels the picture covers: a desktop without a
// compositor has no see-through windows, so the cursor is cut to its shape.
void Reshape(wxWindow* window, const gfx::BitmapPtr& image) {
    auto* frame = dynamic_cast<wxFrame*>(window);
    if (!frame || !image) return;
    wxImage picture = PictureImage(image);
    if (!picture.HasAlpha() || !picture.ConvertAlphaToMask(1)) return;
    frame->SetShape(wxRegion(wxBitmap(picture)));
    frame->Refresh(false);
}

// Paints the picture the cursor holds now, whenever the window is painted.
void BindPaint(wxFrame* frame, std::function<gfx::BitmapPtr()> picture) {
    frame->Bind(wxEVT_PAINT, [frame, picture](wxPaintEvent&) {
        wxPaintDC dc(frame);
        const gfx::BitmapPtr image = picture();
        if (image) dc.DrawBitmap(wxBitmap(PictureImage(image)), 0, 0, true);
    });
}

}  // namespace

sys::SIZE CursorWindowSize(sys::SIZE requested, sys::SIZE monitor) {
    const int cap = std::max(monitor.cx, monitor.cy);
    return {std::min(requested.cx, cap), std::min(requested.cy, cap)};
}

// ---- brush cursor ----

CDrawingCursor::~CDrawingCursor() = default;

bool CDrawingCursor::Create(ui::Window* view, const sys::RECT& extent, int featherMargin, const sys::RECT& inner,
                            const CDIBPtr& brush, sys::SIZE monitor, bool createWindow) {
    const sys::SIZE brushSize = CursorWindowSize({extent.right - extent.left, extent.bottom - extent.top}, monitor);
    sys::RECT window{extent.left, extent.top, extent.left + brushSize.cx, extent.top + brushSize.cy};
    const sys::SIZE grown{brushSize.cx + 2 * featherMargin, brushSize.cy + 2 * featherMargin};
    if (featherMargin > 0 && CursorWindowSize(grown, monitor).cx == grown.cx &&
        CursorWindowSize(grown, monitor).cy == grown.cy) {
        window = {window.left - featherMargin, window.top - featherMargin, window.right + featherMargin,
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
    const int w = window.right - window.left, h = window.bottom - window.top;
    m_outer = {(w - brushSize.cx) / 2, (h - brushSize.cy) / 2, (w - brushSize.cx) / 2 + brushSize.cx,
               (h - brushSize.cy) / 2 + brushSize.cy};
    m_inner = inner;
    m_brush = brush;
    m_tip.reset();
    m_image = NewImage(w, h);
    if (createWindow && !CreateWindowOver(view, true)) return false;
    DrawCursor();
    return true;
}

bool CDrawingCursor::CreateWindowOver(ui::Window* view, bool topmost) {
    wxFrame* frame = MakeCursorWindow(view, m_windowRect, topmost);
    if (!frame) return false;
    BindPaint(frame, [this] { return m_image; });
    Attach(frame, true);
    frame->Show();
    return true;
}

bool CDrawingCursor::LeftButtonDown() const {
    if (m_buttonOverride >= 0) return m_buttonOverride != 0;
    return wxGetMouseState().LeftIsDown();
}

sys::RECT CDrawingCursor::GetCursorRect() const {
    return {0, 0, m_windowRect.right - m_windowRect.left, m_windowRect.bottom - m_windowRect.top};
}

void CDrawingCursor::DrawBrush() {
    if (!m_image) return;
    auto canvas = Canvas::Create(m_image);
    if (!canvas) return;
    canvas->Clear({0, 0, 0, 0});
    auto drawTip = [&](const sys::RECT& into) {
        const float sx = float(into.right - into.left) / float(m_tip->GetPixelSize().width);
        const float sy = float(into.bottom - into.top) / float(m_tip->GetPixelSize().height);
        Brush b = Brush::FromBitmap(m_tip);
        b.transform = gfx::Matrix3x2F::Scale(sx, sy) * gfx::Matrix3x2F::Translation(float(into.left), float(into.top));
        canvas->FillRectangle({float(into.left), float(into.top), float(into.right), float(into.bottom)}, b);
    };
    if (m_tip) {
        drawTip(m_outer);
    } else if (m_brush && !LeftButtonDown()) {
        m_tip = MakeBrushTipImage(m_brush, m_outer, m_inner);
        if (m_tip) drawTip(m_inner);
    }
    EllipseIn(*canvas, m_outer, 2, kCursorLightPen, 2);
    EllipseIn(*canvas, m_outer, 3, kCursorDarkPen, 2);
    if (m_outer.right - m_outer.left < m_inner.right - m_inner.left) {
        EllipseIn(*canvas, m_inner, 2, kCursorHatchLight, 2, Dashes(5, 5, 2));
        EllipseIn(*canvas, m_inner, 2, kCursorHatchDark, 2, Dashes(5, 5, 2, 5));
    }
    canvas->Flush();
}

void CDrawingCursor::DrawCursor() {
    DrawBrush();
    Push();
}

void CDrawingCursor::Push() { Reshape(GetWx(), m_image); }

void CDrawingCursor::Fade(int alpha) {
    m_alpha = std::clamp(alpha, 0, 255);
    if (auto* frame = dynamic_cast<wxFrame*>(GetWx()); frame && frame->CanSetTransparent())
        frame->SetTransparent(wxByte(m_alpha));
}

gfx::BitmapPtr MakeBrushTipImage(const CDIBPtr& brush, const sys::RECT& outer, const sys::RECT& inner) {
    if (!brush || brush->GetBitCount() != 32) return nullptr;
    const int w = brush->GetWidth(), h = brush->GetHeight();
    const int innerW = inner.right - inner.left, outerW = outer.right - outer.left;
    const double f = innerW > 0 ? double(innerW - outerW) / (double(innerW) / w) : 0.0;
    // The soft disc: white on black, blurred by the feather.
    auto disc = NewImage(w, w);
    auto canvas = Canvas::Create(disc);
    if (!canvas) return nullptr;
    canvas->Clear({0, 0, 0, 1});
    const float d = float(std::max(0.0, w - f));
    if (d > 0) {
        StrokeStyle round;
        round.cap = gfx::draw::CapStyle::Round;
        canvas->DrawLine({float(w) / 2, float(w) / 2}, {float(w) / 2 + 0.001f, float(w) / 2}, Brush::Solid({1, 1, 1, 1}),
                         d, round);
    }
    canvas->Flush();
    CDIBPtr mask = GetDIBFactory()->GetGrayDIB(w, w);
    if (!mask) return nullptr;
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x) mask->GetScanLine(w - 1 - y)[x] = disc->Data()[y * disc->Stride() + x * 4 + 1];
    if (f > 0) {
        CGaussianBlur blur;
        CGaussianBlurParams p;
        p.Radius = float(f);
        if (CDIBPtr blurred = blur.Apply(mask, p)) mask = blurred;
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

// ---- clone and heal ----

bool CCloneHealCursor::Create(ui::Window* view, const sys::RECT& extent, int featherMargin, const sys::RECT& inner,
                              const CDIBPtr& brush, sys::SIZE monitor, const sys::POINT* destination,
                              sys::POINT source, double zoom, bool createWindow) {
    if (!CDrawingCursor::Create(view, extent, featherMargin, inner, brush, monitor, false)) return false;
    m_sourceRect = {0, 0, 0, 0};
    if (destination) {
        m_destination = *destination;
        m_source = source;
        const int ox = int(std::lround((destination->x - source.x) * zoom));
        const int oy = int(std::lround((destination->y - source.y) * zoom));
        const int bw = m_outer.right - m_outer.left, bh = m_outer.bottom - m_outer.top;
        const int r = bw / 2;
        const sys::SIZE wanted{std::max(bw, r + std::abs(ox) + bw / 2), std::max(bh, r + std::abs(oy) + bh / 2)};
        const sys::SIZE capped = CursorWindowSize(wanted, monitor);
        if (capped.cx == wanted.cx && capped.cy == wanted.cy && (wanted.cx > bw || wanted.cy > bh)) {
            // The source circle sits where the brush copies from: the
            // brush centre back by the offset.
            const int cx = (m_outer.left + m_outer.right) / 2, cy = (m_outer.top + m_outer.bottom) / 2;
            sys::RECT s{cx - ox - r, cy - oy - r, cx - ox + r, cy - oy + r};
            sys::RECT all{std::min(m_outer.left, s.left), std::min(m_outer.top, s.top), std::max(m_outer.right, s.right),
                          std::max(m_outer.bottom, s.bottom)};
            // Shifted so that everything starts at 0.
            const int dx = -all.left, dy = -all.top;
            auto shift = [&](sys::RECT& q) {
                q.left += dx;
                q.right += dx;
                q.top += dy;
                q.bottom += dy;
            };
            shift(m_outer);
            shift(m_inner);
            shift(s);
            m_sourceRect = s;
            m_windowRect = {m_windowRect.left - dx, m_windowRect.top - dy, m_windowRect.left - dx + (all.right - all.left),
                            m_windowRect.top - dy + (all.bottom - all.top)};
            m_image = NewImage(all.right - all.left, all.bottom - all.top);
        }
    }
    if (createWindow && !CreateWindowOver(view, true)) return false;
    DrawCursor();
    return true;
}

void CCloneHealCursor::DrawCursor() {
    DrawBrush();
    if (LeftButtonDown() && !m_brush && m_sourceRect.right > m_sourceRect.left) {
        if (auto canvas = Canvas::Create(m_image)) {
            EllipseIn(*canvas, m_sourceRect, 2, kCursorLightPen, 2, Dashes(2, 2, 2));
            EllipseIn(*canvas, m_sourceRect, 3, kCursorDarkPen, 2, Dashes(2, 2, 2, 2));
            canvas->Flush();
        }
    }
    Push();
}

// ---- gradient ----

CGradientCursor::~CGradientCursor() = default;

bool CGradientCursor::Create(ui::Window* view, sys::SIZE viewSize, sys::SIZE monitor, bool createWindow) {
    const sys::SIZE s = CursorWindowSize(viewSize, monitor);
    m_client = {0, 0, s.cx, s.cy};
    m_image = NewImage(s.cx, s.cy);
    if (createWindow) {
        sys::RECT screen{0, 0, s.cx, s.cy};
        if (view && view->GetWx()) {
            const wxPoint origin = view->GetWx()->ClientToScreen(wxPoint(0, 0));
            screen = {origin.x, origin.y, origin.x + s.cx, origin.y + s.cy};
        }
        wxFrame* frame = MakeCursorWindow(view, screen, false);
        if (!frame) return false;
        BindPaint(frame, [this] { return m_image; });
        Attach(frame, true);
        frame->Show();
    }
    DrawCursor();
    return true;
}

void CGradientCursor::SetPoints(sys::POINT start, sys::POINT end, bool elliptical, double ellipseWidth) {
    m_start = start;
    m_end = end;
    m_elliptical = elliptical ? 1 : 0;
    m_ellipseWidth = ellipseWidth;
    DrawCursor();
}

void CGradientCursor::SetHotGrip(int grip) {
    if (grip == m_hot) return;
    m_hot = grip;
    DrawCursor();
}

void CGradientCursor::DrawCursor() {
    m_grips.clear();
    if (!m_image) return;
    auto canvas = Canvas::Create(m_image);
    if (!canvas) return;
    canvas->Clear({0, 0, 0, 0});
    const gfx::Point2F s{float(m_start.x), float(m_start.y)}, e{float(m_end.x), float(m_end.y)};
    const float vx = e.x - s.x, vy = e.y - s.y;
    const float length = std::sqrt(vx * vx + vy * vy);
    const float nx = length > 0 ? -vy / length : 0, ny = length > 0 ? vx / length : 1;  // perpendicular
    const gfx::Point2F mid{(s.x + e.x) / 2, (s.y + e.y) / 2};
    auto grip = [&](gfx::Point2F p, int which) {
        m_grips.push_back(which);
        if (which == m_hot) canvas->FillRectangle({p.x - 15, p.y - 15, p.x + 15, p.y + 15}, Brush::Solid(Argb(kCursorHotGrip)));
        canvas->DrawRectangle({p.x - 14, p.y - 14, p.x + 14, p.y + 14}, Brush::Solid(Argb(kCursorLightPen)), 1);
        canvas->DrawRectangle({p.x - 15, p.y - 15, p.x + 15, p.y + 15}, Brush::Solid(Argb(kCursorDarkPen)), 1);
    };
    auto hatchLine = [&](gfx::Point2F a, gfx::Point2F b, float on, float off) {
        canvas->DrawLine(a, b, Brush::Solid(Argb(kCursorHatchLight)), 2, Dashes(on, off, 2));
        canvas->DrawLine(a, b, Brush::Solid(Argb(kCursorHatchDark)), 2, Dashes(on, off, 2, on));
    };
    if (m_elliptical) {
        // Centred between the ends, turned to the gradient's angle plus 90
        // degrees: as high as the gradient is long, as wide as the tool says.
        const float angle = float(std::atan2(vy, vx) * 180.0 / 3.14159265358979323846) + 90.0f;
        const float halfWidth = float(m_ellipseWidth) / 2;
        canvas->SetTransform(gfx::Matrix3x2F::Rotation(angle, mid));
        canvas->DrawEllipse(mid, halfWidth, length / 2, Brush::Solid(Argb(kCursorLightPen)), 2);
        canvas->SetTransform(gfx::Matrix3x2F::Identity());
        // The ends of the width axis: along the gradient's perpendicular.
        const gfx::Point2F a{mid.x + vx / (length > 0 ? length : 1) * halfWidth, mid.y + vy / (length > 0 ? length : 1) * halfWidth};
        const gfx::Point2F b{mid.x - vx / (length > 0 ? length : 1) * halfWidth, mid.y - vy / (length > 0 ? length : 1) * halfWidth};
        hatchLine(a, b, 5, 5);
        grip(a, kAxisA);
        grip(b, kAxisB);
    } else {
        for (gfx::Point2F p : {s, e})
            hatchLine({p.x - nx * 250, p.y - ny * 250}, {p.x + nx * 250, p.y + ny * 250}, 5, 5);
    }
    hatchLine(s, e, 2, 5);
    grip(s, kStart);
    grip(e, kEnd);
    if (length > kShortGradient) {
        grip(mid, kMidpoint);
        grip({mid.x + nx * 50, mid.y + ny * 50}, kRotation);
    }
    canvas->Flush();
    Push();
}

void CGradientCursor::Push() { Reshape(GetWx(), m_image); }

// ---- manager ----

CDrawingCursorManager::~CDrawingCursorManager() {
    SetBrushCursor(nullptr);
    SetGradientCursor(nullptr);
}

void CDrawingCursorManager::SetBrushCursor(CDrawingCursor* cursor) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (m_brush) {
        m_brush->DestroyWindow();
        delete m_brush;
    }
    m_brush = cursor;
}

void CDrawingCursorManager::SetGradientCursor(CGradientCursor* cursor) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (m_gradient) {
        m_gradient->DestroyWindow();
        delete m_gradient;
    }
    m_gradient = cursor;
}

bool CDrawingCursorManager::HasBrushCursorWindow() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_brush && m_brush->GetWx();
}

bool CDrawingCursorManager::HasGradientCursorWindow() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_gradient && m_gradient->GetWx();
}
