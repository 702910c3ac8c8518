#include "common/pimage/develop/develop_mode_layers.h"

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/develop/develop_params.h"
#include "common/pimage/filters/noise/grain_texture.h"
#include "common/pimage/layers/adjustment_settings.h"
#include "common/pimage/layers/em_multi_layer_manager.h"

namespace {

// The grain layer lies over the picture in this blend mode.
constexpr int kGrainBlendMode = 5;

// The stages in the order Update visits them.
const char* const kStages[] = {"Skin Tune", "Dehaze", "Photo Effect", "LUT", "Color Overlay", "Gradient Map", "Grain"};

bool StageWanted(const std::string& name, const CDevelopParams& s) {
    const CDevelopCrossProcessParams& style = s.CrossProcess;
    if (name == "Skin Tune") return s.SkinTune.Active && (s.SkinTune.Smoothing != 0 || s.SkinTune.Glow != 0);
    if (name == "Dehaze") return s.Exposure.Dehaze != 0 && s.Exposure.Active;
    if (name == "Photo Effect") return style.EnablePhotoEffect && style.Active;
    if (name == "LUT")
        return s.LUT.Active && (s.LUT.Extents[0] != 0 || (s.LUT.Extents[1] != 0 && s.LUT.Extents[2] != 0 &&
                                                          !s.LUT.Data.empty()));
    if (name == "Color Overlay") return style.EnableAddColor && style.Active;
    if (name == "Gradient Map") return style.EnableGradientMap && style.Active;
    if (name == "Grain") return style.GrainAmount != 0 && style.Active;
    return false;
}

// Bytes 0, 1 and 2 of a colour value as the settings' three channels.
void SetColour(CAdjustmentLayerSettings& settings, std::uint32_t colour, const char* red, const char* green,
               const char* blue) {
    settings.SetIntParam(red, static_cast<std::int32_t>(colour & 0xFF));
    settings.SetIntParam(green, static_cast<std::int32_t>((colour >> 8) & 0xFF));
    settings.SetIntParam(blue, static_cast<std::int32_t>((colour >> 16) & 0xFF));
}

}  // namespace

CDevelopModeAdjustmentLayerManager::CDevelopModeAdjustmentLayerManager()
    : m_stageOrder{{"Unprocessed", 0},  {"Viewable unprocessed", 1}, {"Skin Tune", 2},
                   {"Dehaze", 3},       {"Photo Effect", 4},         {"Color Overlay", 5},
                   {"Gradient Map", 6}, {"Grain", 7},                {"Grain Blurring", 8}} {}

int CDevelopModeAdjustmentLayerManager::StageOrder(const std::string& name) const {
    const auto it = m_stageOrder.find(name);
    return it == m_stageOrder.end() ? 0 : it->second;
}

void CDevelopModeAdjustmentLayerManager::Update(const std::shared_ptr<CEMMultiLayerManager>& document,
                                                const CDevelopParams& settings) {
    if (!document || document->GetLayerCount() == 0) return;
    if (document->GetLayerCount() == 1) {
        const int base = document->InsertBlankLayer(0);
        document->SetLayerVisible(base, false);
        document->SetLayerName(kBaseLayerName, base);
    }
    for (const char* stage : kStages) {
        if (StageWanted(stage, settings)) AddOrUpdateStageLayer(document, stage, settings);
        else RemoveStageLayer(document, stage);
    }
}

void CDevelopModeAdjustmentLayerManager::AddOrUpdateStageLayer(const std::shared_ptr<CEMMultiLayerManager>& document,
                                                               const std::string& name,
                                                               const CDevelopParams& settings) {
    if (!document) return;
    const int order = StageOrder(name);
    const int count = document->GetLayerCount();
    int index = count;
    bool found = false;
    for (int i = 0; i < count; ++i) {
        const std::string layerName = document->GetLayerName(i);
        if (layerName == name) {
            index = i;
            found = true;
            break;
        }
        if (order < StageOrder(layerName)) {
            index = i;
            break;
        }
    }
    if (!found) {
        // A blank layer above layer index - 1 becomes layer index.
        const int inserted = document->InsertBlankLayer(index > 0 ? index - 1 : 0);
        if (inserted < 0) return;
        if (index == 0) document->MoveLayer(inserted, 0);
        document->SetLayerVisible(index, false);
        document->SetLayerName(name, index);
    }
    FillStageLayer(*document, index, settings, name, document->GetDocumentSize());
    document->SetLayerVisible(index, true);
}

void CDevelopModeAdjustmentLayerManager::RemoveStageLayer(const std::shared_ptr<CEMMultiLayerManager>& document,
                                                          const std::string& name) {
    if (!document) return;
    // The walk goes on at the next index after a deletion, as the document
    // keeps at most one layer per stage.
    for (int i = 0; i < document->GetLayerCount(); ++i)
        if (document->GetLayerName(i) == name) document->DeleteLayer(i);
}

void CDevelopModeAdjustmentLayerManager::Reset(const std::shared_ptr<CEMMultiLayerManager>& document) {
    if (document)
        while (document->GetLayerCount() > 2) document->DeleteLayer(document->GetLayerCount() - 1);
    m_grainSharpnessKey = 0;
    m_grainSizeKey = 0;
    m_grainImageSizeKey = {0, 0};
}

