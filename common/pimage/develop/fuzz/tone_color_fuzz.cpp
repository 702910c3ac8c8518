// Develops a small picture with settings made of the fuzzer's input (the
// values the settings text can carry, NaN and infinities included) through
// the tone and colour pass and the colour pipeline of pictures. Every run
// must stay inside its tables and pictures.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/develop/color_pipeline.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    uint32_t Byte() {
        if (!size) return 0;
        --size;
        return *data++;
    }
    int Int(int lo, int hi) { return lo + static_cast<int>((Byte() << 8 | Byte()) % static_cast<uint32_t>(hi - lo + 1)); }
    double Double() {
        double d = 0;
        uint8_t bytes[8] = {};
        for (auto& b : bytes) b = static_cast<uint8_t>(Byte());
        std::memcpy(&d, bytes, sizeof d);
        return (Byte() & 1) ? d : (static_cast<int>(Byte()) - 128) / 32.0;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool made = (CreateDIBFactory(), true);
    (void)made;
    Reader in{data, size};
    const int w = in.Int(1, 24), h = in.Int(1, 24);
    const int bpps[] = {8, 16, 24, 64};
    const int bpp = bpps[in.Byte() % 4];
    CDIBPtr img = GetDIBFactory()->GetDIB(w, h, bpp, 0, nullptr, nullptr, bpp == 16);
    if (img.IsEmpty()) return 0;
    for (int r = 0; r < h; ++r) {
        std::uint8_t* row = img->GetScanLine(r);
        const int bytes = bpp == 8 ? w : (bpp == 16 ? 2 * w : (bpp == 24 ? 3 * w : 8 * w));
        for (int i = 0; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(in.Byte());
    }
    ToneColorPassSettings s;
    DevelopColorSettings& c = s.color;
    c.exposureActive = in.Byte() & 1;
    c.exposure = in.Double();
    c.highlightRecovery = in.Double();
    c.contrast = in.Int(-300, 300);
    c.fillLight = in.Double();
    c.whiteBalanceActive = in.Byte() & 1;
    c.asShot = in.Byte() & 1;
    c.temperature = in.Int(-1000, 60000);
    c.tint = in.Int(-300, 300);
    c.strength = in.Int(-200, 300);
    c.useLegacyCameraCurve = in.Byte() & 1;
    s.raw.isRaw = in.Byte() & 1;
    s.raw.channelCount = in.Int(1, 4);
    s.raw.whiteLevel = in.Int(-10, 70000);
    s.raw.baselineExposure = in.Double();
    s.blackLevel = in.Int(-10, 300);
    s.whiteLevel = in.Int(-10, 300);
    s.crossProcessActive = in.Byte() & 1;
    s.crossProcessStrength = in.Double();
    s.splitToneActive = in.Byte() & 1;
    s.shadowsHue = in.Int(-720, 720);
    s.highlightsHue = in.Int(-720, 720);
    s.shadowsSaturation = in.Int(-200, 200);
    s.highlightsSaturation = in.Int(-200, 200);
    s.balance = in.Int(-200, 200);
    s.showClipping = in.Byte() & 1;
    s.takeHistogram = in.Byte() & 1;
    s.defringeStrength = in.Int(0, 20);
    s.defringeColor = in.Int(-100, 200);
    s.defringeRadius = in.Int(0, 50);
    if (s.defringeStrength) {
        s.defringeMask = GetDIBFactory()->GetGrayDIB(w, h);
        for (int r = 0; r < h; ++r) std::memset(s.defringeMask->GetScanLine(r), static_cast<int>(in.Byte()), w);
    }
    SelectiveLists sel;
    if (in.Byte() & 1) {
        sel.maskWidth = in.Int(1, 30);
        sel.maskHeight = in.Int(1, 30);
        const int kinds[] = {kSelectiveExposure, kSelectiveFillLight, kSelectiveContrast, kSelectiveWhiteBalance,
                             kSelectiveOverlay, kSelectiveCurves};
        for (int k : kinds) {
            if (!(in.Byte() & 1)) continue;
            SelectiveEntry e;
            e.mask = GetDIBFactory()->GetGrayDIB(sel.maskWidth, sel.maskHeight);
            for (int r = 0; r < sel.maskHeight; ++r)
                std::memset(e.mask->GetScanLine(r), static_cast<int>(in.Byte()), sel.maskWidth);
            e.value = in.Double();
            e.hasWhiteBalance = true;
            e.multipliers = {in.Double(), in.Double(), in.Double()};
            e.overlaySaturation = static_cast<float>(in.Double());
            e.overlayHue = static_cast<float>(in.Double());
            if (k == kSelectiveCurves) {
                e.curves.resize(3);
                for (auto& curve : e.curves)
                    for (int i = 0; i < 256; ++i) curve[i] = static_cast<int>(in.Byte());
            }
            sel.lists[in.Byte() % 3][k].push_back(e);
        }
    }
    const int left = in.Int(0, w - 1), top = in.Int(0, h - 1);
    const RECT region{left, top, in.Int(left + 1, w), in.Int(top + 1, h)};
    CDevelopColorState state;
    ColorPipelineCache cache;
    ToneColorPassHistograms histograms;
    RunColorPipeline(img, region, in.Byte() & 1, s, sel, state, cache, &histograms);
    if (bpp == 64) RunToneAndColorPass(img, region, s, sel, state, &histograms);
    return 0;
}
