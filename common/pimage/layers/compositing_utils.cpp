#include "common/pimage/layers/compositing_utils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layers/blend_pixel.h"
#include "platform/par/par.h"

namespace {

int Round(double v) { return static_cast<int>(std::lround(v)); }

// Rows [first, end) split statically over threads; rows are independent.
template <class Body>
void ForEachRow(int first, int end, Body&& body) {
    if (end <= first) return;
    par::ForRows(end - first, [&](long long i, par::BlockContext&) { body(first + static_cast<int>(i)); });
}

}  // namespace

// ---- pasting ----

void PasteDIBInto(const CDIBPtr& dst, const CDIBPtr& src, const PasteRect& rect) {
    if (!dst || !src || dst->GetBitCount() != src->GetBitCount()) return;
    const int W = dst->GetWidth(), H = dst->GetHeight(), w = src->GetWidth(), h = src->GetHeight();
    const int bpp = dst->GetBitCount();
    if (rect.x >= W || rect.y >= H || rect.x + w <= 0 || rect.y + h <= 0) return;
    for (int i = 0; i < h; ++i) {
        const int ty = rect.y + i;  // from the top
        if (ty < 0 || ty >= H) continue;
        std::uint8_t* d = dst->GetScanLine(H - 1 - ty);
        const std::uint8_t* s = src->GetScanLine(h - 1 - i);
        if (!d || !s) return;  // a bitmap without pixels
        if (bpp == 8 || bpp == 16 || bpp == 24) {
            const int bytes = bpp / 8;
            int first = std::max(0, -rect.x);                 // source column
            int count = std::min(w, W - rect.x) - first;      // cut on the right
            if (count > 0)
                std::memcpy(d + static_cast<std::size_t>(rect.x + first) * bytes,
                            s + static_cast<std::size_t>(first) * bytes, static_cast<std::size_t>(count) * bytes);
        } else if (bpp == 32 || bpp == 64) {
            const int bytes = bpp / 8;
            const int from = std::min(std::max(rect.x, 0), W - 1);
            const int to = std::min(rect.right, W);
            int sx = std::min(std::max(-rect.x, 0), w - 1);
            for (int x = from; x < to && sx < w; ++x, ++sx)
                std::memcpy(d + static_cast<std::size_t>(x) * bytes, s + static_cast<std::size_t>(sx) * bytes,
                            static_cast<std::size_t>(bytes));
        } else if ((bpp == 1 || bpp == 4) && rect.x >= 0) {
            const int per = 8 / bpp;  // pixels per byte
            const int count = std::min(w, W - rect.x);
            const int mask = (1 << bpp) - 1;
            for (int j = 0; j < count; ++j) {
                const int sv = (s[j / per] >> ((per - 1 - j % per) * bpp)) & mask;
                const int dx = rect.x + j;
                const int shift = (per - 1 - dx % per) * bpp;
                std::uint8_t& db = d[dx / per];
                db = static_cast<std::uint8_t>((db & ~(mask << shift)) | (sv << shift));
            }
        }
    }
}

void PasteDIBAt(const CDIBPtr& dst, const CDIBPtr& src, int x, int y) {
    if (!src) return;
    PasteDIBInto(dst, src, PasteRect{x, y, x + src->GetWidth()});
}

CDIBPtr PasteDIB(const CDIBPtr& dst, const CDIBPtr& src, const PasteRect& rect) {
    if (!dst || !src) return {};
    auto factory = GetDIBFactory();
    if (!factory) return {};
    CDIBPtr copy = factory->CloneDIB(dst);
    if (!copy) return {};
    CDIBPtr s = src;
    if (s->GetPixelFormat() != copy->GetPixelFormat()) s = ConvertDIBToFormat(s, copy->GetPixelFormat());
    if (s) PasteDIBInto(copy, s, rect);
    return copy;
}

// ---- one pixel ----

void BlendPixel24(std::uint8_t* dst, const std::uint8_t* src, int weight, int mode) {
    BlendModeColor8(dst, src, weight, mode, 3, nullptr);
}

void BlendPixel64(std::uint16_t* dst, const std::uint16_t* src, int weight, int mode, int alphaMode) {
    if (mode == 0) BlendNormal16(dst, src, weight, 4, alphaMode);
    else BlendMode16(dst, src, weight, mode, 4, alphaMode);
}

