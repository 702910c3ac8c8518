// The layer view's painting through device contexts: the visible part of the
// view's own image, scaled row by row (nearest columns, or averaged when a
// zoomed-out view asks for quality), gamma- and colour-corrected per row; the
// area around it in the background colour or a tiled bitmap; the marquee and
// the transform rectangle drawn over it.
#include <wx/dc.h>
#include <wx/window.h>

#include <algorithm>
#include <cstring>

#include "common/layerengine/view/layer_view.h"
#include "common/layerengine/view/zoom_line_cache.h"
#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_quantize.h"
#include "common/pimage/draw/display_color.h"
#include "common/pimage/draw/scaled_draw.h"
#include "platform/ui/dc.h"
#include "platform/ui/display.h"

namespace {

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return Empty(r) ? RECT{0, 0, 0, 0} : r;
}

RECT Normalized(POINT a, POINT b) {
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The display form of an image for the row path: 24-bit for deeper images
// and 16-bit grey, the image itself otherwise.
CDIBPtr DisplayForm(const CDIBPtr& image) {
    if (!image) return {};
    switch (image->GetPixelFormat()) {
        case kDIB_RGBA64: return Convert64To24(image);
        case kDIB_BGRA32: return Convert32To24(image);
        case kDIB_Gray16: return ConvertGray16To24(image);
        default: return image;
    }
}

}  // namespace

void CLayerView::PaintGDI() {
    if (!m_paintDC) return;
    ui::DC dc(m_paintDC);
    ApplyAnimationStep();
    const wxRect box = GetWx()->GetUpdateRegion().GetBox();
    RECT paint{box.x, box.y, box.x + box.width, box.y + box.height};
    if (Empty(paint)) paint = ClientRect();
    RECT covered{0, 0, 0, 0};
    if (m_image) {
        if (CDIBPtr shown = DisplayForm(m_image)) DrawImageGDIAt(shown, paint, dc, &covered, POINT{m_scrollX, m_scrollY},
                                                                 m_zoomNumerator, m_zoomDenominator);
    }
    if (std::memcmp(&covered, &paint, sizeof paint) != 0) {
        // The parts of the paint rectangle the image left.
        const RECT c = Intersect(covered, paint);
        const RECT strips[4] = {
            {paint.left, paint.top, paint.right, Empty(c) ? paint.bottom : c.top},
            {paint.left, Empty(c) ? paint.bottom : c.bottom, paint.right, paint.bottom},
            {paint.left, Empty(c) ? paint.top : c.top, Empty(c) ? paint.left : c.left, Empty(c) ? paint.top : c.bottom},
            {Empty(c) ? paint.right : c.right, Empty(c) ? paint.top : c.top, paint.right, Empty(c) ? paint.top : c.bottom},
        };
        for (const RECT& s : strips)
            if (!Empty(s)) FillBackgroundGDI(dc, s);
    }
    // The marquee (its outline, where the platform inverted pixels).
    if (m_state.rubberBandVisible && !Empty(m_rubberBand)) {
        dc.SetPen(0, 1);
        wxDC* w = dc.GetWx();
        w->SetBrush(*wxTRANSPARENT_BRUSH);
        w->SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
        w->DrawRectangle(m_rubberBand.left, m_rubberBand.top, m_rubberBand.right - m_rubberBand.left,
                         m_rubberBand.bottom - m_rubberBand.top);
    }
    DrawTransformRectGDI(dc);
}

int CLayerView::DrawImageGDI(const CDIBPtr& dib, const RECT& paint, ui::DC& dc, RECT* drawn) {
    return DrawImageGDIAt(dib, paint, dc, drawn, POINT{m_scrollX, m_scrollY}, m_zoomNumerator, m_zoomDenominator);
}

