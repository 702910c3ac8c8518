// The layer benchmarks' document: 20 layers of 24 megapixels (mixed blend
// modes and opacities, masks on every third layer, an inverting and an
// exposure adjustment layer through masks), pixels from a fixed pattern.
#pragma once

#include <memory>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layers/em_multi_layer_manager.h"

namespace bench_layers {

constexpr int kWidth = 6000, kHeight = 4000;  // 24 megapixels
constexpr int kLayers = 20;

inline CDIBPtr Pattern(int w, int h, int bpp, unsigned seed) {
    CDIBPtr dib = bpp == 8 ? GetDIBFactory()->GetGrayDIB(w, h) : GetDIBFactory()->GetDIB(w, h, bpp);
    for (int r = 0; r < h; ++r) {
        std::uint8_t* row = dib->GetScanLine(r);
        for (std::int64_t i = 0; i < dib->GetStride(); ++i)
            row[i] = static_cast<std::uint8_t>((i * 7 + r * 3 + seed * 31) & 0xFF);
    }
    return dib;
}

// The DIB factory must exist.
inline std::shared_ptr<CEMMultiLayerManager> MakeBigDocument() {
    auto doc = std::make_shared<CEMMultiLayerManager>();
    doc->SetSize(kWidth, kHeight);
    const int modes[] = {0, 1, 2, 5, 9, 10, 16, 19};
    for (int i = 0; i < kLayers; ++i) {
        auto layer = std::make_shared<CEMLayer>();
        if (i == 8 || i == 15) {
            if (i == 8) layer->SetAdjustmentSettings(std::make_shared<CAdjustmentLayerInvertSettings>());
            else {
                auto e = std::make_shared<CAdjustmentLayerExposureSettings>();
                e->Params["Exposure"] = "0.3";
                layer->SetAdjustmentSettings(e);
            }
            layer->SetMask(Pattern(kWidth, kHeight, 8, static_cast<unsigned>(i)));
        } else {
            layer->SetImage(Pattern(kWidth, kHeight, i == 0 ? 24 : 32, static_cast<unsigned>(i)));
            layer->SetBlendMode(modes[i % 8]);
            layer->SetOpacity(60 + i * 2);
            if (i % 3 == 1) layer->SetMask(Pattern(kWidth, kHeight, 8, static_cast<unsigned>(100 + i)));
        }
        doc->InsertLayer(layer, i);
    }
    return doc;
}

}  // namespace bench_layers
