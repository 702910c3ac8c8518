#include "common/pimage/effects/painting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/filters/artistic/emboss.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/gpu/resource_bitmap.h"
#include "common/pimage/imaging/resize.h"
#include "common/pimage/layers/blend_image.h"
#include "platform/par/crt_rand.h"
#include "platform/par/par.h"
#include "platform/system/eventlog.h"

namespace {

// Brushes past this side are not a size anyone paints with; they would make
// every dab a pass over millions of offsets.
constexpr int kMaxBrushSide = 4096;

}  // namespace

bool CPaintingParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CPaintingParams*>(&other);
    return o && o->BrushSize == BrushSize && o->Density == Density && o->PaintThickness == PaintThickness &&
           o->Colorfulness == Colorfulness && o->UseOriginalColor == UseOriginalColor && o->Color == Color &&
           o->RandomSeed == RandomSeed && o->UseFullSize == UseFullSize && o->FullWidth == FullWidth &&
           o->FullHeight == FullHeight;
}

int CPainting::StrokeThreshold(int b, int density, float scale) {
    float d = static_cast<float>(density);
    if (b >= 50) {
        d -= static_cast<float>(b / 3);
    } else {
        d = d + 300.0f - 6.0f * static_cast<float>(b);
        if (density == 100) d *= 6.0f;
    }
    const double t = std::max(d, 21.0f) / scale;
    return static_cast<int>(std::clamp(t, 0.0, 2147483647.0));
}

std::uint32_t CPainting::UniformBelow(std::mt19937& g, std::uint32_t n) {
    const std::uint64_t span = 1ULL << 32;
    const std::uint64_t limit = span - span % n;
    std::uint64_t v;
    do v = g(); while (v >= limit);
    return static_cast<std::uint32_t>(v % n);
}

void CPainting::BoostColour(const int bgr[3], int colorfulness, std::uint8_t out[3]) {
    const float B = static_cast<float>(bgr[0]), G = static_cast<float>(bgr[1]), R = static_cast<float>(bgr[2]);
    const float M = std::max({R, G, B}), N = std::min({R, G, B});
    const float l = (M + N) / 510.0f;
    float sat = 0.0f, hue = -1.0f;
    if (M != N) {
        const float d = M - N, d6 = 6.0f * d;
        sat = l <= 0.5f ? d / (M + N) : d / (510.0f - M - N);
        if (R == M) hue = G == N ? 5.0f / 6.0f + (M - B) / d6 : 1.0f / 6.0f - (M - G) / d6;
        else if (G == M) hue = B == N ? 1.0f / 6.0f + (M - R) / d6 : 0.5f - (M - B) / d6;
        else hue = R == N ? 0.5f + (M - G) / d6 : 5.0f / 6.0f - (M - R) / d6;
    }
    const float u = std::clamp(sat + static_cast<float>(colorfulness) * 0.01f, 0.0f, 1.0f);
    float r = l, g = l, b = l;
    if (u != 0.0f && hue != -1.0f) {
        const float q2 = l <= 0.5f ? l * (1.0f + u) : l + u - l * u;
        const float q1 = 2.0f * l - q2;
        const float z = hue * 6.0f;
        int i = static_cast<int>(z);
        float f = z - static_cast<float>(i);
        if (i >= 6) i = 5, f = 1.0f;  // a hue of a full turn is the end of the last sector
        const float up = q1 + f * (q2 - q1), down = q2 - f * (q2 - q1);
        switch (i) {
            case 0: r = q2, g = up, b = q1; break;
            case 1: r = down, g = q2, b = q1; break;
            case 2: r = q1, g = q2, b = up; break;
            case 3: r = q1, g = down, b = q2; break;
            case 4: r = up, g = q1, b = q2; break;
            default: r = q2, g = q1, b = down; break;
        }
    }
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v * 255.0f + 0.5f), 0, 255)); };
    out[0] = byte(b), out[1] = byte(g), out[2] = byte(r);
}

