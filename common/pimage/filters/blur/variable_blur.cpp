#include "common/pimage/filters/blur/variable_blur.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <thread>
#include <vector>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/develop/develop_params.h"
#include "common/pimage/filters/develop/selective_collectors.h"
#include "platform/par/par.h"

bool CVariableBlurParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CVariableBlurParams*>(&other);
    return o && o->Radius == Radius && o->RadiusMap == RadiusMap && o->Iterations == Iterations &&
           o->DevelopPrepass == DevelopPrepass && o->CropRect.left == CropRect.left &&
           o->CropRect.top == CropRect.top && o->CropRect.right == CropRect.right &&
           o->CropRect.bottom == CropRect.bottom && o->ImageSize.cx == ImageSize.cx && o->ImageSize.cy == ImageSize.cy &&
           o->DevelopParams == DevelopParams;
}

CVariableBlur::CVariableBlur() { m_formats = {kDIB_BGR24, kDIB_RGBA64, kDIB_Gray8, kDIB_Gray16}; }

namespace {
// Conversion progress: the filter's callback with the conversion's rows.
struct ConvertProgress {
    const CFilterParams* p;
    static int Call(void* self, unsigned done, unsigned total) {
        const auto* cp = static_cast<ConvertProgress*>(self);
        if (!cp->p->ProgressCallback) return 1;
        return cp->p->ProgressCallback(cp->p->ProgressUserData, static_cast<int>(done), static_cast<int>(total));
    }
};

#define TOLVEX_SSE41 __attribute__((target("sse4.1")))

std::atomic<bool> g_vectorKernels{true};

bool HaveSSE41() {
    static const bool have = __builtin_cpu_supports("sse4.1");
    return have && g_vectorKernels.load(std::memory_order_relaxed);
}

// Three 8-bit samples as the first three of four 32-bit lanes (the fourth 0).
TOLVEX_SSE41 inline __m128i Load3(const std::uint8_t* px) {
    const int v = px[0] | (px[1] << 8) | (px[2] << 16);
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(v));
}

// Running sums of `n` 3-sample pixels, `step` bytes apart, into s[4 (k + 1)]
// (lanes of four, s[0..3] already set).
TOLVEX_SSE41 inline void RunningSums3(const std::uint8_t* px, std::ptrdiff_t step, int n, std::int32_t* s,
                                      std::ptrdiff_t stride) {
    __m128i acc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    for (int k = 0; k < n; ++k) {
        acc = _mm_add_epi32(acc, Load3(px + k * step));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(s + (k + 1) * stride), acc);
    }
}

// The whole-number quotient of sums of d 8-bit samples (below 2^24) by d: a
// single-precision estimate is at most one away, and the remainder fixes it.
TOLVEX_SSE41 inline __m128i DivideSums(__m128i n, int d, float reciprocal) {
    const __m128i q = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(n), _mm_set1_ps(reciprocal)));
    const __m128i rem = _mm_sub_epi32(n, _mm_mullo_epi32(q, _mm_set1_epi32(d)));
    const __m128i low = _mm_cmplt_epi32(rem, _mm_setzero_si128());
    const __m128i high = _mm_cmpgt_epi32(rem, _mm_set1_epi32(d - 1));
    return _mm_sub_epi32(_mm_add_epi32(q, low), high);
}

// One blurred 3-sample 8-bit pixel from its four running-sum positions; the
// same interpolation as the scalar code, lane by lane. Writes 3 bytes.
TOLVEX_SSE41 inline void BlurPixel3(const std::int32_t* sOH, const std::int32_t* sOL, const std::int32_t* sIH,
                                    const std::int32_t* sIL, int dO, int dI, float rO, float rI, float frac,
                                    std::uint8_t* o) {
    auto load = [](const std::int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i outer = DivideSums(_mm_sub_epi32(load(sOH), load(sOL)), dO, rO);
    const __m128i inner = DivideSums(_mm_sub_epi32(load(sIH), load(sIL)), dI, rI);
    const __m128 value = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(inner, outer)), _mm_set1_ps(frac)),
                                    _mm_cvtepi32_ps(outer));
    const __m128i q = _mm_cvttps_epi32(value);
    const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(q, q), _mm_setzero_si128()));
    o[0] = static_cast<std::uint8_t>(bytes);
    o[1] = static_cast<std::uint8_t>(bytes >> 8);
    o[2] = static_cast<std::uint8_t>(bytes >> 16);
}