namespace {

// Normal from base toward c with weight m at opacity 100 (32-bit pixels).
void NormalFromBase(std::uint8_t* o, const std::uint8_t* b, const std::uint8_t* c, int m, int alphaMode) {
    auto lerp = [m](int a, int z) { return static_cast<std::uint8_t>(a + ((m * (z - a)) >> 8)); };
    switch (alphaMode) {
        case 2:
            for (int k = 0; k < 3; ++k) o[k] = lerp(b[k], c[k]);
            break;
        case 3:
            o[3] = lerp(b[3], c[3]);
            break;
        case 1:
            if (b[3] == 255 && c[3] == 255) {
                for (int k = 0; k < 3; ++k) o[k] = lerp(b[k], c[k]);
                o[3] = 255;
            } else {
                std::uint8_t t[4] = {b[0], b[1], b[2], b[3]};
                BlendNormal8(t, c, m, 4, 1);
                std::memcpy(o, t, 4);
            }
            break;
        default:
            for (int k = 0; k < 3; ++k) o[k] = m >= 255 ? c[k] : lerp(b[k], c[k]);
            break;
    }
}

// The clip rectangle inside out, as memory rows [first, end) and columns.
struct Rows {
    int first, end, left, right;
};

bool ClipRows(const CDIBPtr& out, const RECT* clip, int endHeight, Rows* r) {
    if (!clip) return false;
    const int W = out->GetWidth(), H = out->GetHeight();
    const int left = std::max<int>(clip->left, 0), top = std::max<int>(clip->top, 0);
    const int right = std::min<int>(clip->right, W), bottom = std::min<int>(clip->bottom, H);
    *r = Rows{H - bottom, std::min(H, endHeight) - top, left, right};
    return true;
}

bool Covers(const CDIBPtr& d, const Rows& r) { return d && d->GetWidth() >= r.right && d->GetHeight() >= r.end; }

}  // namespace

bool BlendThroughMask(const CDIBPtr& out, const CDIBPtr& base, const CDIBPtr& layer, const CDIBPtr& mask,
                      const BlendParams& params) {
    if (!out || !base || !layer || !mask) return false;
    Rows r{};
    if (!ClipRows(out, params.clip, base->GetHeight(), &r)) return false;
    if (!Covers(out, r) || !Covers(base, r) || !Covers(layer, r) || !Covers(mask, r)) return false;
    if (mask->GetBitCount() != 8) return false;
    const int ob = out->GetBitCount(), bb = base->GetBitCount(), lb = layer->GetBitCount();
    const int p = std::clamp(params.opacity, 0, 100), mode = params.mode;
    const bool greyOut = out->GetPixelFormat() == kDIB_Gray8, grey16 = out->GetPixelFormat() == kDIB_Gray16;
    ForEachRow(std::max(0, r.first), r.end, [&](int row) {
        std::uint8_t* o = out->GetScanLine(row);
        const std::uint8_t* b = base->GetScanLine(row);
        const std::uint8_t* l = layer->GetScanLine(row);
        const std::uint8_t* mk = mask->GetScanLine(row);
        for (int x = r.left; x < r.right; ++x) {
            const int m = mk[x];
            if (ob == 24 && bb == 24 && lb == 24) {
                const std::uint8_t* bp = b + x * 3;
                const std::uint8_t* lp = l + x * 3;
                std::uint8_t* op = o + x * 3;
                if (p == 100 && mode == 0) {
                    for (int k = 0; k < 3; ++k)
                        op[k] = m == 255 ? lp[k] : static_cast<std::uint8_t>(bp[k] + ((m * (lp[k] - bp[k])) >> 8));
                } else {
                    std::uint8_t t[3] = {bp[0], bp[1], bp[2]};
                    BlendModeColor8(t, lp, p == 100 ? m : Round(m * p / 100.0), mode, 3, params.overlayLevel);
                    std::memcpy(op, t, 3);
                }
            } else if (ob == 32 && bb == 32 && lb == 32) {
                const std::uint8_t* bp = b + x * 4;
                const std::uint8_t* lp = l + x * 4;
                std::uint8_t* op = o + x * 4;
                if (p == 100 && mode == 0) {
                    NormalFromBase(op, bp, lp, m, params.alphaMode);
                } else {
                    std::memmove(op, bp, 4);
                    BlendMode8(op, lp, p == 100 ? m : Round(p / 100.0 * m), mode, 4, params.alphaMode, nullptr);
                }
            } else if (ob == 64 && bb == 64 && lb == 64) {
                const auto* bp = reinterpret_cast<const std::uint16_t*>(b) + x * 4;
                const auto* lp = reinterpret_cast<const std::uint16_t*>(l) + x * 4;
                auto* op = reinterpret_cast<std::uint16_t*>(o) + x * 4;
                std::uint16_t t[4] = {bp[0], bp[1], bp[2], bp[3]};
                BlendPixel64(t, lp, Round(p * 2.56 * m), mode, params.alphaMode);
                std::memcpy(op, t, 8);
            } else if (ob == 24 && bb == 64 && lb == 24) {
                const auto* bp = reinterpret_cast<const std::uint16_t*>(b) + x * 4;
                // 16-bit channels are red, green, blue; the high bytes give
                // the blue, green, red pixel.
                std::uint8_t t[3] = {static_cast<std::uint8_t>(bp[2] >> 8), static_cast<std::uint8_t>(bp[1] >> 8),
                                     static_cast<std::uint8_t>(bp[0] >> 8)};
                BlendModeColor8(t, l + x * 3, Round(m * p / 100.0), mode, 3, params.overlayLevel);
                std::memcpy(o + x * 3, t, 3);
            } else if (greyOut && bb == 8 && lb == 8) {
                std::uint8_t t[3] = {b[x], b[x], b[x]};
                const std::uint8_t s[3] = {l[x], l[x], l[x]};
                BlendModeColor8(t, s, m, mode, 3, params.overlayLevel);
                o[x] = t[0];
            } else if (grey16 && bb == 16 && lb == 16) {
                const auto bv = reinterpret_cast<const std::uint16_t*>(b)[x];
                const auto lv = reinterpret_cast<const std::uint16_t*>(l)[x];
                std::uint16_t t[4] = {bv, bv, bv, 65535};
                const std::uint16_t s[4] = {lv, lv, lv, 65535};
                BlendPixel64(t, s, m * 256, mode, params.alphaMode);
                reinterpret_cast<std::uint16_t*>(o)[x] = t[2];  // the blue channel
            }
        }
    });
    return true;
}

