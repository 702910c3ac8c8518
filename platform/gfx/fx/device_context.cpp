#include "platform/gfx/fx/device_context.h"

#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/gfx/fx/custom_effect.h"
#include "platform/par/par.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

constexpr int32_t kTile = 512;

class ColorImage final : public Image {
public:
    explicit ColorImage(ColorF c) : px_{c.r * c.a, c.g * c.a, c.b * c.a, c.a} {}
    RectL Bounds() override { return kInfiniteRect; }
    void Render(Tile& t) override {
        for (size_t i = 0; i < t.px.size(); i += 4) std::copy(px_, px_ + 4, &t.px[i]);
    }

private:
    float px_[4];
};

// The image limited to a rectangle (transparent outside).
class CropImage final : public Image {
public:
    CropImage(ImagePtr in, RectL r) : in_(std::move(in)), rect_(r) {}
    RectL Bounds() override { return Intersect(in_->Bounds(), rect_); }
    void Render(Tile& t) override {
        const RectL r = Intersect(t.rect, rect_);
        if (r == t.rect) {
            RenderImage(in_.get(), t);
            return;
        }
        std::fill(t.px.begin(), t.px.end(), 0.0f);
        if (r.Empty()) return;
        Tile sub;
        sub.Reset(r);
        RenderImage(in_.get(), sub);
        for (int32_t y = r.top; y < r.bottom; ++y)
            std::copy(sub.Row(y), sub.Row(y) + size_t(r.Width()) * 4, t.Row(y) + size_t(r.left - t.rect.left) * 4);
    }

private:
    ImagePtr in_;
    RectL rect_;
};

RectL TargetRect(const BitmapPtr& t) {
    if (!t) return {};
    const SizeU s = t->GetPixelSize();
    return {0, 0, int32_t(s.width), int32_t(s.height)};
}

}  // namespace

ImagePtr MakeTransformedImage(ImagePtr image, const Matrix3x2F& m, InterpolationMode mode) {
    if (m.IsIdentity()) return image;
    auto e = CreateBuiltinEffect(CLSID_2DAffineTransform);
    e->SetInput(0, std::move(image));
    e->SetValue(AFFINE_PROP_TRANSFORM_MATRIX, m);
    e->SetValue(AFFINE_PROP_INTERPOLATION_MODE, uint32_t(mode));
    return e;
}

ImagePtr SolidColorBrush::Content() {
    return std::make_shared<ColorImage>(ColorF{color_.r, color_.g, color_.b, color_.a});
}

ImagePtr ImageBrush::Content() {
    if (!image_) return std::make_shared<ColorImage>(ColorF{0, 0, 0, 0});
    auto cropped = std::make_shared<CropImage>(image_, OuterPixels(source_));
    auto border = CreateBuiltinEffect(CLSID_Border);
    border->SetInput(0, cropped);
    border->SetValue(BORDER_PROP_EDGE_MODE_X, uint32_t(extendX_));
    border->SetValue(BORDER_PROP_EDGE_MODE_Y, uint32_t(extendY_));
    // The source rectangle's corner sits at the brush origin.
    return MakeTransformedImage(border, Matrix3x2F::Translation(-source_.left, -source_.top), interpolation_);
}

DeviceContext::DeviceContext(FactoryPtr factory) : factory_(std::move(factory)) {}

BitmapPtr DeviceContext::CreateBitmap(SizeU size, const void* data, uint32_t pitch, const BitmapProperties& props,
                                      HRESULT* hr) {
    HRESULT dummy;
    if (!hr) hr = &dummy;
    if (size.width == 0 || size.height == 0 || size.width > GetMaximumBitmapSize() ||
        size.height > GetMaximumBitmapSize() || BytesPerPixel(props.pixelFormat.format) == 0) {
        *hr = E_INVALIDARG;
        return nullptr;
    }
    if (data && pitch < size.width * uint32_t(BytesPerPixel(props.pixelFormat.format))) {
        *hr = E_INVALIDARG;
        return nullptr;
    }
    if (memoryLimit_) {
        const uint64_t need = uint64_t(size.width) * size.height * uint64_t(BytesPerPixel(props.pixelFormat.format));
        if (LiveBitmapBytes() + need > memoryLimit_) {
            *hr = E_OUTOFMEMORY;
            return nullptr;
        }
    }
    PixelFormat f = props.pixelFormat;
    if (f.alphaMode == AlphaMode::Unknown) f.alphaMode = AlphaMode::Premultiplied;
    auto b = data ? Bitmap::CreateFrom(size, f, data, pitch, props.options) : Bitmap::Create(size, f, props.options);
    *hr = b ? S_OK : E_OUTOFMEMORY;
    if (b && memoryLimit_) made_.push_back(b);
    return b;
}

uint64_t DeviceContext::LiveBitmapBytes() {
    uint64_t total = 0;
    std::erase_if(made_, [](const std::weak_ptr<Bitmap>& w) { return w.expired(); });
    for (const auto& w : made_)
        if (auto b = w.lock())
            total += uint64_t(b->GetPixelSize().width) * b->GetPixelSize().height *
                     uint64_t(BytesPerPixel(b->GetPixelFormat().format));
    return total;
}

