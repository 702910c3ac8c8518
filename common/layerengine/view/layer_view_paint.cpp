// The layer view's painting through the graphics layer: the composite of the
// visible part of the document at the paint's scale, turned upright, scaled
// and placed, with the display colour management, then the overlays (mask,
// selection outline, marquee, lasso, transform handles, tool stroke and
// preview, the host's overlays, guidelines), presented for the part of the
// window that was invalid.
#include <wx/display.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/layerengine/view/layer_view.h"
#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/gpu/direct2d_utils.h"
#include "common/pimage/gpu/gpu_layer_compositing.h"
#include "common/pimage/gpu/window_target.h"
#include "platform/gfx/draw/canvas.h"
#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/gfx/fx/builtin/color_management.h"
#include "platform/system/eventlog.h"

namespace {

using gfx::BitmapPtr;
using gfx::EffectPtr;
using gfx::ImagePtr;
using gfx::RectF;

gfx::SizeU SizeOf(const BitmapPtr& b) { return b ? b->GetPixelSize() : gfx::SizeU{0, 0}; }

EffectPtr Affine(const ImagePtr& input, const gfx::Matrix3x2F& m, gfx::InterpolationMode mode) {
    EffectPtr e = gfx::CreateBuiltinEffect(gfx::CLSID_2DAffineTransform);
    if (!e) return nullptr;
    e->SetInput(0, input);
    e->SetValue(gfx::AFFINE_PROP_TRANSFORM_MATRIX, m);
    e->SetValue(gfx::AFFINE_PROP_INTERPOLATION_MODE, static_cast<std::uint32_t>(mode));
    return e;
}

EffectPtr Scale(const ImagePtr& input, float sx, float sy, gfx::InterpolationMode mode) {
    EffectPtr e = gfx::CreateBuiltinEffect(gfx::CLSID_Scale);
    if (!e) return nullptr;
    e->SetInput(0, input);
    e->SetValue(gfx::SCALE_PROP_SCALE, gfx::Vector2F{sx, sy});
    e->SetValue(gfx::SCALE_PROP_INTERPOLATION_MODE, static_cast<std::uint32_t>(mode));
    e->SetValue(gfx::SCALE_PROP_BORDER_MODE, static_cast<std::uint32_t>(gfx::BorderMode::Hard));
    return e;
}

RectF ToRectF(const RECT& r) {
    return RectF{static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                 static_cast<float>(r.bottom)};
}

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) return RECT{0, 0, 0, 0};
    return r;
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool ReadProfile(const std::string& path, gfx::ColorContextPtr& out) {
    std::vector<std::uint8_t> bytes;
    if (path.empty() || !pgpu::LoadEffectFromFile(path, bytes)) return false;
    out = gfx::ColorContext::FromProfile(std::move(bytes));
    return out != nullptr;
}

// The pattern brush's bitmap for the vector canvas.
gfx::draw::Brush PatternBrushOf(const std::shared_ptr<gfx::ImageBrush>& brush, float phase) {
    auto bitmap = brush ? std::dynamic_pointer_cast<gfx::Bitmap>(brush->GetImage()) : nullptr;
    if (!bitmap) return gfx::draw::Brush::Solid(gfx::ColorF{0, 0, 0, 1});
    gfx::draw::Brush b = gfx::draw::Brush::FromBitmap(bitmap, gfx::ExtendMode::Wrap, gfx::ExtendMode::Wrap);
    b.transform = gfx::Matrix3x2F::Translation(-phase, phase);
    return b;
}

}  // namespace

bool CLayerView::EnsureBrushes() {
    if (!m_checkerBrush) pgpu::CreateD2DPatternBrush(m_context.get(), m_checkerBrush, 0);
    if (!m_patternBrush) pgpu::CreateD2DPatternBrush(m_context.get(), m_patternBrush, 1);
    return m_checkerBrush && m_patternBrush;
}

gfx::ImagePtr CLayerView::BuildImageChain(const gfx::BitmapPtr& rendered, float sx, float sy, bool zoomedOut) {
    // Rows come bottom first: turn them upright.
    const float h = static_cast<float>(SizeOf(rendered).height);
    ImagePtr chain = Affine(rendered, gfx::Matrix3x2F{1, 0, 0, -1, 0, h}, gfx::InterpolationMode::NearestNeighbor);
    if (!chain) return nullptr;
    if (sx != 1.0f || sy != 1.0f) {
        const auto mode = zoomedOut && m_highQualityZoomOut ? gfx::InterpolationMode::HighQualityCubic
                                                           : gfx::InterpolationMode::NearestNeighbor;
        chain = Scale(chain, sx, sy, mode);
        if (!chain) return nullptr;
    }
    if (m_greyscaleDisplay) {
        EffectPtr grey = gfx::CreateBuiltinEffect(gfx::CLSID_Saturation);
        if (grey) {
            grey->SetInput(0, chain);
            grey->SetValue(gfx::SATURATION_PROP_SATURATION, 0.0f);
            chain = grey;
        }
    }
    return chain;
}

