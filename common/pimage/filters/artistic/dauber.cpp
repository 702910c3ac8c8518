#include "common/pimage/filters/artistic/dauber.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_set>

#include "platform/par/crt_rand.h"

using namespace artistic;

namespace artistic {

std::vector<std::uint8_t> DrawStrokeBits(crt::Rand& rand, int n) {
    std::vector<std::uint8_t> bits(2 * static_cast<size_t>(n));
    for (auto& b : bits) b = rand() < 16383 ? 1 : 0;
    return bits;
}

int DrawWindowStart(crt::Rand& rand, int n) {
    const int h = std::max(1, crt::kRandMax / n);
    return std::min(rand() / h, n);
}

}  // namespace artistic

namespace {

// One stroke of a random shape from (x, y): the output and source pixels of
// the shape's points in order, up to the first point outside the picture.
struct StrokePixel {
    std::uint8_t* out;
    const std::uint8_t* src;
};
void LandStroke(const PointPairList& shape, int x, int y, const Rows24& out, const Rows24& src,
                std::vector<StrokePixel>& landed) {
    landed.clear();
    for (int k = 0; k < shape.GetCount(); ++k) {
        const long long px = static_cast<long long>(x) + shape[k].x;
        const long long py = static_cast<long long>(y) + shape[k].y;
        if (px < 0 || px >= src.width || py < 0 || py >= src.height) break;
        landed.push_back({out.Pixel(static_cast<int>(px), static_cast<int>(py)),
                          src.Pixel(static_cast<int>(px), static_cast<int>(py))});
    }
}

}  // namespace

bool CDauberParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CDauberParams*>(&other);
    return o && o->Intensity == Intensity && o->Frequency == Frequency && o->UseOriginalColor == UseOriginalColor &&
           o->Color == Color && o->RandomSeed == RandomSeed;
}

CDIBPtr CDauber::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CDauberParams*>(&baseParams);
    if (!params) return {};
    return RunCommon(source, *params, false, kSourcePalette,
                     [&](const CDIBPtr& out, const CDIBPtr& src) { return Process(out, src, *params); });
}

int CDauber::StrokeLength(int intensity, double diagonal) {
    const double n = (static_cast<double>(static_cast<float>(intensity) * 0.001f) * diagonal + 1) * 0.5;
    return TruncClamp(n, 2, std::max(2, static_cast<int>(diagonal) + 2));
}

bool CDauber::Process(const CDIBPtr& output, const CDIBPtr& source, const CDauberParams& p) {
    if (output.IsEmpty() || source.IsEmpty() || source->GetBitCount() != 24 || output->GetBitCount() != 24 ||
        output->GetWidth() != source->GetWidth() || output->GetHeight() != source->GetHeight())
        return false;
    const int W = source->GetWidth(), H = source->GetHeight();
    crt::Rand rand(static_cast<std::uint32_t>(p.RandomSeed));
    const Rows24 out(output), src(source);
    for (int y = 0; y < H; ++y) {
        if (p.UseOriginalColor)
            std::memcpy(out.Pixel(0, y), src.Pixel(0, y), static_cast<size_t>(W) * 3);
        else
            for (int x = 0; x < W; ++x) PutColor(out.Pixel(x, y), p.Color);
    }
    const int n = StrokeLength(p.Intensity, Diagonal(W, H));
    std::vector<std::uint8_t> bits;
    std::vector<PointPairList> shapes(30);
    try {
        bits = DrawStrokeBits(rand, n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::uint8_t dabs[3000];
    const long long level = 8LL * p.Frequency;
    for (auto& d : dabs) d = level >= rand() ? 1 : 0;
    for (auto& shape : shapes) {
        if (!shape.Init(n)) return false;
        const int a = DrawWindowStart(rand, n);
        const int b = DrawWindowStart(rand, n);
        int x = 0, y = 0;
        // The list keeps the walk's order without repeats; the set answers
        // the membership test.
        std::unordered_set<long long> seen;
        for (int j = 0; j < n; ++j) {
            x += bits[static_cast<size_t>(a + j)] ? 1 : -1;
            y += bits[static_cast<size_t>(b + j)] ? 1 : -1;
            const long long key = (static_cast<long long>(x) << 32) ^ static_cast<std::uint32_t>(y);
            if (seen.insert(key).second) shape.Add(x, y);
        }
    }
    std::vector<StrokePixel> landed;
    landed.reserve(static_cast<size_t>(n));
    int m = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const bool dab = dabs[m] != 0;
            m = m == 2999 ? 0 : m + 1;
            if (!dab) continue;
            LandStroke(shapes[static_cast<size_t>(std::min(rand() / 1092, 29))], x, y, out, src, landed);
            if (landed.size() < 2) continue;
            std::uint64_t sum[3] = {0, 0, 0};
            for (const StrokePixel& l : landed) sum[0] += l.src[0], sum[1] += l.src[1], sum[2] += l.src[2];
            const std::uint64_t count = landed.size();
            const std::uint8_t mean[3] = {static_cast<std::uint8_t>(sum[0] / count),
                                          static_cast<std::uint8_t>(sum[1] / count),
                                          static_cast<std::uint8_t>(sum[2] / count)};
            for (const StrokePixel& l : landed) std::memcpy(l.out, mean, 3);
        }
        if (!Report(p, y, H)) return false;
    }
    return true;
}

