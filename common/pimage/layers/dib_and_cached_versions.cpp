#include "common/pimage/layers/dib_and_cached_versions.h"

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/filters/resize/resize_dib.h"
#include "common/pimage/gpu/target_size.h"
#include "core/util/build_features.h"

namespace {
// On: display copies keep alpha (32-bit); off: they are 24-bit.
constexpr int kAlphaBitmapsFeature = 98;
constexpr int kScaledCacheCapacity = 2;
}  // namespace

CDIBAndCachedVersions::~CDIBAndCachedVersions() {
    m_scaledFactory.reset();
    m_preview = CDIBPtr();
    m_spareVersion = CDIBPtr();
    m_displayImage = CDIBPtr();
    m_image = CDIBPtr();
}

void CDIBAndCachedVersions::SetImage(const CDIBPtr& dib, int force) {
    if (!dib || dib != m_image || force) m_scaledFactory.reset();
    m_image = dib;
    m_displayImage = CDIBPtr();
    m_spareVersion = CDIBPtr();
    m_preview = CDIBPtr();
}

CDIBPtr CDIBAndCachedVersions::GetDisplayImage(int convert) {
    if (!convert || !m_image) return m_image;
    const DIBPixelFormat format = m_image->GetPixelFormat();
    if (format != kDIB_RGBA64 && format != kDIB_Gray16) return m_image;
    if (!m_displayImage) {
        const bool alpha = IsFeatureEnabled(kAlphaBitmapsFeature) != 0;
        if (format == kDIB_RGBA64) m_displayImage = alpha ? Convert64To32(m_image) : Convert64To24(m_image);
        else m_displayImage = alpha ? ConvertGray16To32(m_image) : ConvertGray16To24(m_image);
    }
    return m_displayImage;
}

void CDIBAndCachedVersions::MakeFactory(const CDIBPtr& source) {
    m_scaledFactory = std::make_unique<CCachedScaledImageFactory>(source, kScaledCacheCapacity);
    m_scaledFactory->HighQuality = m_scalingMethodOption;
    m_scaledFactory->SharperFilter = m_scalingFilterOption;
}

CDIBPtr CDIBAndCachedVersions::GetScaledImage(sys::SIZE size, int convert) {
    if (size.cx == 0 || size.cy == 0) return {};
    if (!m_scaledFactory) MakeFactory(GetDisplayImage(0));
    const CDIBPtr source = GetDisplayImage(convert);
    if (!source) return {};
    if (source->GetWidth() == size.cx && source->GetHeight() == size.cy) return source;
    // A cache made before the image changed format would hand out copies of
    // the old depth to a request for the full depth.
    if (m_scaledFactory && !convert && m_scaledFactory->GetSourcePixelFormat() != m_image->GetPixelFormat())
        m_scaledFactory.reset();
    if (!m_scaledFactory) MakeFactory(source);
    if (CDIBPtr scaled = m_scaledFactory->GetScaledImage(size, convert)) return scaled;
    return ResampleDIB(source, size, 5);
}

CDIBPtr CDIBAndCachedVersions::GetScaledRegion(sys::SIZE size, const RECT& region, int convert) {
    if (region.left == region.right || region.top == region.bottom) return {};
    const CDIBPtr scaled = GetScaledImage(size, convert);
    if (!scaled) return {};
    if (region.left == 0 && region.top == 0 && region.right == scaled->GetWidth() &&
        region.bottom == scaled->GetHeight())
        return scaled;
    return CropDIB(scaled, region);
}

CDIBPtr CDIBAndCachedVersions::GetPreview(int longerSide) {
    if (m_image && !m_preview) {
        const sys::SIZE size = ComputeTargetSize(m_image->GetSize(), sys::SIZE{0, longerSide}, 2, true);
        m_preview = ResizeDIBEx(m_image, size, 3, nullptr, nullptr, 5, 1);
    }
    return m_preview;
}

void CDIBAndCachedVersions::SetScalingFilterOption(int value) {
    m_scalingFilterOption = value;
    if (m_scaledFactory) m_scaledFactory->SharperFilter = value;
}