EffectPtr DeviceContext::CreateEffect(const GUID& clsid, HRESULT* hr) { return factory_->CreateEffect(clsid, hr); }

bool DeviceContext::IsBufferPrecisionSupported(BufferPrecision p) const {
    return p == BufferPrecision::U8 || p == BufferPrecision::F32 ||
           (factory_->Supports16Bit() && (p == BufferPrecision::U16 || p == BufferPrecision::F16));
}

void DeviceContext::BeginDraw() {
    drawing_ = true;
    error_ = S_OK;
}

HRESULT DeviceContext::EndDraw() {
    if (!drawing_) return D2DERR_WRONG_STATE;
    drawing_ = false;
    const HRESULT hr = error_;
    error_ = S_OK;
    return hr;
}

HRESULT DeviceContext::Flush() {
    const HRESULT hr = error_;
    error_ = S_OK;
    return hr;
}

void DeviceContext::Clear(const ColorF* color) {
    if (!target_) return Fail(D2DERR_WRONG_STATE);
    const ColorF c = color ? *color : ColorF{0, 0, 0, 0};
    const float px[4] = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
    const ImageView v = target_->View();
    std::vector<float> row(size_t(v.width) * 4);
    for (size_t i = 0; i < row.size(); i += 4) std::copy(px, px + 4, &row[i]);
    for (uint32_t y = 0; y < v.height; ++y) StoreRow(v, y, 0, v.width, row.data());
}


void DeviceContext::Compose(Image* img, const RectL& area, CompositeMode mode,
                            const std::function<float(float, float)>& coverage, float opacity) {
    const RectL r = Intersect(area, TargetRect(target_));
    if (r.Empty()) return;
    // Effects that plan their graph do it here, on this thread, before the
    // tiles run in parallel.
    NextDrawGeneration();
    img->Bounds();
    const int32_t tx = (r.Width() + kTile - 1) / kTile, ty = (r.Height() + kTile - 1) / kTile;
    const ImageView view = target_->View();
    const bool bandable = WritesWholeTile(img);
    const int32_t band = bandable ? 8 : kTile;
    const bool copy = (mode == CompositeMode::SourceCopy || mode == CompositeMode::BoundedSourceCopy) && !coverage &&
                      opacity == 1.0f;
    const bool direct8 = copy && view.format.format == DxgiFormat::B8G8R8A8_UNorm &&
                         view.format.alphaMode == AlphaMode::Premultiplied;
    par::For(
        int64_t(tx) * ty, 1,
        [&](par::BlockContext& block) {
            Tile src;
            std::vector<float> dst, out(4);
            for (long long i = block.begin(); i < block.end(); ++i) {
                const int32_t cx = int32_t(i % tx), cy = int32_t(i / tx);
                const RectL tile{r.left + cx * kTile, r.top + cy * kTile, std::min(r.right, r.left + (cx + 1) * kTile),
                                 std::min(r.bottom, r.top + (cy + 1) * kTile)};
                if (direct8 && img->RenderBgra8(tile, view)) continue;
                if (copy && bandable && RenderRunToTarget(img, tile, view)) continue;
                for (int32_t top = tile.top; top < tile.bottom; top += band) {
                    const RectL tr{tile.left, top, tile.right, std::min(tile.bottom, top + band)};
                    // A per-pixel run over a bitmap writes every pixel of the
                    // band (the bitmap clears what lies outside it).
                    if (bandable) src.ResetForOverwrite(tr);
                    else src.Reset(tr);
                    RenderImage(img, src);
                    if (copy) {
                        for (int32_t y = tr.top; y < tr.bottom; ++y)
                            StoreRow(view, uint32_t(y), uint32_t(tr.left), uint32_t(tr.Width()), src.Row(y));
                        continue;
                    }
                    dst.resize(size_t(tr.Width()) * 4);
                    for (int32_t y = tr.top; y < tr.bottom; ++y) {
                        LoadRow(view, uint32_t(y), uint32_t(tr.left), uint32_t(tr.Width()), dst.data());
                        float* s = src.Row(y);
                        for (int32_t x = 0; x < tr.Width(); ++x) {
                            float* sp = s + size_t(x) * 4;
                            float k = opacity;
                            if (coverage) k *= coverage(float(tr.left + x) + 0.5f, float(y) + 0.5f);
                            if (k != 1)
                                for (int c = 0; c < 4; ++c) sp[c] *= k;
                            CompositePixel(mode, &dst[size_t(x) * 4], sp, out.data());
                            std::copy(out.begin(), out.end(), &dst[size_t(x) * 4]);
                        }
                        StoreRow(view, uint32_t(y), uint32_t(tr.left), uint32_t(tr.Width()), dst.data());
                    }
                }
            }
        });
}

