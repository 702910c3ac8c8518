#include "common/pimage/raw/local_contrast.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>


#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/raw/local_min_max.h"
#include "platform/system/profile.h"
#include "platform/par/par.h"

namespace {

template <class T>
T* Row(const CDIBPtr& img, int memoryRow) {
    return reinterpret_cast<T*>(img->GetScanLine(memoryRow));
}

// Every format the filter takes.
bool SupportedDepth(int bpp) { return bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32 || bpp == 64; }

// Reports a position of the range, at most every 30 ms, from the calling
// thread only; a stop request clears the shared continue flag.
class PassProgress {
public:
    PassProgress(const CFilterParams& p, double start, double end, long long total)
        : m_params(p), m_start(start), m_end(end), m_total(std::max(total, 1LL)), m_caller(std::this_thread::get_id()) {}

    bool Continue() const { return m_continue.load(std::memory_order_relaxed); }
    void RowDone() {
        const long long done = m_done.fetch_add(1, std::memory_order_relaxed) + 1;
        if (!m_params.ProgressCallback || std::this_thread::get_id() != m_caller) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_last < std::chrono::milliseconds(30)) return;
        m_last = now;
        const float position =
            static_cast<float>((static_cast<double>(done) / m_total * (m_end - m_start) + m_start) * 100.0);
        if (!m_params.ProgressCallback(m_params.ProgressUserData, static_cast<int>(std::round(position)), 100))
            m_continue = false;
    }

private:
    const CFilterParams& m_params;
    double m_start, m_end;
    long long m_total;
    std::thread::id m_caller;
    std::atomic<long long> m_done{0};
    std::atomic<bool> m_continue{true};
    std::chrono::steady_clock::time_point m_last{};
};

}  // namespace

int ComputeLocalLevels(const CDIBPtr& source, const CDIBPtr& blackMap, const CDIBPtr& whiteMap, int darkeningRadius,
                       int brighteningRadius, int levelSource, int /*iterationMode*/, FilterProgressCallback callback,
                       void* userData, double progressStart, double progressEnd) {
    if (source.IsEmpty() || blackMap.IsEmpty() || whiteMap.IsEmpty() || !SupportedDepth(source->GetBitCount()))
        return 0;
    const int w = source->GetWidth(), h = source->GetHeight();
    for (const CDIBPtr* map : {&blackMap, &whiteMap})
        if ((*map)->GetWidth() != w || (*map)->GetHeight() != h || (*map)->GetBitCount() != 8 || !(*map)->GetBits())
            return 0;
    // The black map is the local minimum over the darkening radius, the
    // white map the local maximum over the brightening radius; the filters
    // work on buffers of their own row layout, copied into the maps' rows.
    const int method = sys::GetTuningInt("LCE", "LocalMinMaxMethod", 2);
    const std::size_t stride = static_cast<std::size_t>(LocalFilterStride(w));
    std::vector<std::uint8_t> low(stride * h), high(stride * h);
    if (!LocalMinMaxFilter(source, low.data(), high.data(), darkeningRadius,
                           brighteningRadius, levelSource, method, callback, userData,
                           static_cast<float>(progressStart), static_cast<float>(progressEnd)))
        return 0;
    for (int r = 0; r < h; ++r) {
        std::memcpy(Row<std::uint8_t>(blackMap, r), low.data() + stride * r, static_cast<std::size_t>(w));
        std::memcpy(Row<std::uint8_t>(whiteMap, r), high.data() + stride * r, static_cast<std::size_t>(w));
    }
    return 1;
}

CLocalContrastEnhancement::CLocalContrastEnhancement() {
    m_formats = {kDIB_Gray8, kDIB_Gray16, kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64};
}

CLocalContrastEnhancement::~CLocalContrastEnhancement() = default;

void CLocalContrastEnhancement::SetCaching(int flag) {
    CImageFilter::SetCaching(flag);
    m_caching = flag;
    if (!flag) ClearLevelMaps();
}

void CLocalContrastEnhancement::ClearLevelMaps() {
    m_blackMap.Release();
    m_whiteMap.Release();
    m_sourceId = 0;
}

