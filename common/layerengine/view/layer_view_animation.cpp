// The animated zoom of the layer view and the navigator protocol.
#include <wx/window.h>

#include <cmath>

#include "common/layerengine/view/layer_view.h"

double CLayerView::GetAnimationTime() const { return m_animationTimer ? m_animationTimer->GetTime() : 0.0; }

bool CLayerView::IsAnimating() const {
    return m_animationManager && m_animationManager->GetStatus() == ui::AnimationStatus::Busy;
}

void CLayerView::StopZoomAnimation() {
    if (!m_animationManager) return;
    const int armed = m_animationCallbackArmed;
    m_animationCallbackArmed = 0;
    m_animationManager->AbandonAllStoryboards();
    m_animationCallbackArmed = armed;
    if (m_animationTimer) m_animationTimer->SetTimerUpdateHandler(nullptr, ui::IdleBehavior::Disable);
    m_zoomVariable.reset();
    m_scrollXVariable.reset();
    m_scrollYVariable.reset();
}

void CLayerView::AnimateZoom(int numerator, int denominator, POINT scroll) {
    if (!m_animationManager || !m_animationTimer || denominator == 0) {
        // Without the animation objects the change is immediate.
        const POINT centre = ClientCentreImagePoint();
        m_zoomNumerator = numerator;
        m_zoomDenominator = denominator;
        ScrollToCentre(&centre, 1);
        return;
    }
    const double target = static_cast<double>(numerator) / denominator;
    if (m_zoomVariable && IsAnimating()) {
        if (std::fabs(m_zoomVariable->GetFinalValue() - target) <= 0.0001) return;
        m_animationCallbackArmed = 0;
        m_animationManager->AbandonAllStoryboards();
        m_animationCallbackArmed = 1;
    }
    const bool zoomChanges = numerator != m_zoomNumerator || denominator != m_zoomDenominator;
    const bool scrollChanges = scroll.x != m_scrollX || scroll.y != m_scrollY;
    if (!zoomChanges && !scrollChanges) return;
    m_zoomVariable.reset();
    m_scrollXVariable.reset();
    m_scrollYVariable.reset();
    if (zoomChanges) m_zoomVariable = m_animationManager->CreateAnimationVariable(GetZoomFactor());
    if (scrollChanges) {
        m_scrollXVariable = m_animationManager->CreateAnimationVariable(m_scrollX);
        m_scrollYVariable = m_animationManager->CreateAnimationVariable(m_scrollY);
    }
    m_animationManager->SetManagerEventHandler(
        [this](ui::AnimationStatus s, ui::AnimationStatus p) { OnManagerStatusChanged(s, p); });
    m_animationTimer->SetTimerUpdateHandler(m_animationManager.get(), ui::IdleBehavior::Disable);
    ui::StoryboardPtr board = m_animationManager->CreateStoryboard();
    bool ok = true;
    if (m_zoomVariable) ok = board->AddTransition(m_zoomVariable, ui::CreateSmoothStopTransition(0.3, target));
    if (ok && m_scrollXVariable) {
        ok = board->AddTransition(m_scrollXVariable, ui::CreateAccelerateDecelerateTransition(0.1, scroll.x, 1.0, 0.0)) &&
             board->AddTransition(m_scrollYVariable, ui::CreateAccelerateDecelerateTransition(0.1, scroll.y, 1.0, 0.0));
    }
    if (!ok) return;
    m_frameCount = 0;
    m_targetZoom = target;
    m_targetScrollX = scroll.x;
    m_targetScrollY = scroll.y;
    board->Schedule(m_animationTimer->GetTime());
}

