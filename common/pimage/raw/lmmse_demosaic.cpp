#include "common/pimage/raw/lmmse_demosaic.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "platform/system/thread.h"

namespace {

constexpr int kPattern[6][6] = {
    {1, 1, 0, 1, 1, 2}, {1, 1, 2, 1, 1, 0}, {2, 0, 1, 0, 2, 1},
    {1, 1, 2, 1, 1, 0}, {1, 1, 0, 1, 1, 2}, {0, 2, 1, 2, 0, 1},
};
constexpr int kBuf = 284;     // tile buffer side: 256 + 2 x 14
constexpr int kMargin = 14;   // buffer pixel (0, 0) is image (tile row - 14, tile column - 14)
constexpr int kPlanes = 11;
constexpr float kScale = 1.0f / 65535.0f;
constexpr float kH[9] = {0.10315262f, 0.09997895f, 0.09103186f, 0.07786368f, 0.06256522f,
                         0.04722671f, 0.03348875f, 0.02230832f, 0.01396019f};

struct Term {
    int dr, dc, sample, weight;
};

// The green estimate of one direction at a red or blue cell.
struct GreenSet {
    std::vector<Term> terms;
    int divisor = 1;
    std::vector<Term> bounds;  // greens that bound the estimate
};

struct Neighbour {
    int dr, dc;
};

struct Cell {
    int colour = 1;
    GreenSet green[2];  // 0 vertical, 1 horizontal
    std::vector<Neighbour> red, blue;
};

struct PatternTable {
    Cell cells[6][6];
};

int ColourAt(int r, int c) { return kPattern[((r % 6) + 6) % 6][((c % 6) + 6) % 6]; }

GreenSet BuildGreenSet(int r, int c, bool vertical) {
    const int o = ColourAt(r, c);
    GreenSet s;
    std::vector<Term> same;
    int sameTally = 0, greenTally = 0;
    auto addCentre = [&](int w) {
        if (!same.empty() && same.front().dr == 0 && same.front().dc == 0)
            same.front().weight += w;
        else
            same.insert(same.begin(), Term{0, 0, o, w});
    };
    for (const int sign : {-1, 1}) {
        const int dr = vertical ? sign : 0, dc = vertical ? 0 : sign;
        if (ColourAt(r + 2 * dr, c + 2 * dc) == o) {
            addCentre(2);
            same.push_back({2 * dr, 2 * dc, o, -2});
            sameTally += 8;
        } else {
            for (const int shift : {-1, 1}) {
                const int sr = 2 * dr + (vertical ? 0 : shift), sc = 2 * dc + (vertical ? shift : 0);
                if (ColourAt(r + sr, c + sc) != o) continue;
                addCentre(2);
                same.push_back({sr, sc, o, -2});
                sameTally += 8;
            }
        }
    }
    std::vector<Term> greens;
    for (const int sign : {-1, 1}) {
        const int dr = vertical ? sign : 0, dc = vertical ? 0 : sign;
        if (ColourAt(r + dr, c + dc) == 1) {
            greens.push_back({dr, dc, 1, 4});
            greenTally += 4;
        } else if (ColourAt(r + 2 * dr, c + 2 * dc) == 1) {
            greens.push_back({2 * dr, 2 * dc, 1, 2});
            greenTally += 2;
        }
    }
    s.bounds = greens;
    if (sameTally && greenTally) {
        for (Term& t : same) t.weight *= greenTally;
        for (Term& t : greens) t.weight *= sameTally;
        s.divisor = sameTally * greenTally;
    } else {
        s.divisor = std::max(1, sameTally ? sameTally : greenTally);
    }
    s.terms = same;
    s.terms.insert(s.terms.end(), greens.begin(), greens.end());
    return s;
}

PatternTable BuildPatternTable() {
    PatternTable t;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            Cell& cell = t.cells[r][c];
            cell.colour = ColourAt(r, c);
            if (cell.colour != 1) {
                cell.green[0] = BuildGreenSet(r, c, true);
                cell.green[1] = BuildGreenSet(r, c, false);
            }
            static constexpr Neighbour kOrder[8] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
            for (const Neighbour& n : kOrder) {
                const int k = ColourAt(r + n.dr, c + n.dc);
                if (k == 0 && cell.colour != 0) cell.red.push_back(n);
                if (k == 2 && cell.colour != 2) cell.blue.push_back(n);
            }
        }
    return t;
}