// What the vector line functions need of a pass.
struct Boxes3 {
    const int* r;          // whole radius per map value
    const float* radius;   // radius per map value
    const float* recip;    // 1 / d per count d
};

// One blurred position x of a line of `len`; sums of position j at s + j * stride.
TOLVEX_SSE41 inline void Blur3At(const Boxes3& b, const std::int32_t* s, std::ptrdiff_t stride, int x, int len, int v,
                                 std::uint8_t* o) {
    const int rr = b.r[v];
    const int oHi = std::min(x + rr + 1, len), oLo = std::max(x - rr, 0);
    const int iHi = std::min(x + rr, len), iLo = std::max(x - rr + 1, 0);
    const int dO = oHi - oLo, dI = iHi - iLo;
    BlurPixel3(s + oHi * stride, s + oLo * stride, s + iHi * stride, s + iLo * stride, dO, dI, b.recip[dO],
               b.recip[dI], static_cast<float>(rr) - b.radius[v], o);
}

// A row of 3-sample pixels: running sums, then every pixel whose radius is
// at least one; the others are copied unless the row is blurred in place.
TOLVEX_SSE41 void BlurRow3(const Boxes3& b, const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* m, int w,
                           bool inPlace, std::int32_t* s) {
    RunningSums3(src, 3, w, s, 4);
    for (int x = 0; x < w; ++x) {
        const int v = m[x];
        std::uint8_t* o = dst + static_cast<std::size_t>(x) * 3;
        if (b.r[v] < 1) {
            if (!inPlace) std::memcpy(o, src + static_cast<std::size_t>(x) * 3, 3);
            continue;
        }
        Blur3At(b, s, 4, x, w, v, o);
    }
}

// Adds one row of `gw` 3-sample pixels to the running sums of a column group.
TOLVEX_SSE41 void AddRow3(const std::uint8_t* row, int gw, const std::int32_t* prev, std::int32_t* next) {
    for (int g = 0; g < gw; ++g)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(next + g * 4),
                         _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + g * 4)), Load3(row + g * 3)));
}

// Output row y of a column group of `gw` pixels; position j's sums of column
// g at ring + (j & mask) * stride + 4 g.
TOLVEX_SSE41 void BlurGroupRow3(const Boxes3& b, const std::int32_t* ring, int mask, std::ptrdiff_t stride, int y,
                                int h, const std::uint8_t* m, std::uint8_t* row, int gw) {
    const int* r = b.r;
    for (int g = 0; g < gw; ++g) {
        const int v = m[g];
        const int rr = r[v];
        if (rr < 1) continue;
        const int oHi = std::min(y + rr + 1, h), oLo = std::max(y - rr, 0);
        const int iHi = std::min(y + rr, h), iLo = std::max(y - rr + 1, 0);
        const int dO = oHi - oLo, dI = iHi - iLo;
        const std::int32_t* col = ring + g * 4;
        BlurPixel3(col + (oHi & mask) * stride, col + (oLo & mask) * stride, col + (iHi & mask) * stride,
                   col + (iLo & mask) * stride, dO, dI, b.recip[dO], b.recip[dI], static_cast<float>(rr) - b.radius[v],
                   row + static_cast<std::size_t>(g) * 3);
    }
}

}  // namespace

void SetVariableBlurVectorKernelsEnabled(bool enabled) { g_vectorKernels = enabled; }

