#include "controls/slider/fancy_slider_renderer.h"

#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/pimage/gpu/direct2d_utils.h"
#include "platform/gfx/draw/canvas.h"
#include "platform/gfx/fx/device_context.h"
#include "platform/ui/dc.h"
#include "platform/ui/dpi.h"

namespace {

constexpr gfx::HRESULT kRecreateTarget = static_cast<gfx::HRESULT>(0x8899000C);

float ScaleXf(float v) { return ui::ScreenDpi().ScaleXf(v); }
float ScaleYf(float v) { return ui::ScreenDpi().ScaleYf(v); }
int DpiY() { return ui::ScreenDpi().GetDpiY(); }
int Gap() { return ui::DpiScaleX(5); }  // between the track and the value box

sys::COLORREF ToColorRef(const gfx::ColorF& c) {
    auto ch = [](float v) { return static_cast<sys::BYTE>(std::clamp(static_cast<int>(v * 255.0f + 0.5f), 0, 255)); };
    return sys::RGB(ch(c.r), ch(c.g), ch(c.b));
}

// A rounded rectangle as a path (corner arcs as cubic curves).
gfx::draw::Path RoundedRect(const gfx::RectF& r, float rx, float ry) {
    rx = std::min(rx, (r.right - r.left) / 2);
    ry = std::min(ry, (r.bottom - r.top) / 2);
    constexpr float k = 0.5522847f;
    gfx::draw::Path p;
    p.MoveTo({r.left + rx, r.top});
    p.LineTo({r.right - rx, r.top});
    p.BezierTo({r.right - rx + k * rx, r.top}, {r.right, r.top + ry - k * ry}, {r.right, r.top + ry});
    p.LineTo({r.right, r.bottom - ry});
    p.BezierTo({r.right, r.bottom - ry + k * ry}, {r.right - rx + k * rx, r.bottom}, {r.right - rx, r.bottom});
    p.LineTo({r.left + rx, r.bottom});
    p.BezierTo({r.left + rx - k * rx, r.bottom}, {r.left, r.bottom - ry + k * ry}, {r.left, r.bottom - ry});
    p.LineTo({r.left, r.top + ry});
    p.BezierTo({r.left, r.top + ry - k * ry}, {r.left + rx - k * rx, r.top}, {r.left + rx, r.top});
    p.Close();
    return p;
}

}  // namespace

struct CTolvexFancySliderRenderer::Geometry {
    float half;     // half the thumb width: the margin at each end of the track
    float usable;   // the track's length the thumb's centre moves along
    float label;    // the height of the label line
    sys::RECT track;
    float centreY;
};

CTolvexFancySliderRenderer::CTolvexFancySliderRenderer() { SetTrackStyle(0); }

CTolvexFancySliderRenderer::~CTolvexFancySliderRenderer() {
    ReleaseRenderTarget();
    DestroyWindow();
}