bool BlendColorThroughMask(const CDIBPtr& out, const CDIBPtr& base, std::uint32_t colour, const CDIBPtr& mask,
                           const BlendParams& params) {
    if (!out || !base || !mask) return false;
    Rows r{};
    if (!ClipRows(out, params.clip, out->GetHeight(), &r)) return false;
    if (!Covers(out, r) || !Covers(base, r) || !Covers(mask, r) || mask->GetBitCount() != 8) return false;
    const std::uint8_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    const std::uint8_t c8[4] = {blue, green, red, 255};
    const std::uint16_t c16[4] = {static_cast<std::uint16_t>(red * 256), static_cast<std::uint16_t>(green * 256),
                                  static_cast<std::uint16_t>(blue * 256), 65535};
    const int ob = out->GetBitCount(), bb = base->GetBitCount();
    const int p = std::clamp(params.opacity, 0, 100), mode = params.mode;
    ForEachRow(std::max(0, r.first), r.end, [&](int row) {
        std::uint8_t* o = out->GetScanLine(row);
        const std::uint8_t* b = base->GetScanLine(row);
        const std::uint8_t* mk = mask->GetScanLine(row);
        for (int x = r.left; x < r.right; ++x) {
            const int m = mk[x];
            if (ob == 24 && bb == 24) {
                const std::uint8_t* bp = b + x * 3;
                std::uint8_t* op = o + x * 3;
                if (p == 100 && mode == 0) {
                    for (int k = 0; k < 3; ++k)
                        op[k] = m == 255 ? c8[k] : static_cast<std::uint8_t>(bp[k] + ((m * (c8[k] - bp[k])) >> 8));
                } else {
                    std::uint8_t t[3] = {bp[0], bp[1], bp[2]};
                    BlendModeColor8(t, c8, p == 100 ? m : Round(m * p / 100.0), mode, 3, params.overlayLevel);
                    std::memcpy(op, t, 3);
                }
            } else if (ob == 32 && bb == 32) {
                const std::uint8_t* bp = b + x * 4;
                std::uint8_t* op = o + x * 4;
                if (p == 100 && mode == 0) {
                    NormalFromBase(op, bp, c8, m, params.alphaMode);
                } else {
                    std::memmove(op, bp, 4);
                    BlendMode8(op, c8, p == 100 ? m : Round(p / 100.0 * m), mode, 4, params.alphaMode, nullptr);
                }
            } else if (ob == 64 && bb == 64) {
                const auto* bp = reinterpret_cast<const std::uint16_t*>(b) + x * 4;
                std::uint16_t t[4] = {bp[0], bp[1], bp[2], bp[3]};
                BlendPixel64(t, c16, Round(m * 256 * p / 100.0), mode, params.alphaMode);
                std::memcpy(reinterpret_cast<std::uint16_t*>(o) + x * 4, t, 8);
            } else if (ob == 24 && bb == 64) {
                const auto* bp = reinterpret_cast<const std::uint16_t*>(b) + x * 4;
                std::uint8_t t[3] = {static_cast<std::uint8_t>(bp[2] >> 8), static_cast<std::uint8_t>(bp[1] >> 8),
                                     static_cast<std::uint8_t>(bp[0] >> 8)};
                BlendModeColor8(t, c8, m, mode, 3, params.overlayLevel);
                std::memcpy(o + x * 3, t, 3);
            }
        }
    });
    return true;
}

