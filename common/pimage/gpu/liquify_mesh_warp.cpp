// The liquify warp pass on the processor (liquify_mesh_warp.h).
#include "common/pimage/gpu/liquify_mesh_warp.h"

#include "platform/par/par.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include <emmintrin.h>
#include <mutex>

namespace pgpu {

namespace {

using gfx::RectL;

// Texel index k of a row of n mirrored at the edges (-1 reads 0, n reads n - 1).
inline int Mirror(int k, int n) {
    if (n <= 1) return 0;
    const int period = 2 * n;
    k %= period;
    if (k < 0) k += period;
    return k < n ? k : period - 1 - k;
}

// Red and green of the map, bilinear at texel-space (x, y).
void SampleMap(const gfx::ImageView& map, float x, float y, float* r, float* g) {
    const float sx = x - 0.5f, sy = y - 0.5f;
    const float fx0 = std::floor(sx), fy0 = std::floor(sy);
    const float fx = sx - fx0, fy = sy - fy0;
    const int x0 = int(fx0), y0 = int(fy0);
    const int w = int(map.width), h = int(map.height);
    const bool inside = x0 >= 0 && x0 + 1 < w && y0 >= 0 && y0 + 1 < h;
    const int xa = inside ? x0 : Mirror(x0, w), xb = inside ? x0 + 1 : Mirror(x0 + 1, w);
    const float* ra = reinterpret_cast<const float*>(map.Row(uint32_t(inside ? y0 : Mirror(y0, h))));
    const float* rb = reinterpret_cast<const float*>(map.Row(uint32_t(inside ? y0 + 1 : Mirror(y0 + 1, h))));
    const float* p00 = ra + size_t(xa) * 4;
    const float* p10 = ra + size_t(xb) * 4;
    const float* p01 = rb + size_t(xa) * 4;
    const float* p11 = rb + size_t(xb) * 4;
    const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    *r = p00[0] * w00 + p10[0] * w10 + p01[0] * w01 + p11[0] * w11;
    *g = p00[1] * w00 + p10[1] * w10 + p01[1] * w01 + p11[1] * w11;
}

// v rounded down to a whole number, without a library call, for |v| below
// 2^36 (to 1/65536 there, finer than every use here needs).
constexpr double kIntBias = 68719476736.0;  // 2^36
// Sample positions are kept within this many 1/65536 texels (2^33: far
// beyond any image, well inside FloorToInt's range).
constexpr double kSampleFar = 8589934592.0;
inline int64_t FloorToInt(double v) { return int64_t(v + kIntBias) - int64_t(kIntBias); }

// A pixel of the base image, bilinear at (fx, fy) in 1/256 of a texel from
// the first texel's centre (as texture filtering weighs), edges mirrored,
// written to out in the same format.
template <class T>
inline void SamplePixel(const gfx::ImageView& base, int64_t fx, int64_t fy, T* out) {
    const int w = int(base.width), h = int(base.height);
    int64_t x0 = fx >> 8, y0 = fy >> 8;
    const uint32_t ax = uint32_t(fx & 255), ay = uint32_t(fy & 255);
    int xa, xb, ya, yb;
    if (x0 >= 0 && x0 + 1 < w && y0 >= 0 && y0 + 1 < h) {
        xa = int(x0);
        xb = xa + 1;
        ya = int(y0);
        yb = ya + 1;
    } else {
        // A sliver of a triangle can extrapolate far; beyond a few image
        // sizes every position reads the mirrored edge anyway.
        x0 = std::clamp<int64_t>(x0, -4 * int64_t(w), 4 * int64_t(w));
        y0 = std::clamp<int64_t>(y0, -4 * int64_t(h), 4 * int64_t(h));
        xa = Mirror(int(x0), w);
        xb = Mirror(int(x0) + 1, w);
        ya = Mirror(int(y0), h);
        yb = Mirror(int(y0) + 1, h);
    }
    const T* ra = reinterpret_cast<const T*>(base.Row(uint32_t(ya)));
    const T* rb = reinterpret_cast<const T*>(base.Row(uint32_t(yb)));
    const T* p00 = ra + size_t(xa) * 4;
    const T* p10 = ra + size_t(xb) * 4;
    const T* p01 = rb + size_t(xa) * 4;
    const T* p11 = rb + size_t(xb) * 4;
    const uint32_t w00 = (256 - ax) * (256 - ay), w10 = ax * (256 - ay), w01 = (256 - ax) * ay, w11 = ax * ay;
    if constexpr (sizeof(T) == 1) {
        // The four channels at once in float lanes: every product and sum is
        // a whole number below 2^24, so the lanes hold them exactly and the
        // result is the integer formula's.
        auto lanes = [](const T* p) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            const __m128i z = _mm_setzero_si128();
            return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), z), z));
        };
        __m128 sum = _mm_mul_ps(lanes(p00), _mm_set1_ps(float(w00)));
        sum = _mm_add_ps(sum, _mm_mul_ps(lanes(p10), _mm_set1_ps(float(w10))));
        sum = _mm_add_ps(sum, _mm_mul_ps(lanes(p01), _mm_set1_ps(float(w01))));
        sum = _mm_add_ps(sum, _mm_mul_ps(lanes(p11), _mm_set1_ps(float(w11))));
        sum = _mm_mul_ps(_mm_add_ps(sum, _mm_set1_ps(32768.0f)), _mm_set1_ps(1.0f / 65536.0f));
        const __m128i q = _mm_cvttps_epi32(sum);
        const __m128i b = _mm_packus_epi16(_mm_packs_epi32(q, q), _mm_setzero_si128());
        const uint32_t packed = uint32_t(_mm_cvtsi128_si32(b));
        std::memcpy(out, &packed, 4);
    } else {
        for (int c = 0; c < 4; ++c)
            out[c] = T((uint64_t(p00[c]) * w00 + uint64_t(p10[c]) * w10 + uint64_t(p01[c]) * w01 +
                        uint64_t(p11[c]) * w11 + 32768) >>
                       16);
    }
}

