// The layer view's mouse and keys: marquees, lassos, the two selection moves,
// panning, automatic scrolling near the edges and the transform handles'
// cursors. A layer controller, when attached and enabled, sees the input
// first.
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdlib>

#include "common/layerengine/view/drawing_cursors.h"
#include "common/layerengine/view/layer_engine.h"
#include "common/layerengine/view/layer_view.h"
#include "core/util/build_features.h"
#include "platform/ui/display.h"

namespace {

bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

int HalfDragDistance(wxSystemMetric metric) {
    const int v = wxSystemSettings::GetMetric(metric);
    return (v > 0 ? v : 4) / 2;
}

}  // namespace

int CLayerView::CombineModeOf(UINT flags) const {
    if ((flags & ui::MK_SHIFT) || m_selectionCombineMode == 1) return 1;
    if ((flags & ui::MK_CONTROL) || m_selectionCombineMode == 2) return 2;
    return 0;
}

bool CLayerView::ModifierHeld() const {
    return m_selectionCombineMode == 1 || m_selectionCombineMode == 2 || ui::IsKeyDown(ui::VK_SHIFT) ||
           ui::IsKeyDown(ui::VK_CONTROL);
}

POINT CLayerView::SnapPoint(POINT p) const { return m_guidelines ? m_guidelines->SnapPoint(p) : p; }

RECT CLayerView::GetHandleRect(const RECT& r, int index) {
    const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
    POINT c{0, 0};
    switch (index) {
        case 1: c = {r.left, r.top}; break;
        case 2: c = {mx, r.top}; break;
        case 3: c = {r.right, r.top}; break;
        case 4: c = {r.left, my}; break;
        case 5: c = {r.right, my}; break;
        case 6: c = {r.left, r.bottom}; break;
        case 7: c = {mx, r.bottom}; break;
        case 8: c = {r.right, r.bottom}; break;
        default: return RECT{0, 0, 0, 0};
    }
    return RECT{c.x - 4, c.y - 4, c.x + 4, c.y + 4};
}

int CLayerView::HitTestTransformHandle(POINT viewPoint) const {
    if (m_transformRect.right <= m_transformRect.left || m_transformRect.bottom <= m_transformRect.top) return 0;
    const RECT v = ImageRectToView(m_transformRect);
    for (int i = 1; i <= 8; ++i)
        if (InRect(GetHandleRect(v, i), viewPoint)) return i;
    return 0;
}

void CLayerView::AnnounceSelection(int mode) {
    EMSetNewSelection update;
    update.selection = m_pendingSelection;
    update.mode = mode;
    Notify(EMSetNewSelection::kKind, &update);
}

void CLayerView::OnLButtonDown(UINT flags, POINT point) {
    SetFocus();
    m_buttonsReleased = 0;
    if (m_layerController && m_controllerInputEnabled) {
        m_layerController->OnLButtonDown(flags, point);
    } else {
        m_panning = (IsDrawingCursorVisible() || (m_guidelines && m_guidelines->HitTest(point))) ? 0 : 1;
        m_lastPanPoint = point;
        Capture();
    }
    if (!IsFeatureEnabled(118) && GetWx()) GetWx()->Update();
    m_currentMousePoint = point;
    m_rubberBandFeedback = 0;
    if (m_state.showSelectionOutline && m_selection && m_selection->Contains(ViewToImage(point))) {
        if (CombineModeOf(flags) == 0 && m_state.allowOutlineMove) {
            m_savedMouseMode = m_state.mouseMode;
            m_state.mouseMode = kModeMoveOutline;
        } else if (!(flags & (ui::MK_SHIFT | ui::MK_CONTROL)) && m_state.allowContentMove) {
            m_state.mouseMode = kModeMoveContent;
        }
    }
    auto stopOutline = [this] {
        if (!m_direct2DPainting) KillTimer(kOutlineTimer);
        m_outlineTimer = 0;
    };
    switch (m_state.mouseMode) {
        case kModeRectangle:
        case kModeEllipse:
            stopOutline();
            if (m_selection) {
                m_pendingSelection = std::make_shared<CSelection>(*m_selection);
                m_state.rubberBandVisible = 1;
                m_rubberBandStart = m_rubberBandEnd = point;
                Capture();
                m_dragging = 1;
            }
            break;
        case kModeLasso: BeginLasso(flags, point); break;
        case kModeMoveContent:
            m_moveOffsetAtStart = m_moveOffset;
            m_rubberBandStart = point;
            if (m_postMoveMessages)
                if (ui::Window* main = GetTopLevelParent(); main && main != this)
                    main->PostMessage(kMsgContentMoveStart, flags, reinterpret_cast<LPARAM>(&m_rubberBandStart));
            m_state.showSelectionOutline = 0;
            if (!m_direct2DPainting) KillTimer(kOutlineTimer);
            Capture();
            m_dragging = 1;
            break;
        case kModeMoveOutline:
            stopOutline();
            m_moveOffsetAtStart = m_moveOffset = POINT{0, 0};
            m_rubberBandStart = m_rubberBandEnd = point;
            Capture();
            m_dragging = 1;
            break;
        default: Capture(); break;
    }
    if (m_state.cursorKind == 3 || m_state.cursorKind == 4) UpdateDrawingCursor(1, nullptr, nullptr, nullptr, nullptr);
    m_dragging = 1;
}