struct Band {
    const LmmseContext* ctx;
    const std::uint16_t* raw;  // the mosaic as it was before the bands ran
    const PatternTable* table;
    int first, end;
    FilterProgressCallback callback;
    void* userData;
    std::atomic<int>* failed;
};

// Before a tile and between stages: false once the run is cancelled.
bool Check(const Band& b, int tileRow) {
    if (b.callback) {
        if (!b.callback(b.userData, tileRow, b.end - 2)) {
            *b.failed = 1;
            return false;
        }
        return true;
    }
    return !*b.failed;
}

void RunBand(const Band& b) {
    const LmmseContext& ctx = *b.ctx;
    const int W = ctx.Width, H = ctx.Height;
    // A band of one or two rows still runs its tile: skipping it would leave
    // those rows with nothing but their own colour.
    if (b.first >= b.end) return;
    const int tileEnd = std::max(b.end - 2, b.first + 1);
    std::vector<float> fbuf;
    std::vector<std::uint16_t> dir[2];  // 0 horizontal, 1 vertical
    try {
        fbuf.assign(static_cast<std::size_t>(kBuf) * kBuf * kPlanes, 0.0f);
    } catch (const std::bad_alloc&) {
        std::fputs("lmmse_interpolate() calloc failure\n", stderr);
        return;
    }
    try {
        dir[0].assign(static_cast<std::size_t>(kBuf) * kBuf * 3, 0);
        dir[1].assign(static_cast<std::size_t>(kBuf) * kBuf * 3, 0);
    } catch (const std::bad_alloc&) {
        std::fputs("LSMME AHD front-end calloc failure\n", stderr);
        return;
    }
    auto raw = [&](int r, int c, int s) { return static_cast<int>(b.raw[(static_cast<std::size_t>(r) * W + c) * 4 + s]); };
    auto P = [&](int plane, int y, int x) -> float& {
        return fbuf[(static_cast<std::size_t>(y) * kBuf + x) * kPlanes + plane];
    };
    auto D = [&](int d, int y, int x, int s) -> std::uint16_t& {
        return dir[d][(static_cast<std::size_t>(y) * kBuf + x) * 3 + s];
    };

    for (int row = b.first; row < tileEnd; row += 250) {
        for (int col = 16; col < W - 16; col += 250) {
            if (!Check(b, row)) return;
            const int coreH = std::min(row + 256, H - 16) - row, coreW = std::min(col + 256, W - 16) - col;
            const int r0 = row - kMargin, c0 = col - kMargin;
            const int extH = coreH + 2 * kMargin, extW = coreW + 2 * kMargin;
            // 1. Directional greens.
            for (int y = 0; y < extH; ++y)
                for (int x = 0; x < extW; ++x) {
                    const int r = r0 + y, c = c0 + x;
                    const Cell& cell = b.table->cells[((r % 6) + 6) % 6][((c % 6) + 6) % 6];
                    if (cell.colour == 1) {
                        D(0, y, x, 1) = D(1, y, x, 1) = static_cast<std::uint16_t>(raw(r, c, 1));
                        continue;
                    }
                    for (int d = 0; d < 2; ++d) {
                        const GreenSet& set = cell.green[d];  // 0 vertical, 1 horizontal
                        long long sum = 0;
                        for (const Term& t : set.terms) sum += static_cast<long long>(t.weight) * raw(r + t.dr, c + t.dc, t.sample);
                        int lo = 65535, hi = 0;
                        for (const Term& t : set.bounds) {
                            lo = std::min(lo, raw(r + t.dr, c + t.dc, 1));
                            hi = std::max(hi, raw(r + t.dr, c + t.dc, 1));
                        }
                        long long g = sum / set.divisor;
                        if (!set.bounds.empty()) g = std::clamp<long long>(g, lo, hi);
                        D(d == 0 ? 1 : 0, y, x, 1) = static_cast<std::uint16_t>(std::clamp<long long>(g, 0, 65535));
                    }
                    D(0, y, x, cell.colour) = D(1, y, x, cell.colour) = static_cast<std::uint16_t>(raw(r, c, cell.colour));
                }
            // 2. Directional red and blue.
            for (int y = 1; y < extH - 1; ++y)
                for (int x = 1; x < extW - 1; ++x) {
                    const int r = r0 + y, c = c0 + x;
                    const Cell& cell = b.table->cells[((r % 6) + 6) % 6][((c % 6) + 6) % 6];
                    for (int d = 0; d < 2; ++d)
                        for (const int t : {0, 2}) {
                            const std::vector<Neighbour>& list = t == 0 ? cell.red : cell.blue;
                            if (t == cell.colour || list.empty()) continue;
                            const int n = static_cast<int>(list.size());
                            long long v = static_cast<long long>(n) * D(d, y, x, 1);
                            for (const Neighbour& nb : list) v += raw(r + nb.dr, c + nb.dc, t) - D(d, y + nb.dr, x + nb.dc, 1);
                            D(d, y, x, t) = static_cast<std::uint16_t>(std::clamp<long long>(v / n, 0, 65535));
                        }
                }
            // 3. Float planes.
            for (int y = 0; y < extH; ++y)
                for (int x = 0; x < extW; ++x) {
                    P(0, y, x) = (D(0, y, x, 1) - D(0, y, x, 0)) * kScale;
                    P(1, y, x) = (D(1, y, x, 1) - D(1, y, x, 0)) * kScale;
                    P(4, y, x) = (D(0, y, x, 1) - D(0, y, x, 2)) * kScale;
                    P(5, y, x) = (D(1, y, x, 1) - D(1, y, x, 2)) * kScale;
                    P(8, y, x) = D(0, y, x, 1) * kScale;
                    P(9, y, x) = D(1, y, x, 1) * kScale;
                }
            if (!Check(b, row)) return;
            // 4. Smoothing.
            const int yEnd = std::min(274, extH - 10), xEnd = std::min(274, extW - 10);
            for (int y = 10; y < yEnd; ++y)
                for (int x = 10; x < xEnd; ++x) {
                    float a = kH[0] * P(0, y, x), bb = kH[0] * P(4, y, x), c = kH[0] * P(1, y, x), d = kH[0] * P(5, y, x);
                    for (int k = 1; k <= 8; ++k) {
                        a += kH[k] * (P(0, y, x - k) + P(0, y, x + k));
                        bb += kH[k] * (P(4, y, x - k) + P(4, y, x + k));
                        c += kH[k] * (P(1, y - k, x) + P(1, y + k, x));
                        d += kH[k] * (P(5, y - k, x) + P(5, y + k, x));
                    }
                    P(2, y, x) = a;
                    P(6, y, x) = bb;
                    P(3, y, x) = c;
                    P(7, y, x) = d;
                }
            if (!Check(b, row)) return;
            // 5. LMMSE fusion at red and blue pixels.
            for (int y = 10; y < yEnd; ++y)
                for (int x = 10; x < xEnd; ++x) {
                    const int colour = ColourAt(r0 + y, c0 + x);
                    if (colour == 1) continue;
                    const int q = colour == 0 ? 0 : 4;
                    float xH[2], eH[2], nH[2], xV[2], eV[2], nV[2];
                    for (int m = 0; m < 2; ++m) {
                        for (int vertical = 0; vertical < 2; ++vertical) {
                            const int rawPlane = 4 * m + vertical, smooth = 4 * m + 2 + vertical;
                            float mu = 0;
                            for (int k = -4; k <= 4; ++k)
                                mu += vertical ? P(smooth, y + k, x) : P(smooth, y, x + k);
                            mu *= 0.11111111f;
                            float sx = 1e-7f, sn = 1e-7f;
                            for (int k = -4; k <= 4; ++k) {
                                const float s = vertical ? P(smooth, y + k, x) : P(smooth, y, x + k);
                                const float rv = vertical ? P(rawPlane, y + k, x) : P(rawPlane, y, x + k);
                                sx += (s - mu) * (s - mu);
                                sn += (rv - s) * (rv - s);
                            }
                            const float yv = P(q + vertical, y, x), sv = P(q + 2 + vertical, y, x);
                            const float est = (sx * yv + sn * sv) / (sx + sn), err = sx * sn / (sx + sn);
                            (vertical ? xV : xH)[m] = est;
                            (vertical ? eV : eH)[m] = err;
                            (vertical ? nV : nH)[m] = sn;
                        }
                    }
                    const int p = nH[0] + nV[0] > nH[1] + nV[0] ? 0 : 1;
                    P(10, y, x) = (eV[p] * xH[p] + eH[p] * xV[p]) / (eH[p] + eV[p]);
                    P(8, y, x) = (nH[p] * P(9, y, x) + nV[p] * P(8, y, x)) / (nH[p] + nV[p]);
                }
            if (!Check(b, row)) return;
            // 6. Full colour.
            for (int y = 0; y < extH; ++y)
                for (int x = 0; x < extW; ++x) {
                    const int colour = ColourAt(r0 + y, c0 + x);
                    if (colour == 1) {
                        P(1, y, x) = raw(r0 + y, c0 + x, 1) * kScale;
                    } else {
                        P(colour, y, x) = P(8, y, x) - P(10, y, x);
                        P(1, y, x) = P(8, y, x);
                    }
                }
            if (!Check(b, row)) return;
            for (int y = 1; y < extH - 1; ++y)
                for (int x = 1; x < extW - 1; ++x) {
                    const Cell& cell = b.table->cells[(((r0 + y) % 6) + 6) % 6][(((c0 + x) % 6) + 6) % 6];
                    for (const int t : {0, 2}) {
                        const std::vector<Neighbour>& list = t == 0 ? cell.red : cell.blue;
                        if (t == cell.colour || list.empty()) continue;
                        float sum = 0;
                        for (const Neighbour& nb : list) sum += P(t, y + nb.dr, x + nb.dc) - P(1, y + nb.dr, x + nb.dc);
                        P(t, y, x) = sum / static_cast<float>(list.size()) + P(1, y, x);
                    }
                }
            if (!Check(b, row)) return;
            // 7. The core back into the image.
            for (int y = kMargin; y < kMargin + coreH; ++y)
                for (int x = kMargin; x < kMargin + coreW; ++x) {
                    std::uint16_t* px = ctx.Image + (static_cast<std::size_t>(r0 + y) * W + (c0 + x)) * 4;
                    for (int s = 0; s < 3; ++s)
                        px[s] = static_cast<std::uint16_t>(
                            std::clamp(std::trunc(P(s, y, x) * 65535.0f + 0.5f), 0.0f, 65535.0f));
                }
        }
    }
}

}  // namespace