struct Vertex {
    float x, y;    // where it is drawn (pixels)
    float tx, ty;  // where it samples the image (texel space)
};

constexpr int64_t kSub = 256;  // vertex positions in 1/256 pixel
constexpr float kFar = 1.0e6f;  // positions beyond this are not drawn

// a / b rounded up, for a >= 0 and b > 0.
inline int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

inline bool TopLeft(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    const int64_t dx = bx - ax, dy = by - ay;
    return (dy == 0 && dx > 0) || dy < 0;
}

// Draws one triangle (front facing: negative signed area in the image's
// y-down space, as every unmoved triangle is) into target within clip.
template <class T>
void DrawTriangle(Vertex a, Vertex b, Vertex c, const gfx::ImageView& base, const gfx::ImageView& target,
                  const RectL& clip) {
    for (const Vertex* v : {&a, &b, &c})
        if (!(std::fabs(v->x) < kFar && std::fabs(v->y) < kFar)) return;
    const double area = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
    if (!(area < 0)) return;  // folded over or flat
    std::swap(b, c);          // positive orientation from here on
    const int64_t X[3] = {FloorToInt(double(a.x) * kSub + 0.5), FloorToInt(double(b.x) * kSub + 0.5),
                          FloorToInt(double(c.x) * kSub + 0.5)};
    const int64_t Y[3] = {FloorToInt(double(a.y) * kSub + 0.5), FloorToInt(double(b.y) * kSub + 0.5),
                          FloorToInt(double(c.y) * kSub + 0.5)};
    const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    // Pixels whose centre (p + 1/2) can lie inside: ceil and floor of
    // (v - 128) / 256, with arithmetic shifts rounding down.
    const int64_t px0 = std::max<int64_t>((minX - kSub / 2 + kSub - 1) >> 8, clip.left);
    const int64_t px1 = std::min<int64_t>((maxX - kSub / 2) >> 8, int64_t(clip.right) - 1);
    const int64_t py0 = std::max<int64_t>((minY - kSub / 2 + kSub - 1) >> 8, clip.top);
    const int64_t py1 = std::min<int64_t>((maxY - kSub / 2) >> 8, int64_t(clip.bottom) - 1);
    if (px0 > px1 || py0 > py1) return;
    // Edge e runs from vertex e+1 to e+2; a pixel is inside when every edge
    // function is positive, or zero on a top or left edge (the bias makes
    // "zero" count only there). Each function steps by a constant per pixel.
    int64_t stepX[3], stepY[3], rowStart[3];
    const int64_t cx0 = px0 * kSub + kSub / 2, cy0 = py0 * kSub + kSub / 2;
    for (int e = 0; e < 3; ++e) {
        const int s = (e + 1) % 3, t = (e + 2) % 3;
        stepX[e] = -(Y[t] - Y[s]) * kSub;
        stepY[e] = (X[t] - X[s]) * kSub;
        rowStart[e] = (X[t] - X[s]) * (cy0 - Y[s]) - (Y[t] - Y[s]) * (cx0 - X[s]) +
                      (TopLeft(X[s], Y[s], X[t], Y[t]) ? 0 : -1);
    }
    // The sample position as a plane over the drawn position (from the
    // unsnapped positions, so that an unmoved mesh samples pixel centres).
    const double dx1 = double(b.x) - a.x, dy1 = double(b.y) - a.y, dx2 = double(c.x) - a.x, dy2 = double(c.y) - a.y;
    const double inv = 1.0 / (dx1 * dy2 - dy1 * dx2);
    const double du1 = double(b.tx) - a.tx, du2 = double(c.tx) - a.tx;
    const double dv1 = double(b.ty) - a.ty, dv2 = double(c.ty) - a.ty;
    const double dudx = (du1 * dy2 - du2 * dy1) * inv, dudy = (du2 * dx1 - du1 * dx2) * inv;
    const double dvdx = (dv1 * dy2 - dv2 * dy1) * inv, dvdy = (dv2 * dx1 - dv1 * dx2) * inv;
    const int64_t stepU = FloorToInt(std::clamp(dudx, -1024.0, 1024.0) * 65536.0 + 0.5);
    const int64_t stepV = FloorToInt(std::clamp(dvdx, -1024.0, 1024.0) * 65536.0 + 0.5);
    // Narrow triangles (nearly all of a mesh this dense) test each pixel of
    // their box; wide ones find each row's run from the edge functions, which
    // are linear along the row, so a long sliver costs its pixels, not its box.
    const bool narrow = px1 - px0 < 8;
    for (int64_t py = py0; py <= py1; ++py) {
        int64_t lo = px0, hi = px1;
        if (!narrow) {
            for (int e = 0; e < 3 && lo <= hi; ++e) {
                const int64_t w = rowStart[e], step = stepX[e];
                if (step > 0) {
                    if (w < 0) lo = std::max(lo, px0 + CeilDiv(-w, step));
                } else if (step < 0) {
                    if (w < 0) hi = px0 - 1;
                    else hi = std::min(hi, px0 + w / -step);
                } else if (w < 0) {
                    hi = px0 - 1;
                }
            }
        }
        int64_t w0 = rowStart[0], w1 = rowStart[1], w2 = rowStart[2];
        rowStart[0] += stepY[0];
        rowStart[1] += stepY[1];
        rowStart[2] += stepY[2];
        if (lo > hi) continue;
        T* row = reinterpret_cast<T*>(target.Row(uint32_t(py)));
        // The sample position at the run's first pixel, then stepped along
        // the row, in 1/65536 texel from the first texel's centre.
        const double qx = double(lo) + 0.5 - a.x, qy = double(py) + 0.5 - a.y;
        const double u = std::clamp((a.tx + dudx * qx + dudy * qy - 0.5) * 65536.0, -kSampleFar, kSampleFar);
        const double v = std::clamp((a.ty + dvdx * qx + dvdy * qy - 0.5) * 65536.0, -kSampleFar, kSampleFar);
        int64_t U = FloorToInt(u + 0.5), V = FloorToInt(v + 0.5);
        for (int64_t px = lo; px <= hi; ++px, w0 += stepX[0], w1 += stepX[1], w2 += stepX[2], U += stepU, V += stepV) {
            if (narrow && (w0 | w1 | w2) < 0) continue;
            SamplePixel<T>(base, (U + 128) >> 8, (V + 128) >> 8, row + px * 4);
        }
    }
}

