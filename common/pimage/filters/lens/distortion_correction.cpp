#include "common/pimage/filters/lens/distortion_correction.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/dib_sample.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/color/hsl_model.h"
#include "common/pimage/filters/edges/edge_effects.h"
#include "common/pimage/filters/framework/filter_rows.h"
#include "common/pimage/filters/lens/round_downward.h"
#include "platform/par/par.h"

namespace {

const bool kDistortionBands =
    (RegisterBandFilter(CDistortionCorrection::kFilterId, [] { return std::make_unique<CDistortionCorrection>(); }),
     true);

// The largest picture diagonal the radius table is built for (ten entries
// per pixel of diagonal): stored sizes beyond it are refused.
constexpr double kMaxDiagonal = 1.0e6;

int ClampScale(int scale) { return std::clamp(scale, 1, 100000); }

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Everything the per-pixel pass decides once per run.
struct Setup {
    int width = 0, height = 0;
    bool manual = false, autoGeometry = false, autoChannels = false, channels = false, defringe = false;
    bool perChannelOutput = false;  // the lens object writes six floats per pixel
    int type = 0;
    double k = 0.0;
    double fullWidth = 0.0, diag = 0.0, s = 1.0;
    double left = 0.0, row0 = 0.0;
    double cx = 0.0, cy = 0.0;    // full-picture centre
    double scx = 0.0, scy = 0.0;  // the centre in source coordinates
    int n = 0;                    // radius table entries - 1
    std::vector<float> lut;
    double redScale = 1.0, blueScale = 1.0;
    float hueTarget = 0.8f;
    float amount = 0.0f;  // defringe amount E
    int quality = 2;
    bool useOriginal = false, antialias = false, applyWB = false;
    double wb[3] = {0, 0, 0};
    sys::COLORREF color = 0;
    std::uint16_t fill[4] = {0, 0, 0, 0};  // the fill pixel in the picture's channel order
    int sampleMode = kSampleClamp;
};

// Positions of the three channels (x, y each) for one result pixel.
struct Positions {
    double rx, ry, gx, gy, bx, by;
};

// Source positions of result pixel (j, i); false when it lies outside and
// takes the fill pixel.
bool MapPixel(const Setup& st, const float* lensRow, int j, int i, Positions& p) {
    double P[3][2];  // red, green, blue in full-picture coordinates
    if (lensRow) {
        if (st.perChannelOutput) {
            const float* q = lensRow + 6 * j;
            for (int c = 0; c < 3; ++c) {
                const int from = st.autoChannels ? c : 1;  // without channels the green pair serves all
                P[c][0] = q[2 * from];
                P[c][1] = q[2 * from + 1];
            }
        } else {
            const float* q = lensRow + 2 * j;
            for (auto& pc : P) pc[0] = q[0], pc[1] = q[1];
        }
        for (auto& pc : P) {
            if (pc[0] < 0) pc[0] = st.left;
            if (pc[1] < 0) pc[1] = st.row0;
        }
    } else {
        for (auto& pc : P) pc[0] = st.left + j, pc[1] = st.row0 + i;
    }
    double v[3][2];
    for (int c = 0; c < 3; ++c) v[c][0] = (P[c][0] - st.cx) * st.s, v[c][1] = (P[c][1] - st.cy) * st.s;
    double out[3][2];
    if (st.type == 2) {
        const double gx = st.s * v[1][0], gy = st.s * v[1][1];
        const double rho = std::hypot(gx, gy) * st.k / st.fullWidth;
        const double f = rho == 0.0 ? 1.0 : std::atan(rho) / rho;
        for (auto& o : out) o[0] = st.scx + gx * f, o[1] = st.scy + gy * f;
    } else {
        const double scales[3] = {st.redScale, 1.0, st.blueScale};
        double f[3] = {1.0, 1.0, 1.0};
        if (st.manual) {
            const double rG = std::hypot(v[1][0], v[1][1]) / st.diag;
            const double rR = st.autoChannels ? std::hypot(v[0][0], v[0][1]) / st.diag : rG;
            const double rB = st.autoChannels ? std::hypot(v[2][0], v[2][1]) / st.diag : rG;
            const double aG = std::min(rG, 1.0);
            double a[3] = {st.redScale * rR, aG, st.blueScale * rB};
            for (double& ac : a)
                if (!(ac >= 0.0 && ac <= 1.0)) ac = aG;
            for (int c = 0; c < 3; ++c)
                f[c] = a[c] == 0.0 ? 1.0 : st.lut[static_cast<size_t>(std::floor(st.n * a[c]))] / a[c];
        }
        for (int c = 0; c < 3; ++c) {
            out[c][0] = st.scx + scales[c] * v[c][0] * f[c];
            out[c][1] = st.scy + scales[c] * v[c][1] * f[c];
        }
    }
    bool inside = true;
    auto outsideX = [&](double x) { return !(x >= 0.0 && x < st.width); };
    auto outsideY = [&](double y) { return !(y >= 0.0 && y < st.height); };
    if (outsideX(out[0][0]) || outsideX(out[1][0]) || outsideX(out[2][0])) {
        if (st.useOriginal)
            for (auto& o : out) o[0] = j;
        else
            inside = false;
    }
    if (outsideY(out[0][1]) || outsideY(out[1][1]) || outsideY(out[2][1])) {
        if (st.useOriginal)
            for (auto& o : out) o[1] = i;
        else
            inside = false;
    }
    p = {out[0][0], out[0][1], out[1][0], out[1][1], out[2][0], out[2][1]};
    return inside;
}

inline int Floor(double v) { return static_cast<int>(std::floor(v)); }

// Rows iy - 1 .. iy + 2 of the picture, limited to it.
template <class T>
void FourRows(const std::vector<std::uint8_t*>& rows, int iy, const T* out[4]) {
    const int h = static_cast<int>(rows.size());
    for (int k = 0; k < 4; ++k) out[k] = reinterpret_cast<const T*>(rows[std::clamp(iy - 1 + k, 0, h - 1)]);
}

// One sampled pixel by depth. Bpp 8: grey; 24: B G R; 32: B G R A; 64: R G B A words.
template <int Bpp>
void Sample(const Setup& st, const std::vector<std::uint8_t*>& rows, const std::uint8_t* bits, int stride,
            const Positions& p, std::uint8_t* dst) {
    const int w = st.width, h = st.height;
    const bool per = st.channels;
    if constexpr (Bpp == 8) {
        if (st.quality <= 0)
            dst[0] = rows[Floor(p.gy)][Floor(p.gx)];
        else if (st.quality == 1)
            SampleBilinearQuarter8(bits, stride, w, h, p.gx, p.gy, dst);
        else
            SampleBicubic8(bits, stride, w, h, p.gx, p.gy, dst, st.sampleMode, st.fill[0]);
    } else if constexpr (Bpp == 24) {
        if (st.quality <= 0) {
            if (per) {
                dst[0] = rows[Floor(p.by)][3 * Floor(p.bx)];
                dst[1] = rows[Floor(p.gy)][3 * Floor(p.gx) + 1];
                dst[2] = rows[Floor(p.ry)][3 * Floor(p.rx) + 2];
            } else {
                std::memcpy(dst, rows[Floor(p.gy)] + 3 * Floor(p.gx), 3);
            }
        } else if (st.quality == 1) {
            if (per)
                SampleBilinearPerChannel24(rows.data(), w, h, p.rx, p.ry, p.bx, p.by, p.gx, p.gy, dst);
            else
                SampleBilinearQuarter24(bits, stride, w, h, p.gx, p.gy, dst);
        } else if (per) {
            SampleBicubicPerChannel24(bits, stride, w, h, p.gx, p.gy, p.rx, p.ry, p.bx, p.by, dst, st.sampleMode,
                                      st.color);
        } else {
            SampleBicubic24(bits, stride, w, h, p.gx, p.gy, dst, st.sampleMode, st.color);
        }
    } else if constexpr (Bpp == 32) {
        if (st.quality <= 0) {
            if (per) {
                dst[0] = rows[Floor(p.by)][4 * Floor(p.bx)];
                const std::uint8_t* g = rows[Floor(p.gy)] + 4 * Floor(p.gx);
                dst[1] = g[1];
                dst[3] = g[3];
                dst[2] = rows[Floor(p.ry)][4 * Floor(p.rx) + 2];
            } else {
                std::memcpy(dst, rows[Floor(p.gy)] + 4 * Floor(p.gx), 4);
            }
        } else if (st.quality == 1) {
            SampleBilinearPerChannel32(rows.data(), w, h, p.rx, p.ry, p.bx, p.by, p.gx, p.gy, dst);
        } else if (per) {
            SampleBicubicPerChannel32(rows.data(), w, h, p.gx, p.gy, p.rx, p.ry, p.bx, p.by, dst, st.sampleMode,
                                      st.color);
        } else {
            const std::uint8_t* four[4];
            FourRows(rows, Floor(p.gy), four);
            const std::uint32_t fill = st.fill[0] | (st.fill[1] << 8) | (st.fill[2] << 16) |
                                       (static_cast<std::uint32_t>(st.fill[3]) << 24);
            SampleBicubic32(four, w, h, p.gx, p.gy, Floor(p.gy), dst, st.sampleMode, fill, false);
        }
    } else {
        auto* d = reinterpret_cast<std::uint16_t*>(dst);
        auto word = [&](double x, double y, int c) {
            return reinterpret_cast<const std::uint16_t*>(rows[Floor(y)])[4 * Floor(x) + c];
        };
        const auto* const* rows16 = reinterpret_cast<const std::uint16_t* const*>(rows.data());
        if (st.quality <= 0) {
            if (per) {
                d[0] = word(p.rx, p.ry, 0);
                d[1] = word(p.gx, p.gy, 1);
                d[2] = word(p.bx, p.by, 2);
                d[3] = word(p.gx, p.gy, 3);
            } else {
                std::memcpy(d, rows[Floor(p.gy)] + 8 * Floor(p.gx), 8);
            }
        } else if (st.quality == 1) {
            SampleBilinearPerChannel64(rows16, w, h, p.rx, p.ry, p.bx, p.by, p.gx, p.gy, d);
        } else if (per) {
            SampleBicubicPerChannel64(rows16, w, h, p.gx, p.gy, p.rx, p.ry, p.bx, p.by, d, st.sampleMode, st.color);
        } else {
            const std::uint16_t* four[4];
            FourRows(rows, Floor(p.gy), four);
            const std::uint64_t fill = st.fill[0] | (static_cast<std::uint64_t>(st.fill[1]) << 16) |
                                       (static_cast<std::uint64_t>(st.fill[2]) << 32) |
                                       (static_cast<std::uint64_t>(st.fill[3]) << 48);
            SampleBicubic64(four, w, h, p.gx, p.gy, Floor(p.gy), d, st.sampleMode, fill, false);
        }
    }
}

int ClampWord(double v) { return static_cast<int>(std::clamp(v, 0.0, 65535.0)); }

// Defringing of one sampled pixel beside an edge of mask value e.
template <int Bpp>
void Defringe(const Setup& st, const std::array<float, 256>& weights, int e, std::uint8_t* dst) {
    const int w = e * (st.applyWB ? 16 : 2);
    if (w == 0) return;
    float H, S, L;
    int R, G, B, Rb = 0, Gb = 0, Bb = 0;
    auto* d16 = reinterpret_cast<std::uint16_t*>(dst);
    if constexpr (Bpp == 64) {
        R = d16[0], G = d16[1], B = d16[2];
        if (st.applyWB) {
            Rb = ClampWord(std::floor(R * st.wb[0]));
            Gb = ClampWord(std::floor(G * st.wb[1]));
            Bb = ClampWord(std::floor(B * st.wb[2]));
            RgbToHsl16(Rb, Gb, Bb, &H, &S, &L);
        } else {
            RgbToHsl16(R, G, B, &H, &S, &L);
        }
    } else {
        B = dst[0], G = dst[1], R = dst[2];
        RgbToHsl(R, G, B, &H, &S, &L);
    }
    const float distance = std::fabs(H - st.hueTarget);
    const float t = distance > 1.0f ? 0.0f : weights[static_cast<int>(128.0f - 128.0f * distance)];
    if (!(t > 0.1f)) return;
    const float s2 = std::clamp((1.0f - static_cast<float>(w) * t * st.amount / 256.0f) * S, 0.0f, 1.0f);
    int r2, g2, b2;
    if constexpr (Bpp == 64) {
        HslToRgb16(H, s2, L, &r2, &g2, &b2);
        if (st.applyWB) {
            // The balance is taken out again: green stays, red and blue keep
            // the change relative to it.
            if (Rb > 0 && Bb > 0 && g2 > 0) {
                const double g = static_cast<double>(Gb) / g2;
                d16[0] = static_cast<std::uint16_t>(ClampWord(std::trunc(R * (static_cast<double>(r2) / Rb) * g)));
                d16[2] = static_cast<std::uint16_t>(ClampWord(std::trunc(B * (static_cast<double>(b2) / Bb) * g)));
            }
        } else {
            d16[0] = static_cast<std::uint16_t>(r2);
            d16[1] = static_cast<std::uint16_t>(g2);
            d16[2] = static_cast<std::uint16_t>(b2);
        }
    } else {
        HslToRgb(H, s2, L, &r2, &g2, &b2);
        dst[0] = static_cast<std::uint8_t>(b2);
        dst[1] = static_cast<std::uint8_t>(g2);
        dst[2] = static_cast<std::uint8_t>(r2);
    }
}

template <int Bpp>
bool CorrectRows(const Setup& st, const CDIBPtr& destination, const CDIBPtr& source, const CDIBPtr& mask,
                 const std::array<float, 256>& weights, CLensFunModWrapper* lens,
                 const CDistortionCorrectionParams& params) {
    constexpr int kBytes = Bpp / 8;
    const int w = st.width, h = st.height;
    std::vector<std::uint8_t*> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) rows[y] = source->GetScanLine(y);
    const std::uint8_t* bits = rows[0];
    const int stride = static_cast<int>(source->GetStride());
    const size_t floatsPerColumn = st.perChannelOutput ? 6 : 2;
    std::atomic<int> finished{0};
    return par::For(h, 0, [&](par::BlockContext& block) {
        float* lensRow = nullptr;
        if (st.autoGeometry)
            lensRow = reinterpret_cast<float*>(block.ScratchBuffer(sizeof(float) * floatsPerColumn * w));
        for (long long row = block.begin(); row < block.end(); ++row) {
            if (!block.Continue()) return;
            const int i = static_cast<int>(row);
            {
                RoundDownward rounding;
                if (lensRow) lens->MapRow(static_cast<float>(st.left), static_cast<float>(st.row0 + i), w, 1, lensRow);
                std::uint8_t* out = destination->GetScanLine(i);
                for (int j = 0; j < w; ++j, out += kBytes) {
                    Positions p;
                    const bool inside = MapPixel(st, lensRow, j, i, p);
                    if (!inside && !(st.quality >= 2 && st.antialias)) {
                        if constexpr (Bpp == 64)
                            std::memcpy(out, st.fill, 8);
                        else
                            for (int c = 0; c < kBytes; ++c) out[c] = static_cast<std::uint8_t>(st.fill[c]);
                        continue;
                    }
                    Sample<Bpp>(st, rows, bits, stride, p, out);
                    if constexpr (Bpp != 8) {
                        if (st.defringe && inside) Defringe<Bpp>(st, weights, mask->GetScanLine(Floor(p.gy))[Floor(p.gx)], out);
                    }
                }
            }
            const int done = finished.fetch_add(1) + 1;
            if (block.IsFirst() && params.ProgressCallback &&
                params.ProgressCallback(params.ProgressUserData, done, h) == 0)
                block.Cancel();
        }
    });
}

}  // namespace

