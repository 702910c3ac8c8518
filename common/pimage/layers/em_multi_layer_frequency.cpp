// Frequency separation of one layer into a low- and a high-frequency layer.
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/compare/image_difference.h"
#include "common/pimage/layers/em_multi_layer_manager.h"

namespace {

// The blur of `image` and the difference (image - blur) / 2 + 0.5 that
// blend mode 19 (linear light) adds back over the blur.
bool SplitFrequencies(const CDIBPtr& image, float strength, CDIBPtr& low, CDIBPtr& high) {
    CGaussianBlurParams blur;
    blur.Radius = strength;
    low = CGaussianBlur().Apply(image, blur);
    if (low.IsEmpty()) return false;
    CSubtractExplicitParams subtract;
    subtract.subtrahend = low;
    subtract.scale = 0.5f;
    subtract.offset = 0.5f;
    high = CSubtractExplicit().Apply(image, subtract);
    return !high.IsEmpty();
}

using Guard = std::lock_guard<std::recursive_mutex>;
constexpr std::int32_t kLinearLight = 19;

}  // namespace

int CEMMultiLayerManager::FrequencySplitLayer(int index, float blurStrength) {
    Guard g(m_lock);
    if (!Valid(index)) return 0;
    CEMLayerPtr layer = m_layers[static_cast<std::size_t>(index)];
    CDIBPtr low, high;
    if (!SplitFrequencies(layer->GetImage(0), blurStrength, low, high)) return 0;
    CDIBPtr archivedLow, archivedHigh;
    if (layer->HasArchive()) {
        std::unique_ptr<CEMLayerArchive> archive = layer->CopyArchive();
        CDIBPtr archived = archive ? archive->GetImage(0) : CDIBPtr();
        if (!archived.IsEmpty() && !SplitFrequencies(archived, blurStrength, archivedLow, archivedHigh)) return 0;
    }
    const std::string name = layer->GetName();
    const int upper = DuplicateLayer(index);
    if (!Valid(upper)) return 0;
    CEMLayerPtr copy = m_layers[static_cast<std::size_t>(upper)];
    layer->SetName(name + " (LF)");
    layer->SetImage(low, true);
    copy->SetName(name + " (HF)");
    copy->SetImage(high, true);
    copy->SetBlendMode(kLinearLight);
    if (!archivedLow.IsEmpty()) {
        layer->SetArchivedImage(archivedLow, true);
        copy->SetArchivedImage(archivedHigh, true);
    }
    Changed(index, 0);
    return 1;
}
