// The drawing tools' cursors: see-through windows over the edit-mode view
// that follow the pointer. A brush cursor shows the brush's extent as two
// outlines (light and dark, so it shows on any picture) and, before painting,
// an image of the brush tip; the clone-and-heal cursor adds the source circle
// the brush copies from; the gradient cursor shows the gradient's two ends
// with their grips, guide lines or the ellipse of a radial gradient, and a
// midpoint and a rotation grip on a long enough gradient. Each cursor draws
// into a 32-bit bitmap with per-pixel alpha and shows it in its window.
//
// The manager owns at most one brush and one gradient cursor; replacing one
// destroys the previous window first. Its lock guards both pointers.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "platform/gfx/core/image.h"
#include "platform/ui/window.h"

class wxBitmap;

// The outline pens: a light and a dark one, both a little see-through.
inline constexpr std::uint32_t kCursorLightPen = 0xA8DCDCDC;  // ARGB
inline constexpr std::uint32_t kCursorDarkPen = 0xA8282828;
inline constexpr std::uint32_t kCursorHatchLight = 0xA8E6E6E6;
inline constexpr std::uint32_t kCursorHatchDark = 0xA81E1E1E;
inline constexpr std::uint32_t kCursorHotGrip = 0xA0808080;

// A cursor window's side for a requested size: at most the larger of the
// monitor's width and height.
sys::SIZE CursorWindowSize(sys::SIZE requested, sys::SIZE monitor);

// Where the view puts a cursor: the pointer, a value of the tool's, a
// second point.
struct CursorPositionInfo {
    sys::POINT point{0, 0};
    int value = 0;
    sys::POINT second{0, 0};
};

class CDrawingCursor : public ui::Window {
public:
    CDrawingCursor() = default;
    ~CDrawingCursor() override;

    // Lays the window out for a brush extent (screen pixels): the window is
    // the extent, grown by the feather margin on every side when that still
    // fits the monitor's cap, moved so its left and top are not negative,
    // with the brush extent centred in it. `inner` is the extent of the tip
    // image within the window (client pixels); `brush` the brush's pixels
    // (32-bit, may be empty). Creates the window over `view` unless
    // `createWindow` is false (the layout alone).
    bool Create(ui::Window* view, const sys::RECT& extent, int featherMargin, const sys::RECT& inner,
                const CDIBPtr& brush, sys::SIZE monitor, bool createWindow = true);
    // Redraws the cursor image and pushes it to the window.
    virtual void DrawCursor();
    // The rectangle the cursor's picture occupies (client pixels).
    virtual sys::RECT GetCursorRect() const;
    // Shows the drawn image with a constant alpha (0..255).
    void Fade(int alpha);
    void SetPositionInfo(const CursorPositionInfo& info) { m_position = info; }

    const sys::RECT& WindowRect() const { return m_windowRect; }
    const sys::RECT& OuterRect() const { return m_outer; }
    const sys::RECT& InnerRect() const { return m_inner; }
    // The last drawn image (premultiplied BGRA, window-sized).
    const gfx::BitmapPtr& Image() const { return m_image; }
    // The brush tip image (straight ARGB), once built.
    const gfx::BitmapPtr& TipImage() const { return m_tip; }
    // For tests: whether the left button counts as down.
    void SetButtonDownForTesting(int state) { m_buttonOverride = state; }

protected:
    // Paints the brush part of the cursor into `canvas`-sized m_image.
    void DrawBrush();
    void Push();
    bool LeftButtonDown() const;
    bool CreateWindowOver(ui::Window* view, bool topmost);

    CursorPositionInfo m_position;
    sys::RECT m_windowRect{0, 0, 0, 0};  // screen
    sys::RECT m_outer{0, 0, 0, 0};       // client: the brush's extent
    sys::RECT m_inner{0, 0, 0, 0};       // client: the tip image's extent
    gfx::BitmapPtr m_tip;                // built on demand
    CDIBPtr m_brush;
    gfx::BitmapPtr m_image;  // the window's picture
    int m_alpha = 255;
    int m_buttonOverride = -1;
};

// Builds the brush tip image for a brush DIB and the cursor's rectangles:
// feather f = (inner width - outer width) / (inner width / DIB width) in DIB
// pixels; a soft disc of diameter (DIB width - f), blurred by f, scales the
// DIB's alpha. Null for an empty or non-32-bit DIB.
gfx::BitmapPtr MakeBrushTipImage(const CDIBPtr& brush, const sys::RECT& outer, const sys::RECT& inner);

class CCloneHealCursor : public CDrawingCursor {
public:
    // As the brush cursor, with the clone offset: destination and source
    // points (view pixels) and the zoom; without a destination point the
    // plain brush cursor.
    bool Create(ui::Window* view, const sys::RECT& extent, int featherMargin, const sys::RECT& inner,
                const CDIBPtr& brush, sys::SIZE monitor, const sys::POINT* destination, sys::POINT source, double zoom,
                bool createWindow = true);
    void DrawCursor() override;
    sys::RECT GetCursorRect() const override { return m_inner; }

    const sys::RECT& SourceRect() const { return m_sourceRect; }

private:
    sys::RECT m_sourceRect{0, 0, 0, 0};
    sys::POINT m_destination{0, 0};
    sys::POINT m_source{0, 0};
};

class CGradientCursor : public ui::Window {
public:
    enum HotGrip { kNone = 0, kStart, kEnd, kMidpoint, kRotation, kAxisA, kAxisB };
    // Gradients at most this long (view pixels) show no midpoint or
    // rotation grip.
    static constexpr double kShortGradient = 50;

    ~CGradientCursor() override;
    // Over the view, the view's size (capped by the monitor).
    bool Create(ui::Window* view, sys::SIZE viewSize, sys::SIZE monitor, bool createWindow = true);
    void SetPoints(sys::POINT start, sys::POINT end, bool elliptical, double ellipseWidth);
    void SetHotGrip(int grip);
    void DrawCursor();

    // The grips the last drawing shows.
    const std::vector<int>& Grips() const { return m_grips; }
    const gfx::BitmapPtr& Image() const { return m_image; }

private:
    void Push();

    sys::RECT m_client{0, 0, 0, 0};
    sys::POINT m_start{0, 0}, m_end{0, 0};
    double m_ellipseWidth = 0;
    double m_ellipseParam = 0;
    int m_hot = kNone;
    int m_elliptical = 0;
    gfx::BitmapPtr m_image;
    std::vector<int> m_grips;
};

class CDrawingCursorManager {
public:
    virtual ~CDrawingCursorManager();

    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }
    // Each destroys the previous cursor's window, deletes it and keeps the
    // new one (null: none).
    void SetBrushCursor(CDrawingCursor* cursor);
    void SetGradientCursor(CGradientCursor* cursor);
    bool HasBrushCursorWindow();
    bool HasGradientCursorWindow();
    CDrawingCursor* BrushCursor() { return m_brush; }
    CGradientCursor* GradientCursor() { return m_gradient; }

    void RestartStopwatch() { m_started = std::chrono::steady_clock::now(); }
    double ElapsedSeconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
    }

private:
    CDrawingCursor* m_brush = nullptr;
    CGradientCursor* m_gradient = nullptr;
    std::recursive_mutex m_lock;
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
};
