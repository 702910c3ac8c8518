#include "common/pimage/bitmap/dib_sample.h"

#include <algorithm>
#include <cmath>

namespace {

template <class T>
constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;

template <class T>
inline T Store(float v) {
    v = std::nearbyint(v);
    return static_cast<T>(v < 0.0f ? 0.0f : (v > kMax<T> ? kMax<T> : v));
}

inline float W(double d) { return CubicWeight(static_cast<float>(std::fabs(d))); }

// One cubic channel sum at (x, y) with the integer position (ix, iy).
// rowAt(r) gives row r for r inside the image (the caller's rows for the
// 32- and 64-bit kernels). In the interior the plain sum is returned; at the
// border the sum over the weights used.
template <class T, class RowAt>
float CubicChannel(RowAt rowAt, int channels, int channel, int width, int height, double x, double y, int ix, int iy,
                   bool interior, int mode, float fill) {
    float wx[4];
    for (int k = 0; k < 4; ++k) {
        const int c = ix - 1 + k;
        wx[k] = (mode == kSampleClamp && (c < 0 || c >= width)) ? W(x - ix) : W(x - c);
    }
    float sum = 0.0f;
    if (interior) {
        for (int k = 0; k < 4; ++k) {
            const int r = iy - 1 + k;
            const T* row = rowAt(r, k);
            const float wy = W(y - r);
            float s = 0.0f;
            for (int j = 0; j < 4; ++j) s += wx[j] * static_cast<float>(row[(ix - 1 + j) * channels + channel]);
            sum += wy * s;
        }
        return sum;
    }
    float weights = 0.0f;
    for (int k = 0; k < 4; ++k) {
        int r = iy - 1 + k;
        const bool rowOut = r < 0 || r >= height;
        if (rowOut && mode == kSampleClamp) r = std::clamp(r, 0, height - 1);
        const float wy = W(y - r);
        const T* row = (rowOut && mode != kSampleClamp) ? nullptr : rowAt(r, k);
        for (int j = 0; j < 4; ++j) {
            int c = ix - 1 + j;
            const bool colOut = c < 0 || c >= width;
            float v;
            if (!row || (colOut && mode != kSampleClamp)) {
                v = fill;
            } else {
                c = std::clamp(c, 0, width - 1);
                v = static_cast<float>(row[c * channels + channel]);
            }
            const float w = wx[j] * wy;
            sum += w * v;
            weights += w;
        }
    }
    return weights != 0.0f ? sum / weights : sum;
}

inline bool Interior(int ix, int iy, int width, int height) {
    return iy > 0 && ix > 0 && iy < height - 4 && ix < width - 4;
}

template <class T, class RowAt>
bool Bicubic(RowAt rowAt, int channels, int width, int height, double x, double y, int iy, T* out, int mode,
             const float* fill, bool reject) {
    const int ix = static_cast<int>(x);
    const bool interior = Interior(ix, iy, width, height);
    if (interior && reject) {
        for (int k = 0; k < 4; ++k) {
            const T* row = rowAt(iy - 1 + k, k);
            for (int j = 0; j < 4; ++j)
                if (row[(ix - 1 + j) * channels + channels - 1] == 0) return false;
        }
    }
    for (int c = 0; c < channels; ++c)
        out[c] = Store<T>(CubicChannel<T>(rowAt, channels, c, width, height, x, y, ix, iy, interior, mode, fill[c]));
    return true;
}

// Per-channel bicubic: channel c at positions[c] (alpha with green).
template <class T, class RowAt>
void BicubicPerChannel(RowAt rowAt, int channels, int width, int height, const double (*pos)[2], T* out, int mode,
                       const float* fill) {
    int ixs[4], iys[4];
    bool interior = true;
    for (int c = 0; c < channels; ++c) {
        ixs[c] = static_cast<int>(std::nearbyint(pos[c][0]));
        iys[c] = static_cast<int>(std::nearbyint(pos[c][1]));
        interior = interior && Interior(ixs[c], iys[c], width, height);
    }
    for (int c = 0; c < channels; ++c)
        out[c] = Store<T>(CubicChannel<T>(rowAt, channels, c, width, height, pos[c][0], pos[c][1], ixs[c], iys[c],
                                          interior, mode, fill[c]));
}

template <class T>
void BilinearPerChannel(const T* const* rows, int channels, int width, int height, const double (*pos)[2], T* out) {
    for (int c = 0; c < channels; ++c) {
        const int ix = static_cast<int>(std::nearbyint(pos[c][0]));
        const int iy = static_cast<int>(std::nearbyint(pos[c][1]));
        const float fx = static_cast<float>(pos[c][0] - ix), fy = static_cast<float>(pos[c][1] - iy);
        const int ix1 = ix + 1 < width ? ix + 1 : ix, iy1 = iy + 1 < height ? iy + 1 : iy;
        const float p00 = rows[iy][ix * channels + c], p10 = rows[iy][ix1 * channels + c];
        const float p01 = rows[iy1][ix * channels + c], p11 = rows[iy1][ix1 * channels + c];
        const float v = (1 - fx) * (1 - fy) * p00 + fx * (1 - fy) * p10 + (1 - fx) * fy * p01 + fx * fy * p11;
        out[c] = Store<T>(v);
    }
}

template <int N>
void Quarter(const std::uint8_t* bits, int stride, int width, int height, double x, double y, std::uint8_t* out) {
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const std::uint8_t* p00 = bits + static_cast<std::ptrdiff_t>(iy) * stride + ix * N;
    const int fx = static_cast<int>((x - ix) * 4), fy = static_cast<int>((y - iy) * 4);
    if (fx == 0 && fy == 0) {
        for (int c = 0; c < N; ++c) out[c] = p00[c];
        return;
    }
    const int n = ix < width - 1 ? N : 0;
    const int m = iy < height - 1 ? stride : 0;
    const int w00 = (4 - fx) * (4 - fy), w10 = fx * (4 - fy), w01 = (4 - fx) * fy, w11 = fx * fy;
    for (int c = 0; c < N; ++c)
        out[c] = static_cast<std::uint8_t>((w00 * p00[c] + w10 * p00[n + c] + w01 * p00[m + c] + w11 * p00[m + n + c]) / 16);
}

template <class T, int N>
void Bilinear(const T* row, const T* below, int width, double x, double y, int iy, T* out) {
    const int ix = static_cast<int>(x);
    const double fx = x - ix, fy = y - iy;
    const int ix1 = ix + 1 < width ? ix + 1 : ix;
    for (int c = 0; c < N; ++c) {
        const double top = (1 - fx) * row[ix * N + c] + fx * row[ix1 * N + c];
        const double bottom = (1 - fx) * below[ix * N + c] + fx * below[ix1 * N + c];
        out[c] = static_cast<T>(top * (1 - fy) + bottom * fy);
    }
}

void ColorrefFill(sys::COLORREF c, float* fill, float scale) {
    fill[0] = static_cast<float>((c >> 16) & 0xFF) * scale;  // blue
    fill[1] = static_cast<float>((c >> 8) & 0xFF) * scale;   // green
    fill[2] = static_cast<float>(c & 0xFF) * scale;          // red
}

}  // namespace

