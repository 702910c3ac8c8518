// The document's archive operations by layer index, and the frequency
// separation that splits a layer (and its archive) in two.
#include <mutex>

#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/combine/subtract_explicit.h"
#include "common/pimage/layers/blend_pixel.h"
#include "common/pimage/layers/em_multi_layer_manager.h"
#include "core/util/delta_timer.h"

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
}  // namespace

bool CEMMultiLayerManager::IsLayerArchived(int index) const {
    Guard g(m_lock);
    return Valid(index) && m_layers[static_cast<std::size_t>(index)]->HasArchive();
}

std::filesystem::path CEMMultiLayerManager::GetLayerArchivePath(int index) const {
    Guard g(m_lock);
    return Valid(index) ? m_layers[static_cast<std::size_t>(index)]->GetArchiveFileName() : std::filesystem::path();
}

int CEMMultiLayerManager::ArchiveLayer(int index) {
    Guard g(m_lock);
    return Valid(index) ? m_layers[static_cast<std::size_t>(index)]->WriteArchive(true) : 0;
}

int CEMMultiLayerManager::UnarchiveLayer(int index) {
    Guard g(m_lock);
    return Valid(index) ? m_layers[static_cast<std::size_t>(index)]->LoadArchive() : 0;
}

bool CEMMultiLayerManager::ReleaseLoadedArchives() {
    bool any = false;
    for (int i = 0;; ++i) {
        Guard g(m_lock);
        if (!Valid(i)) break;
        any |= m_layers[static_cast<std::size_t>(i)]->ReleaseArchiveMemory() != 0;
    }
    return any;
}

std::unique_ptr<CEMLayerArchive> CEMMultiLayerManager::DetachLayerArchive(int index) {
    Guard g(m_lock);
    return Valid(index) ? m_layers[static_cast<std::size_t>(index)]->DetachArchive() : nullptr;
}

void CEMMultiLayerManager::AttachLayerArchive(int index, std::unique_ptr<CEMLayerArchive> archive) {
    Guard g(m_lock);
    if (!Valid(index) || !archive) return;  // a refused archive goes, with its file
    m_layers[static_cast<std::size_t>(index)]->ReplaceArchive(std::move(archive));
}

void CEMMultiLayerManager::SetLayerArchivedTarget(const CDIBPtr& bitmap, int index, int target) {
    Guard g(m_lock);
    if (!Valid(index)) return;
    const CEMLayerPtr& layer = m_layers[static_cast<std::size_t>(index)];
    if (target == 0)
        layer->SetArchivedImage(bitmap, false);
    else if (target == 1)
        layer->SetArchivedMask(bitmap);
}

LayerMatrix CEMMultiLayerManager::GetLayerArchiveTransform(int index) const {
    Guard g(m_lock);
    return Valid(index) ? m_layers[static_cast<std::size_t>(index)]->GetArchivedTransform() : kIdentityMatrix;
}

void CEMMultiLayerManager::SetLayerArchiveTransform(int index, const LayerMatrix& m) {
    Guard g(m_lock);
    if (Valid(index)) m_layers[static_cast<std::size_t>(index)]->SetArchivedTransform(m);
}

namespace {

// The low and high frequencies of `source`: the blur, and the difference
// from it around mid-grey. Either is empty when its filter gives nothing.
void Split(const CDIBPtr& source, float radius, CDIBPtr& low, CDIBPtr& high) {
    low.Release();
    high.Release();
    if (!source) return;
    CGaussianBlurParams blurParams;
    blurParams.Radius = radius;
    blurParams.InPlace = 1;
    CGaussianBlur blur;
    low = blur.Apply(source, blurParams);
    if (!low) return;
    CSubtractExplicitParams subtractParams;
    subtractParams.Subtrahend = low;
    CSubtractExplicit subtract;
    high = subtract.Apply(source, subtractParams);
}

}  // namespace

bool CEMMultiLayerManager::SplitFrequencies(int index, float radius) {
    Guard g(m_lock);
    if (!Valid(index)) return false;
    const CEMLayerPtr low = m_layers[static_cast<std::size_t>(index)];
    const std::string name = low->GetName();
    low->SetName(name + " (LF)");
    const int highIndex = DuplicateLayer(index);
    if (!Valid(highIndex)) return false;
    const CEMLayerPtr high = m_layers[static_cast<std::size_t>(highIndex)];
    high->SetName(name + " (HF)");
    CDIBPtr lowPixels, highPixels;
    Split(low->GetImage(0), radius, lowPixels, highPixels);
    if (lowPixels) low->SetImage(lowPixels);
    if (highPixels) high->SetImage(highPixels);
    high->SetBlendMode(kBlendLinearLight);
    if (low->HasArchive()) {
        DeltaTimer timer("Archvie Freq Split");
        low->LoadArchive();
        high->LoadArchive();
        Split(low->GetImage(0), radius, lowPixels, highPixels);
        if (lowPixels) low->SetArchivedImage(lowPixels, true);
        if (highPixels) high->SetArchivedImage(highPixels, true);
        high->SetBlendMode(kBlendLinearLight);
        low->WriteArchive(true);
        high->WriteArchive(true);
    }
    return true;
}
