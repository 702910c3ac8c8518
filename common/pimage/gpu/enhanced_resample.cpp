#include "common/pimage/gpu/enhanced_resample.h"

#include "common/pimage/bitmap/dib.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

namespace pgpu {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// ---- process-wide tables -------------------------------------------------------------------

struct Tables {
    std::array<int, 738> lanczos{};
    std::array<float, 738> lanczosF{};
    std::array<int, 512> cubic{};
    std::array<float, 512> cubicF{};
    std::array<int, 256> log{};
    bool built = false;
};
Tables g_tables;
std::mutex g_tablesLock;

float KeysCubic(float x) {
    if (x < 1.0f) return 1.5f * x * x * x - 2.5f * x * x + 1.0f;
    if (x < 2.0f) return -0.5f * x * x * x + 2.5f * x * x - 4.0f * x + 2.0f;
    return 0.0f;
}

// Builds the tables on the first call whose sharpness is usable; false when
// they are not there (and the call must not write).
bool EnsureTables(float sharpness) {
    std::lock_guard lock(g_tablesLock);
    if (g_tables.built) return true;
    if (!(sharpness >= 0.0f && sharpness <= 1.5f)) return false;
    Tables& t = g_tables;
    t.lanczos[0] = 1024;
    t.lanczosF[0] = 1.0f;
    for (int i = 1; i < 738; ++i) {
        const float l = Lanczos3(float(i) / 256.0f);
        t.lanczosF[size_t(i)] = l;
        t.lanczos[size_t(i)] = int(1024.0f * l + 0.5f);
    }
    for (int j = 0; j < 512; ++j) {
        const float k = KeysCubic(float(j) / 256.0f);
        t.cubicF[size_t(j)] = k;
        t.cubic[size_t(j)] = int(1024.0f * k + 0.5f);
    }
    for (int v = 0; v < 256; ++v) t.log[size_t(v)] = int(std::floor(106.0 * std::log10(double(v + 1))));
    t.built = true;
    return true;
}

int LanczosInt(float d) {
    const int i = int(256.0f * d);
    return i >= 0 && i <= 737 ? g_tables.lanczos[size_t(i)] : 0;
}
float LanczosFloat(float d) {
    const int i = int(256.0f * d);
    return i >= 0 && i <= 737 ? g_tables.lanczosF[size_t(i)] : 0.0f;
}

// ---- pixel access -----------------------------------------------------------------------------

// 24-bit: bytes blue, green, red. 64-bit: words red, green, blue, alpha.
struct Pixels8 {
    using T = uint8_t;
    static constexpr int kStep = 3;
    static constexpr int kMax = 255;
    static constexpr bool kFloat = false;
};
struct Pixels16 {
    using T = uint16_t;
    static constexpr int kStep = 4;
    static constexpr int kMax = 65535;
    static constexpr bool kFloat = true;
};

template <class P>
struct Image {
    uint8_t* bits = nullptr;
    int64_t stride = 0;
    int width = 0, height = 0;
    explicit Image(const CDIBPtr& dib) {
        bits = dib->GetBits();
        // Rows a multiple of 4 bytes apart, as the bitmap keeps them.
        stride = (dib->GetStride() + 3) / 4 * 4;
        width = dib->GetWidth(), height = dib->GetHeight();
    }
    typename P::T* Row(int y) const { return reinterpret_cast<typename P::T*>(bits + stride * y); }
    typename P::T Sample(int x, int y, int c) const { return Row(y)[x * P::kStep + c]; }
};

// ---- first pass --------------------------------------------------------------------------------

// The Mitchell-Netravali weight of distance t for sharpness f.
float Mitchell(float t, float f) {
    if (t < 1.0f) return (2 * f / 3 + 0.5f) * t * t * t - (f + 1) * t * t + (2 * f / 9 + 2.0f / 3);
    if (t < 2.0f) return ((-4 * f / 3 - 1) / 6) * t * t * t + (f + 1) * t * t + (-4 * f / 3 - 2) * t + (4 * f / 9 + 4.0f / 3);
    return 0.0f;
}

// The centre tap and the five distances of a position along one axis.
struct Taps {
    int centre;
    float d[5];  // taps centre - 2 .. centre + 2
};
Taps TapsAt(float u, int size) {
    Taps t;
    t.centre = u < 0 ? 0 : std::min(int(std::floor(u + 0.5f)), size - 1);
    const float dm1 = std::fabs(u - float(t.centre - 1)), dp1 = std::fabs(u - float(t.centre + 1));
    t.d[0] = dm1 + 1, t.d[1] = dm1, t.d[2] = std::fabs(u - float(t.centre)), t.d[3] = dp1, t.d[4] = dp1 + 1;
    return t;
}

template <class P>
void FirstPass(const CDIBPtr& source, const CDIBPtr& dest, float sharpness, ResampleProgress progress, void* user) {
    const Image<P> s(source), d(dest);
    if (s.width < 8 || s.height < 8 || d.width < 8 || d.height < 8) return;
    if (!EnsureTables(sharpness)) return;
    const float sx = float(s.width) / float(d.width), sy = float(s.height) / float(d.height);
    const bool cubic = float(d.width) > 0.6666667f * float(s.width) && float(d.height) > 0.6666667f * float(s.height);
    if (cubic) {
        // Per column: centre and five weights (fixed point x 1024 for 8 bits).
        std::vector<Taps> cols(size_t(d.width));
        std::vector<std::array<float, 5>> wc(size_t(d.width));
        auto weight = [&](float t) {
            const float k = Mitchell(t, sharpness);
            return P::kFloat ? k : float(int(1024.0f * k + 0.5f));
        };
        for (int x = 0; x < d.width; ++x) {
            cols[size_t(x)] = TapsAt(float(x) * sx + (sx - 1) / 2, s.width);
            for (int k = 0; k < 5; ++k) wc[size_t(x)][size_t(k)] = weight(cols[size_t(x)].d[k]);
        }
        for (int y = 0; y < d.height; ++y) {
            const Taps rt = TapsAt(float(y) * sy + (sy - 1) / 2, s.height);
            float wr[5];
            int rows[5];
            for (int k = 0; k < 5; ++k) {
                wr[k] = weight(rt.d[k]);
                rows[k] = std::clamp(rt.centre - 2 + k, 0, s.height - 1);
            }
            typename P::T* out = d.Row(y);
            for (int x = 0; x < d.width; ++x) {
                const Taps& ct = cols[size_t(x)];
                int cx[5];
                for (int k = 0; k < 5; ++k) cx[k] = std::clamp(ct.centre - 2 + k, 0, s.width - 1);
                for (int c = 0; c < 3; ++c) {
                    if constexpr (P::kFloat) {
                        float sum = 0;
                        for (int i = 0; i < 5; ++i) {
                            float line = 0;
                            for (int j = 0; j < 5; ++j) line += wc[size_t(x)][size_t(j)] * float(s.Sample(cx[j], rows[i], c));
                            sum += wr[i] * line;
                        }
                        out[x * P::kStep + c] = typename P::T(std::clamp(sum, 0.0f, float(P::kMax)));
                    } else {
                        int64_t sum = 0;
                        for (int i = 0; i < 5; ++i)
                            for (int j = 0; j < 5; ++j)
                                sum += int64_t(wr[i]) * int64_t(wc[size_t(x)][size_t(j)]) * s.Sample(cx[j], rows[i], c);
                        const int64_t v = sum / (int64_t(1) << 20);
                        out[x * P::kStep + c] = typename P::T(v < 1 ? 0 : (v > P::kMax ? P::kMax : v));
                    }
                }
                if constexpr (P::kStep == 4) out[x * 4 + 3] = 0;
            }
            if (progress && !progress(user, y, 5 * d.height)) return;
        }
        return;
    }
    // Strong reduction: the Keys cubic stretched to the reduction.
    const float rx = std::min({2.0f * float(s.width) / float(d.width), float(s.width) / 2.0f - 1, 16.0f});
    const float ry = std::min({2.0f * float(s.height) / float(d.height), float(s.height) / 2.0f - 1, 16.0f});
    auto tableWeight = [&](float dist, float radius) {
        const int i = int(dist * 512.0f / radius);
        return i >= 0 && i < 512 ? float(g_tables.cubic[size_t(i)]) : 0.0f;
    };
    std::vector<float> colWeights;
    for (int y = 0; y < d.height; ++y) {
        const float v = float(y) * sy;
        const int r0 = std::max(0, int(v - ry) + 1), r1 = std::min(s.height - 1, int(v + ry));
        typename P::T* out = d.Row(y);
        for (int x = 0; x < d.width; ++x) {
            const float u = float(x) * sx;
            const int c0 = std::max(0, int(u - rx) + 1), c1 = std::min(s.width - 1, int(u + rx));
            colWeights.resize(size_t(std::max(0, c1 - c0 + 1)));
            for (int col = c0; col <= c1; ++col) colWeights[size_t(col - c0)] = tableWeight(std::fabs(float(col) - u), rx);
            float sum[3] = {0, 0, 0}, weights = 0;
            for (int row = r0; row <= r1; ++row) {
                const float wr = tableWeight(std::fabs(float(row) - v), ry);
                if (wr == 0) continue;
                float line[3] = {0, 0, 0}, lineW = 0;
                for (int col = c0; col <= c1; ++col) {
                    const float wc = colWeights[size_t(col - c0)];
                    for (int c = 0; c < 3; ++c) line[c] += wc * float(s.Sample(col, row, c));
                    lineW += wc;
                }
                for (int c = 0; c < 3; ++c) sum[c] += wr * line[c];
                weights += wr * lineW;
            }
            for (int c = 0; c < 3; ++c) {
                const float value = weights != 0 ? std::floor(sum[c] / weights + 0.5f) : 0.0f;
                out[x * P::kStep + c] = typename P::T(std::clamp(value, 0.0f, float(P::kMax)));
            }
        }
        if (progress && !progress(user, y, d.height)) return;
    }
}

// ---- refinement pass -------------------------------------------------------------------------

float Beta(float t) {
    if (t < 0.5f) return 0.75f - t * t;
    if (t < 1.5f) return 0.5f * (1.5f - t) * (1.5f - t);
    return 0.0f;
}

// The refinement's weights along one axis: quadratic B-spline for the taps
// centre - 1 .. centre + 1, Lanczos-3 for centre - 2 .. centre + 2 and the
// far tap (three past the nearer neighbour's side).
template <bool kFloat>
struct RefineAxis {
    int centre = 0, far = 0;
    float frac = 0;      // position - centre
    float beta[3]{};     // centre - 1, centre, centre + 1
    float lanczos[6]{};  // centre - 2 .. centre + 2, far
    RefineAxis(float u, int size) {
        const Taps t = TapsAt(u, size);
        centre = t.centre;
        frac = u - float(centre);
        const float dm1 = t.d[1], dp1 = t.d[3];
        far = std::clamp(dp1 <= dm1 ? centre + 3 : centre - 3, 0, size - 1);
        for (int k = 0; k < 3; ++k) {
            const float b = Beta(t.d[k + 1]);
            beta[k] = kFloat ? b : float(int(1024.0f * b + 0.5f));
        }
        for (int k = 0; k < 5; ++k) lanczos[k] = kFloat ? LanczosFloat(t.d[k]) : float(LanczosInt(t.d[k]));
        const float farDist = std::min(dm1, dp1) + 2;
        lanczos[5] = kFloat ? LanczosFloat(farDist) : float(LanczosInt(farDist));
    }
};

template <class P>
void RefinePass(const CDIBPtr& source, const CDIBPtr& dest, float sharpness, int protectSkin,
                ResampleProgress progress, void* user) {
    const Image<P> s(source), d(dest);
    if (s.width < 8 || s.height < 8 || d.width < 8 || d.height < 8) return;
    std::unique_lock lock(g_tablesLock);
    const bool built = g_tables.built;
    lock.unlock();
    if (!built) return;
    constexpr bool kFloat = P::kFloat;
    // Levels of 16-bit samples are 256 of 8-bit ones; fixed-point weights
    // carry 2^20 in a product of two.
    const float unit = kFloat ? 256.0f : 1.0f, norm = kFloat ? 1.0f : 1048576.0f;
    const float sx = float(s.width) / float(d.width), sy = float(s.height) / float(d.height);
    std::vector<RefineAxis<kFloat>> cols;
    cols.reserve(size_t(d.width));
    for (int x = 0; x < d.width; ++x) cols.emplace_back(float(x) * sx + (sx - 1) / 2, s.width);
    const float edge = kFloat ? (sharpness < 0.5f ? std::max(6144.0f, 12288.0f - (0.5f - sharpness) * 12288.0f) : 12288.0f)
                              : (sharpness < 0.5f ? 24.0f + 48.0f * sharpness : 48.0f);
    const int height = d.height;
    for (int y = height - 1; y >= 0; --y) {
        const RefineAxis<kFloat> row(float(y) * sy + (sy - 1) / 2, s.height);
        int rows[5];
        for (int k = 0; k < 5; ++k) rows[k] = std::clamp(row.centre - 2 + k, 0, s.height - 1);
        typename P::T* out = d.Row(y);
        for (int x = 0; x < d.width; ++x) {
            const RefineAxis<kFloat>& col = cols[size_t(x)];
            int cx[5];
            for (int k = 0; k < 5; ++k) cx[k] = std::clamp(col.centre - 2 + k, 0, s.width - 1);
            // Skin: the first-pass colour's opponent coordinates on the log table.
            float k = 3.0f;
            if (protectSkin) {
                const typename P::T* f = out + x * P::kStep;
                int bR, bG, bB;
                if constexpr (kFloat) bR = f[0] >> 8, bG = f[1] >> 8, bB = f[2] >> 8;
                else bB = f[0], bG = f[1], bR = f[2];
                const float lr = float(g_tables.log[size_t(bR)]), lg = float(g_tables.log[size_t(bG)]),
                            lb = float(g_tables.log[size_t(bB)]);
                const float a = lr - lg, b = lb - (lr + lg) / 2;
                const float chroma = FastHypot(a, b);
                const float theta = std::atan2(a, b) * 180.0f / kPi;
                if (a <= 130 && chroma >= 5 && chroma <= 130 && theta >= 110 && theta <= 170)
                    k = ((chroma >= 10 && chroma <= 60 && theta >= 120 && theta <= 150) ||
                         (chroma >= 20 && chroma <= 120 && theta >= 140 && theta <= 160))
                            ? 1.0f
                            : 1.5f;
            }
            const float tau = 24.0f * unit / k;
            for (int c = 0; c < 3; ++c) {
                float n5[5][5];
                for (int i = 0; i < 5; ++i)
                    for (int j = 0; j < 5; ++j) n5[i][j] = float(s.Sample(cx[j], rows[i], c));
                float mx = n5[1][1], mn = n5[1][1];
                for (int i = 1; i <= 3; ++i)
                    for (int j = 1; j <= 3; ++j) mx = std::max(mx, n5[i][j]), mn = std::min(mn, n5[i][j]);
                int same = 0;
                for (int i = 0; i < 5; ++i)
                    for (int j = 0; j < 5; ++j) same += n5[i][j] == mx || n5[i][j] == mn;
                float texture = (1.2f * float(same - 2)) * (1.2f * float(same - 2)) + 64.0f * unit;
                if (sharpness < 0.5f) texture += (0.5f - sharpness) * 128.0f * unit;
                const float v1 = float(out[x * P::kStep + c]);
                if (mx - mn <= tau) continue;
                float gx = 0, gy = 0, sgx = 0, sgy = 0;
                for (int i = 1; i <= 3; ++i)
                    for (int j = 1; j <= 3; ++j) {
                        const float w = row.beta[i - 1] * col.beta[j - 1];
                        const float hx = n5[i][j + 1] - n5[i][j - 1], hy = n5[i + 1][j] - n5[i - 1][j];
                        gx += w * std::fabs(hx), gy += w * std::fabs(hy);
                        sgx += w * hx, sgy += w * hy;
                    }
                gx /= norm, gy /= norm, sgx /= norm, sgy = -sgy / norm;
                const float g = FastHypot(gx, gy);
                if (g <= tau) continue;
                // The Lanczos value over the 6 x 6 window, not normalised.
                float vl = 0;
                for (int i = 0; i < 6; ++i) {
                    const int ry = i < 5 ? rows[i] : row.far;
                    float line = 0;
                    for (int j = 0; j < 6; ++j) {
                        const int rx = j < 5 ? cx[j] : col.far;
                        line += col.lanczos[j] * float(s.Sample(rx, ry, c));
                    }
                    vl += row.lanczos[i] * line;
                }
                vl /= norm;
                float value = vl;
                if (g < texture) {
                    const float t = (g - tau) / (texture - tau);
                    value = (1 - t) * v1 + t * vl;
                }
                if (g > edge) {
                    const float g2 = FastHypot(sgx, sgy);
                    if (g2 > edge) {
                        float dx, dy;
                        if (std::fabs(sgy) < 1e-6f) {
                            dx = sgx > 0 ? 1.0f : -1.0f, dy = 0;
                        } else if (std::fabs(sgx) < 1e-6f) {
                            dx = 0, dy = 1;
                        } else {
                            const float h = FastHypot(sgx, sgy);
                            dx = std::fabs(sgx) / h, dy = std::fabs(sgy) / h;
                            if ((sgx < 0) != (sgy < 0)) dx = -dx;
                        }
                        // Quadratic B-spline samples of the 5 x 5 neighbourhood
                        // along the edge (m) and across it (i).
                        auto sampleAt = [&](float px, float py) {
                            const int ix = int(std::round(px)), iy = int(std::round(py));
                            float sum = 0;
                            for (int a = -1; a <= 1; ++a)
                                for (int b = -1; b <= 1; ++b) {
                                    const int tx = std::clamp(ix + b, 0, 4), ty = std::clamp(iy + a, 0, 4);
                                    sum += Beta(std::fabs(px - float(ix + b))) * Beta(std::fabs(py - float(iy + a))) *
                                           n5[ty][tx];
                                }
                            return sum;
                        };
                        float sm[3][3];
                        for (int m = -1; m <= 1; ++m)
                            for (int i = -1; i <= 1; ++i)
                                sm[m + 1][i + 1] = sampleAt(2 + col.frac + float(m) * dy - float(i) * dx,
                                                            2 + row.frac + float(m) * dx + float(i) * dy);
                        const float kappa =
                            std::min(1.0f, std::fabs(2 * sm[1][1] - sm[0][1] - sm[2][1]) / (384.0f * unit));
                        const float a = std::min(1.0f, g2 / (144.0f * unit) + kappa);
                        const float ratio = g2 / g;
                        const float w = a * ratio * ratio * ratio * ratio;
                        const float b0 = kappa + 1.0f / 3, side = (1 - b0) / 2;
                        const float gain = sharpness / 3 + 1 + a + kappa;
                        float across[3];
                        for (int i = 0; i < 3; ++i) across[i] = side * (sm[0][i] + sm[2][i]) + b0 * sm[1][i];
                        const float ridge = gain * across[1] + (1 - gain) * (across[0] + across[2]) / 2;
                        value = w < 1 ? (1 - w) * value + w * ridge : ridge;
                    }
                }
                if (value > mx) {
                    const float f = g <= edge ? std::min(1.0f, FastHypot(gx / (gx + 1), gy / (gy + 1)))
                                              : std::min(1.0f, FastHypot(sgx / (gx + 1), sgy / (gy + 1)));
                    value = (1 - f) * value + f * mx;
                }
                out[x * P::kStep + c] = typename P::T(std::clamp(std::floor(value + 0.5f), 0.0f, float(P::kMax)));
            }
        }
        if (progress && !progress(user, 5 * height - 4 * y, 5 * height)) return;
    }
}

}  // namespace

