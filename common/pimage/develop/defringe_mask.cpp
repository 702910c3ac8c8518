#include "common/pimage/develop/defringe_mask.h"

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/edges/edge_effects.h"

CDIBPtr BuildDefringeMask(CDIBPtr* out, const CDIBPtr& image, int defringeRadius, FilterProgressCallback callback,
                          void* userData, float scale, CDIBPtr* cache, int keepInCache) {
    CDIBPtr mask;
    if (cache && !cache->IsEmpty() && !image.IsEmpty() && (*cache)->GetWidth() == image->GetWidth() &&
        (*cache)->GetHeight() == image->GetHeight()) {
        mask = *cache;
    } else if (!image.IsEmpty()) {
        CEdgeDetect edges;
        CEdgeDetectParams edgeParams;
        edgeParams.ProgressCallback = callback;
        edgeParams.ProgressUserData = userData;
        CDIBPtr edge = edges.Apply(image, edgeParams);
        CDIBPtr grey = edge.IsEmpty() ? CDIBPtr() : ConvertDIBToFormat(edge, kDIB_Gray8);
        edge.Release();
        if (!grey.IsEmpty()) {
            const float x = static_cast<float>(defringeRadius) * scale;
            CGaussianBlur blur;
            CGaussianBlurParams blurParams;
            blurParams.Radius = x >= 0.5f ? x + 0.5f : 1.0f;
            blurParams.ProgressCallback = callback;
            blurParams.ProgressUserData = userData;
            mask = blur.Apply(grey, blurParams);
            if (keepInCache && cache) *cache = mask;
        }
    }
    if (out) *out = mask;
    return mask;
}
