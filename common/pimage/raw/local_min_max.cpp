#include "common/pimage/raw/local_min_max.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib.h"
#include "platform/par/par.h"
#include "platform/system/profile.h"
#include "platform/system/sync.h"
#include "platform/system/thread.h"

namespace {

using Clock = std::chrono::steady_clock;

int Tuning(const char* section, const char* key, int defaultValue) {
    return sys::GetTuningInt(section, key, defaultValue);
}

// T[i] = min(255, (i + c + 1) / w) for a window of w = 2c + 1.
std::vector<std::uint8_t> DivisionTable(int c) {
    const int w = 2 * c + 1;
    std::vector<std::uint8_t> t(static_cast<std::size_t>(w) * 256);
    for (int i = 0; i < w * 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::min(255, (i + c + 1) / w));
    return t;
}

// A window of the full width takes the table; a clipped one sum / count.
inline std::uint8_t WindowMean(int sum, int count, int w, const std::vector<std::uint8_t>& table) {
    return count == w ? table[static_cast<std::size_t>(sum)] : static_cast<std::uint8_t>(sum / count);
}

void BoxMeanRow(const std::uint8_t* src, std::uint8_t* dst, int width, int c, const std::vector<std::uint8_t>& table) {
    const int w = 2 * c + 1;
    int sum = 0;
    for (int x = 0; x <= std::min(c, width - 1); ++x) sum += src[x];
    for (int x = 0; x < width; ++x) {
        const int lo = std::max(0, x - c), hi = std::min(width - 1, x + c);
        dst[x] = WindowMean(sum, hi - lo + 1, w, table);
        if (x + c + 1 < width) sum += src[x + c + 1];
        if (x - c >= 0) sum -= src[x - c];
    }
}

// The box mean of radius c over the whole image: rows in parallel into
// `rowMeans`, then columns into `out`.
bool BoxMean(const LocalFilterHeader& h, const std::uint8_t* src, std::vector<std::uint8_t>& rowMeans,
             std::vector<std::uint8_t>& out, int c) {
    const int stride = LocalFilterStride(h.Width);
    const auto table = DivisionTable(c);
    rowMeans.resize(static_cast<std::size_t>(stride) * h.Height);
    out.resize(rowMeans.size());
    par::ForRows(h.Height, [&](long long y, par::BlockContext&) {
        BoxMeanRow(src + y * stride, rowMeans.data() + y * stride, h.Width, c, table);
    });
    const int w = 2 * c + 1;
    par::ForRows(h.Width, [&](long long x, par::BlockContext&) {
        int sum = 0;
        for (int y = 0; y <= std::min(c, h.Height - 1); ++y) sum += rowMeans[static_cast<std::size_t>(y) * stride + x];
        for (int y = 0; y < h.Height; ++y) {
            const int lo = std::max(0, y - c), hi = std::min(h.Height - 1, y + c);
            out[static_cast<std::size_t>(y) * stride + x] = WindowMean(sum, hi - lo + 1, w, table);
            if (y + c + 1 < h.Height) sum += rowMeans[static_cast<std::size_t>(y + c + 1) * stride + x];
            if (y - c >= 0) sum -= rowMeans[static_cast<std::size_t>(y - c) * stride + x];
        }
    });
    return true;
}

inline int Med3(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Row loops that report through a progress call from the calling thread,
// at most every 30 ms; a zero answer stops every block.
template <class Body>
bool RowLoop(int rows, LocalFilterProgressCall call, LocalFilterProgress* progress, Body body) {
    par::ProgressCtl ctl;
    std::atomic<int> done{0};
    Clock::time_point last = Clock::now();
    par::For(rows, 0, [&](par::BlockContext& block) {
        for (long long y = block.begin(); y < block.end(); ++y) {
            if (!block.Continue()) return;
            body(static_cast<int>(y));
            const int n = ++done;
            if (block.IsFirst() && call && Clock::now() - last > std::chrono::milliseconds(30)) {
                last = Clock::now();
                if (!call(progress, n, rows)) block.Cancel();
            }
        }
    }, &ctl);
    return ctl.ShouldContinue();
}

void CopyImage(const LocalFilterHeader& h, const std::uint8_t* from, std::uint8_t* to) {
    std::memcpy(to, from, static_cast<std::size_t>(LocalFilterStride(h.Width)) * h.Height);
}

// Filters `from` into `to` with one step of the cascade.
bool FilterStep(const LocalFilterHeader& h, const std::uint8_t* from, std::uint8_t* to, int size, int method,
                LocalFilterProgressCall call, LocalFilterProgress* progress) {
    return method == 0 ? MultistageMedianLocalFilter(h, from, to, size, call, progress)
                       : RangeWeightedLocalFilter(h, from, to, size, method, call, progress);
}

}  // namespace

int ReportLocalFilterProgress(LocalFilterProgress* p, int row, int rows) {
    if (!p) return 1;
    if (p->Cancelled) return 0;
    if (!p->Callback) return 1;
    const float share = (static_cast<float>(row) / static_cast<float>(std::max(rows, 1)) + p->StepsDone) /
                        static_cast<float>(std::max(p->StepsTotal, 1));
    const int percent = static_cast<int>(std::roundf((share * (p->RangeEnd - p->RangeStart) + p->RangeStart) * 100));
    if (!p->Callback(p->UserData, percent, 100)) {
        p->Cancelled = 1;
        return 0;
    }
    return 1;
}

int SignalLocalFilterProgress(LocalFilterProgress* p, int row, int rows) {
    if (!p) return 1;
    if (p->Cancelled) return 0;
    p->Fraction = (static_cast<double>(row) / std::max(rows, 1) + p->StepsDone) / std::max(p->StepsTotal, 1);
    if (p->Event) sys::SetEvent(p->Event);
    return 1;
}

std::vector<int> LocalFilterRadii(int r0, int method) {
    int L = 2, M = 10;
    if (method != 0) {
        L = Tuning("LocalLevels", "IterDivFac", 5);
        M = Tuning("LocalLevels", "IterMinRad", 1);
    }
    // A divisor below 2 would never shrink the radius.
    L = std::max(L, 2);
    std::vector<int> radii{r0};
    int r = r0;
    while (radii.size() < 32) {
        r = (r + 1) / L;
        if (r < M || r == radii.back()) break;
        radii.push_back(r);
    }
    return radii;
}

bool MultistageMedianLocalFilter(const LocalFilterHeader& h, const std::uint8_t* src, std::uint8_t* dst, int s,
                                 LocalFilterProgressCall call, LocalFilterProgress* progress) {
    if (h.BitCount != 8 || h.Width < 1 || h.Height < 1) return false;
    const int c = s / 2, D = s - c;
    const int stride = LocalFilterStride(h.Width);
    std::vector<std::uint8_t> rows, M;
    BoxMean(h, src, rows, M, c);
    auto m = [&](int x, int y) { return static_cast<int>(M[static_cast<std::size_t>(y) * stride + x]); };
    for (int y = 0; y < h.Height; ++y) {
        const int yT = std::max(0, y - D), yB = std::min(h.Height - 1, y + D);
        for (int x = 0; x < h.Width; ++x) {
            const int xL = std::max(0, x - D), xR = std::min(h.Width - 1, x + D);
            const int ch = src[static_cast<std::size_t>(y) * stride + x];
            const int d1 = Med3(ch, m(xR, yT), m(xL, yB)), d2 = Med3(ch, m(xL, yT), m(xR, yB));
            const int e = Med3(ch, d1, d2);
            const int h1 = Med3(ch, m(xL, y), m(xR, y)), h2 = Med3(ch, m(x, yT), m(x, yB));
            const int f = Med3(ch, h1, h2);
            dst[static_cast<std::size_t>(y) * stride + x] = static_cast<std::uint8_t>(Med3(ch, e, f));
        }
        if (call && !call(progress, y, h.Height)) return false;
    }
    return true;
}

bool RangeWeightedLocalFilter(const LocalFilterHeader& h, const std::uint8_t* src, std::uint8_t* dst, int s,
                              int method, LocalFilterProgressCall call, LocalFilterProgress* progress) {
    if (h.BitCount != 8 || h.Width < 1 || h.Height < 1) return false;
    const int mFac = std::max(1, Tuning("LocalLevels", "MFac", 2));
    const int dFac = std::max(1, Tuning("LocalLevels", "DFac", 2));
    const int d = s / mFac, r = s - d, n = 2 * r + 1, step = std::max(1, n / dFac);

    // Weights for differences -256..255, 4096 being 1.0.
    std::array<int, 512> weight{};
    int centre = 4096;
    auto W = [&](int delta) -> int& { return weight[static_cast<std::size_t>(delta + 256)]; };
    if (method == 1) {
        const int sigma = Tuning("Sigma", "Sigma", 30);
        for (int k = -256; k < 256; ++k) W(k) = std::abs(k) <= sigma ? 4096 : 0;
        centre = static_cast<int>(Tuning("Sigma", "10CenterWeight", 10) * 409.6);
    } else if (method == 2) {
        const double P = Tuning("GIWO", "100000pow", 100000) / 100000.0;
        const double E = Tuning("GIWO", "100000exp", 600000) / 100000.0;
        const double div = std::max(1, Tuning("GIWO", "DivFac", 120));
        for (int k = -256; k < 256; ++k)
            W(k) = k == 0 ? 4096 : static_cast<int>(4096 * std::pow(std::pow(std::abs(k), P) / div + 1, -E));
        centre = static_cast<int>(Tuning("GIWO", "10CenterWeight", 10) * 409.6);
    } else {
        const double B = Tuning("SMCM", "100000e", 271828) / 100000.0;
        const double T = std::max(1, Tuning("SMCM", "T", 35));
        for (int k = -256; k < 256; ++k) W(k) = static_cast<int>(4096 * std::pow(B, -(k * k) / (T * T)));
        centre = static_cast<int>(Tuning("SMCM", "10CenterWeight", 10) * 409.6);
    }
    const int stride = LocalFilterStride(h.Width);
    std::vector<std::uint8_t> rows, M;
    BoxMean(h, src, rows, M, d);
    if (call && !call(progress, 0, h.Height)) return false;
    if (call && !call(progress, 0, h.Height)) return false;
    return RowLoop(h.Height, call, progress, [&](int y) {
        for (int x = 0; x < h.Width; ++x) {
            const int u = src[static_cast<std::size_t>(y) * stride + x];
            std::int64_t num = static_cast<std::int64_t>(centre) * u, den = centre;
            for (int dy = -r; dy <= r; dy += step) {
                const int yy = std::clamp(y + dy, 0, h.Height - 1);
                for (int dx = -r; dx <= r; dx += step) {
                    const int xx = std::clamp(x + dx, 0, h.Width - 1);
                    const int mv = M[static_cast<std::size_t>(yy) * stride + xx];
                    const int w = W(mv - u);
                    num += static_cast<std::int64_t>(w) * mv;
                    den += w;
                }
            }
            dst[static_cast<std::size_t>(y) * stride + x] =
                static_cast<std::uint8_t>(den > 0 ? std::clamp<std::int64_t>((num + den / 2) / den, 0, 255) : u);
        }
    });
}

int ConvertToGrey8(const CDIBPtr& source, std::vector<std::uint8_t>& out, LocalFilterProgressCall call,
                   LocalFilterProgress* progress) {
    out.clear();
    if (source.IsEmpty()) return 0;
    const int bpp = source->GetBitCount(), w = source->GetWidth(), h = source->GetHeight();
    if (bpp != 16 && bpp != 24 && bpp != 32 && bpp != 64) return 0;
    const int stride = LocalFilterStride(w);
    out.assign(static_cast<std::size_t>(stride) * h, 0);
    if (bpp == 16) {
        for (int y = 0; y < h; ++y) {
            const auto* s = reinterpret_cast<const std::uint16_t*>(source->GetScanLine(y));
            for (int x = 0; x < w; ++x) out[static_cast<std::size_t>(y) * stride + x] = static_cast<std::uint8_t>(s[x] >> 8);
            if (call && !call(progress, y, h)) {
                out.clear();
                return 0;
            }
        }
        return 1;
    }
    // The colour forms go on after a cancel and still succeed.
    RowLoop(h, call, progress, [&](int y) {
        const std::uint8_t* s = source->GetScanLine(y);
        std::uint8_t* o = out.data() + static_cast<std::size_t>(y) * stride;
        if (bpp == 64) {
            const auto* s16 = reinterpret_cast<const std::uint16_t*>(s);
            for (int x = 0; x < w; ++x)
                o[x] = static_cast<std::uint8_t>((299LL * s16[x * 4] + 587LL * s16[x * 4 + 1] + 114LL * s16[x * 4 + 2]) /
                                                 256000);
        } else {
            const int px = bpp / 8;
            for (int x = 0; x < w; ++x)
                o[x] = static_cast<std::uint8_t>(
                    (299 * s[x * px + 2] + 587 * s[x * px + 1] + 114 * s[x * px] + 500) / 1000);
        }
    });
    return 1;
}

int ExtractChannelMinMax(const CDIBPtr& source, std::uint8_t* minOut, std::uint8_t* maxOut,
                         LocalFilterProgressCall call, LocalFilterProgress* progress) {
    if (source.IsEmpty()) return 0;
    const int bpp = source->GetBitCount(), w = source->GetWidth(), h = source->GetHeight();
    if (bpp != 24 && bpp != 32 && bpp != 64) return 0;
    const int stride = LocalFilterStride(w);
    return RowLoop(h, call, progress, [&](int y) {
        const std::uint8_t* s = source->GetScanLine(y);
        for (int x = 0; x < w; ++x) {
            int a, b, c;
            if (bpp == 64) {
                const auto* s16 = reinterpret_cast<const std::uint16_t*>(s) + x * 4;
                a = s16[0];
                b = s16[1];
                c = s16[2];
            } else {
                const std::uint8_t* p = s + x * (bpp / 8);
                a = p[0];
                b = p[1];
                c = p[2];
            }
            int lo = std::min({a, b, c}), hi = std::max({a, b, c});
            if (bpp == 64) {
                lo >>= 8;
                hi >>= 8;
            }
            if (minOut) minOut[static_cast<std::size_t>(y) * stride + x] = static_cast<std::uint8_t>(lo);
            if (maxOut) maxOut[static_cast<std::size_t>(y) * stride + x] = static_cast<std::uint8_t>(hi);
        }
    }) ? 1 : 0;
}

int LocalMinMaxFilter(const CDIBPtr& source, std::uint8_t* out1, std::uint8_t* out2, int radiusA, int radiusB,
                      int channelMode, int method, FilterProgressCallback callback, void* userData, float start,
                      float end) {
    if (source.IsEmpty() || !out1) return 0;
    const int bpp = source->GetBitCount();
    if (bpp >= 24 && channelMode == 1) {
        return LocalMinMaxFilterThreaded(source, out1, out2, radiusA, radiusB, method, callback, userData, start,
                                         end);
    }
    const std::vector<int> listA = LocalFilterRadii(radiusA, method);
    const std::vector<int> listB = radiusB == radiusA ? std::vector<int>{} : LocalFilterRadii(radiusB, method);
    sys::Event event(false);
    LocalFilterProgress progress;
    progress.Event = event.get();
    progress.Callback = callback;
    progress.UserData = userData;
    progress.StepsTotal = static_cast<int>(listA.size() + listB.size());
    progress.RangeStart = start;
    progress.RangeEnd = end;

    const LocalFilterHeader h{source->GetWidth(), source->GetHeight(), 8};
    const int stride = LocalFilterStride(h.Width);
    const std::size_t bytes = static_cast<std::size_t>(stride) * h.Height;
    std::vector<std::uint8_t> working;
    if (bpp >= 24 || bpp == 16) {
        ++progress.StepsTotal;
        int ok;
        if (bpp == 16 || channelMode == 0) {
            ok = ConvertToGrey8(source, working, ReportLocalFilterProgress, &progress);
        } else {
            working.assign(bytes, 0);
            ok = ExtractChannelMinMax(source, nullptr, working.data(), ReportLocalFilterProgress, &progress);
        }
        if (!ok) return 0;
        ++progress.StepsDone;
    } else if (bpp == 8) {
        // The source's own rows, never written.
        working.assign(bytes, 0);
        for (int y = 0; y < h.Height; ++y)
            std::memcpy(working.data() + static_cast<std::size_t>(y) * stride, source->GetScanLine(y),
                        static_cast<std::size_t>(h.Width));
    } else {
        return 0;
    }
    const std::vector<std::uint8_t> original = working;

    // Cascade A: the working source, then out1 and out2 in turn; the result
    // ends in out1.
    std::vector<std::uint8_t> spare;
    std::uint8_t* second = out2;
    if (!second && listA.size() > 1) {
        spare.assign(bytes, 0);
        second = spare.data();
    }
    const std::uint8_t* from = working.data();
    std::uint8_t* to = out1;
    bool ok = true;
    for (std::size_t i = listA.size(); i-- > 0;) {
        ok = FilterStep(h, from, to, listA[i], method, ReportLocalFilterProgress, &progress);
        if (!ok) break;
        ++progress.StepsDone;
        if (i > 0) {
            from = to;
            to = to == out1 ? second : out1;
        }
    }
    if (ok && to != out1) std::memcpy(out1, to, bytes);
    if (!ok) return 0;
    if (!out2) return 1;
    if (listB.empty()) {
        std::memcpy(out2, out1, bytes);
        return 1;
    }
    // Cascade B: from the untouched working source, out2 and the working
    // buffer in turn; the result ends in out2.
    working = original;
    std::vector<std::uint8_t> source2 = original;
    from = source2.data();
    to = out2;
    for (std::size_t i = listB.size(); i-- > 0;) {
        ok = FilterStep(h, from, to, listB[i], method, ReportLocalFilterProgress, &progress);
        if (!ok) break;
        ++progress.StepsDone;
        if (i > 0) {
            from = to;
            to = to == out2 ? working.data() : out2;
        }
    }
    if (ok && to != out2) std::memcpy(out2, to, bytes);
    return ok ? 1 : 0;
}

namespace {

struct LocalFilterThreadParams {
    const LocalFilterHeader* Header;
    std::uint8_t* BufferA;
    std::uint8_t* BufferB;
    const int* Radii;
    int RadiusCount;
    int Method;
    LocalFilterProgress* Progress;
};

sys::DWORD LocalFilterThreadProc(LocalFilterThreadParams& t) {
    std::uint8_t* a = t.BufferA;
    std::uint8_t* b = t.BufferB;
    bool wroteA = false;
    while (t.RadiusCount) {
        --t.RadiusCount;
        if (!FilterStep(*t.Header, a, b, t.Radii[t.RadiusCount], t.Method, SignalLocalFilterProgress, t.Progress))
            break;
        wroteA = b == t.BufferA;
        ++t.Progress->StepsDone;
        if (t.RadiusCount) std::swap(a, b);
    }
    if (wroteA) CopyImage(*t.Header, t.BufferA, t.BufferB);
    return 1;
}

}  // namespace

int LocalMinMaxFilterThreaded(const CDIBPtr& source, std::uint8_t* out1, std::uint8_t* out2, int radiusA,
                              int radiusB, int method, FilterProgressCallback callback, void* userData, float start,
                              float end) {
    if (source.IsEmpty() || source->GetBitCount() < 24 || !out1 || !out2) return 0;
    const std::vector<int> listA = LocalFilterRadii(radiusA, method);
    const std::vector<int> listB = LocalFilterRadii(radiusB, method);
    const LocalFilterHeader h{source->GetWidth(), source->GetHeight(), 8};
    const std::size_t bytes = static_cast<std::size_t>(LocalFilterStride(h.Width)) * h.Height;
    std::vector<std::uint8_t> minImage(bytes), maxImage(bytes);
    {
        LocalFilterProgress first;
        first.Callback = callback;
        first.UserData = userData;
        first.StepsTotal = static_cast<int>(listA.size() + listB.size() + 1);
        first.RangeStart = start;
        first.RangeEnd = end;
        if (!ExtractChannelMinMax(source, minImage.data(), maxImage.data(), ReportLocalFilterProgress, &first))
            return 0;
    }
    sys::Event eventA(false), eventB(false);
    LocalFilterProgress recordA, recordB;
    auto setUp = [&](LocalFilterProgress& r, const sys::Event& e, std::size_t count) {
        r.Event = e.get();
        r.Fraction = 1.0 / static_cast<double>(count + 1);
        r.StepsDone = 1;
        r.StepsTotal = static_cast<int>(count + 1);
        r.RangeStart = start;
        r.RangeEnd = end;
    };
    setUp(recordA, eventA, listA.size());
    setUp(recordB, eventB, listB.size());
    LocalFilterThreadParams pa{&h, minImage.data(), out1, listA.data(), static_cast<int>(listA.size()), method, &recordA};
    LocalFilterThreadParams pb{&h, maxImage.data(), out2, listB.data(), static_cast<int>(listB.size()), method, &recordB};
    sys::Thread threadA([&] { return LocalFilterThreadProc(pa); });
    sys::Thread threadB([&] { return LocalFilterThreadProc(pb); });
    if (!threadA || !threadB) {
        recordA.Cancelled = recordB.Cancelled = 1;
        if (threadA) threadA.Wait();
        if (threadB) threadB.Wait();
        return 0;
    }
    threadA.SetName("IP_LocalMinMax Compute Local Filter");
    threadB.SetName("IP_LocalMinMax Compute Local Filter");
    for (;;) {
        const bool aDone = threadA.Wait(0) == sys::WAIT_OBJECT_0, bDone = threadB.Wait(0) == sys::WAIT_OBJECT_0;
        if (aDone && bDone) break;
        sys::HANDLE handles[4];
        sys::DWORD count = 0;
        handles[count++] = eventA.get();
        handles[count++] = eventB.get();
        if (!aDone) handles[count++] = threadA.handle();
        if (!bDone) handles[count++] = threadB.handle();
        sys::WaitForMultipleObjects(count, handles, false, sys::INFINITE);
        if (callback) {
            const double share = (recordA.Fraction + recordB.Fraction) * 0.5;
            const int percent = static_cast<int>(std::trunc((share * (end - start) + start) * 100 + 0.5));
            if (!callback(userData, percent, 100)) recordA.Cancelled = recordB.Cancelled = 1;
        }
    }
    return threadA.ExitCode() && threadB.ExitCode() && !recordA.Cancelled && !recordB.Cancelled ? 1 : 0;
}
