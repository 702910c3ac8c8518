#include "common/pimage/effects/border.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_pixels.h"
#include "common/pimage/filters/artistic/emboss.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/color/colorize.h"
#include "common/pimage/filters/edges/edge_effects.h"
#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/layers/blend_image.h"
#include "common/pimage/text/text_layout.h"

// ---- parameters, font context, half blend ---------------------------------------

bool CBorderParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CBorderParams*>(&other);
    return o && o->BackgroundType == BackgroundType && o->Background == Background && o->TextureName == TextureName &&
           o->EdgeType == EdgeType && o->EdgeName == EdgeName && o->TopMargin == TopMargin &&
           o->BottomMargin == BottomMargin && o->LeftMargin == LeftMargin && o->RightMargin == RightMargin &&
           o->DropShadowBlur == DropShadowBlur && o->DropShadowOpacity == DropShadowOpacity &&
           o->DropShadowAngle == DropShadowAngle && o->EdgeBlur == EdgeBlur && o->BevelSize == BevelSize &&
           o->BevelStrength == BevelStrength && o->DropShadowDistance == DropShadowDistance &&
           o->ColoredBevel == ColoredBevel && o->BorderMode == BorderMode && o->PictureWidth == PictureWidth &&
           o->PictureHeight == PictureHeight && o->TextureDIB == TextureDIB && o->EdgeDIB == EdgeDIB;
}

ScreenFontContext::ScreenFontContext() = default;
ScreenFontContext::~ScreenFontContext() { Release(); }

void ScreenFontContext::Init(int a, int b) {
    Release();
    m_first = a, m_second = b, m_third = 30, m_fourth = 10, m_fifth = 0;
    // The font machinery of the text layout (fontconfig through Pango) in
    // place of the screen's: height 8, weight 200, the default face.
    m_font = std::make_unique<CTextLayout>();
    TextFormatProps format;
    format.family = "Sans";
    format.size = 8.0f;
    format.weight = 200;
    m_font->SetFormat(format);
}

void ScreenFontContext::Release() { m_font.reset(); }

void BlendHalfWithColor(const CDIBPtr& picture, std::uint32_t color) {
    if (picture.IsEmpty()) return;
    const int R = color & 0xFF, G = (color >> 8) & 0xFF, B = (color >> 16) & 0xFF;
    const int bpp = picture->GetBitCount();
    if (bpp != 24 && bpp != 8) return;
    for (int y = 0; y < picture->GetHeight(); ++y) {
        std::uint8_t* p = picture->GetScanLine(y);
        for (int x = 0; x < picture->GetWidth(); ++x) {
            if (bpp == 24) {
                p[3 * x] = static_cast<std::uint8_t>(B / 2 + p[3 * x] / 2);
                p[3 * x + 1] = static_cast<std::uint8_t>(G / 2 + p[3 * x + 1] / 2);
                p[3 * x + 2] = static_cast<std::uint8_t>(R / 2 + p[3 * x + 2] / 2);
            } else {
                p[x] = static_cast<std::uint8_t>(B / 2 + p[x] / 2);
            }
        }
    }
}

// ---- stage caches ---------------------------------------------------------------------

void CDropShadowCache::Reset() {
    CBorderStageCache::Reset();
    dropShadowBlur = edgeBlur = edgeType = -1;
}
bool CDropShadowCache::IsValid(const CBorderParams& p) const {
    return !picture.IsEmpty() && dropShadowBlur == p.DropShadowBlur && edgeBlur == p.EdgeBlur &&
           edgeType == p.EdgeType && NameMatches(p);
}
void CDropShadowCache::Store(const CDIBPtr& mask, const CBorderParams& p) {
    picture = mask;
    dropShadowBlur = p.DropShadowBlur, edgeBlur = p.EdgeBlur, edgeType = p.EdgeType, name = p.EdgeName;
}