void CLayerView::BeginLasso(UINT flags, POINT point) {
    if (!m_selection) return;
    const POINT image = ViewToImage(point);
    const POINT q = ImageToView(image);
    m_rubberBandStart = m_rubberBandEnd = q;
    m_pendingSelection = std::make_shared<CSelection>(*m_selection);
    m_pendingSelection->SetMode(CombineModeOf(flags));
    // The press point is the polygon's first vertex, where its line starts.
    m_pendingSelection->AddPoint(image.x, image.y);
    if (m_outlineTimer) KillOutlineTimer();
    Capture();
    m_dragging = 1;
    m_lassoActive = 1;
}

void CLayerView::OnMouseMove(UINT flags, POINT point) {
    if (flags == m_lastMoveFlags && point.x == m_lastMovePoint.x && point.y == m_lastMovePoint.y) return;
    if (flags & (ui::MK_LBUTTON | ui::MK_RBUTTON)) m_cursorFollows = 0;
    if (!(m_guidelines && m_guidelines->m_active)) {
        if (m_state.cursorKind == 3 || m_state.cursorKind == 4)
            UpdateBrushCursor(nullptr, nullptr, nullptr, nullptr);
        else if (GetDrawingCursorManager().HasBrushCursor())
            UpdateDrawingCursor(m_state.brushCursorVisible, nullptr, nullptr, nullptr, nullptr);
    }
    m_cursorFollows = 1;
    switch (HitTestTransformHandle(point)) {
        case 1:
        case 8: SetWindowCursor(wxCURSOR_SIZENWSE); break;
        case 3:
        case 6: SetWindowCursor(wxCURSOR_SIZENESW); break;
        case 4:
        case 5: SetWindowCursor(wxCURSOR_SIZEWE); break;
        case 2:
        case 7: SetWindowCursor(wxCURSOR_SIZENS); break;
        default: break;
    }
    if (m_state.mouseMode != kModePlain) m_rubberBandFeedback = 1;
    if (m_layerController && m_controllerInputEnabled) {
        m_layerController->OnMouseMove(flags, point);
    } else if (m_panning) {
        const bool clipped = m_minScrollX < m_maxScrollX || m_minScrollY < m_maxScrollY;
        if (!m_rubberBandFeedback && clipped) {
            if (point.x != m_lastPanPoint.x || point.y != m_lastPanPoint.y)
                ScrollBy(m_lastPanPoint.x - point.x, m_lastPanPoint.y - point.y);
            m_lastPanPoint = point;
        } else if (m_rubberBandFeedback && clipped && m_state.mouseMode != kModeLasso) {
            const RECT c = ClientRect();
            const bool nearEdge = point.x <= c.left + 1 || point.y <= c.top + 1 || point.x >= c.right - 2 ||
                                  point.y >= c.bottom - 2;
            if (nearEdge && !m_autoScrollTimer) m_autoScrollTimer = SetTimer(kAutoScrollTimer, 30);
            m_lastPanPoint = point;
        }
    }
    m_previousMousePoint = m_currentMousePoint;
    m_currentMousePoint = point;
    m_moveAnchored = 0;
    const bool left = (flags & ui::MK_LBUTTON) != 0;
    switch (m_state.mouseMode) {
        case kModeRectangle:
        case kModeEllipse:
            if (left && m_dragging) {
                const POINT p = SnapPoint(point);
                if (m_rubberBandStart.x != kNoPoint &&
                    (std::abs(p.x - m_rubberBandStart.x) >= HalfDragDistance(wxSYS_DRAG_X) ||
                     std::abs(p.y - m_rubberBandStart.y) >= HalfDragDistance(wxSYS_DRAG_Y))) {
                    Capture();
                    DrawSelectionFeedbackGDI(m_rubberBandStart, m_rubberBandEnd);
                    m_rubberBandEnd = p;
                    DrawSelectionFeedbackGDI(m_rubberBandStart, m_rubberBandEnd);
                    if (m_direct2DPainting) RedrawNow();
                }
            }
            break;
        case kModeLasso: ContinueLasso(flags, point); break;
        case kModeMoveContent: MoveSelectionDrag(flags, point); break;
        case kModeMoveOutline:
            if (left && m_dragging && m_selection) {
                m_selection->Update();
                InvalidateClient(true);
                RECT bounds;
                m_selection->GetBounds(&bounds);
                const POINT p = m_guidelines ? m_guidelines->SnapMovePoint(point, bounds) : point;
                m_previousMoveOffset = m_moveOffset;
                const POINT a = ViewToImage(p), b = ViewToImage(m_rubberBandStart);
                m_moveOffset = POINT{m_moveOffsetAtStart.x + a.x - b.x, m_moveOffsetAtStart.y + a.y - b.y};
            }
            break;
        default: break;
    }
    m_lastMoveFlags = flags;
    m_lastMovePoint = point;
    const int monitor = ui::MonitorFromWindow(GetSafeHwnd());
    if (m_lastMonitor == -1) m_lastMonitor = ui::GetPrimaryMonitor();
    if (monitor != m_lastMonitor) {
        m_lastMonitor = monitor;
        InvalidateClient(true);
    }
    if ((m_state.cursorKind == 3 || m_state.cursorKind == 4) && GetDrawingCursorManager().HasGradientCursor()) {
        CDrawingCursorManager& manager = GetDrawingCursorManager();
        manager.Lock();
        if (CGradientCursor* g = manager.GetGradientCursor()) g->SetHighlightedHandle(HitTestGradientHandle());
        manager.Unlock();
    }
    if (m_guidelines && m_guidelines->m_active) {
        m_guidelines->SetPointerOver(1);
        m_guidelines->OnMouseMove(ViewToImage(point));
    }
}

