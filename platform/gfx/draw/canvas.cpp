#include "platform/gfx/draw/canvas.h"

#include <cairo.h>

namespace gfx::draw {

Brush Brush::Solid(ColorF c) {
    Brush b;
    b.kind = Kind::Solid;
    b.color = c;
    return b;
}
Brush Brush::Linear(Point2F start, Point2F end, std::vector<GradientStop> stops) {
    Brush b;
    b.kind = Kind::Linear;
    b.p0 = start;
    b.p1 = end;
    b.stops = std::move(stops);
    return b;
}
Brush Brush::Radial(Point2F center, float radiusX, float radiusY, std::vector<GradientStop> stops, Point2F offset) {
    Brush b;
    b.kind = Kind::Radial;
    b.p0 = center;
    b.p1 = offset;
    b.rx = radiusX;
    b.ry = radiusY;
    b.stops = std::move(stops);
    return b;
}
Brush Brush::FromBitmap(BitmapPtr bitmap, ExtendMode x, ExtendMode y) {
    Brush b;
    b.kind = Kind::Bitmap;
    b.bitmap = std::move(bitmap);
    b.extendX = x;
    b.extendY = y;
    return b;
}

void Path::MoveTo(Point2F p) { ops_.push_back({0, {p, {}, {}}}); }
void Path::LineTo(Point2F p) { ops_.push_back({1, {p, {}, {}}}); }
void Path::BezierTo(Point2F c1, Point2F c2, Point2F p) { ops_.push_back({2, {c1, c2, p}}); }
void Path::Close() { ops_.push_back({3, {}}); }

namespace {

cairo_matrix_t ToCairo(const Matrix3x2F& m) {
    cairo_matrix_t c;
    cairo_matrix_init(&c, m._11, m._12, m._21, m._22, m._31, m._32);
    return c;
}

bool IsBgra8(const BitmapPtr& b) {
    return b && b->GetPixelFormat().format == DxgiFormat::B8G8R8A8_UNorm &&
           b->GetPixelFormat().alphaMode != AlphaMode::Straight;
}

bool IsA8(const BitmapPtr& b) { return b && b->GetPixelFormat().format == DxgiFormat::A8_UNorm; }

}  // namespace

std::unique_ptr<Canvas> Canvas::Create(BitmapPtr target) {
    const bool coverage = IsA8(target);
    if (!IsBgra8(target) && !coverage) return nullptr;
    std::unique_ptr<Canvas> c(new Canvas());
    const SizeU s = target->GetPixelSize();
    c->surface_ = cairo_image_surface_create_for_data(target->Data(), coverage ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32,
                                                      int(s.width), int(s.height), int(target->Stride()));
    if (cairo_surface_status(c->surface_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(c->surface_);
        c->surface_ = nullptr;
        return nullptr;
    }
    c->cr_ = cairo_create(c->surface_);
    c->target_ = std::move(target);
    return c;
}

Canvas::~Canvas() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) {
        cairo_surface_flush(surface_);
        cairo_surface_destroy(surface_);
    }
}

void Canvas::Flush() { cairo_surface_flush(surface_); }

void Canvas::Begin() {
    const cairo_matrix_t m = ToCairo(transform_);
    cairo_set_matrix(cr_, &m);
    cairo_set_antialias(cr_, antialias_ ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_new_path(cr_);
}

void Canvas::Clear(ColorF c) {
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a);
    cairo_paint(cr_);
    cairo_restore(cr_);
    Flush();
}

void Canvas::PushClip(const RectF& r) {
    cairo_save(cr_);
    Begin();
    cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr_);
    ++clips_;
}

void Canvas::PopClip() {
    if (clips_ == 0) return;
    cairo_restore(cr_);
    --clips_;
}