bool CLocalContrastEnhancement::MapsFit(const CDIBPtr& source) const {
    return !m_blackMap.IsEmpty() && !m_whiteMap.IsEmpty() && m_blackMap->SameSize(source) &&
           m_whiteMap->SameSize(source);
}

int CLocalContrastEnhancement::GetLevelsAt(int x, int y, int* white, int* black) const {
    if (m_blackMap.IsEmpty() || m_whiteMap.IsEmpty()) return 0;
    const int w = m_blackMap->GetWidth(), h = m_blackMap->GetHeight();
    if (!(x > 0 && x < w && y > 0 && y < h)) return 0;
    const int row = h - 1 - y;
    *white = Row<std::uint8_t>(m_whiteMap, row)[x];
    *black = Row<std::uint8_t>(m_blackMap, row)[x];
    return 1;
}

int CLocalContrastEnhancement::ComputeLevelMaps(const CDIBPtr& source, int brighteningRadius, int darkeningRadius,
                                                int levelSource, int iterationMode, int normalizeLevels,
                                                FilterProgressCallback callback, void* userData, double progressStart,
                                                double progressEnd, std::uint64_t sourceId) {
    if (source.IsEmpty()) return 0;
    const bool sameParams = brighteningRadius == m_brighteningRadius && darkeningRadius == m_darkeningRadius &&
                            levelSource == m_levelSource && iterationMode == m_levelIterationMode;
    if (m_caching && !m_blackMap.IsEmpty() && !m_whiteMap.IsEmpty() && sameParams &&
        ((sourceId != 0 && sourceId == m_sourceId) || (sourceId == 0 && m_sourceId == 0 && MapsFit(source))))
        return 1;

    ClearLevelMaps();
    auto factory = GetDIBFactory();
    CDIBPtr black = factory->GetGrayDIB(source->GetWidth(), source->GetHeight());
    CDIBPtr white = factory->GetGrayDIB(source->GetWidth(), source->GetHeight());
    if (black.IsEmpty() || white.IsEmpty()) return 0;
    m_brighteningRadius = brighteningRadius;
    m_darkeningRadius = darkeningRadius;
    m_levelSource = levelSource;
    m_levelIterationMode = iterationMode;
    if (!ComputeLocalLevels(source, black, white, darkeningRadius, brighteningRadius, levelSource, iterationMode,
                            callback, userData, progressStart, progressEnd))
        return 0;

    if (normalizeLevels) {
        auto range = [](const CDIBPtr& map, int* lo, int* hi) {
            *lo = 255, *hi = 0;
            for (int r = 0; r < map->GetHeight(); ++r) {
                const std::uint8_t* p = Row<std::uint8_t>(map, r);
                for (int c = 0; c < map->GetWidth(); ++c) *lo = std::min<int>(*lo, p[c]), *hi = std::max<int>(*hi, p[c]);
            }
        };
        int minB, maxB, minW, maxW;
        range(black, &minB, &maxB);
        range(white, &minW, &maxW);
        if (!(minB <= 0 && maxB > 254 && minW <= 0 && maxW > 254)) {
            auto stretch = [](const CDIBPtr& map, int lo, int hi) {
                for (int r = 0; r < map->GetHeight(); ++r) {
                    std::uint8_t* p = Row<std::uint8_t>(map, r);
                    for (int c = 0; c < map->GetWidth(); ++c)
                        p[c] = static_cast<std::uint8_t>(hi == lo ? 128 : std::clamp((p[c] - lo) * 255 / (hi - lo), 0, 255));
                }
            };
            stretch(black, minB, maxB);
            stretch(white, minW, maxW);
        }
    }
    m_blackMap = black;
    m_whiteMap = white;
    if (m_collectLevelHistograms) ComputeLevelHistograms(source);
    return 1;
}

int CLocalContrastEnhancement::ComputeLevelMapsForSource(const CDIBPtr& source, int brighteningRadius,
                                                         int darkeningRadius, int levelSource, int iterationMode,
                                                         int normalizeLevels, FilterProgressCallback callback,
                                                         void* userData, double progressStart, double progressEnd,
                                                         std::uint64_t sourceId) {
    if (!ComputeLevelMaps(source, brighteningRadius, darkeningRadius, levelSource, iterationMode, normalizeLevels,
                          callback, userData, progressStart, progressEnd, sourceId))
        return 0;
    m_sourceId = sourceId;
    return 1;
}