template <class T>
void CopyCell(const Vertex& topLeft, const Vertex& bottomRight, const gfx::ImageView& base,
              const gfx::ImageView& target, const RectL& clip) {
    const int64_t x0 = FloorToInt(double(topLeft.x) * kSub + 0.5), x1 = FloorToInt(double(bottomRight.x) * kSub + 0.5);
    const int64_t y0 = FloorToInt(double(topLeft.y) * kSub + 0.5), y1 = FloorToInt(double(bottomRight.y) * kSub + 0.5);
    // Centres c = p * 256 + 128 with x0 <= c < x1.
    const int64_t px0 = std::max<int64_t>((x0 - kSub / 2 + kSub - 1) >> 8, clip.left);
    const int64_t px1 = std::min<int64_t>((x1 - kSub / 2 - 1) >> 8, int64_t(clip.right) - 1);
    const int64_t py0 = std::max<int64_t>((y0 - kSub / 2 + kSub - 1) >> 8, clip.top);
    const int64_t py1 = std::min<int64_t>((y1 - kSub / 2 - 1) >> 8, int64_t(clip.bottom) - 1);
    if (px0 > px1) return;
    for (int64_t py = py0; py <= py1; ++py)
        std::memcpy(target.Row(uint32_t(py)) + px0 * 4 * int64_t(sizeof(T)),
                    base.Row(uint32_t(py)) + px0 * 4 * int64_t(sizeof(T)), size_t(px1 - px0 + 1) * 4 * sizeof(T));
}

