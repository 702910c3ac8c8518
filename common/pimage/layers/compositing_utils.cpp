#include "common/pimage/layers/compositing_utils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layers/blend_pixel.h"
#include "common/pimage/layers/blend_rows.h"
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

namespace {

// Runs one of the row forms below over the rows of the rectangle: row(out,
// base, layer, mask) with the rows' first bytes.
template <class Row>
void ForRectRows(const CDIBPtr& out, const CDIBPtr& base, const CDIBPtr& layer, const CDIBPtr& mask, const Rows& r,
                 Row&& row) {
    ForEachRow(std::max(0, r.first), r.end, [&](int y) {
        row(out->GetScanLine(y), base->GetScanLine(y), layer ? layer->GetScanLine(y) : nullptr, mask->GetScanLine(y));
    });
}

// Blends `count` pixels of src into dst in place through kernel, with the
// weight of pixel i weightOf(i). The pixel routines change a pixel of weight
// 0 too when they composite over both alphas (they recompute it); there
// `zero(i)` redoes those pixels the routine's way.
template <class WeightOf, class Zero>
void KernelRow(blend_rows::Kernel kernel, bool zeroChanges, std::uint8_t* dst, int bytes, const std::uint8_t* src,
               int srcBytes, int count, const int* level, WeightOf&& weightOf, Zero&& zero) {
    blend_rows::RunKernel(kernel, dst, bytes, src, srcBytes, count, level, weightOf);
    if (zeroChanges)
        for (int i = 0; i < count; ++i)
            if (weightOf(i) == 0) zero(i);
}

// A row of one colour, as a source for the kernels.
std::vector<std::uint8_t> ColourRow(const std::uint8_t* pixel, int bytes, int count) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(std::max(count, 0)) * bytes);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = pixel[i % bytes];
    return row;
}

}  // namespace