int CLocalContrastEnhancement::ComputeLevelHistograms(const CDIBPtr& source) {
    if (source.IsEmpty() || !MapsFit(source)) return 0;
    const int bpp = source->GetBitCount();
    if (!SupportedDepth(bpp)) return 0;
    m_blackHistogram.reset(new std::uint32_t[65536]());
    m_whiteHistogram.reset(new std::uint32_t[65536]());
    m_luminanceHistogram.fill(0);
    const int nonZeroSource = m_levelSource != 0;
    const int tb = sys::GetTuningInt("LocalLevels", "BlackClippingType", nonZeroSource ? 1 : 2);
    const int tw = sys::GetTuningInt("LocalLevels", "WhiteClippingType", nonZeroSource ? 3 : 2);
    std::uint32_t* black = m_blackHistogram.get();
    std::uint32_t* white = m_whiteHistogram.get();
    const int w = source->GetWidth(), h = source->GetHeight();
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* bm = Row<std::uint8_t>(m_blackMap, row);
        const std::uint8_t* wm = Row<std::uint8_t>(m_whiteMap, row);
        for (int col = 0; col < w; ++col) {
            const int bv = bm[col] * 256, wv = wm[col] * 256;
            if (bpp <= 16) {
                const int v = bpp == 8 ? Row<std::uint8_t>(source, row)[col] : Row<std::uint16_t>(source, row)[col] >> 8;
                ++black[bv + v];
                ++white[wv + v];
                ++m_luminanceHistogram[v];
                continue;
            }
            int r, g, b;
            if (bpp == 64) {
                const std::uint16_t* p = Row<std::uint16_t>(source, row) + 4 * col;
                r = p[0] >> 8, g = p[1] >> 8, b = p[2] >> 8;
            } else {
                const std::uint8_t* p = Row<std::uint8_t>(source, row) + col * (bpp / 8);
                b = p[0], g = p[1], r = p[2];
            }
            const int mn = std::min({r, g, b}), mx = std::max({r, g, b});
            const int y = (117 * b + 601 * g + 306 * r + 512) >> 10;
            switch (tb) {
                case 0: ++black[bv + mn]; break;
                case 1: ++black[bv + mx]; break;
                case 2: ++black[bv + y]; break;
                case 3: ++black[bv + b], ++black[bv + g], ++black[bv + r]; break;
                default: break;
            }
            switch (tw) {
                case 0: ++white[wv + mx]; break;
                case 1: ++white[wv + mn]; break;
                case 2: ++white[wv + y]; break;
                case 3: ++white[wv + b], ++white[wv + g], ++white[wv + r]; break;
                default: break;
            }
            ++m_luminanceHistogram[std::min(y, 255)];
        }
    }
    if (bpp > 23) {
        // A histogram of each channel counts three per pixel.
        if (tb == 3)
            for (int i = 0; i < 65536; ++i) black[i] = (black[i] + 2) / 3;
        if (tw == 3)
            for (int i = 0; i < 65536; ++i) white[i] = (white[i] + 2) / 3;
    }
    return 1;
}

