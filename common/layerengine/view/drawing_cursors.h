// The floating cursors of the brush and gradient tools. A brush cursor is a
// shaped top-level window (the pointer's stand-in) drawing the brush's
// outline, and its inner size as a second ring; a clone cursor also marks
// the clone source and can show the source pixels inside the ring; a
// gradient cursor is a shaped window over the whole view drawing the
// gradient's handles. One process-wide manager holds the current brush
// cursor and the current gradient cursor under its own lock.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "common/pimage/bitmap/dib.h"
#include "platform/system/wintypes.h"

class wxWindow;
class wxPopupWindow;
class CLayerView;
class CursorWindow;

using sys::POINT;

class CDrawingCursor {
public:
    CDrawingCursor();
    virtual ~CDrawingCursor();
    CDrawingCursor(const CDrawingCursor&) = delete;
    CDrawingCursor& operator=(const CDrawingCursor&) = delete;

    // Makes the cursor window for the view: `size` the window's size, the
    // brush ring as large as the window (less its margin), an inner ring of
    // innerViewSize view pixels, the preview drawn inside when given.
    virtual bool Init(CLayerView* view, sys::SIZE size, int innerViewSize, const CDIBPtr& preview);
    virtual bool IsClone() const { return false; }

    wxWindow* GetWindow() const;
    bool HasWindow() const { return m_window != nullptr; }
    bool IsVisible() const;
    void Show(bool show);
    // Places the window with the centre of its drawing area at a screen point.
    void CentreOn(POINT screen);
    void DestroyWindow();
    sys::SIZE GetWindowSize() const { return m_size; }
    // The drawing area inside the window (window pixels).
    const RECT& GetDrawRect() const { return m_drawRect; }
    int GetInnerViewSize() const { return m_innerViewSize; }

    int m_brushSize = 0;  // image pixels, as the tool gave them
    int m_innerSize = 0;
    CDIBPtr m_preview;

protected:
    void MakeWindow(CLayerView* view, sys::SIZE size);
    // Draws the cursor's look into its window.
    virtual void PaintInto(class wxDC& dc) const;

    CursorWindow* m_window = nullptr;
    sys::SIZE m_size{0, 0};
    RECT m_drawRect{0, 0, 0, 0};
    int m_innerViewSize = 0;
    friend class CursorWindow;
};

class CCloneHealCursor : public CDrawingCursor {
public:
    bool Init(CLayerView* view, sys::SIZE size, int innerViewSize, POINT source, POINT target, double scale,
              const CDIBPtr& preview);
    bool IsClone() const override { return true; }
    POINT GetSource() const { return m_source; }
    POINT GetTarget() const { return m_target; }
    void SetClonePoints(POINT target, int halfSize, POINT source);
    // The window's size for the brush ring around the target and the source
    // mark, kept within the monitor.
    static sys::SIZE GetCloneWindowSize(CLayerView* view, POINT target, int halfSize, POINT source, double scale);
    const RECT& GetSourceRect() const { return m_sourceRect; }

protected:
    void PaintInto(class wxDC& dc) const override;

private:
    POINT m_source{0, 0}, m_target{0, 0};
    double m_scale = 1.0;
    int m_halfSize = 0;
    RECT m_sourceRect{0, 0, 0, 0};
};

class CGradientCursor {
public:
    explicit CGradientCursor(CLayerView* view);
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

    wxWindow* GetWindow() const;
    bool HasWindow() const { return m_window != nullptr; }
    bool IsVisible() const;
    void Show(bool show);
    // Covers the view's window rectangle (screen coordinates).
    void Cover(const RECT& screen);
    void DestroyWindow();

private:
    friend class CursorWindow;
    void PaintInto(class wxDC& dc) const;
    void Reshape();
    CursorWindow* m_window = nullptr;
    POINT m_points[4]{};
    int m_highlighted = 0;
};

class CDrawingCursorManager {
public:
    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }
    int HasBrushCursor() const { return m_brush && m_brush->HasWindow(); }
    int HasGradientCursor() const { return m_gradient && m_gradient->HasWindow(); }
    CDrawingCursor* GetBrushCursor() const { return m_brush.get(); }
    CGradientCursor* GetGradientCursor() const { return m_gradient.get(); }
    // Installing a cursor destroys the previous one's window and object.
    void SetBrushCursor(std::unique_ptr<CDrawingCursor> cursor);
    void SetGradientCursor(std::unique_ptr<CGradientCursor> cursor);
    // Pointer speed in pixels per second from the last two positions.
    double GetSpeed() const { return m_speed; }
    void StampTime();
    // Records a positioning at `position` (screen pixels) now.
    void Positioned(POINT position);

    POINT m_lastPosition{0, 0};
    std::chrono::steady_clock::time_point m_lastTick{};
    std::chrono::steady_clock::time_point m_stamp{};

private:
    std::recursive_mutex m_lock;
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
