// The floating cursors of the brush and gradient tools. Every cursor is a
// top-level window without decoration over the view that draws into a
// 32-bit picture with per-pixel alpha and pushes it to its window (with a
// constant alpha the cursor can fade by). On a desktop with a compositor the
// window is see-through where the picture is; without one the window is cut
// to the picture's shape and shows its colours solid.
//
// A brush cursor shows the brush's extent as two outlines (light and dark,
// so that it shows on any picture), the brush tip's extent as a hatched ring
// when the tip reaches past it, and, before painting starts, an image of the
// brush tip made from the brush's pixels; a clone cursor also marks where
// the brush copies from and can show the source pixels inside the ring; a
// gradient cursor covers the whole view and draws the gradient's grips and
// guides. One process-wide manager holds the current brush cursor and the
// current gradient cursor under its own lock.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "platform/gfx/core/image.h"
#include "platform/system/wintypes.h"

class wxWindow;
class CLayerView;
class CursorWindow;

using sys::POINT;

// The outline pens: a light and a dark one, both a little see-through.
inline constexpr std::uint32_t kCursorLightPen = 0xA8DCDCDC;  // ARGB
inline constexpr std::uint32_t kCursorDarkPen = 0xA8282828;
inline constexpr std::uint32_t kCursorHatchLight = 0xA8E6E6E6;
inline constexpr std::uint32_t kCursorHatchDark = 0xA81E1E1E;
inline constexpr std::uint32_t kCursorHotGrip = 0xA0808080;

// A cursor window's size for a requested size: each side at most the larger
// of the monitor's width and height.
sys::SIZE CursorWindowSize(sys::SIZE requested, sys::SIZE monitor);
// The size of the monitor holding the view's window (the first monitor
// without a window).
sys::SIZE CursorMonitorSize(const CLayerView* view);

// Builds the brush tip image for a brush DIB and the cursor's rectangles:
// feather f = (inner width - outer width) / (inner width / DIB width) in DIB
// pixels; a soft disc of diameter (DIB width - f), blurred by f, scales the
// DIB's alpha. Straight (not premultiplied) BGRA of the DIB's size; null for
// an empty or non-32-bit DIB.
gfx::BitmapPtr MakeBrushTipImage(const CDIBPtr& brush, const RECT& outer, const RECT& inner);

// Where the view puts a cursor: the pointer, a value of the tool's, a second
// point.
struct CursorPositionInfo {
    POINT point{0, 0};
    int value = 0;
    POINT second{0, 0};
};

class CDrawingCursor {
public:
    CDrawingCursor();
    virtual ~CDrawingCursor();
    CDrawingCursor(const CDrawingCursor&) = delete;
    CDrawingCursor& operator=(const CDrawingCursor&) = delete;

    // Makes the cursor window for the view: the brush extent `size` (view
    // pixels), an inner size of innerViewSize view pixels (the brush tip's
    // extent; a wider one grows the window by the difference), the preview
    // drawn inside when given, the brush tip from m_brush when set.
    virtual bool Init(CLayerView* view, sys::SIZE size, int innerViewSize, const CDIBPtr& preview);
    // Lays the cursor out for a brush extent (screen pixels): the window is
    // the extent capped by the monitor, grown by the feather margin on every
    // side when that still fits, moved so that its left and top are not
    // negative, with the brush extent centred in it. `inner` is the extent of
    // the tip image within the window (window pixels), `brush` the brush's
    // pixels (32-bit, may be empty). Makes the window over the view unless
    // `createWindow` is false (the layout and the picture alone).
    bool Create(CLayerView* view, const RECT& extent, int featherMargin, const RECT& inner, const CDIBPtr& brush,
                sys::SIZE monitor, bool createWindow = true);
    virtual bool IsClone() const { return false; }

    // Redraws the picture and pushes it to the window.
    virtual void DrawCursor();
    // The rectangle the cursor's picture occupies (window pixels).
    virtual RECT GetCursorRect() const;
    // Shows the picture with a constant alpha (0 to 255) over its own.
    void Fade(int alpha);
    int GetFade() const { return m_alpha; }
    void SetPositionInfo(const CursorPositionInfo& info) { m_position = info; }
    const CursorPositionInfo& GetPositionInfo() const { return m_position; }

