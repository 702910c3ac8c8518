// CDevelopModeAdjustmentLayerManager: the stage layers of develop mode's
// layered document. Layer 0 holds the unprocessed image and layer 1 the base
// the develop stages act on; above them every stage the develop settings
// switch on gets one layer named after it, in a fixed stage order: an
// adjustment layer for skin tune, dehaze, photo effect, LUT, colour overlay
// and gradient map, an image layer with a grain texture for grain.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib.h"

class CDevelopParams;
class CEMMultiLayerManager;
class CEMLayer;

class CDevelopModeAdjustmentLayerManager {
public:
    CDevelopModeAdjustmentLayerManager();

    // Brings the stage layers in line with the settings (a one-layer
    // document first gains the hidden base layer 1).
    void Update(const std::shared_ptr<CEMMultiLayerManager>& document, const CDevelopParams& settings);
    // Finds the stage's layer or inserts one at its place in the stage
    // order, fills it and shows it.
    void AddOrUpdateStageLayer(const std::shared_ptr<CEMMultiLayerManager>& document, const std::string& name,
                               const CDevelopParams& settings);
    // Deletes the layers of that name.
    void RemoveStageLayer(const std::shared_ptr<CEMMultiLayerManager>& document, const std::string& name);
    // Deletes every layer above layer 1 and forgets which grain the cached
    // textures were made for.
    void Reset(const std::shared_ptr<CEMMultiLayerManager>& document);
    // Hides the stage layers (saving their visibility) and, unless
    // `baseLayersOnly`, empties the two base images (keeping layer 0's); with
    // `restore`, undoes that. With `baseLayersOnly` only the base layers'
    // visibility switches: layer 0 shown when restoring, layer 1 otherwise.
    void SwitchStageView(int restore, const std::shared_ptr<CEMMultiLayerManager>& document, int baseLayersOnly);

    // The order of a stage name; names outside the table sort with 0.
    int StageOrder(const std::string& name) const;
    // The cached grain texture and its blurred copy.
    const CDIBPtr& GrainTexture() const { return m_grainTexture; }
    const CDIBPtr& BlurredGrain() const { return m_blurredGrain; }

    static constexpr const char* kBaseLayerName = "Viewable unprocessed raw";

private:
    void FillStageLayer(CEMMultiLayerManager& document, int index, const CDevelopParams& settings,
                        const std::string& name, sys::SIZE documentSize);
    void RefreshGrain(const CDevelopParams& settings, sys::SIZE documentSize);

    std::vector<int> m_savedVisibility;
    CDIBPtr m_savedBaseImage;
    std::map<std::string, int> m_stageOrder;
    CDIBPtr m_grainTexture;
    CDIBPtr m_blurredGrain;
    int m_grainSharpnessKey = 0;
    int m_grainSizeKey = 0;
    sys::SIZE m_grainImageSizeKey{0, 0};
};
