#include "common/pimage/raw/nlm_denoise_plane.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/raw/image_pyramid.h"
#include "common/pimage/raw/multistage_median.h"
#include "platform/par/par.h"

namespace {

int Strips(int w, int h) { return std::max(1, std::min(par::GetMaxThreads(), std::min(w, h) / 100 + 1)); }

template <class T>
bool Level(const CDIBPtr& image, double s, double b, double R, int r, int accumulation, bool tableFlag, int tableForm,
           FilterProgressCallback callback, void* userData, double start, double end) {
    constexpr bool kDeep = std::is_same_v<T, std::uint16_t>;
    const int W = image->GetWidth(), H = image->GetHeight();
    std::array<float, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const double u = tableForm == kTableBrightness ? i / 255.0 : std::fabs(i - 127.5) / 127.5;
        table[static_cast<std::size_t>(i)] = static_cast<float>(std::min((1.5 - 0.9 * u * u * u) * b, 1.0));
    }
    const double K = kDeep ? 524280.0 : 2040.0;
    const std::uint32_t threshold = static_cast<std::uint32_t>(s * K * (2 * r + 1) * (2 * r + 1) + 0.5);
    const int E = static_cast<int>(std::ceil(R));
    std::vector<std::pair<int, int>> offsets;
    for (int dy = -E; dy <= 0; ++dy)
        for (int dx = -E; dx <= E; ++dx) {
            if (!(dy < 0 || dx < 0)) continue;
            const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            if (d > 0 && d <= R) offsets.emplace_back(dx, dy);
        }
    std::vector<const T*> rows(static_cast<std::size_t>(H));
    std::vector<T*> out(static_cast<std::size_t>(H));
    for (int y = 0; y < H; ++y) {
        rows[static_cast<std::size_t>(y)] = reinterpret_cast<const T*>(image->GetScanLine(y));
        out[static_cast<std::size_t>(y)] = reinterpret_cast<T*>(image->GetScanLine(y));
    }
    auto I = [&](int x, int y) -> std::uint32_t { return rows[static_cast<std::size_t>(y)][x]; };
    const std::size_t n = static_cast<std::size_t>(W) * H;
    std::vector<std::uint32_t> rowSums(n), sums(n, 0), counts(n, 0);
    std::vector<std::uint8_t> match(n);
    // In patch mode a match at p spreads over the square of radius r - 1
    // around it. Rather than scattering each match over that square (updates
    // that strips would race on), every pixel q gathers: the number of
    // matches whose square holds q (a box sum of the match flags) weights
    // both the pair (q, q + d) it adds to q and the pair (q - d, q) it adds
    // to q - d's partner q. The integer sums are the same; each pixel is
    // written by its own strip only.
    const bool patch = accumulation == kAccumulatePatch && r > 1;
    const int inner = patch ? r - 1 : 0;
    std::vector<std::uint16_t> rowBox(inner > 0 ? n : 0), weight(inner > 0 ? n : 0);
    const int strips = Strips(W, H);
    auto stripRows = [&](auto body) {
        par::For(strips, 1, [&](par::BlockContext& block) {
            const int m = static_cast<int>(block.begin());
            for (int y = m * H / strips; y < (m + 1) * H / strips; ++y) body(y);
        });
    };
    for (std::size_t o = 0; o < offsets.size(); ++o) {
        // Plain copies: the lambdas below capture them.
        const int dx = offsets[o].first, dy = offsets[o].second;
        // Squared differences summed along each row's patch width, one
        // scratch row per strip.
        par::For(strips, 1, [&](par::BlockContext& block) {
            const int m = static_cast<int>(block.begin());
            std::vector<std::uint32_t> e(static_cast<std::size_t>(W));
            for (int y = m * H / strips; y < (m + 1) * H / strips; ++y) {
                const T* row = rows[static_cast<std::size_t>(y)];
                const T* other = rows[static_cast<std::size_t>(std::clamp(y + dy, 0, H - 1))];
                for (int x = 0; x < W; ++x) {
                    const std::int64_t d = static_cast<std::int64_t>(other[std::clamp(x + dx, 0, W - 1)]) - row[x];
                    e[static_cast<std::size_t>(x)] = static_cast<std::uint32_t>(kDeep ? (d * d) >> 8 : d * d);
                }
                std::uint64_t sum = 0;
                for (int x = 0; x <= std::min(r, W - 1); ++x) sum += e[static_cast<std::size_t>(x)];
                std::uint32_t* outRow = rowSums.data() + static_cast<std::size_t>(y) * W;
                for (int x = 0; x < W; ++x) {
                    std::uint64_t v = sum;
                    if (!kDeep) v = std::min<std::uint64_t>(v, 65535);  // 16-bit sums saturate
                    outRow[x] = static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu));
                    if (x + r + 1 < W) sum += e[static_cast<std::size_t>(x + r + 1)];
                    if (x - r >= 0) sum -= e[static_cast<std::size_t>(x - r)];
                }
            }
        });
        // Patch distances down the columns and the match flags: each strip
        // of columns keeps one running sum per column and walks the rows.
        par::For(strips, 1, [&](par::BlockContext& block) {
            const int m = static_cast<int>(block.begin());
            const int x0 = m * W / strips, x1 = (m + 1) * W / strips;
            std::vector<std::uint64_t> sum(static_cast<std::size_t>(x1 - x0), 0);
            auto add = [&](int y, bool subtract) {
                const std::uint32_t* row = rowSums.data() + static_cast<std::size_t>(y) * W;
                for (int x = x0; x < x1; ++x) {
                    if (subtract)
                        sum[static_cast<std::size_t>(x - x0)] -= row[x];
                    else
                        sum[static_cast<std::size_t>(x - x0)] += row[x];
                }
            };
            for (int y = 0; y <= std::min(r, H - 1); ++y) add(y, false);
            for (int y = 0; y < H; ++y) {
                std::uint8_t* flags = match.data() + static_cast<std::size_t>(y) * W;
                for (int x = x0; x < x1; ++x) flags[x] = sum[static_cast<std::size_t>(x - x0)] < threshold ? 1 : 0;
                if (y + r + 1 < H) add(y + r + 1, false);
                if (y - r >= 0) add(y - r, true);
            }
        });
        // The weight of each pixel: the matches whose square holds it.
        if (inner > 0) {
            stripRows([&](int y) {
                const std::uint8_t* flags = match.data() + static_cast<std::size_t>(y) * W;
                std::uint16_t* box = rowBox.data() + static_cast<std::size_t>(y) * W;
                for (int x = 0; x < W; ++x) {
                    int c = 0;
                    for (int k = std::max(0, x - inner); k <= std::min(W - 1, x + inner); ++k) c += flags[k];
                    box[x] = static_cast<std::uint16_t>(c);
                }
            });
            stripRows([&](int y) {
                std::uint16_t* w = weight.data() + static_cast<std::size_t>(y) * W;
                std::fill(w, w + W, std::uint16_t{0});
                for (int k = std::max(0, y - inner); k <= std::min(H - 1, y + inner); ++k) {
                    const std::uint16_t* box = rowBox.data() + static_cast<std::size_t>(k) * W;
                    for (int x = 0; x < W; ++x) w[x] = static_cast<std::uint16_t>(w[x] + box[x]);
                }
            });
        }
        auto weightAt = [&](std::size_t i) -> std::uint32_t { return inner > 0 ? weight[i] : match[i]; };
        // Alike pairs average each other: q takes q + d's value with q's
        // weight and q - d's value with q - d's weight.
        stripRows([&](int y) {
            const bool forward = y + dy >= 0 && y + dy < H, backward = y - dy >= 0 && y - dy < H;
            const T* ahead = forward ? rows[static_cast<std::size_t>(y + dy)] : nullptr;
            const T* behind = backward ? rows[static_cast<std::size_t>(y - dy)] : nullptr;
            const std::size_t base = static_cast<std::size_t>(y) * W;
            const std::ptrdiff_t back = static_cast<std::ptrdiff_t>(dy) * W + dx;
            for (int x = 0; x < W; ++x) {
                const std::size_t i = base + x;
                std::uint32_t sum = sums[i], count = counts[i];
                if (ahead && x + dx >= 0 && x + dx < W) {
                    const std::uint32_t c = weightAt(i);
                    sum += c * ahead[x + dx];
                    count += c;
                }
                if (behind && x - dx >= 0 && x - dx < W) {
                    const std::uint32_t c = weightAt(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) - back));
                    sum += c * behind[x - dx];
                    count += c;
                }
                sums[i] = sum;
                counts[i] = count;
            }
        });
        if (callback) {
            const double share = static_cast<double>(o + 1) / offsets.size();
            if (!callback(userData, static_cast<int>((start + share * (end - start)) * 100), 100)) return false;
        }
    }
    const std::uint32_t top = kDeep ? 65535 : 255;
    stripRows([&](int y) {
        for (int x = 0; x < W; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * W + x;
            const std::uint32_t v = I(x, y), cnt = counts[i] + 1;
            const std::uint32_t m = static_cast<std::uint32_t>((static_cast<std::uint64_t>(sums[i]) + v + cnt / 2) / cnt);
            const float f = tableFlag ? table[std::min<std::uint32_t>(kDeep ? m >> 8 : m, 255)] : static_cast<float>(b);
            std::int64_t result;
            if (f == 1.0f)
                result = m;
            else
                result = static_cast<std::int64_t>(v) +
                         static_cast<std::int64_t>(std::trunc((static_cast<double>(m) - v) * f + 0.5));
            out[static_cast<std::size_t>(y)][x] = static_cast<T>(std::clamp<std::int64_t>(result, 0, top));
        }
    });
    return true;
}

