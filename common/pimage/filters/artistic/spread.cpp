#include "common/pimage/filters/artistic/spread.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/par/par.h"

using namespace artistic;

namespace {

bool Check24(const CDIBPtr& output, const CDIBPtr& source) {
    return !output.IsEmpty() && !source.IsEmpty() && source->GetBitCount() == 24 && output->GetBitCount() == 24 &&
           output->GetWidth() == source->GetWidth() && output->GetHeight() == source->GetHeight();
}

// Rows or table entries per block of the parallel loops; the result does not
// depend on it (each block starts its generator at its own draw).
constexpr long long kBlockRows = 64;

}  // namespace

bool CSpreadParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CSpreadParams*>(&other);
    return o && o->HorizontalSpread == HorizontalSpread && o->VerticalSpread == VerticalSpread &&
           o->RandomSeed == RandomSeed;
}

CDIBPtr CSpread::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CSpreadParams*>(&baseParams);
    if (!params) return {};
    return RunCommon(source, *params, false, kSourcePalette,
                     [&](const CDIBPtr& out, const CDIBPtr& src) { return Process(out, src, *params); });
}

bool CSpread::Process(const CDIBPtr& output, const CDIBPtr& source, const CSpreadParams& p) {
    if (!Check24(output, source)) return false;
    const int W = source->GetWidth(), H = source->GetHeight();
    const double D = Diagonal(W, H);
    const int hs = 1 + static_cast<int>(ClampInt(p.HorizontalSpread, 1, 1000) * D * 0.0001);
    const int vs = 1 + static_cast<int>(ClampInt(p.VerticalSpread, 1, 1000) * D * 0.0001);
    const int hh = hs / 2, vh = vs / 2;
    // Windows wider than the generator's range draw with a divisor of 1.
    const int dh = std::max(1, static_cast<int>(32767.0 / hs));
    const int dv = std::max(1, static_cast<int>(32767.0 / vs));
    const std::uint32_t seed = static_cast<std::uint32_t>(p.RandomSeed);
    const long long N = static_cast<long long>(H) + W;
    std::vector<int> htab, vtab;
    try {
        htab.resize(static_cast<size_t>(N));
        vtab.resize(static_cast<size_t>(N));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Entry i draws the (2i)th and (2i + 1)th numbers of the seed's sequence.
    par::For(N, kBlockRows, [&](par::BlockContext& block) {
        crt::Rand rand(seed);
        rand.Discard(2 * static_cast<std::uint64_t>(block.begin()));
        for (long long i = block.begin(); i < block.end(); ++i) {
            htab[static_cast<size_t>(i)] = rand() / dh - hh;
            vtab[static_cast<size_t>(i)] = rand() / dv - vh;
        }
    });
    const Rows24 out(output), src(source);
    // Row y draws the two numbers after the tables' 2N and the 2y of the rows before it.
    return par::For(
        H, kBlockRows, [&](par::BlockContext& block) {
            crt::Rand rand(seed);
            rand.Discard(2 * static_cast<std::uint64_t>(N) + 2 * static_cast<std::uint64_t>(block.begin()));
            for (long long row = block.begin(); row < block.end(); ++row) {
                if (!block.Continue()) return;
                const int y = static_cast<int>(row);
                const int a = rand(), b = rand();
                const int hStart = static_cast<int>((H - 1) * (a * (1.0 / 32767)));
                const int vStart = static_cast<int>((H - 1) * (b * (1.0 / 32767)));
                for (int x = 0; x < W; ++x) {
                    int sx = x + htab[static_cast<size_t>(hStart + x)];
                    if (sx < 0 || sx >= W) sx = x;
                    int sy = y + vtab[static_cast<size_t>(vStart + x)];
                    if (sy < 0 || sy >= H) sy = y;
                    std::memcpy(out.Pixel(x, y), src.Pixel(sx, sy), 3);
                }
                if (y % 10 == 0 && block.IsFirst() && !Report(p, y, H)) block.Cancel();
            }
        });
}

bool CStainedGlassParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CStainedGlassParams*>(&other);
    return o && o->ChunkSize == ChunkSize && o->RandomSeed == RandomSeed;
}

CDIBPtr CStainedGlass::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CStainedGlassParams*>(&baseParams);
    if (!params) return {};
    return RunCommon(source, *params, false, kSourcePalette,
                     [&](const CDIBPtr& out, const CDIBPtr& src) { return Process(out, src, *params); });
}

CDIBPtr CStainedGlass::ApplyWithDefaults(CStainedGlass& filter, const CDIBPtr& source) {
    CStainedGlassParams params;
    return filter.Apply(source, params);
}

