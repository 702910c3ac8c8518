// CDIBAndCachedVersions: a layer's image or mask with the versions derived
// from it.
#pragma once

#include <memory>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/layers/cached_scaled_image_factory.h"

// The pixels of one layer's image or mask at full depth, and beside them,
// made on demand: an 8-bit-per-channel display copy of a 64-bit or 16-bit
// grey image, scaled copies for the zoomed views (through a cache of the two
// most recent sizes) and a small preview. Every derived version goes when the
// image is replaced. Not locked: the owning layer calls it under its lock.
class CDIBAndCachedVersions {
public:
    // The scaling-method option is the cache's first option (1: every format
    // through the resample filter; masks pass 0 for nearest-neighbour copies).
    explicit CDIBAndCachedVersions(int scalingMethodOption = 1) : m_scalingMethodOption(scalingMethodOption) {}
    virtual ~CDIBAndCachedVersions();
    CDIBAndCachedVersions(const CDIBAndCachedVersions&) = delete;
    CDIBAndCachedVersions& operator=(const CDIBAndCachedVersions&) = delete;

    const CDIBPtr& GetImage() const { return m_image; }
    // Replaces the image and drops the display copy, the spare version and
    // the preview. The scaled copies survive only when the same DIB is set
    // again without force.
    void SetImage(const CDIBPtr& dib, int force);
    // With convert, the 8-bit display copy of a 64-bit or 16-bit grey image
    // (made once: 32-bit when the build shows partial alpha, else 24-bit);
    // otherwise the image itself.
    CDIBPtr GetDisplayImage(int convert);
    // The (display) image at the size: itself when it has that size, empty for
    // a zero width or height.
    CDIBPtr GetScaledImage(sys::SIZE size, int convert);
    // A top-down region of the scaled image (the scaled image itself when the
    // region is all of it); empty for an empty region or a failed crop.
    CDIBPtr GetScaledRegion(sys::SIZE size, const RECT& region, int convert);
    // The image with its longer side `longerSide` pixels, kept until the next
    // SetImage.
    CDIBPtr GetPreview(int longerSide);
    // The cache's second option (its sharper filter when it resamples).
    void SetScalingFilterOption(int value);

    // A further version the editor keeps while a tool works (none of the
    // operations above fill it).
    const CDIBPtr& GetSpareVersion() const { return m_spareVersion; }
    void SetSpareVersion(const CDIBPtr& dib) { m_spareVersion = dib; }

    // The scaled-copy cache, or null before the first scaled request.
    const CCachedScaledImageFactory* GetScaledFactory() const { return m_scaledFactory.get(); }

private:
    void MakeFactory(const CDIBPtr& source);

    CDIBPtr m_image, m_displayImage, m_spareVersion, m_preview;
    std::unique_ptr<CCachedScaledImageFactory> m_scaledFactory;
    int m_scalingMethodOption = 1;
    int m_scalingFilterOption = 1;
};
