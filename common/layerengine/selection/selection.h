// CSelection: the editor's current selection, an 8-bit grey mask of the
// image's size (non-zero = selected, soft values allowed) with its bounding
// rectangle and an empty flag. New shapes (rectangles, ellipses, polygons
// collected point by point, magic-wand picks) are combined with what is
// selected by a mode: 0 replace, 1 add, 2 subtract.
//
// Shapes are rasterised as the platform's drawing did them with a pen and a
// brush of one colour: a rectangle covers its columns left .. right - 1 and
// rows top .. bottom - 1, an ellipse is the one inscribed in that box, and a
// polygon is its alternate-rule interior together with its one-pixel outline.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "platform/system/wintypes.h"

using sys::POINT;

class CSelection {
public:
    enum Mode : std::int32_t { kReplace = 0, kAdd = 1, kSubtract = 2 };
    // Shape kinds of DrawShape: 2 is an ellipse, every other kind a rectangle.
    static constexpr int kEllipse = 2;
    // The bounds of nothing selected before the first Update.
    static constexpr RECT kNoBounds{65535, 65535, 0, 0};

    CSelection(int width, int height);
    // A selection whose mask is a copy of an 8-bit mask.
    explicit CSelection(const CDIBPtr& mask);
    CSelection(const CSelection& other);
    CSelection& operator=(const CSelection&) = delete;
    ~CSelection() = default;

    void Init(int width, int height);

    // ---- queries ----
    bool IsSelectionEmpty() const { return m_empty != 0; }
    // The bounds when they are proper (right >= left, bottom >= top), else
    // an empty rectangle. After Update right and bottom are inclusive.
    void GetBounds(RECT* out) const;
    // (x, y from the top) is inside the mask and its value is not 0.
    bool Contains(POINT point) const;
    CDIBPtr GetMask() const { return m_mask; }
    // A new bitmap holding the mask's pixels; with topDown its rows in
    // reverse order.
    CDIBPtr CopyMask(bool topDown) const;
    int GetMaskWidth() const { return m_width; }
    int GetMaskHeight() const { return m_height; }
    // No mask, or every value 0.
    bool IsMaskEmpty() const;
    std::int32_t GetMode() const { return m_mode; }
    const std::vector<POINT>& GetPoints() const { return m_points; }
    int GetPointCount() const { return static_cast<int>(m_points.size()); }

    // ---- changes ----
    // Starts a new shape: the mode (replace when nothing is selected), the
    // bounds forgotten for a replacement, the point list emptied.
    void SetMode(std::int32_t mode);
    void Clear();
    void SelectAll();
    void Invert();
    // A polygon vertex in mask coordinates (from the top); the bounds grow
    // provisionally to hold it.
    void AddPoint(int x, int y);
    void DrawPolygon();
    // A rectangle or (kind 2) an ellipse combined by mode; the rectangle is
    // normalised in place (and, for a replacing ellipse, pulled inside the
    // mask).
    void DrawShape(RECT* rect, int kind, std::int32_t mode);
    // Moves the selection by (dx, dy); the bounds move unclipped and the
    // empty flag is kept (no Update).
    void Offset(int dx, int dy);
    // Selects by colour similarity around (x, y) of a 24- or 32-bit image:
    // colour as 0x00RRGGBB, tolerance 0 .. 255; switch1 is the wand's
    // comparison mode and switch2 its contiguous flag.
    void MagicWandSelect(const CDIBPtr& image, int x, int y, std::uint32_t colour, int tolerance, std::int32_t mode,
                         int switch1, int switch2);
    // Empty flag and bounds from the mask.
    void Update();

    // Set while a selection brush paints into the mask: the view then draws
    // the outline even of an empty selection.
    int m_outlineFlag = 0;

private:
    // Every pixel of the row span [x0, x1] of top-down row y set to value.
    void Span(int y, int x0, int x1, std::uint8_t value);
    void FillBox(int left, int top, int right, int bottom, std::uint8_t value);
    void FillEllipse(int left, int top, int right, int bottom, std::uint8_t value);
    void FillPolygon(const std::vector<POINT>& points, std::uint8_t value);
    void Line(POINT a, POINT b, std::uint8_t value);

    std::int32_t m_empty = 1;
    std::int32_t m_mode = kReplace;
    int m_width = 0;
    int m_height = 0;
    std::vector<POINT> m_points;
    CDIBPtr m_mask;
    RECT m_bounds = kNoBounds;
};

using CSelectionPtr = std::shared_ptr<CSelection>;