int CLayerView::PaintLayers(const RECT& updateIn) {
    if (!m_renderer || !m_paintingEnabled || !EnsureDeviceContext() || !m_targetBitmap || m_zoomNumerator == 0) return 0;
    const std::shared_ptr<CEMMultiLayerManager> doc = m_renderer->GetDocument();
    if (!doc) return 0;
    const gfx::DeviceContextPtr dc = m_context->GetDeviceContext();
    if (!dc) return 0;

    // 2. The document's own checks.
    const int kind = doc->GetSizeMode();
    const CEMLayerPtr bottom = doc->GetLayer(0);
    if (kind == 1 && m_checkBottomLayerImage && bottom && !bottom->GetProcessedImage()) return 1;
    m_checkBottomLayerImage = 0;
    if (kind == 1 && !m_renderSingleImage) return 1;
    bool highDepthBottom = false;
    if (bottom && bottom->GetHighBitDepthDisplay() == 0)
        if (CDIBPtr img = bottom->GetImage(); img && img->GetBitCount() == 64) highDepthBottom = true;

    // 3-4. The render state.
    KillTimer(kNavigatorTimer);
    const sys::SIZE docSize = doc->GetDocumentSize();
    if (docSize.cx <= 0 || docSize.cy <= 0) return 0;
    LayerRenderState state = m_renderState;
    if (m_renderMode == 0 || m_renderMode == 1) {
        state = LayerRenderState{};
        state.sourceRect = RECT{0, 0, docSize.cx, docSize.cy};
        state.cachedZoomNumerator = m_zoomNumerator;
        state.cachedZoomDenominator = m_zoomDenominator;
        state.documentSize = docSize;
    }
    if (Empty(state.sourceRect)) return 0;

    // 5. The centring offset of the reference image.
    POINT centring{0, 0};
    const double zoom = GetZoomFactor();
    if (m_renderMode == 0) {
        sys::SIZE ref{0, 0};
        if (m_renderer->GetReferenceImageSize(&ref)) {
            centring.x = static_cast<int>((docSize.cx - ref.cx) / 2 * zoom);
            centring.y = static_cast<int>((docSize.cy - ref.cy) / 2 * zoom);
        }
    }

    // 6. The target.
    const gfx::SizeU ts = SizeOf(m_targetBitmap);
    const int w = static_cast<int>(ts.width), h = static_cast<int>(ts.height);
    const RECT window{0, 0, w, h};
    const RECT update = Intersect(updateIn, window);
    const RECT whole{0, 0, docSize.cx, docSize.cy};
    const bool partialSource = state.sourceRect.left != 0 || state.sourceRect.top != 0 ||
                               state.sourceRect.right != docSize.cx || state.sourceRect.bottom != docSize.cy;

    // 7. The paint's zoom and origin.
    double num = m_zoomNumerator, den = m_zoomDenominator;
    int ox = m_scrollX, oy = m_scrollY;
    if (state.fitMode == 2 && !partialSource) {
        const double sx = (w - 20.0) / docSize.cx, sy = (h - 20.0) / docSize.cy;
        if (sx > 1 && sy > 1) {
            num = den = 10000;
            ox = -(w - docSize.cx) / 2;
            oy = -(h - docSize.cy) / 2;
        } else {
            const double s = std::min(sx, sy);
            num = static_cast<int>(s * 10000);
            den = 10000;
            ox = sx <= sy ? 0 : static_cast<int>(-(w - docSize.cx * s) * 0.5);
            oy = sx <= sy ? static_cast<int>(-(h - docSize.cy * s) * 0.5) : 0;
            ox -= 10;
            oy -= 10;
        }
    } else if (!partialSource) {
        if (!state.keepScrollX) ox = static_cast<int>(std::lround(std::fmod(m_scrollX / zoom, 1.0) * zoom));
        if (!state.keepScrollY) oy = static_cast<int>(std::lround(std::fmod(m_scrollY / zoom, 1.0) * zoom));
        if (!state.keepZoomScale && state.cachedZoomNumerator && state.cachedZoomDenominator) {
            num = static_cast<int>(static_cast<double>(m_zoomNumerator) / state.cachedZoomNumerator * 10000);
            den = static_cast<int>(static_cast<double>(m_zoomDenominator) / state.cachedZoomDenominator * 10000);
            if (state.cachedZoom != 0 && zoom != state.cachedZoom)
                num -= std::lround(den * (state.cachedZoom - zoom) / state.cachedZoom);
        }
        if (state.scaleAroundCentre) {
            const double scaledW = docSize.cx * num / den, scaledH = docSize.cy * num / den;
            ox += static_cast<int>((std::lround(scaledW * state.extraScaleX) - scaledW) / 2);
            oy += static_cast<int>((std::lround(scaledH * state.extraScaleY) - scaledH) / 2);
        }
    }
    ox -= centring.x;
    oy -= centring.y;
    if (num <= 0 || den <= 0) return 0;
    const double paintZoom = num / den;
    m_paintOrigin = POINT{ox, oy};

    // 8. Drawing starts.
    m_context->BeginDraw();
    auto fail = [&] {
        m_context->EndDraw();
        return 0;
    };
    if (!highDepthBottom && !EnsureBrushes()) return fail();
    auto selectionBrush = dc->CreateSolidColorBrush(m_overlayColor[0]);
    auto maskBrush = dc->CreateSolidColorBrush(m_overlayColor[1]);

    // 9. The selection.
    const bool hasSelectionMask =
        m_selection && m_selection->GetMask() && (!m_selection->IsSelectionEmpty() || m_selection->m_outlineFlag);
    const bool clipStroke = hasSelectionMask && m_state.showSelection && m_drawingTool && m_instruction;
    const bool newSelectionGesture = (m_state.rubberBandVisible || m_lassoActive) && !ModifierHeld();
    const bool drawOutline = hasSelectionMask && m_state.showSelectionOutline && !newSelectionGesture;
    BitmapPtr selectionMask;
    if (clipStroke || drawOutline) selectionMask = m_context->GetD2DBitmapFromDIB(m_selection->GetMask(), true, true, false);

    // 10. The active layer's mask shown as an overlay.
    const CEMLayerPtr active = doc->GetActiveLayer();
    BitmapPtr layerMask;
    int layerMaskFeather = 0;
    if (active && active->GetMaskValueB()) {
        CDIBPtr mask = active->GetMask();
        CDIBPtr processed = active->GetProcessedMask();
        if (processed && (m_renderMode == 3 || (mask && processed->GetWidth() == mask->GetWidth() &&
                                                 processed->GetHeight() == mask->GetHeight())))
            mask = processed;
        layerMaskFeather = active->GetMaskFeathering();
        if (mask) layerMask = m_context->GetD2DBitmapFromDIB(mask, true, true, false);
    }

    // 11. The live stroke of the drawing tool.
    if (m_drawingTool && m_instruction &&
        (doc->GetEditTarget() == 0 || m_drawingTool->GetKind() == CDrawingTool::kMaskStrokeKindA ||
         m_drawingTool->GetKind() == CDrawingTool::kMaskStrokeKindB)) {
        LayerRenderState region = state;
        region.sourceRect = whole;
        if (!DrawToolStroke(region, clipStroke, selectionMask, 1.0f)) return 0;
    }

    // 12. The composite of what is visible.
    float renderScale = 1.0f;
    m_renderer->ReleaseOverlay();
    BitmapPtr rendered;
    RECT region{0, 0, 0, 0};  // what `rendered` covers, in pixels of the document drawn at `drawn`
    gfx::SizeU drawn{static_cast<std::uint32_t>(docSize.cx), static_cast<std::uint32_t>(docSize.cy)};
    // The part of the document under the window, in pixels of a document
    // drawn at (dw, dh).
    auto visibleRegion = [&](double dw, double dh) {
        const double fx = dw / docSize.cx, fy = dh / docSize.cy;
        RECT r{static_cast<int>(std::floor(ox / paintZoom * fx)), static_cast<int>(std::floor(oy / paintZoom * fy)),
               static_cast<int>(std::ceil((ox + w) / paintZoom * fx)), static_cast<int>(std::ceil((oy + h) / paintZoom * fy))};
        const RECT src{static_cast<int>(std::floor(state.sourceRect.left * fx)),
                       static_cast<int>(std::floor(state.sourceRect.top * fy)),
                       static_cast<int>(std::ceil(state.sourceRect.right * fx)),
                       static_cast<int>(std::ceil(state.sourceRect.bottom * fy))};
        return Intersect(r, src);
    };
    ++m_compositeRequests;
    if (m_renderMode == 0) {
        rendered = m_renderer->GetReferenceImageBitmap(m_context);
        if (rendered) region = RECT{0, 0, static_cast<int>(SizeOf(rendered).width), static_cast<int>(SizeOf(rendered).height)};
        drawn = SizeOf(rendered);
    } else if (m_renderMode == 2) {
        const int saved = m_renderer->GetSwitch(CEMLayerRenderer::kScaleRegionRects);
        m_renderer->SetSwitch(CEMLayerRenderer::kScaleRegionRects, 0);
        drawn = gfx::SizeU{static_cast<std::uint32_t>(std::max(1.0, std::round(docSize.cx * paintZoom))),
                           static_cast<std::uint32_t>(std::max(1.0, std::round(docSize.cy * paintZoom)))};
        region = visibleRegion(drawn.width, drawn.height);
        if (!Empty(region)) rendered = m_renderer->RenderComposite(m_context, drawn, region, false);
        m_renderer->SetSwitch(CEMLayerRenderer::kScaleRegionRects, saved);
    } else {
        bool useScale;
        if (kind != 1 && active && active->IsVisible() && doc->GetEditTarget() == 0)
            useScale = doc->IsAnyOtherLayerVisible(doc->GetActiveLayerIndex());
        else
            useScale = doc->GetLayerCount() > 1;
        if (active) {
            const sys::SIZE ls = doc->GetActiveLayerSize();
            if (ls.cx < w && ls.cy < h) useScale = false;
        }
        if (paintZoom < 1 && useScale) renderScale = static_cast<float>(paintZoom);
        drawn = gfx::SizeU{static_cast<std::uint32_t>(std::max(1.0, std::round(docSize.cx * static_cast<double>(renderScale)))),
                           static_cast<std::uint32_t>(std::max(1.0, std::round(docSize.cy * static_cast<double>(renderScale))))};
        if (!m_renderer->AnyLayerTransformed() && useScale && !(docSize.cx < w && docSize.cy < h))
            region = visibleRegion(drawn.width, drawn.height);
        else
            region = RECT{0, 0, static_cast<int>(drawn.width), static_cast<int>(drawn.height)};
        float shown = 1.0f;
        if (!Empty(region))
            rendered = m_renderer->RenderView(m_context, drawn, region, 3, &shown, true,
                                              m_renderMode == 3 ||
                                                  m_renderer->GetSwitch(CEMLayerRenderer::kFullResolutionPixels) != 0,
                                              false);
    }
    if (m_navigatorWindow) {
        if (ui::Window* nav = ui::Window::FromHandle(m_navigatorWindow); nav && nav->IsWindowVisible())
            SetTimer(kNavigatorTimer, 300);
    }
    m_renderer->ReleaseLiveImage();
    m_renderer->ReleaseLiveMask();
    if (!rendered || rendered->GetPixelFormat().format == gfx::DxgiFormat::A8_UNorm) {
        // Nothing visible to draw (a document without a base layer).
        if (!rendered) return fail();
    }

    // 13. Placement: output pixel (i, j) of `rendered` is pixel (region.left
    // + i, region.top + j) of the document drawn at `drawn`.
    const float fx = static_cast<float>(drawn.width) / docSize.cx, fy = static_cast<float>(drawn.height) / docSize.cy;
    const float sx = static_cast<float>(paintZoom / fx), sy = static_cast<float>(paintZoom / fy);
    const gfx::SizeU rs = SizeOf(rendered);
    const float left = region.left * sx - ox, top = region.top * sy - oy;
    const RECT dest = Intersect(RECT{static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
                                     static_cast<int>(std::ceil(left + rs.width * sx)),
                                     static_cast<int>(std::ceil(top + rs.height * sy))},
                                window);
    if (Empty(dest) || rs.width < 1 || rs.height < 1) return fail();

    // 14. Background and checkerboard, over the invalid part.
    const RECT paintArea = Empty(update) ? window : update;
    if (dest.left != 0 || dest.top != 0 || dest.right != w || dest.bottom != h) {
        auto back = dc->CreateSolidColorBrush(pgpu::ColorRefToD2DColor(m_state.backgroundColor, 100));
        dc->FillRectangle(ToRectF(paintArea), back);
    }
    const RECT checkerArea = Intersect(RECT{dest.left, dest.top, dest.right - 1, dest.bottom - 1}, paintArea);
    if (m_drawCheckerboard && m_checkerBrush && !Empty(checkerArea)) dc->FillRectangle(ToRectF(checkerArea), m_checkerBrush);

    // 15. The image chain.
    const ImagePtr chain = BuildImageChain(rendered, sx, sy, paintZoom < 1);
    if (!chain) return fail();
    // The part of the chain that lands in the invalid part of the window.
    const RECT drawPart = Intersect(dest, paintArea);
    const RectF chainPart{drawPart.left - left, drawPart.top - top, drawPart.right - left, drawPart.bottom - top};
    const gfx::Point2F at{static_cast<float>(drawPart.left), static_cast<float>(drawPart.top)};

    // 16. Colour management.
    bool gpuColourManaged = false;
    ColorManagerPtr manager = m_monitorColorManager;
    if (highDepthBottom && doc->IsLayerVisible(1)) manager = m_proofColorManager;
    manager = ManagerForWindow(manager);
    CColorManager* cm = manager.get();
    if (!Empty(drawPart)) {
        if (cm && cm->IsEnabled() && cm->HasTransform()) {
            if (!m_accurateRepaint && !cm->IsSoftProofEnabled() && cm->UsesWindowsICM()) {
                if (ApplyColorManagementD2D(chain, at, &chainPart, *cm))
                    gpuColourManaged = true;
                else
                    dc->DrawImage(chain, &at, &chainPart, gfx::InterpolationMode::NearestNeighbor);
            } else {
                DrawColorManagedByDIB(chain, ToRectF(drawPart), &chainPart, *cm);
            }
        } else {
            dc->DrawImage(chain, &at, &chainPart, gfx::InterpolationMode::NearestNeighbor);
        }
    }

    // 17. The active layer's mask.
    const RectF destF = ToRectF(dest);
    if (layerMask && active && active->GetMaskSwitch()) {
        BitmapPtr shown = layerMask;
        if (layerMaskFeather >= 1)
            if (BitmapPtr blurred = pgpu::CreateBlurredMaskBitmap(layerMask, m_context, layerMaskFeather, false))
                shown = blurred;
        if (!DrawMaskOutline(shown, ToRectF(window), POINT{0, 0}, static_cast<int>(num), static_cast<int>(den), 1,
                             renderScale))
            return 0;
    }
    (void)destF;
    // 18. The selection outline.
    if (drawOutline && selectionMask &&
        !DrawMaskOutline(selectionMask, ToRectF(window), m_moveOffset, static_cast<int>(num), static_cast<int>(den), 0,
                         renderScale))
        return 0;

    // 19-20. Marquee and lasso feedback on the vector canvas.
    if (auto canvas = gfx::draw::Canvas::Create(m_targetBitmap)) {
        const gfx::draw::Brush pattern = PatternBrushOf(m_patternBrush, 0);
        canvas->SetAntialias(false);
        if (m_state.rubberBandVisible) {
            const RECT& r = m_rubberBand;
            if (m_state.mouseMode == kModeRectangle) {
                canvas->DrawRectangle(RectF{r.left + 0.5f, r.top + 0.5f, r.right + 0.5f, r.bottom + 0.5f}, pattern, 1.0f);
            } else if (m_state.mouseMode == kModeEllipse) {
                const float rw = static_cast<float>(std::abs(r.right - r.left)), rh = static_cast<float>(std::abs(r.bottom - r.top));
                canvas->DrawEllipse(gfx::Point2F{r.left + rw / 2, r.top + rh / 2}, rw / 2, rh / 2, pattern, 1.0f);
            }
        }
        if (m_lassoActive && m_pendingSelection && m_pendingSelection->GetPointCount() >= 2) {
            const auto& pts = m_pendingSelection->GetPoints();
            for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
                const POINT a = ImageToView(pts[i]), b = ImageToView(pts[i + 1]);
                canvas->DrawLine(gfx::Point2F{a.x + 0.5f, a.y + 0.5f}, gfx::Point2F{b.x + 0.5f, b.y + 0.5f}, pattern, 1.0f);
            }
        }
    }
    // 21. The transform rectangle and the grid.
    DrawTransformRectD2D();
    if (m_grid) m_grid->Draw(m_context, window);

    // 22. The tool's preview while the mask is edited.
    if (m_drawingTool && m_instruction && doc->GetEditTarget() == 1 &&
        m_drawingTool->GetKind() != CDrawingTool::kMaskStrokeKindA &&
        m_drawingTool->GetKind() != CDrawingTool::kMaskStrokeKindB) {
        const sys::SIZE ls = doc->GetActiveLayerSize();
        m_drawingTool->DrawPreview(m_instruction.get(), m_context,
                                   gfx::SizeU{static_cast<std::uint32_t>(ls.cx), static_cast<std::uint32_t>(ls.cy)}, dest,
                                   paintZoom, POINT{ox, oy});
    }
    // 23. The layer overlay.
    if (m_renderMode != 1) m_layerOverlayLatch = 1;
    if (m_layerOverlay && (m_renderMode != 1 || m_layerOverlayLatch)) m_layerOverlay->Draw(m_context, active);
    // 24. Guidelines.
    if (m_guidelines) m_guidelines->Draw(m_context);

    // 25. The end of drawing.
    const gfx::HRESULT hr = m_context->EndDraw();
    if (gfx::FAILED(hr)) {
        pgpu::LogD2DError(hr, "layer_view_paint.cpp", 1241, "CLayerView::PaintLayers");
        if (hr == gfx::E_NOINTERFACE) pgpu::ExitOnFatalGPUError();
        sys::DebugOut("DIRECT2D DRAWING FAILED!!!\n");
        if (hr == static_cast<gfx::HRESULT>(0x8899000Cu)) {
            ReleaseDeviceResources();
            RedrawNow();
        }
        return 1;
    }

    // 26. Present the invalid part (the image rectangle in render mode 3).
    RECT presentRect = Empty(update) ? window : update;
    if (m_renderMode == 3)
        presentRect = Intersect(RECT{-ox, -oy, -ox + static_cast<int>(docSize.cx * paintZoom),
                                     -oy + static_cast<int>(docSize.cy * paintZoom)},
                                window);
    bool full = false;
    const gfx::HRESULT presented = pgpu::UpdateRegionOnScreen(m_swapChain, &presentRect, &window, &full);
    m_accurateRepaint = 0;
    if (gfx::SUCCEEDED(presented) && gpuColourManaged) {
        SetTimer(kAccurateRepaintTimer, 150);
        m_accurateRepaintPending = 1;
        m_accurateRepaintAllowed = 0;
    }
    ++m_frameCount;
    if (m_animationManager) {
        if (m_animationManager->Update(GetAnimationTime()) == ui::AnimationStatus::Busy) InvalidateClient(true);
    }
    // 27.
    m_regionRenderSwitch = m_regionRenderSwitchNext;
    return 1;
}