void Canvas::Paint(const Brush& b, bool stroke, float width, const StrokeStyle& s) {
    cairo_pattern_t* pat = nullptr;
    cairo_surface_t* img = nullptr;
    switch (b.kind) {
        case Brush::Kind::Solid: pat = cairo_pattern_create_rgba(b.color.r, b.color.g, b.color.b, b.color.a); break;
        case Brush::Kind::Linear: pat = cairo_pattern_create_linear(b.p0.x, b.p0.y, b.p1.x, b.p1.y); break;
        case Brush::Kind::Radial: {
            // A unit circle scaled to the ellipse through the pattern matrix.
            const float rx = b.rx > 0 ? b.rx : 1e-6f, ry = b.ry > 0 ? b.ry : 1e-6f;
            pat = cairo_pattern_create_radial(b.p1.x / rx, b.p1.y / ry, 0, 0, 0, 1);
            cairo_matrix_t m;
            cairo_matrix_init(&m, rx, 0, 0, ry, b.p0.x, b.p0.y);
            cairo_matrix_invert(&m);
            cairo_pattern_set_matrix(pat, &m);
            break;
        }
        case Brush::Kind::Bitmap: {
            if (!IsBgra8(b.bitmap)) return;
            const SizeU sz = b.bitmap->GetPixelSize();
            img = cairo_image_surface_create_for_data(b.bitmap->Data(), CAIRO_FORMAT_ARGB32, int(sz.width),
                                                      int(sz.height), int(b.bitmap->Stride()));
            pat = cairo_pattern_create_for_surface(img);
            const bool wrap = b.extendX == ExtendMode::Wrap || b.extendY == ExtendMode::Wrap;
            const bool mirror = b.extendX == ExtendMode::Mirror || b.extendY == ExtendMode::Mirror;
            cairo_pattern_set_extend(pat, mirror ? CAIRO_EXTEND_REFLECT : wrap ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
            break;
        }
    }
    for (const auto& st : b.stops)
        cairo_pattern_add_color_stop_rgba(pat, st.position, st.color.r, st.color.g, st.color.b, st.color.a);
    if (b.kind != Brush::Kind::Solid && b.kind != Brush::Kind::Radial && !b.transform.IsIdentity()) {
        cairo_matrix_t m = ToCairo(b.transform);
        cairo_matrix_invert(&m);
        cairo_pattern_set_matrix(pat, &m);
    }
    cairo_set_source(cr_, pat);
    if (stroke) {
        cairo_set_line_width(cr_, width);
        cairo_set_line_cap(cr_, s.cap == CapStyle::Round    ? CAIRO_LINE_CAP_ROUND
                                : s.cap == CapStyle::Square ? CAIRO_LINE_CAP_SQUARE
                                                            : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr_, s.join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                                 : s.join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                             : CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr_, s.miterLimit);
        std::vector<double> d;
        for (float v : s.dashes) d.push_back(double(v) * width);
        cairo_set_dash(cr_, d.data(), int(d.size()), double(s.dashOffset) * width);
    }
    if (b.opacity < 1) {
        cairo_push_group(cr_);
        stroke ? cairo_stroke(cr_) : cairo_fill(cr_);
        cairo_pop_group_to_source(cr_);
        cairo_paint_with_alpha(cr_, b.opacity);
    } else {
        stroke ? cairo_stroke(cr_) : cairo_fill(cr_);
    }
    cairo_pattern_destroy(pat);
    if (img) cairo_surface_destroy(img);
    Flush();
}

void Canvas::FillRectangle(const RectF& r, const Brush& b) {
    Begin();
    cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    Paint(b, false, 0, {});
}

void Canvas::DrawRectangle(const RectF& r, const Brush& b, float width, const StrokeStyle& s) {
    Begin();
    cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    Paint(b, true, width, s);
}

static void Ellipse(cairo_t* cr, Point2F c, float rx, float ry) {
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, c.x, c.y);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * 3.14159265358979323846);
    cairo_restore(cr);
}

void Canvas::FillEllipse(Point2F c, float rx, float ry, const Brush& b) {
    Begin();
    Ellipse(cr_, c, rx, ry);
    Paint(b, false, 0, {});
}

void Canvas::DrawEllipse(Point2F c, float rx, float ry, const Brush& b, float width, const StrokeStyle& s) {
    Begin();
    Ellipse(cr_, c, rx, ry);
    Paint(b, true, width, s);
}

void Canvas::DrawLine(Point2F a, Point2F b, const Brush& brush, float width, const StrokeStyle& s) {
    Begin();
    cairo_move_to(cr_, a.x, a.y);
    cairo_line_to(cr_, b.x, b.y);
    Paint(brush, true, width, s);
}

static void Trace(cairo_t* cr, const std::vector<Path::Op>& ops);

void Canvas::FillPath(const Path& p, const Brush& b) {
    Begin();
    Trace(cr_, p.ops_);
    Paint(b, false, 0, {});
}

void Canvas::DrawPath(const Path& p, const Brush& b, float width, const StrokeStyle& s) {
    Begin();
    Trace(cr_, p.ops_);
    Paint(b, true, width, s);
}

static void Trace(cairo_t* cr, const std::vector<Path::Op>& ops) {
    for (const auto& op : ops) {
        switch (op.kind) {
            case 0: cairo_move_to(cr, op.pts[0].x, op.pts[0].y); break;
            case 1: cairo_line_to(cr, op.pts[0].x, op.pts[0].y); break;
            case 2:
                cairo_curve_to(cr, op.pts[0].x, op.pts[0].y, op.pts[1].x, op.pts[1].y, op.pts[2].x, op.pts[2].y);
                break;
            case 3: cairo_close_path(cr); break;
        }
    }
}

}  // namespace gfx::draw