// ---- parameters -----------------------------------------------------------------

bool CDistortionCorrectionParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CDistortionCorrectionParams*>(&other);
    return o && o->HorizontalDistortionCenter == HorizontalDistortionCenter &&
           o->VerticalDistortionCenter == VerticalDistortionCenter && o->Strength == Strength &&
           o->DistortionType == DistortionType && o->UseOriginalColor == UseOriginalColor &&
           o->UseTransparentBg == UseTransparentBg && o->AntialiasBorder == AntialiasBorder && o->Color == Color &&
           o->Quality == Quality && o->Scale == Scale && o->UseRegions == UseRegions &&
           o->FullSize.cx == FullSize.cx && o->FullSize.cy == FullSize.cy && SameRect(o->SourceRegion, SourceRegion) &&
           o->IsAutoLensCorrectionEnabled == IsAutoLensCorrectionEnabled &&
           o->IsAutoTCACorrectionEnabled == IsAutoTCACorrectionEnabled && o->RedCyan == RedCyan &&
           o->BlueYellow == BlueYellow && o->DefringeStrength == DefringeStrength &&
           o->DefringeRadius == DefringeRadius && o->DefringeColor == DefringeColor &&
           o->ApplyWBForDefringing == ApplyWBForDefringing && o->WBMultipliers == WBMultipliers &&
           o->CameraMaker == CameraMaker && o->CameraModel == CameraModel && o->LensMaker == LensMaker &&
           o->LensModel == LensModel && o->FocalLength == FocalLength && o->FocalDistance == FocalDistance &&
           o->Aperature == Aperature && o->AutoScale == AutoScale && o->Reverse == Reverse &&
           o->DistortionModel == DistortionModel && o->DistortionTerm1 == DistortionTerm1 &&
           o->DistortionTerm2 == DistortionTerm2 && o->DistortionTerm3 == DistortionTerm3 &&
           o->TCAModel == TCAModel && o->TCATerm1 == TCATerm1 && o->TCATerm2 == TCATerm2 &&
           o->TCATerm3 == TCATerm3 && o->TCATerm4 == TCATerm4 && o->TCATerm5 == TCATerm5 && o->TCATerm6 == TCATerm6;
}