template <class T>
void FillRows(const gfx::ImageView& target, const RectL& r, const float fill[4]) {
    constexpr float top = sizeof(T) == 1 ? 255.0f : 65535.0f;
    T px[4];
    auto q = [&](float v) { return T(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f) * top + 0.5f); };
    if (sizeof(T) == 1) {  // stored blue, green, red, alpha
        px[0] = q(fill[2]);
        px[1] = q(fill[1]);
        px[2] = q(fill[0]);
    } else {
        px[0] = q(fill[0]);
        px[1] = q(fill[1]);
        px[2] = q(fill[2]);
    }
    px[3] = q(fill[3]);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        T* row = reinterpret_cast<T*>(target.Row(uint32_t(y)));
        for (int32_t x = r.left; x < r.right; ++x) std::memcpy(row + size_t(x) * 4, px, sizeof px);
    }
}

}  // namespace

bool CLiquifyMeshWarp::Reset(int width, int height) {
    m_pos.clear();
    m_tx.clear();
    m_ty.clear();
    m_blockBox.clear();
    m_width = m_height = 0;
    if (width <= 0 || height <= 0) return false;
    m_blocks = (m_n - 1 + kBlock - 1) / kBlock;
    try {
        m_pos.resize(size_t(m_n) * m_n * 2);
        m_tx.resize(size_t(m_n));
        m_ty.resize(size_t(m_n));
        m_blockBox.resize(size_t(m_blocks) * m_blocks);
    } catch (const std::bad_alloc&) {
        m_pos.clear();
        m_blockBox.clear();
        return false;
    }
    m_width = width;
    m_height = height;
    for (int k = 0; k < m_n; ++k) {
        m_tx[size_t(k)] = k == m_n - 1 ? float(width) : float(double(k) / m_n * width);
        m_ty[size_t(k)] = k == m_n - 1 ? float(height) : float(double(k) / m_n * height);
    }
    par::For(m_n, 0, [&](par::BlockContext& block) {
        for (long long i = block.begin(); i < block.end(); ++i)
            for (int j = 0; j < m_n; ++j) {
                X(int(i), j) = m_tx[size_t(i)];
                Y(int(i), j) = m_ty[size_t(j)];
            }
    });
    RefreshBlocks(0, m_n - 1, 0, m_n - 1);
    return true;
}