void DeviceContext::DrawImage(const ImagePtr& image, const Point2F* offset, const RectF* imageRect,
                              InterpolationMode interpolation, CompositeMode composite) {
    if (!target_) return Fail(D2DERR_WRONG_STATE);
    if (!image) return Fail(E_INVALIDARG);
    NextDrawGeneration();
    // The image rectangle's top-left corner lands on the target offset.
    ImagePtr img = image;
    Point2F shift = offset ? *offset : Point2F{};
    if (imageRect) {
        img = std::make_shared<CropImage>(img, OuterPixels(*imageRect));
        shift.x -= imageRect->left;
        shift.y -= imageRect->top;
    }
    Matrix3x2F m = transform_;
    if (shift.x != 0 || shift.y != 0) m = Matrix3x2F::Translation(shift.x, shift.y) * m;
    img = MakeTransformedImage(img, m, interpolation);
    const RectL area = img->Bounds();
    if (auto* e = dynamic_cast<Effect*>(image.get()); e && FAILED(e->RenderStatus())) return Fail(e->RenderStatus());
    Compose(img.get(), area, composite, {}, 1.0f);
    if (auto* e = dynamic_cast<Effect*>(image.get()); e && FAILED(e->RenderStatus())) Fail(e->RenderStatus());
}

void DeviceContext::DrawBitmap(const BitmapPtr& bitmap, const RectF* destination, float opacity,
                               InterpolationMode interpolation, const RectF* source) {
    if (!target_) return Fail(D2DERR_WRONG_STATE);
    if (!bitmap) return Fail(E_INVALIDARG);
    const SizeF sz = bitmap->GetSize();
    const RectF src = source ? *source : RectF{0, 0, sz.width, sz.height};
    const RectF dst = destination ? *destination : RectF{0, 0, src.right - src.left, src.bottom - src.top};
    const float sw = src.right - src.left, sh = src.bottom - src.top;
    if (sw <= 0 || sh <= 0) return;
    const Matrix3x2F place = Matrix3x2F::Translation(-src.left, -src.top) *
                             Matrix3x2F::Scale((dst.right - dst.left) / sw, (dst.bottom - dst.top) / sh) *
                             Matrix3x2F::Translation(dst.left, dst.top) * transform_;
    ImagePtr img = MakeTransformedImage(std::make_shared<CropImage>(bitmap, OuterPixels(src)), place, interpolation);
    Compose(img.get(), img->Bounds(), CompositeMode::SourceOver, {}, std::clamp(opacity, 0.0f, 1.0f));
}

void DeviceContext::FillRectangle(const RectF& rect, const BrushPtr& brush) {
    if (!target_) return Fail(D2DERR_WRONG_STATE);
    if (!brush) return Fail(E_INVALIDARG);
    NextDrawGeneration();
    ImagePtr content = MakeTransformedImage(brush->Content(), brush->GetTransform() * transform_,
                                            InterpolationMode::Linear);
    Matrix3x2F inv = transform_;
    if (!inv.Invert()) return;
    const RectL area = OuterPixels(transform_.TransformBounds(rect));
    auto inside = [inv, rect](float x, float y) {
        const Point2F p = inv.TransformPoint({x, y});
        return p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom ? 1.0f : 0.0f;
    };
    Compose(content.get(), area, CompositeMode::SourceOver, inside, brush->GetOpacity());
}

void DeviceContext::FillOpacityMask(const BitmapPtr& mask, const BrushPtr& brush, const RectF* destination,
                                    const RectF* source) {
    if (!target_) return Fail(D2DERR_WRONG_STATE);
    if (!mask || !brush) return Fail(E_INVALIDARG);
    NextDrawGeneration();
    const SizeF ms = mask->GetSize();
    const RectF src = source ? *source : RectF{0, 0, ms.width, ms.height};
    const RectF dst = destination ? *destination : src;
    const float dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    if (dw <= 0 || dh <= 0 || src.right <= src.left || src.bottom <= src.top) return;
    Tile m;
    m.Reset(mask->Bounds());
    mask->Render(m);
    Matrix3x2F inv = transform_;
    if (!inv.Invert()) return;
    const float kx = (src.right - src.left) / dw, ky = (src.bottom - src.top) / dh;
    auto coverage = [&](float x, float y) {
        const Point2F p = inv.TransformPoint({x, y});
        if (p.x < dst.left || p.x >= dst.right || p.y < dst.top || p.y >= dst.bottom) return 0.0f;
        const float u = src.left + (p.x - dst.left) * kx, v = src.top + (p.y - dst.top) * ky;
        const int32_t ix = std::clamp(int32_t(std::floor(u)), 0, m.Width() - 1);
        const int32_t iy = std::clamp(int32_t(std::floor(v)), 0, m.Height() - 1);
        return m.At(ix, iy)[3];
    };
    ImagePtr content = MakeTransformedImage(brush->Content(), brush->GetTransform() * transform_,
                                            InterpolationMode::Linear);
    Compose(content.get(), OuterPixels(transform_.TransformBounds(dst)), CompositeMode::SourceOver, coverage,
            brush->GetOpacity());
}

}  // namespace gfx
