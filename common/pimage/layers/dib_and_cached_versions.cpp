#include "common/pimage/layers/dib_and_cached_versions.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/filters/framework/resample.h"

CDIBPtr CDIBAndCachedVersions::GetVersion(int level) {
    if (!m_main || level == 0) return m_main;
    const DIBPixelFormat f = m_main->GetPixelFormat();
    if (f != kDIB_RGBA64 && f != kDIB_Gray16) return m_main;
    if (!m_display) m_display = ConvertDIBToFormat(m_main, f == kDIB_RGBA64 ? kDIB_BGRA32 : kDIB_BGR24);
    return m_display;
}

CDIBPtr CDIBAndCachedVersions::GetScaled(int width, int height, int level) {
    if (width <= 0 || height <= 0) return {};
    CDIBPtr version = GetVersion(level);
    if (!version) return {};
    if (version->GetWidth() == width && version->GetHeight() == height) return version;
    for (std::size_t i = 0; i < m_scaled.size(); ++i) {
        if (m_scaled[i].width == width && m_scaled[i].height == height && m_scaled[i].level == level) {
            if (i != 0) std::swap(m_scaled[0], m_scaled[i]);
            return m_scaled[0].dib;
        }
    }
    CDIBPtr scaled = ResampleImage(version, width, height);
    if (!scaled) return {};
    m_scaled.insert(m_scaled.begin(), Scaled{width, height, level, scaled});
    if (m_scaled.size() > 2) m_scaled.resize(2);
    return scaled;
}

CDIBPtr CDIBAndCachedVersions::GetScaledRegion(int width, int height, const RECT& rect, int level) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return {};
    CDIBPtr scaled = GetScaled(width, height, level);
    if (!scaled) return {};
    if (rect.left == 0 && rect.top == 0 && rect.right == scaled->GetWidth() && rect.bottom == scaled->GetHeight())
        return scaled;
    return CropDIB(scaled, rect);
}

CDIBPtr CDIBAndCachedVersions::GetThumbnail(int bound) {
    if (m_main && !m_thumbnail && bound > 0) {
        const int w = m_main->GetWidth(), h = m_main->GetHeight();
        int tw = bound, th = bound;
        if (w >= h) th = std::max(1, static_cast<int>(std::lround(static_cast<double>(h) * bound / w)));
        else tw = std::max(1, static_cast<int>(std::lround(static_cast<double>(w) * bound / h)));
        m_thumbnail = ResampleImage(m_main, tw, th);
    }
    return m_thumbnail;
}

void CDIBAndCachedVersions::SetDIB(const CDIBPtr& dib, bool dropCache) {
    if (!dib || dib != m_main || dropCache) m_scaled.clear();
    m_main = dib;
    m_display = CDIBPtr();
    m_processed = CDIBPtr();
    m_thumbnail = CDIBPtr();
}