void CLiquifyMeshWarp::RefreshBlocks(int i0, int i1, int j0, int j1) {
    // Vertex column i belongs to the cells i and i + 1, that is to blocks
    // (i - 1) / kBlock and i / kBlock; rows likewise with cells j - 1 and j.
    const int b0 = std::max(0, (i0 - 1) / kBlock), b1 = std::min(m_blocks - 1, i1 / kBlock);
    const int r0 = std::max(0, (j0 - 1) / kBlock), r1 = std::min(m_blocks - 1, j1 / kBlock);
    // Small refreshes (a brush dab) run on the calling thread: waking the
    // workers would cost more than the work.
    const long long columns = b1 - b0 + 1;
    const bool small = columns * (r1 - r0 + 1) <= 64;
    par::For(columns, small ? columns : 1, [&](par::BlockContext& block) {
        for (long long k = block.begin(); k < block.end(); ++k) {
            const int bi = b0 + int(k);
            const int vi0 = bi * kBlock, vi1 = std::min(m_n - 1, (bi + 1) * kBlock);
            for (int bj = r0; bj <= r1; ++bj) {
                const int vj0 = bj * kBlock, vj1 = std::min(m_n - 1, (bj + 1) * kBlock);
                gfx::RectF box{kFar, kFar, -kFar, -kFar};
                for (int i = vi0; i <= vi1; ++i)
                    for (int j = vj0; j <= vj1; ++j) {
                        const float x = X(i, j), y = Y(i, j);
                        if (std::fabs(x) >= kFar || std::fabs(y) >= kFar) continue;  // never drawn
                        box.left = std::min(box.left, x);
                        box.right = std::max(box.right, x);
                        box.top = std::min(box.top, y);
                        box.bottom = std::max(box.bottom, y);
                    }
                m_blockBox[size_t(bi) * m_blocks + bj] = box;
            }
        }
    });
}

void CLiquifyMeshWarp::IndexRange(const std::vector<float>& t, float lo, float hi, int* first, int* last) {
    *first = int(std::lower_bound(t.begin(), t.end(), lo) - t.begin());
    *last = int(std::upper_bound(t.begin(), t.end(), hi) - t.begin()) - 1;
}

