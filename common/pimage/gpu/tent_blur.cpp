#include "common/pimage/gpu/tent_blur.h"

#include <cstdlib>
#include <vector>

namespace {

// One line of n samples (step apart) blurred into out: for each position the
// weighted sum over the taps inside the line, divided by their weights. The
// squared tent is quadratic on each side, so prefix sums of s, k s and k^2 s
// give every window in constant time, exactly.
template <class T>
void BlurLine(const T* in, std::ptrdiff_t inStep, T* out, std::ptrdiff_t outStep, int n, int a,
              std::vector<long long>& p0, std::vector<long long>& p1, std::vector<long long>& p2) {
    p0.assign(size_t(n) + 1, 0);
    p1.assign(size_t(n) + 1, 0);
    p2.assign(size_t(n) + 1, 0);
    for (int k = 0; k < n; ++k) {
        const long long s = in[k * inStep];
        p0[size_t(k) + 1] = p0[size_t(k)] + s;
        p1[size_t(k) + 1] = p1[size_t(k)] + s * k;
        p2[size_t(k) + 1] = p2[size_t(k)] + s * k * k;
    }
    // Sums of 1, k and k^2 over [lo, hi].
    auto count = [](long long lo, long long hi) { return hi - lo + 1; };
    auto sumK = [](long long lo, long long hi) { return (hi * (hi + 1) - (lo - 1) * lo) / 2; };
    auto sumK2 = [](long long lo, long long hi) {
        auto f = [](long long m) { return m * (m + 1) * (2 * m + 1) / 6; };
        return f(hi) - (lo > 0 ? f(lo - 1) : 0);
    };
    for (int x = 0; x < n; ++x) {
        // Left taps k in [x - a, x] weigh (c + k)^2, c = a + 1 - x; right taps
        // k in [x + 1, x + a] weigh (e - k)^2, e = a + 1 + x.
        const long long lo = x - a < 0 ? 0 : x - a, hi = x + a >= n ? n - 1 : x + a;
        const long long c = (long long)a + 1 - x, e = (long long)a + 1 + x;
        long long sum = 0, weight = 0;
        {
            const long long l = lo, r = x;
            const long long s0 = p0[size_t(r) + 1] - p0[size_t(l)], s1 = p1[size_t(r) + 1] - p1[size_t(l)],
                            s2 = p2[size_t(r) + 1] - p2[size_t(l)];
            sum += c * c * s0 + 2 * c * s1 + s2;
            weight += c * c * count(l, r) + 2 * c * sumK(l, r) + sumK2(l, r);
        }
        if (hi > x) {
            const long long l = x + 1, r = hi;
            const long long s0 = p0[size_t(r) + 1] - p0[size_t(l)], s1 = p1[size_t(r) + 1] - p1[size_t(l)],
                            s2 = p2[size_t(r) + 1] - p2[size_t(l)];
            sum += e * e * s0 - 2 * e * s1 + s2;
            weight += e * e * count(l, r) - 2 * e * sumK(l, r) + sumK2(l, r);
        }
        out[x * outStep] = T(sum / weight);
    }
}

template <class T>
int Blur(const BITMAPINFOHEADER* h, const std::uint8_t* src, std::uint8_t* dst, int a, ProgressProc progress,
         void* user, double start, double end) {
    const int w = h->biWidth, ht = std::abs(h->biHeight), bits = h->biBitCount;
    const int pixelSize = bits / 8;
    const int samples = pixelSize / int(sizeof(T));
    const int channels = bits == 64 ? 3 : samples;
    const std::ptrdiff_t stride = ((std::ptrdiff_t(w) * bits + 31) / 32) * 4;
    std::vector<T> buffer(size_t(w) * size_t(ht) * size_t(samples));
    std::vector<long long> p0, p1, p2;
    auto report = [&](double done) {
        return !progress || progress(user, unsigned((done / (2.0 * ht) * (end - start) + start) * 100), 100);
    };
    // Along the rows into the buffer.
    for (int y = 0; y < ht; ++y) {
        const T* row = reinterpret_cast<const T*>(src + y * stride);
        T* b = buffer.data() + size_t(y) * size_t(w) * size_t(samples);
        for (int c = 0; c < channels; ++c) BlurLine(row + c, samples, b + c, samples, w, a, p0, p1, p2);
        if (!report(y)) return 0;
    }
    // Down the columns into the destination, a row at a time: each column
    // keeps the sums of s, k s and k^2 s of its left window [y - a, y] and
    // right window [y + 1, y + a], moved along by one tap per row.
    const size_t lanes = size_t(w) * size_t(samples);
    std::vector<long long> left(lanes * 3, 0), right(lanes * 3, 0);
    auto sample = [&](long long k, size_t lane) { return (long long)buffer[size_t(k) * lanes + lane]; };
    auto add = [&](std::vector<long long>& sums, size_t lane, long long k, long long sign) {
        const long long s = sample(k, lane) * sign;
        sums[lane * 3] += s;
        sums[lane * 3 + 1] += s * k;
        sums[lane * 3 + 2] += s * k * k;
    };
    auto sumK = [](long long lo, long long hi) { return (hi * (hi + 1) - (lo - 1) * lo) / 2; };
    auto sumK2 = [](long long lo, long long hi) {
        auto f = [](long long m) { return m * (m + 1) * (2 * m + 1) / 6; };
        return f(hi) - (lo > 0 ? f(lo - 1) : 0);
    };
    for (size_t lane = 0; lane < lanes; ++lane) {
        if (int(lane % size_t(samples)) >= channels) continue;
        add(left, lane, 0, 1);
        for (long long k = 1; k <= a && k < ht; ++k) add(right, lane, k, 1);
    }
    for (int y = 0; y < ht; ++y) {
        if (y > 0)
            for (size_t lane = 0; lane < lanes; ++lane) {
                if (int(lane % size_t(samples)) >= channels) continue;
                add(right, lane, y, -1);  // y moves from the right window to the left
                add(left, lane, y, 1);
                if (y - a - 1 >= 0) add(left, lane, y - a - 1, -1);
                if (y + a < ht) add(right, lane, y + a, 1);
            }
        const long long lo = y - a < 0 ? 0 : y - a, hi = y + a >= ht ? ht - 1 : y + a;
        const long long c = (long long)a + 1 - y, e = (long long)a + 1 + y;
        long long weight = c * c * (y - lo + 1) + 2 * c * sumK(lo, y) + sumK2(lo, y);
        if (hi > y) weight += e * e * (hi - y) - 2 * e * sumK(y + 1, hi) + sumK2(y + 1, hi);
        T* row = reinterpret_cast<T*>(dst + y * stride);
        for (size_t lane = 0; lane < lanes; ++lane) {
            if (int(lane % size_t(samples)) >= channels) {
                row[lane] = 0;  // the alpha word of 64-bit pixels
                continue;
            }
            const long long* L = &left[lane * 3];
            const long long* R = &right[lane * 3];
            const long long sum = c * c * L[0] + 2 * c * L[1] + L[2] + e * e * R[0] - 2 * e * R[1] + R[2];
            row[lane] = T(sum / weight);
        }
        if (!report(y + ht)) return 0;
    }
    return 1;
}

}  // namespace

int TentBlur(const BITMAPINFOHEADER* header, const std::uint8_t* source, std::uint8_t* destination, int radius,
             ProgressProc progress, void* userData, double start, double end) {
    if (!header || !source || !destination || radius < 1 || radius > 248 || header->biWidth <= 0) return 0;
    switch (header->biBitCount) {
        case 8:
        case 24: return Blur<std::uint8_t>(header, source, destination, radius, progress, userData, start, end);
        case 16:
        case 64: return Blur<std::uint16_t>(header, source, destination, radius, progress, userData, start, end);
        default: return 0;
    }
}