void CEdgeCache::Reset() {
    CBorderStageCache::Reset();
    edgeBlur = edgeType = -1;
    borderMode = 0;
}
bool CEdgeCache::IsValid(const CBorderParams& p) const {
    return !picture.IsEmpty() && edgeBlur == p.EdgeBlur && edgeType == p.EdgeType && borderMode == p.BorderMode &&
           NameMatches(p);
}
void CEdgeCache::Store(const CDIBPtr& mask, const CBorderParams& p) {
    picture = mask;
    edgeBlur = p.EdgeBlur, edgeType = p.EdgeType, borderMode = p.BorderMode, name = p.EdgeName;
}

void CBevelBlurredEdgeCache::Reset() {
    CBorderStageCache::Reset();
    bevelSize = edgeType = top = bottom = left = right = -1;
    borderMode = 0;
}
bool CBevelBlurredEdgeCache::IsValid(const CBorderParams& p) const {
    return !picture.IsEmpty() && bevelSize == p.BevelSize && edgeType == p.EdgeType && top == p.TopMargin &&
           bottom == p.BottomMargin && left == p.LeftMargin && right == p.RightMargin && borderMode == p.BorderMode &&
           NameMatches(p);
}
void CBevelBlurredEdgeCache::Store(const CDIBPtr& mask, const CBorderParams& p) {
    picture = mask;
    bevelSize = p.BevelSize, edgeType = p.EdgeType, top = p.TopMargin, bottom = p.BottomMargin, left = p.LeftMargin,
    right = p.RightMargin, borderMode = p.BorderMode, name = p.EdgeName;
}

// ---- the filter ----------------------------------------------------------------------

namespace {

CDIBPtr Blur(const CDIBPtr& image, int radius, int integer, const CFilterParams& caller, double start, double end) {
    CGaussianBlur blur;
    CGaussianBlurParams p;
    p.Radius = static_cast<float>(radius);
    p.IntegerRadius = integer;
    p.ProgressCallback = caller.ProgressCallback;
    p.ProgressUserData = caller.ProgressUserData;
    p.ProgressStart = start;
    p.ProgressEnd = end;
    return blur.Apply(image, p);
}

// A grey 8-bit picture filled with one value.
CDIBPtr GreyFilled(int w, int h, std::uint8_t value) {
    auto factory = GetDIBFactory();
    CDIBPtr g = factory ? factory->GetGrayDIB(w, h) : CDIBPtr();
    if (!g.IsEmpty()) FillDIB(g, value, 255);
    return g;
}

bool Place(const CDIBPtr& dst, const CDIBPtr& src, const CDIBPtr& srcMask, int x, int y, int opacity) {
    BlendParams b;
    b.x = x;
    b.y = y;
    b.mode = 0;
    b.opacity = opacity;
    return BlendImage(dst, CDIBPtr(), src, srcMask, b) != 0;
}

void TintOf(std::uint32_t color, int* huePer, int* satPer) {
    const float R = static_cast<float>(color & 0xFF), G = static_cast<float>((color >> 8) & 0xFF),
                B = static_cast<float>((color >> 16) & 0xFF);
    const float mx = std::max({R, G, B}), mn = std::min({R, G, B});
    const float lightness = (mx + mn) * 0.0019607844f;
    float hue = -1.0f, sat = 0.0f;
    if (mx != mn) {
        const float d = mx - mn, d6 = 6.0f * d;
        sat = lightness > 0.5f ? d / (510.0f - (mx + mn)) : d / (mx + mn);
        if (R == mx) hue = G == mn ? 0.8333333f + (mx - B) / d6 : 0.16666667f - (mx - G) / d6;
        else if (G == mx) hue = B == mn ? 0.16666667f + (mx - R) / d6 : 0.5f - (mx - B) / d6;
        else hue = R == mn ? 0.5f + (mx - G) / d6 : 0.8333333f - (mx - R) / d6;
    }
    *huePer = static_cast<int>(hue * 100.0f);
    *satPer = static_cast<int>(sat * 100.0f);
}

}  // namespace

void CBorder::BevelTint(std::uint32_t color, int* huePer, int* satPer) { TintOf(color, huePer, satPer); }

