#include "common/pimage/imaging/gradient_mask.h"

#include <cmath>

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/framework/progress_bridge.h"
#include "platform/par/par.h"

CDIBPtr CreateEllipticalGradientMask(sys::SIZE image, sys::POINT a, sys::POINT b, double width, int inverted,
                                     int softness, ProgressProc progress, void* userData) {
    auto factory = GetDIBFactory();
    if (!factory || image.cx <= 0 || image.cy <= 0) return {};
    if (a.x == 0) a.x = 1;
    if (b.x == image.cx) b.x = image.cx - 2;
    if (std::fabs(width - image.cy) <= 0.01) width = image.cy - 3;
    CDIBPtr canvas = factory->GetDIB(image.cx, image.cy, 24);
    if (canvas.IsEmpty() || !FillDIB(canvas, inverted ? sys::RGB(0, 0, 0) : sys::RGB(255, 255, 255), 0)) return {};

    // The ellipse in its own frame, centred on M, its length along A-B: the
    // device frame is reached by the rotation about M (rows top-down).
    const sys::POINT m{a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2};
    const double phi = std::atan2(static_cast<double>(a.y - m.y), static_cast<double>(a.x - m.x));
    const double theta = -phi - 1.570796325;
    const float c = static_cast<float>(std::cos(theta)), s = static_cast<float>(std::sin(theta));
    const float dx = static_cast<float>(m.x - m.x * c + m.y * s);
    const float dy = static_cast<float>((image.cy - m.y) - m.y * c - m.x * s);
    const double length = std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
    const int left = m.x - static_cast<int>(width / 2 + 0.5), top = m.y - static_cast<int>(length / 2 + 0.5);
    const int right = left + static_cast<int>(width + 0.5), bottom = top + static_cast<int>(length + 0.5);
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    const std::uint8_t ink = inverted ? 255 : 0;
    if (rx > 0 && ry > 0) {
        const int w = image.cx, h = image.cy;
        par::ForRows(h, [&](long long deviceRow, par::BlockContext&) {
            std::uint8_t* row = canvas->GetScanLine(h - 1 - static_cast<int>(deviceRow));
            for (int x = 0; x < w; ++x) {
                // Back from the device pixel's centre into the ellipse's frame.
                const double u = x + 0.5 - dx, v = static_cast<double>(deviceRow) + 0.5 - dy;
                const double lx = c * u + s * v, ly = -s * u + c * v;
                const double ex = (lx - cx) / rx, ey = (ly - cy) / ry;
                if (ex * ex + ey * ey <= 1.0) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = ink;
            }
        });
    }
    const CDIBPtr grey = ConvertDIBToFormat(canvas, kDIB_Gray8);
    if (grey.IsEmpty()) return {};
    CGaussianBlur blur;
    CGaussianBlurParams params;
    params.Radius = static_cast<float>((length / 2 + width / 2) * std::max(softness, 1) * 0.005);
    params.StopBlurringAtBorders = 0;
    ProgressBridge bridge{progress, userData};
    bridge.Attach(params);
    return blur.Apply(grey, params);
}