bool CPainting::LoadBrushShapes(int size, std::vector<std::pair<int, int>> shapes[3]) {
    pgpu::ResourceBitmap bitmap;
    if (!pgpu::LoadResourceBitmap(kBrushBitmapId, bitmap)) return false;
    const CDIBPtr brush = pgpu::ResourceBitmapToDIB24(bitmap);
    if (brush.IsEmpty()) return false;
    const CDIBPtr mirrored = FlipDIB(brush, true, false, nullptr, nullptr, 0.0, 1.0);
    const CDIBPtr turned = mirrored.IsEmpty() ? CDIBPtr() : FlipDIB(mirrored, false, true, nullptr, nullptr, 0.0, 1.0);
    const CDIBPtr drawn[3] = {brush, mirrored, turned};
    const int longer = std::max(bitmap.width, bitmap.height);
    const int side = std::clamp(size, 0, kMaxBrushSide);
    for (int k = 0; k < 3; ++k) {
        shapes[k].clear();
        if (drawn[k].IsEmpty()) continue;
        const int w = static_cast<int>(static_cast<double>(side) / longer * drawn[k]->GetWidth());
        const int h = static_cast<int>(static_cast<double>(side) / longer * drawn[k]->GetHeight());
        if (w < 1 || h < 1) continue;  // a brush that cannot be sized paints nothing
        CResample resample;
        CResampleParams rp(w, h);
        const CDIBPtr sized = resample.Apply(drawn[k], rp);
        if (sized.IsEmpty()) continue;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = sized->GetScanLine(y);
            for (int x = 0; x < w; ++x)
                if (row[3 * x] < 200) shapes[k].push_back({x - w / 2, y - h / 2});
        }
    }
    return true;
}

