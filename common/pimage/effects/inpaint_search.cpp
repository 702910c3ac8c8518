// The patch search of the inpainting core.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>
#include <vector>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/effects/inpaint_core.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/edges/sobel.h"
#include "common/pimage/filters/edges/threshold.h"
#include "platform/par/par.h"

namespace {

constexpr float kNoMatch = FLT_MAX;

// ln(1 + d2 / 900) for every squared distance of two B, G, R pixels.
const std::vector<float>& LogDistanceTable() {
    static const std::vector<float> table = [] {
        std::vector<float> t(3 * 255 * 255 + 1);
        for (size_t d2 = 0; d2 < t.size(); ++d2) t[d2] = std::log(static_cast<float>(d2) / 900.0f + 1.0f);
        return t;
    }();
    return table;
}

inline float LogDistance30(const std::uint8_t* a, const std::uint8_t* b) {
    const int d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    return LogDistanceTable()[static_cast<size_t>(d0 * d0 + d1 * d1 + d2 * d2)];
}

int Bytes(const CDIBPtr& img) { return img->GetBitCount() / 8; }

CDIBPtr Blur(const CDIBPtr& image, float radius) {
    CGaussianBlur blur;
    CGaussianBlurParams p;
    p.Radius = radius;
    return blur.Apply(image, p);
}

void AtomicMin(std::atomic<int>& a, int v) {
    int cur = a.load();
    while (v < cur && !a.compare_exchange_weak(cur, v)) {
    }
}
void AtomicMax(std::atomic<int>& a, int v) {
    int cur = a.load();
    while (v > cur && !a.compare_exchange_weak(cur, v)) {
    }
}

bool SameSize(const CDIBPtr& a, const CDIBPtr& b) {
    return !a.IsEmpty() && !b.IsEmpty() && a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight();
}

// The B, G, R bytes of pixel x of a row of 24, 32 or 64-bit pixels (the
// high bytes of 16-bit channels stored R, G, B).
inline void ReadBGR(const CDIBPtr& img, const std::uint8_t* row, int x, std::uint8_t out[3]) {
    switch (img->GetBitCount()) {
        case 64: {
            const std::uint8_t* p = row + 8 * x;
            out[0] = p[5], out[1] = p[3], out[2] = p[1];
            break;
        }
        case 32: out[0] = row[4 * x], out[1] = row[4 * x + 1], out[2] = row[4 * x + 2]; break;
        default: out[0] = row[3 * x], out[1] = row[3 * x + 1], out[2] = row[3 * x + 2]; break;
    }
}

}  // namespace

bool MeanKnownColour(const CDIBPtr& TP, const CDIBPtr& TM, std::uint8_t bgr[3]) {
    bgr[0] = bgr[1] = bgr[2] = 0;
    if (!SameSize(TP, TM) || TM->GetPixelFormat() != kDIB_Gray8) return false;
    std::uint64_t sum[3] = {0, 0, 0}, n = 0;
    for (int y = 0; y < TP->GetHeight(); ++y) {
        const std::uint8_t* p = TP->GetScanLine(y);
        const std::uint8_t* m = TM->GetScanLine(y);
        for (int x = 0; x < TP->GetWidth(); ++x) {
            if (m[x]) continue;
            std::uint8_t c[3];
            ReadBGR(TP, p, x, c);
            sum[0] += c[0], sum[1] += c[1], sum[2] += c[2], ++n;
        }
    }
    if (n == 0) return false;
    for (int c = 0; c < 3; ++c) bgr[c] = static_cast<std::uint8_t>(sum[c] / n);
    return true;
}

void RemoveHoleEdges(const CDIBPtr& TE, const CDIBPtr& ME) {
    if (!SameSize(TE, ME) || ME->GetPixelFormat() != kDIB_Gray8) return;
    const int bytes = Bytes(TE);
    if (bytes != 3 && bytes != 4 && bytes != 8) return;
    const int colourBytes = bytes == 8 ? 6 : 3;
    for (int y = 0; y < TE->GetHeight(); ++y) {
        std::uint8_t* t = TE->GetScanLine(y);
        const std::uint8_t* m = ME->GetScanLine(y);
        for (int x = 0; x < TE->GetWidth(); ++x)
            if (m[x] > 1) std::fill_n(t + static_cast<size_t>(x) * bytes, colourBytes, std::uint8_t{0});
    }
}

CDIBPtr BuildMatchWeights(const CDIBPtr& WB, const CDIBPtr& TE) {
    if (!SameSize(WB, TE) || WB->GetPixelFormat() != kDIB_Gray8) return {};
    const int bytes = Bytes(TE);
    for (int y = 0; y < WB->GetHeight(); ++y) {
        std::uint8_t* w = WB->GetScanLine(y);
        const std::uint8_t* t = TE->GetScanLine(y);
        for (int x = 0; x < WB->GetWidth(); ++x) {
            const int d = w[x];
            int e;
            if (bytes == 8) e = reinterpret_cast<const std::uint16_t*>(t)[4 * x + 2];  // the third channel
            else e = t[static_cast<size_t>(x) * bytes];
            w[x] = static_cast<std::uint8_t>(d <= 10 ? 0 : std::min(255, 3 * e + d / 2));
        }
    }
    return WB;
}

