#include "common/pimage/effects/vignette.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_pixels.h"
#include "common/pimage/effects/material_effects.h"
#include "common/pimage/filters/artistic/dauber.h"
#include "common/pimage/filters/distort/displacement_effects.h"
#include "common/pimage/filters/blur/radial_zoom_blur.h"
#include "common/pimage/filters/artistic/ripple.h"
#include "common/pimage/filters/artistic/tiles.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/edges/edge_effects.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/filters/noise/perlin_noise.h"
#include "common/pimage/layers/blend_image.h"
#include "platform/gfx/draw/canvas.h"
#include "platform/par/par.h"
#include "platform/system/eventlog.h"

namespace {

// A coverage bitmap drawn with shapes in top-down coordinates, handed over
// as an 8-bit grey bitmap whose last memory row is the drawing's top row.
class MaskDrawing {
public:
    MaskDrawing(int w, int h) : m_w(w), m_h(h) {
        if (w <= 0 || h <= 0) return;
        m_bitmap = gfx::Bitmap::Create({static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)},
                                       {gfx::DxgiFormat::A8_UNorm, gfx::AlphaMode::Premultiplied});
        if (m_bitmap) m_canvas = gfx::draw::Canvas::Create(m_bitmap);
        if (m_canvas) m_canvas->SetAntialias(false);
    }
    bool Ok() const { return m_canvas != nullptr; }
    gfx::draw::Canvas& Canvas() { return *m_canvas; }
    CDIBPtr ToDIB() {
        m_canvas->Flush();
        auto factory = GetDIBFactory();
        CDIBPtr dib = factory ? factory->GetGrayDIB(m_w, m_h) : CDIBPtr();
        if (dib.IsEmpty()) return dib;
        for (int y = 0; y < m_h; ++y)
            std::memcpy(dib->GetScanLine(m_h - 1 - y), m_bitmap->Data() + m_bitmap->Stride() * y, static_cast<size_t>(m_w));
        return dib;
    }

private:
    int m_w, m_h;
    gfx::BitmapPtr m_bitmap;
    std::unique_ptr<gfx::draw::Canvas> m_canvas;
};

const gfx::draw::Brush kWhite = gfx::draw::Brush::Solid({1, 1, 1, 1});

CDIBPtr BlurMask(const CDIBPtr& mask, float radius, FilterProgressCallback callback, void* userData) {
    CGaussianBlur blur;
    CGaussianBlurParams p;
    p.Radius = radius;
    p.IntegerRadius = 1;
    p.ProgressCallback = callback;
    p.ProgressUserData = userData;
    return blur.Apply(mask, p);
}

}  // namespace

bool CVignetteParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CVignetteParams*>(&other);
    return o && o->HorizontalPos == HorizontalPos && o->VerticalPos == VerticalPos && o->ClearRadius == ClearRadius &&
           o->TransitionRadius == TransitionRadius && o->Round == Round && o->Outline == Outline &&
           o->Color == Color && o->dwOperation == dwOperation && o->Stretch == Stretch && o->Setting1 == Setting1;
}

CVignette::Geometry CVignette::ComputeGeometry(int W, int H, const CVignetteParams& p) {
    const double D = std::sqrt(static_cast<double>(W) * W + static_cast<double>(H) * H);
    Geometry g{};
    g.cx = static_cast<int>(static_cast<float>(p.HorizontalPos) * 0.001f * static_cast<float>(W));
    g.cy = static_cast<int>(static_cast<float>(p.VerticalPos) * 0.001f * static_cast<float>(H));
    // A clear shape or a transition beyond a few diagonals adds nothing to
    // the picture: they are held there (and the transition at 0 or more).
    const double limit = 4.0 * D + 2.0;
    const int E = static_cast<int>(std::clamp(p.ClearRadius * 0.001 * D + 0.5, -limit, limit));
    const int stretch = std::clamp(p.Stretch, -1000, 1000);
    g.A = stretch < 0 ? static_cast<int>(static_cast<long long>(E) * (1000 - stretch) / 1000) : E;
    g.B = stretch < 0 ? E : static_cast<int>(static_cast<long long>(E) * (stretch + 1000) / 1000);
    g.A = std::max(g.A, 1);
    g.B = std::max(g.B, 1);
    g.T = static_cast<int>(std::clamp(p.TransitionRadius * 0.0005 * D, 0.0, limit));
    return g;
}