// ---- the model --------------------------------------------------------------------

double DistortionSolveRadius(double k, double r) {
    if (k == 0.0) return r;
    const double p = 1.0 / k, q = -r / k;
    const double D = q * q / 4.0 + p * p * p / 27.0;
    if (D > 0.0) {
        const double sq = std::sqrt(D);
        return std::cbrt(-q / 2.0 + sq) + std::cbrt(-q / 2.0 - sq);
    }
    const double m = std::sqrt(-p / 3.0);
    const double theta = std::acos(std::clamp((-q / 2.0) / std::sqrt(-p * p * p / 27.0), -1.0, 1.0));
    return -m * (std::cos(theta / 3.0) - std::sqrt(3.0) * std::sin(theta / 3.0));
}

double DistortionCoefficient(int strength, int type) {
    switch (type) {
        case 0: return strength * 0.01;
        case 1: return -strength * 0.01;
        default: return strength * 0.0314159265;
    }
}

void DistortionMapPointsToSource(sys::SIZE fullSize, int strength, int type, int scale, sys::POINT* points, int count,
                                 CLensFunModWrapper* lens) {
    const int W = fullSize.cx, H = fullSize.cy;
    if (!points || W <= 0 || H <= 0) return;
    const double k = DistortionCoefficient(strength, type);
    const bool manual = k != 0.0 && type >= 0 && type <= 2;
    const double diag = std::hypot(static_cast<double>(W), static_cast<double>(H));
    const double zoom = 100.0 / ClampScale(scale);
    const int perChannel = lens ? lens->IsPerChannel() : 0;
    for (int i = 0; i < count; ++i) {
        double x = points[i].x, y = points[i].y;
        if (lens) {
            float out[6] = {};
            lens->MapRow(static_cast<float>(x), static_cast<float>(y), 1, 1, out);
            x = perChannel ? out[2] : out[0];
            y = perChannel ? out[3] : out[1];
            points[i] = {SaturateToInt(std::nearbyint(x)), SaturateToInt(std::nearbyint(y))};
        }
        if (!manual) continue;
        double dx = (x - W / 2) * zoom, dy = (y - H / 2) * zoom;
        if (type == 2) {
            dx *= zoom, dy *= zoom;
            const double rho = std::hypot(dx, dy) * k / W;
            const double f = rho == 0.0 ? 1.0 : std::atan(rho) / rho;
            points[i] = {SaturateToInt(std::trunc(f * dx + W / 2 + 0.5)), SaturateToInt(std::trunc(f * dy + H / 2 + 0.5))};
        } else {
            const double t = DistortionSolveRadius(k, std::hypot(dx, dy) / diag) * diag;
            const double a = std::atan2(dy, dx);
            points[i] = {SaturateToInt(std::trunc(std::cos(a) * t + W / 2 + 0.5)),
                         SaturateToInt(std::trunc(std::sin(a) * t + H / 2 + 0.5))};
        }
    }
}

