// The drawing and the integer state of the fancy slider: the background in
// the colour of what lies behind it, the label, a thin rounded track filled
// with a colour gradient (or a pattern), a round thumb and the value in the
// value box, drawn through the graphics layer; mouse drags and keys become
// positions posted to the slider.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/core/types.h"
#include "platform/ui/dc.h"
#include "platform/ui/window.h"

namespace gfx {
class Factory;
class DeviceContext;
class Bitmap;
}  // namespace gfx

// Posted by the renderer to the slider after each drag step, at the end of a
// drag and after each handled key: wParam its id, lParam the position.
inline constexpr sys::UINT WM_SLIDER_POSITION = 0x28D2;
inline constexpr sys::UINT kRendererId = 3455;

class CTolvexFancySliderRenderer : public ui::Window {
public:
    CTolvexFancySliderRenderer();
    ~CTolvexFancySliderRenderer() override;

    // A child covering `rc` of `parent`; without a toolkit window on the
    // parent, a renderer of that size for logic alone.
    bool Create(const sys::RECT& rc, ui::Window* parent, sys::UINT id = kRendererId);

    void SetPosition(int v);
    int SetPageSize(int n);
    // Rebuilds the track colours for a colour type (2 tint, 3 temperature...).
    void SetTrackStyle(int type);
    void SetGradientColors(const std::vector<gfx::ColorF>& colours);
    const std::vector<gfx::ColorF>& GetGradientColors() const { return m_gradientColours; }
    int PosToPixel(int pos) const;
    int PixelToPos(int x) const;
    // The colour of the background moved towards light or dark by `factor`.
    gfx::ColorF AdjustColor(double factor) const;
    // Reads the colour behind the renderer; re-applies the colour type when it changed.
    void SampleBackgroundColour();
    // The label line: "%s = %d" (or "%.02lf" with a divisor) when the value is in the label.
    std::string LabelText() const;

    // Draws the whole control into `dc` as a paint does.
    void DrawD2D(ui::DC& dc);
    // Starts a drag at a client point (the slider forwards presses here).
    void StartDrag(sys::UINT flags, sys::POINT pt);
    gfx::DeviceContext* GetRenderTarget() const { return m_renderTarget.get(); }

    sys::LRESULT WindowProc(sys::UINT msg, sys::WPARAM wp, sys::LPARAM lp) override;

    // The state the slider sets.
    int m_maximum = 100, m_minimum = 0, m_position = 0, m_page = 20;
    sys::RECT m_clientRect{0, 0, 0, 0};
    int m_width = 0, m_height = 0;
    int m_trackLeft = 0;
    int m_boxWidth = 0;
    int m_dragOffset = 0;
    bool m_dragging = false, m_pressed = false;
    bool m_enabled = true;
    std::string m_label;
    bool m_valueInLabel = false;
    int m_divisor = 1;
    int m_lineStep = 1;
    bool m_editing = false;
    sys::RECT m_valueBox{0, 0, 0, 0};
    bool m_hot = false;
    bool m_highlighted = false;
    sys::COLORREF m_baseColour = 0;
    std::string m_valueText;
    int m_layoutMode = 1;
    int m_colourType = 0;

private:
    struct Geometry;
    Geometry Measure() const;
    void CreateRenderTarget();
    void ReleaseRenderTarget();
    void DragStep(sys::POINT pt);
    void PostPosition();
    bool ShiftHighlight() const;
    sys::RECT Client() const;

    std::vector<gfx::ColorF> m_gradientColours;
    std::shared_ptr<gfx::Factory> m_factory;
    std::shared_ptr<gfx::DeviceContext> m_renderTarget;
    sys::RECT m_ownClient{0, 0, 0, 0};
};
