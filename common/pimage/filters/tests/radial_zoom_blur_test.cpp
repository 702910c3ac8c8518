// Spin and zoom blurs: ring walks, windows with wrap and gaps, checked
// against a plain sample-by-sample reading of the rules.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

#include "common/pimage/filters/blur/radial_zoom_blur.h"
#include "common/pimage/filters/tests/test_images.h"
#include "platform/par/par.h"

namespace {

CDIBPtr Noise(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    return ft::Make(w, h, 24, [&](int, int, int) { return rng() & 255u; });
}

// The spin blur one sample at a time: every window walked out in full.
CDIBPtr RadialReference(const CDIBPtr& src, const CRadialBlurParams& p) {
    CDIBPtr out = GetDIBFactory()->CloneDIB(src);
    const int w = src->GetWidth(), h = src->GetHeight();
    const int cx = static_cast<int>(p.HorizontalPos * 0.001 * w), cy = static_cast<int>(p.VerticalPos * 0.001 * h);
    int far = 0;
    for (int c = 0; c < 4; ++c) {
        const int X = c >= 2 ? w : 0, Y = c == 1 || c == 2 ? h : 0;
        far = std::max(far, static_cast<int>(std::sqrt(double((X - cx) * (X - cx) + (Y - cy) * (Y - cy)))));
    }
    const int R = 2 + far;
    for (int parity = 0; parity < 2; ++parity)
        for (int r = parity; r < R; r += 2) {
            std::vector<RingPoint> pts;
            WalkRing(cx, cy, r, w, h, 1 << 30, pts);
            const int n = static_cast<int>(pts.size());
            if (!n) continue;
            const int m = std::min(n, static_cast<int>(std::trunc(r * p.Angle * 0.0174532925)) + 1);
            std::vector<std::array<unsigned, 3>> means(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k) {
                unsigned sum[3] = {0, 0, 0}, count = 0;
                for (int j = 0; j < m; ++j) {
                    const int i = ((p.Clockwise ? k + j : k - j) % n + n) % n;
                    for (int c = 0; c < 3; ++c) sum[c] += ft::Get(src, pts[size_t(i)].x, pts[size_t(i)].y, c);
                    ++count;
                    if (pts[size_t(i)].gapBefore) break;
                }
                for (int c = 0; c < 3; ++c) means[size_t(k)][size_t(c)] = sum[c] / count;
            }
            for (int k = 0; k < n; ++k)
                for (int c = 0; c < 3; ++c) ft::Set(out, pts[size_t(k)].x, pts[size_t(k)].y, c, means[size_t(k)][size_t(c)]);
        }
    return out;
}

// The zoom blur one sample at a time.
CDIBPtr ZoomReference(const CDIBPtr& src, const CZoomBlurParams& p) {
    CDIBPtr out = GetDIBFactory()->CloneDIB(src);
    const int w = src->GetWidth(), h = src->GetHeight();
    const int cx = static_cast<int>(p.HorizontalPos * 0.001f * w), cy = static_cast<int>(p.VerticalPos * 0.001f * h);
    const double d = std::sqrt(double(w * w + h * h));
    const int m = std::max(1, static_cast<int>(static_cast<float>(p.Intensity) * 0.001f * d * 0.2));
    auto ray = [&](int X, int Y) {
        const double th = std::atan2(double(Y - cy), double(X - cx));
        std::vector<std::array<int, 2>> pts;
        for (double D = std::hypot(double(X - cx), double(Y - cy)); D > 0; D -= 1) {
            const int x = static_cast<int>(std::cos(th) * D) + cx, y = static_cast<int>(std::sin(th) * D) + cy;
            if (x >= 0 && y >= 0 && x < w && y < h) pts.push_back({x, y});
        }
        const int n = static_cast<int>(pts.size());
        for (int i = 0; i < n; ++i) {
            unsigned sum[3] = {0, 0, 0}, count = 0;
            for (int j = 0; j < m; ++j) {
                const int k = p.ZoomIn ? i - j : i + j;
                if (k < 0 || k >= n) break;
                for (int c = 0; c < 3; ++c) sum[c] += ft::Get(src, pts[size_t(k)][0], pts[size_t(k)][1], c);
                ++count;
            }
            for (int c = 0; c < 3; ++c) ft::Set(out, pts[size_t(i)][0], pts[size_t(i)][1], c, sum[c] / count);
        }
    };
    for (int y = 0; y <= h; ++y) ray(0, y);
    for (int x = 0; x <= w; ++x) ray(x, h);
    for (int y = 0; y <= h; ++y) ray(w, y);
    for (int x = 0; x <= w; ++x) ray(x, 0);
    return out;
}

TEST(RadialBlur, RingWalks) {
    std::vector<RingPoint> pts;
    WalkRing(5, 5, 0, 11, 11, 100, pts);
    ASSERT_EQ(pts.size(), 5u);  // pi / 2 steps up to and including 2 pi
    for (const auto& p : pts) EXPECT_TRUE(p.x == 5 && p.y == 5 && !p.gapBefore);
    WalkRing(5, 5, 1, 11, 11, 100, pts);
    EXPECT_EQ(pts.size(), 17u);
    // A centre on the left edge: the points left of it are missing, and the
    // first point after them carries the gap.
    WalkRing(0, 5, 3, 11, 11, 1000, pts);
    int gaps = 0;
    for (const auto& p : pts) gaps += p.gapBefore;
    EXPECT_EQ(gaps, 1);
    WalkRing(5, 5, 4, 11, 11, 7, pts);
    EXPECT_EQ(pts.size(), 7u);  // capacity
}

TEST(RadialBlur, MatchesSampleBySampleReading) {
    struct Case {
        int hp, vp, angle, clockwise;
    };
    const Case cases[] = {
        {500, 500, 0, 1},   {500, 500, 20, 1}, {500, 500, 20, 0}, {0, 0, 45, 1},
        {900, 300, 90, 0},  {-400, 500, 30, 1}, {500, 1500, 60, 0}, {500, 500, 720, 1},
    };
    const CDIBPtr src = Noise(23, 17, 2);
    par::SetMaxThreads(4);
    for (const Case& c : cases) {
        CRadialBlur f;
        CRadialBlurParams p;
        p.HorizontalPos = c.hp, p.VerticalPos = c.vp, p.Angle = c.angle, p.Clockwise = c.clockwise;
        CDIBPtr out = f.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_TRUE(ft::SamePixels(out, RadialReference(src, p))) << c.hp << " " << c.vp << " " << c.angle;
        if (c.angle == 0) {
            EXPECT_TRUE(ft::SamePixels(out, src));
        }
    }
    par::SetMaxThreads(0);
}

TEST(ZoomBlur, MatchesSampleBySampleReading) {
    struct Case {
        int hp, vp, intensity, zoomIn;
    };
    const Case cases[] = {
        {500, 500, 1, 1}, {500, 500, 500, 1}, {500, 500, 500, 0}, {100, 800, 900, 1}, {-300, 1200, 300, 0},
    };
    const CDIBPtr src = Noise(19, 13, 4);
    for (const Case& c : cases) {
        CZoomBlur f;
        CZoomBlurParams p;
        p.HorizontalPos = c.hp, p.VerticalPos = c.vp, p.Intensity = c.intensity, p.ZoomIn = c.zoomIn;
        CDIBPtr out = f.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_TRUE(ft::SamePixels(out, ZoomReference(src, p))) << c.hp << " " << c.intensity << " " << c.zoomIn;
        if (c.intensity == 1) {
            EXPECT_TRUE(ft::SamePixels(out, src));
        }
    }
}

TEST(RadialZoomBlur, ExtremesRefusalsAndCancel) {
    const CDIBPtr src = Noise(30, 20, 6);
    CRadialBlur radial;
    CRadialBlurParams rp;
    rp.HorizontalPos = INT_MAX, rp.VerticalPos = INT_MIN, rp.Angle = INT_MAX;
    EXPECT_FALSE(radial.Apply(src, rp).IsEmpty());
    CZoomBlur zoom;
    CZoomBlurParams zp;
    zp.HorizontalPos = INT_MIN, zp.VerticalPos = INT_MAX, zp.Intensity = INT_MAX;
    EXPECT_FALSE(zoom.Apply(src, zp).IsEmpty());
    zp = {};
    zp.Intensity = INT_MIN;  // a window of one sample
    EXPECT_TRUE(ft::SamePixels(zoom.Apply(src, zp), src));

    CRadialBlurParams grey;
    grey.ConversionAllowed = 0;
    EXPECT_TRUE(radial.Apply(ft::MakeConst(9, 9, 8, 3), grey).IsEmpty());

    ft::ProgressLog log;
    log.cancelAfter = 1;
    CZoomBlurParams cz;
    cz.ProgressCallback = &ft::ProgressLog::Callback, cz.ProgressUserData = &log;
    EXPECT_TRUE(zoom.Apply(src, cz).IsEmpty());
    EXPECT_EQ(log.positions.size(), 2u);
    ft::ProgressLog ringLog;
    ringLog.cancelAfter = 0;
    CRadialBlurParams cr;
    cr.ThreadsAllowed = 0;
    cr.ProgressCallback = &ft::ProgressLog::Callback, cr.ProgressUserData = &ringLog;
    EXPECT_TRUE(radial.Apply(src, cr).IsEmpty());
}

}  // namespace
