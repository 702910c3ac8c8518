#include "common/pimage/gpu/gpu_layer_compositing.h"

#include "common/pimage/gpu/dib_alpha.h"
#include "platform/gfx/fx/builtin/builtin.h"

namespace pgpu {

using namespace gfx;

namespace {

SizeU SizeOf(const BitmapPtr& b) {
    const SizeF s = b->GetSize();
    return {uint32_t(s.width), uint32_t(s.height)};
}

// Makes `bmp` the target for the scope and puts the earlier one back.
class TargetScope {
public:
    TargetScope(DeviceContext& dc, BitmapPtr bmp) : dc_(dc), saved_(dc.GetTarget()) {
        dc_.SetTarget(std::move(bmp));
        dc_.Clear();
    }
    ~TargetScope() { dc_.SetTarget(saved_); }

private:
    DeviceContext& dc_;
    BitmapPtr saved_;
};

EffectPtr ScaleOf(const ImagePtr& in, float factor) {
    auto s = CreateBuiltinEffect(CLSID_Scale);
    s->SetInput(0, in);
    s->SetValue(SCALE_PROP_SCALE, Vector2F{factor, factor});
    s->SetValue(SCALE_PROP_INTERPOLATION_MODE, uint32_t(InterpolationMode::HighQualityCubic));
    return s;
}

EffectPtr PremultiplyOf(const ImagePtr& in) {
    auto e = CreateBuiltinEffect(CLSID_Premultiply);
    e->SetInput(0, in);
    return e;
}

EffectPtr BlendOrComposite(const ImagePtr& bottom, const ImagePtr& top, int blendMode, bool explicitOver) {
    EffectPtr e;
    if (blendMode != 0) {
        e = CreateBuiltinEffect(CLSID_Blend);
        e->SetValue(BLEND_PROP_MODE, uint32_t(BlendModeToD2DBlendMode(blendMode)));
    } else {
        e = CreateBuiltinEffect(CLSID_Composite);
        if (explicitOver) e->SetValue(COMPOSITE_PROP_MODE, uint32_t(CompositeMode::SourceOver));
    }
    e->SetInput(0, bottom);
    e->SetInput(1, top);
    return e;
}

}  // namespace

BitmapPtr CompositeLayerD2D(const D2DLayerCompositeParams& p) {
    const bool haveEffects = p.effects && !p.effects->empty();
    if (!p.wrapper || !p.base || (!p.layer && !haveEffects)) return nullptr;
    auto dc = p.wrapper->GetDeviceContext();
    if (!dc) return nullptr;
    const DxgiFormat format = p.base->GetPixelFormat().format;

    const SizeU baseSize = SizeOf(p.base);
    const SizeU outSize = p.hasOutputRect ? SizeU{uint32_t(p.outputRect.right - p.outputRect.left),
                                                  uint32_t(p.outputRect.bottom - p.outputRect.top)}
                                          : baseSize;
    const SizeU layerDrawSize = !haveEffects && p.layer ? SizeOf(p.layer) : outSize;
    const bool needsRescale = p.layer && !(p.layerBitmapSize == p.layerSize);

    BitmapPtr drawn = p.wrapper->GetBlankD2DBitmap(p.cropToOutputRect ? layerDrawSize : baseSize, format,
                                                   BITMAP_OPTIONS_TARGET, p.reuse != 0);
    BitmapPtr result = p.wrapper->GetBlankD2DBitmap(outSize, format, BITMAP_OPTIONS_TARGET, false);
    if (!drawn || !result) {
        if (drawn) p.wrapper->ReturnD2DBitmap(drawn);
        return nullptr;
    }

    ImagePtr scaledBase = p.base;
    ImagePtr scaledLayer = p.layer;
    SizeU maskSize = layerDrawSize;
    {
        TargetScope target(*dc, drawn);
        const float outW = float(p.outputRect.right - p.outputRect.left);
        if (p.hasOutputRect && outW != float(baseSize.width)) {
            const float f = outW / float(baseSize.width);
            if (f != 1.0f) scaledBase = ScaleOf(p.base, f);
        }
        if (needsRescale && p.hasOutputRect && !p.keepLayerScale && p.layerBitmapSize.width) {
            const float f = float(p.layerSize.width) / float(p.layerBitmapSize.width);
            scaledLayer = ScaleOf(p.layer, f);
            const SizeU lb = SizeOf(p.layer);
            maskSize = {uint32_t(float(lb.width) * f), uint32_t(float(lb.height) * f)};
        }
        ImagePtr brushImage;
        if (haveEffects) {
            for (auto& n : *p.effects)
                if (n.effect && n.inputIndex >= 0) n.effect->SetInput(uint32_t(n.inputIndex), scaledBase);
            brushImage = p.effects->back().effect;
        } else {
            brushImage = p.layerPremultiplied ? scaledLayer : PremultiplyOf(scaledLayer);
        }
        auto brush = dc->CreateImageBrush(brushImage, {0, 0, float(layerDrawSize.width), float(layerDrawSize.height)});
        brush->SetOpacity(p.opacity);

        const Matrix3x2F saved = dc->GetTransform();
        if (p.mask) {
            const RectF dest{0, 0, float(maskSize.width) + 0.5f, float(maskSize.height) + 0.5f};
            const SizeU ms = SizeOf(p.mask);
            const RectF src{0, 0, float(ms.width), float(ms.height)};
            BitmapPtr mask = p.mask;
            if (haveEffects && !p.transform.IsIdentity()) {
                mask = TransformD2DBitmap(p.mask, p.wrapper, &p.transform, DxgiFormat::A8_UNorm);
            } else {
                if (p.maskFeather > 0)
                    mask = CreateBlurredMaskBitmap(p.mask, p.wrapper,
                                                   unsigned(float(p.maskFeather) * p.maskFeatherScale), false);
                dc->SetTransform(p.transform);
            }
            if (mask) {
                dc->SetAntialiasMode(AntialiasMode::Aliased);
                dc->FillOpacityMask(mask, brush, &dest, &src);
                dc->SetAntialiasMode(AntialiasMode::PerPrimitive);
            }
        } else {
            dc->SetTransform(p.transform);
            dc->FillRectangle({0, 0, float(layerDrawSize.width), float(layerDrawSize.height)}, brush);
        }
        dc->SetTransform(saved);
    }

    if (p.cropToOutputRect) {
        BitmapPtr cropped = p.wrapper->GetBlankD2DBitmap(outSize, format, BITMAP_OPTIONS_TARGET, p.reuse != 0);
        if (cropped) {
            TargetScope target(*dc, cropped);
            const RectF src{float(p.outputRect.left), float(p.outputRect.top), float(p.outputRect.right),
                            float(p.outputRect.bottom)};
            auto brush = dc->CreateImageBrush(drawn, src);
            dc->FillRectangle({0, 0, float(outSize.width), float(outSize.height)}, brush);
        }
        p.wrapper->ReturnD2DBitmap(drawn);
        drawn = cropped;
        if (!drawn) return nullptr;
    }

    {
        TargetScope target(*dc, result);
        ImagePtr bottom = p.basePremultiplied ? scaledBase : PremultiplyOf(scaledBase);
        ImagePtr top = drawn;
        if (p.layerEffects && *p.layerEffects)
            if (ImagePtr fx = (*p.layerEffects)(p.wrapper, drawn, p.layerEffectScale, p.layerSize, p.opacity)) top = fx;
        auto effect = BlendOrComposite(bottom, top, p.blendMode, false);
        const float outW = float(p.outputRect.right - p.outputRect.left);
        const RectF rect = float(baseSize.width) == (p.hasOutputRect ? outW : 0.0f)
                               ? RectF{0, 0, float(outSize.width), float(outSize.height)}
                               : RectF{0, 0, float(baseSize.width), float(baseSize.height)};
        const Point2F origin{0, 0};
        dc->DrawImage(effect, &origin, &rect, InterpolationMode::Linear, CompositeMode::SourceOver);
    }
    p.wrapper->ReturnD2DBitmap(drawn);
    return result;
}

BitmapPtr BlendD2DImages(const ImagePtr& background, const ImagePtr& foreground, const Direct2DContextPtr& wrapper,
                         int blendMode, SizeU size, DxgiFormat format) {
    if (!wrapper || !background || !foreground || !wrapper->GetDeviceContext()) return nullptr;
    auto dc = wrapper->GetDeviceContext();
    BitmapPtr out = wrapper->GetBlankD2DBitmap(size, format, BITMAP_OPTIONS_TARGET, false);
    if (!out) return nullptr;
    TargetScope target(*dc, out);
    dc->DrawImage(BlendOrComposite(background, foreground, blendMode, true));
    return out;
}

BitmapPtr RenderMaskedImageD2D(const BitmapPtr& image, const Direct2DContextPtr& wrapper, const BitmapPtr& mask,
                               SizeU size, float opacity, const Matrix3x2F* transform, bool imagePremultiplied,
                               float maskFeather) {
    if (!image || !wrapper || !wrapper->GetDeviceContext()) return nullptr;
    auto dc = wrapper->GetDeviceContext();
    BitmapPtr out = wrapper->GetBlankD2DBitmap(size, DxgiFormat::B8G8R8A8_UNorm, BITMAP_OPTIONS_TARGET, false);
    if (!out) return nullptr;
    const SizeU is = SizeOf(image);
    float d = 1;
    ImagePtr img = image;
    if (mask) {
        d = float(SizeOf(mask).width) / float(is.width);
        if (d < 1) img = ScaleOf(image, d);
    }
    ImagePtr brushImage = imagePremultiplied ? img : PremultiplyOf(img);
    auto brush = dc->CreateImageBrush(brushImage, {0, 0, float(uint32_t(d * float(is.width))),
                                                   float(uint32_t(d * float(is.height)))});
    brush->SetOpacity(opacity);
    TargetScope target(*dc, out);
    const Matrix3x2F saved = dc->GetTransform();
    const Matrix3x2F m = transform ? *transform : Matrix3x2F{};
    if (mask) {
        BitmapPtr mk = mask;
        if (maskFeather > 0) mk = CreateBlurredMaskBitmap(mask, wrapper, unsigned(maskFeather), false);
        dc->SetTransform(m);
        dc->SetAntialiasMode(AntialiasMode::Aliased);
        if (d > 1) {
            const SizeU ms = SizeOf(mask);
            const RectF dest{0, 0, float(size.width), float(size.height)};
            const RectF src{0, 0, float(ms.width), float(ms.height)};
            dc->FillOpacityMask(mk, brush, &dest, &src);
        } else {
            dc->FillOpacityMask(mk, brush);
        }
        dc->SetAntialiasMode(AntialiasMode::PerPrimitive);
    } else {
        dc->SetTransform(m);
        dc->FillRectangle({0, 0, float(size.width), float(size.height)}, brush);
    }
    dc->SetTransform(saved);
    return out;
}

BitmapPtr TransformD2DBitmap(const BitmapPtr& source, const Direct2DContextPtr& wrapper, const Matrix3x2F* matrix,
                             DxgiFormat format) {
    if (!source || !wrapper || !wrapper->GetDeviceContext() || !matrix) return nullptr;
    auto dc = wrapper->GetDeviceContext();
    BitmapPtr out = wrapper->GetBlankD2DBitmap(SizeOf(source), format, BITMAP_OPTIONS_TARGET, false);
    if (!out) return nullptr;
    auto e = CreateBuiltinEffect(CLSID_2DAffineTransform);
    e->SetInput(0, source);
    e->SetValue(AFFINE_PROP_TRANSFORM_MATRIX, *matrix);
    TargetScope target(*dc, out);
    dc->DrawImage(e);
    return out;
}

BitmapPtr CreateBlurredMaskBitmap(const BitmapPtr& source, const Direct2DContextPtr& wrapper, unsigned blur, bool flip) {
    if (!source || !wrapper) return nullptr;
    if (blur == 0 && !flip) return source;
    auto dc = wrapper->GetDeviceContext();
    if (!dc) return nullptr;
    const SizeU s = SizeOf(source);
    BitmapPtr out = wrapper->GetBlankD2DBitmap(s, DxgiFormat::A8_UNorm, BITMAP_OPTIONS_TARGET, false);
    if (!out) return nullptr;
    ImagePtr last = source;
    if (flip) {
        auto e = CreateBuiltinEffect(CLSID_2DAffineTransform);
        e->SetInput(0, last);
        e->SetValue(AFFINE_PROP_TRANSFORM_MATRIX, Matrix3x2F{1, 0, 0, -1, 0, float(s.height)});
        last = e;
    }
    if (blur > 0) {
        auto e = CreateBuiltinEffect(CLSID_GaussianBlur);
        e->SetInput(0, last);
        e->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, float(blur));
        e->SetValue(GAUSSIANBLUR_PROP_BORDER_MODE, uint32_t(BorderMode::Hard));
        last = e;
    }
    TargetScope target(*dc, out);
    dc->DrawImage(last);
    return out;
}

BitmapPtr RenderImageToBitmap(const Direct2DContextPtr& wrapper, const ImagePtr& image, SizeU size) {
    if (!wrapper || !image || !wrapper->GetDeviceContext()) return nullptr;
    auto dc = wrapper->GetDeviceContext();
    BitmapProperties props;
    props.dpiX = props.dpiY = 96;
    props.options = BITMAP_OPTIONS_TARGET;
    BitmapPtr out = dc->CreateBitmap(size, nullptr, 0, props);
    if (!out) return nullptr;
    TargetScope target(*dc, out);
    dc->DrawImage(image);
    return out;
}

void ConvertBitmapToAlphaMask(const Direct2DContextPtr& wrapper, BitmapPtr source, BitmapPtr& mask) {
    if (!wrapper) {
        mask.reset();
        return;
    }
    wrapper->Flush();
    CDIBPtr dib = wrapper->GetDIBFromD2DBitmap(source, true);
    source.reset();
    if (!dib.IsEmpty()) dib = ToGrey8DIB(dib);
    if (dib.IsEmpty()) {
        mask.reset();
        return;
    }
    mask = wrapper->GetD2DBitmapFromDIB(dib, false, true, true);
}

}  // namespace pgpu