CDIBPtr CVignette::GetShapeMask(int A, int B, int T, int round, FilterProgressCallback callback, void* userData) {
    if (m_shape.Matches(A, B, T, round)) return m_shape.mask;
    const int w = A + 2 * T, h = B + 2 * T;
    MaskDrawing drawing(w, h);
    if (!drawing.Ok()) return {};
    const int centreX = w / 2, centreY = h / 2;
    const float left = static_cast<float>(centreX - A / 2), right = static_cast<float>(centreX + A / 2);
    const float top = static_cast<float>(centreY - B / 2), bottom = static_cast<float>(centreY + B / 2);
    if (round) {
        // The white brush inside the black pen's one-pixel outline.
        const float rx = (right - left) / 2 - 1, ry = (bottom - top) / 2 - 1;
        if (rx > 0 && ry > 0) drawing.Canvas().FillEllipse({(left + right) / 2, (top + bottom) / 2}, rx, ry, kWhite);
    } else {
        drawing.Canvas().FillRectangle({left, top, std::max(right, left + 1), std::max(bottom, top + 1)}, kWhite);
    }
    CDIBPtr mask = drawing.ToDIB();
    if (mask.IsEmpty()) return {};
    if (T > 0) {
        if (w <= 15000 && h <= 15000) {
            mask = BlurMask(mask, static_cast<float>(T), callback, userData);
        } else {
            // Very large masks are blurred at half size.
            CResample resample;
            CResampleParams half(w / 2, h / 2);
            CDIBPtr small = resample.Apply(mask, half);
            CDIBPtr wide = small.IsEmpty() ? CDIBPtr() : ConvertDIBToFormat(small, kDIB_BGRA32);
            CDIBPtr blurred = wide.IsEmpty() ? CDIBPtr() : BlurMask(wide, T * 0.25f, callback, userData);
            CDIBPtr back = blurred.IsEmpty() ? CDIBPtr() : ConvertDIBToFormat(blurred, small->GetPixelFormat());
            CResampleParams full(w, h);
            mask = back.IsEmpty() ? CDIBPtr() : resample.Apply(back, full);
        }
    }
    if (mask.IsEmpty()) return {};
    m_shape = {mask, A, B, T, round};
    return mask;
}

CDIBPtr CVignette::GetOutlineMask(int A, int B, int T, int round) {
    if (m_outline.Matches(A, B, T, round)) return m_outline.mask;
    const int w = A + 2 * T, h = B + 2 * T;
    MaskDrawing drawing(w, h);
    if (!drawing.Ok()) return {};
    const int e = T / 2;
    const int outerRight = 2 * (w / 2) - e, outerBottom = 2 * (h / 2) - e;
    const int innerRight = 2 * (w / 2) - 3 * e, innerBottom = 2 * (h / 2) - 3 * e;
    auto box = [&](int l, int t, int r, int b) {
        if (round) {
            const float cx = (l + r) / 2.0f, cy = (t + b) / 2.0f;
            const float rx = (r - l) / 2.0f - 0.5f, ry = (b - t) / 2.0f - 0.5f;
            if (rx > 0 && ry > 0) drawing.Canvas().DrawEllipse({cx, cy}, rx, ry, kWhite, 1.0f);
        } else {
            drawing.Canvas().DrawRectangle({l + 0.5f, t + 0.5f, r + 0.5f, b + 0.5f}, kWhite, 1.0f);
        }
    };
    box(e, e, outerRight, outerBottom);
    if (3 * e < innerRight && 3 * e < innerBottom) box(3 * e, 3 * e, innerRight, innerBottom);
    CDIBPtr mask = drawing.ToDIB();
    if (mask.IsEmpty()) return {};
    CDIBPtr blurred = BlurMask(mask, 3.0f, nullptr, nullptr);
    if (!blurred.IsEmpty()) mask = blurred;
    m_outline = {mask, A, B, T, round};
    return mask;
}