float PatchDistance(InpaintStats& stats, const CDIBPtr& TP, const CDIBPtr& CP, const CDIBPtr& TM, const CDIBPtr& CM,
                    const CDIBPtr& WB, float threshold) {
    const int w = std::min({TP->GetWidth(), CP->GetWidth(), TM->GetWidth(), CM->GetWidth(), WB->GetWidth()});
    const int h = std::min({TP->GetHeight(), CP->GetHeight(), TM->GetHeight(), CM->GetHeight(), WB->GetHeight()});
    float err = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* tp = TP->GetScanLine(y);
        const std::uint8_t* cp = CP->GetScanLine(y);
        const std::uint8_t* tm = TM->GetScanLine(y);
        const std::uint8_t* cm = CM->GetScanLine(y);
        const std::uint8_t* wb = WB->GetScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (cm[x]) {
                ++stats.selectionAborts;
                return kNoMatch;
            }
            if (tm[x] == 0 && wb[x] > 15) err += LogDistance30(tp + 3 * x, cp + 3 * x) * static_cast<float>(wb[x]) / 96.0f;
        }
        if (err > threshold) {
            ++stats.thresholdAborts;
            return kNoMatch;
        }
    }
    return err;
}

float GetKnownUnknownDiffError(const CDIBPtr& CP, const CDIBPtr& TP, const CDIBPtr& TM, float base) {
    std::uint64_t hole[3] = {0, 0, 0}, known[3] = {0, 0, 0}, k = 0, j = 0;
    const int w = std::min({CP->GetWidth(), TP->GetWidth(), TM->GetWidth()});
    const int h = std::min({CP->GetHeight(), TP->GetHeight(), TM->GetHeight()});
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* cp = CP->GetScanLine(y);
        const std::uint8_t* tp = TP->GetScanLine(y);
        const std::uint8_t* tm = TM->GetScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (tm[x]) {
                for (int c = 0; c < 3; ++c) hole[c] += cp[3 * x + c];
                ++k;
            } else {
                for (int c = 0; c < 3; ++c) known[c] += tp[3 * x + c];
                ++j;
            }
        }
    }
    if (j == 0 || k == 0) return 0;
    std::uint8_t a[3], b[3];
    for (int c = 0; c < 3; ++c) {
        a[c] = static_cast<std::uint8_t>(known[c] / j);
        b[c] = static_cast<std::uint8_t>(hole[c] / k);
    }
    const float q = static_cast<float>(std::min(j, k)) / static_cast<float>(std::max(j, k));
    return q * LogDistance30(a, b) * base;
}