int CLayerView::ApplyColorManagementD2D(const gfx::ImagePtr& image, gfx::Point2F targetOffset, const gfx::RectF* source,
                                        CColorManager& manager) {
    const gfx::DeviceContextPtr dc = m_context ? m_context->GetDeviceContext() : nullptr;
    if (!dc || !image) return 0;
    // The source and display profiles must load; the proof profile too when
    // one is named (the conversion does not use it).
    gfx::ColorContextPtr sourceContext, displayContext, proofContext;
    if (!ReadProfile(manager.GetSourceProfilePath(), sourceContext)) {
        pgpu::LogD2DError(gfx::E_FAIL, "layer_view_paint.cpp", __LINE__, "CLayerView::ApplyColorManagementD2D");
        return 0;
    }
    if (!ReadProfile(manager.GetProfilePath(), displayContext)) {
        pgpu::LogD2DError(gfx::E_FAIL, "layer_view_paint.cpp", __LINE__, "CLayerView::ApplyColorManagementD2D");
        return 0;
    }
    if (const std::string proof = manager.GetProofProfilePath(); !proof.empty() && !ReadProfile(proof, proofContext)) {
        pgpu::LogD2DError(gfx::E_FAIL, "layer_view_paint.cpp", __LINE__, "CLayerView::ApplyColorManagementD2D");
        return 0;
    }
    EffectPtr cm = gfx::CreateBuiltinEffect(gfx::CLSID_ColorManagement);
    if (!cm) return 0;
    cm->SetInput(0, image);
    const gfx::HRESULT hr = gfx::SetColorManagementContexts(*cm, sourceContext, displayContext);
    if (gfx::FAILED(hr)) {
        pgpu::CheckD2DResult(hr, "layer_view_paint.cpp", __LINE__, "CLayerView::ApplyColorManagementD2D");
        return 0;
    }
    cm->SetValue(gfx::COLORMANAGEMENT_PROP_SOURCE_RENDERING_INTENT, std::uint32_t{1});
    cm->SetValue(gfx::COLORMANAGEMENT_PROP_DESTINATION_RENDERING_INTENT, std::uint32_t{1});
    cm->SetValue(gfx::COLORMANAGEMENT_PROP_ALPHA_MODE, std::uint32_t{1});
    dc->DrawImage(cm, &targetOffset, source, gfx::InterpolationMode::NearestNeighbor);
    return 1;
}

