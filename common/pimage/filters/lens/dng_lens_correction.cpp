#include "common/pimage/filters/lens/dng_lens_correction.h"

#include "common/pimage/bitmap/dib_sample.h"
#include "common/pimage/filters/lens/round_downward.h"
#include "platform/par/par.h"
#include "platform/system/eventlog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

bool CDNGLensCorrectionParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CDNGLensCorrectionParams*>(&other);
    return o && Area.left == o->Area.left && Area.top == o->Area.top && Area.right == o->Area.right &&
           Area.bottom == o->Area.bottom && ReferenceWidth == o->ReferenceWidth &&
           ReferenceHeight == o->ReferenceHeight && Warp == o->Warp;
}

int RunRectilinearWarp(const CDIBPtr& destination, const CDIBPtr& source, const CDNGLensCorrectionParams& params) {
    if (!destination || !source) return 0;
    const int bits = source->GetBitCount();
    if (bits != 24 && bits != 64) return 0;
    const int w = source->GetWidth(), h = source->GetHeight();
    if (destination->GetWidth() != w || destination->GetHeight() != h || destination->GetBitCount() != bits) return 0;
    const dng::dng_warp_params_rectilinear& warp = params.Warp;
    if (!warp.IsValid()) return 0;
    const double refW = params.ReferenceWidth ? params.ReferenceWidth : w;
    const double refH = params.ReferenceHeight ? params.ReferenceHeight : h;
    const double cx = double(int(refW * warp.fCenter.h)), cy = double(int(refH * warp.fCenter.v));
    const double dx = std::max(std::fabs(refW - cx), std::fabs(cx)), dy = std::max(std::fabs(refH - cy), std::fabs(cy));
    const double rMax = std::sqrt(dx * dx + dy * dy);
    if (!(rMax > 0)) return 0;
    // Where the bitmap sits in the full image (top-down); without an area,
    // at its top-left corner.
    const bool hasArea = params.Area.right > params.Area.left && params.Area.bottom > params.Area.top;
    const double xOffset = hasArea ? params.Area.left : 0, yOffset = hasArea ? params.Area.top : 0;
    const bool tangential = !warp.IsTanNOPAll();
    // The plane of red, green and blue.
    const uint32_t plane[3] = {0, warp.fPlanes >= 3 ? 1u : 0u, warp.fPlanes >= 3 ? 2u : 0u};

    std::vector<const std::uint16_t*> rows64;
    try {
        if (bits == 64) {
            rows64.resize(size_t(h));
            for (int r = 0; r < h; ++r) rows64[size_t(r)] = reinterpret_cast<const std::uint16_t*>(source->GetScanLine(r));
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // The 24-bit sampler reads one block of rows.
    const CDIBPtr block24 = bits == 24 ? MakeContiguousDIB(source) : CDIBPtr{};
    if (bits == 24 && !block24) return 0;
    const std::uint8_t* bits24 = bits == 24 ? block24->GetScanLine(0) : nullptr;
    const int stride24 = bits == 24 ? int(block24->GetStride()) : 0;
    std::atomic<long long> done{0};
    std::atomic<int> cancelled{0};
    par::For(h, 0, [&](par::BlockContext& block) {
        for (long long memRow = block.begin(); memRow < block.end(); ++memRow) {
            if (cancelled.load(std::memory_order_relaxed)) return;
            {
                const RoundDownward round;
                // The row's place in the full image, top-down.
                const double y = yOffset + double(h - 1 - memRow);
                const double ny = (y - cy) / rMax;
                std::uint8_t* out = destination->GetScanLine(int(memRow));
                for (int j = 0; j < w; ++j) {
                    const double nx = (xOffset + j - cx) / rMax;
                    const double r2 = std::min(nx * nx + ny * ny, 1.0);
                    double px[3], py[3];  // red, green, blue: column and memory row
                    bool inside = true;
                    for (int c = 0; c < 3; ++c) {
                        const double f = warp.EvaluateRatio(plane[c], r2);
                        double sx = f * nx, sy = f * ny;
                        if (tangential) {
                            const dng::dng_point_real64 t =
                                warp.EvaluateTangential(plane[c], r2, {ny, nx}, {ny * ny, nx * nx});
                            sx += t.h;
                            sy += t.v;
                        }
                        px[c] = sx * rMax + cx - xOffset;
                        const double topDown = sy * rMax + cy - yOffset;
                        py[c] = double(h - 1) - topDown;
                        inside = inside && px[c] >= 0 && px[c] < w && py[c] >= 0 && py[c] < h;
                    }
                    if (bits == 24) {
                        std::uint8_t* p = out + size_t(j) * 3;
                        if (!inside) p[0] = p[1] = p[2] = 0;
                        else
                            SampleBicubicPerChannel24(bits24, stride24, w, h, px[1], py[1], px[0], py[0], px[2], py[2],
                                                      p, kSampleClamp, 0);
                    } else {
                        std::uint16_t* p = reinterpret_cast<std::uint16_t*>(out) + size_t(j) * 4;
                        if (!inside) {
                            // Black, with the alpha the picture has there.
                            p[0] = p[1] = p[2] = 0;
                            p[3] = rows64[size_t(memRow)][size_t(j) * 4 + 3];
                        } else
                            SampleBicubicPerChannel64(rows64.data(), w, h, px[1], py[1], px[0], py[0], px[2], py[2],
                                                      p, kSampleClamp, 0);
                    }
                }
            }
            const long long n = done.fetch_add(1) + 1;
            if (block.IsFirst() && memRow % 100 == 0 && params.ProgressCallback &&
                !params.ProgressCallback(params.ProgressUserData, int(n), h))
                cancelled.store(1);
        }
    });
    return cancelled.load() ? 0 : 1;
}

CDNGLensCorrection::CDNGLensCorrection() {
    m_formats = {kDIB_BGR24, kDIB_RGBA64};
    m_alphaPolicy = 1;
}

CDIBPtr CDNGLensCorrection::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CDNGLensCorrectionParams*>(&baseParams);
    if (!params || !source) return {};
    const auto started = std::chrono::steady_clock::now();
    auto factory = GetDIBFactory();
    if (!factory) return {};
    if (params->Warp.IsNOPAll()) return factory->CloneDIB(source);
    CDIBPtr out = params->Destination;
    if (!out) {
        out = factory->GetDIB(source->GetWidth(), source->GetHeight(), source->GetBitCount(),
                              source->GetPaletteSize(), source->GetPalette());
        if (!out) return {};
    }
    SetCurrentSource(source);
    const int ok = RunRectilinearWarp(out, source, *params);
    ReleaseSource();
    sys::DebugOut("CDNGLensCorrection: %5d ms\n",
                  int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                          .count()));
    return ok ? out : CDIBPtr{};
}