CDIBPtr CLocalContrastEnhancement::Run(const CDIBPtr& source, CFilterParams& params) {
    auto* p = dynamic_cast<CLCEParams*>(&params);
    if (!p || source.IsEmpty()) return {};
    if (p->BrighteningCurve.size() < 256 || p->DarkeningCurve.size() < 256) return {};
    const int width = source->GetWidth(), height = source->GetHeight();
    RECT region = p->Region;
    if (region.left == 0 && region.top == 0 && region.right == 0 && region.bottom == 0)
        region = RECT{0, 0, width, height};
    if (region.left < 0 || region.right > width || region.right < region.left || region.top < 0 ||
        region.bottom > height || region.bottom < region.top)
        return {};

    const int debug = sys::GetTuningInt("LocalLevels", "Debug", 0);
    if (debug != 0) {
        if (!ComputeLevelMaps(source, p->BrighteningRadius, p->DarkeningRadius, p->LevelSource, p->LevelIterationMode,
                              p->NormalizeLevels, p->ProgressCallback, p->ProgressUserData, p->ProgressStart,
                              p->ProgressEnd))
            return {};
        CDIBPtr result = debug == 1 ? m_blackMap : (debug == 2 ? m_whiteMap : CDIBPtr());
        ClearLevelMaps();
        return result;
    }

    double passStart = p->ProgressStart;
    const bool reuse = m_caching && MapsFit(source) && p->BrighteningRadius == m_brighteningRadius &&
                       p->DarkeningRadius == m_darkeningRadius && p->LevelSource == m_levelSource &&
                       p->LevelIterationMode == m_levelIterationMode;
    if (!reuse) {
        const double split = p->ProgressStart + 0.9 * (p->ProgressEnd - p->ProgressStart);
        if (!ComputeLevelMaps(source, p->BrighteningRadius, p->DarkeningRadius, p->LevelSource, p->LevelIterationMode,
                              p->NormalizeLevels, p->ProgressCallback, p->ProgressUserData, p->ProgressStart, split))
            return {};
        passStart = split;
    }
    const int bpp = source->GetBitCount();
    CDIBPtr result = GetDIBFactory()->GetDIB(region.right - region.left, region.bottom - region.top, bpp,
                                             source->GetPaletteSize(), source->GetPalette(), nullptr, bpp == 16);
    if (result.IsEmpty()) return {};
    if (!ApplyLevels(result, source, region, *p, passStart, p->ProgressEnd)) return {};
    return result;
}

float* BuildLocalGainTable(const double* curve, int sixteenBit) {
    float f[256];
    for (int j = 0; j < 256; ++j) f[j] = static_cast<float>(curve[j]);
    float* table = new float[65536];
    par::For(256, 0, [&](par::BlockContext& block) {
        for (long long i = block.begin(); i < block.end(); ++i) {
            const float fi = static_cast<float>(i);
            // c f + 1 = 50^((i/255)^3) at f = 1, so that a row of gain 1.0
            // (the light curve's "no change") is the identity; a scale of
            // 1/49 on c would put the identity at gain 49 and darken every
            // level under a neutral curve (white to 56 %).
            const float c = std::pow(50.0f, fi * fi * fi * 6.030863e-8f) - 1.0f;
            for (int j = 0; j < 256; ++j) {
                float d = 255.0f * std::pow(std::log(c * f[j] + 1.0f) / 3.912023f, 1.0f / 3.0f);
                if (sixteenBit && i > 0) d /= fi;
                table[j * 256 + i] = d;
            }
        }
    });
    return table;
}