CDIBPtr CImageFilter::GetDauberCache(CDauberParams& params) {
    return GetParamsCache<CDauber>(kDauberCacheSlot, params);
}

CFurryEdgesParams::CFurryEdgesParams() { GetConvolutionPreset(&Filter, 8); }

bool CFurryEdgesParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CFurryEdgesParams*>(&other);
    return o && o->Frequency == Frequency && o->Threshold == Threshold && o->FurLength == FurLength &&
           std::memcmp(&o->Filter, &Filter, sizeof(Filter)) == 0 && o->UseOriginalColor == UseOriginalColor &&
           o->Color == Color && o->UseOriginalCanvasColor == UseOriginalCanvasColor &&
           o->CanvasColor == CanvasColor && o->Angle == Angle && o->Variance == Variance && o->RandomSeed == RandomSeed;
}

CDIBPtr CFurryEdges::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CFurryEdgesParams*>(&baseParams);
    if (!params) return {};
    return RunCommon(source, *params, false, kSourcePalette,
                     [&](const CDIBPtr& out, const CDIBPtr& src) { return Process(out, src, *params); });
}

bool CFurryEdges::Process(const CDIBPtr& output, const CDIBPtr& source, const CFurryEdgesParams& p) {
    if (output.IsEmpty() || source.IsEmpty() || source->GetBitCount() != 24 || output->GetBitCount() != 24 ||
        output->GetWidth() != source->GetWidth() || output->GetHeight() != source->GetHeight())
        return false;
    const int W = source->GetWidth(), H = source->GetHeight();
    const int frequency = ClampInt(p.Frequency, 1, 1000);
    const int threshold = ClampInt(p.Threshold, 1, 255);
    const int angle = ClampInt(p.Angle, 0, 359);
    const int variance = ClampInt(p.Variance, 1, 359);
    crt::Rand rand(static_cast<std::uint32_t>(ClampInt(p.RandomSeed, 1, 999)));
    const int n = std::max(1, static_cast<int>(ClampInt(p.FurLength, 1, 1000) * Diagonal(W, H) * 0.0002));
    const CDIBPtr edges = GetEdgeCache(p.Filter, p.ProgressCallback, p.ProgressUserData);
    if (edges.IsEmpty() || edges->GetWidth() != W || edges->GetHeight() != H) return false;
    const Rows24 out(output), src(source);
    for (int y = 0; y < H; ++y) {
        if (p.UseOriginalCanvasColor)
            std::memcpy(out.Pixel(0, y), src.Pixel(0, y), static_cast<size_t>(W) * 3);
        else
            for (int x = 0; x < W; ++x) PutColor(out.Pixel(x, y), p.CanvasColor);
    }
    std::vector<std::uint8_t> bits;
    std::vector<PointPairList> shapes(30);
    try {
        bits = DrawStrokeBits(rand, n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int T = static_cast<int>((1000 - frequency) * 32.767);
    for (auto& shape : shapes) {
        if (!shape.Init(n)) return false;
        const int a = DrawWindowStart(rand, n);
        int x = 0;
        for (int s = 1; s <= n; ++s) {
            x += bits[static_cast<size_t>(a + s - 1)] ? 1 : -1;
            shape.Add(x, s);
        }
    }
    for (auto& shape : shapes) shape.Rotate(angle - variance + 2 * (rand() / (crt::kRandMax / variance)));
    const std::uint8_t strandColour[3] = {static_cast<std::uint8_t>(p.Color >> 16),
                                          static_cast<std::uint8_t>(p.Color >> 8), static_cast<std::uint8_t>(p.Color)};
    const std::uint8_t canvas[3] = {static_cast<std::uint8_t>(p.CanvasColor >> 16),
                                    static_cast<std::uint8_t>(p.CanvasColor >> 8),
                                    static_cast<std::uint8_t>(p.CanvasColor)};
    std::vector<StrokePixel> landed;
    landed.reserve(static_cast<size_t>(n));
    for (int y = 0; y < H; ++y) {
        const std::uint8_t* edgeRow = edges->GetScanLine(y);
        for (int x = 0; x < W; ++x) {
            const int v = rand();
            if (!(v > T && edgeRow[x] > threshold)) continue;
            LandStroke(shapes[static_cast<size_t>(std::min(rand() / 1092, 29))], x, y, out, src, landed);
            const size_t w = landed.size();
            if (w < 2) continue;
            std::uint64_t sum[3] = {0, 0, 0};
            for (const StrokePixel& l : landed) {
                const std::uint8_t* c = p.UseOriginalColor ? l.src : strandColour;
                sum[0] += c[0], sum[1] += c[1], sum[2] += c[2];
            }
            const double strand[3] = {static_cast<double>(sum[0] / w), static_cast<double>(sum[1] / w),
                                      static_cast<double>(sum[2] / w)};
            const double inv = 1.0 / static_cast<double>(w);
            for (size_t k = 0; k < w; ++k) {
                const std::uint8_t* base = p.UseOriginalCanvasColor ? landed[k].src : canvas;
                for (int c = 0; c < 3; ++c)
                    landed[k].out[c] = static_cast<std::uint8_t>(
                        base[c] * (static_cast<double>(k) * inv) + strand[c] * (static_cast<double>(w - k) * inv));
            }
        }
        if (!Report(p, y, H)) return false;
    }
    return true;
}