void CLayerView::ContinueLasso(UINT flags, POINT point) {
    if (!(flags & ui::MK_LBUTTON) || !m_dragging || !m_pendingSelection) return;
    const POINT image = ViewToImage(SnapPoint(point));
    m_pendingSelection->AddPoint(image.x, image.y);
    const POINT q = ImageToView(image);
    if (m_direct2DPainting) {
        RedrawNow();
    } else {
        // The new piece of the lasso line is painted over the image.
        InvalidateRect(RECT{std::min(m_rubberBandEnd.x, q.x) - 1, std::min(m_rubberBandEnd.y, q.y) - 1,
                            std::max(m_rubberBandEnd.x, q.x) + 2, std::max(m_rubberBandEnd.y, q.y) + 2},
                       false);
    }
    m_rubberBandEnd = q;
}

void CLayerView::MoveSelectionDrag(UINT flags, POINT point) {
    if (!(flags & ui::MK_LBUTTON) || !m_dragging) return;
    const POINT p = SnapPoint(point);
    m_previousMoveOffset = m_moveOffset;
    const POINT a = ViewToImage(p), b = ViewToImage(m_rubberBandStart);
    m_moveOffset = POINT{m_moveOffsetAtStart.x + a.x - b.x, m_moveOffsetAtStart.y + a.y - b.y};
    InvalidateClient(false);
    if (GetWx()) GetWx()->Update();
    m_rubberBandFeedback = 1;
    m_moveAnchored = 1;
    if (m_postMoveMessages)
        if (ui::Window* main = GetTopLevelParent(); main && main != this) main->PostMessage(kMsgContentMoveStep, flags, 0);
}

