#include "common/pimage/effects/collage.h"

#include <algorithm>
#include <cmath>

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/transform/free_angle_rotate.h"
#include "common/pimage/layers/blend_image.h"
#include "platform/par/crt_rand.h"
#include "platform/par/par.h"

namespace {

constexpr int kMaxTiles = 5000;

bool Place(const CDIBPtr& dst, const CDIBPtr& src, const CDIBPtr& mask, int x, int y) {
    if (src.IsEmpty()) return false;
    BlendParams b;
    b.x = x, b.y = y, b.mode = 0, b.opacity = 100;
    return BlendImage(dst, CDIBPtr(), src, mask, b) != 0;
}

CDIBPtr Rotated(const CDIBPtr& image, int angle, int quality, std::uint32_t background) {
    CFreeAngleRotate rotate;
    CFreeAngleRotateParams rp;
    rp.Angle = angle;
    rp.Interpolation = quality == 2 ? 2 : 0;
    rp.Smoothing = 1;
    rp.Background = background;
    return rotate.Apply(image, rp);
}

}  // namespace

bool CCollageParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CCollageParams*>(&other);
    return o && o->NumPhotos == NumPhotos && o->PhotoSize == PhotoSize && o->Spread == Spread &&
           o->Quality == Quality && o->RandomSeed == RandomSeed && o->BGColor == BGColor;
}

CDIBPtr CCollage::MakeFrame(int tw, int th) {
    auto factory = GetDIBFactory();
    CDIBPtr grey = factory && tw > 0 && th > 0 ? factory->GetGrayDIB(tw, th) : CDIBPtr();
    if (grey.IsEmpty()) return {};
    const int b = std::max(2, static_cast<int>(tw * 0.05));
    const int m = static_cast<int>(b * 2.5);
    for (int y = 0; y < th; ++y) {
        std::uint8_t* row = grey->GetScanLine(y);
        const bool band = y < m || y >= th - b;
        for (int x = 0; x < tw; ++x) row[x] = band || x < b || x >= tw - b ? 255 : 0;
    }
    return ConvertDIBToFormat(grey, kDIB_BGR24);
}

int CCollage::TileCount(int numPhotos, int photoSize) {
    const double f = 1.5 - std::clamp(photoSize, 0, 200) * 0.01;
    const double n = std::trunc(numPhotos * f * f + 0.5);
    return n < 2 ? 1 : static_cast<int>(std::min(n, static_cast<double>(kMaxTiles)));
}

CDIBPtr CCollage::PadMask(const CDIBPtr& mask, int margin) {
    auto factory = GetDIBFactory();
    if (mask.IsEmpty() || !factory || margin < 0) return {};
    CDIBPtr padded = factory->GetGrayDIB(mask->GetWidth() + 2 * margin, mask->GetHeight() + 2 * margin);
    if (padded.IsEmpty() || !FillDIB(padded, 0, 255) || !Place(padded, mask, CDIBPtr(), margin, margin)) return {};
    return padded;
}

CDIBPtr CCollage::FillTile(const CDIBPtr& source, const CDIBPtr& frame, int x, int y) {
    auto factory = GetDIBFactory();
    if (frame.IsEmpty() || frame->GetBitCount() != 24 || !factory) return {};
    const int fw = frame->GetWidth(), fh = frame->GetHeight();
    const int W = source->GetWidth(), H = source->GetHeight();
    CDIBPtr tile = factory->GetDIB(fw, fh, 24);
    if (tile.IsEmpty() || !FillDIB(tile, 0xFFFFFF, 255)) return {};
    par::ForRows(fh, [&](long long tt, par::BlockContext&) {
        const int t = static_cast<int>(tt);  // from the tile's top
        const int sy = y + t;
        if (sy < 0 || sy >= H) return;
        const std::uint8_t* s = source->GetScanLine(H - 1 - sy);
        const std::uint8_t* f = frame->GetScanLine(fh - 1 - t);
        std::uint8_t* d = tile->GetScanLine(fh - 1 - t);
        for (int j = 0; j < fw; ++j) {
            const int sx = x + j;
            if (sx < 0 || sx >= W) continue;
            const int k = static_cast<int>(std::lround(100.0f - static_cast<float>(f[3 * j]) * 0.39215686274509803f));
            for (int c = 0; c < 3; ++c) d[3 * j + c] = static_cast<std::uint8_t>((k * s[3 * sx + c] + d[3 * j + c] * (100 - k) + 50) / 100);
        }
    });
    return tile;
}

CDIBPtr CCollage::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CCollageParams*>(&baseParams);
    if (!p || source.IsEmpty() || source->GetBitCount() != 24) return {};
    SetCurrentSource(source);
    struct Release {
        CImageFilter* f;
        ~Release() { f->ReleaseSource(); }
    } release{this};
    const int W = source->GetWidth(), H = source->GetHeight();
    CDIBPtr out = AllocateLike(source, W, H);
    if (out.IsEmpty()) return {};
    crt::Rand rnd(static_cast<std::uint32_t>(p->RandomSeed));
    if (!FillDIB(out, p->BGColor, 255)) return {};
    const double D = source->GetDiagonal();
    const double e = std::clamp(p->PhotoSize, 0, 200) * 0.003 + 0.05;
    const int tw = static_cast<int>(D * e), th = static_cast<int>(D * (e * 1.2000000000000002));
    const CDIBPtr frame = MakeFrame(tw, th);
    auto factory = GetDIBFactory();
    CDIBPtr white = factory && tw > 0 && th > 0 ? factory->GetGrayDIB(tw, th) : CDIBPtr();
    if (!white.IsEmpty()) FillDIB(white, 255, 255);
    const int n = TileCount(p->NumPhotos, p->PhotoSize);
    int s = static_cast<int>(D * 0.04 + 0.5);
    if (s < 2) s = 1;
    const int o = static_cast<int>(D * 0.01 + 0.5) - s;
    for (int i = 0; i < n; ++i) {
        const int angle = rnd() * 360 / 32767;
        const CDIBPtr shape = white.IsEmpty() ? CDIBPtr() : Rotated(white, angle, p->Quality, 0);
        const CDIBPtr turned = frame.IsEmpty() ? CDIBPtr() : Rotated(frame, angle, p->Quality, 0xFFFFFF);
        const int rw = turned.IsEmpty() ? 0 : turned->GetWidth(), rh = turned.IsEmpty() ? 0 : turned->GetHeight();
        const int x = static_cast<int>(static_cast<long long>(rnd()) * (W - rw) / 32767);
        const int y = static_cast<int>(static_cast<long long>(rnd()) * (H - rh) / 32767);
        // The shadow: the shape grown by s and blurred, black through it.
        CDIBPtr shadowMask = PadMask(shape, s);
        if (!shadowMask.IsEmpty()) {
            CGaussianBlur blur;
            CGaussianBlurParams bp;
            bp.Radius = static_cast<float>(s);
            bp.IntegerRadius = 1;
            shadowMask = blur.Apply(ConvertDIBToFormat(shadowMask, kDIB_Gray8), bp);
        }
        if (!shadowMask.IsEmpty() && factory) {
            CDIBPtr black = factory->GetDIB(shadowMask->GetWidth(), shadowMask->GetHeight(), 24);
            if (!black.IsEmpty() && FillDIB(black, 0, 255)) Place(out, black, shadowMask, x + o, y + o);
        }
        if (!turned.IsEmpty() && !shape.IsEmpty()) Place(out, FillTile(source, turned, x, y), shape, x, y);
        if (p->ProgressCallback && p->ProgressCallback(p->ProgressUserData, i, n) == 0) return {};
    }
    return out;
}