int CBorder::BevelElevation(double d) { return static_cast<int>(std::clamp((d - 0.1) * 100.0, 0.0, 100.0)); }

sys::SIZE CBorder::GetOutputSize(const CDIBPtr& source, const CFilterParams& params) const {
    const auto* p = dynamic_cast<const CBorderParams*>(&params);
    if (source.IsEmpty() || !p) return CImageFilter::GetOutputSize(source, params);
    return GetBorderedSize({source->GetWidth(), source->GetHeight()}, *p);
}

CBorder::CBorder() : m_factory(GetDIBFactory()) {
    m_formats = {kDIB_BGR24, kDIB_BGRA32};
    m_alphaPolicy = 2;
    m_shadowCache.Reset();
    m_edgeCache.Reset();
    m_bevelCache.Reset();
    m_blurredEdgeCache.Reset();
    m_shadowCache.name = m_edgeCache.name = m_bevelCache.name = m_blurredEdgeCache.name = "";
    m_font.Init(200, 200);
}

CBorder::~CBorder() { m_font.Release(); }

void CBorder::SetCaching(int flag) {
    CImageFilter::SetCaching(flag);
    if (!flag) {
        m_shadowCache.Reset();
        m_edgeCache.Reset();
        m_bevelCache.Reset();
        m_blurredEdgeCache.Reset();
    }
}

int CBorder::MarginPixels(int margin, int widthPlusHeight) {
    return static_cast<int>(std::max(margin, 0) * static_cast<double>(widthPlusHeight) * 0.000165);
}

sys::SIZE CBorder::GetBorderedSize(sys::SIZE picture, int top, int bottom, int left, int right) {
    const int wh = picture.cx + picture.cy;
    return {picture.cx + MarginPixels(left, wh) + MarginPixels(right, wh),
            picture.cy + MarginPixels(top, wh) + MarginPixels(bottom, wh)};
}

sys::SIZE CBorder::GetBorderedSize(sys::SIZE picture, const CBorderParams& p) {
    return GetBorderedSize(picture, p.TopMargin, p.BottomMargin, p.LeftMargin, p.RightMargin);
}

int CBorder::ScaledRadius(int value, double factor) const {
    const CDIBPtr& s = m_currentSource;
    const int side = s.IsEmpty() ? 0 : std::min(s->GetWidth(), s->GetHeight());
    // Values far outside the dialog's range give a radius of the picture's size at most.
    const double r = std::clamp(value * factor * side, 0.0, static_cast<double>(std::max(side, 1)) * 4.0);
    const int v = static_cast<int>(r);
    return v < 2 ? 1 : v;
}

int CBorder::GetBevelBlur(const CBorderParams& p) const { return ScaledRadius(p.BevelSize, 0.001); }
int CBorder::GetShadowBlur(const CBorderParams& p) const { return ScaledRadius(p.DropShadowBlur, 0.002); }
int CBorder::GetEdgeBlur(const CBorderParams& p) const { return ScaledRadius(p.EdgeBlur, 0.004); }

bool CBorder::PadMask(CDIBPtr& mask, int n) {
    if (mask.IsEmpty() || n < 0) return false;
    CDIBPtr padded = GreyFilled(mask->GetWidth() + 2 * n, mask->GetHeight() + 2 * n, 0);
    if (padded.IsEmpty() || !Place(padded, mask, CDIBPtr(), n, n, 100)) return false;
    mask = padded;
    return true;
}