void DistortionMapPointsFromSource(sys::SIZE fullSize, int strength, int type, int scale, sys::POINT* points,
                                   int count, CLensFunModWrapper* lens) {
    const int W = fullSize.cx, H = fullSize.cy;
    if (!points || W <= 0 || H <= 0) return;
    const double k = DistortionCoefficient(strength, type);
    const bool manual = k != 0.0 && type >= 0 && type <= 2;
    const double diag = std::hypot(static_cast<double>(W), static_cast<double>(H));
    const double zoom = ClampScale(scale) / 100.0;
    const int perChannel = lens ? lens->IsPerChannel() : 0;
    for (int i = 0; i < count; ++i) {
        if (manual) {
            const double dx = points[i].x - W / 2, dy = points[i].y - H / 2;
            if (type == 2) {
                const double rho = std::hypot(dx, dy) * k / W;
                const double f = rho == 0.0 ? 1.0 : std::tan(rho) / rho;
                points[i] = {SaturateToInt(std::trunc(f * dx * zoom + W / 2 + 0.5)),
                             SaturateToInt(std::trunc(f * dy * zoom + H / 2 + 0.5))};
            } else {
                const double rn = std::hypot(dx, dy) / diag;
                const double r2 = (k * rn * rn + 1.0) * rn * diag;
                const double a = std::atan2(dy, dx);
                points[i] = {SaturateToInt(std::trunc(std::cos(a) * r2 * zoom + W / 2 + 0.5)),
                             SaturateToInt(std::trunc(std::sin(a) * r2 * zoom + H / 2 + 0.5))};
            }
        }
        if (lens) {
            float out[6] = {};
            lens->MapRow(static_cast<float>(points[i].x), static_cast<float>(points[i].y), 1, 1, out);
            points[i] = {SaturateToInt(std::trunc(perChannel ? out[2] : out[0])),
                         SaturateToInt(std::trunc(perChannel ? out[3] : out[1]))};
        }
    }
}

