#include "common/pimage/filters/framework/result_caches.h"

#include <algorithm>
#include <new>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "platform/par/par.h"

CDIBPtr ToGray8(const CDIBPtr& image) {
    if (image.IsEmpty() || image->GetPixelFormat() == kDIB_Gray8) return image;
    CDIBPtr grey = ConvertDIBToFormat(image, kDIB_Gray8);
    if (!grey.IsEmpty()) return grey;
    // Colour without a direct route goes through 16-bit grey.
    CDIBPtr deep = ConvertDIBToFormat(image, kDIB_Gray16);
    return deep.IsEmpty() ? CDIBPtr() : ConvertDIBToFormat(deep, kDIB_Gray8);
}

// ---- blur ---------------------------------------------------------------------------

CDIBPtr CBlurDIBCache::GetBlur(const CDIBPtr& source, float radius, int flag, FilterProgressCallback callback,
                               void* userData, double progressStart, double progressEnd, int integerRadius,
                               int useGPUFor64Bit) {
    return Lookup(
        source, [&] { return std::fabs(m_radius - radius) < 1e-5f && m_flag == flag; },
        [&] {
            CGaussianBlur blur;
            CGaussianBlurParams p;
            p.Radius = radius;
            p.IntegerRadius = integerRadius;
            p.UseGPUFor64Bit = useGPUFor64Bit;
            p.ProgressCallback = callback;
            p.ProgressUserData = userData;
            p.ProgressStart = progressStart;
            p.ProgressEnd = progressEnd;
            return blur.Apply(source, p);
        },
        [&] {
            m_radius = radius;
            m_flag = flag;
        });
}

bool CBlurDIBCache::Has(float radius, int flag, const CDIBPtr& source) const {
    return HasImage() && std::fabs(m_radius - radius) < 1e-5f && m_flag == flag &&
           (source.IsEmpty() || GetSourceOfResult().Get() == source.Get());
}

// ---- hue, saturation, lightness table -------------------------------------------------

HSLEntry CHSLTableCache::FromRGB(unsigned r, unsigned g, unsigned b, bool sixteenBit) {
    const unsigned mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const float full = sixteenBit ? 65535.0f : 255.0f;
    const float total = static_cast<float>(mx + mn);
    const float lightness = total * (sixteenBit ? 7.629511e-6f : 0.0019607844f);
    if (mx == mn) return {-1.0f, 0.0f, lightness};
    const float d = static_cast<float>(mx - mn);
    const float saturation = lightness <= 0.5f ? d / total : d / (2.0f * full - total);
    const float dR = static_cast<float>(mx - r) / (6.0f * d);
    const float dG = static_cast<float>(mx - g) / (6.0f * d);
    const float dB = static_cast<float>(mx - b) / (6.0f * d);
    float hue;
    // Ties for the maximum go to red, then green, then blue.
    if (r == mx)
        hue = g == mn ? 5.0f / 6.0f + dB : 1.0f / 6.0f - dG;
    else if (g == mx)
        hue = b == mn ? 1.0f / 6.0f + dR : 0.5f - dB;
    else
        hue = r == mn ? 0.5f + dG : 5.0f / 6.0f - dR;
    return {hue, saturation, lightness};
}

const HSLEntry* CHSLTableCache::Get(const CDIBPtr& source, FilterProgressCallback callback, void* userData) {
    if (!m_table.empty() && m_source.Get() == source.Get()) return m_table.data();
    Clear();
    if (source.IsEmpty()) return nullptr;
    // Layouts read directly; any other is read through a 24-bit copy.
    CDIBPtr work = source;
    const DIBPixelFormat format = source->GetPixelFormat();
    if (format != kDIB_BGR24 && format != kDIB_BGRA32 && format != kDIB_RGBA64 && format != kDIB_Gray8 &&
        format != kDIB_Gray16) {
        work = ConvertDIBToFormat(source, kDIB_BGR24);
        if (work.IsEmpty()) return nullptr;
    }
    const int w = work->GetWidth(), h = work->GetHeight();
    std::vector<HSLEntry> table;
    try {
        table.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    } catch (...) {
        return nullptr;
    }
    const DIBPixelFormat wf = work->GetPixelFormat();
    std::atomic<int> finished{0};
    const bool complete = par::For(h, 0, [&](par::BlockContext& block) {
        for (long long yy = block.begin(); yy < block.end(); ++yy) {
            if (!block.Continue()) return;
            const int y = static_cast<int>(yy);
            const std::uint8_t* row = work->GetScanLine(y);
            HSLEntry* out = table.data() + static_cast<std::size_t>(y) * w;
            switch (wf) {
                case kDIB_BGR24:
                case kDIB_BGRA32: {
                    const int step = wf == kDIB_BGR24 ? 3 : 4;
                    for (int x = 0; x < w; ++x) {
                        const std::uint8_t* p = row + x * step;
                        out[x] = FromRGB(p[2], p[1], p[0], false);
                    }
                    break;
                }
                case kDIB_RGBA64: {
                    const auto* p = reinterpret_cast<const std::uint16_t*>(row);
                    for (int x = 0; x < w; ++x) out[x] = FromRGB(p[4 * x], p[4 * x + 1], p[4 * x + 2], true);
                    break;
                }
                case kDIB_Gray8:
                    for (int x = 0; x < w; ++x) out[x] = FromRGB(row[x], row[x], row[x], false);
                    break;
                default: {  // 16-bit grey
                    const auto* p = reinterpret_cast<const std::uint16_t*>(row);
                    for (int x = 0; x < w; ++x) out[x] = FromRGB(p[x], p[x], p[x], true);
                    break;
                }
            }
            const int done = finished.fetch_add(1, std::memory_order_relaxed) + 1;
            if (block.IsFirst() && callback && callback(userData, done, h) == 0) block.Cancel();
        }
    });
    if (!complete) return nullptr;  // cancelled: the next request builds again
    m_table = std::move(table);
    m_source = source;
    return m_table.data();
}