int CLayerView::DrawImageGDIAt(const CDIBPtr& dib, const RECT& paint, ui::DC& dc, RECT* drawn, POINT scroll, int n,
                               int d) {
    if (drawn) *drawn = RECT{0, 0, 0, 0};
    if (!dib || n < 1 || d < 1) return 0;
    const double zoom = static_cast<double>(n) / d;
    if (zoom >= 1 || zoom != m_zoomCacheFactor || scroll.x != m_zoomCacheScroll.x || scroll.y != m_zoomCacheScroll.y)
        DropZoomCache();
    const int t = zoom >= 1 ? 1 : 0;
    const int W = dib->GetWidth(), H = dib->GetHeight();
    const int left = std::max(0, sys::MulDiv(scroll.x + paint.left, d, n) - t);
    const int top = std::max(0, sys::MulDiv(scroll.y + paint.top, d, n) - t);
    const int right = std::min(W, sys::MulDiv(scroll.x + paint.right, d, n) + t);
    const int bottom = std::min(H, sys::MulDiv(scroll.y + paint.bottom, d, n) + t);
    if (right - left < 1 || bottom - top < 1) return 0;
    const int dw = sys::MulDiv(right, n, d) - sys::MulDiv(left, n, d);
    const int dh = sys::MulDiv(bottom, n, d) - sys::MulDiv(top, n, d);
    const RECT D{sys::MulDiv(left, n, d) - scroll.x, sys::MulDiv(top, n, d) - scroll.y,
                 sys::MulDiv(left, n, d) - scroll.x + dw, sys::MulDiv(top, n, d) - scroll.y + dh};
    if (drawn) *drawn = D;
    const RECT clip = Intersect(ClientRect(), D);
    if (Empty(clip)) return 0;
    dc.SaveDC();
    dc.IntersectClipRect(clip);
    const ColorManagerPtr cm = ManagerForWindow(m_monitorColorManager);
    const CGammaTable* gamma = m_state.gamma != 1.0 ? &m_gammaTable : nullptr;
    const int bpp = dib->GetBitCount();
    int ok = 0;
    if (bpp > 8) {
        if (zoom >= 1 || !m_highQualityZoomOut) {
            if (!m_zoomCache && zoom < 1) CreateZoomCache(ClientRect(), zoom, paint);
            if (m_zoomCache) {
                ok = m_zoomCache->DrawRows(dc, dib, clip, POINT{D.left, D.top}, left, top, zoom, gamma, cm);
            } else {
                // Row by row from the source, only the rows of the clip.
                const int y0 = clip.top - D.top, y1 = clip.bottom - D.top;
                const std::size_t stride = static_cast<std::size_t>(dw) * 3;
                if (m_lineBuffer.size() < stride) m_lineBuffer.resize(stride);
                std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(y1 - y0));
                std::vector<int> columns(static_cast<std::size_t>(dw));
                for (int x = 0; x < dw; ++x) columns[x] = std::min(W - 1, left + static_cast<int>(x / zoom));
                for (int y = y0; y < y1; ++y) {
                    const int sourceRow = std::max(0, H - 1 - (static_cast<int>(y / zoom) + top));
                    std::uint8_t* out = &rows[(y - y0) * stride];
                    for (int x = 0; x < dw; ++x) ReadPixelBGR(dib, columns[x], sourceRow, nullptr, out + x * 3);
                    if (gamma) gamma->ApplyToBGR(out, dw);
                    if (cm.get()) cm->TransformBitsInPlace(out, 1, dw, static_cast<int>(stride));
                }
                DrawBGRRows(dc, D.left, clip.top, dw, y1 - y0, rows.data(), stride);
                ok = 1;
            }
        } else {
            CreateZoomCache(ClientRect(), zoom, paint);
            const RECT source{left, top, right, bottom};
            if (m_zoomCache)
                ok = m_zoomCache->DrawSmooth(dc, D, dib, source, gamma, cm);
            else
                ok = DrawScaledBitsReduce(&dc, D.left, D.top, dw, dh, &dib->GetInfo()->bmiHeader, dib->GetBits(),
                                          dib->GetPalette(), left, top, right - left, bottom - top, true, false, false,
                                          1, 254, gamma, nullptr, false,
                                          cm.get() ? MakeDrawingColorTransform(cm) : ColorManagerHandle()) > 0;
        }
    } else {
        // A palette image: the palette through the gamma table, the pixels
        // stretched (nearest) into the destination.
        std::vector<RGBQUAD> palette(static_cast<std::size_t>(std::max(1, dib->GetPaletteSize())));
        if (dib->GetPalette()) std::copy_n(dib->GetPalette(), palette.size(), palette.begin());
        if (gamma) gamma->ApplyToBGRA(reinterpret_cast<std::uint8_t*>(palette.data()), static_cast<int>(palette.size()));
        const std::size_t stride = static_cast<std::size_t>(dw) * 3;
        std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(dh));
        for (int y = 0; y < dh; ++y) {
            const int sourceRow = std::max(0, H - 1 - std::min(H - 1, top + static_cast<int>(y / zoom)));
            for (int x = 0; x < dw; ++x)
                ReadPixelBGR(dib, std::min(W - 1, left + static_cast<int>(x / zoom)), sourceRow, palette.data(),
                             &rows[y * stride + x * 3]);
        }
        DrawBGRRows(dc, D.left, D.top, dw, dh, rows.data(), stride);
        ok = 1;
    }
    m_zoomCacheFactor = zoom;
    m_zoomCacheScroll = scroll;
    dc.RestoreDC(-1);
    return ok;
}

int CLayerView::CreateZoomCache(const RECT& client, double zoom, const RECT& paint) {
    if (!m_zoomCacheAllowed || m_zoomCache || zoom >= 1) return m_zoomCache ? 1 : 0;
    if (paint.right - paint.left < client.right - client.left || paint.bottom - paint.top < client.bottom - client.top)
        return 0;
    m_zoomCache = std::make_unique<ZoomLineCache>(client.right - client.left + 100, client.bottom - client.top + 100);
    return 1;
}