CDIBPtr CBorder::GetBackgroundPicture(const CBorderParams& p) {
    const int w = m_currentSource->GetWidth(), h = m_currentSource->GetHeight();
    if (p.BackgroundType == 1 && !p.TextureDIB.IsEmpty()) {
        CDIBPtr tile = p.TextureDIB;
        // The texture keeps its scale relative to the picture the settings
        // were made on (when that size is known).
        if (p.PictureWidth > 0 && p.PictureHeight > 0 && std::fabs(1.0 - static_cast<double>(w) / p.PictureWidth) > 0.05) {
            const int tw = static_cast<int>(static_cast<double>(tile->GetWidth()) * w / p.PictureWidth);
            const int th = static_cast<int>(static_cast<double>(tile->GetHeight()) * h / p.PictureHeight);
            CResample resample;
            CResampleParams rp(std::max(tw, 1), std::max(th, 1));
            tile = resample.Apply(tile, rp);
        }
        if (tile.IsEmpty()) return {};
        const CDIBPtr rgb = ConvertDIBToFormat(tile, kDIB_BGR24);
        m_bevelColor = rgb.IsEmpty() ? p.Background : AverageColor24(rgb);
        return tile;
    }
    CDIBPtr plain = m_factory ? m_factory->GetDIB(100, 100, 24) : CDIBPtr();
    if (plain.IsEmpty() || !FillDIB(plain, p.Background, 255)) return {};
    m_bevelColor = p.Background;
    return plain;
}

bool CBorder::TileBackground(const CDIBPtr& canvas, const CBorderParams& p) {
    const CDIBPtr tile = GetBackgroundPicture(p);
    if (tile.IsEmpty()) return false;
    const int tw = tile->GetWidth(), th = tile->GetHeight();
    for (int y = 0; y < canvas->GetHeight(); y += th)
        for (int x = 0; x < canvas->GetWidth(); x += tw) Place(canvas, tile, CDIBPtr(), x, y, 100);
    return true;
}

bool CBorder::MakeEdgeMask(const CBorderParams& p) {
    if (m_edgeCache.IsValid(p)) return true;
    const int w = m_currentSource->GetWidth(), h = m_currentSource->GetHeight();
    const int r = GetEdgeBlur(p);
    CDIBPtr mask;
    if (p.EdgeType == 1) {
        if (p.EdgeDIB.IsEmpty()) return false;
        CResample resample;
        CResampleParams rp(w, h);
        rp.ProgressCallback = p.ProgressCallback;
        rp.ProgressUserData = p.ProgressUserData;
        rp.ProgressStart = 0.0;
        rp.ProgressEnd = 0.5;
        mask = ConvertDIBToFormat(resample.Apply(p.EdgeDIB, rp), kDIB_Gray8);
    } else if (p.BorderMode == 2) {
        mask = GreyFilled(w, h, 255);
    } else {
        mask = GreyFilled(w, h, 0);
        const CDIBPtr inner = w - 2 * r > 0 && h - 2 * r > 0 ? GreyFilled(w - 2 * r, h - 2 * r, 255) : CDIBPtr();
        if (!mask.IsEmpty() && !inner.IsEmpty()) Place(mask, inner, CDIBPtr(), r, r, 100);
    }
    if (mask.IsEmpty()) return false;
    if (p.BorderMode != 2) {
        if (!PadMask(mask, r)) return false;
        mask = Blur(mask, r, 0, p, 0.2, 0.3);
        if (mask.IsEmpty()) return false;
    }
    m_edgeCache.Store(mask, p);
    return true;
}

bool CBorder::MakeShadowMask(const CBorderParams& p) {
    if (!m_shadowCache.picture.IsEmpty()) return true;
    if (m_edgeCache.picture.IsEmpty() || !m_factory) return false;
    CDIBPtr mask = m_factory->CloneDIB(m_edgeCache.picture);
    const int s = GetShadowBlur(p);
    if (!PadMask(mask, s)) return false;
    mask = Blur(mask, s, 1, p, 0.3, 0.5);
    if (mask.IsEmpty()) return false;
    m_shadowCache.Store(mask, p);
    return true;
}

