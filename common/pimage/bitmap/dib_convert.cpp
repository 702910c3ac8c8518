#include "common/pimage/bitmap/dib_convert.h"

#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "common/pimage/bitmap/dib_factory.h"

namespace {

bool IsFormat(const CDIBPtr& dib, DIBPixelFormat format) {
    return !dib.IsEmpty() && dib->GetPixelFormat() == format;
}

CDIBPtr MakeTarget(const CDIBPtr& src, int bpp, bool grey) {
    auto factory = GetDIBFactory();
    if (!factory) return {};
    return factory->GetDIB(src->GetWidth(), src->GetHeight(), bpp, 0, nullptr, nullptr, grey, 0);
}

// Runs `row`(source row, target row) bottom row first, calling the progress
// call-back after each; a cancel releases the target.
template <class RowFn>
CDIBPtr SerialRows(const CDIBPtr& src, CDIBPtr dst, ProgressProc proc, void* userData, RowFn row) {
    if (dst.IsEmpty()) return {};
    const int height = src->GetHeight();
    for (int y = 0; y < height; ++y) {
        row(src->GetScanLine(y), dst->GetScanLine(y));
        if (proc && proc(userData, static_cast<unsigned>(y), static_cast<unsigned>(height)) == 0)
            return {};
    }
    return dst;
}

// Rows split into contiguous blocks, one per worker (static schedule). Only
// block 0 reports progress; its cancel stops the other blocks too.
template <class RowFn>
bool ParallelRows(int height, ProgressProc proc, void* userData, RowFn row) {
    const int blocks = std::max(1, std::min(height, tbb::this_task_arena::max_concurrency()));
    std::atomic<bool> cancelled{false};
    tbb::parallel_for(
        0, blocks,
        [&](int b) {
            const int y0 = static_cast<int>(static_cast<long long>(height) * b / blocks);
            const int y1 = static_cast<int>(static_cast<long long>(height) * (b + 1) / blocks);
            for (int y = y0; y < y1; ++y) {
                if (cancelled.load(std::memory_order_relaxed)) continue;
                row(y);
                if (b == 0 && proc &&
                    proc(userData, static_cast<unsigned>(y), static_cast<unsigned>(height)) == 0)
                    cancelled.store(true);
            }
        },
        tbb::static_partitioner());
    return !cancelled.load();
}

inline std::uint16_t Load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void Store16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }

// Cost of converting between the eleven known formats.
constexpr DIBPixelFormat kCostFormats[11] = {0x25, 0x28, 0x30, 0x41, 0x44, 0x48,
                                             0x50, 0x81, 0x84, 0x88, 0x128};
constexpr int kCostTable[11][11] = {
    {0, 1, 3, 10, 8, 6, 7, 9, 5, 4, 2},   // 0x25
    {3, 0, 2, 10, 8, 6, 7, 9, 5, 4, 1},   // 0x28
    {3, 2, 0, 10, 8, 7, 6, 9, 5, 4, 1},   // 0x30
    {7, 8, 10, 0, 2, 4, 6, 1, 3, 5, 9},   // 0x41
    {5, 6, 8, 10, 0, 2, 4, 9, 1, 3, 7},   // 0x44
    {6, 3, 5, 10, 8, 0, 2, 9, 7, 1, 4},   // 0x48
    {6, 4, 1, 10, 8, 2, 0, 9, 7, 3, 5},   // 0x50
    {5, 3, 4, 9, 8, 6, 7, 0, 1, 2, 10},   // 0x81
    {5, 2, 3, 10, 8, 6, 7, 9, 0, 1, 4},   // 0x84
    {4, 1, 3, 10, 8, 5, 6, 9, 7, 0, 2},   // 0x88
    {3, 2, 1, 10, 8, 6, 7, 9, 5, 4, 0},   // 0x128
};

int CostIndex(DIBPixelFormat f) {
    for (int i = 0; i < 11; ++i)
        if (kCostFormats[i] == f) return i;
    return -1;
}

}  // namespace

CDIBPtr ConvertGray16To24(const CDIBPtr& src, ProgressProc proc, void* userData) {
    if (!IsFormat(src, kDIB_Gray16)) return {};
    const int w = src->GetWidth();
    return SerialRows(src, MakeTarget(src, 24, false), proc, userData, [w](const std::uint8_t* s, std::uint8_t* d) {
        for (int x = 0; x < w; ++x, d += 3) d[0] = d[1] = d[2] = s[2 * x + 1];
    });
}