int CLocalContrastEnhancement::ApplyLevels(const CDIBPtr& result, const CDIBPtr& source, const RECT& region,
                                           const CLCEParams& p, double progressStart, double progressEnd) {
    if (result.IsEmpty() || source.IsEmpty()) return 0;
    const int bpp = source->GetBitCount();
    if (bpp != result->GetBitCount() || !SupportedDepth(bpp)) return 0;
    if (!MapsFit(source)) return 0;
    m_outputHistogram.fill(0);
    const bool wide = bpp == 16 || bpp == 64;
    const int maxval = wide ? 65535 : 255;
    const double* h = p.BrighteningCurve.data();
    const double* g = p.DarkeningCurve.data();
    const double o = p.ColorMix / 100.0;

    double ta[256], tbTable[256], tcTable[256];
    bool darkening = false;
    for (int i = 0; i < 256; ++i) {
        ta[i] = (g[i] - 1.0) * maxval;
        tbTable[i] = o * ta[i];
        tcTable[i] = ta[i] - tbTable[i];
        if (g[i] > 1.0) darkening = true;
    }
    std::vector<std::uint16_t> contrastLog, contrastSine, tone;
    const int logContrast = std::clamp(p.LogContrast, 0, 100);
    if (logContrast > 0) {
        const double k = 1.0 + 0.002 * logContrast * logContrast;
        contrastLog.resize(static_cast<size_t>(maxval) + 1);
        for (int i = 0; i <= maxval; ++i)
            contrastLog[i] = static_cast<std::uint16_t>(
                std::clamp(std::trunc(std::log(1.0 + i * (k - 1.0) / maxval) / std::log(k) * maxval), 0.0, double(maxval)));
    }
    if (p.SineContrast != 0) {
        contrastSine.resize(static_cast<size_t>(maxval) + 1);
        const double half = maxval / 2.0;
        for (int i = 0; i <= maxval; ++i) {
            const double v = i + (half * (1.0 + std::sin((i - half) * std::numbers::pi / maxval)) - i) * p.SineContrast / 100.0;
            contrastSine[i] = static_cast<std::uint16_t>(std::clamp(std::trunc(v + 0.5), 0.0, double(maxval)));
        }
    }
    std::unique_ptr<float[]> gains;
    if (p.PerceptualMode) {
        gains.reset(BuildLocalGainTable(h, wide ? 1 : 0));
    } else if (p.LogToneCurve || p.SineToneCurve) {
        tone.resize(static_cast<size_t>(maxval) + 1);
        for (int i = 0; i <= maxval; ++i) {
            double x = static_cast<double>(i) / maxval;
            if (p.LogToneCurve) x = std::log(7.0 * x + 1.0) / std::log(8.0);
            if (p.SineToneCurve) x = x + ((std::sin((x - 0.5) * std::numbers::pi) * 0.5 + 0.5) - x) * 0.5;
            tone[i] = static_cast<std::uint16_t>(std::trunc(x * maxval + 0.5));
        }
    }
    const float* P = gains.get();
    const bool perceptual = p.PerceptualMode != 0;
    const bool scaleByBrightening = p.ScaleDarkeningByBrightening != 0;

    // Rounding of a channel with the clipping marks.
    auto finish = [maxval](double v, bool* low, bool* high) {
        if (v <= -0.5) return *low = true, 0;
        if (v >= maxval + 0.5) return *high = true, maxval;
        return static_cast<int>(std::trunc(v + 0.5));
    };
    auto blend = [&](int out, double hw) {
        if (tone.empty()) return out;
        const double t = std::min(hw - 1.0, 1.0);
        return std::clamp(static_cast<int>(std::trunc(tone[out] * t + (1.0 - t) * out + 0.5)), 0, maxval);
    };
    auto contrast = [&](int out) {
        if (!contrastLog.empty()) out = contrastLog[out];
        if (!contrastSine.empty()) out = contrastSine[out];
        return out;
    };

    const int rw = region.right - region.left, rh = region.bottom - region.top;
    const int srcH = source->GetHeight();
    std::array<std::atomic<std::uint32_t>, 256> histogram{};
    PassProgress progress(p, progressStart, progressEnd, rh);
    par::For(rh, 100, [&](par::BlockContext& block) {
        for (long long yy = block.begin(); yy < block.end(); ++yy) {
            if (!progress.Continue()) return;
            const int y = static_cast<int>(yy);
            const int srcRow = srcH - 1 - (region.top + y);
            const int dstRow = rh - 1 - y;
            const std::uint8_t* bm = Row<std::uint8_t>(m_blackMap, srcRow) + region.left;
            const std::uint8_t* wm = Row<std::uint8_t>(m_whiteMap, srcRow) + region.left;
            for (int x = 0; x < rw; ++x) {
                const int b = bm[x], w = wm[x];
                const double hw = h[w], gb = g[b];
                const double offsetScale = scaleByBrightening ? hw : 1.0;
                if (bpp == 8 || bpp == 16) {
                    const int v = bpp == 8 ? Row<std::uint8_t>(source, srcRow)[region.left + x]
                                           : Row<std::uint16_t>(source, srcRow)[region.left + x];
                    double value;
                    if (!perceptual)
                        value = std::trunc(v * hw * gb - ta[b] * offsetScale + 0.5);
                    else if (bpp == 8)
                        value = std::trunc(P[w * 256 + v] * gb + (1.0 - gb) * 255.0 + 1.0);
                    else
                        value = std::trunc(P[w * 256 + (v >> 8)] * v * gb + (1.0 - gb) * 65535.0 + 0.5);
                    int out = static_cast<int>(std::clamp(value, 0.0, double(maxval)));
                    if (!perceptual) out = blend(out, hw);
                    out = contrast(out);
                    if (bpp == 8) {
                        Row<std::uint8_t>(result, dstRow)[x] = static_cast<std::uint8_t>(out);
                        if (m_collectOutputHistogram) histogram[out].fetch_add(1, std::memory_order_relaxed);
                    } else {
                        Row<std::uint16_t>(result, dstRow)[x] = static_cast<std::uint16_t>(out);
                        if (m_collectOutputHistogram)
                            histogram[std::min((out + 128) >> 8, 255)].fetch_add(1, std::memory_order_relaxed);
                    }
                    continue;
                }
                // Colour: channels as red, green, blue.
                int rgb[3], alpha = 0;
                if (bpp == 64) {
                    const std::uint16_t* s = Row<std::uint16_t>(source, srcRow) + 4 * (region.left + x);
                    rgb[0] = s[0], rgb[1] = s[1], rgb[2] = s[2], alpha = s[3];
                } else {
                    const std::uint8_t* s = Row<std::uint8_t>(source, srcRow) + (bpp / 8) * (region.left + x);
                    rgb[0] = s[2], rgb[1] = s[1], rgb[2] = s[0];
                    if (bpp == 32) alpha = s[3];
                }
                double out[3];
                double keptLuminance = 0;
                if (perceptual) {
                    for (int c = 0; c < 3; ++c) {
                        if (bpp == 64)
                            out[c] = P[w * 256 + (rgb[c] >> 8)] * rgb[c] * gb + (1.0 - gb) * 65535.0;
                        else
                            out[c] = P[w * 256 + rgb[c]] * gb + (1.0 - gb) * 255.0;
                    }
                } else {
                    const double k = hw * gb;
                    const int lum = bpp == 64 ? ((306 * rgb[0] + 601 * rgb[1] + 117 * rgb[2] + 512) >> 10) & 0xFFFF
                                              : (117 * rgb[2] + 601 * rgb[1] + 306 * rgb[0] + 512) >> 10;
                    const double lumK = lum * k;
                    keptLuminance = lumK;
                    for (int c = 0; c < 3; ++c) out[c] = rgb[c] * k;
                    if (bpp == 64) {
                        if (p.ColorMix == 100) {
                            for (double& v : out) v -= ta[b];
                        } else {
                            for (int c = 0; c < 3; ++c) out[c] = rgb[c] + o * (rgb[c] * k - rgb[c]) + (1.0 - o) * (lumK - lum);
                            if (ta[b] > 0) {
                                const double tb = tbTable[b] * offsetScale, tc = tcTable[b] * offsetScale;
                                const double f = lumK > 0 ? std::max(lumK - tc, 0.0) / lumK : 0.0;
                                for (double& v : out) v = f * v - tb;
                                keptLuminance = lumK - ta[b];
                            }
                        }
                    } else {
                        if (p.ColorMix < 100)
                            for (int c = 0; c < 3; ++c) out[c] = rgb[c] + o * (rgb[c] * k - rgb[c]) + (1.0 - o) * (lumK - lum);
                        if (darkening) {
                            if (p.ColorMix == 100 || lumK == 0) {
                                for (double& v : out) v -= ta[b] * offsetScale;
                            } else {
                                const double tb = tbTable[b] * offsetScale, tc = tcTable[b] * offsetScale;
                                for (double& v : out) v = ((lumK - tc) / lumK) * v - tb;
                            }
                        }
                    }
                }
                bool low[3] = {false, false, false}, high[3] = {false, false, false};
                int final[3];
                for (int c = 0; c < 3; ++c) {
                    if (perceptual && bpp != 64) {
                        // Byte pixels of the perceptual mode: +0.5 already in,
                        // 0 and below clipped low, 256 and above clipped high.
                        const double v = out[c] + 0.5;
                        if (v <= 0) final[c] = 0, low[c] = true;
                        else if (v >= 256) final[c] = 255, high[c] = true;
                        else final[c] = static_cast<int>(std::trunc(v));
                    } else {
                        final[c] = finish(out[c], &low[c], &high[c]);
                    }
                    if (!perceptual) final[c] = blend(final[c], hw);
                    final[c] = contrast(final[c]);
                }
                if (p.ShowClipping) {
                    if (low[0] && low[1] && low[2]) final[0] = 0, final[1] = maxval, final[2] = 0;
                    if (high[0] || high[1] || high[2]) final[0] = maxval, final[1] = 0, final[2] = 0;
                }
                if (bpp == 64) {
                    std::uint16_t* d = Row<std::uint16_t>(result, dstRow) + 4 * x;
                    d[0] = static_cast<std::uint16_t>(final[0]);
                    d[1] = static_cast<std::uint16_t>(final[1]);
                    d[2] = static_cast<std::uint16_t>(final[2]);
                    d[3] = static_cast<std::uint16_t>(alpha);
                    if (m_collectOutputHistogram) {
                        const int bin = perceptual ? 0
                                                   : static_cast<int>(std::clamp(std::nearbyint(keptLuminance), 0.0, 65535.0)) >> 8;
                        histogram[bin].fetch_add(1, std::memory_order_relaxed);
                    }
                } else {
                    std::uint8_t* d = Row<std::uint8_t>(result, dstRow) + (bpp / 8) * x;
                    d[0] = static_cast<std::uint8_t>(final[2]);
                    d[1] = static_cast<std::uint8_t>(final[1]);
                    d[2] = static_cast<std::uint8_t>(final[0]);
                    if (bpp == 32) d[3] = static_cast<std::uint8_t>(alpha);
                }
            }
            progress.RowDone();
        }
    });
    for (int i = 0; i < 256; ++i) m_outputHistogram[i] = histogram[i].load();
    return progress.Continue() ? 1 : 0;
}