bool CBorder::DrawDropShadow(const CDIBPtr& canvas, const CBorderParams& p, int px, int py) {
    const CDIBPtr mask = m_shadowCache.picture;
    if (mask.IsEmpty() || !m_factory) return false;
    CDIBPtr black = m_factory->GetDIB(mask->GetWidth(), mask->GetHeight(), 24);
    if (black.IsEmpty() || !FillDIB(black, 0, 255)) return false;
    const double t = (m_currentSource->GetWidth() + m_currentSource->GetHeight()) * p.DropShadowDistance * 0.05;
    const double a = (p.DropShadowAngle - 90) * 0.01745329;
    const int blur = GetEdgeBlur(p) + GetShadowBlur(p);
    const int x = px + static_cast<int>(std::clamp(-(std::sin(a) * t), -1e9, 1e9)) - blur;
    const int y = py + static_cast<int>(std::clamp(std::cos(a) * t, -1e9, 1e9)) - blur;
    Place(canvas, black, mask, x, y, std::clamp(p.DropShadowOpacity, 0, 100));
    return true;
}

bool CBorder::DrawBlurredEdge(const CBorderParams& p) {
    if (m_blurredEdgeCache.IsValid(p)) return true;
    const int w = m_currentSource->GetWidth(), h = m_currentSource->GetHeight();
    CDIBPtr shape = p.EdgeType != 0 && !m_edgeCache.picture.IsEmpty() && m_factory
                        ? m_factory->CloneDIB(m_edgeCache.picture)
                        : GreyFilled(w, h, 255);
    if (shape.IsEmpty()) return false;
    CDIBPtr edge;
    if (p.EdgeType != 0) {
        CEdgeDetect detect;
        CEdgeDetectParams ep;
        ep.ProgressCallback = p.ProgressCallback;
        ep.ProgressUserData = p.ProgressUserData;
        ep.ProgressStart = 0.75;
        ep.ProgressEnd = 0.8;
        edge = detect.Apply(shape, ep);
    } else {
        edge = GreyFilled(shape->GetWidth(), shape->GetHeight(), 0);
        if (!edge.IsEmpty()) {
            const int sw = edge->GetWidth(), sh = edge->GetHeight();
            for (int y = 0; y < sh; ++y) {
                std::uint8_t* row = edge->GetScanLine(y);
                if (y == 0 || y == sh - 1) std::memset(row, 255, static_cast<size_t>(sw));
                row[0] = row[sw - 1] = 255;
            }
        }
    }
    if (edge.IsEmpty()) return false;
    edge = Blur(edge, GetBevelBlur(p), 0, p, 0.8, 0.99);
    if (edge.IsEmpty()) return false;
    for (int y = 0; y < std::min(shape->GetHeight(), edge->GetHeight()); ++y) {
        std::uint8_t* s = shape->GetScanLine(y);
        const std::uint8_t* e = edge->GetScanLine(y);
        for (int x = 0; x < std::min(shape->GetWidth(), edge->GetWidth()); ++x)
            if (e[x]) s[x] = 0;
    }
    m_blurredEdgeCache.Store(shape, p);
    return !m_blurredEdgeCache.picture.IsEmpty();
}