// ---- the filter -------------------------------------------------------------------

CDistortionCorrection::CDistortionCorrection() {
    m_formats = {kDIB_Gray8, kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64};
    m_alphaPolicy = 2;
    for (int i = 0; i < 256; ++i) m_hueWeights[i] = std::exp(-static_cast<float>((i - 128) * (i - 128)) / 128.0f);
}

int CDistortionCorrection::GetDefringeEdgeMask(const CDIBPtr& source, sys::SIZE key, const RECT& rect, float radius) {
    if (source.IsEmpty()) return 0;
    if (!m_edgeMask.IsEmpty() && key.cx == m_maskKey.cx && key.cy == m_maskKey.cy && SameRect(rect, m_maskRect) &&
        std::fabs(radius - m_maskRadius) < 0.00001f && m_edgeMask->SameSize(source))
        return 1;
    m_edgeMask.Release();
    CEdgeDetect detect;
    CEdgeDetectParams detectParams;
    CDIBPtr edges = detect.Apply(source, detectParams);
    CDIBPtr grey = edges.IsEmpty() ? CDIBPtr() : ConvertDIBToFormat(edges, kDIB_Gray8);
    if (grey.IsEmpty()) return 0;
    CGaussianBlur blur;
    CGaussianBlurParams blurParams;
    blurParams.Radius = radius;
    CDIBPtr mask = blur.Apply(grey, blurParams);
    if (mask.IsEmpty() || mask->GetBitCount() != 8 || !mask->SameSize(source)) return 0;
    m_edgeMask = mask;
    m_maskKey = key;
    m_maskRect = rect;
    m_maskRadius = radius;
    return 1;
}

