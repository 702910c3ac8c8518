#include "common/pimage/effects/layer_selection.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

bool FloatsEqual(float x, float y) { return std::fabs(x - y) <= (std::fabs(x) + std::fabs(y)) * 0.5f * FLT_EPSILON; }
bool DoublesEqual(double x, double y) {
    return std::fabs(x - y) <= (std::fabs(x) + std::fabs(y)) * 0.5 * DBL_EPSILON;
}

}  // namespace

bool IsMergeableLayer(const CEMLayerPtr& layer, bool anySelection) {
    return layer && (anySelection || layer->IsSelected()) && layer->IsVisible() && !layer->IsAdjustmentLayer() &&
           !layer->IsTextLayer();
}

void GetSelectedLayerImages(const CEMMultiLayerManager& document, std::vector<CDIBPtr>& images,
                            std::vector<int>* indices) {
    const int n = document.GetLayerCount();
    for (int a = n - 1; a >= 0; --a) {
        CEMLayerPtr layer = document.GetLayer(a);
        if (!IsMergeableLayer(layer, false)) continue;
        images.push_back(layer->GetImage(0));
        if (indices) indices->push_back(a);
    }
}

bool GetSelectedLayerImagesAndExposures(const CEMMultiLayerManager& document, std::vector<CDIBPtr>& images,
                                        std::vector<int>* indices, std::vector<float>& exposures) {
    const int n = document.GetLayerCount();
    if (n <= 0) return false;
    std::vector<float> shutter;
    std::vector<double> fNumbers;
    std::vector<unsigned> iso;
    size_t collected = 0;
    for (int a = n - 1; a >= 0; --a) {
        CEMLayerPtr layer = document.GetLayer(a);
        if (!IsMergeableLayer(layer, false)) continue;
        auto camera = layer->GetCameraSettings();
        images.push_back(layer->GetImage(0));
        if (indices) indices->push_back(a);
        ++collected;
        if (camera) {
            shutter.push_back(camera->ShutterSpeed);
            fNumbers.push_back(camera->FNumber);
            iso.push_back(static_cast<unsigned>(camera->ISO));
        }
    }
    if (collected < 2 || shutter.size() != collected) return false;
    exposures = ComputeRelativeExposureTimes(shutter, fNumbers, iso);
    return !exposures.empty();
}

std::vector<float> ComputeRelativeExposureTimes(const std::vector<float>& T, const std::vector<double>& F,
                                                const std::vector<unsigned>& I) {
    if (T.empty() || F.empty() || I.empty() || T.size() != F.size() || T.size() != I.size()) return {};
    const size_t n = T.size();
    std::vector<float> v(n);
    for (size_t k = 0; k < n; ++k) {
        const float b = T[k] * static_cast<float>(I[k]);
        const float f = static_cast<float>(F[k]);
        if (b == 0.0f || f == 0.0f || !std::isfinite(b) || !std::isfinite(f)) return {};
        v[k] = f * f / b;
    }
    bool sameShutter = true, sameIso = true, sameAperture = true;
    for (size_t k = 1; k < n; ++k) {
        sameShutter = sameShutter && FloatsEqual(T[k], T[0]);
        sameIso = sameIso && I[k] == I[0];
        sameAperture = sameAperture && DoublesEqual(F[k], F[0]);
    }
    std::vector<float> result(n);
    if (sameShutter && sameIso && !sameAperture) {
        const float fMax = static_cast<float>(*std::max_element(F.begin(), F.end()));
        for (size_t k = 0; k < n; ++k) result[k] = fMax * fMax / (v[k] * static_cast<float>(I[k]));
    } else {
        const float iMax = static_cast<float>(*std::max_element(I.begin(), I.end()));
        for (size_t k = 0; k < n; ++k) {
            const float f = static_cast<float>(F[k]);
            result[k] = f * f / (v[k] * iMax);
        }
    }
    return result;
}