bool CTolvexFancySliderRenderer::Create(const sys::RECT& rc, ui::Window* parent, sys::UINT id) {
    m_ownClient = sys::RECT{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    m_clientRect = m_ownClient;
    m_width = m_clientRect.right;
    m_height = m_clientRect.bottom;
    if (parent && parent->GetWx()) return CreateChild(parent, id, rc, ui::WS_CHILD | ui::WS_VISIBLE);
    return CreateMessageOnly(parent, id);
}

sys::RECT CTolvexFancySliderRenderer::Client() const {
    if (GetWx()) {
        sys::RECT rc;
        GetClientRect(&rc);
        return rc;
    }
    return m_ownClient;
}

// ---- state -----------------------------------------------------------------------------------

void CTolvexFancySliderRenderer::SetPosition(int v) {
    m_position = std::clamp(v, m_minimum, std::max(m_minimum, m_maximum));
    Invalidate(false);
}

int CTolvexFancySliderRenderer::SetPageSize(int n) {
    const int old = m_page;
    m_page = n;
    return old;
}

void CTolvexFancySliderRenderer::SetGradientColors(const std::vector<gfx::ColorF>& colours) {
    if (!colours.empty()) m_gradientColours = colours;
}

gfx::ColorF CTolvexFancySliderRenderer::AdjustColor(double factor) const {
    const int r = sys::GetRValue(m_baseColour), g = sys::GetGValue(m_baseColour), b = sys::GetBValue(m_baseColour);
    const int avg = (r + g + b) / 3;
    const int delta = avg > 255 - avg ? static_cast<int>(-(avg * factor)) : static_cast<int>((255 - avg) * factor);
    auto ch = [&](int c) { return static_cast<sys::BYTE>(std::clamp(c + delta, 0, 255)); };
    return pgpu::ColorRefToD2DColor(sys::RGB(ch(r), ch(g), ch(b)), m_enabled ? 100 : 60);
}

void CTolvexFancySliderRenderer::SampleBackgroundColour() {
    if (!GetWx()) return;
    ui::MemoryDC mem(10, 10, m_baseColour);
    ui::DrawParentBackground(this, mem, sys::RECT{0, 0, 10, 10});
    const wxImage img = mem.ToImage();
    const sys::COLORREF c = sys::RGB(img.GetRed(5, 5), img.GetGreen(5, 5), img.GetBlue(5, 5));
    if (c != m_baseColour) {
        m_baseColour = c;
        SetTrackStyle(m_colourType);
    }
}

void CTolvexFancySliderRenderer::SetTrackStyle(int type) {
    SampleBackgroundColour();
    m_colourType = type;
    const gfx::ColorF grey{0.5f, 0.5f, 0.5f, 1};
    std::vector<gfx::ColorF> c;
    switch (type) {
        case 0: c = {AdjustColor(0.3), AdjustColor(0.3)}; break;
        case 1: c = m_gradientColours; break;
        case 2: c = {{0, 1, 0, 1}, grey, grey, {1, 0, 1, 1}}; break;
        case 3: c = {{0, 0, 1, 1}, grey, grey, {1, 1, 0, 1}}; break;
        case 4: c = {{0.9f, 0, 0, 1}, {0.9f, 0, 0, 1}}; break;
        case 5: c = {{0, 0.7f, 0, 1}, {0, 0.7f, 0, 1}}; break;
        case 6: c = {{0, 0, 1, 1}, {0, 0, 1, 1}}; break;
        case 7: c = {{0, 0, 0, 1}, {1, 1, 1, 1}}; break;
        case 8: c = {{1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 1, 1}, {0, 0, 1, 1}, {1, 0, 1, 1}, {1, 0, 0, 1}}; break;
        case 9: c = {{0, 0, 1, 1}, {1, 0, 0, 1}}; break;
        case 10: case 13: case 14: {
            gfx::ColorF a = AdjustColor(0.3), opaque = a, clear = a;
            opaque.a = 1;
            clear.a = 0;
            c = {a, opaque, clear};
            break;
        }
        case 11: c = {{0, 0.7f, 0, 1}, {0.1f, 0.2f, 1, 1}, {1, 0, 0, 1}}; break;
        case 12: c = {{0, 0.7f, 0, 1}, {0, 0.2f, 1, 1}}; break;
        default: break;
    }
    SetGradientColors(c);
}

// ---- geometry --------------------------------------------------------------------------------

CTolvexFancySliderRenderer::Geometry CTolvexFancySliderRenderer::Measure() const {
    Geometry g;
    g.half = DpiY() >= 120 ? ScaleXf(4.5f) : ScaleXf(5.0f);
    g.usable = static_cast<float>(m_width - m_trackLeft - Gap() - m_boxWidth) - 2 * g.half;
    g.label = DpiY() > 120 ? ScaleYf(17.5f) : ScaleYf(18.0f);
    const int top = static_cast<int>(g.label);
    g.track = sys::RECT{m_trackLeft, top, m_clientRect.right - m_trackLeft - m_clientRect.left - m_boxWidth - Gap(),
                        top + static_cast<int>(ScaleYf(5.0f))};
    g.centreY = static_cast<float>(g.track.top) + static_cast<float>(g.track.bottom - g.track.top) / 2.0f;
    return g;
}

int CTolvexFancySliderRenderer::PosToPixel(int pos) const {
    const Geometry g = Measure();
    if (m_maximum == m_minimum) return static_cast<int>(static_cast<float>(m_trackLeft) + g.half + 1);
    return static_cast<int>(static_cast<float>(pos - m_minimum) / static_cast<float>(m_maximum - m_minimum) * g.usable +
                            static_cast<float>(m_trackLeft) + g.half + 1);
}

int CTolvexFancySliderRenderer::PixelToPos(int x) const {
    const Geometry g = Measure();
    if (m_maximum == m_minimum || g.usable <= 0) return m_minimum;
    return static_cast<int>((static_cast<float>(x - m_trackLeft) - g.half) / (g.usable / static_cast<float>(m_maximum - m_minimum)) +
                            0.5f) +
           m_minimum;
}

std::string CTolvexFancySliderRenderer::LabelText() const {
    char buf[512];
    if (!m_valueInLabel) return m_label;
    if (m_divisor == 1) std::snprintf(buf, sizeof buf, "%s = %d", m_label.c_str(), m_position);
    else if (m_divisor != 0)
        std::snprintf(buf, sizeof buf, "%s = %.02lf", m_label.c_str(), static_cast<double>(m_position) / m_divisor);
    else return {};
    return buf;
}

bool CTolvexFancySliderRenderer::ShiftHighlight() const {
    return ui::IsKeyDown(ui::VK_SHIFT) && (m_hot || m_pressed || m_dragging || m_highlighted);
}

// ---- drawing ---------------------------------------------------------------------------------

void CTolvexFancySliderRenderer::CreateRenderTarget() {
    ReleaseRenderTarget();
    m_factory = gfx::Factory::Create();
    if (!m_factory) {
        pgpu::CheckD2DResult(gfx::E_FAIL, __FILE__, 711, "CTolvexFancySliderRenderer::CreateRenderTarget");
        return;
    }
    m_renderTarget = std::make_shared<gfx::DeviceContext>(m_factory);
}

void CTolvexFancySliderRenderer::ReleaseRenderTarget() {
    m_renderTarget.reset();
    m_factory.reset();
}

void CTolvexFancySliderRenderer::DrawD2D(ui::DC& dc) {
    if (!m_renderTarget) CreateRenderTarget();
    if (!m_renderTarget) return;
    m_clientRect = Client();
    m_width = m_clientRect.right - m_clientRect.left;
    m_height = m_clientRect.bottom - m_clientRect.top;
    if (m_width <= 0 || m_height <= 0) return;
    SampleBackgroundColour();
    // Bind: a target of the client's size.
    gfx::HRESULT hr = gfx::S_OK;
    gfx::BitmapPtr target = gfx::Bitmap::Create(
        gfx::SizeU{static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height)},
        gfx::PixelFormat{gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied});
    auto canvas = target ? gfx::draw::Canvas::Create(target) : nullptr;
    if (!canvas) {
        pgpu::CheckD2DResult(gfx::E_FAIL, __FILE__, 765, "CTolvexFancySliderRenderer::DrawD2D");
        return;
    }
    m_renderTarget->SetTarget(target);
    m_renderTarget->BeginDraw();
    const Geometry g = Measure();
    const bool hotOrPressed = m_hot || m_pressed;
    const gfx::ColorF textColour = AdjustColor(hotOrPressed ? 1.0 : 0.75);
    const float thumbX = static_cast<float>(PosToPixel(m_position));

    // The background.
    const gfx::ColorF base = pgpu::ColorRefToD2DColor(m_baseColour, 100);
    auto light = [&](sys::BYTE c) { return static_cast<sys::BYTE>(std::min(255, c + 20)); };
    const gfx::ColorF lightColour = pgpu::ColorRefToD2DColor(
        sys::RGB(light(sys::GetRValue(m_baseColour)), light(sys::GetGValue(m_baseColour)), light(sys::GetBValue(m_baseColour))), 100);
    const auto solid = gfx::draw::Brush::Solid(base);
    const auto radial = gfx::draw::Brush::Radial({thumbX, static_cast<float>(m_height) / 2}, ScaleXf(20), ScaleYf(10),
                                                 {{0, lightColour}, {1, base}}, {ScaleXf(10), ScaleYf(5)});
    const gfx::RectF client{0, 0, static_cast<float>(m_width), static_cast<float>(m_height)};
    const gfx::RectF box = pgpu::RectToD2DRectF(&m_valueBox);
    if (!m_valueInLabel && m_editing) {
        canvas->FillRectangle({0, 0, box.left, client.bottom}, solid);
        canvas->FillRectangle({box.left, box.bottom, client.right, client.bottom}, solid);
    } else {
        canvas->FillRectangle(client, ShiftHighlight() ? radial : solid);
        if (!m_valueInLabel && hotOrPressed) canvas->FillRectangle(box, gfx::draw::Brush::Solid(AdjustColor(0.1)));
    }

    // The track.
    const gfx::RectF track = pgpu::RectToD2DRectF(&g.track);
    gfx::draw::Brush trackBrush = gfx::draw::Brush::Solid(AdjustColor(0.3));
    if (m_colourType == 10 || m_colourType == 13 || m_colourType == 14) {
        std::shared_ptr<gfx::ImageBrush> pattern;
        pgpu::CreateD2DPatternBrush(m_renderTarget.get(), pattern, m_colourType == 10 ? 1 : 2);
        if (pattern)
            if (auto bmp = std::dynamic_pointer_cast<gfx::Bitmap>(pattern->GetImage()))
                trackBrush = gfx::draw::Brush::FromBitmap(bmp, gfx::ExtendMode::Wrap, gfx::ExtendMode::Wrap);
    } else if (!m_gradientColours.empty()) {
        std::vector<gfx::draw::GradientStop> stops;
        const size_t n = m_gradientColours.size();
        for (size_t i = 0; i < n; ++i) {
            gfx::ColorF c = m_gradientColours[i];
            c.a *= m_enabled ? 1.0f : 0.6f;
            const float at = i == 0 ? 0.0f : i + 1 == n ? 1.0f : static_cast<float>(i) / static_cast<float>(n - 1);
            stops.push_back({at, c});
        }
        if (m_colourType == 11 || m_colourType == 12) {
            const float cx = (track.left + track.right) / 2;
            trackBrush = gfx::draw::Brush::Linear({cx, track.top}, {cx, track.bottom}, stops);
        } else {
            trackBrush = gfx::draw::Brush::Linear({static_cast<float>(m_trackLeft), client.top},
                                                  {client.right - static_cast<float>(m_boxWidth), client.bottom}, stops);
        }
    }
    canvas->FillPath(RoundedRect(track, static_cast<float>(ui::DpiScaleX(4)), (track.bottom - track.top) / 2), trackBrush);

    // The thumb.
    const float radius = DpiY() >= 120 ? 4.5f : 5.0f;
    gfx::ColorF fill;
    if (m_dragging || m_highlighted) fill = pgpu::ColorRefToD2DColor(sys::RGB(80, 200, 80), 100);
    else fill = pgpu::ColorRefToD2DColor(hotOrPressed ? sys::RGB(250, 250, 250) : sys::RGB(200, 200, 200), m_enabled ? 100 : 60);
    const gfx::ColorF outline = pgpu::ColorRefToD2DColor(sys::RGB(50, 50, 50), m_enabled ? 100 : 60);
    canvas->FillEllipse({thumbX, g.centreY}, ScaleXf(radius), ScaleYf(radius), gfx::draw::Brush::Solid(fill));
    canvas->DrawEllipse({thumbX, g.centreY}, ScaleXf(radius), ScaleYf(radius), gfx::draw::Brush::Solid(outline), 1.0f);
    canvas->Flush();

    hr = m_renderTarget->EndDraw();
    if (gfx::FAILED(hr)) {
        pgpu::CheckD2DResult(hr, __FILE__, 906, "CTolvexFancySliderRenderer::DrawD2D");
        if (hr == kRecreateTarget) ReleaseRenderTarget();
        return;
    }
    const wxBitmap bmp =
        ui::BitmapFromBgra(ui::BgraBuffer{target->Data(), m_width, m_height, static_cast<std::ptrdiff_t>(target->Stride()), true});
    dc.DrawBitmap(bmp, 0, 0);

    // The label and the value, in "MS Shell Dlg" 11 (scaled).
    static const int fontPixels = static_cast<int>(std::lround(ScaleXf(11.0f)));
    ui::FontDesc font;
    font.faceName = "MS Shell Dlg";
    font.height = -fontPixels;
    const int saved = dc.SaveDC();
    dc.SelectFont(font);
    dc.SetBkMode(ui::TRANSPARENT);
    dc.SetTextColor(ToColorRef(textColour));
    sys::RECT labelRect{m_clientRect.left, m_clientRect.top, m_clientRect.right, m_clientRect.top + 1};
    dc.DrawText(LabelText(), &labelRect, ui::DT_LEFT | ui::DT_TOP | ui::DT_SINGLELINE | ui::DT_NOCLIP | ui::DT_NOPREFIX);
    if (!m_valueInLabel && !m_editing) {
        const int boxH = m_valueBox.bottom - m_valueBox.top;
        const int top = static_cast<int>(g.centreY - static_cast<float>(boxH) / 2 - ScaleYf(1.75f));
        sys::RECT valueRect{m_valueBox.left, top, m_valueBox.right - static_cast<int>(ScaleXf(1.0f)), top + boxH};
        dc.DrawText(m_valueText, &valueRect, ui::DT_RIGHT | ui::DT_TOP | ui::DT_SINGLELINE | ui::DT_NOCLIP | ui::DT_NOPREFIX);
    }
    dc.RestoreDC(saved);
}