// The plane's rows packed at the 4-byte aligned stride.
std::vector<std::uint8_t> Packed(const CDIBPtr& plane) {
    const int bytes = plane->GetWidth() * plane->GetBitCount() / 8;
    const int stride = (bytes + 3) & ~3;
    std::vector<std::uint8_t> p(static_cast<std::size_t>(stride) * plane->GetHeight());
    for (int y = 0; y < plane->GetHeight(); ++y)
        std::memcpy(p.data() + static_cast<std::size_t>(y) * stride, plane->GetScanLine(y), static_cast<std::size_t>(bytes));
    return p;
}

void Unpack(const std::vector<std::uint8_t>& p, const CDIBPtr& plane) {
    const int bytes = plane->GetWidth() * plane->GetBitCount() / 8;
    const int stride = (bytes + 3) & ~3;
    for (int y = 0; y < plane->GetHeight(); ++y)
        std::memcpy(plane->GetScanLine(y), p.data() + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(bytes));
}

}  // namespace

bool NLMDenoiseLevel(const CDIBPtr& image, double s, double b, double R, int r, int accumulation, bool tableFlag,
                     int tableForm, FilterProgressCallback callback, void* userData, double start, double end) {
    if (image.IsEmpty()) return false;
    if (image->GetBitCount() == 8)
        return Level<std::uint8_t>(image, s, b, R, r, accumulation, tableFlag, tableForm, callback, userData, start, end);
    if (image->GetBitCount() == 16)
        return Level<std::uint16_t>(image, s, b, R, r, accumulation, tableFlag, tableForm, callback, userData, start, end);
    return false;
}