void CalcLensCorrectionSourceRect(const RECT& d, RECT* source, const CDNGLensCorrectionParams& params) {
    if (!source) return;
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    const int W = params.ReferenceWidth ? params.ReferenceWidth : dw;
    const int H = params.ReferenceHeight ? params.ReferenceHeight : dh;
    const double cx = double(int(double(W) * params.Warp.fCenter.h));
    const double cy = double(int(double(H) * params.Warp.fCenter.v));
    const double mx = std::max(std::fabs(W - cx), std::fabs(cx)), my = std::max(std::fabs(H - cy), std::fabs(cy));
    const double R = std::sqrt(mx * mx + my * my);
    RECT r = d;
    if (R > 0 && params.Warp.IsValid()) {
        const int stepY = std::max(1, dh / 2), stepX = std::max(1, dw / 2);
        for (int gy = 0; gy < 3; ++gy) {
            const long long y = (long long)d.top + (long long)gy * stepY;
            if (y > d.bottom) break;
            for (int gx = 0; gx < 3; ++gx) {
                const long long x = (long long)d.left + (long long)gx * stepX;
                if (x > d.right) break;
                const double nx = (double(x) - cx) / R, ny = (double(y) - cy) / R;
                const double r2 = std::min(nx * nx + ny * ny, 1.0);
                const double k = params.Warp.EvaluateRatio(0, r2);
                const double sx = std::clamp(k * nx * R + cx, -1.0e9, 1.0e9);
                const double sy = std::clamp(k * ny * R + cy, -1.0e9, 1.0e9);
                r.left = std::min(r.left, int(sx));
                r.right = std::max(r.right, int(sx));
                r.top = std::min(r.top, int(sy));
                r.bottom = std::max(r.bottom, int(sy));
            }
        }
    }
    r.left = std::max(0, r.left - 5);
    r.top = std::max(0, r.top - 5);
    r.right = std::min(W, r.right + 5);
    r.bottom = std::min(H, r.bottom + 5);
    *source = r;
}