CDIBPtr CDistortionCorrection::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CDistortionCorrectionParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    if (params->Strength == 0 && params->IsAutoLensCorrectionEnabled == 0 && params->RedCyan == 0 &&
        params->BlueYellow == 0 && params->DefringeStrength == 0) {
        auto factory = GetDIBFactory();
        return factory ? factory->CloneDIB(source) : CDIBPtr();
    }
    if (params->DefringeStrength > 0 && !source->IsGray()) {
        const RECT rect = params->UseRegions ? params->SourceRegion : source->GetRect();
        const float radius = std::max(static_cast<float>(params->DefringeRadius) * params->FilterFloat + 0.5f, 1.0f);
        if (!std::isfinite(radius) || !GetDefringeEdgeMask(source, params->FullSize, rect, radius)) return {};
    }
    SetCurrentSource(source);
    CDIBPtr destination = params->Destination;
    if (destination.IsEmpty()) {
        destination = AllocateLike(source, source->GetWidth(), source->GetHeight());
    } else if (!destination->SameSize(source) || destination->GetPixelFormat() != source->GetPixelFormat()) {
        destination.Release();
    }
    if (!destination.IsEmpty() && !DistortionCorrectPixels(destination, source, *params)) destination.Release();
    ReleaseSource();
    return destination;
}