CDIBPtr PyramidNLMDenoisePlane(const CDIBPtr& plane, double a, double b, double c, int r, double R, int accumulation,
                               bool tableFlag, int levelsWanted, double falloff, int tableForm,
                               FilterProgressCallback callback, void* userData, double start, double end,
                               bool inPlace) {
    if (plane.IsEmpty()) return {};
    const int bits = plane->GetBitCount();
    if (bits != 8 && bits != 16) return {};
    if (!(a > 0 && b > 0) && !(c > 0)) return plane;
    const int W = plane->GetWidth(), H = plane->GetHeight();
    const int L = std::clamp(static_cast<int>(std::floor(std::log2(std::max(1, std::min(W, H))))), 1, levelsWanted);
    std::vector<double> s(static_cast<std::size_t>(L)), bk(static_cast<std::size_t>(L));
    for (int k = 0; k < L; ++k) {
        s[static_cast<std::size_t>(k)] = std::min(a * a * std::pow(falloff, k), 1.0);
        bk[static_cast<std::size_t>(k)] = k == 0 ? b : std::min(1.2 * b, 1.0);
    }
    const int spans = L + (c > 0 ? 2 : 1);
    const double span = (end - start) / spans;
    double at = start;
    std::vector<std::uint8_t> pixels = Packed(plane);
    if (c > 0) {
        bool ok;
        if (bits == 8)
            ok = MultistageMedianBlend(W, H, pixels.data(), pixels.data(), c, callback, userData, at, at + span);
        else
            ok = MultistageMedianBlend(W, H, reinterpret_cast<const std::uint16_t*>(pixels.data()),
                                       reinterpret_cast<std::uint16_t*>(pixels.data()), c, callback, userData, at,
                                       at + span);
        if (!ok) return {};
        at += span;
        if (inPlace) Unpack(pixels, plane);
    }
    CImagePyramid pyramid;
    if (!pyramid.BuildLaplacian({W, H, bits}, pixels.data(), L, callback, userData, at, at + span)) return {};
    at += span;
    for (;;) {
        const int n = pyramid.GetCount();
        const CDIBPtr top = pyramid.GetLevel(n - 1);
        if (s[static_cast<std::size_t>(n - 1)] > 0 &&
            !NLMDenoiseLevel(top, s[static_cast<std::size_t>(n - 1)], bk[static_cast<std::size_t>(n - 1)], R, r,
                             accumulation, tableFlag, tableForm, callback, userData, at, at + span))
            return {};
        at += span;
        if (n == 1) return top;
        if (pyramid.CollapseLevel(callback, userData, at - span, at).IsEmpty()) return {};
    }
}