int CLayerView::DrawColorManagedByDIB(const gfx::ImagePtr& image, const gfx::RectF& destination,
                                      const gfx::RectF* source, CColorManager& manager) {
    const gfx::DeviceContextPtr dc = m_context ? m_context->GetDeviceContext() : nullptr;
    if (!dc) return 1;
    const gfx::SizeU size{static_cast<std::uint32_t>(std::max(1.0f, destination.right - destination.left)),
                          static_cast<std::uint32_t>(std::max(1.0f, destination.bottom - destination.top))};
    gfx::BitmapPtr blank = m_context->GetBlankD2DBitmap(size, gfx::DxgiFormat::B8G8R8A8_UNorm, 0, true);
    if (!blank) return 1;
    const gfx::BitmapPtr windowTarget = dc->GetTarget();
    dc->SetTarget(blank);
    dc->Clear();
    const gfx::Point2F origin{0, 0};
    dc->DrawImage(image, &origin, source, gfx::InterpolationMode::NearestNeighbor);
    m_context->Flush();
    CDIBPtr pixels = m_context->GetDIBFromD2DBitmap(blank, true);
    dc->SetTarget(windowTarget);
    m_context->ReturnD2DBitmap(blank);
    if (!pixels) return 1;
    // The colours go through the transform as 24-bit rows (what every
    // engine's transform takes); the alpha stays.
    CDIBPtr colours = Convert32To24(pixels);
    if (!colours) return 1;
    colours = manager.TransformDIB(colours, 1);
    if (!colours) return 1;
    const int pw = pixels->GetWidth(), ph = pixels->GetHeight();
    for (int y = 0; y < ph; ++y) {
        const std::uint8_t* from = colours->GetScanLine(y);
        std::uint8_t* to = pixels->GetScanLine(y);
        for (int x = 0; x < pw; ++x) std::memcpy(to + x * 4, from + x * 3, 3);
    }
    const CDIBPtr managed = pixels;
    if (gfx::BitmapPtr upload = m_context->GetD2DBitmapFromDIB(managed, true, false, true)) {
        // Memory row 0 of the bitmap read back is the image's top row.
        dc->DrawBitmap(upload, &destination, 1.0f, gfx::InterpolationMode::Linear);
        m_context->ReturnD2DBitmap(upload);
    }
    return 1;
}