int CDistortionCorrection::DistortionCorrectPixels(const CDIBPtr& destination, const CDIBPtr& source,
                                                   CDistortionCorrectionParams& params) {
    if (source.IsEmpty() || destination.IsEmpty() || !destination->SameSize(source) ||
        destination->GetBitCount() != source->GetBitCount())
        return 0;
    const int bpp = source->GetBitCount();
    if (bpp != 8 && bpp != 24 && bpp != 32 && bpp != 64) return 0;
    // The samplers read rows at a fixed stride.
    const CDIBPtr work = MakeContiguousDIB(source);
    if (work.IsEmpty()) return 0;

    Setup st;
    st.width = work->GetWidth();
    st.height = work->GetHeight();
    CLensFunModWrapper* lens = params.LensModWrapper.Get();
    const bool grey = work->IsGray();
    st.manual = params.Strength != 0;
    st.autoGeometry = params.IsAutoLensCorrectionEnabled && lens;
    // The object's channels come only with its geometry.
    st.autoChannels = params.IsAutoTCACorrectionEnabled && st.autoGeometry;
    const bool manualChannels = params.RedCyan != 0 || params.BlueYellow != 0;
    st.defringe = params.DefringeStrength > 0;
    if (grey) {
        st.autoChannels = false;
        st.defringe = false;
        if (lens) lens->SetPerChannel(0);
    }
    st.perChannelOutput = lens && lens->IsPerChannel();
    // Channels of their own need an object that gives them.
    st.autoChannels = st.autoChannels && st.perChannelOutput;
    st.channels = !grey && (st.autoChannels || manualChannels);
    const float radius = std::max(static_cast<float>(params.DefringeRadius) * params.FilterFloat + 0.5f, 1.0f);
    st.amount = static_cast<float>(params.DefringeStrength) * 0.1f;
    if (st.defringe) st.amount *= 1.0f + (radius - 1.0f) * 0.1f;
    if (st.defringe && (m_edgeMask.IsEmpty() || !m_edgeMask->SameSize(work) || !std::isfinite(st.amount))) return 0;

    double Wf = st.width, Hf = st.height;
    st.left = 0.0;
    double bottom = st.height;
    if (params.UseRegions) {
        Wf = params.FullSize.cx;
        Hf = params.FullSize.cy;
        if (!(Wf > 0 && Hf > 0)) return 0;
        st.left = params.SourceRegion.left;
        bottom = std::clamp<double>(params.SourceRegion.bottom, 0.0, Hf - 1.0);
    }
    st.row0 = Hf - bottom;
    st.fullWidth = Wf;
    st.cx = Wf * params.HorizontalDistortionCenter * 0.001;
    st.cy = Hf * params.VerticalDistortionCenter * 0.001;
    st.scx = st.cx - st.left;
    st.scy = st.cy - st.row0;
    st.diag = std::sqrt(Wf * Wf + Hf * Hf);
    if (!(st.diag <= kMaxDiagonal)) return 0;
    st.s = 100.0 / ClampScale(params.Scale);

    const sys::COLORREF c = params.Color;
    const unsigned R = c & 0xFF, G = (c >> 8) & 0xFF, B = (c >> 16) & 0xFF;
    switch (bpp) {
        case 64:
            st.fill[0] = static_cast<std::uint16_t>(R * 256), st.fill[1] = static_cast<std::uint16_t>(G * 256);
            st.fill[2] = static_cast<std::uint16_t>(B * 256);
            st.fill[3] = params.UseTransparentBg ? 0 : 65535;
            break;
        case 32:
            st.fill[0] = static_cast<std::uint16_t>(B), st.fill[1] = static_cast<std::uint16_t>(G);
            st.fill[2] = static_cast<std::uint16_t>(R), st.fill[3] = params.UseTransparentBg ? 0 : 255;
            break;
        case 24:
            st.fill[0] = static_cast<std::uint16_t>(B), st.fill[1] = static_cast<std::uint16_t>(G);
            st.fill[2] = static_cast<std::uint16_t>(R);
            break;
        default: st.fill[0] = static_cast<std::uint16_t>((R + G + B) / 3); break;
    }
    st.color = c;
    st.useOriginal = params.UseOriginalColor != 0;
    st.antialias = params.AntialiasBorder && !params.UseOriginalColor;
    st.sampleMode = st.antialias ? kSampleFill : kSampleClamp;
    st.quality = params.Quality;
    st.type = params.DistortionType;
    st.k = DistortionCoefficient(params.Strength, params.DistortionType);

    st.n = 10 * static_cast<int>(st.diag);
    if (st.manual) {
        try {
            st.lut.resize(static_cast<size_t>(st.n) + 1);
        } catch (...) {
            return 0;
        }
        for (int i = 0; i <= st.n; ++i)
            st.lut[i] = static_cast<float>(DistortionSolveRadius(st.k, static_cast<double>(i) / st.n));
    }
    if (manualChannels && !grey) {
        st.redScale = 1.0 - params.RedCyan * 0.00008;
        st.blueScale = 1.0 + params.BlueYellow * 0.00008;
    }
    st.hueTarget = static_cast<float>((params.DefringeColor - 50) * 0.005 + 0.8);
    st.applyWB = params.ApplyWBForDefringing != 0;
    for (int i = 0; i < 3; ++i) {
        const double m = i < static_cast<int>(params.WBMultipliers.size()) ? params.WBMultipliers[i] : 0.0;
        st.wb[i] = std::isfinite(m) ? m : 0.0;
    }
    if (st.autoGeometry && !lens->Prepare(static_cast<int>(Hf), static_cast<int>(Wf))) {
        st.autoGeometry = st.autoChannels = false;
        st.channels = !grey && manualChannels;
    }
    CLensFunModWrapper* rowLens = st.autoGeometry ? lens : nullptr;

    bool done = false;
    switch (bpp) {
        case 8: done = CorrectRows<8>(st, destination, work, m_edgeMask, m_hueWeights, rowLens, params); break;
        case 24: done = CorrectRows<24>(st, destination, work, m_edgeMask, m_hueWeights, rowLens, params); break;
        case 32: done = CorrectRows<32>(st, destination, work, m_edgeMask, m_hueWeights, rowLens, params); break;
        default: done = CorrectRows<64>(st, destination, work, m_edgeMask, m_hueWeights, rowLens, params); break;
    }
    return done ? 1 : 0;
}