CDIBPtr CPainting::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CPaintingParams*>(&baseParams);
    if (!p || source.IsEmpty() || source->GetBitCount() != 24) return {};
    SetCurrentSource(source);
    struct Release {
        CImageFilter* f;
        ~Release() { f->ReleaseSource(); }
    } release{this};
    const int W = source->GetWidth(), H = source->GetHeight();
    const double fw = p->UseFullSize ? p->FullWidth : W, fh = p->UseFullSize ? p->FullHeight : H;
    const double D = std::sqrt(fw * fw + fh * fh);
    // The preview scale from stored settings: held to a sensible range.
    const float scale = std::isfinite(p->FilterFloat) ? std::clamp(p->FilterFloat, 0.01f, 100.0f) : 1.0f;

    CDIBPtr canvas;
    if (p->UseOriginalColor) {
        CGaussianBlur blur;
        auto bp = SubFilterParams<CGaussianBlurParams>(*p);
        bp.Radius = static_cast<float>(D * 0.05 * scale);
        canvas = blur.Apply(source, bp);
    } else {
        auto factory = GetDIBFactory();
        canvas = factory ? factory->GetDIB(W, H, 24) : CDIBPtr();
        if (!canvas.IsEmpty() && !FillDIB(canvas, p->Color, 255)) canvas.Release();
    }
    if (canvas.IsEmpty()) return {};

    // The strokes.
    const int T = StrokeThreshold(p->BrushSize, p->Density, scale);
    crt::srand(static_cast<unsigned>(p->RandomSeed));
    std::mt19937 A(static_cast<std::uint32_t>(p->RandomSeed)), B(12345u);
    const double side = static_cast<double>(p->BrushSize) * D * 0.0008 * scale;
    // A dab more than twice the picture's size reaches nothing more: larger
    // ones (from extreme settings) are held there, so that a dab stays a
    // bounded pass over its offsets.
    const double widest = 2.0 * std::max(W, H) + 16;
    std::vector<std::pair<int, int>> shapes[3];
    if (!LoadBrushShapes(static_cast<int>(std::clamp(side, -1.0, widest)), shapes)) {
        sys::DebugOut("CPainting: the brush bitmap %u is missing", kBrushBitmapId);
        return {};
    }
    std::vector<int> order(static_cast<size_t>(H));
    std::iota(order.begin(), order.end(), 0);
    for (int i = 1; i < H; ++i) std::swap(order[static_cast<size_t>(i)], order[UniformBelow(B, static_cast<std::uint32_t>(i + 1))]);
    // Each shape as runs of neighbouring offsets on one row; with the rows'
    // running sums of the source a dab's sum costs one step a run, and its
    // colour is laid a run at a time. The targets, counts and means are
    // those of the offsets one by one.
    struct Run {
        int dy, dx0, dx1;
    };
    std::vector<Run> runs[3];
    for (int k = 0; k < 3; ++k)
        for (const auto& [dx, dy] : shapes[k]) {
            if (!runs[k].empty() && runs[k].back().dy == dy && runs[k].back().dx1 + 1 == dx) runs[k].back().dx1 = dx;
            else runs[k].push_back({dy, dx, dx});
        }
    const size_t rowSums = 3 * (static_cast<size_t>(W) + 1);
    std::vector<std::uint32_t> prefix(rowSums * static_cast<size_t>(H));
    par::ForRows(H, [&](long long row, par::BlockContext&) {
        const std::uint8_t* src = source->GetScanLine(static_cast<int>(row));
        std::uint32_t* ps = prefix.data() + rowSums * static_cast<size_t>(row);
        ps[0] = ps[1] = ps[2] = 0;
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c) ps[3 * (x + 1) + c] = ps[3 * x + c] + src[3 * x + c];
    });
    // The dabs' colours come from the source alone, so they are found first
    // in drawing order; then the dabs are laid last to first, each pixel
    // taking the colour of the last dab over it (a per-row "next unpainted
    // column" chain lets every pixel be written once).
    struct Dab {
        int x, y, q;
        std::uint8_t colour[3];
    };
    std::vector<Dab> dabs;
    for (int n = 0; n < H; ++n) {
        const int y = order[static_cast<size_t>(n)];
        for (int x = 0; x < W; ++x) {
            if (static_cast<int>(A() % 32768u) > T) continue;
            const int q = std::min(2, static_cast<int>(A() % 32768u) / 10922);
            std::int64_t sum[3] = {0, 0, 0}, count = 0;
            for (const Run& r : runs[q]) {
                const int ty = y + r.dy;
                if (ty < 0 || ty >= H) continue;
                const int x0 = std::max(0, x + r.dx0), x1 = std::min(W - 1, x + r.dx1);
                if (x0 > x1) continue;
                const std::uint32_t* ps = prefix.data() + rowSums * static_cast<size_t>(ty);
                for (int c = 0; c < 3; ++c) sum[c] += ps[3 * (x1 + 1) + c] - ps[3 * x0 + c];
                count += x1 - x0 + 1;
            }
            if (count <= 1) continue;
            const int mean[3] = {static_cast<int>(sum[0] / count), static_cast<int>(sum[1] / count),
                                 static_cast<int>(sum[2] / count)};
            Dab dab{x, y, q, {}};
            BoostColour(mean, p->Colorfulness, dab.colour);
            dabs.push_back(dab);
        }
        if (p->ProgressCallback && p->ProgressCallback(p->ProgressUserData, n + 1, H) == 0) return {};
    }
    prefix = {};
    const size_t chain = static_cast<size_t>(W) + 1;
    std::vector<std::int32_t> next(chain * static_cast<size_t>(H));
    for (size_t i = 0; i < next.size(); ++i) next[i] = static_cast<std::int32_t>(i % chain);
    auto unpainted = [&](std::int32_t* row, std::int32_t x) {
        while (row[x] != x) {
            row[x] = row[row[x]];
            x = row[x];
        }
        return x;
    };
    for (auto dab = dabs.rbegin(); dab != dabs.rend(); ++dab)
        for (const Run& r : runs[dab->q]) {
            const int ty = dab->y + r.dy;
            if (ty < 0 || ty >= H) continue;
            const int x0 = std::max(0, dab->x + r.dx0), x1 = std::min(W - 1, dab->x + r.dx1);
            std::int32_t* row = next.data() + chain * static_cast<size_t>(ty);
            std::uint8_t* line = canvas->GetScanLine(ty);
            for (std::int32_t c = x0 <= x1 ? unpainted(row, x0) : x1 + 1; c <= x1; c = unpainted(row, c + 1)) {
                line[3 * c] = dab->colour[0], line[3 * c + 1] = dab->colour[1], line[3 * c + 2] = dab->colour[2];
                row[c] = c + 1;
            }
        }

    if (p->PaintThickness > 0) {
        CEmboss emboss;
        auto ep = SubFilterParams<CEmbossParams>(*p);
        ep.Weight = p->PaintThickness;
        const CDIBPtr relief = emboss.Apply(canvas, ep);
        if (!relief.IsEmpty()) {
            BlendParams bp;
            bp.mode = 5;
            bp.opacity = 50;
            BlendImage(canvas, CDIBPtr(), relief, CDIBPtr(), bp);
        }
    }
    return canvas;
}