    wxWindow* GetWindow() const;
    bool HasWindow() const { return m_window != nullptr; }
    bool IsVisible() const;
    void Show(bool show);
    // Places the window with the centre of its drawing area at a screen point.
    void CentreOn(POINT screen);
    void DestroyWindow();
    sys::SIZE GetWindowSize() const {
        return sys::SIZE{m_windowRect.right - m_windowRect.left, m_windowRect.bottom - m_windowRect.top};
    }
    // The window's rectangle on the screen as laid out.
    const RECT& GetWindowRect() const { return m_windowRect; }
    // The drawing area: the brush's extent (window pixels).
    const RECT& GetDrawRect() const { return m_outer; }
    // The extent of the brush tip image (window pixels).
    const RECT& GetInnerRect() const { return m_inner; }
    int GetInnerViewSize() const { return m_innerViewSize; }
    // The last drawn picture (premultiplied BGRA, window-sized).
    const gfx::BitmapPtr& GetImage() const { return m_image; }
    // The brush tip image (straight BGRA), once built.
    const gfx::BitmapPtr& GetTipImage() const { return m_tip; }
    // For tests: whether the left button counts as down (-1: ask the mouse).
    void SetButtonDownForTesting(int state) { m_buttonOverride = state; }

    int m_brushSize = 0;  // image pixels, as the tool gave them
    int m_innerSize = 0;
    CDIBPtr m_preview;
    CDIBPtr m_brush;  // the brush's pixels for the tip image

protected:
    // The window and brush rectangles for a brush extent and a feather
    // margin, and a clear picture; the inner rectangle is the brush's.
    bool LayOut(const RECT& extent, int featherMargin, sys::SIZE monitor);
    // The tip's extent: innerViewSize a side, centred on the brush (the
    // brush's own extent without one).
    void CentreInner(int innerViewSize);
    // Makes the window when asked, then draws.
    bool Finish(CLayerView* view, bool createWindow);
    // Paints the brush part of the cursor into m_image.
    void DrawBrush();
    void Push();
    bool LeftButtonDown() const;
    bool MakeWindow(CLayerView* view);

    CursorWindow* m_window = nullptr;
    CursorPositionInfo m_position;
    RECT m_windowRect{0, 0, 0, 0};  // screen
    RECT m_outer{0, 0, 0, 0};       // window pixels: the brush's extent
    RECT m_inner{0, 0, 0, 0};       // window pixels: the tip image's extent
    gfx::BitmapPtr m_tip;           // built on demand
    gfx::BitmapPtr m_image;         // the window's picture
    int m_innerViewSize = 0;
    int m_alpha = 255;
    int m_buttonOverride = -1;
};

class CCloneHealCursor : public CDrawingCursor {
public:
    // As the brush cursor around the target, with the clone source: the
    // window grows so that the source's circle fits, within the monitor.
    bool Init(CLayerView* view, sys::SIZE size, int innerViewSize, POINT source, POINT target, double scale,
              const CDIBPtr& preview);
    // The same from a brush extent (screen pixels), as Create lays it out,
    // with the destination (null: none, the plain brush cursor) and source
    // points in image pixels and the zoom.
    bool Create(CLayerView* view, const RECT& extent, int featherMargin, const RECT& inner, const CDIBPtr& brush,
                sys::SIZE monitor, const POINT* destination, POINT source, double zoom, bool createWindow = true);
    bool IsClone() const override { return true; }
    void DrawCursor() override;
    RECT GetCursorRect() const override { return m_inner; }
    POINT GetSource() const { return m_source; }
    POINT GetTarget() const { return m_target; }
    void SetClonePoints(POINT target, int halfSize, POINT source);
    // The window's size for the brush ring around the target and the source
    // circle, kept within the monitor.
    static sys::SIZE GetCloneWindowSize(CLayerView* view, POINT target, int halfSize, POINT source, double scale);
    const RECT& GetSourceRect() const { return m_sourceRect; }

private:
    // Grows the window so that the source circle fits beside the brush.
    bool LayOutSource(const POINT* destination, POINT source, double zoom, sys::SIZE monitor);