void SampleBilinearQuarter8(const std::uint8_t* bits, int stride, int width, int height, double x, double y,
                            std::uint8_t* out) {
    Quarter<1>(bits, stride, width, height, x, y, out);
}

void SampleBilinearQuarter24(const std::uint8_t* bits, int stride, int width, int height, double x, double y,
                             std::uint8_t* out) {
    Quarter<3>(bits, stride, width, height, x, y, out);
}

void SampleBilinear24(const std::uint8_t* bits, int stride, int width, int height, double x, double y,
                      std::uint8_t* out) {
    const int iy = static_cast<int>(y);
    const int iy1 = iy + 1 < height ? iy + 1 : iy;
    Bilinear<std::uint8_t, 3>(bits + static_cast<std::ptrdiff_t>(iy) * stride,
                              bits + static_cast<std::ptrdiff_t>(iy1) * stride, width, x, y, iy, out);
}

void SampleBilinear32(const std::uint8_t* row, const std::uint8_t* below, int width, double x, double y, int iy,
                      std::uint8_t* out) {
    Bilinear<std::uint8_t, 4>(row, below, width, x, y, iy, out);
}

void SampleBilinear64(const std::uint16_t* row, const std::uint16_t* below, int width, double x, double y, int iy,
                      std::uint16_t* out) {
    Bilinear<std::uint16_t, 4>(row, below, width, x, y, iy, out);
}

void SampleBicubic8(const std::uint8_t* bits, int stride, int width, int height, double x, double y,
                    std::uint8_t* out, int mode, std::uint32_t fill) {
    const float f[1] = {static_cast<float>(fill & 0xFF)};
    auto rowAt = [&](int r, int) { return bits + static_cast<std::ptrdiff_t>(r) * stride; };
    Bicubic<std::uint8_t>(rowAt, 1, width, height, x, y, static_cast<int>(y), out, mode, f, false);
}

