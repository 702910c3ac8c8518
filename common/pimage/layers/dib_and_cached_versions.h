// CDIBAndCachedVersions: a layer's bitmap with the versions derived from it.
#pragma once

#include <vector>

#include "common/pimage/bitmap/dib.h"

// A DIB with the versions derived from it: an 8-bit display conversion of a
// 64-bit or 16-bit grey main, a processed version the editor stores, a
// thumbnail and the two most recently requested scaled copies. Every derived
// version is dropped when the main changes. Not locked: the layer guards it.
class CDIBAndCachedVersions {
public:
    explicit CDIBAndCachedVersions(int imageFlag = 1) : m_imageFlag(imageFlag) {}

    const CDIBPtr& GetMain() const { return m_main; }
    // Level 0: the main; level 1: the display version (made once).
    CDIBPtr GetVersion(int level);
    // Empty for a zero size; the version itself when the size matches.
    CDIBPtr GetScaled(int width, int height, int level);
    // A top-down rectangle of the scaled version (itself when the rectangle
    // is its whole area); empty for an empty rectangle or a failed crop.
    CDIBPtr GetScaledRegion(int width, int height, const RECT& rect, int level);
    CDIBPtr GetThumbnail(int bound);
    CDIBPtr GetProcessed() const { return m_processed; }
    void SetProcessed(const CDIBPtr& dib) { m_processed = dib; }
    void SetDIB(const CDIBPtr& dib, bool dropCache);
    void SetHighBitDepthDisplay(int flag) { m_highBitDepthDisplay = flag; }

private:
    struct Scaled {
        int width = 0, height = 0, level = 0;
        CDIBPtr dib;
    };
    CDIBPtr m_main, m_display, m_processed, m_thumbnail;
    std::vector<Scaled> m_scaled;  // most recent first, at most two
    int m_imageFlag = 1;
    int m_highBitDepthDisplay = 1;
};
