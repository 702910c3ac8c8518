#include "common/layerengine/view/layer_engine.h"

#include <wx/window.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/layerengine/view/layer_view.h"
#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/dib_pixels.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/layers/blend_image.h"
#include "core/util/build_features.h"
#include "platform/system/syscolors.h"

namespace {

bool EmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Normalized(RECT r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

RECT Inflated(const RECT& r, int dx, int dy) { return RECT{r.left - dx, r.top - dy, r.right + dx, r.bottom + dy}; }

}  // namespace

// ---- contents ---------------------------------------------------------------------------

void CImageLayerContent::SetSize(int width, int height) {
    if (!m_layer || !m_image) return;
    auto factory = GetDIBFactory();
    if (!factory) return;
    const bool wide = IsFeatureEnabled(98) != 0;
    if (width == m_image->GetWidth() && height == m_image->GetHeight()) {
        CDIBPtr source = m_image;
        if (source->GetBitCount() == 64) source = wide ? Convert64To32(source) : Convert64To24(source);
        if (!source) return;
        CDIBPtr mask = m_mask ? factory->CloneDIB(m_mask) : CDIBPtr();
        m_layer->SetImage(factory->CloneDIB(source), mask);
        return;
    }
    if (width <= 0 || height <= 0) return;
    const DIBPixelFormat format = m_image->GetPixelFormat();
    const int bpp = wide && (format == kDIB_BGRA32 || format == kDIB_RGBA64) ? 32 : 24;
    CDIBPtr sized = factory->GetDIB(width, height, bpp);
    if (!sized) return;
    CDIBPtr image;
    if (!ResampleImage(m_image, image, sys::SIZE{width, height}, 1) || !image) return;
    if (image->GetBitCount() != bpp) {
        CDIBPtr converted = ConvertDIBToFormat(image, bpp == 32 ? kDIB_BGRA32 : kDIB_BGR24);
        if (converted) image = converted;
    }
    CDIBPtr mask;
    if (m_mask) ResampleImage(m_mask, mask, sys::SIZE{width, height}, 0);
    m_layer->SetImage(image, mask);
}

void CImageLayerContent::Render() {
    if (m_image) SetSize(m_image->GetWidth(), m_image->GetHeight());
}

CLayerContent::~CLayerContent() {
    if (m_layer && m_layer->m_content == this) m_layer->m_content = nullptr;
}

CLayerHandler::~CLayerHandler() {
    if (m_layer && m_layer->m_handler == this) m_layer->m_handler = nullptr;
}

// ---- layers --------------------------------------------------------------------------

CLayer::CLayer(CLayerManager* manager, CLayerContent* content, bool ownsContent)
    : m_ownsContent(ownsContent ? 1 : 0), m_manager(manager), m_content(content) {
    if (m_content) m_content->m_layer = this;
}

CLayer::~CLayer() {
    if (m_content && m_content->m_layer == this) m_content->m_layer = nullptr;
    if (m_ownsContent) delete m_content;
    if (m_handler && m_handler->m_layer == this) m_handler->m_layer = nullptr;
}

RECT CLayer::GetBounds() const {
    if (!m_image) return RECT{m_x, m_y, m_x, m_y};
    return RECT{m_x, m_y, m_x + m_image->GetWidth(), m_y + m_image->GetHeight()};
}

void CLayer::Invalidate(const RECT& r) {
    if (m_manager) m_manager->Invalidate(r);
}

void CLayer::SetPosition(int x, int y) {
    Invalidate(GetBounds());
    m_x = x;
    m_y = y;
    if (m_manager && m_manager->GetController()) m_manager->GetController()->UpdateTransformRect();
    Invalidate(GetBounds());
}

void CLayer::MoveBy(int dx, int dy) {
    m_x += dx;
    m_y += dy;
    Invalidate(Inflated(GetBounds(), std::abs(2 * dx), std::abs(2 * dy)));
}

void CLayer::SetBounds(const RECT& rect) {
    Invalidate(GetBounds());
    if (m_manager && m_manager->GetController()) m_manager->GetController()->FlipHandle(rect);
    const RECT r = Normalized(rect);
    m_x = r.left;
    m_y = r.top;
    if (m_content) m_content->SetSize(r.right - r.left, r.bottom - r.top);
    Invalidate(GetBounds());
}

void CLayer::ResizeBy(int dl, int dt, int dr, int db) {
    Invalidate(GetBounds());
    const RECT b = GetBounds();
    RECT r{b.left - dl, b.top - dt, b.right + dr, b.bottom + db};
    const sys::SIZE limit = m_manager ? m_manager->BottomLayerSize() : sys::SIZE{0, 0};
    r.left = std::max<int>(r.left, 0);
    r.top = std::max<int>(r.top, 0);
    r.right = std::min<int>(r.right, limit.cx + 1);
    r.bottom = std::min<int>(r.bottom, limit.cy + 1);
    if (m_manager && m_manager->GetController()) m_manager->GetController()->FlipHandle(r);
    r = Normalized(r);
    m_x = r.left;
    m_y = r.top;
    if (m_content) m_content->SetSize(r.right - r.left, r.bottom - r.top);
    Invalidate(GetBounds());
}

bool CLayer::SetVisible(int visible) {
    m_visible = visible;
    Invalidate(GetBounds());
    return m_manager && m_manager->IsDirty() && !EmptyRect(m_manager->GetDirtyRect());
}

void CLayer::SetBlendMode(int mode) {
    m_blendMode = mode;
    Invalidate(GetBounds());
}

void CLayer::SetOpacity(int percent, int invalidate) {
    m_opacity = percent;
    if (invalidate) Invalidate(GetBounds());
}

void CLayer::SetSelected(int selected) {
    if (m_highlight && selected != m_selected) Invalidate(GetBounds());
    m_selected = selected;
    if (m_manager && m_manager->GetController()) m_manager->GetController()->OnLayerSelected(this, selected);
}

void CLayer::SetImage(const CDIBPtr& image, const CDIBPtr& mask) {
    m_image = image;
    m_mask = mask;
}

void CLayer::SetHandler(CLayerHandler* handler) {
    m_handler = handler;
    if (m_handler) m_handler->m_layer = this;
}

bool CLayer::HitTest(POINT p, int threshold) const {
    const RECT b = GetBounds();
    if (p.x < b.left || p.x >= b.right || p.y < b.top || p.y >= b.bottom) return false;
    if (!m_hitTestByMask || !m_mask) return true;
    const int column = p.x - m_x, line = p.y - m_y;
    if (column >= m_mask->GetWidth() || line >= m_mask->GetHeight()) return false;
    return m_mask->GetScanLine(m_mask->GetHeight() - 1 - line)[column] > threshold;
}

// ---- the manager -----------------------------------------------------------------------

CLayerManager::CLayerManager(CLayerView* view)
    : m_view(view), m_controller(new CLayerController), m_highlight(sys::GetSysColor(sys::COLOR_HIGHLIGHT)) {
    if (m_view) {
        m_view->SetLayerController(m_controller);
        m_view->SetLayerManager(this);
    }
    m_controller->m_manager = this;
    m_controller->m_view = view;
}

CLayerManager::~CLayerManager() {
    RemoveAllLayers();
    if (m_view) {
        m_view->SetLayerController(nullptr);
        m_view->SetLayerManager(nullptr);
        if (m_canvas && m_view->GetImage().Get() == m_canvas.Get()) m_view->SetImage(CDIBPtr(), 1, 0);
    }
    delete m_controller;
}

void CLayerManager::CreateCanvas(int width, int height, int bitsPerPixel) {
    auto factory = GetDIBFactory();
    m_canvas = factory ? factory->GetDIB(width, height, bitsPerPixel) : CDIBPtr();
    if (m_canvas) SetDIBAlpha(m_canvas, 0.0f);
    if (!m_document && m_view) {
        m_view->SetImage(CDIBPtr(), 0, 0);
        m_view->SetImage(m_canvas, 1, 0);
    }
}

CLayer* CLayerManager::AddLayer(CLayerContent* content, CLayerHandler* handler, bool ownsContent) {
    auto* layer = new CLayer(this, content, ownsContent);
    if (content) content->Render();
    layer->SetPosition(0, 0);
    layer->SetVisible(1);
    layer->SetHandler(handler);
    m_layers.Add(layer);
    Invalidate(layer->GetBounds());
    return layer;
}

sys::SIZE CLayerManager::BottomLayerSize() const {
    CLayer* bottom = m_layers.GetAt(0);
    if (!bottom || !bottom->GetImage()) return sys::SIZE{0, 0};
    return sys::SIZE{bottom->GetImage()->GetWidth(), bottom->GetImage()->GetHeight()};
}

CLayer* CLayerManager::HitTest(POINT point) const {
    for (int i = m_layers.GetCount() - 1; i >= 0; --i)
        if (CLayer* l = m_layers.GetAt(i); l && l->HitTest(point, 25)) return l;
    return nullptr;
}

bool CLayerManager::Invalidate(const RECT& rect) {
    if (!m_canvas) return false;
    RECT r = rect;
    if (m_dirty) {
        r = RECT{std::min(m_dirtyRect.left, rect.left), std::min(m_dirtyRect.top, rect.top),
                 std::max(m_dirtyRect.right, rect.right), std::max(m_dirtyRect.bottom, rect.bottom)};
    }
    m_dirtyRect = RECT{std::max<int>(r.left, 0), std::max<int>(r.top, 0), std::min(r.right, m_canvas->GetWidth()),
                       std::min(r.bottom, m_canvas->GetHeight())};
    m_dirty = 1;
    return !EmptyRect(m_dirtyRect);
}

void CLayerManager::Redraw() {
    if (!m_dirty || !m_canvas) return;
    const RECT d = m_dirtyRect;
    if (!EmptyRect(d)) {
        // The dirty part of the canvas cleared to 0.
        const DIBPixelFormat format = m_canvas->GetPixelFormat();
        const int bytes = format == kDIB_BGRA32 ? 4 : (format == kDIB_Gray8 ? 1 : 3);
        const int H = m_canvas->GetHeight();
        for (int y = d.top; y < d.bottom; ++y)
            std::memset(m_canvas->GetScanLine(H - 1 - y) + static_cast<std::size_t>(d.left) * bytes, 0,
                        static_cast<std::size_t>(d.right - d.left) * bytes);
        for (CLayer* layer : m_layers) {
            if (!layer || !layer->IsVisible() || !layer->GetImage()) continue;
            BlendParams params;
            params.alphaMode = 1;
            params.x = layer->GetPosition().x;
            params.y = layer->GetPosition().y;
            params.mode = layer->GetBlendMode();
            params.opacity = layer->GetOpacity();
            params.clip = &d;
            CDIBPtr image = layer->GetImage();
            if (layer->IsSelected() && layer->GetHighlight()) {
                // Half the layer's colour, half the highlight colour, where
                // the mask lets the layer show.
                CDIBPtr mixed = GetDIBFactory()->CloneDIB(image);
                if (mixed) {
                    const int w = mixed->GetWidth(), h = mixed->GetHeight(), step = mixed->GetBitCount() / 8;
                    const CDIBPtr& mask = layer->GetMask();
                    const int hb = (m_highlight >> 16) & 0xFF, hg = (m_highlight >> 8) & 0xFF, hr = m_highlight & 0xFF;
                    if (step == 3 || step == 4) {
                        for (int y = 0; y < h; ++y) {
                            std::uint8_t* row = mixed->GetScanLine(y);
                            const std::uint8_t* m = mask ? mask->GetScanLine(y) : nullptr;
                            for (int x = 0; x < w; ++x) {
                                if (m && m[x] == 0) continue;
                                std::uint8_t* p = row + x * step;
                                p[0] = static_cast<std::uint8_t>(p[0] / 2 + hb / 2);
                                p[1] = static_cast<std::uint8_t>(p[1] / 2 + hg / 2);
                                p[2] = static_cast<std::uint8_t>(p[2] / 2 + hr / 2);
                            }
                        }
                    }
                    image = mixed;
                }
            }
            BlendImage(m_canvas, CDIBPtr(), image, layer->GetMask(), params);
        }
        if (m_view) {
            if (m_document) {
                const int target = m_document->GetEditTarget();
                m_document->SetLayerProcessedTarget(m_canvas, m_document->GetActiveLayerIndex(), target);
                m_view->SetRenderMode(2);
            } else if (m_canvas->GetPixelFormat() == kDIB_BGRA32) {
                m_view->SetImage(m_canvas, 0, 0);
            }
            m_view->InvalidateImageRect(d, 0);
            if (m_view->GetWx()) m_view->GetWx()->Update();
        }
    }
    m_dirty = 0;
}

void CLayerManager::RemoveAllLayers() {
    while (!m_layers.IsEmpty()) {
        CLayer* layer = m_layers.GetAt(0);
        Invalidate(layer->GetBounds());
        m_layers.RemoveAt(0);
        delete layer;
        m_controller->ForgetLayer(layer);
        m_controller->UpdateTransformRect();
    }
}

// ---- the controller ----------------------------------------------------------------------

void CLayerController::ForgetLayer(CLayer* layer) {
    if (m_tracked == layer) m_tracked = nullptr;
}

void CLayerController::FlipHandle(const RECT& r) {
    const bool widthInverted = !(r.left < r.right), heightInverted = !(r.top < r.bottom);
    if (!widthInverted && !heightInverted) return;
    static const int both[9] = {0, 8, 7, 6, 5, 4, 3, 2, 1};
    static const int width[9] = {0, 3, 7, 1, 5, 4, 8, 2, 6};
    static const int height[9] = {0, 6, 7, 8, 5, 4, 1, 2, 3};
    if (m_handle < 1 || m_handle > 8) return;
    m_handle = widthInverted && heightInverted ? both[m_handle] : (widthInverted ? width[m_handle] : height[m_handle]);
}

void CLayerController::UpdateTransformRect() {
    if (!m_view) return;
    m_view->InvalidateTransformRect(0);
    if (m_tracked) {
        const RECT b = m_tracked->GetBounds();
        m_view->SetTransformRect(&b, (m_tracked->GetFlags() & CLayer::kShowFrame) ? 1 : 0);
    } else {
        m_view->SetTransformRect(nullptr, 0);
    }
    m_view->InvalidateTransformRect(0);
}

void CLayerController::SelectLayer(CLayer* layer) {
    m_tracked = layer;
    if (!layer || !layer->IsSelectable() || !m_manager) return;
    for (int i = 0; i < m_manager->GetLayerCount(); ++i)
        if (CLayer* other = m_manager->GetLayer(i); other && other != layer && other->IsSelected()) other->SetSelected(0);
    layer->SetSelected(1);
}

void CLayerController::OnLayerSelected(CLayer* layer, int selected) {
    if (m_listener) m_listener->OnLayerSelected(layer, selected);
    if (m_view && layer && selected) {
        const RECT b = layer->GetBounds();
        m_view->SetTransformRect(&b, (layer->GetFlags() & CLayer::kShowFrame) ? 1 : 0);
    }
}

void CLayerController::BeginResize(int handle, POINT imagePoint) {
    m_handle = handle;
    m_dragging = 1;
    m_resizing = 1;
    m_lastPoint = imagePoint;
    if (m_tracked && m_tracked->GetHandler()) m_tracked->GetHandler()->OnResizeBegin(m_tracked->GetBounds());
    if (m_view && m_view->GetWx() && !m_view->GetWx()->HasCapture()) m_view->GetWx()->CaptureMouse();
}

void CLayerController::OnLButtonDown(UINT flags, POINT viewPoint) {
    if (!m_view || !m_manager) return;
    const POINT p = m_view->ViewToImage(viewPoint);
    if (const int handle = m_view->HitTestTransformHandle(viewPoint); handle && m_tracked) {
        BeginResize(handle, p);
    } else {
        CLayer* previous = m_tracked;
        CLayer* hit = m_manager->HitTest(p);
        if (hit && hit->IsSelectable()) {
            SelectLayer(hit);
            if (hit->GetHighlight() || (previous && previous->GetHighlight())) m_manager->Redraw();
            if (hit->GetFlags() & CLayer::kMovable) {
                m_lastPoint = p;
                m_dragging = 1;
                if (hit->GetHandler()) hit->GetHandler()->OnMoveBegin(hit->GetBounds());
                if (m_view->GetWx() && !m_view->GetWx()->HasCapture()) m_view->GetWx()->CaptureMouse();
            }
        }
    }
    m_view->Invalidate(false);
    if (m_listener) m_listener->OnButtonDown(flags, viewPoint);
}

void CLayerController::OnLButtonUp(UINT flags, POINT viewPoint) {
    if (m_dragging) {
        m_dragging = 0;
        if (m_view && m_view->GetWx() && m_view->GetWx()->HasCapture()) m_view->GetWx()->ReleaseMouse();
        if (m_tracked && m_tracked->GetHandler()) {
            if (m_resizing)
                m_tracked->GetHandler()->OnResizeEnd(m_tracked->GetBounds());
            else
                m_tracked->GetHandler()->OnMoveEnd(m_tracked->GetBounds());
        }
        m_resizing = 0;
    }
    if (m_listener) m_listener->OnButtonUp(flags, viewPoint);
}

void CLayerController::OnMouseMove(UINT flags, POINT viewPoint) {
    if (m_view && m_dragging) {
        const POINT p = m_view->ViewToImage(viewPoint);
        if (m_resizing) {
            ResizeStep(p);
        } else if (m_tracked && (p.x != m_lastPoint.x || p.y != m_lastPoint.y)) {
            const int dx = p.x - m_lastPoint.x, dy = p.y - m_lastPoint.y;
            RECT moved = m_tracked->GetBounds();
            moved = RECT{moved.left + dx, moved.top + dy, moved.right + dx, moved.bottom + dy};
            m_view->SetTransformRect(&moved, (m_tracked->GetFlags() & CLayer::kShowFrame) ? 1 : 0);
            m_tracked->MoveBy(dx, dy);
            m_manager->Redraw();
            if (m_tracked->GetHandler()) m_tracked->GetHandler()->OnMove(m_tracked->GetBounds());
            m_view->InvalidateImageRectInflated(Inflated(m_tracked->GetBounds(), std::abs(dx), std::abs(dy)), 0);
            m_lastPoint = p;
        }
    }
    if (m_listener) m_listener->OnMouseMove(flags, viewPoint);
}

void CLayerController::OnLButtonDblClk(UINT flags, POINT viewPoint) {
    if (m_view && m_tracked && m_tracked->GetHandler()) {
        const POINT p = m_view->ViewToImage(viewPoint);
        m_tracked->GetHandler()->OnLayerDoubleClick(
            POINT{p.x - m_tracked->GetPosition().x, p.y - m_tracked->GetPosition().y});
    }
    if (m_listener) m_listener->OnDoubleClick(flags, viewPoint);
}

void CLayerController::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (m_listener) m_listener->OnKeyDown(key, repeat, flags);
}