// ---- mouse and keys --------------------------------------------------------------------------

void CTolvexFancySliderRenderer::PostPosition() {
    if (ui::Window* p = GetParent()) p->PostMessage(WM_SLIDER_POSITION, GetDlgCtrlID(), m_position);
}

void CTolvexFancySliderRenderer::StartDrag(sys::UINT, sys::POINT pt) {
    if (!m_enabled) return;
    if (GetWx() && !GetWx()->HasCapture()) GetWx()->CaptureMouse();
    m_pressed = true;
    if (!m_editing) SetFocus();
    m_dragging = true;
    m_dragOffset = 0;
    DragStep(pt);
    Invalidate(false);
}

void CTolvexFancySliderRenderer::DragStep(sys::POINT pt) {
    if (!m_dragging || !m_enabled) return;
    const int x = std::clamp(static_cast<int>(pt.x) - m_dragOffset, m_trackLeft, std::max(m_trackLeft, m_width - m_boxWidth));
    if (x == PosToPixel(m_position)) return;
    int v = PixelToPos(x);
    if (m_lineStep > 1) v -= v % m_lineStep;
    SetPosition(v);
    PostPosition();
}

sys::LRESULT CTolvexFancySliderRenderer::WindowProc(sys::UINT msg, sys::WPARAM wp, sys::LPARAM lp) {
    const sys::POINT pt{sys::GET_X_LPARAM(lp), sys::GET_Y_LPARAM(lp)};
    ui::Window* slider = GetParent();
    switch (msg) {
        case sys::WM_ERASEBKGND:
            Invalidate(false);
            return sys::TRUE_;
        case sys::WM_PAINT: {
            ui::PaintDC dc(this);
            if (dc.IsValid()) DrawD2D(dc);
            return 0;
        }
        case ui::WM_PRINTCLIENT:
            if (wp) DrawD2D(*reinterpret_cast<ui::DC*>(wp));
            return 0;
        case sys::WM_LBUTTONDOWN:
            // Presses go to the slider first, which starts the drag here.
            if (slider) slider->SendMessage(msg, wp, lp);
            else StartDrag(static_cast<sys::UINT>(wp), pt);
            return 0;
        case sys::WM_MOUSEMOVE:
            if (m_dragging && m_enabled) {
                DragStep(pt);
                return 0;
            }
            if (slider) slider->SendMessage(msg, wp, lp);
            return 0;
        case sys::WM_LBUTTONUP:
            if (m_enabled && (m_dragging || m_pressed)) {
                if (GetWx() && GetWx()->HasCapture()) GetWx()->ReleaseMouse();
                m_dragging = m_pressed = false;
                Invalidate(false);
                PostPosition();
            }
            if (slider) {
                ui::MSG m{GetSafeHwnd(), msg, wp, lp, 0};
                ui::Window::WalkPreTranslateTree(this, &m);
            }
            return 0;
        case sys::WM_RBUTTONDOWN:
        case sys::WM_RBUTTONUP:
        case sys::WM_CONTEXTMENU: {
            ui::MSG m{GetSafeHwnd(), msg, wp, lp, 0};
            if (ui::Window::WalkPreTranslateTree(this, &m)) return 0;
            break;
        }
        case sys::WM_MOUSEWHEEL:
        case sys::WM_MOUSELEAVE:
            if (slider) return slider->SendMessage(msg, wp, lp);
            return 0;
        case ui::WM_GETDLGCODE:
            return ui::IsKeyDown(ui::VK_TAB) ? DefWindowProc(msg, wp, lp) : ui::DLGC_WANTALLKEYS;
        case sys::WM_KEYDOWN: {
            if (!m_enabled) break;
            int v = m_position;
            switch (wp) {
                case ui::VK_PRIOR: v = m_position + m_page; break;
                case ui::VK_NEXT: v = m_position - m_page; break;
                case ui::VK_END: v = m_maximum; break;
                case ui::VK_HOME: v = m_minimum; break;
                case ui::VK_UP: case ui::VK_RIGHT: v = m_position + 1; break;
                case ui::VK_LEFT: case ui::VK_DOWN: v = m_position - 1; break;
                default: return DefWindowProc(msg, wp, lp);
            }
            SetPosition(v);
            PostPosition();
            return DefWindowProc(msg, wp, lp);
        }
        case sys::WM_SETFOCUS:
        case sys::WM_KILLFOCUS:
            Invalidate(false);
            break;
        default:
            break;
    }
    return ui::Window::WindowProc(msg, wp, lp);
}