float Lanczos3(float x) {
    if (std::fabs(x) < 1e-6f) return 1.0f;
    if (std::fabs(x) >= 3.0f) return 0.0f;
    const float px = kPi * x;
    return std::sin(px) * std::sin(px / 3) / ((px / 3) * px);
}

float FastHypot(float a, float b) {
    float p = std::max(std::fabs(a), std::fabs(b)), q = std::min(std::fabs(a), std::fabs(b));
    if (p < 0.01f) return q;
    float r = (q / p) * (q / p);
    while (r >= 0.01f) {
        r = r / (4 + r);
        q = q * r;
        p = p * (1 + 2 * r);
        r = (q / p) * (q / p);
    }
    return p;
}

int ResampleLanczosEntry(int i) { return EnsureTables(1.0f) && i >= 0 && i < 738 ? g_tables.lanczos[size_t(i)] : 0; }
int ResampleCubicEntry(int j) { return EnsureTables(1.0f) && j >= 0 && j < 512 ? g_tables.cubic[size_t(j)] : 0; }
int ResampleLogEntry(int v) { return EnsureTables(1.0f) && v >= 0 && v < 256 ? g_tables.log[size_t(v)] : 0; }

int EnhancedResample(const CDIBPtr& source, const CDIBPtr& dest, float sharpness, int protectSkin,
                     ResampleProgress progress, void* user) {
    if (!source || !dest) return 0;
    const int bpp = source->GetBitCount();
    if ((bpp != 24 && bpp != 64) || dest->GetBitCount() != bpp) return 0;
    if (!source->GetBits() || !dest->GetBits()) return 0;  // rows must be contiguous
    const int sw = source->GetWidth(), sh = source->GetHeight(), dw = dest->GetWidth(), dh = dest->GetHeight();
    if (sw == dw && sh == dh) return 0;
    const bool enlarged = sw == dw ? dh >= sh : sh == dh ? dw >= sw : (dw > sw && dh > sh);
    if (bpp == 24) {
        FirstPass<Pixels8>(source, dest, sharpness, progress, user);
        if (enlarged) RefinePass<Pixels8>(source, dest, sharpness, protectSkin, progress, user);
    } else {
        FirstPass<Pixels16>(source, dest, sharpness, progress, user);
        if (enlarged) RefinePass<Pixels16>(source, dest, sharpness, protectSkin, progress, user);
    }
    return 1;
}

}  // namespace pgpu