void CLayerController::ResizeStep(POINT p) {
    if (!m_dragging || !m_tracked) return;
    const int dx = p.x - m_lastPoint.x, dy = p.y - m_lastPoint.y;
    if (dx || dy) {
        if (m_view) m_view->SetTransformRect(nullptr, 0);
        switch (m_handle) {
            case 1: m_tracked->ResizeBy(-dx, -dy, 0, 0); break;
            case 2: m_tracked->ResizeBy(0, -dy, 0, 0); break;
            case 3: m_tracked->ResizeBy(0, -dy, dx, 0); break;
            case 4: m_tracked->ResizeBy(-dx, 0, 0, 0); break;
            case 5: m_tracked->ResizeBy(0, 0, dx, 0); break;
            case 6: m_tracked->ResizeBy(-dx, 0, 0, dy); break;
            case 7: m_tracked->ResizeBy(0, 0, 0, dy); break;
            case 8: m_tracked->ResizeBy(0, 0, dx, dy); break;
            default: break;
        }
        const RECT b = m_tracked->GetBounds();
        if (m_view) m_view->SetTransformRect(&b, (m_tracked->GetFlags() & CLayer::kShowFrame) ? 1 : 0);
        m_manager->Redraw();
        if (m_tracked->GetHandler()) m_tracked->GetHandler()->OnResize(b);
    }
    if (m_view) m_view->InvalidateImageRectInflated(Inflated(m_tracked->GetBounds(), std::abs(dx), std::abs(dy)), 0);
    m_lastPoint = p;
}

