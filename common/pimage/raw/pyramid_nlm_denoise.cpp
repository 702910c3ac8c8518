#include "common/pimage/raw/pyramid_nlm_denoise.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/framework/d2d_effect.h"
#include "common/pimage/gpu/d2d_denoise.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/layers/blend_image.h"
#include "common/pimage/raw/luma_chroma.h"
#include "common/pimage/raw/nlm_denoise_plane.h"
#include "common/pimage/raw/row_progress.h"
#include "platform/par/par.h"


bool CPyramidNLMDenoiseParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CPyramidNLMDenoiseParams*>(&other);
    return o && Zoom == o->Zoom && LumaAmount == o->LumaAmount && LumaStrength == o->LumaStrength &&
           ColorAmount == o->ColorAmount && ColorStrength == o->ColorStrength &&
           VisualizeLumaNoise == o->VisualizeLumaNoise && VisualizeColorNoise == o->VisualizeColorNoise &&
           VisualizeDetailMask == o->VisualizeDetailMask && PreserveDetail == o->PreserveDetail &&
           PreserveDetailThreshold == o->PreserveDetailThreshold && UseGPUEffect == o->UseGPUEffect &&
           InteractivePreview == o->InteractivePreview;
}

// ---- the caches ----

void CCachedDIBWithParamsNoiseRemoved::Set(CDIBPtr image, const CPyramidNLMDenoiseParams* p) {
    if (!p) return;
    m_image = std::move(image);
    const double key[5] = {p->LumaStrength, p->LumaAmount, p->ColorAmount, p->ColorStrength, p->Zoom};
    std::copy(key, key + 5, m_key);
}

CDIBPtr CCachedDIBWithParamsNoiseRemoved::Get(const CPyramidNLMDenoiseParams* p) const {
    if (!p || m_image.IsEmpty()) return {};
    const double key[5] = {p->LumaStrength, p->LumaAmount, p->ColorAmount, p->ColorStrength, p->Zoom};
    if (!std::equal(key, key + 5, m_key)) return {};
    return GetDIBFactory()->CloneDIB(m_image);
}

void CCachedDIBWithParamsDetailPreserve::Set(CDIBPtr image, const CPyramidNLMDenoiseParams* p) {
    if (!p) return;
    m_image = std::move(image);
    const double key[4] = {p->LumaStrength, p->ColorAmount, p->ColorStrength, p->Zoom};
    std::copy(key, key + 4, m_key);
}

CDIBPtr CCachedDIBWithParamsDetailPreserve::Get(const CPyramidNLMDenoiseParams* p) const {
    if (!p || m_image.IsEmpty()) return {};
    const double key[4] = {p->LumaStrength, p->ColorAmount, p->ColorStrength, p->Zoom};
    return std::equal(key, key + 4, m_key) ? m_image : CDIBPtr();
}

void CCachedDIBWithParamsPreserveDetailMask::Set(CDIBPtr image, const CPyramidNLMDenoiseParams* p) {
    if (!p) return;
    m_image = std::move(image);
    const double key[3] = {p->PreserveDetail, p->PreserveDetailThreshold, p->Zoom};
    std::copy(key, key + 3, m_key);
}

CDIBPtr CCachedDIBWithParamsPreserveDetailMask::Get(const CPyramidNLMDenoiseParams* p) const {
    if (!p || m_image.IsEmpty()) return {};
    const double key[3] = {p->PreserveDetail, p->PreserveDetailThreshold, p->Zoom};
    return std::equal(key, key + 3, m_key) ? m_image : CDIBPtr();
}

// ---- edge mask ----

CDIBPtr BuildEdgeMask(const CDIBPtr& source, float blurRadius, double gain, double thresholdFraction) {
    if (source.IsEmpty()) return {};
    const CDIBPtr grey = ConvertDIBToFormat(source, kDIB_Gray8);
    if (grey.IsEmpty()) return {};
    const int W = grey->GetWidth(), H = grey->GetHeight();
    CDIBPtr out = GetDIBFactory()->GetGrayDIB(W, H);
    if (out.IsEmpty()) return {};
    for (int y = 0; y < H; ++y) std::fill(out->GetScanLine(y), out->GetScanLine(y) + W, 0);
    CGaussianBlur blur;
    CGaussianBlurParams bp;
    bp.Radius = blurRadius;
    bp.IntegerRadius = 0;
    const CDIBPtr b = blur.Apply(grey, bp);
    if (b.IsEmpty()) return {};
    const int T = static_cast<int>(thresholdFraction * 255);
    par::ForRows(std::max(0, H - 2), [&](long long i, par::BlockContext&) {
        const int y = static_cast<int>(i) + 1;
        const std::uint8_t *a = b->GetScanLine(y - 1), *m = b->GetScanLine(y), *c = b->GetScanLine(y + 1);
        std::uint8_t* o = out->GetScanLine(y);
        for (int x = 1; x + 1 < W; ++x) {
            const int gx = (a[x - 1] + 2 * m[x - 1] + c[x - 1]) - (a[x + 1] + 2 * m[x + 1] + c[x + 1]);
            const int gy = (a[x - 1] + 2 * a[x] + a[x + 1]) - (c[x - 1] + 2 * c[x] + c[x + 1]);
            const double mag = std::sqrt(static_cast<double>(gx) * gx + static_cast<double>(gy) * gy);
            const double v = mag > T ? mag * gain : 0.0;
            o[x] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
        }
    });
    return out;
}