CDIBPtr CVignette::MakeFill(const CDIBPtr& source, const CVignetteParams& p) {
    switch (p.dwOperation) {
        case kFillBlur:
            return GetBlurCache(static_cast<float>(p.Setting1), 1, p.ProgressCallback, p.ProgressUserData, source);
        case kFillSobel: return GetSobelCache(p.ProgressCallback, p.ProgressUserData);
        case kFillDauber: {
            CDauberParams d;
            d.Intensity = p.Setting1;
            d.Frequency = 200;
            d.UseOriginalColor = 1;
            d.Color = 0;
            d.RandomSeed = 1;
            d.ProgressCallback = p.ProgressCallback;
            d.ProgressUserData = p.ProgressUserData;
            return GetDauberCache(d);
        }
        case kFillPixelate: {
            CPixelateParams x;
            x.HorizontalWidth = p.Setting1;
            x.ProgressCallback = p.ProgressCallback;
            x.ProgressUserData = p.ProgressUserData;
            return GetPixelateCache(x);
        }
        case kFillRipple: {
            CRippleParams r;
            r.HorizontalPos = p.HorizontalPos;
            r.VerticalPos = p.VerticalPos;
            r.Wavelength = p.Setting1;
            r.UseOriginalColor = 0;
            r.Color = 0;
            r.ProgressCallback = p.ProgressCallback;
            r.ProgressUserData = p.ProgressUserData;
            return GetRippleCache(r);
        }
        case kFillGreyscale: return GetHSLCache(0, -100, 0, p.ProgressCallback, p.ProgressUserData);
        case kFillCrayonEdges: return GetCrayonEdgesCache(p.ProgressCallback, p.ProgressUserData);
        case kFillGlowingEdges: {
            CGlowingEdgesParams g;
            g.Intensity = p.Setting1;
            g.ProgressCallback = p.ProgressCallback;
            g.ProgressUserData = p.ProgressUserData;
            return GetGlowingEdgesCache(g);
        }
        case kFillClouds: {
            CCloudParams c;
            c.octaves = 8;
            c.persistence = 0.78;
            c.frequency = 0.015;
            c.cover = p.Setting1;
            c.sharpness = 0.98;
            c.value1 = 0;
            c.value2 = 0;
            c.value4 = 0xFFFFFF;
            c.ProgressCallback = p.ProgressCallback;
            c.ProgressUserData = p.ProgressUserData;
            return GetCloudCache(c);
        }
        case kFillRadialWaves: {
            auto r = SubFilterParams<CRadialWavesParams>(p);
            r.HorizontalPos = p.HorizontalPos, r.VerticalPos = p.VerticalPos, r.Amplitude = p.Setting1;
            r.Wavelength = 430, r.LightStrength = 40, r.WaveHorizontally = 1, r.WaveVertically = 1;
            r.UseOriginalColor = 1, r.Color = 0;
            return GetParamsCache<CRadialWaves>(kRadialWavesCacheSlot, r);
        }
        case kFillRadialBlur: {
            auto r = SubFilterParams<CRadialBlurParams>(p);
            r.HorizontalPos = p.HorizontalPos;
            r.VerticalPos = p.VerticalPos;
            r.Angle = p.Setting1;
            r.Clockwise = 1;
            return GetParamsCache<CRadialBlur>(kRadialBlurCacheSlot, r);
        }
        case kFillZoomBlur: {
            auto z = SubFilterParams<CZoomBlurParams>(p);
            z.HorizontalPos = p.HorizontalPos;
            z.VerticalPos = p.VerticalPos;
            z.Intensity = p.Setting1;
            z.ZoomIn = 1;
            return GetParamsCache<CZoomBlur>(kZoomBlurCacheSlot, z);
        }
        case kFillOld: {
            auto o = SubFilterParams<COldParams>(p);
            o.Age = p.Setting1;
            return GetParamsCache<COld>(kOldCacheSlot, o);
        }
        default: break;
    }
    sys::DebugOut("CVignette: there is no fill of kind %d", p.dwOperation);
    return {};
}

