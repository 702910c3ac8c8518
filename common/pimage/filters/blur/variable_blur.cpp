#include "common/pimage/filters/blur/variable_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/pimage/bitmap/dib_convert.h"
#include "platform/par/par.h"

bool CVariableBlurParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CVariableBlurParams*>(&other);
    return o && o->Radius == Radius && o->RadiusMap == RadiusMap && o->Iterations == Iterations &&
           o->DevelopPrepass == DevelopPrepass && o->CropRect.left == CropRect.left &&
           o->CropRect.top == CropRect.top && o->CropRect.right == CropRect.right &&
           o->CropRect.bottom == CropRect.bottom && o->ImageSize.cx == ImageSize.cx && o->ImageSize.cy == ImageSize.cy;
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
}  // namespace

// One pass over `in` into `out` (which may be the same image): rows, then
// columns of the output in place.
template <class T, int C, int P>
bool CVariableBlur::Pass(const CDIB& in, const CDIB& out, const CDIB& map, const CVariableBlurParams& p) {
    using Sum = std::conditional_t<sizeof(T) == 1, std::int32_t, std::int64_t>;
    const int w = in.GetWidth(), h = in.GetHeight();
    float radius[256];
    int r[256];
    const float scale = std::max(p.Radius, 0.0f) * 0.7f / static_cast<float>(p.Iterations);
    for (int v = 0; v < 256; ++v) {
        radius[v] = static_cast<float>(v) * scale * (1.0f / 255.0f);
        r[v] = static_cast<int>(std::ceil(radius[v]));
    }
    const bool inPlace = &in == &out;
    // Blurred 64-bit pixels become opaque (full-scale alpha).
    auto setAlpha = [](T* px) {
        if constexpr (P == 4) px[3] = static_cast<T>(65535);
        (void)px;
    };
    auto report = [&](par::BlockContext& block) {
        const int c = m_done.fetch_add(1, std::memory_order_relaxed) + 1;
        if (!block.IsFirst() || !p.ProgressCallback) return;
        const double pos = (static_cast<double>(c) / m_total * (p.ProgressEnd - p.ProgressStart) + p.ProgressStart) * 100.0;
        if (p.ProgressCallback(p.ProgressUserData, static_cast<int>(pos), 100) == 0) block.Cancel();
    };
    // One line of `len` pixels: value at k through `at(k)` (pixel pointer),
    // map value through `mv(k)`; the output through `dst(k)`.
    auto blurLine = [&](int len, auto&& src, auto&& dst, auto&& mv, std::vector<Sum>& S, std::vector<T>& copy) {
        S.assign(static_cast<std::size_t>(len + 1) * C, 0);
        copy.resize(static_cast<std::size_t>(len) * P);
        for (int k = 0; k < len; ++k) {
            const T* px = src(k);
            std::memcpy(&copy[static_cast<std::size_t>(k) * P], px, sizeof(T) * P);
            for (int c = 0; c < C; ++c)
                S[static_cast<std::size_t>(k + 1) * C + c] = S[static_cast<std::size_t>(k) * C + c] + px[c];
        }
        for (int x = 0; x < len; ++x) {
            const int v = mv(x);
            const int rr = r[v];
            T* o = dst(x);
            if (rr < 1) {
                if (o != src(x)) std::memcpy(o, &copy[static_cast<std::size_t>(x) * P], sizeof(T) * P);
                continue;
            }
            const int oHi = std::min(x + rr + 1, len), oLo = std::max(x - rr, 0);
            const int iHi = std::min(x + rr, len), iLo = std::max(x - rr + 1, 0);
            const float frac = static_cast<float>(rr) - radius[v];
            for (int c = 0; c < C; ++c) {
                const Sum outer = (S[static_cast<std::size_t>(oHi) * C + c] - S[static_cast<std::size_t>(oLo) * C + c]) / (oHi - oLo);
                const Sum inner = (S[static_cast<std::size_t>(iHi) * C + c] - S[static_cast<std::size_t>(iLo) * C + c]) / (iHi - iLo);
                const float value =
                    static_cast<float>(inner - outer) * frac + static_cast<float>(outer);
                o[c] = static_cast<T>(value);
            }
            setAlpha(o);
        }
    };
    // Horizontal stage.
    bool ok = par::For(h, 0, [&](par::BlockContext& block) {
        std::vector<Sum> S;
        std::vector<T> copy;
        for (long long yy = block.begin(); yy < block.end(); ++yy) {
            if (!block.Continue()) return;
            const int y = static_cast<int>(yy);
            const std::uint8_t* m = map.GetScanLine(y);
            T* srow = reinterpret_cast<T*>(in.GetScanLine(y));
            T* drow = reinterpret_cast<T*>(out.GetScanLine(y));
            if (std::all_of(m, m + w, [](std::uint8_t v) { return v == 0; })) {
                if (!inPlace) std::memcpy(drow, srow, sizeof(T) * P * static_cast<std::size_t>(w));
            } else {
                blurLine(
                    w, [&](int k) { return srow + static_cast<std::size_t>(k) * P; },
                    [&](int k) { return drow + static_cast<std::size_t>(k) * P; }, [&](int k) { return m[k]; }, S,
                    copy);
            }
            report(block);
        }
    });
    if (!ok) return false;
    std::vector<std::uint8_t*> outRows(h), mapRows(h);
    for (int y = 0; y < h; ++y) {
        outRows[y] = out.GetScanLine(y);
        mapRows[y] = map.GetScanLine(y);
    }
    // Vertical stage, in place on the output.
    return par::For(w, 0, [&](par::BlockContext& block) {
        std::vector<Sum> S;
        std::vector<T> copy;
        for (long long xx = block.begin(); xx < block.end(); ++xx) {
            if (!block.Continue()) return;
            const int x = static_cast<int>(xx);
            bool any = false;
            for (int y = 0; y < h && !any; ++y) any = mapRows[y][x] != 0;
            if (any) {
                auto px = [&](int k) { return reinterpret_cast<T*>(outRows[k]) + static_cast<std::size_t>(x) * P; };
                blurLine(h, px, px, [&](int k) { return mapRows[k][x]; }, S, copy);
            }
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
    if (from == kDIB_Gray16) {
        work = ConvertDIBToFormat(source, kDIB_RGBA64, &ConvertProgress::Call, &cp);
        if (work.IsEmpty()) work = ConvertDIBToFormat(source, kDIB_BGR24, &ConvertProgress::Call, &cp);
    }
    if (work.IsEmpty()) return {};
    SetCurrentSource(work);
    CDIBPtr out;
    const CDIBPtr& map = params->RadiusMap;
    const bool usable = !map.IsEmpty() && params->Iterations >= 1 && map->GetBitCount() == 8 &&
                        map->GetWidth() == work->GetWidth() && map->GetHeight() == work->GetHeight();
    if (usable) out = AllocateLike(work, work->GetWidth(), work->GetHeight());
    if (!out.IsEmpty()) {
        m_done = 0;
        m_total = std::max(1, (work->GetWidth() + work->GetHeight()) * params->Iterations);
        bool ok = true;
        for (int i = 0; i < params->Iterations && ok; ++i) {
            const CDIB& in = i == 0 ? *work : *out;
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
        } else if (!out.IsEmpty() && out->GetPixelFormat() != from) {
            out = ConvertDIBToFormat(out, from, &ConvertProgress::Call, &cp);
        }
    }
    ReleaseSource();
    return out;
}
