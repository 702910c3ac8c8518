// Vector drawing on 8-bit premultiplied BGRA bitmaps over Cairo: solid,
// gradient and bitmap brushes, rectangles, ellipses, lines and paths, filled
// or stroked, under a 3x2 transform and rectangular clips. An 8-bit A8
// bitmap takes coverage only: what is drawn there lands as the brush's
// alpha (masks drawn with shapes).
#pragma once

#include "platform/gfx/core/image.h"

#include <memory>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace gfx::draw {

struct GradientStop {
    float position = 0;
    ColorF color;
};

class Brush {
public:
    enum class Kind { Solid, Linear, Radial, Bitmap };
    static Brush Solid(ColorF c);
    static Brush Linear(Point2F start, Point2F end, std::vector<GradientStop> stops);
    // An ellipse gradient: centre, radii, with the gradient origin offset.
    static Brush Radial(Point2F center, float radiusX, float radiusY, std::vector<GradientStop> stops,
                        Point2F originOffset = {});
    static Brush FromBitmap(BitmapPtr bitmap, ExtendMode extendX = ExtendMode::Clamp,
                            ExtendMode extendY = ExtendMode::Clamp);

    Kind kind = Kind::Solid;
    ColorF color;
    Point2F p0, p1;
    float rx = 0, ry = 0;
    std::vector<GradientStop> stops;
    BitmapPtr bitmap;
    ExtendMode extendX = ExtendMode::Clamp, extendY = ExtendMode::Clamp;
    float opacity = 1;
    Matrix3x2F transform{};
};

enum class CapStyle { Flat, Square, Round };
enum class LineJoin { Miter, Bevel, Round };
struct StrokeStyle {
    CapStyle cap = CapStyle::Flat;
    LineJoin join = LineJoin::Miter;
    float miterLimit = 10;
    std::vector<float> dashes;  // in stroke widths
    float dashOffset = 0;
};

class Path {
public:
    void MoveTo(Point2F p);
    void LineTo(Point2F p);
    void BezierTo(Point2F c1, Point2F c2, Point2F p);
    void Close();
    bool Empty() const { return ops_.empty(); }

    struct Op {
        int kind;  // 0 move, 1 line, 2 bezier, 3 close
        Point2F pts[3];
    };

private:
    friend class Canvas;
    std::vector<Op> ops_;
};

class Canvas {
public:
    // Null for a bitmap that is neither 8-bit BGRA nor A8.
    static std::unique_ptr<Canvas> Create(BitmapPtr target);
    ~Canvas();

    void SetTransform(const Matrix3x2F& m) { transform_ = m; }
    Matrix3x2F GetTransform() const { return transform_; }
    void SetAntialias(bool on) { antialias_ = on; }
    void Clear(ColorF c);
    void PushClip(const RectF& r);
    void PopClip();

    void FillRectangle(const RectF& r, const Brush& b);
    void DrawRectangle(const RectF& r, const Brush& b, float width, const StrokeStyle& s = {});
    void FillEllipse(Point2F c, float rx, float ry, const Brush& b);
    void DrawEllipse(Point2F c, float rx, float ry, const Brush& b, float width, const StrokeStyle& s = {});
    void DrawLine(Point2F a, Point2F b, const Brush& brush, float width, const StrokeStyle& s = {});
    void FillPath(const Path& p, const Brush& b);
    void DrawPath(const Path& p, const Brush& b, float width, const StrokeStyle& s = {});
    // Pushes the drawing to the bitmap's memory (done by every call already).
    void Flush();

private:
    Canvas() = default;
    void Begin();
    void Paint(const Brush& b, bool stroke, float width, const StrokeStyle& s);
    BitmapPtr target_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    Matrix3x2F transform_{};
    bool antialias_ = true;
    int clips_ = 0;
};

}  // namespace gfx::draw