void BlendThroughPlacedMask(const CDIBPtr& dst, const CDIBPtr& src, const CDIBPtr& stamp, const CDIBPtr& secondMask,
                            const BlendParams& params) {
    if (!dst || !src || !stamp) return;
    if (dst->GetWidth() != src->GetWidth() || dst->GetHeight() != src->GetHeight()) return;
    if (stamp->GetPixelFormat() != kDIB_Gray8) return;
    if (secondMask && (secondMask->GetPixelFormat() != kDIB_Gray8 || secondMask->GetWidth() != dst->GetWidth() ||
                       secondMask->GetHeight() != dst->GetHeight()))
        return;
    // Whole bytes per pixel only: grey, BGR or BGRA with 8-bit channels.
    // Palette (1, 4 bits), 5-5-5 and 16-bit-per-channel pixels are left alone.
    const int bpp = dst->GetBitCount();
    if (bpp != 8 && bpp != 24 && bpp != 32) return;
    CDIBPtr s = src;
    if (s->GetBitCount() != bpp) s = ConvertDIBToFormat(s, dst->GetPixelFormat());
    if (!s) return;
    const int W = dst->GetWidth(), H = dst->GetHeight(), sw = stamp->GetWidth(), sh = stamp->GetHeight();
    const int channels = dst->GetBytesPerPixel();
    const int opacity = std::clamp(params.opacity, 0, 100);
    const double f = opacity / 100.0;
    // Only the stamp rows that fall on dst: stamp row j meets dst row y + j.
    const int firstJ = static_cast<int>(std::clamp<long long>(-static_cast<long long>(params.y), 0, sh));
    const int endJ = static_cast<int>(std::min<long long>(sh, static_cast<long long>(H) - params.y));
    ForEachRow(firstJ, endJ, [&](int j) {
        const int ty = params.y + j;  // from the top
        std::uint8_t* d = dst->GetScanLine(H - 1 - ty);
        const std::uint8_t* sp = s->GetScanLine(H - 1 - ty);
        const std::uint8_t* st = stamp->GetScanLine(sh - 1 - j);
        const std::uint8_t* u = secondMask ? secondMask->GetScanLine(H - 1 - ty) : nullptr;
        for (int i = 0; i < sw; ++i) {
            const long long tx = static_cast<long long>(params.x) + i;
            if (tx < 0 || tx >= W) continue;
            const int v = st[i];
            std::uint8_t* dp = d + tx * channels;
            const std::uint8_t* srcp = sp + tx * channels;
            if (u) {
                if (u[tx] == 0) continue;
                BlendMode8(dp, srcp, static_cast<int>(v * f * u[tx] / 255 + 0.5), params.mode, channels,
                           params.alphaMode, nullptr);
            } else if (opacity < 100) {
                BlendMode8(dp, srcp, static_cast<int>(v * f + 0.5), params.mode, channels, params.alphaMode, nullptr);
            } else if (params.mode == 0) {
                BlendNormal8(dp, srcp, v, channels, params.alphaMode);
            } else {
                BlendMode8(dp, srcp, v, params.mode, channels, params.alphaMode, nullptr);
            }
        }
    });
}