// One pass over `in` into `out` (which may be the same image): rows, then
// columns of the output in place. Every blurred sample is the interpolation
// of two whole-number box means read from running sums.
template <class T, int C, int P>
bool CVariableBlur::Pass(const CDIB& in, const CDIB& out, const CDIB& map, const CVariableBlurParams& p) {
    using Sum = std::conditional_t<sizeof(T) == 1, std::int32_t, std::int64_t>;
    const int w = in.GetWidth(), h = in.GetHeight();
    float radius[256];
    int r[256];
    const float scale = std::isnan(p.Radius) ? 0.0f : std::max(p.Radius, 0.0f) * 0.7f / static_cast<float>(p.Iterations);
    const int maxLen = std::max(w, h);
    // A radius past the longest line changes nothing more (both boxes cover
    // the whole line), so larger and infinite radii are held there: the whole
    // numbers and the box ends stay well inside the int range.
    const float longest = static_cast<float>(maxLen) + 1.0f;
    for (int v = 0; v < 256; ++v) {
        radius[v] = static_cast<float>(v) * scale * (1.0f / 255.0f);
        if (std::isnan(radius[v])) radius[v] = 0.0f;  // 0 x infinity
        if (radius[v] > longest) radius[v] = longest;
        r[v] = static_cast<int>(std::ceil(radius[v]));
    }
    const bool inPlace = &in == &out;

    // Running sums sit L to a position: 8-bit colour keeps a spare fourth
    // lane so that a position's sums load as one vector.
    constexpr bool kColour8 = sizeof(T) == 1 && C == 3;
    constexpr int L = kColour8 ? 4 : C;
    static constexpr std::size_t kLanes = L;
    // The vector pixel needs every sum exact in single precision.
    const bool vec = kColour8 && HaveSSE41() && 255.0 * maxLen < 16777216.0;

    // Division of a sum of d samples by d as a multiply and shift: with
    // m = ceil(2^s / d) the quotient is exact while sum * d < 2^s, and a sum
    // is at most top * d. 8-bit: s = 48 covers every line length; 16-bit:
    // s = 47 covers d up to 46340, longer lines divide plainly.
    constexpr int kShift = sizeof(T) == 1 ? 48 : 47;
    const bool useMagic = sizeof(T) == 1 || maxLen <= 46340;
    std::vector<std::uint64_t> recip;
    std::vector<float> recipF;
    if (useMagic) {
        recip.resize(static_cast<std::size_t>(maxLen) + 1);
        for (int d = 1; d <= maxLen; ++d)
            recip[d] = ((std::uint64_t{1} << kShift) + static_cast<std::uint64_t>(d) - 1) / static_cast<std::uint64_t>(d);
    }
    if (vec) {
        recipF.resize(static_cast<std::size_t>(maxLen) + 1);
        for (int d = 1; d <= maxLen; ++d) recipF[d] = 1.0f / static_cast<float>(d);
    }
    const std::uint64_t* rcp = recip.data();
    const float* rcpF = recipF.data();
    const Boxes3 boxes{r, radius, rcpF};
    auto divide = [=](Sum n, int d) -> Sum {
        if (useMagic) return static_cast<Sum>((static_cast<std::uint64_t>(n) * rcp[d]) >> kShift);
        return n / d;
    };
    // One blurred pixel at position x of a line of `len` pixels; sum(j)
    // points at the running sums of the first j pixels.
    auto blurPixel = [&](auto&& sum, int x, int len, int v, T* o) {
        const int rr = r[v];
        const int oHi = std::min(x + rr + 1, len), oLo = std::max(x - rr, 0);
        const int iHi = std::min(x + rr, len), iLo = std::max(x - rr + 1, 0);
        const int dO = oHi - oLo, dI = iHi - iLo;
        const float frac = static_cast<float>(rr) - radius[v];
        const Sum* sOH = sum(oHi);
        const Sum* sOL = sum(oLo);
        const Sum* sIH = sum(iHi);
        const Sum* sIL = sum(iLo);
        for (int c = 0; c < C; ++c) {
            const Sum outer = divide(sOH[c] - sOL[c], dO);
            const Sum inner = divide(sIH[c] - sIL[c], dI);
            const float value = static_cast<float>(inner - outer) * frac + static_cast<float>(outer);
            o[c] = static_cast<T>(value);
        }
        // Blurred 64-bit pixels become opaque (full-scale alpha).
        if constexpr (P == 4) o[3] = static_cast<T>(65535);
    };
    // Running sums of n pixels `step` samples apart into s[L], s[2L]...
    // (s[0..L) already set), positions `stride` sums apart.
    auto runningSums = [&](const T* px, std::ptrdiff_t step, int n, Sum* s, std::ptrdiff_t stride) {
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < C; ++c) s[(k + 1) * stride + c] = s[k * stride + c] + px[k * step + c];
    };
    // Blocks are handed out a few lines at a time so that a busy core holds
    // back little; the calling thread reports progress.
    const std::thread::id caller = std::this_thread::get_id();
    auto report = [&](par::BlockContext& block, int lines) {
        const int c = m_done.fetch_add(lines, std::memory_order_relaxed) + lines;
        if (!p.ProgressCallback || std::this_thread::get_id() != caller) return;
        const double pos = (static_cast<double>(c) / m_total * (p.ProgressEnd - p.ProgressStart) + p.ProgressStart) * 100.0;
        if (p.ProgressCallback(p.ProgressUserData, static_cast<int>(pos), 100) == 0) block.Cancel();
    };

    // Columns are blurred in groups (below); the rows note which groups
    // hold a pixel to blur.
    constexpr int G = 128;
    constexpr int GL = G * L;
    const int groups = (w + G - 1) / G;
    std::vector<std::uint8_t> busy(static_cast<std::size_t>(groups), 0);
    auto noteBusy = [&](const std::uint8_t* m) {
        for (int gi = 0; gi < groups; ++gi) {
            std::atomic_ref<std::uint8_t> flag(busy[gi]);
            if (flag.load(std::memory_order_relaxed)) continue;
            const int end = std::min(w, (gi + 1) * G);
            for (int x = gi * G; x < end; ++x)
                if (r[m[x]] >= 1) {
                    flag.store(1, std::memory_order_relaxed);
                    break;
                }
        }
    };

    // Horizontal stage.
    constexpr int kRowsPerBlock = 16;
    bool ok = par::For(h, kRowsPerBlock, [&](par::BlockContext& block) {
        std::vector<Sum> S(static_cast<std::size_t>(w + 1) * L, Sum{0});
        for (long long yy = block.begin(); yy < block.end(); ++yy) {
            if (!block.Continue()) return;
            const int y = static_cast<int>(yy);
            const std::uint8_t* m = map.GetScanLine(y);
            const T* srow = reinterpret_cast<const T*>(in.GetScanLine(y));
            T* drow = reinterpret_cast<T*>(out.GetScanLine(y));
            if (std::all_of(m, m + w, [&](std::uint8_t v) { return r[v] < 1; })) {
                if (!inPlace) std::memcpy(drow, srow, sizeof(T) * P * static_cast<std::size_t>(w));
            } else {
                noteBusy(m);
                Sum* s = S.data();
                if constexpr (kColour8) {
                    if (vec) {
                        BlurRow3(boxes, srow, drow, m, w, inPlace, s);
                        report(block, 1);
                        continue;
                    }
                }
                runningSums(srow, P, w, s, L);
                for (int x = 0; x < w; ++x) {
                    const int v = m[x];
                    T* o = drow + static_cast<std::size_t>(x) * P;
                    if (r[v] < 1) {
                        if (!inPlace) std::memcpy(o, srow + static_cast<std::size_t>(x) * P, sizeof(T) * P);
                        continue;
                    }
                    blurPixel([s](int j) { return s + static_cast<std::size_t>(j) * kLanes; }, x, w, v, o);
                }
            }
            report(block, 1);
        }
    });
    if (!ok) return false;
    std::vector<std::uint8_t*> outRows(h);
    std::vector<const std::uint8_t*> mapRows(h);
    for (int y = 0; y < h; ++y) {
        outRows[y] = out.GetScanLine(y);
        mapRows[y] = map.GetScanLine(y);
    }
    // Vertical stage, in place on the output, a group of neighbouring
    // columns at a time so that each row's samples of the group are read and
    // written together. The running sums of the group advance row by row in
    // a ring just deep enough for the widest box; row y is read into the sums
    // before any output row at or after it is written.
    const int rMax = *std::max_element(r, r + 256);
    int ring = 1;
    while (ring < 2 * rMax + 3 && ring <= h) ring *= 2;
    const int mask = ring - 1;
    return par::For(groups, 1, [&](par::BlockContext& block) {
        std::vector<Sum> S(static_cast<std::size_t>(ring) * GL, Sum{0});
        Sum* s = S.data();
        auto sum = [=](int j) { return s + static_cast<std::size_t>(j & mask) * GL; };
        for (long long gi = block.begin(); gi < block.end(); ++gi) {
            if (!block.Continue()) return;
            const int x0 = static_cast<int>(gi) * G;
            const int gw = std::min(G, w - x0);
            if (busy[gi]) {
                std::fill(s, s + GL, Sum{0});
                int ready = 0;  // sums of the first `ready` rows are in the ring
                auto advance = [&](int upTo) {
                    for (; ready < upTo; ++ready) {
                        const T* row = reinterpret_cast<const T*>(outRows[ready]) + static_cast<std::size_t>(x0) * P;
                        const Sum* prev = sum(ready);
                        Sum* next = sum(ready + 1);
                        if constexpr (kColour8) {
                            if (vec) {
                                AddRow3(row, gw, prev, next);
                                continue;
                            }
                        }
                        if (gw == G && P == C && L == C) {
                            for (int k = 0; k < GL; ++k) next[k] = prev[k] + row[k];
                        } else {
                            for (int g = 0; g < gw; ++g)
                                for (int c = 0; c < C; ++c) next[g * L + c] = prev[g * L + c] + row[g * P + c];
                        }
                    }
                };
                for (int y = 0; y < h; ++y) {
                    advance(std::min(h, y + rMax + 1));
                    const std::uint8_t* m = mapRows[y] + x0;
                    T* row = reinterpret_cast<T*>(outRows[y]) + static_cast<std::size_t>(x0) * P;
                    if constexpr (kColour8) {
                        if (vec) {
                            BlurGroupRow3(boxes, s, mask, GL, y, h, m, row, gw);
                            continue;
                        }
                    }
                    for (int g = 0; g < gw; ++g) {
                        const int v = m[g];
                        if (r[v] < 1) continue;
                        blurPixel([&](int j) { return sum(j) + g * L; }, y, h, v, row + static_cast<std::size_t>(g) * P);
                    }
                }
            }
            report(block, gw);
        }
    });
}