void CLayerView::OnLButtonUp(UINT flags, POINT point) {
    m_buttonsReleased = 1;
    if (m_layerController && m_controllerInputEnabled) {
        m_layerController->OnLButtonUp(flags, point);
    } else {
        if (m_panning) InvalidateClient(false);
        m_panning = 0;
        ReleaseCaptureIfHeld();
    }
    m_currentMousePoint = point;
    switch (m_state.mouseMode) {
        case kModeRectangle:
        case kModeEllipse: EndMarquee(flags, point); break;
        case kModeLasso: EndLasso(flags, point); break;
        case kModeMoveContent:
            if (m_dragging) {
                m_dragging = 0;
                POINT p = SnapPoint(point);
                StartOutlineTimer();
                if (m_postMoveMessages)
                    if (ui::Window* main = GetTopLevelParent(); main && main != this)
                        main->SendMessage(kMsgContentMoveEnd, flags, reinterpret_cast<LPARAM>(&p));
                m_state.showSelectionOutline = 1;
                m_rubberBand = RECT{0, 0, 0, 0};
                ReleaseCaptureIfHeld();
            }
            break;
        case kModeMoveOutline: EndMoveSelection(flags, point); break;
        default: break;
    }
    if (m_savedMouseMode != -1) {
        m_state.mouseMode = m_savedMouseMode;
        m_savedMouseMode = -1;
    }
    if (m_guidelines && m_guidelines->m_active) m_guidelines->OnButtonUp(ViewToImage(point));
    m_dragging = 0;
}

void CLayerView::EndMarquee(UINT flags, POINT point) {
    if (!m_dragging) return;
    m_dragging = 0;
    if (m_state.mouseMode == kModeRectangle || m_state.mouseMode == kModeLasso || m_state.mouseMode == kModeEllipse)
        if (!(m_guidelines && m_guidelines->m_snappingOff)) point = SnapPoint(point);
    m_state.rubberBandVisible = 0;
    // The rectangle ends where the marquee's end is: the release point once
    // the mouse went past the drag distance, else the start (a zero-size
    // rectangle).
    if (m_rubberBandEnd.x != m_rubberBandStart.x || m_rubberBandEnd.y != m_rubberBandStart.y) m_rubberBandEnd = point;
    const float f = static_cast<float>(m_zoomDenominator) / static_cast<float>(m_zoomNumerator);
    RECT image{static_cast<int>((m_scrollX + m_rubberBandStart.x) * f + 0.5f),
               static_cast<int>((m_scrollY + m_rubberBandStart.y) * f + 0.5f),
               static_cast<int>((m_scrollX + m_rubberBandEnd.x) * f + 0.5f),
               static_cast<int>((m_scrollY + m_rubberBandEnd.y) * f + 0.5f)};
    if (m_pendingSelection)
        m_pendingSelection->DrawShape(&image, m_state.mouseMode == kModeEllipse ? CSelection::kEllipse : 1,
                                      CombineModeOf(flags));
    m_rubberBand = RECT{0, 0, 0, 0};
    AnnounceSelection(m_state.mouseMode);
    StartOutlineTimer();
    InvalidateClient(false);
    ReleaseCaptureIfHeld();
}

void CLayerView::EndLasso(UINT, POINT) {
    if (!m_dragging) return;
    m_dragging = 0;
    m_lassoActive = 0;
    if (m_pendingSelection) m_pendingSelection->DrawPolygon();
    AnnounceSelection(kModeLasso);
    m_rubberBand = RECT{0, 0, 0, 0};
    InvalidateClient(false);
    StartOutlineTimer();
    ReleaseCaptureIfHeld();
}

void CLayerView::EndMoveSelection(UINT, POINT) {
    if (!m_dragging) return;
    m_dragging = 0;
    if (m_selection) {
        m_pendingSelection = std::make_shared<CSelection>(*m_selection);
        m_pendingSelection->Offset(m_moveOffset.x, m_moveOffset.y);
    }
    if (m_savedMouseMode != -1) {
        m_state.mouseMode = m_savedMouseMode;
        m_savedMouseMode = -1;
    }
    m_moveOffset = m_moveOffsetAtStart = POINT{0, 0};
    m_rubberBand = RECT{0, 0, 0, 0};
    AnnounceSelection(m_state.mouseMode);
    StartOutlineTimer();
    InvalidateClient(false);
    ReleaseCaptureIfHeld();
}