RectL CLiquifyMeshWarp::Update(const gfx::ImageView& map, const RectL& mapRect) {
    if (Empty() || !map.Valid() || int(map.width) != m_width || int(map.height) != m_height ||
        map.format.format != gfx::DxgiFormat::R32G32B32A32_Float)
        return {};
    const RectL r = gfx::Intersect(mapRect, RectL{0, 0, m_width, m_height});
    if (r.Empty()) return {};
    // A vertex samples the two texels around (its coordinate - 1/2), mirrored
    // at the edges: one texel of margin finds every vertex that reads r.
    int i0, i1, j0, j1;
    IndexRange(m_tx, float(r.left) - 1.0f, float(r.right) + 1.0f, &i0, &i1);
    IndexRange(m_ty, float(r.top) - 1.0f, float(r.bottom) + 1.0f, &j0, &j1);
    if (r.left == 0) i0 = 0;
    if (r.top == 0) j0 = 0;
    if (r.right == m_width) i1 = m_n - 1;
    if (r.bottom == m_height) j1 = m_n - 1;
    if (i0 > i1 || j0 > j1) return {};

    struct Moved {
        float minX = kFar, minY = kFar, maxX = -kFar, maxY = -kFar;  // old positions of moved vertices
        int i0 = 1 << 30, i1 = -1, j0 = 1 << 30, j1 = -1;           // their indexes
    };
    const long long vertices = (long long)(i1 - i0 + 1) * (j1 - j0 + 1);
    const Moved moved = par::ForReduce(
        i1 - i0 + 1, vertices <= 65536 ? i1 - i0 + 1 : 0, Moved{},
        [&](par::BlockContext& block, Moved& m) {
            for (long long k = block.begin(); k < block.end(); ++k) {
                const int i = i0 + int(k);
                for (int j = j0; j <= j1; ++j) {
                    float dr, dg;
                    SampleMap(map, m_tx[size_t(i)], m_ty[size_t(j)], &dr, &dg);
                    float nx = m_tx[size_t(i)] + (dr - 0.5f) * float(m_width);
                    float ny = m_ty[size_t(j)] + (dg - 0.5f) * float(m_height);
                    if (!std::isfinite(nx) || !std::isfinite(ny)) nx = ny = kFar;  // never drawn
                    float& x = X(i, j);
                    float& y = Y(i, j);
                    if (nx == x && ny == y) continue;
                    m.minX = std::min(m.minX, x);
                    m.maxX = std::max(m.maxX, x);
                    m.minY = std::min(m.minY, y);
                    m.maxY = std::max(m.maxY, y);
                    m.i0 = std::min(m.i0, i);
                    m.i1 = std::max(m.i1, i);
                    m.j0 = std::min(m.j0, j);
                    m.j1 = std::max(m.j1, j);
                    x = nx;
                    y = ny;
                }
            }
        },
        [](Moved a, const Moved& b) {
            a.minX = std::min(a.minX, b.minX);
            a.maxX = std::max(a.maxX, b.maxX);
            a.minY = std::min(a.minY, b.minY);
            a.maxY = std::max(a.maxY, b.maxY);
            a.i0 = std::min(a.i0, b.i0);
            a.i1 = std::max(a.i1, b.i1);
            a.j0 = std::min(a.j0, b.j0);
            a.j1 = std::max(a.j1, b.j1);
            return a;
        });
    if (moved.i1 < 0) return {};
    RefreshBlocks(moved.i0, moved.i1, moved.j0, moved.j1);
    // The triangles that touch a moved vertex reach its neighbours too: they
    // covered the old positions and the neighbours, and cover the new ones.
    float minX = moved.minX, maxX = moved.maxX, minY = moved.minY, maxY = moved.maxY;
    for (int i = std::max(0, moved.i0 - 1); i <= std::min(m_n - 1, moved.i1 + 1); ++i)
        for (int j = std::max(0, moved.j0 - 1); j <= std::min(m_n - 1, moved.j1 + 1); ++j) {
            const float x = X(i, j), y = Y(i, j);
            if (std::fabs(x) >= kFar || std::fabs(y) >= kFar) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    const RectL changed{int32_t(std::max(-1.0f, std::floor(minX)) - 1), int32_t(std::max(-1.0f, std::floor(minY)) - 1),
                        int32_t(std::min(float(m_width) + 1, std::ceil(maxX)) + 1),
                        int32_t(std::min(float(m_height) + 1, std::ceil(maxY)) + 1)};
    return gfx::Intersect(changed, RectL{0, 0, m_width, m_height});
}

void CLiquifyMeshWarp::Render(const gfx::ImageView& base, const gfx::ImageView& target, const RectL& area,
                              const float fill[4]) const {
    if (Empty() || !base.Valid() || !target.Valid() || base.format.format != target.format.format) return;
    if (int(base.width) != m_width || int(base.height) != m_height || int(target.width) != m_width ||
        int(target.height) != m_height)
        return;
    const auto f = base.format.format;
    if (f != gfx::DxgiFormat::B8G8R8A8_UNorm && f != gfx::DxgiFormat::R16G16B16A16_UNorm) return;
    const RectL r = gfx::Intersect(area, RectL{0, 0, m_width, m_height});
    if (r.Empty()) return;
    // Bands of rows, each drawing every triangle that reaches it in the mesh's
    // order, so the result does not depend on how the bands are spread.
    const int32_t band = 32;
    const int32_t bands = (r.Height() + band - 1) / band;
    par::For(bands, 1, [&](par::BlockContext& block) {
        for (long long b = block.begin(); b < block.end(); ++b) {
            const RectL rows{r.left, r.top + int32_t(b) * band, r.right, std::min(r.bottom, r.top + int32_t(b + 1) * band)};
            RenderBand(base, target, rows, fill);
        }
    });
}

void CLiquifyMeshWarp::RenderBand(const gfx::ImageView& base, const gfx::ImageView& target, const RectL& band,
                                  const float fill[4]) const {
    const bool deep = base.format.format == gfx::DxgiFormat::R16G16B16A16_UNorm;
    if (deep) FillRows<uint16_t>(target, band, fill);
    else FillRows<uint8_t>(target, band, fill);
    // The blocks whose moved vertices reach the band, per block column.
    std::vector<int> rows;
    for (int bi = 0; bi < m_blocks; ++bi) {
        rows.clear();
        for (int bj = m_blocks - 1; bj >= 0; --bj) {
            const gfx::RectF& b = m_blockBox[size_t(bi) * m_blocks + bj];
            if (b.right < float(band.left) - 1 || b.left > float(band.right) + 1 || b.bottom < float(band.top) - 1 ||
                b.top > float(band.bottom) + 1)
                continue;
            rows.push_back(bj);
        }
        if (rows.empty()) continue;
        // Cells in the mesh's order: column by column, each column's rows
        // from the bottom, across the blocks found.
        const int ci0 = bi * kBlock + 1, ci1 = std::min(m_n - 1, (bi + 1) * kBlock);
        for (int i = ci0; i <= ci1; ++i) {
            for (int bj : rows) {
                const int cj0 = bj * kBlock, cj1 = std::min(m_n - 2, (bj + 1) * kBlock - 1);
                for (int j = cj1; j >= cj0; --j) {
                    const Vertex v00{X(i - 1, j), Y(i - 1, j), m_tx[size_t(i - 1)], m_ty[size_t(j)]};
                    const Vertex v10{X(i, j), Y(i, j), m_tx[size_t(i)], m_ty[size_t(j)]};
                    const Vertex v01{X(i - 1, j + 1), Y(i - 1, j + 1), m_tx[size_t(i - 1)], m_ty[size_t(j + 1)]};
                    const Vertex v11{X(i, j + 1), Y(i, j + 1), m_tx[size_t(i)], m_ty[size_t(j + 1)]};
                    const float minX = std::min({v00.x, v10.x, v01.x, v11.x});
                    const float maxX = std::max({v00.x, v10.x, v01.x, v11.x});
                    const float minY = std::min({v00.y, v10.y, v01.y, v11.y});
                    const float maxY = std::max({v00.y, v10.y, v01.y, v11.y});
                    if (maxX < float(band.left) || minX > float(band.right) || maxY < float(band.top) ||
                        minY > float(band.bottom))
                        continue;
                    if (v00.x == v00.tx && v00.y == v00.ty && v11.x == v11.tx && v11.y == v11.ty &&
                        v10.x == v10.tx && v10.y == v10.ty && v01.x == v01.tx && v01.y == v01.ty) {
                        if (deep) CopyCell<uint16_t>(v00, v11, base, target, band);
                        else CopyCell<uint8_t>(v00, v11, base, target, band);
                        continue;
                    }
                    // The lower-left triangle, then the upper-right one.
                    if (deep) {
                        DrawTriangle<uint16_t>(v11, v00, v01, base, target, band);
                        DrawTriangle<uint16_t>(v10, v00, v11, base, target, band);
                    } else {
                        DrawTriangle<uint8_t>(v11, v00, v01, base, target, band);
                        DrawTriangle<uint8_t>(v10, v00, v11, base, target, band);
                    }
                }
            }
        }
    }
}

}  // namespace pgpu