int CLayerView::DrawMaskOutline(const gfx::BitmapPtr& mask, const gfx::RectF& destination, POINT offset, int numerator,
                                int denominator, int styleIndex, float renderScale) {
    const gfx::DeviceContextPtr dc = m_context ? m_context->GetDeviceContext() : nullptr;
    if (!dc || !mask || denominator == 0) return 0;
    const float maskHeight = static_cast<float>(SizeOf(mask).height);
    // 1. Upright, following the active layer's own placement.
    gfx::Matrix3x2F place{1, 0, 0, -1, static_cast<float>(offset.x), static_cast<float>(offset.y) + maskHeight};
    if (m_renderer && m_renderer->GetDocument() && styleIndex == 1) {
        const auto doc = m_renderer->GetDocument();
        const LayerMatrix t = doc->GetLayerTransform(doc->GetActiveLayerIndex());
        place = gfx::Matrix3x2F{t[0], -t[1], t[2], -t[3], t[4] + offset.x, offset.y + maskHeight - t[5]};
    }
    ImagePtr chain = Affine(mask, place, gfx::InterpolationMode::NearestNeighbor);
    // 2. At the zoom, then in window pixels.
    const float z = static_cast<float>(numerator) / static_cast<float>(denominator);
    chain = chain ? Scale(chain, z, z, gfx::InterpolationMode::NearestNeighbor) : nullptr;
    if (!chain) return 0;
    std::shared_ptr<gfx::Brush> brush;
    if (m_outlineStyle[styleIndex] == 1 || m_outlineStyle[styleIndex] == 2) {
        brush = dc->CreateSolidColorBrush(m_overlayColor[styleIndex]);
    } else {
        // A hard threshold, then the edges of what is left.
        EffectPtr threshold = gfx::CreateBuiltinEffect(gfx::CLSID_DiscreteTransfer);
        EffectPtr edges = gfx::CreateBuiltinEffect(gfx::CLSID_ConvolveMatrix);
        if (!threshold || !edges) return 0;
        const float table[2] = {0.0f, 1.0f};
        threshold->SetInput(0, chain);
        threshold->SetValue(gfx::TRANSFER_PROP_ALPHA_TABLE, gfx::PropertyType::Unknown, table, sizeof table);
        const float kernel[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
        edges->SetInput(0, threshold);
        edges->SetValue(gfx::CONVOLVEMATRIX_PROP_KERNEL_MATRIX, gfx::PropertyType::Unknown, kernel, sizeof kernel);
        edges->SetValue(gfx::CONVOLVEMATRIX_PROP_CLAMP_OUTPUT, std::uint32_t{1});
        chain = edges;
        brush = m_patternBrush;
        if (!brush) return 1;
    }
    // 4. The pattern crawls along the edges from frame to frame.
    brush->SetTransform(gfx::Matrix3x2F::Translation(-m_outlinePhase, m_outlinePhase));
    m_outlinePhase += 0.5f;
    // 5. Into an alpha-only bitmap the size of the destination, in window
    // pixels (the scroll moves the whole chain).
    const gfx::SizeU size{static_cast<std::uint32_t>(std::max(1.0f, destination.right - destination.left)),
                          static_cast<std::uint32_t>(std::max(1.0f, destination.bottom - destination.top))};
    gfx::BitmapPtr alpha = m_context->GetBlankD2DBitmap(size, gfx::DxgiFormat::A8_UNorm, 0, true);
    if (!alpha) {
        m_context->EndDraw();
        return 0;
    }
    (void)renderScale;
    const gfx::BitmapPtr windowTarget = dc->GetTarget();
    dc->SetTarget(alpha);
    dc->Clear();
    const gfx::Point2F at{-static_cast<float>(m_paintOrigin.x) - destination.left,
                          -static_cast<float>(m_paintOrigin.y) - destination.top};
    dc->DrawImage(chain, &at, nullptr, gfx::InterpolationMode::NearestNeighbor);
    gfx::BitmapPtr coverage = alpha;
    if (m_outlineStyle[styleIndex] == 2) {
        // Everything outside the mask.
        EffectPtr invert = gfx::CreateBuiltinEffect(gfx::CLSID_TableTransfer);
        gfx::BitmapPtr outside = m_context->GetBlankD2DBitmap(size, gfx::DxgiFormat::A8_UNorm, 0, true);
        if (invert && outside) {
            const float table[2] = {1.0f, 0.0f};
            invert->SetInput(0, alpha);
            invert->SetValue(gfx::TRANSFER_PROP_ALPHA_TABLE, gfx::PropertyType::Unknown, table, sizeof table);
            dc->SetTarget(outside);
            dc->Clear();
            dc->DrawImage(invert);
            coverage = outside;
        }
    }
    dc->SetTarget(windowTarget);
    // 7. Aliased, through the coverage.
    dc->SetAntialiasMode(gfx::AntialiasMode::Aliased);
    dc->FillOpacityMask(coverage, brush, &destination);
    dc->SetAntialiasMode(gfx::AntialiasMode::PerPrimitive);
    m_context->ReturnD2DBitmap(alpha);
    if (coverage != alpha) m_context->ReturnD2DBitmap(coverage);
    return 1;
}

int CLayerView::DrawToolStroke(const LayerRenderState& region, bool clipToSelection, const gfx::BitmapPtr& selectionMask,
                               float scale) {
    if (!m_renderer || !m_drawingTool || !m_instruction) return 1;
    const auto doc = m_renderer->GetDocument();
    if (!doc) return 1;
    const sys::SIZE ds = doc->GetDocumentSize();
    const gfx::SizeU size{static_cast<std::uint32_t>(std::max(1.0f, static_cast<float>(ds.cx) * scale)),
                          static_cast<std::uint32_t>(std::max(1.0f, static_cast<float>(ds.cy) * scale))};
    const RECT rect = region.sourceRect;
    gfx::BitmapPtr target = m_renderer->GetActiveLayerTargetBitmap(m_context, size, rect);
    if (!target) return 1;
    gfx::BitmapPtr stroke;
    int worked = 0;
    m_drawingTool->RenderStroke(&stroke, m_context, m_instruction.get(), size, &worked, rect, scale);
    if (worked && !stroke) {
        m_context->EndDraw();
        return 0;
    }
    if (!stroke) return 1;
    const gfx::SizeU out = SizeOf(target);
    if (clipToSelection && selectionMask) {
        if (!m_blurredSelectionMask)
            m_blurredSelectionMask = m_selectionFeather > 0
                                         ? pgpu::CreateBlurredMaskBitmap(selectionMask, m_context,
                                                                         static_cast<unsigned>(m_selectionFeather), false)
                                         : selectionMask;
        stroke = pgpu::RenderMaskedImageD2D(stroke, m_context, m_blurredSelectionMask, out, 1.0f, nullptr, true, 0);
        if (!stroke) {
            m_context->EndDraw();
            return 0;
        }
    }
    gfx::BitmapPtr result = pgpu::BlendD2DImages(target, stroke, m_context, m_instruction->blendMode, out,
                                                 gfx::DxgiFormat::B8G8R8A8_UNorm);
    if (!result) return 1;
    const int kindOfTool = m_drawingTool->GetKind();
    if (doc->GetEditTarget() == 1 &&
        (kindOfTool == CDrawingTool::kMaskStrokeKindA || kindOfTool == CDrawingTool::kMaskStrokeKindB)) {
        gfx::BitmapPtr mask;
        pgpu::ConvertBitmapToAlphaMask(m_context, result, mask);
        const int activeIndex = doc->GetActiveLayerIndex();
        if (doc->IsAdjustmentLayerAt(activeIndex)) doc->InvalidateBlendingCacheFrom(activeIndex, 0);
        m_renderer->SetLiveMask(mask);
    } else {
        m_renderer->SetLiveImage(result);
    }
    return 1;
}

void CLayerView::DrawTransformRectD2D() {
    if (!m_image && !m_renderer) return;
    if (!m_direct2DPainting || Empty(m_transformRect) || !EnsureDeviceContext() || !m_targetBitmap) return;
    auto canvas = gfx::draw::Canvas::Create(m_targetBitmap);
    if (!canvas) return;
    canvas->SetAntialias(false);
    RECT v = ImageRectToView(m_transformRect);
    canvas->DrawRectangle(RectF{v.left + 0.5f, v.top + 0.5f, v.right + 0.5f, v.bottom + 0.5f},
                          PatternBrushOf(m_patternBrush, 0), 1.0f);
    if (!m_showHandles) return;
    const auto fill = gfx::draw::Brush::Solid(gfx::ColorF{1.0f, 200 / 255.0f, 0.0f, 1.0f});
    const auto black = gfx::draw::Brush::Solid(gfx::ColorF{0, 0, 0, 1});
    for (int i = 1; i <= 8; ++i) {
        const RECT h = GetHandleRect(v, i);
        const RectF r = ToRectF(h);
        canvas->FillRectangle(r, fill);
        canvas->DrawRectangle(RectF{r.left + 0.5f, r.top + 0.5f, r.right - 0.5f, r.bottom - 0.5f}, black, 1.0f);
    }
}