// ---- the filter ----

CPyramidNLMDenoise::CPyramidNLMDenoise() {
    m_formats = {kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64, kDIB_Gray8, kDIB_Gray16};
}

CPyramidNLMDenoise::~CPyramidNLMDenoise() {
    m_blueSlot.Release();
    m_redSlot.Release();
}

void CPyramidNLMDenoise::SetCaching(int keep) {
    if (!keep) {
        m_detailCache.Clear();
        m_denoisedCache.Clear();
        m_maskCache.Clear();
    }
    CImageFilter::SetCaching(keep);
}

CDIBPtr CPyramidNLMDenoise::Run(const CDIBPtr& source, CFilterParams& params) {
    auto* pp = dynamic_cast<CPyramidNLMDenoiseParams*>(&params);
    if (!pp || source.IsEmpty()) return {};
    const CPyramidNLMDenoiseParams& p = *pp;
    if (!m_slotsFromOuterRun) {
        m_blueSlot.Release();
        m_redSlot.Release();
    }
    const double g = std::min(std::sqrt(static_cast<double>(std::max(0.0f, p.Zoom))), 1.0);
    // Amounts run from 0 to 1. A larger one (a settings text written on
    // another scale, say) would widen the search disc with its square root
    // and make one render run for hours: it counts as 1.
    auto amount = [](float v) { return std::isnan(v) ? 0.0 : std::clamp(static_cast<double>(v), 0.0, 1.0); };
    const double luma = amount(p.LumaAmount), color = amount(p.ColorAmount);
    const double h = luma * luma * g, o = color * color * g;
    const double lumaBlend = 0.65 * p.LumaStrength + 0.1, colorBlend = 0.65 * p.ColorStrength + 0.35;
    const double medianBlend = std::min(2 * h, 1.0);
    const bool visualising = p.VisualizeLumaNoise || p.VisualizeColorNoise;
    const bool detailPlanned = p.PreserveDetail > 0 && !visualising;
    CDIBPtr kept = source;
    if (p.InPlace && detailPlanned) kept = GetDIBFactory()->CloneDIB(source);

    if (p.UseGPUEffect) {
        CDIBPtr result;
        ApplyD2DEffectToDIB(this, result, source, source->GetSize(),
                            [&](const std::shared_ptr<CDirect2DContextWrapper>& context,
                                const std::shared_ptr<gfx::Image>& input) -> std::shared_ptr<gfx::Image> {
                                const gfx::DeviceContextPtr dc = context->GetDeviceContext();
                                const gfx::FactoryPtr factory = context->GetFactory();
                                if (!dc || !factory) return nullptr;
                                if (pgpu::CD2DEffectDenoise::Register(factory.get()) != gfx::S_OK) return nullptr;
                                gfx::EffectPtr effect = dc->CreateEffect(pgpu::CD2DEffectDenoise::kClsid);
                                if (!effect) return nullptr;
                                effect->SetValue(pgpu::CD2DEffectDenoise::kLumaAmount, p.LumaAmount);
                                effect->SetValue(pgpu::CD2DEffectDenoise::kColorAmount, p.ColorAmount);
                                const float size[2] = {static_cast<float>(source->GetWidth()),
                                                       static_cast<float>(source->GetHeight())};
                                effect->SetValue(pgpu::CD2DEffectDenoise::kImageSize, gfx::PropertyType::Unknown,
                                                 size, sizeof(size));
                                effect->SetValue(pgpu::CD2DEffectDenoise::kScale, p.Zoom);
                                effect->SetInput(0, input);
                                return effect;
                            });
        return result;
    }

    CDIBPtr denoised;
    if (p.InteractivePreview && !visualising) denoised = m_denoisedCache.Get(&p);
    if (denoised.IsEmpty()) {
        const double start = p.ProgressStart;
        double end = p.ProgressEnd;
        if (detailPlanned) end -= 0.25 * (end - start);
        switch (source->GetBitCount()) {
            case 8:
            case 16:
                denoised = DenoiseLumaPlane(source, h, lumaBlend, medianBlend, true, p.VisualizeLumaNoise != 0,
                                            p.ProgressCallback, p.ProgressUserData, start, end, p.InPlace != 0);
                break;
            case 24:
            case 32:
            case 64:
                denoised = DenoiseColorImage(source, h, lumaBlend, medianBlend, o, colorBlend, p.VisualizeLumaNoise,
                                             p.VisualizeColorNoise, p.ProgressCallback, p.ProgressUserData, start, end,
                                             p.InPlace != 0, !p.InteractivePreview);
                break;
            default: denoised = source; break;
        }
        if (!denoised.IsEmpty() && p.InteractivePreview && !visualising) m_denoisedCache.Set(denoised, &p);
    }
    return ApplyDetailPreservation(kept, denoised, p);
}