bool CVariableBlur::ComputeDevelopLayout(const CDevelopParams& dev, const CVariableBlurParams& p, int workW,
                                         int workH, int outW, int outH, DevelopLayout& layout) {
    layout = DevelopLayout{};
    if (workW <= 0 || workH <= 0 || outW <= 0 || outH <= 0) return false;
    // The picture, the part of it the work image shows, and the part to render.
    const int imgW = p.ImageSize.cx > 0 ? p.ImageSize.cx : workW;
    const int imgH = p.ImageSize.cy > 0 ? p.ImageSize.cy : workH;
    RECT crop = p.CropRect;
    if (IsRectEmptyOrInverted(crop)) crop = {0, 0, imgW, imgH};
    const double cropW = static_cast<double>(crop.right) - crop.left, cropH = static_cast<double>(crop.bottom) - crop.top;
    const double sx = workW / cropW, sy = workH / cropH;  // work pixels per picture pixel
    const RECT& render = dev.GetDetailGroup(0).RenderRect;
    if (!IsRectEmptyOrInverted(render)) {
        const double ox = std::floor((static_cast<double>(render.left) - crop.left) * sx);
        const double oy = std::floor((static_cast<double>(render.top) - crop.top) * sy);
        if (!(ox >= 0.0 && ox <= workW && oy >= 0.0 && oy <= workH)) return false;
        layout.OffsetX = static_cast<int>(ox);
        layout.OffsetY = static_cast<int>(oy);
    }
    if (layout.OffsetX < 0 || layout.OffsetY < 0 || layout.OffsetX + outW > workW || layout.OffsetY + outH > workH)
        return false;

    AdjustmentCollection<int> lists[3];
    for (int i = 0; i < 3; ++i)
        if (dev.GetDetailGroup(i).HasActiveAdjustments())
            CollectAdjustmentSharpness(CDevelopParams::kFirstDetailGroup + i, &dev, &lists[i]);
    const float global = static_cast<float>(dev.Sharpening.Amount) / 3.0f;
    float scale = p.FilterFloat;
    if (!(scale > 0.0f) || !std::isfinite(scale)) scale = 1.0f;

    // Mask column of every output column and mask row of every output row,
    // per mask (masks cover the whole picture; rows stored bottom first).
    struct MaskMap {
        const CDIB* mask;
        int weight;
        std::vector<int> col, row;
    };
    std::vector<MaskMap> maps;
    for (const AdjustmentCollection<int>& list : lists)
        for (int j = 0; j < list.Count; ++j) {
            const CDIB& m = *list.Masks[static_cast<std::size_t>(j)];
            MaskMap mm{&m, list.Values[static_cast<std::size_t>(j)], std::vector<int>(outW), std::vector<int>(outH)};
            const int mw = m.GetWidth(), mh = m.GetHeight();
            for (int x = 0; x < outW; ++x) {
                const double ix = crop.left + (x + layout.OffsetX + 0.5) / sx;
                mm.col[x] = static_cast<int>(std::clamp(ix * mw / imgW, 0.0, mw - 1.0));
            }
            for (int ro = 0; ro < outH; ++ro) {
                const int wy = (outH - 1 - ro) + layout.OffsetY;  // top-down row of the work image
                const double iy = crop.top + (wy + 0.5) / sy;
                const int my = static_cast<int>(std::clamp(iy * mh / imgH, 0.0, mh - 1.0));
                mm.row[ro] = mh - 1 - my;
            }
            maps.push_back(std::move(mm));
        }

    layout.Radius.assign(static_cast<std::size_t>(outW) * outH, 0.0f);
    return par::For(outH, 0, [&](par::BlockContext& block) {
        std::vector<const std::uint8_t*> rows(maps.size());
        for (long long k = block.begin(); k < block.end(); ++k) {
            const int ro = static_cast<int>(k);
            float* rad = layout.Radius.data() + static_cast<std::size_t>(ro) * outW;
            for (std::size_t j = 0; j < maps.size(); ++j) rows[j] = maps[j].mask->GetScanLine(maps[j].row[ro]);
            for (int x = 0; x < outW; ++x) {
                float total = global;
                for (std::size_t j = 0; j < maps.size(); ++j) {
                    const int v = rows[j][maps[j].col[x]];
                    if (v) total += static_cast<float>(maps[j].weight) * static_cast<float>(v) / 255.0f;
                }
                rad[x] = total < 0.0f ? -total * 0.2f / scale : 0.0f;
            }
        }
    });
}