bool CStainedGlass::Process(const CDIBPtr& output, const CDIBPtr& source, const CStainedGlassParams& p) {
    if (!Check24(output, source)) return false;
    const int W = source->GetWidth(), H = source->GetHeight();
    const double e = p.ChunkSize * 0.001;
    const int ch = std::max(3, TruncClamp(H * e, -1, 1 << 30));
    const int cw = std::max(3, TruncClamp(W * e, -1, 1 << 30));
    const long long K = (static_cast<long long>(H / ch) + 1) * (W / cw);
    const long long pixels = static_cast<long long>(W) * H;

    struct Cell {
        int cx = 0, cy = 0;
        long long count = 0;
        std::uint64_t sumR = 0, sumG = 0, sumB = 0;
        std::uint8_t r = 0, g = 0, b = 0;
        bool finished = false;
    };
    struct Pixel {
        int owner = -1;
        bool border = false;
    };
    std::vector<Cell> cells;
    std::vector<Pixel> owners;
    try {
        cells.resize(static_cast<size_t>(K));
        owners.resize(static_cast<size_t>(pixels));
    } catch (const std::bad_alloc&) {
        return false;
    }
    crt::Rand rand(static_cast<std::uint32_t>(p.RandomSeed));
    // Cells wider than the generator's range draw with a divisor of 1.
    const int divW = std::max(1, crt::kRandMax / cw), divH = std::max(1, crt::kRandMax / ch);
    long long x0 = 0, y0 = 0;
    for (Cell& c : cells) {
        c.cx = static_cast<int>(std::min<long long>(x0 + rand() / divW, W));
        c.cy = static_cast<int>(std::min<long long>(rand() / divH + y0, H));
        x0 += cw;
        if (x0 > W) {
            x0 = 0;
            y0 += ch;
            if (y0 > H) y0 = 0;
        }
    }

    const Rows24 out(output), src(source);
    const double D = Diagonal(W, H);
    long long claimed = 0;
    const long long lastIndex = pixels - 1;
    for (long long rho = 1; rho <= D && claimed < pixels; ++rho) {
        const double step = std::atan2(0.4, static_cast<double>(rho));
        for (size_t ci = 0; ci < cells.size(); ++ci) {
            Cell& c = cells[ci];
            if (c.finished) continue;
            const long long before = c.count;
            for (double t = 0; t <= 6.2831854820251465; t += step) {
                const long long x = c.cx + static_cast<long long>(std::cos(t) * rho);
                const long long y = c.cy + static_cast<long long>(std::sin(t) * rho);
                if (x < 0 || x >= W || y < 0 || y >= H) continue;
                const long long index = x + static_cast<long long>(W) * y;
                Pixel& px = owners[static_cast<size_t>(index)];
                if (px.owner >= 0) continue;
                px.owner = static_cast<int>(ci);
                const long long neighbours[8] = {index - 1, index + 1, index - W, index + W,
                                                 index - W - 1, index - W + 1, index + W - 1, index + W + 1};
                for (long long n : neighbours) {
                    if (n < 0 || n > lastIndex) continue;
                    const int o = owners[static_cast<size_t>(n)].owner;
                    if (o >= 0 && o != static_cast<int>(ci)) {
                        px.border = true;
                        break;
                    }
                }
                const std::uint8_t* s = src.Pixel(static_cast<int>(x), static_cast<int>(y));
                c.sumB += s[0], c.sumG += s[1], c.sumR += s[2];
                ++c.count;
                ++claimed;
            }
            if (!Report(p, static_cast<int>(std::min<long long>(claimed, 1LL << 30)),
                        static_cast<int>(std::min<long long>(pixels, 1LL << 30))))
                return false;
            if (c.count == before) c.finished = true;
        }
    }
    for (Cell& c : cells)
        if (c.count > 0) {
            c.r = static_cast<std::uint8_t>(c.sumR / static_cast<std::uint64_t>(c.count));
            c.g = static_cast<std::uint8_t>(c.sumG / static_cast<std::uint64_t>(c.count));
            c.b = static_cast<std::uint8_t>(c.sumB / static_cast<std::uint64_t>(c.count));
        }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Pixel& px = owners[static_cast<size_t>(x + static_cast<long long>(W) * y)];
            std::uint8_t* d = out.Pixel(x, y);
            if (px.owner < 0 || px.border) {
                d[0] = d[1] = d[2] = 0;
            } else {
                const Cell& c = cells[static_cast<size_t>(px.owner)];
                d[0] = c.b, d[1] = c.g, d[2] = c.r;
            }
        }
    return true;
}