int CVignette::RenderVignette(const CDIBPtr& result, const CDIBPtr& source, const CVignetteParams& p) {
    if (result.IsEmpty() || source.IsEmpty() || source->GetBitCount() != 24 || result->GetBitCount() != 24) return 0;
    const int W = source->GetWidth(), H = source->GetHeight();
    if (result->GetWidth() != W || result->GetHeight() != H) return 0;
    const Geometry g = ComputeGeometry(W, H, p);
    CDIBPtr fill;
    if (p.dwOperation != kFillColor) {
        fill = m_fill.IsEmpty() ? MakeFill(source, p) : m_fill;
        if (fill.IsEmpty() || fill->GetWidth() != W || fill->GetHeight() != H || fill->GetBitCount() != 24) return 0;
    }
    bool halfSize = false;
    CDIBPtr shape = GetShapeMask(g.A, g.B, g.T, p.Round, p.ProgressCallback, p.ProgressUserData);
    if (shape.IsEmpty()) {
        shape = GetShapeMask(g.A / 2, g.B / 2, g.T / 2, p.Round, p.ProgressCallback, p.ProgressUserData);
        if (shape.IsEmpty()) return 0;
        halfSize = true;
    }
    const CDIBPtr outline = p.Outline ? GetOutlineMask(g.A, g.B, g.T, p.Round) : CDIBPtr();
    const int Mw = halfSize ? 2 * shape->GetWidth() : shape->GetWidth();
    const int Mh = halfSize ? 2 * shape->GetHeight() : shape->GetHeight();
    float inside[256], outside[256];
    for (int i = 0; i < 256; ++i) {
        inside[i] = static_cast<float>(i) * 0.003921569f;
        outside[i] = 1.0f - inside[i];
    }
    const std::uint8_t colour[3] = {static_cast<std::uint8_t>(p.Color >> 16), static_cast<std::uint8_t>(p.Color >> 8),
                                    static_cast<std::uint8_t>(p.Color)};
    const int top = g.cy - Mh / 2, left = g.cx - Mw / 2;
    const bool ok = par::For(H, 0, [&](par::BlockContext& block) {
        for (long long row = block.begin(); row < block.end(); ++row) {
            if (!block.Continue()) return;
            const int y = static_cast<int>(row);
            const std::uint8_t* s = source->GetScanLine(y);
            const std::uint8_t* f = fill.IsEmpty() ? nullptr : fill->GetScanLine(y);
            std::uint8_t* d = result->GetScanLine(y);
            const int my = y - top;
            const bool rowInMask = my >= 0 && my < Mh;
            const std::uint8_t* m = rowInMask ? shape->GetScanLine(halfSize ? my / 2 : my) : nullptr;
            const std::uint8_t* o =
                rowInMask && !outline.IsEmpty() && my < outline->GetHeight() ? outline->GetScanLine(my) : nullptr;
            for (int x = 0; x < W; ++x) {
                const std::uint8_t* fp = f ? f + 3 * x : colour;
                std::uint8_t* dp = d + 3 * x;
                const int mx = x - left;
                if (!m || mx < 0 || mx >= Mw) {
                    dp[0] = fp[0], dp[1] = fp[1], dp[2] = fp[2];
                    continue;
                }
                const int v = m[halfSize ? mx / 2 : mx];
                for (int c = 0; c < 3; ++c)
                    dp[c] = static_cast<std::uint8_t>(static_cast<float>(s[3 * x + c]) * inside[v] +
                                                      static_cast<float>(fp[c]) * outside[v]);
                if (o && mx < outline->GetWidth() && o[mx]) dp[0] = dp[1] = dp[2] = o[mx];
            }
            if (block.IsFirst() && p.ProgressCallback && p.ProgressCallback(p.ProgressUserData, y, H) == 0)
                block.Cancel();
        }
    });
    return ok ? 1 : 0;
}

CDIBPtr CVignette::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CVignetteParams*>(&baseParams);
    auto factory = GetDIBFactory();
    if (!params || source.IsEmpty() || !factory) return {};
    SetCurrentSource(source);
    m_fill.Release();
    CDIBPtr result = factory->GetDIB(source->GetWidth(), source->GetHeight(), source->GetBitCount(),
                                     source->GetPaletteSize(), source->GetPalette());
    if (!result.IsEmpty()) {
        if (params->dwOperation != kFillColor) m_fill = MakeFill(source, *params);
        if (!RenderVignette(result, source, *params)) result.Release();
    }
    ReleaseSource();
    return result;
}

bool CVignette::FilterAlphaChannel(const CDIBPtr& source, const CDIBPtr& result, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CVignetteParams*>(&baseParams);
    if (!params || source.IsEmpty() || result.IsEmpty() || !source->HasAlpha() || !result->HasAlpha()) return false;
    auto factory = GetDIBFactory();
    if (!factory) return false;
    const CVignetteParams copy = *params;
    const CDIBPtr alpha = ExtractAlphaDIB(source);
    CDIBPtr white = factory->GetDIB(source->GetWidth(), source->GetHeight(), 24);
    if (alpha.IsEmpty() || white.IsEmpty() || !FillDIB(white, 0xFFFFFF, 255)) return false;
    CDIBPtr rendered = factory->CloneDIB(white);
    // The effect fill is the colour pass's.
    if (rendered.IsEmpty() || !RenderVignette(rendered, white, copy)) return false;
    const bool deep = source->GetBitCount() == 64;
    const CDIBPtr weight = ConvertDIBToFormat(rendered, deep ? kDIB_Gray16 : kDIB_Gray8);
    CDIBPtr newAlpha = deep ? factory->GetDIB(result->GetWidth(), result->GetHeight(), 16, 0, nullptr, nullptr, true)
                            : factory->GetGrayDIB(result->GetWidth(), result->GetHeight());
    if (weight.IsEmpty() || newAlpha.IsEmpty() || !FillDIB(newAlpha, 0xFFFFFF, 255)) return false;
    if (!BlendImage(newAlpha, CDIBPtr(), alpha, weight, BlendParams())) return false;
    return SetAlphaFromMask(newAlpha, result);
}