void CDevelopModeAdjustmentLayerManager::RefreshGrain(const CDevelopParams& settings, sys::SIZE documentSize) {
    const CDevelopCrossProcessParams& style = settings.CrossProcess;
    if (!m_grainTexture || style.GrainSize != m_grainSizeKey || documentSize.cx != m_grainImageSizeKey.cx ||
        documentSize.cy != m_grainImageSizeKey.cy) {
        const float inverse = 1.0f / GrainSizeScale(style.GrainSize);
        const int w = static_cast<int>(static_cast<float>(documentSize.cx) * inverse);
        const int h = static_cast<int>(static_cast<float>(documentSize.cy) * inverse);
        auto factory = GetDIBFactory();
        const CDIBPtr blank = factory && w > 0 && h > 0 ? factory->GetDIB(w, h, 24) : CDIBPtr();
        m_grainTexture = MakeGrainNoiseTexture(blank);
        m_blurredGrain = CDIBPtr();
        m_grainSizeKey = style.GrainSize;
        m_grainImageSizeKey = documentSize;
    }
    if (!m_blurredGrain || style.GrainSharpness != m_grainSharpnessKey) {
        CGaussianBlur blur;
        CGaussianBlurParams params;
        params.Radius = GrainBlurRadius(style.GrainSharpness);
        m_blurredGrain = m_grainTexture ? blur.Apply(m_grainTexture, params) : CDIBPtr();
        m_grainSharpnessKey = style.GrainSharpness;
    }
}

void CDevelopModeAdjustmentLayerManager::FillStageLayer(CEMMultiLayerManager& document, int index,
                                                        const CDevelopParams& s, const std::string& name,
                                                        sys::SIZE documentSize) {
    const CDevelopCrossProcessParams& style = s.CrossProcess;
    std::shared_ptr<CAdjustmentLayerSettings> adjustment;
    int opacity = -1, blendMode = 0;
    if (name == "Skin Tune") {
        adjustment = std::make_shared<CAdjustmentLayerSkinTuneSettings>();
        adjustment->SetFloatParam("Smoothing", static_cast<float>(s.SkinTune.Smoothing * 0.01));
        adjustment->SetFloatParam("Glow", static_cast<float>(s.SkinTune.Glow * 0.01));
        adjustment->SetFloatParam("Radius", static_cast<float>(s.SkinTune.Radius * 0.01));
    } else if (name == "Dehaze") {
        adjustment = std::make_shared<CAdjustmentLayerDehazeSettings>();
        adjustment->SetFloatParam("Amount", static_cast<float>(s.Exposure.Dehaze * 0.01));
    } else if (name == "Photo Effect") {
        auto effect = std::make_shared<CAdjustmentLayerPhotoEffectSettings>();
        effect->SetEffectIndex(style.PhotoEffect);
        adjustment = effect;
        opacity = style.PhotoEffectOpacity;
        blendMode = style.PhotoEffectBlendMode;
    } else if (name == "LUT") {
        auto lut = std::make_shared<CAdjustmentLayerColorLUTSettings>();
        lut->SetIntParam("Extents00", s.LUT.Extents[0]);
        lut->SetIntParam("Extents01", s.LUT.Extents[1]);
        lut->SetIntParam("Extents02", s.LUT.Extents[2]);
        lut->Data = s.LUT.Data;
        lut->Params["Title"] = s.LUT.Title;
        adjustment = lut;
        opacity = s.LUT.Opacity;
        blendMode = s.LUT.BlendMode;
    } else if (name == "Color Overlay") {
        adjustment = std::make_shared<CAdjustmentLayerAddSolidColorSettings>();
        SetColour(*adjustment, style.AddColorColor, "Red", "Green", "Blue");
        opacity = style.AddColorOpacity;
        blendMode = style.AddColorBlendMode;
    } else if (name == "Gradient Map") {
        adjustment = std::make_shared<CAdjustmentLayerGradientMapSettings>();
        SetColour(*adjustment, style.GradientMapColorDark, "Red", "Green", "Blue");
        SetColour(*adjustment, style.GradientMapColorLight, "RedEnd", "GreenEnd", "BlueEnd");
        opacity = style.GradientMapOpacity;
        blendMode = style.GradientMapBlendMode;
    } else if (name == "Grain") {
        RefreshGrain(s, documentSize);
        if (const auto layer = document.GetLayer(index)) layer->SetImage(m_blurredGrain, false);
        document.SetLayerOpacity(index, style.GrainAmount);
        document.SetLayerBlendMode(index, kGrainBlendMode);
        return;
    } else {
        return;
    }
    document.SetAdjustmentSettingsAt(index, adjustment);
    if (opacity >= 0) {
        document.SetLayerOpacity(index, opacity);
        document.SetLayerBlendMode(index, blendMode);
    }
}

void CDevelopModeAdjustmentLayerManager::SwitchStageView(int restore,
                                                         const std::shared_ptr<CEMMultiLayerManager>& document,
                                                         int baseLayersOnly) {
    if (!restore) m_savedVisibility.clear();
    if (!document) return;
    if (baseLayersOnly) {
        document->SetLayerVisible(0, restore != 0);
        document->SetLayerVisible(1, restore == 0);
    } else if (!restore) {
        if (const auto base = document->GetLayer(0)) {
            m_savedBaseImage = base->GetImage(0);
            base->SetImage(CDIBPtr(), false);
        }
        if (const auto layer = document->GetLayer(1)) layer->SetImage(CDIBPtr(), false);
    } else if (m_savedBaseImage) {
        if (const auto base = document->GetLayer(0)) base->SetImage(m_savedBaseImage, false);
    }
    std::size_t next = 0;
    for (int i = 2; i < document->GetLayerCount(); ++i) {
        if (!restore) {
            m_savedVisibility.push_back(document->IsLayerVisible(i) ? 1 : 0);
            document->SetLayerVisible(i, false);
        } else if (next < m_savedVisibility.size()) {
            document->SetLayerVisible(i, m_savedVisibility[next++] != 0);
        }
    }
}
