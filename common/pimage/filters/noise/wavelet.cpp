#include "common/pimage/filters/noise/wavelet.h"

#include "platform/par/par.h"

#include <algorithm>
#include <cmath>

bool CWaveletParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CWaveletParams*>(&other);
    return o && levels == o->levels && strength == o->strength;
}

namespace {

// A neighbour index mirrored at the ends without repeating the edge sample,
// held inside the line when the spacing outgrows it.
inline int MirrorIndex(int k, int n) {
    if (k < 0) k = -k;
    if (k > n - 1) k = 2 * (n - 1) - k;
    return std::clamp(k, 0, n - 1);
}

}  // namespace

void CWavelet::DenoiseChannel(std::vector<float>& c, std::vector<float>& acc, float threshold, int channel) {
    const int w = m_width, h = m_height;
    std::vector<float> t(size_t(w) * h), s(size_t(w) * h);
    std::vector<float> cur(size_t(w) * h);
    for (size_t i = 0; i < cur.size(); ++i) cur[i] = c[i * 3 + size_t(channel)];
    float x = threshold;
    for (int level = 0; level < m_levels; ++level) {
        const int sp = 1 << std::min(level, 30);
        // Along the rows, then down the columns.
        par::For(h, 0, [&](par::BlockContext& block) {
            for (long long y = block.begin(); y < block.end(); ++y) {
                const float* r = &cur[size_t(y) * w];
                float* o = &t[size_t(y) * w];
                for (int k = 0; k < w; ++k)
                    o[k] = 0.25f * (2 * r[k] + r[MirrorIndex(k - sp, w)] + r[MirrorIndex(k + sp, w)]);
            }
        });
        par::For(h, 0, [&](par::BlockContext& block) {
            for (long long y = block.begin(); y < block.end(); ++y) {
                const float* up = &t[size_t(MirrorIndex(int(y) - sp, h)) * w];
                const float* mid = &t[size_t(y) * w];
                const float* down = &t[size_t(MirrorIndex(int(y) + sp, h)) * w];
                float* o = &s[size_t(y) * w];
                for (int k = 0; k < w; ++k) o[k] = 0.25f * (2 * mid[k] + up[k] + down[k]);
            }
        });
        x = float(double(x) * 2.0 / std::exp(double(level)));
        // Each detail, or its neighbourhood's mean where the neighbourhood is
        // flatter than the threshold.
        par::For(h, 0, [&](par::BlockContext& block) {
            for (long long y = block.begin(); y < block.end(); ++y)
                for (int k = 0; k < w; ++k) {
                    float d[9];
                    int n = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const size_t i = size_t(std::clamp(int(y) + dy, 0, h - 1)) * w +
                                             size_t(std::clamp(k + dx, 0, w - 1));
                            d[n++] = cur[i] - s[i];
                        }
                    double sum = 0;
                    for (float v : d) sum += v;
                    const double m = sum * 0.1111111111111111;
                    double var = 0;
                    for (float v : d) var += (v - m) * (v - m);
                    const double sigma = std::sqrt(var * 0.1111111111111111);
                    const size_t p = size_t(y) * w + size_t(k);
                    acc[p * 3 + size_t(channel)] += x <= sigma ? d[4] : float(m);
                }
        });
        cur.swap(s);
    }
    for (size_t p = 0; p < cur.size(); ++p) {
        float& a = acc[p * 3 + size_t(channel)];
        a = std::clamp(a + cur[p], 0.0f, 255.0f);
    }
}

CDIBPtr CWavelet::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CWaveletParams*>(&baseParams);
    if (!p || !source || source->GetBitCount() != 24) return {};
    m_width = source->GetWidth();
    m_height = source->GetHeight();
    m_levels = std::max(0, p->levels);
    m_threshold = p->strength / 10;
    auto factory = GetDIBFactory();
    CDIBPtr out = factory ? factory->GetDIB(m_width, m_height, 24, source->GetPaletteSize(), source->GetPalette())
                          : CDIBPtr{};
    if (!out) return {};
    std::vector<float> c, acc;
    try {
        c.resize(size_t(m_width) * m_height * 3);
        acc.assign(c.size(), 0.0f);
    } catch (const std::bad_alloc&) {
        return {};
    }
    for (int r = 0; r < m_height; ++r) {
        const std::uint8_t* px = source->GetScanLine(r);
        for (int x = 0; x < m_width; ++x, px += 3) {
            const double B = px[0], G = px[1], R = px[2];
            const double Y = 0.666 * G + 0.334 * R;
            float* q = &c[(size_t(r) * m_width + x) * 3];
            q[0] = float(Y);
            q[1] = float((R - Y) * 0.625);
            q[2] = float((B - Y) * 0.5);
        }
    }
    DenoiseChannel(c, acc, float(m_threshold), 0);
    for (int r = 0; r < m_height; ++r) {
        std::uint8_t* px = out->GetScanLine(r);
        for (int x = 0; x < m_width; ++x, px += 3) {
            const size_t i = (size_t(r) * m_width + x) * 3;
            const double y = acc[i];
            const double red = std::trunc(c[i + 1] * 1.6 + y);
            const double green = std::trunc((y - red * 0.334) * 1.5);
            const double blue = std::trunc(c[i + 2] * 2.0 + y);
            px[2] = std::uint8_t(std::clamp(red, 0.0, 255.0));
            px[1] = std::uint8_t(std::clamp(green, 0.0, 255.0));
            px[0] = std::uint8_t(std::clamp(blue, 0.0, 255.0));
        }
    }
    return out;
}