// One develop pass: rows of the input into the output, then the output's
// columns in place. Per pixel with radius r: below 0.01 copied; below 2
// (away from a line's ends) blended with the mean of its two neighbours at
// weight r / 2; otherwise the box mean of fractional radius r, interpolated
// between the whole boxes ceil(r) and ceil(r) - 1 from running sums.
template <class T, int C, int P>
bool CVariableBlur::DevelopPass(const CDIB& in, const CDIB& out, const DevelopLayout& layout, bool first,
                                const CVariableBlurParams& p) {
    using Sum = std::conditional_t<sizeof(T) == 1, std::int32_t, std::int64_t>;
    const int outW = out.GetWidth(), outH = out.GetHeight();
    const int inH = in.GetHeight();
    const int offX = first ? layout.OffsetX : 0, offY = first ? layout.OffsetY : 0;
    const std::thread::id caller = std::this_thread::get_id();
    auto report = [&](par::BlockContext& block) {
        const int c = m_done.fetch_add(1, std::memory_order_relaxed) + 1;
        if (!p.ProgressCallback || std::this_thread::get_id() != caller) return;
        const double pos = (static_cast<double>(c) / m_total * (p.ProgressEnd - p.ProgressStart) + p.ProgressStart) * 100.0;
        if (p.ProgressCallback(p.ProgressUserData, static_cast<int>(pos), 100) == 0) block.Cancel();
    };
    // A line of `len` pixels (P samples each) into `count` output pixels;
    // output pixel x is line pixel x + off and has radius rad(x).
    auto blurLine = [](const T* line, int len, int off, auto&& rad, T* dst, int count, std::vector<Sum>& S) {
        S.assign(static_cast<std::size_t>(len + 1) * C, Sum{0});
        for (int i = 0; i < len; ++i)
            for (int c = 0; c < C; ++c) S[(i + 1) * C + c] = S[i * C + c] + line[static_cast<std::size_t>(i) * P + c];
        for (int x = 0; x < count; ++x) {
            const int i = x + off;
            const T* s = line + static_cast<std::size_t>(i) * P;
            T* o = dst + static_cast<std::size_t>(x) * P;
            const float r = std::min(rad(x), static_cast<float>(len) + 1.0f);
            if (!(r >= 0.01f)) {
                std::memcpy(o, s, sizeof(T) * P);
                continue;
            }
            if (r < 2.0f && i > 0 && i < len - 1) {
                const float wgt = r / 2.0f;
                for (int c = 0; c < C; ++c) {
                    const float mean = 0.5f * (static_cast<float>(s[c - P]) + static_cast<float>(s[c + P]));
                    o[c] = static_cast<T>(static_cast<float>(s[c]) * (1.0f - wgt) + mean * wgt);
                }
                if constexpr (P > C) o[3] = s[3];
                continue;
            }
            const int rr = static_cast<int>(std::ceil(r));
            const int oHi = std::min(i + rr + 1, len), oLo = std::max(i - rr, 0);
            const int iHi = std::min(i + rr, len), iLo = std::max(i - rr + 1, 0);
            const float frac = static_cast<float>(rr) - r;
            for (int c = 0; c < C; ++c) {
                const Sum outer = (S[oHi * C + c] - S[oLo * C + c]) / (oHi - oLo);
                const Sum inner = (S[iHi * C + c] - S[iLo * C + c]) / (iHi - iLo);
                o[c] = static_cast<T>(static_cast<float>(inner - outer) * frac + static_cast<float>(outer));
            }
            // Blurred 64-bit pixels become opaque, as in the map-driven pass.
            if constexpr (P == 4) o[3] = static_cast<T>(65535);
        }
    };

    // Horizontal stage: output row ro from the input row showing the same
    // part of the picture.
    bool ok = par::For(outH, 0, [&](par::BlockContext& block) {
        std::vector<Sum> S;
        std::vector<T> line(static_cast<std::size_t>(in.GetWidth()) * P);
        for (long long k = block.begin(); k < block.end(); ++k) {
            if (!block.Continue()) return;
            const int ro = static_cast<int>(k);
            const int ri = inH - 1 - ((outH - 1 - ro) + offY);
            std::memcpy(line.data(), in.GetScanLine(ri), line.size() * sizeof(T));
            const float* rad = layout.Radius.data() + static_cast<std::size_t>(ro) * outW;
            blurLine(line.data(), in.GetWidth(), offX, [rad](int x) { return rad[x]; },
                     reinterpret_cast<T*>(out.GetScanLine(ro)), outW, S);
            report(block);
        }
    });
    if (!ok) return false;
    // Vertical stage, in place: each column is gathered, blurred and written
    // back.
    return par::For(outW, 0, [&](par::BlockContext& block) {
        std::vector<Sum> S;
        std::vector<T> col(static_cast<std::size_t>(outH) * P), res(col.size());
        for (long long k = block.begin(); k < block.end(); ++k) {
            if (!block.Continue()) return;
            const int x = static_cast<int>(k);
            for (int y = 0; y < outH; ++y)
                std::memcpy(&col[static_cast<std::size_t>(y) * P],
                            reinterpret_cast<const T*>(out.GetScanLine(y)) + static_cast<std::size_t>(x) * P,
                            sizeof(T) * P);
            const float* rad = layout.Radius.data() + x;
            blurLine(col.data(), outH, 0, [rad, outW](int y) { return rad[static_cast<std::size_t>(y) * outW]; },
                     res.data(), outH, S);
            for (int y = 0; y < outH; ++y)
                std::memcpy(reinterpret_cast<T*>(out.GetScanLine(y)) + static_cast<std::size_t>(x) * P,
                            &res[static_cast<std::size_t>(y) * P], sizeof(T) * P);
            report(block);
        }
    });
}