bool BlendThroughMask(const CDIBPtr& out, const CDIBPtr& base, const CDIBPtr& layer, const CDIBPtr& mask,
                      const BlendParams& params) {
    if (!out || !base || !layer || !mask) return false;
    Rows r{};
    if (!ClipRows(out, params.clip, base->GetHeight(), &r)) return false;
    if (!Covers(out, r) || !Covers(base, r) || !Covers(layer, r) || !Covers(mask, r)) return false;
    if (mask->GetBitCount() != 8) return false;
    const int ob = out->GetBitCount(), bb = base->GetBitCount(), lb = layer->GetBitCount();
    const int p = std::clamp(params.opacity, 0, 100), mode = params.mode, am = params.alphaMode;
    const bool greyOut = out->GetPixelFormat() == kDIB_Gray8, grey16 = out->GetPixelFormat() == kDIB_Gray16;
    const int left = r.left, n = r.right - r.left;
    if (n <= 0) return true;
    // The output written over the layer it reads: pixel by pixel, in order.
    const bool outIsLayer = out->GetBufferKey() == layer->GetBufferKey();
    auto rows = [&](auto&& row) { ForRectRows(out, base, layer, mask, r, row); };
    if (ob == 24 && bb == 24 && lb == 24) {
        const blend_rows::Kernel kernel = outIsLayer ? nullptr : blend_rows::ModeKernel8(mode, 3, 0);
        if (p == 100 && mode == 0) {
            rows([&](std::uint8_t* o, const std::uint8_t* b, const std::uint8_t* l, const std::uint8_t* mk) {
                for (int x = left; x < r.right; ++x) {
                    const int m = mk[x];
                    for (int k = 0; k < 3; ++k) {
                        const int i = x * 3 + k;
                        o[i] = m == 255 ? l[i] : static_cast<std::uint8_t>(b[i] + ((m * (l[i] - b[i])) >> 8));
                    }
                }
            });
        } else if (kernel) {
            rows([&](std::uint8_t* o, const std::uint8_t* b, const std::uint8_t* l, const std::uint8_t* mk) {
                std::memmove(o + left * 3, b + left * 3, static_cast<std::size_t>(n) * 3);
                blend_rows::RunKernel(kernel, o + left * 3, 3, l + left * 3, 3, n, params.overlayLevel, [&](int i) {
                    const int m = mk[left + i];
                    return p == 100 ? m : Round(m * p / 100.0);
                });
            });
        } else {
            rows([&](std::uint8_t* o, const std::uint8_t* b, const std::uint8_t* l, const std::uint8_t* mk) {
                for (int x = left; x < r.right; ++x) {
                    const int m = mk[x];
                    std::uint8_t t[3] = {b[x * 3], b[x * 3 + 1], b[x * 3 + 2]};
                    BlendModeColor8(t, l + x * 3, p == 100 ? m : Round(m * p / 100.0), mode, 3, params.overlayLevel);
                    std::memcpy(o + x * 3, t, 3);
                }
            });
        }
    } else if (ob == 32 && bb == 32 && lb == 32) {
        const blend_rows::Kernel kernel = blend_rows::ModeKernel8(mode, 4, am);
        auto weight = [&](const std::uint8_t* mk, int x) { return p == 100 ? mk[x] : Round(p / 100.0 * mk[x]); };
        if (p == 100 && mode == 0) {
            rows([&](std::uint8_t* o, const std::uint8_t* b, const std::uint8_t* l, const std::uint8_t* mk) {
                for (int x = left; x < r.right; ++x) NormalFromBase(o + x * 4, b + x * 4, l + x * 4, mk[x], am);
            });
        } else if (kernel) {
            // The base is copied first, as the pixel routine did pixel by pixel.
            rows([&](std::uint8_t* o, const std::uint8_t* b, const std::uint8_t* l, const std::uint8_t* mk) {
                std::memmove(o + left * 4, b + left * 4, static_cast<std::size_t>(n) * 4);
                KernelRow(
                    kernel, am == 1, o + left * 4, 4, l + left * 4, 4, n, nullptr,
                    [&](int i) { return weight(mk, left + i); },
                    [&](int i) { BlendMode8(o + (left + i) * 4, l + (left + i) * 4, 0, mode, 4, am, nullptr); });
            });
        } else {
            rows([&](std::uint8_t* o, const std::uint8_t* b, const std::uint8_t* l, const std::uint8_t* mk) {
                for (int x = left; x < r.right; ++x) {
                    std::memmove(o + x * 4, b + x * 4, 4);
                    BlendMode8(o + x * 4, l + x * 4, weight(mk, x), mode, 4, am, nullptr);
                }
            });
        }
    } else if (ob == 64 && bb == 64 && lb == 64) {
        rows([&](std::uint8_t* o, const std::uint8_t* b, const std::uint8_t* l, const std::uint8_t* mk) {
            for (int x = left; x < r.right; ++x) {
                const auto* bp = reinterpret_cast<const std::uint16_t*>(b) + x * 4;
                std::uint16_t t[4] = {bp[0], bp[1], bp[2], bp[3]};
                BlendPixel64(t, reinterpret_cast<const std::uint16_t*>(l) + x * 4, Round(p * 2.56 * mk[x]), mode, am);
                std::memcpy(reinterpret_cast<std::uint16_t*>(o) + x * 4, t, 8);
            }
        });
    } else if (ob == 24 && bb == 64 && lb == 24) {
        rows([&](std::uint8_t* o, const std::uint8_t* b, const std::uint8_t* l, const std::uint8_t* mk) {
            for (int x = left; x < r.right; ++x) {
                const auto* bp = reinterpret_cast<const std::uint16_t*>(b) + x * 4;
                // 16-bit channels are red, green, blue; the high bytes give
                // the blue, green, red pixel.
                std::uint8_t t[3] = {static_cast<std::uint8_t>(bp[2] >> 8), static_cast<std::uint8_t>(bp[1] >> 8),
                                     static_cast<std::uint8_t>(bp[0] >> 8)};
                BlendModeColor8(t, l + x * 3, Round(mk[x] * p / 100.0), mode, 3, params.overlayLevel);
                std::memcpy(o + x * 3, t, 3);
            }
        });
    } else if (greyOut && bb == 8 && lb == 8) {
        rows([&](std::uint8_t* o, const std::uint8_t* b, const std::uint8_t* l, const std::uint8_t* mk) {
            for (int x = left; x < r.right; ++x) {
                std::uint8_t t[3] = {b[x], b[x], b[x]};
                const std::uint8_t s[3] = {l[x], l[x], l[x]};
                BlendModeColor8(t, s, mk[x], mode, 3, params.overlayLevel);
                o[x] = t[0];
            }
        });
    } else if (grey16 && bb == 16 && lb == 16) {
        rows([&](std::uint8_t* o, const std::uint8_t* b, const std::uint8_t* l, const std::uint8_t* mk) {
            for (int x = left; x < r.right; ++x) {
                const auto bv = reinterpret_cast<const std::uint16_t*>(b)[x];
                const auto lv = reinterpret_cast<const std::uint16_t*>(l)[x];
                std::uint16_t t[4] = {bv, bv, bv, 65535};
                const std::uint16_t s[4] = {lv, lv, lv, 65535};
                BlendPixel64(t, s, mk[x] * 256, mode, am);
                reinterpret_cast<std::uint16_t*>(o)[x] = t[2];  // the blue channel
            }
        });
    }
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
    const int p = std::clamp(params.opacity, 0, 100), mode = params.mode, am = params.alphaMode;
    const int left = r.left, n = r.right - r.left;
    if (n <= 0) return true;
    auto rows = [&](auto&& row) {
        ForRectRows(out, base, {}, mask, r, [&](std::uint8_t* o, const std::uint8_t* b, const std::uint8_t*,
                                               const std::uint8_t* mk) { row(o, b, mk); });
    };
    if (ob == 24 && bb == 24) {
        const blend_rows::Kernel kernel = blend_rows::ModeKernel8(mode, 3, 0);
        if (p == 100 && mode == 0) {
            rows([&](std::uint8_t* o, const std::uint8_t* b, const std::uint8_t* mk) {
                for (int x = left; x < r.right; ++x) {
                    const int m = mk[x];
                    for (int k = 0; k < 3; ++k)
                        o[x * 3 + k] = m == 255 ? c8[k] : static_cast<std::uint8_t>(b[x * 3 + k] + ((m * (c8[k] - b[x * 3 + k])) >> 8));
                }
            });
        } else if (kernel) {
            const std::vector<std::uint8_t> source = ColourRow(c8, 3, n);
            rows([&](std::uint8_t* o, const std::uint8_t* b, const std::uint8_t* mk) {
                std::memmove(o + left * 3, b + left * 3, static_cast<std::size_t>(n) * 3);
                blend_rows::RunKernel(kernel, o + left * 3, 3, source.data(), 3, n, params.overlayLevel, [&](int i) {
                    const int m = mk[left + i];
                    return p == 100 ? m : Round(m * p / 100.0);
                });
            });
        } else {
            rows([&](std::uint8_t* o, const std::uint8_t* b, const std::uint8_t* mk) {
                for (int x = left; x < r.right; ++x) {
                    const int m = mk[x];
                    std::uint8_t t[3] = {b[x * 3], b[x * 3 + 1], b[x * 3 + 2]};
                    BlendModeColor8(t, c8, p == 100 ? m : Round(m * p / 100.0), mode, 3, params.overlayLevel);
                    std::memcpy(o + x * 3, t, 3);
                }
            });
        }
    } else if (ob == 32 && bb == 32) {
        const blend_rows::Kernel kernel = blend_rows::ModeKernel8(mode, 4, am);
        auto weight = [&](const std::uint8_t* mk, int x) { return p == 100 ? mk[x] : Round(p / 100.0 * mk[x]); };
        if (p == 100 && mode == 0) {
            rows([&](std::uint8_t* o, const std::uint8_t* b, const std::uint8_t* mk) {
                for (int x = left; x < r.right; ++x) NormalFromBase(o + x * 4, b + x * 4, c8, mk[x], am);
            });
        } else if (kernel) {
            const std::vector<std::uint8_t> source = ColourRow(c8, 4, n);
            rows([&](std::uint8_t* o, const std::uint8_t* b, const std::uint8_t* mk) {
                std::memmove(o + left * 4, b + left * 4, static_cast<std::size_t>(n) * 4);
                KernelRow(
                    kernel, am == 1, o + left * 4, 4, source.data(), 4, n, nullptr,
                    [&](int i) { return weight(mk, left + i); },
                    [&](int i) { BlendMode8(o + (left + i) * 4, c8, 0, mode, 4, am, nullptr); });
            });
        } else {
            rows([&](std::uint8_t* o, const std::uint8_t* b, const std::uint8_t* mk) {
                for (int x = left; x < r.right; ++x) {
                    std::memmove(o + x * 4, b + x * 4, 4);
                    BlendMode8(o + x * 4, c8, weight(mk, x), mode, 4, am, nullptr);
                }
            });
        }
    } else if (ob == 64 && bb == 64) {
        rows([&](std::uint8_t* o, const std::uint8_t* b, const std::uint8_t* mk) {
            for (int x = left; x < r.right; ++x) {
                const auto* bp = reinterpret_cast<const std::uint16_t*>(b) + x * 4;
                std::uint16_t t[4] = {bp[0], bp[1], bp[2], bp[3]};
                BlendPixel64(t, c16, Round(mk[x] * 256 * p / 100.0), mode, am);
                std::memcpy(reinterpret_cast<std::uint16_t*>(o) + x * 4, t, 8);
            }
        });
    } else if (ob == 24 && bb == 64) {
        rows([&](std::uint8_t* o, const std::uint8_t* b, const std::uint8_t* mk) {
            for (int x = left; x < r.right; ++x) {
                const auto* bp = reinterpret_cast<const std::uint16_t*>(b) + x * 4;
                std::uint8_t t[3] = {static_cast<std::uint8_t>(bp[2] >> 8), static_cast<std::uint8_t>(bp[1] >> 8),
                                     static_cast<std::uint8_t>(bp[0] >> 8)};
                BlendModeColor8(t, c8, mk[x], mode, 3, params.overlayLevel);
                std::memcpy(o + x * 3, t, 3);
            }
        });
    }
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
    const int mode = params.mode, am = params.alphaMode;
    // Only the stamp rows that fall on dst: stamp row j meets dst row y + j,
    // and its columns [firstI, endI) meet dst columns x + i.
    const int firstJ = static_cast<int>(std::clamp<long long>(-static_cast<long long>(params.y), 0, sh));
    const int endJ = static_cast<int>(std::min<long long>(sh, static_cast<long long>(H) - params.y));
    const int firstI = static_cast<int>(std::clamp<long long>(-static_cast<long long>(params.x), 0, sw));
    const int endI = static_cast<int>(std::clamp<long long>(static_cast<long long>(W) - params.x, 0, sw));
    const int n = endI - firstI;
    if (n <= 0) return;
    // The weight of stamp column i, and whether the pixel is blended at all.
    auto weight = [&](const std::uint8_t* st, const std::uint8_t* u, int i) {
        const int v = st[i];
        if (u) return static_cast<int>(v * f * u[params.x + i] / 255 + 0.5);
        if (opacity < 100) return static_cast<int>(v * f + 0.5);
        return v;
    };
    const bool normal = opacity == 100 && !secondMask && mode == 0;
    // The kernel the pixel routine amounts to; none for grey pixels or Dissolve.
    blend_rows::Kernel kernel = nullptr;
    if (channels != 1) {
        if (!normal) {
            kernel = blend_rows::ModeKernel8(mode, channels, am);
        } else {
            blend_rows::KernelKey key;
            key.dstBytes = key.srcBytes = key.channels = channels;
            key.alphaMode = am;
            key.family = channels == 4 && am == 1 ? blend_rows::Family::kNormalOver8 : blend_rows::Family::kNormal8;
            kernel = blend_rows::ChooseKernel(key);
        }
    }
    ForEachRow(firstJ, endJ, [&](int j) {
        const int ty = params.y + j;  // from the top
        std::uint8_t* d = dst->GetScanLine(H - 1 - ty) + static_cast<std::ptrdiff_t>(params.x) * channels;
        const std::uint8_t* sp = s->GetScanLine(H - 1 - ty) + static_cast<std::ptrdiff_t>(params.x) * channels;
        const std::uint8_t* st = stamp->GetScanLine(sh - 1 - j);
        const std::uint8_t* u = secondMask ? secondMask->GetScanLine(H - 1 - ty) : nullptr;
        // One pixel the routine's way (u == 0 leaves it untouched).
        auto pixel = [&](int i) {
            if (u && u[params.x + i] == 0) return;
            std::uint8_t* dp = d + static_cast<std::ptrdiff_t>(i) * channels;
            const std::uint8_t* srcp = sp + static_cast<std::ptrdiff_t>(i) * channels;
            if (normal) BlendNormal8(dp, srcp, st[i], channels, am);
            else BlendMode8(dp, srcp, weight(st, u, i), mode, channels, am, nullptr);
        };
        if (!kernel) {
            for (int i = firstI; i < endI; ++i) pixel(i);
            return;
        }
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(firstI) * channels;
        KernelRow(
            kernel, channels == 4 && am == 1, d + at, channels, sp + at, channels, n, nullptr,
            [&](int k) { return u && u[params.x + firstI + k] == 0 ? 0 : weight(st, u, firstI + k); },
            [&](int k) { pixel(firstI + k); });
    });
}