CDIBPtr CPyramidNLMDenoise::DenoiseColorImage(const CDIBPtr& source, double h, double lumaBlend, double medianBlend,
                                              double o, double colorBlend, bool visualizeLuma, bool visualizeColor,
                                              FilterProgressCallback callback, void* userData, double start,
                                              double end, bool inPlace, bool storeSlots) {
    const int bpp = source->GetBitCount();
    if (bpp != 24 && bpp != 32 && bpp != 64) return {};
    const double span = (end - start) / 5;
    const int W = source->GetWidth(), H = source->GetHeight();
    CDIBPtr luma = GetDIBFactory()->GetDIB(W, H, 16), blue = GetDIBFactory()->GetDIB(W, H, 16),
            red = GetDIBFactory()->GetDIB(W, H, 16);
    if (luma.IsEmpty() || blue.IsEmpty() || red.IsEmpty()) return {};
    CLumaChromaConverter converter;
    converter.SetPower(1.5f);
    converter.SetLumaWeights(0.2126f, 0.0722f);
    converter.BuildTables();
    auto row16 = [](const CDIBPtr& d, int y) { return reinterpret_cast<std::uint16_t*>(d->GetScanLine(y)); };
    if (!ForRowsWithProgress(H, callback, userData, start, start + span, [&](int y) {
            if (bpp == 64)
                converter.RowToPlanes16(reinterpret_cast<const std::uint16_t*>(source->GetScanLine(y)), row16(luma, y),
                                        row16(blue, y), row16(red, y), W);
            else
                converter.RowToPlanes8(source->GetScanLine(y), row16(luma, y), row16(blue, y), row16(red, y), W,
                                       bpp / 8);
        }))
        return {};
    luma = DenoiseLumaPlane(luma, h, lumaBlend, medianBlend, true, false, callback, userData, start + span,
                            start + 2 * span, true);
    if (luma.IsEmpty()) return {};
    auto chroma = [&](CDIBPtr& plane, const CDIBPtr& slot, int k) {
        if (!slot.IsEmpty() && slot->GetWidth() == W && slot->GetHeight() == H) {
            plane = slot;
            return true;
        }
        plane = DenoiseChromaPlane(plane, o, colorBlend, o, true, false, callback, userData, start + k * span,
                                   start + (k + 1) * span, true);
        return !plane.IsEmpty();
    };
    if (!chroma(blue, m_blueSlot, 2) || !chroma(red, m_redSlot, 3)) return {};
    if (storeSlots) {
        m_blueSlot = blue;
        m_redSlot = red;
    }
    if (visualizeLuma || visualizeColor) {
        // Planes shared with the slots are not drawn over.
        luma = GetDIBFactory()->CloneDIB(luma);
        blue = GetDIBFactory()->CloneDIB(blue);
        red = GetDIBFactory()->CloneDIB(red);
        if (luma.IsEmpty() || blue.IsEmpty() || red.IsEmpty()) return {};
        if (!AmplifyFinestDetail(luma, 0, visualizeLuma ? 5 : 0, callback, userData) ||
            !AmplifyFinestDetail(blue, 0, visualizeColor ? 5 : 0, callback, userData) ||
            !AmplifyFinestDetail(red, 0, visualizeColor ? 5 : 0, callback, userData))
            return {};
    }
    CDIBPtr out = inPlace ? source : GetDIBFactory()->GetDIB(W, H, bpp, source->GetPaletteSize(), source->GetPalette());
    if (out.IsEmpty()) return {};
    if (!ForRowsWithProgress(H, callback, userData, start + 4 * span, end, [&](int y) {
            if (bpp == 64) {
                auto* d = reinterpret_cast<std::uint16_t*>(out->GetScanLine(y));
                const auto* s = reinterpret_cast<const std::uint16_t*>(source->GetScanLine(y));
                std::vector<std::uint16_t> alpha(static_cast<std::size_t>(W));
                for (int x = 0; x < W; ++x) alpha[static_cast<std::size_t>(x)] = s[4 * x + 3];
                converter.PlanesToRow16(row16(luma, y), row16(blue, y), row16(red, y), d, W);
                for (int x = 0; x < W; ++x) d[4 * x + 3] = alpha[static_cast<std::size_t>(x)];
            } else {
                std::uint8_t* d = out->GetScanLine(y);
                const std::uint8_t* s = source->GetScanLine(y);
                std::vector<std::uint8_t> alpha;
                if (bpp == 32)
                    for (int x = 0; x < W; ++x) alpha.push_back(s[4 * x + 3]);
                converter.PlanesToRow8(row16(luma, y), row16(blue, y), row16(red, y), d, W, bpp / 8);
                if (bpp == 32)
                    for (int x = 0; x < W; ++x) d[4 * x + 3] = alpha[static_cast<std::size_t>(x)];
            }
        }))
        return {};
    return out;
}