CDIBPtr CVariableBlur::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CVariableBlurParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    ConvertProgress cp{params};
    CDIBPtr work = source;
    const DIBPixelFormat from = source->GetPixelFormat();
    const CDevelopParams* dev = params->DevelopParams;
    if (from == kDIB_Gray16) {
        work = ConvertDIBToFormat(source, kDIB_RGBA64, &ConvertProgress::Call, &cp);
        if (work.IsEmpty()) work = ConvertDIBToFormat(source, kDIB_BGR24, &ConvertProgress::Call, &cp);
    } else if (from == kDIB_Gray8 && dev) {
        // The develop passes work on colour images only (through 32-bit:
        // there is no direct conversion between 8-bit grey and 24-bit).
        work = ConvertDIBToFormat(source, kDIB_BGRA32, &ConvertProgress::Call, &cp);
        if (!work.IsEmpty()) work = ConvertDIBToFormat(work, kDIB_BGR24, &ConvertProgress::Call, &cp);
    }
    if (work.IsEmpty()) return {};
    SetCurrentSource(work);
    CDIBPtr out;
    const CDIBPtr& map = params->RadiusMap;
    const int workW = work->GetWidth(), workH = work->GetHeight();
    int outW = workW, outH = workH;
    DevelopLayout layout;
    bool usable;
    if (dev) {
        const int bpp = work->GetBitCount();
        usable = params->Iterations >= 1 && (map.IsEmpty() || map->GetBitCount() == 8) && (bpp == 24 || bpp == 64);
        const RECT& render = dev->GetDetailGroup(0).RenderRect;
        if (!IsRectEmptyOrInverted(render)) {
            // Held to the work image's size here; the layout then checks
            // that the rectangle lies inside it.
            outW = static_cast<int>(std::min<long long>(static_cast<long long>(render.right) - render.left, workW + 1LL));
            outH = static_cast<int>(std::min<long long>(static_cast<long long>(render.bottom) - render.top, workH + 1LL));
        }
        usable = usable && ComputeDevelopLayout(*dev, *params, workW, workH, outW, outH, layout);
    } else {
        usable = !map.IsEmpty() && params->Iterations >= 1 && map->GetBitCount() == 8 && map->GetWidth() == workW &&
                 map->GetHeight() == workH;
    }
    if (usable) out = AllocateLike(work, outW, outH);
    if (!out.IsEmpty()) {
        m_done = 0;
        m_total = std::max(1, (outW + outH) * params->Iterations);
        bool ok = true;
        for (int i = 0; i < params->Iterations && ok; ++i) {
            const CDIB& in = i == 0 ? *work : *out;
            if (dev) {
                switch (work->GetBitCount()) {
                    case 24: ok = DevelopPass<std::uint8_t, 3, 3>(in, *out, layout, i == 0, *params); break;
                    case 64: ok = DevelopPass<std::uint16_t, 3, 4>(in, *out, layout, i == 0, *params); break;
                    default: ok = false; break;
                }
                continue;
            }
            switch (work->GetBitCount()) {
                case 8: ok = Pass<std::uint8_t, 1, 1>(in, *out, *map, *params); break;
                case 24: ok = Pass<std::uint8_t, 3, 3>(in, *out, *map, *params); break;
                case 64: ok = Pass<std::uint16_t, 3, 4>(in, *out, *map, *params); break;
                default: ok = false; break;
            }
        }
        if (!ok) out.Release();
        if (!out.IsEmpty() && from == kDIB_Gray16 && out->GetBitCount() == 64) {
            // Back to grey: the three channels are equal, take the first.
            auto factory = GetDIBFactory();
            CDIBPtr grey = factory ? factory->GetDIB(out->GetWidth(), out->GetHeight(), 16, 0, nullptr, nullptr, true)
                                   : CDIBPtr();
            if (!grey.IsEmpty()) {
                for (int y = 0; y < out->GetHeight(); ++y) {
                    const auto* s16 = reinterpret_cast<const std::uint16_t*>(out->GetScanLine(y));
                    auto* d16 = reinterpret_cast<std::uint16_t*>(grey->GetScanLine(y));
                    for (int x = 0; x < out->GetWidth(); ++x) d16[x] = s16[4 * x];
                }
            }
            out = grey;
        } else if (!out.IsEmpty() && from == kDIB_Gray8 && out->GetPixelFormat() == kDIB_BGR24) {
            out = ConvertDIBToFormat(out, kDIB_BGRA32, &ConvertProgress::Call, &cp);
            if (!out.IsEmpty()) out = ConvertDIBToFormat(out, kDIB_Gray8, &ConvertProgress::Call, &cp);
        } else if (!out.IsEmpty() && out->GetPixelFormat() != from) {
            out = ConvertDIBToFormat(out, from, &ConvertProgress::Call, &cp);
        }
    }
    ReleaseSource();
    return out;
}