bool CBorder::DrawBevel(const CDIBPtr& canvas, const CDIBPtr& source, const CBorderParams& p) {
    const int w = source->GetWidth(), h = source->GetHeight();
    const CDIBPtr shape = p.EdgeType != 0 ? m_edgeCache.picture : GreyFilled(w, h, 255);
    if (shape.IsEmpty()) return false;
    const int wh = w + h;
    const int px = MarginPixels(p.LeftMargin, wh), py = MarginPixels(p.TopMargin, wh);
    CDIBPtr silhouette = GreyFilled(canvas->GetWidth(), canvas->GetHeight(), 0);
    if (silhouette.IsEmpty() || !Place(silhouette, shape, CDIBPtr(), px, py, 100)) return false;
    if (!m_bevelCache.IsValid(p)) {
        CDIBPtr blurred = Blur(silhouette, GetBevelBlur(p), 1, p, 0.5, 0.7);
        if (blurred.IsEmpty()) return false;
        m_bevelCache.Store(blurred, p);
    }
    CEmboss emboss;
    CEmbossParams ep;
    ep.Azimuth = p.DropShadowAngle;
    ep.Elevation = BevelElevation(p.DropShadowDistance);
    ep.Weight = p.BevelStrength;
    ep.KeepOriginalFormat = 1;
    ep.ProgressCallback = p.ProgressCallback;
    ep.ProgressUserData = p.ProgressUserData;
    ep.ProgressStart = 0.7;
    ep.ProgressEnd = 0.725;
    CDIBPtr relief = emboss.Apply(m_bevelCache.picture, ep);
    if (relief.IsEmpty()) return false;
    relief = ConvertDIBToFormat(relief, kDIB_BGR24);
    if (relief.IsEmpty()) return false;
    if (p.ColoredBevel) {
        CColorize colorize;
        CColorizeParams cp;
        BevelTint(m_bevelColor, &cp.HuePer, &cp.SatPer);
        cp.ProgressCallback = p.ProgressCallback;
        cp.ProgressUserData = p.ProgressUserData;
        cp.ProgressStart = 0.725;
        cp.ProgressEnd = 0.75;
        relief = colorize.Apply(relief, cp);
        if (relief.IsEmpty()) return false;
    }
    if (!Place(canvas, relief, silhouette, 0, 0, 100)) return false;
    return DrawBlurredEdge(p);
}

CDIBPtr CBorder::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CBorderParams*>(&baseParams);
    if (!p || source.IsEmpty() || !m_factory) return {};
    SetCurrentSource(source);
    struct Release {
        CBorder* f;
        ~Release() { f->ReleaseSource(); }
    } release{this};
    m_font.m_fifth = 0;
    auto report = [&](int value) {
        return !p->ProgressCallback || p->ProgressCallback(p->ProgressUserData, value, 100) != 0;
    };
    const int w = source->GetWidth(), h = source->GetHeight();
    const sys::SIZE size = GetBorderedSize({w, h}, *p);
    const int L = MarginPixels(p->LeftMargin, w + h), T = MarginPixels(p->TopMargin, w + h);
    CDIBPtr canvas = m_factory->GetDIB(size.cx, size.cy, source->GetBitCount(), source->GetPaletteSize(),
                                       source->GetPalette());
    if (canvas.IsEmpty() || !report(10)) return {};
    m_shadowCache.ResetIfStale(*p);
    m_edgeCache.ResetIfStale(*p);
    m_bevelCache.ResetIfStale(*p);
    m_blurredEdgeCache.ResetIfStale(*p);
    if (!TileBackground(canvas, *p) || !report(20)) return {};
    if (!MakeEdgeMask(*p) || !report(30)) return {};
    if (p->BorderMode == 1 && !MakeShadowMask(*p)) return {};
    if (!report(40)) return {};
    if (p->BorderMode == 1 && !DrawDropShadow(canvas, *p, L, T)) return {};
    if (p->BorderMode == 2 && !DrawBevel(canvas, source, *p)) return {};
    if (!report(60)) return {};
    CDIBPtr placement = p->BorderMode == 2 ? m_blurredEdgeCache.picture : m_edgeCache.picture;
    if (placement.IsEmpty() || !report(70)) return {};
    if (p->BorderMode != 2) {
        const int r = GetEdgeBlur(*p);
        placement = CropDIB(placement, RECT{r, r, r + w, r + h});
        if (placement.IsEmpty()) return {};
    }
    if (!report(80)) return {};
    if (!Place(canvas, source, placement, L, T, 100) || !report(90)) return {};
    if (source->HasAlpha()) {
        // The margins are opaque; the picture keeps its own alpha.
        CDIBPtr alpha = ExtractAlphaDIB(source);
        if (source->GetBitCount() == 64) alpha = ConvertDIBToFormat(alpha, kDIB_Gray8);
        CDIBPtr opaque = GreyFilled(size.cx, size.cy, 255);
        if (alpha.IsEmpty() || opaque.IsEmpty() || !Place(opaque, alpha, placement, L, T, 100) ||
            !SetAlphaFromMask(opaque, canvas))
            return {};
    }
    return canvas;
}