// ---- detail preservation ----

CDIBPtr CPyramidNLMDenoise::ApplyDetailPreservation(const CDIBPtr& source, const CDIBPtr& denoised,
                                                    const CPyramidNLMDenoiseParams& p) {
    if (denoised.IsEmpty() || p.PreserveDetail <= 0 || p.VisualizeColorNoise || p.VisualizeLumaNoise) return denoised;
    const CDIBPtr mask = GetPreserveDetailMask(source, p);
    if (mask.IsEmpty()) return denoised;
    if (p.VisualizeDetailMask) return ConvertDIBToFormat(mask, source->GetPixelFormat());
    const CDIBPtr detail = GetDetailImage(source, p);
    if (detail.IsEmpty()) return denoised;
    BlendParams blend;
    blend.opacity = std::max(0, static_cast<int>(std::min(p.PreserveDetail * 200.0, 100.0)));
    if (p.InteractivePreview) return CompositeImages(denoised, CDIBPtr(), detail, mask, blend);
    BlendImage(denoised, CDIBPtr(), detail, mask, blend);
    return denoised;
}

CDIBPtr CPyramidNLMDenoise::GetPreserveDetailMask(const CDIBPtr& source, const CPyramidNLMDenoiseParams& p) {
    if (p.InteractivePreview) {
        CDIBPtr hit = m_maskCache.Get(&p);
        if (!hit.IsEmpty()) return hit;
    }
    const CDIBPtr rgb = source->GetBitCount() == 24 ? source : ConvertDIBToFormat(source, kDIB_BGR24);
    if (rgb.IsEmpty()) return {};
    const CDIBPtr edges = BuildEdgeMask(rgb, 1.0f, p.PreserveDetail * 5.0, 1.0 - p.PreserveDetailThreshold);
    if (edges.IsEmpty()) return {};
    const CDIBPtr grey = ConvertDIBToFormat(edges, source->GetBitCount() == 64 ? kDIB_Gray16 : kDIB_Gray8);
    if (grey.IsEmpty()) return {};
    CGaussianBlur blur;
    CGaussianBlurParams bp;
    bp.Radius = p.Zoom * 5.0f;
    bp.IntegerRadius = 0;
    CDIBPtr mask = blur.Apply(grey, bp);
    if (!mask.IsEmpty() && p.InteractivePreview) m_maskCache.Set(mask, &p);
    return mask;
}

CDIBPtr CPyramidNLMDenoise::GetDetailImage(const CDIBPtr& source, const CPyramidNLMDenoiseParams& p) {
    if (!(p.PreserveDetail > 0 && !p.VisualizeLumaNoise && !p.VisualizeColorNoise && p.LumaAmount > 0.5f)) return {};
    CDIBPtr hit = m_detailCache.Get(&p);
    if (!hit.IsEmpty()) return hit;
    CPyramidNLMDenoiseParams q;
    q.LumaAmount = 0.5f;
    q.LumaStrength = std::min(p.LumaStrength, 1.0f);
    q.ColorAmount = p.ColorAmount;
    q.ColorStrength = p.ColorStrength;
    q.Zoom = p.Zoom;
    q.ProgressStart = p.ProgressStart + 0.75 * (p.ProgressEnd - p.ProgressStart);
    q.ProgressEnd = p.ProgressEnd;
    q.ProgressCallback = p.ProgressCallback;
    q.ProgressUserData = p.ProgressUserData;
    CDIBPtr detail;
    {
        CPyramidNLMDenoise nested;
        nested.m_blueSlot = m_blueSlot;
        nested.m_redSlot = m_redSlot;
        nested.m_slotsFromOuterRun = true;
        detail = nested.Apply(source, q);
    }
    m_detailCache.Set(detail, &p);
    return detail;
}