void SampleBicubic24(const std::uint8_t* bits, int stride, int width, int height, double x, double y,
                     std::uint8_t* out, int mode, sys::COLORREF fill) {
    float f[3];
    ColorrefFill(fill, f, 1.0f);
    auto rowAt = [&](int r, int) { return bits + static_cast<std::ptrdiff_t>(r) * stride; };
    Bicubic<std::uint8_t>(rowAt, 3, width, height, x, y, static_cast<int>(y), out, mode, f, false);
}

bool SampleBicubic32(const std::uint8_t* const rows[4], int width, int height, double x, double y, int iy,
                     std::uint8_t* out, int mode, std::uint32_t fill, bool rejectTransparent) {
    const float f[4] = {static_cast<float>(fill & 0xFF), static_cast<float>((fill >> 8) & 0xFF),
                        static_cast<float>((fill >> 16) & 0xFF), static_cast<float>(fill >> 24)};
    auto rowAt = [&](int, int k) { return rows[k]; };
    return Bicubic<std::uint8_t>(rowAt, 4, width, height, x, y, iy, out, mode, f, rejectTransparent);
}

bool SampleBicubic64(const std::uint16_t* const rows[4], int width, int height, double x, double y, int iy,
                     std::uint16_t* out, int mode, std::uint64_t fill, bool rejectTransparent) {
    const float f[4] = {static_cast<float>(fill & 0xFFFF), static_cast<float>((fill >> 16) & 0xFFFF),
                        static_cast<float>((fill >> 32) & 0xFFFF), static_cast<float>(fill >> 48)};
    auto rowAt = [&](int, int k) { return rows[k]; };
    return Bicubic<std::uint16_t>(rowAt, 4, width, height, x, y, iy, out, mode, f, rejectTransparent);
}

void SampleBicubicPerChannel24(const std::uint8_t* bits, int stride, int width, int height, double gx, double gy,
                               double rx, double ry, double bx, double by, std::uint8_t* out, int mode,
                               sys::COLORREF fill) {
    float f[3];
    ColorrefFill(fill, f, 1.0f);
    const double pos[3][2] = {{bx, by}, {gx, gy}, {rx, ry}};
    auto rowAt = [&](int r, int) { return bits + static_cast<std::ptrdiff_t>(r) * stride; };
    BicubicPerChannel<std::uint8_t>(rowAt, 3, width, height, pos, out, mode, f);
}

void SampleBicubicPerChannel32(const std::uint8_t* const* rows, int width, int height, double gx, double gy, double rx,
                               double ry, double bx, double by, std::uint8_t* out, int mode, sys::COLORREF fill) {
    float f[4];
    ColorrefFill(fill, f, 1.0f);
    f[3] = 255.0f;
    const double pos[4][2] = {{bx, by}, {gx, gy}, {rx, ry}, {gx, gy}};
    auto rowAt = [&](int r, int) { return rows[r]; };
    BicubicPerChannel<std::uint8_t>(rowAt, 4, width, height, pos, out, mode, f);
}

void SampleBicubicPerChannel64(const std::uint16_t* const* rows, int width, int height, double gx, double gy,
                               double rx, double ry, double bx, double by, std::uint16_t* out, int mode,
                               sys::COLORREF fill) {
    float f[4];
    ColorrefFill(fill, f, 256.0f);
    // 64-bit pixels hold R, G, B, A: swap the first and third fill values.
    std::swap(f[0], f[2]);
    f[3] = 65535.0f;
    const double pos[4][2] = {{rx, ry}, {gx, gy}, {bx, by}, {gx, gy}};
    auto rowAt = [&](int r, int) { return rows[r]; };
    BicubicPerChannel<std::uint16_t>(rowAt, 4, width, height, pos, out, mode, f);
}

void SampleBilinearPerChannel24(const std::uint8_t* const* rows, int width, int height, double rx, double ry, double bx,
                                double by, double gx, double gy, std::uint8_t* out) {
    const double pos[3][2] = {{bx, by}, {gx, gy}, {rx, ry}};
    BilinearPerChannel<std::uint8_t>(rows, 3, width, height, pos, out);
}

void SampleBilinearPerChannel32(const std::uint8_t* const* rows, int width, int height, double rx, double ry, double bx,
                                double by, double gx, double gy, std::uint8_t* out) {
    const double pos[4][2] = {{bx, by}, {gx, gy}, {rx, ry}, {gx, gy}};
    BilinearPerChannel<std::uint8_t>(rows, 4, width, height, pos, out);
}

void SampleBilinearPerChannel64(const std::uint16_t* const* rows, int width, int height, double rx, double ry,
                                double bx, double by, double gx, double gy, std::uint16_t* out) {
    const double pos[4][2] = {{rx, ry}, {gx, gy}, {bx, by}, {gx, gy}};
    BilinearPerChannel<std::uint16_t>(rows, 4, width, height, pos, out);
}