void CLayerView::FillBackgroundGDI(ui::DC& dc, const RECT& rect) {
    gdi::SectionView view{};
    if (!m_state.backgroundBitmap || !gdi::GetSectionView(m_state.backgroundBitmap, &view) || !view.bits ||
        view.width <= 0 || view.height == 0) {
        dc.FillSolidRect(rect, m_state.backgroundColor);
        return;
    }
    // Tiles aligned to the parent's client origin.
    int px = 0, py = 0;
    if (GetWx() && GetWx()->GetParent()) {
        const wxPoint at = GetWx()->GetPosition();
        px = at.x, py = at.y;
    }
    const int bw = view.width, bh = std::abs(view.height);
    const int phaseX = (px + bw) % bw, phaseY = (py + bh) % bh;
    RGBQUAD colours[256] = {};
    if (view.bitCount <= 8) gdi::GetBitmapColorTable(m_state.backgroundBitmap, 0, 256, colours);
    auto pixel = [&](int x, int y, std::uint8_t* out) {
        const int memRow = view.height < 0 ? y : bh - 1 - y;
        const auto* line = static_cast<const std::uint8_t*>(view.bits) + static_cast<std::ptrdiff_t>(memRow) * view.stride;
        switch (view.bitCount) {
            case 32: std::memcpy(out, line + x * 4, 3); return;
            case 24: std::memcpy(out, line + x * 3, 3); return;
            case 16: {
                const unsigned v = line[x * 2] | (line[x * 2 + 1] << 8);
                out[0] = static_cast<std::uint8_t>((v & 0x1F) << 3);
                out[1] = static_cast<std::uint8_t>(((v >> 5) & 0x1F) << 3);
                out[2] = static_cast<std::uint8_t>(((v >> 10) & 0x1F) << 3);
                return;
            }
            default: {
                int index = 0;
                if (view.bitCount == 8) index = line[x];
                else if (view.bitCount == 4) index = (x & 1) ? (line[x >> 1] & 0x0F) : (line[x >> 1] >> 4);
                else index = (line[x >> 3] >> (7 - (x & 7))) & 1;
                out[0] = colours[index].rgbBlue, out[1] = colours[index].rgbGreen, out[2] = colours[index].rgbRed;
            }
        }
    };
    const std::size_t stride = static_cast<std::size_t>(rect.right - rect.left) * 3;
    std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(rect.bottom - rect.top));
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            pixel(((x + phaseX) % bw + bw) % bw, ((y + phaseY) % bh + bh) % bh,
                  &rows[(y - rect.top) * stride + (x - rect.left) * 3]);
    DrawBGRRows(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, rows.data(), stride);
}

void CLayerView::DrawSelectionFeedbackGDI(POINT start, POINT end) {
    const RECT old = m_rubberBand;
    m_rubberBand = Normalized(start, end);
    if (m_direct2DPainting || !GetWx()) return;
    // The marquee's outline is painted over the image; invalidating the old
    // and the new outline erases one and draws the other.
    if (m_state.rubberBandVisible) {
        auto outline = [&](const RECT& r) {
            if (Empty(r)) return;
            InvalidateRect(RECT{r.left - 1, r.top - 1, r.right + 1, r.top + 1}, false);
            InvalidateRect(RECT{r.left - 1, r.bottom - 1, r.right + 1, r.bottom + 1}, false);
            InvalidateRect(RECT{r.left - 1, r.top - 1, r.left + 1, r.bottom + 1}, false);
            InvalidateRect(RECT{r.right - 1, r.top - 1, r.right + 1, r.bottom + 1}, false);
        };
        outline(old);
        outline(m_rubberBand);
    }
}

void CLayerView::DrawTransformRectGDI(ui::DC& dc) {
    if (!m_image || m_direct2DPainting || Empty(m_transformRect)) return;
    const RECT v = ImageRectToView(m_transformRect);
    wxDC* w = dc.GetWx();
    if (!w) return;
    w->SetBrush(*wxTRANSPARENT_BRUSH);
    w->SetPen(wxPen(*wxBLACK, 1));
    w->DrawRectangle(v.left, v.top, v.right - v.left, v.bottom - v.top);
    w->SetPen(wxPen(*wxWHITE, 1, wxPENSTYLE_DOT));
    w->DrawRectangle(v.left, v.top, v.right - v.left, v.bottom - v.top);
    if (!m_showHandles) return;
    w->SetBrush(wxBrush(wxColour(255, 200, 0)));
    w->SetPen(wxPen(*wxBLACK, 1));
    for (int i = 1; i <= 8; ++i) {
        const RECT h = GetHandleRect(v, i);
        w->DrawRectangle(h.left, h.top, h.right - h.left, h.bottom - h.top);
    }
}

void CLayerView::UpdateDisplayPalette() {
    if (m_displayPalette) gdi::DeleteObject(m_displayPalette);
    m_displayPalette = nullptr;
    if (!m_image || ui::GetDisplayBitDepth() != 8) return;
    m_displayPalette = m_image->GetBitCount() > 8 ? CreateHalftonePalette(m_state.gamma) : m_image->CreatePalette(m_state.gamma);
}
