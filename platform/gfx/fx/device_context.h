// A device context: draws images, bitmaps and brushes into a target bitmap.
// Drawing happens at once (there is no deferred batch); failures met while
// rendering (an effect whose graph can't be drawn) are kept and answered by
// EndDraw / Flush. A context is used by one thread at a time; it spreads each
// draw over tiles of about 512 x 512 pixels run in parallel.
#pragma once

#include "platform/gfx/fx/custom.h"

namespace gfx {

enum class AntialiasMode : uint32_t { PerPrimitive = 0, Aliased = 1 };

struct BitmapProperties {
    PixelFormat pixelFormat{DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied};
    float dpiX = 0, dpiY = 0;
    uint32_t options = BITMAP_OPTIONS_NONE;
};

// Brushes: what fills a shape, in the context's (transformed) space.
class Brush {
public:
    virtual ~Brush() = default;
    float GetOpacity() const { return opacity_; }
    void SetOpacity(float o) { opacity_ = std::clamp(o, 0.0f, 1.0f); }
    Matrix3x2F GetTransform() const { return transform_; }
    void SetTransform(const Matrix3x2F& m) { transform_ = m; }
    // The brush's content in brush space.
    virtual ImagePtr Content() = 0;

protected:
    float opacity_ = 1;
    Matrix3x2F transform_{};
};
using BrushPtr = std::shared_ptr<Brush>;

class SolidColorBrush final : public Brush {
public:
    explicit SolidColorBrush(ColorF c) : color_(c) {}
    ColorF GetColor() const { return color_; }
    void SetColor(ColorF c) { color_ = c; }
    ImagePtr Content() override;

private:
    ColorF color_;
};

// An image (a bitmap or an effect's output) repeated or clamped outside the
// source rectangle.
class ImageBrush final : public Brush {
public:
    ImageBrush(ImagePtr image, RectF sourceRect) : image_(std::move(image)), source_(sourceRect) {}
    void SetExtendModeX(ExtendMode m) { extendX_ = m; }
    void SetExtendModeY(ExtendMode m) { extendY_ = m; }
    ExtendMode GetExtendModeX() const { return extendX_; }
    ExtendMode GetExtendModeY() const { return extendY_; }
    void SetInterpolationMode(InterpolationMode m) { interpolation_ = m; }
    void SetSourceRectangle(RectF r) { source_ = r; }
    ImagePtr GetImage() const { return image_; }
    ImagePtr Content() override;

private:
    ImagePtr image_;
    RectF source_;
    ExtendMode extendX_ = ExtendMode::Clamp, extendY_ = ExtendMode::Clamp;
    InterpolationMode interpolation_ = InterpolationMode::Linear;
};

class DeviceContext {
public:
    explicit DeviceContext(FactoryPtr factory);

    FactoryPtr GetFactory() const { return factory_; }

    // ---- resources ----
    // Null (and hr) on failure: zero size, unknown format, bad pitch.
    BitmapPtr CreateBitmap(SizeU size, const void* data, uint32_t pitch, const BitmapProperties& props,
                           HRESULT* hr = nullptr);
    EffectPtr CreateEffect(const GUID& clsid, HRESULT* hr = nullptr);
    std::shared_ptr<SolidColorBrush> CreateSolidColorBrush(ColorF c) { return std::make_shared<SolidColorBrush>(c); }
    std::shared_ptr<ImageBrush> CreateImageBrush(ImagePtr image, RectF sourceRect) {
        return std::make_shared<ImageBrush>(std::move(image), sourceRect);
    }
    bool IsBufferPrecisionSupported(BufferPrecision p) const;
    uint32_t GetMaximumBitmapSize() const { return 16384; }
    // The most pixel bytes the bitmaps of this context may hold at once
    // (0: no limit); CreateBitmap answers E_OUTOFMEMORY beyond it.
    void SetMemoryLimit(uint64_t bytes) { memoryLimit_ = bytes; }
    uint64_t LiveBitmapBytes();
    // Makes the next EndDraw / Flush answer this failure (a lost device).
    void ReportDeviceFailure(HRESULT hr) { Fail(hr); }

    // ---- state ----
    void SetTarget(BitmapPtr target) { target_ = std::move(target); }
    BitmapPtr GetTarget() const { return target_; }
    void SetTransform(const Matrix3x2F& m) { transform_ = m; }
    Matrix3x2F GetTransform() const { return transform_; }
    void SetAntialiasMode(AntialiasMode m) { antialias_ = m; }
    AntialiasMode GetAntialiasMode() const { return antialias_; }

    // ---- drawing ----
    void BeginDraw();
    HRESULT EndDraw();
    HRESULT Flush();
    // Every target pixel to the colour (transparent black without one),
    // whatever the transform.
    void Clear(const ColorF* color = nullptr);
    // Draws the imageRect part of the image (all of it without one) with its
    // top-left corner at targetOffset, through the context's transform.
    void DrawImage(const ImagePtr& image, const Point2F* targetOffset = nullptr, const RectF* imageRect = nullptr,
                   InterpolationMode interpolation = InterpolationMode::Linear,
                   CompositeMode composite = CompositeMode::SourceOver);
    void DrawBitmap(const BitmapPtr& bitmap, const RectF* destination = nullptr, float opacity = 1,
                    InterpolationMode interpolation = InterpolationMode::Linear, const RectF* source = nullptr);
    void FillRectangle(const RectF& rect, const BrushPtr& brush);
    // Fills `destination` with the brush, scaled by the alpha of the mask's
    // `source` part stretched over it.
    void FillOpacityMask(const BitmapPtr& mask, const BrushPtr& brush, const RectF* destination = nullptr,
                         const RectF* source = nullptr);

private:
    // Composites img (in target space) over `area` of the target, scaled by
    // the coverage function where given.
    void Compose(Image* img, const RectL& area, CompositeMode mode, const std::function<float(float, float)>& coverage,
                 float opacity);
    void Fail(HRESULT hr) {
        if (SUCCEEDED(error_)) error_ = hr;
    }

    FactoryPtr factory_;
    BitmapPtr target_;
    Matrix3x2F transform_{};
    AntialiasMode antialias_ = AntialiasMode::PerPrimitive;
    bool drawing_ = false;
    HRESULT error_ = S_OK;
    uint64_t memoryLimit_ = 0;
    std::vector<std::weak_ptr<Bitmap>> made_;
};
using DeviceContextPtr = std::shared_ptr<DeviceContext>;

// An image placed through a matrix with the given sampling (what DrawImage
// uses for a transformed context).
ImagePtr MakeTransformedImage(ImagePtr image, const Matrix3x2F& m, InterpolationMode mode);

}  // namespace gfx