CDIBPtr ConvertGray16To32(const CDIBPtr& src, ProgressProc proc, void* userData) {
    if (!IsFormat(src, kDIB_Gray16)) return {};
    const int w = src->GetWidth();
    return SerialRows(src, MakeTarget(src, 32, false), proc, userData, [w](const std::uint8_t* s, std::uint8_t* d) {
        for (int x = 0; x < w; ++x, d += 4) {
            d[0] = d[1] = d[2] = s[2 * x + 1];
            d[3] = 255;
        }
    });
}

CDIBPtr ConvertGray16To64(const CDIBPtr& src, ProgressProc proc, void* userData) {
    if (!IsFormat(src, kDIB_Gray16)) return {};
    const int w = src->GetWidth();
    return SerialRows(src, MakeTarget(src, 64, false), proc, userData, [w](const std::uint8_t* s, std::uint8_t* d) {
        for (int x = 0; x < w; ++x, d += 8) {
            const std::uint16_t v = Load16(s + 2 * x);
            Store16(d, v);
            Store16(d + 2, v);
            Store16(d + 4, v);
            Store16(d + 6, 0xFFFF);
        }
    });
}

CDIBPtr ConvertGray16ToGray8(const CDIBPtr& src, ProgressProc proc, void* userData) {
    if (!IsFormat(src, kDIB_Gray16)) return {};
    auto factory = GetDIBFactory();
    if (!factory) return {};
    const int w = src->GetWidth();
    return SerialRows(src, factory->GetGrayDIB(w, src->GetHeight()), proc, userData,
                      [w](const std::uint8_t* s, std::uint8_t* d) {
                          for (int x = 0; x < w; ++x) d[x] = s[2 * x + 1];
                      });
}

CDIBPtr ConvertGray8To32(const CDIBPtr& src, ProgressProc proc, void* userData) {
    if (src.IsEmpty() || src->GetBitCount() != 8) return {};
    const int w = src->GetWidth();
    return SerialRows(src, MakeTarget(src, 32, false), proc, userData, [w](const std::uint8_t* s, std::uint8_t* d) {
        for (int x = 0; x < w; ++x, d += 4) {
            d[0] = d[1] = d[2] = s[x];
            d[3] = 255;
        }
    });
}

CDIBPtr ConvertGray8ToGray16(const CDIBPtr& src, ProgressProc proc, void* userData) {
    if (src.IsEmpty() || src->GetBitCount() != 8) return {};
    const int w = src->GetWidth();
    return SerialRows(src, MakeTarget(src, 16, true), proc, userData, [w](const std::uint8_t* s, std::uint8_t* d) {
        for (int x = 0; x < w; ++x) Store16(d + 2 * x, static_cast<std::uint16_t>(s[x] << 8));
    });
}

CDIBPtr Convert24To32(const CDIBPtr& src, ProgressProc proc, void* userData) {
    if (!IsFormat(src, kDIB_BGR24)) return {};
    const int w = src->GetWidth();
    return SerialRows(src, MakeTarget(src, 32, false), proc, userData, [w](const std::uint8_t* s, std::uint8_t* d) {
        for (int x = 0; x < w; ++x, s += 3, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        }
    });
}

CDIBPtr Convert24ToGray16(const CDIBPtr& src, ProgressProc proc, void* userData) {
    if (!IsFormat(src, kDIB_BGR24)) return {};
    const int w = src->GetWidth();
    return SerialRows(src, MakeTarget(src, 16, true), proc, userData, [w](const std::uint8_t* s, std::uint8_t* d) {
        for (int x = 0; x < w; ++x, s += 3) {
            const double v = s[0] * 28.27 + s[1] * 151.63 + s[2] * 77.1;
            Store16(d + 2 * x, static_cast<std::uint16_t>(v));
        }
    });
}

CDIBPtr Convert24To64(const CDIBPtr& src, ProgressProc proc, void* userData) {
    if (!IsFormat(src, kDIB_BGR24)) return {};
    const int w = src->GetWidth();
    return SerialRows(src, MakeTarget(src, 64, false), proc, userData, [w](const std::uint8_t* s, std::uint8_t* d) {
        for (int x = 0; x < w; ++x, s += 3, d += 8) {
            Store16(d, static_cast<std::uint16_t>(s[2] << 8));
            Store16(d + 2, static_cast<std::uint16_t>(s[1] << 8));
            Store16(d + 4, static_cast<std::uint16_t>(s[0] << 8));
            Store16(d + 6, 0xFFFF);
        }
    });
}

