#include "common/pimage/layers/cached_scaled_image_factory.h"

#include <algorithm>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/filters/resize/resize_dib.h"
#include "core/util/build_features.h"

namespace {
// Reduced copies of 64-bit images keep their alpha when the build offers it.
constexpr int kAlphaBitmapsFeature = 98;
}  // namespace

CCachedScaledImageFactory::CCachedScaledImageFactory(CDIBPtr source, int capacity)
    : m_source(std::move(source)), m_capacity(std::max(1, capacity)) {}

DIBPixelFormat CCachedScaledImageFactory::GetSourcePixelFormat() const {
    return m_source.IsEmpty() ? 0 : m_source->GetPixelFormat();
}

CDIBPtr CCachedScaledImageFactory::MakeCopy(sys::SIZE size, bool allowReduced, int& reduced) const {
    reduced = 0;
    if (m_source.IsEmpty()) return {};
    const DIBPixelFormat format = m_source->GetPixelFormat();
    if (allowReduced && (m_source->GetBitCount() == 64 || format == kDIB_Gray16)) {
        const CDIBPtr eight = format == kDIB_Gray16
                                  ? ConvertGray16To24(m_source)
                                  : ConvertDIBToFormat(m_source, IsFeatureEnabled(kAlphaBitmapsFeature) ? kDIB_BGRA32
                                                                                                         : kDIB_BGR24);
        if (eight.IsEmpty()) return {};
        reduced = 1;
        return ResampleImage(eight, size.cx, size.cy);
    }
    const int method = SharperFilter ? 9 : 5;
    if (format == kDIB_BGR24)
        return HighQuality ? ResizeDIBEx(m_source, size, 2, nullptr, nullptr, method, 1)
                           : ResampleImage(m_source, size.cx, size.cy);
    return HighQuality ? ResizeDIBEx(m_source, size, 2, nullptr, nullptr, method, 1)
                       : ResizeDIBEx(m_source, size, 3, nullptr, nullptr, 5, 1);
}

CDIBPtr CCachedScaledImageFactory::GetScaledImage(sys::SIZE size, int allowReduced) {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const ScaledImageEntry& e = m_entries[i];
        if (e.width == size.cx && e.height == size.cy && (!e.reduced || allowReduced)) {
            std::rotate(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(i),
                        m_entries.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return m_entries.front().image;
        }
    }
    ScaledImageEntry entry;
    entry.width = size.cx;
    entry.height = size.cy;
    entry.image = MakeCopy(size, allowReduced != 0, entry.reduced);
    if (static_cast<int>(m_entries.size()) >= m_capacity) m_entries.pop_back();
    m_entries.insert(m_entries.begin(), entry);
    return entry.image;
}