namespace {

template <class Measure>
std::array<double, 4> ZoneBrightness(const CDIBPtr& image, Measure&& measure) {
    std::array<double, 4> result{0.0, 1.0, 0.0, 0.0};
    if (image.IsEmpty()) return result;
    const int w = image->GetWidth(), h = image->GetHeight();
    double sum[9] = {};
    long long count[9] = {};
    const int split1 = w / 3, split2 = 2 * w / 3;
    for (int r = 0; r < h; ++r) {
        const int band = r * 3 / h;
        for (int c = 0; c < w; ++c) {
            const int column = c < split1 ? 0 : (c < split2 ? 1 : 2);
            sum[band * 3 + column] += measure(r, c);
            ++count[band * 3 + column];
        }
    }
    double total = 0;
    int cells = 0;
    for (int i = 0; i < 9; ++i) {
        if (!count[i]) continue;
        const double mean = sum[i] / count[i];
        total += mean;
        ++cells;
        result[1] = std::min(result[1], mean);
        result[2] = std::max(result[2], mean);
    }
    result[0] = cells ? total / cells : 0.0;
    result[3] = count[4] ? sum[4] / count[4] : 0.0;
    return result;
}

}  // namespace

std::array<double, 4> ComputeZoneBrightness(const CDIBPtr& image) {
    if (image.IsEmpty()) return {0.0, 1.0, 0.0, 0.0};
    const int bpp = image->GetBitCount();
    if (bpp != 8 && bpp != 24 && bpp != 32) return {0.0, 1.0, 0.0, 0.0};
    return ZoneBrightness(image, [&](int r, int c) -> double {
        const std::uint8_t* row = Row<std::uint8_t>(image, r);
        if (bpp == 8) return row[c];
        const std::uint8_t* p = row + c * (bpp / 8);
        return (114.0 * p[0] + 587.0 * p[1] + 299.0 * p[2]) / 255000.0;
    });
}

std::array<double, 4> ComputeZoneBrightness16(const CDIBPtr& image) {
    if (image.IsEmpty()) return {0.0, 1.0, 0.0, 0.0};
    const int bpp = image->GetBitCount();
    if (bpp != 16 && bpp != 64) return {0.0, 1.0, 0.0, 0.0};
    return ZoneBrightness(image, [&](int r, int c) -> double {
        const std::uint16_t* row = Row<std::uint16_t>(image, r);
        if (bpp == 16) return row[c];
        const std::uint16_t* p = row + 4 * c;
        return (299.0 * p[0] + 587.0 * p[1] + 114.0 * p[2]) * 1.5318627450980392e-8;
    });
}