CDIBPtr Convert32To24(const CDIBPtr& src, ProgressProc proc, void* userData) {
    if (!IsFormat(src, kDIB_BGRA32)) return {};
    const int w = src->GetWidth();
    return SerialRows(src, MakeTarget(src, 24, false), proc, userData, [w](const std::uint8_t* s, std::uint8_t* d) {
        for (int x = 0; x < w; ++x, s += 4, d += 3) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    });
}

CDIBPtr Convert32To64(const CDIBPtr& src, ProgressProc proc, void* userData) {
    if (!IsFormat(src, kDIB_BGRA32)) return {};
    const int w = src->GetWidth();
    return SerialRows(src, MakeTarget(src, 64, false), proc, userData, [w](const std::uint8_t* s, std::uint8_t* d) {
        for (int x = 0; x < w; ++x, s += 4, d += 8) {
            Store16(d, static_cast<std::uint16_t>(s[2] << 8));
            Store16(d + 2, static_cast<std::uint16_t>(s[1] << 8));
            Store16(d + 4, static_cast<std::uint16_t>(s[0] << 8));
            Store16(d + 6, static_cast<std::uint16_t>(s[3] * 257));
        }
    });
}

CDIBPtr Convert32ToGray8(const CDIBPtr& src, ProgressProc proc, void* userData) {
    if (!IsFormat(src, kDIB_BGRA32)) return {};
    auto factory = GetDIBFactory();
    if (!factory) return {};
    CDIBPtr dst = factory->GetGrayDIB(src->GetWidth(), src->GetHeight());
    if (dst.IsEmpty()) return {};
    const int w = src->GetWidth();
    const bool done = ParallelRows(src->GetHeight(), proc, userData, [&](int y) {
        const std::uint8_t* s = src->GetScanLine(y);
        std::uint8_t* d = dst->GetScanLine(y);
        for (int x = 0; x < w; ++x) d[x] = s[4 * x];
    });
    return done ? dst : CDIBPtr();
}

CDIBPtr Convert64To32(const CDIBPtr& src, ProgressProc proc, void* userData) {
    if (!IsFormat(src, kDIB_RGBA64)) return {};
    const int w = src->GetWidth();
    return SerialRows(src, MakeTarget(src, 32, false), proc, userData, [w](const std::uint8_t* s, std::uint8_t* d) {
        for (int x = 0; x < w; ++x, s += 8, d += 4) {
            d[0] = s[5];  // B word, high byte
            d[1] = s[3];  // G
            d[2] = s[1];  // R
            d[3] = s[7];  // A
        }
    });
}

CDIBPtr Convert64To24(const CDIBPtr& src, ProgressProc proc, void* userData) {
    if (!IsFormat(src, kDIB_RGBA64)) return {};
    CDIBPtr dst = MakeTarget(src, 24, false);
    if (dst.IsEmpty()) return {};
    const int w = src->GetWidth();
    const bool done = ParallelRows(src->GetHeight(), proc, userData, [&](int y) {
        const std::uint8_t* s = src->GetScanLine(y);
        std::uint8_t* d = dst->GetScanLine(y);
        for (int x = 0; x < w; ++x, s += 8, d += 3) {
            d[0] = s[5];
            d[1] = s[3];
            d[2] = s[1];
        }
    });
    return done ? dst : CDIBPtr();
}

CDIBPtr Convert64ToGray16(const CDIBPtr& src, ProgressProc proc, void* userData) {
    if (!IsFormat(src, kDIB_RGBA64)) return {};
    const int w = src->GetWidth();
    return SerialRows(src, MakeTarget(src, 16, true), proc, userData, [w](const std::uint8_t* s, std::uint8_t* d) {
        for (int x = 0; x < w; ++x, s += 8) {
            const double v = Load16(s + 2) * 0.59 + Load16(s) * 0.3 + Load16(s + 4) * 0.11;
            Store16(d + 2 * x, static_cast<std::uint16_t>(v));
        }
    });
}