void CLayerView::OnRButtonDown(UINT, POINT point) {
    m_buttonsReleased = 0;
    SetFocus();
    m_panning = IsDrawingCursorVisible() ? 0 : 1;
    m_lastPanPoint = point;
    Capture();
    m_dragging = 1;
}

void CLayerView::OnRButtonUp(UINT, POINT) {
    m_buttonsReleased = 1;
    if (m_panning) InvalidateClient(false);
    m_panning = 0;
    ReleaseCaptureIfHeld();
    m_dragging = 0;
}

void CLayerView::OnLButtonDblClk(UINT flags, POINT point) {
    SetFocus();
    if (m_layerController && m_controllerInputEnabled) m_layerController->OnLButtonDblClk(flags, point);
}

void CLayerView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (m_layerController && m_controllerInputEnabled) m_layerController->OnKeyDown(key, repeat, flags);
}

void CLayerView::UpdateContentOffsetFromCursor(POINT cursor) {
    const POINT a = ViewToImage(cursor), b = ViewToImage(m_rubberBandStart);
    m_moveOffset = POINT{m_moveOffsetAtStart.x + a.x - b.x, m_moveOffsetAtStart.y + a.y - b.y};
}

void CLayerView::AutoScrollStep() {
    if (!GetWx()) return;
    const wxPoint at = GetWx()->ScreenToClient(wxGetMousePosition());
    const POINT cursor{at.x, at.y};
    const RECT c = ClientRect();
    const int dx = cursor.x <= c.left + 1 ? -(c.right / 40) : (cursor.x >= c.right - 2 ? c.right / 40 : 0);
    const int dy = cursor.y <= c.top + 1 ? -(c.bottom / 40) : (cursor.y >= c.bottom - 2 ? c.bottom / 40 : 0);
    ui::Window* main = GetTopLevelParent();
    if ((dx || dy) && ui::IsKeyDown(ui::VK_LBUTTON)) {
        ScrollBy(dx, dy);
        SendMessage(sys::WM_MOUSEMOVE, 0, sys::MAKELPARAM(static_cast<sys::WORD>(cursor.x), static_cast<sys::WORD>(cursor.y)));
        if (m_state.mouseMode == kModeMoveContent) {
            UpdateContentOffsetFromCursor(cursor);
            if (m_postMoveMessages && main && main != this) main->PostMessage(kMsgContentMoveStep, 1, 0);
        }
    } else {
        KillTimer(kAutoScrollTimer);
        if (m_state.mouseMode == kModeMoveContent) {
            const POINT previous = m_previousMoveOffset;
            UpdateContentOffsetFromCursor(cursor);
            m_previousMoveOffset = previous;
            if (m_postMoveMessages && main && main != this) main->PostMessage(kMsgContentMoveStep, 1, 0);
        }
        m_autoScrollTimer = 0;
    }
}

void CLayerView::EndRubberBand() {
    if (m_rubberBandFeedback) {
        DrawSelectionFeedbackGDI(m_rubberBandStart, m_rubberBandEnd);
        m_rubberBandFeedback = 0;
    }
    if (m_feedbackRect.right > m_feedbackRect.left && m_feedbackRect.bottom > m_feedbackRect.top) {
        RECT v = ImageRectToView(m_feedbackRect);
        InvalidateRect(RECT{v.left - 15, v.top - 15, v.right + 15, v.bottom + 15}, false);
        if (GetWx()) GetWx()->Update();
    }
    if (GetWx()) GetWx()->Update();
    m_rubberBandStart = m_rubberBandEnd = m_currentMousePoint = m_previousMousePoint = POINT{kNoPoint, kNoPoint};
    m_lastPanPoint = POINT{kNoPoint, kNoPoint};
    m_rubberBand = RECT{0, 0, 0, 0};
    m_feedbackRect = RECT{0, 0, 0, 0};
    std::fill(std::begin(m_anchor), std::end(m_anchor), 0);
    m_moveAnchored = 0;
    ReleaseCaptureIfHeld();
}

void CLayerView::EndCapture() {
    m_buttonsReleased = 1;
    if (m_panning) InvalidateClient(false);
    m_panning = 0;
    ReleaseCaptureIfHeld();
    m_dragging = 0;
}