int LmmsePatternColour(int r, int c) { return ColourAt(r, c); }

void BorderFill16(const LmmseContext& ctx) {
    const int W = ctx.Width, H = ctx.Height;
    std::vector<std::uint16_t> copy(ctx.Image, ctx.Image + static_cast<std::size_t>(W) * H * 4);
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            if (!(r < 16 || r >= H - 16 || c < 16 || c >= W - 16)) continue;
            long long total[3] = {0, 0, 0};
            int count[3] = {0, 0, 0};
            for (int y = std::max(0, r - 2); y <= std::min(H - 1, r + 2); ++y)
                for (int x = std::max(0, c - 2); x <= std::min(W - 1, c + 2); ++x) {
                    const int k = ColourAt(y, x);
                    total[k] += copy[(static_cast<std::size_t>(y) * W + x) * 4 + k];
                    ++count[k];
                }
            const int own = ColourAt(r, c);
            std::uint16_t* px = ctx.Image + (static_cast<std::size_t>(r) * W + c) * 4;
            for (int k = 0; k < 3; ++k)
                if (k != own && count[k]) px[k] = static_cast<std::uint16_t>(total[k] / count[k]);
        }
}

bool LmmseDemosaicRun(const LmmseContext& ctx, FilterProgressCallback callback, void* userData) {
    if (!ctx.Image || ctx.Width < 1 || ctx.Height < 1) return false;
    std::atomic<int> failed{0};
    BorderFill16(ctx);
    const PatternTable table = BuildPatternTable();
    // Every band reads the mosaic as it was, whatever its neighbours have
    // written meanwhile, so the result does not depend on thread timing.
    const std::vector<std::uint16_t> raw(ctx.Image, ctx.Image + static_cast<std::size_t>(ctx.Width) * ctx.Height * 4);
    const int k = (ctx.Height - 16) / 16;
    std::vector<Band> bands(16);
    int previous = 16;
    for (int i = 0; i < 16; ++i) {
        Band& b = bands[static_cast<std::size_t>(i)];
        b = Band{&ctx, raw.data(), &table, std::max(16, previous), i == 15 ? ctx.Height - 16 : k * (i + 1),
                 nullptr, nullptr, &failed};
        previous = b.end;
    }
    bands[15].callback = callback;
    bands[15].userData = userData;
    std::vector<sys::Thread> threads;
    threads.reserve(15);
    for (int i = 0; i < 15; ++i) {
        const Band* band = &bands[static_cast<std::size_t>(i)];
        sys::Thread t([band]() -> sys::DWORD {
            RunBand(*band);
            return 0;
        }, 0, 128 * 1024);
        if (!t) {
            RunBand(*band);
            continue;
        }
        threads.push_back(std::move(t));
    }
    RunBand(bands[15]);
    for (sys::Thread& t : threads) t.Wait();
    return !failed;
}