int ReduceTo8BitsPerChannel(CDIBPtr& dib, ProgressProc proc, void* userData) {
    if (dib.IsEmpty()) return 0;
    const DIBPixelFormat f = dib->GetPixelFormat();
    CDIBPtr reduced;
    if (f == kDIB_RGBA64)
        reduced = Convert64To24(dib, proc, userData);
    else if (f == kDIB_Gray16)
        reduced = ConvertGray16ToGray8(dib, proc, userData);
    else
        return 1;
    if (reduced.IsEmpty()) return 0;
    reduced->AddFlags(dib->GetFlags());
    dib = reduced;
    return 1;
}

CDIBPtr ConvertToAlphaFormat(const CDIBPtr& src) {
    if (src.IsEmpty()) return {};
    const DIBPixelFormat f = src->GetPixelFormat();
    if (f == kDIB_BGRA32 || f == kDIB_RGBA64) return src;
    const int to64 = GetConversionCost(f, kDIB_RGBA64);
    const int to32 = GetConversionCost(f, kDIB_BGRA32);
    const DIBPixelFormat target = (to64 >= 0 && (to32 < 0 || to64 <= to32)) ? kDIB_RGBA64 : kDIB_BGRA32;
    return ConvertDIBToFormat(src, target);
}

int DesaturateDIB(const CDIBPtr& dib) {
    if (dib.IsEmpty()) return 0;
    const int bpp = dib->GetBitCount();
    if (bpp != 32 && bpp != 64) return 0;
    const int w = dib->GetWidth();
    ParallelRows(dib->GetHeight(), nullptr, nullptr, [&](int y) {
        std::uint8_t* p = dib->GetScanLine(y);
        if (bpp == 32) {
            for (int x = 0; x < w; ++x, p += 4) {
                const unsigned v = (306u * p[2] + 601u * p[1] + 117u * p[0] + 512u) >> 10;
                p[0] = p[1] = p[2] = static_cast<std::uint8_t>(v);
            }
        } else {
            for (int x = 0; x < w; ++x, p += 8) {
                const unsigned v = (306u * Load16(p) + 601u * Load16(p + 2) + 117u * Load16(p + 4) + 512u) >> 10;
                const auto v16 = static_cast<std::uint16_t>(v);
                Store16(p, v16);
                Store16(p + 2, v16);
                Store16(p + 4, v16);
            }
        }
    });
    return 1;
}

CDIBPtr FlattenAlphaOnWhite(const CDIBPtr& src, ProgressProc proc, void* userData) {
    if (src.IsEmpty()) return {};
    const int bpp = src->GetBitCount();
    const int w = src->GetWidth();
    if (bpp == 32) {
        return SerialRows(src, MakeTarget(src, 24, false), proc, userData, [w](const std::uint8_t* s, std::uint8_t* d) {
            for (int x = 0; x < w; ++x, s += 4, d += 3) {
                const unsigned a = s[3];
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<std::uint8_t>(s[c] + (((255u - s[c]) * (255u - a)) >> 8));
            }
        });
    }
    if (bpp == 64) {
        return SerialRows(src, MakeTarget(src, 64, false), proc, userData, [w](const std::uint8_t* s, std::uint8_t* d) {
            for (int x = 0; x < w; ++x, s += 8, d += 8) {
                const std::uint32_t a = Load16(s + 6);
                for (int c = 0; c < 3; ++c) {
                    const std::uint32_t v = Load16(s + 2 * c);
                    Store16(d + 2 * c, static_cast<std::uint16_t>(v + (((0xFFFFu - a) * (0xFFFFu - v)) >> 16)));
                }
                Store16(d + 6, 0xFFFF);  // the flattened pixel is opaque
            }
        });
    }
    return {};
}

int GetConversionCost(DIBPixelFormat from, DIBPixelFormat to) {
    const int i = CostIndex(from), j = CostIndex(to);
    if (i < 0 || j < 0) return -1;
    return kCostTable[i][j];
}

DIBPixelFormat FindBestPixelFormat(DIBPixelFormat from, const DIBPixelFormat* candidates, int count) {
    DIBPixelFormat best = 0xFFFFFFFFu;
    int bestCost = -1;
    for (int i = count - 1; candidates && i >= 0; --i) {
        const int cost = GetConversionCost(from, candidates[i]);
        if (cost >= 0 && (bestCost < 0 || cost < bestCost)) {
            bestCost = cost;
            best = candidates[i];
        }
    }
    return best;
}