    POINT m_source{0, 0}, m_target{0, 0};
    double m_scale = 1.0;
    int m_halfSize = 0;
    RECT m_sourceRect{0, 0, 0, 0};
};

class CGradientCursor {
public:
    // Handles: 1 point B, 2 point A, 3 the midpoint, 4 the rotation handle,
    // 5 point C and 6 point D (the ends of a radial gradient's width axis).
    enum Handle { kNone = 0, kHandleB, kHandleA, kMidpoint, kRotation, kHandleC, kHandleD };
    // Gradients at most this long (view pixels) show no midpoint or
    // rotation grip.
    static constexpr double kShortGradient = 50;

    // Over the view, as large as the view's window (capped by the monitor);
    // without `createWindow` the picture alone.
    explicit CGradientCursor(CLayerView* view, bool createWindow = true);
    ~CGradientCursor();
    CGradientCursor(const CGradientCursor&) = delete;
    CGradientCursor& operator=(const CGradientCursor&) = delete;

    int m_radial = 0;
    // Points in view pixels; handle 0 (none) to 6 highlighted.
    void SetPoints(POINT a, POINT b, POINT c, POINT d, int highlighted);
    void SetHighlightedHandle(int handle);
    int GetHighlightedHandle() const { return m_highlighted; }
    // The point 50 pixels (over the scale) from the middle of A and B,
    // perpendicular to A -> B.
    static POINT GetExtraHandle(POINT a, POINT b, double scale = 1.0);
    const POINT* GetPoints() const { return m_points; }
    // Redraws the picture and pushes it to the window.
    void DrawCursor();
    // The grips the last drawing shows, in drawing order.
    const std::vector<int>& GetGrips() const { return m_grips; }
    const gfx::BitmapPtr& GetImage() const { return m_image; }
    // A new picture size (window pixels), capped by the monitor.
    void Resize(sys::SIZE size);

    wxWindow* GetWindow() const;
    bool HasWindow() const { return m_window != nullptr; }
    bool IsVisible() const;
    void Show(bool show);
    // Covers the view's window rectangle (screen coordinates).
    void Cover(const RECT& screen);
    void DestroyWindow();

private:
    CursorWindow* m_window = nullptr;
    sys::SIZE m_monitor{0, 0};
    POINT m_points[4]{};
    int m_highlighted = 0;
    int m_drawnRadial = 0;
    gfx::BitmapPtr m_image;
    std::vector<int> m_grips;
};

class CDrawingCursorManager {
public:
    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }
    // Whether a cursor with a window exists (under the lock).
    int HasBrushCursor() const;
    int HasGradientCursor() const;
    CDrawingCursor* GetBrushCursor() const { return m_brush.get(); }
    CGradientCursor* GetGradientCursor() const { return m_gradient.get(); }
    // Installing a cursor destroys the previous one's window and object.
    void SetBrushCursor(std::unique_ptr<CDrawingCursor> cursor);
    void SetGradientCursor(std::unique_ptr<CGradientCursor> cursor);
    // Pointer speed in pixels per millisecond from the last two positions.
    double GetSpeed() const { return m_speed; }
    // Restarts the stopwatch; ElapsedSeconds reads it.
    void StampTime();
    double ElapsedSeconds() const;
    // Records a positioning at `position` (screen pixels) now.
    void Positioned(POINT position);

    POINT m_lastPosition{0, 0};
    std::chrono::steady_clock::time_point m_lastTick{};
    std::chrono::steady_clock::time_point m_stamp{std::chrono::steady_clock::now()};

private:
    mutable std::recursive_mutex m_lock;
    std::unique_ptr<CDrawingCursor> m_brush;
    std::unique_ptr<CGradientCursor> m_gradient;
    double m_speed = 0;
};

// The process-wide manager.
CDrawingCursorManager& GetDrawingCursorManager();

// For tests: the pointer's screen position the cursors follow (null: the
// real pointer), and the window taken as the foreground window.
void SetPointerPositionForTesting(const POINT* screen);
void SetForegroundWindowForTesting(wxWindow* window, bool set);