CDIBPtr DenoiseLumaPlane(const CDIBPtr& plane, double h, double blend, double medianBlend, bool tableFlag,
                         bool visualise, FilterProgressCallback callback, void* userData, double start, double end,
                         bool inPlace) {
    CDIBPtr out = PyramidNLMDenoisePlane(plane, h, blend, medianBlend, 2, std::max(2.0, 4 * std::sqrt(h)),
                                         kAccumulatePatch, tableFlag, 4, 0.15, kTableBrightness, callback, userData,
                                         start, end, inPlace);
    if (visualise && !out.IsEmpty() && !AmplifyFinestDetail(out, 0, 5, callback, userData)) return {};
    return out;
}

CDIBPtr DenoiseChromaPlane(const CDIBPtr& plane, double o, double blend, double medianBlend, bool tableFlag,
                           bool visualise, FilterProgressCallback callback, void* userData, double start, double end,
                           bool inPlace) {
    CDIBPtr out = PyramidNLMDenoisePlane(plane, 2 * o, blend, medianBlend, 1, std::max(2.0, 4 * std::sqrt(o)),
                                         kAccumulatePixelPairs, tableFlag, 4, 0.15, kTableDistanceFromNeutral,
                                         callback, userData, start, end, inPlace);
    if (visualise && !out.IsEmpty() && !AmplifyFinestDetail(out, 0, 5, callback, userData)) return {};
    return out;
}

bool AmplifyFinestDetail(CDIBPtr& plane, int otherGain, int finestGain, FilterProgressCallback callback,
                         void* userData) {
    if (plane.IsEmpty()) return false;
    const int bits = plane->GetBitCount();
    if (bits != 8 && bits != 16) return false;
    const std::vector<std::uint8_t> pixels = Packed(plane);
    CImagePyramid pyramid;
    if (!pyramid.BuildLaplacian({plane->GetWidth(), plane->GetHeight(), bits}, pixels.data(), 3, nullptr, nullptr, 0, 1))
        return false;
    const int z = bits == 8 ? 127 : 32767, top = bits == 8 ? 255 : 65535;
    for (int k = 0; k < pyramid.GetCount(); ++k) {
        if (callback && !callback(userData, 1, 1)) return false;
        const CDIBPtr& level = pyramid.GetLevel(k);
        const int g = k == 0 ? finestGain : otherGain;
        for (int y = 0; y < level->GetHeight(); ++y) {
            std::uint8_t* row = level->GetScanLine(y);
            for (int x = 0; x < level->GetWidth(); ++x) {
                if (bits == 8) {
                    row[x] = static_cast<std::uint8_t>(std::clamp(g * (row[x] - z) + z, 0, top));
                } else {
                    auto* r16 = reinterpret_cast<std::uint16_t*>(row);
                    r16[x] = static_cast<std::uint16_t>(std::clamp(g * (r16[x] - z) + z, 0, top));
                }
            }
        }
    }
    const CDIBPtr collapsed = pyramid.Collapse(nullptr, nullptr, 0, 1);
    if (collapsed.IsEmpty()) return false;
    plane = collapsed;
    return true;
}