InpaintPatch FindBestPatch(CInpaintD& filter, const InpaintPatch& T, const CDIBPtr& image, const CDIBPtr& mask,
                           const CDIBPtr& referenceMask, bool refine, int refineX, int refineY,
                           const InpaintPatch& candidate) {
    InpaintStats& stats = *filter.Stats;
    const int step = refine ? 1 : 15;
    const CDIBPtr TP = CropToPatch(image, T);
    const CDIBPtr TM = CropToPatch(mask, T);
    if (TP.IsEmpty() || TM.IsEmpty()) return InpaintPatch::Empty();
    CSobel sobel;
    CSobelParams sobelParams;
    CDIBPtr TE = ThresholdDIB(sobel.Apply(TP, sobelParams), 128, 0);
    CDIBPtr ME = sobel.Apply(TM, sobelParams);
    if (TE.IsEmpty() || ME.IsEmpty()) return InpaintPatch::Empty();
    RemoveHoleEdges(TE, ME);
    CDIBPtr WB = ConvertDIBToFormat(Blur(ME, 4.0f), kDIB_Gray8);
    TE = Blur(TE, static_cast<float>(0.03 * TE->GetDiagonal()));
    if (WB.IsEmpty() || TE.IsEmpty()) return InpaintPatch::Empty();
    if (WB.Get() == ME.Get()) WB = GetDIBFactory()->CloneDIB(WB);  // weights are written in place
    WB = BuildMatchWeights(WB, TE);
    if (WB.IsEmpty()) return InpaintPatch::Empty();
    std::uint8_t meanKnown[3] = {0, 0, 0};
    bool haveMean = false;
    if (!refine) {
        const int ww = WB->GetWidth(), wh = WB->GetHeight();
        for (int y = 0; y < wh; ++y) {
            std::uint8_t* row = WB->GetScanLine(y);
            if (y == 0 || y == wh - 1) {
                std::fill_n(row, ww, std::uint8_t{50});
            } else {
                row[0] = 50;
                row[ww - 1] = 50;
            }
        }
        haveMean = MeanKnownColour(TP, TM, meanKnown);
    }
    const int W = image->GetWidth(), H = image->GetHeight();
    int firstCol, lastCol, firstRow, lastRow;
    if (refine) {
        firstCol = std::max(refineX - 7, 0), lastCol = std::min(refineX + 7, W - 1);
        firstRow = std::max(refineY - 7, 0), lastRow = std::min(refineY + 7, H - 1);
    } else {
        firstCol = T.x - T.left, lastCol = W + T.x - T.right;
        firstRow = T.y - T.top, lastRow = H + T.y - T.bottom;
    }

    // One comparison at a position; best and carry are the caller's.
    struct Found {
        float error = kNoMatch;
        InpaintPatch patch;
    };
    // One comparison: the distance (the largest float when it aborted) and,
    // when it beat the threshold, the distance with the colour penalty added.
    // False when the candidate's crops do not match the target's.
    auto evaluate = [&](int px, int py, float threshold, float& raw, float& total) -> bool {
        InpaintPatch C = T;
        C.Offset(px - T.x, py - T.y);
        const CDIBPtr CP = CropToPatch(image, C);
        const CDIBPtr CM = CropToPatch(referenceMask, C);
        if (CP.IsEmpty() || !SameSize(CP, TP) || !SameSize(CM, TP)) return false;
        raw = total = PatchDistance(stats, TP, CP, TM, CM, WB, threshold);
        if (raw < threshold) {
            ++stats.knownUnknownRuns;
            total = raw + GetKnownUnknownDiffError(CP, TP, TM, raw);
        }
        return true;
    };
    auto at = [&](int px, int py) {
        InpaintPatch C = T;
        C.Offset(px - T.x, py - T.y);
        C.x = px, C.y = py;
        return C;
    };

    // The remembered candidate is compared first. Each row then keeps its own
    // best error for early exits and its carry, starting from the candidate's,
    // so that the positions compared do not depend on how rows are spread
    // over threads; equal errors go to the later position in scan order.
    Found start;
    if (!candidate.IsEmpty()) {
        const int cx = candidate.CentreX(), cy = candidate.CentreY();
        ++stats.loopsAttempted;
        float raw, total;
        if (evaluate(cx, cy, kNoMatch, raw, total) && raw < kNoMatch) start = {total, at(cx, cy)};
    }
    const int r = std::max(1, step / 2);
    std::vector<Found> rows;
    std::vector<int> rowY;
    for (int y = firstRow; y < lastRow; y += r) rowY.push_back(y);
    rows.resize(rowY.size());
    const CDIBPtr& thumb = filter.Thumbnail;
    const int thumbH = thumb.IsEmpty() ? 0 : thumb->GetHeight();
    par::For(static_cast<long long>(rowY.size()), 1, [&](par::BlockContext& block) {
        for (long long i = block.begin(); i < block.end(); ++i) {
            const int y = rowY[static_cast<size_t>(i)];
            Found best = start;
            int c = 0;
            for (int x = firstCol; x < lastCol;) {
                ++stats.loopsAttempted;
                const int xe = refine ? x : x + c;
                if (xe >= firstCol && xe < lastCol) {
                    bool rejected = false;
                    if (!refine && haveMean) {
                        std::uint8_t px[3] = {0, 0, 0};
                        if (!thumb.IsEmpty()) thumb->GetPixel(px, xe / 30, thumbH - y / 30);
                        if (ColorDistance(meanKnown, px, 30.0f) > 4.0f) {
                            ++stats.thumbnailAborts;
                            rejected = true;
                        }
                    }
                    float raw, total;
                    if (!rejected && evaluate(xe, y, best.error, raw, total)) {
                        if (raw < best.error) {
                            if (total <= best.error) {
                                best = {total, at(xe, y)};
                                c = -static_cast<int>(step * 0.5);
                            }
                        } else if (raw != kNoMatch) {
                            c = 0;
                        } else {
                            c = step;
                        }
                    }
                }
                x = xe + step;
            }
            rows[static_cast<size_t>(i)] = best;
        }
    });
    Found best = start;
    for (const Found& f : rows)
        if (f.error < kNoMatch && f.error <= best.error) best = f;
    if (best.error < kNoMatch) {
        AtomicMin(stats.lowestAccepted, static_cast<int>(best.error));
        AtomicMax(stats.highestAccepted, static_cast<int>(best.error));
    }
    if (best.error >= kNoMatch) return InpaintPatch::Empty();
    if (!refine && best.patch.Differs(candidate))
        return FindBestPatch(filter, T, image, mask, referenceMask, true, best.patch.x, best.patch.y,
                             InpaintPatch{0, 0, 0, 0, 0, 0});
    return best.patch;
}