// ---- the drawing context -------------------------------------------------------------------

CDIBContext::CDIBContext(int width, int height, bool grey) {
    if (width <= 0 || height <= 0) return;
    std::vector<std::uint8_t> header(sizeof(BITMAPINFOHEADER) + (grey ? 256 * sizeof(RGBQUAD) : 0));
    auto* info = reinterpret_cast<BITMAPINFO*>(header.data());
    info->bmiHeader.biSize = 40;
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = grey ? 8 : 24;
    if (grey) {
        info->bmiHeader.biClrUsed = 256;
        for (int i = 0; i < 256; ++i)
            info->bmiColors[i] = RGBQUAD{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                         static_cast<std::uint8_t>(i), 0};
    }
    void* bits = nullptr;
    m_bitmap = gdi::CreateDIBSection(gdi::GetScreenDC(), info, 0, &bits, nullptr, 0);
    if (!m_bitmap || !bits) return;
    auto factory = GetDIBFactory();
    m_dib = factory ? factory->GetDIBFromHBITMAP(m_bitmap) : CDIBPtr();
    if (!m_dib) return;
    const std::size_t stride = static_cast<std::size_t>(((grey ? 8 : 24) * width + 31) / 8) & ~std::size_t{3};
    std::memset(bits, 0, stride * height);
    m_dc = gdi::CreateCompatibleDC(nullptr);
    if (m_dc) m_previous = gdi::SelectObject(m_dc, m_bitmap);
}

CDIBContext::~CDIBContext() {
    if (m_dc) {
        gdi::SelectObject(m_dc, m_previous);
        gdi::DeleteDC(m_dc);
    }
    m_dib.Release();
}