void CLayerView::ApplyAnimationStep() {
    if (!IsAnimating()) return;
    const POINT centre = ClientCentreImagePoint();
    if (m_zoomVariable) {
        m_zoomDenominator = 10000;
        m_zoomNumerator = static_cast<int>(m_zoomVariable->GetValue() * 10000);
    }
    ComputeScrollLimits();
    const int readX = m_scrollXVariable ? static_cast<int>(m_scrollXVariable->GetValue()) : m_scrollX;
    const int readY = m_scrollYVariable ? static_cast<int>(m_scrollYVariable->GetValue()) : m_scrollY;
    const RECT c = ClientRect();
    if (readX == m_scrollX)
        m_scrollX = ClampScrollX(sys::MulDiv(centre.x, m_zoomNumerator, m_zoomDenominator) - c.right / 2);
    else
        m_scrollX = readX;
    if (readY == m_scrollY)
        m_scrollY = ClampScrollY(sys::MulDiv(centre.y, m_zoomNumerator, m_zoomDenominator) - c.bottom / 2);
    else
        m_scrollY = readY;
    DropZoomCache();
    if (ui::Window* parent = GetParent()) parent->PostMessage(kMsgZoomStep, 0, 0);
}

void CLayerView::OnManagerStatusChanged(ui::AnimationStatus newStatus, ui::AnimationStatus) {
    if (newStatus == ui::AnimationStatus::Busy) {
        InvalidateClient(true);
        return;
    }
    if (!m_animationCallbackArmed) return;
    const POINT centre = ClientCentreImagePoint();
    m_zoomDenominator = 10000;
    m_zoomNumerator = static_cast<int>(m_targetZoom * 10000);
    if (m_scrollXVariable) {
        // The scroll was animated too (a zoom about a point): it lands on
        // its own target, not around the centre.
        ComputeScrollLimits();
        DropZoomCache();
        m_scrollX = ClampScrollX(m_targetScrollX);
        m_scrollY = ClampScrollY(m_targetScrollY);
        InvalidateClient(false);
    } else {
        ScrollToCentre(&centre, 1);
    }
    InvalidateClient(false);
    OnZoomChanged();
    UpdateNavigator(0);
}

void CLayerView::UpdateNavigator(int onlyNotify) {
    if (!m_navigatorEnabled || !m_image || IsAnimating()) return;
    ui::Window* nav = m_navigatorWindow ? ui::Window::FromHandle(m_navigatorWindow) : nullptr;
    if (m_minScrollX >= m_maxScrollX && m_minScrollY >= m_maxScrollY) {
        if (nav && nav->IsWindowVisible()) {
            if (nav->GetWx())
                nav->GetWx()->HideWithEffect(wxSHOW_EFFECT_BLEND, 200);
            nav->ShowWindow(false);
        }
        return;
    }
    if (!m_hostWindow || !ui::SendMessage(m_hostWindow, kMsgHostMayShowNavigator, 0, 0)) return;
    if (!nav) {
        if (!ui::SendMessage(m_hostWindow, kMsgHostCreateNavigator, 0, 0)) return;
        nav = m_navigatorWindow ? ui::Window::FromHandle(m_navigatorWindow) : nullptr;
        if (!nav) return;
    }
    nav->SendMessage(kMsgNavigatorShow, 0, 1);
    POINT scroll{m_scrollX, m_scrollY}, limits{m_maxScrollX, m_maxScrollY};
    if (!m_panPreviewMode || m_panning) {
        nav->SendMessage(kMsgNavigatorScroll, 0, reinterpret_cast<LPARAM>(&scroll));
        nav->SendMessage(kMsgNavigatorMaxScroll, 0, reinterpret_cast<LPARAM>(&limits));
    }
    if (nav->IsWindowVisible()) {
        if (onlyNotify) {
            ui::SendMessage(m_hostWindow, kMsgHostNavigatorNotice, 0, 0);
            return;
        }
    } else {
        nav->SendMessage(kMsgNavigatorMaxScroll, 0, reinterpret_cast<LPARAM>(&limits));
        if (nav->GetWx()) nav->GetWx()->ShowWithEffect(wxSHOW_EFFECT_BLEND, 200);
        nav->ShowWindow(true);
    }
    nav->Invalidate(false);
    nav->UpdateWindow();
}
