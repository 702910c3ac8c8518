#include "common/pimage/develop/develop_entry.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_pixels.h"
#include "common/pimage/develop/develop_legacy_settings.h"
#include "common/pimage/develop/develop_processor.h"
#include "common/pimage/develop/develop_settings_text.h"
#include "common/pimage/develop/develop_tone_stages.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"

namespace {

std::atomic<DevelopMaskBuilder> g_maskBuilder{nullptr};

// The entry points start the develop library when nothing else has: a
// caller that installed its own stages keeps them.
void StartDevelopLibrary() {
    static const bool started = [] {
        if (!GetDevelopToneStagesFactory()) RegisterDevelopLibrary();
        return true;
    }();
    (void)started;
}

// The render settings every entry render shares.
CDevelopRenderSettings EntryRenderSettings(bool raw, double scale, int eightBit, const float* cropRect,
                                           const RawRenderSettings* rawInfo, const char* cameraCurveText) {
    CDevelopRenderSettings r;
    r.Mode = kDevelopRenderFull;
    r.DetailScale = scale;
    r.PassKind = 2;
    r.ConvertTo8Bit = eightBit;
    r.IsRaw = raw ? 1 : 0;
    if (raw) {
        if (cropRect)
            for (int i = 0; i < 4; ++i) r.NormalizedCrop[static_cast<std::size_t>(i)] = cropRect[i];
        if (rawInfo) r.RawInfo = *rawInfo;
        r.DemosaicRequired = 1;
        r.DemosaicCompanion = 1;
        if (cameraCurveText) ReadLegacyCurveSettings(cameraCurveText, &r.CameraCurve, nullptr);
    }
    return r;
}

}  // namespace

void SetDevelopMaskBuilder(DevelopMaskBuilder builder) { g_maskBuilder.store(builder); }

bool NeedsImageForMasks(const CDevelopParams& s) {
    for (const CSelectiveAdjustment& a : s.GetGroup(CDevelopParams::TuningBrushes).Adjustments)
        for (const std::string& stroke : a.Strokes)
            if (std::atoi(stroke.c_str()) == 4) return true;
    return false;
}

CDIBPtr DevelopRawWithProfile(const CDIBPtr& image, double scale, const float* cropRect,
                              const RawRenderSettings* rawInfo, const char* cameraCurveText) {
    StartDevelopLibrary();
    if (image.IsEmpty()) return {};
    const CDevelopRenderSettings r = EntryRenderSettings(true, scale, 1, cropRect, rawInfo, cameraCurveText);
    CDevelopProcessor p;
    p.SetRenderSettings(r);
    CDevelopParams s(1);
    s.ColorProfile.Active = 1;
    std::string name = sys::Utf16ToUtf8(r.RawInfo.RawParams.m_cameraProfile.name);
    if (name.size() > 260) name.resize(260);
    s.ColorProfile.ProfileName = name;
    IDevelopToneStages* stages = p.GetToneStages();
    if (!stages) {
        sys::DebugOut("develop: raw development with the camera profile skipped: no demosaic and colour stages are installed\n");
        return {};
    }
    const sys::RECT whole{0, 0, image->GetWidth(), image->GetHeight()};
    CDIBPtr I = p.DemosaicRegion(image, whole, s, 1, 0);
    if (I.IsEmpty()) return {};
    ToneColorPassOptions o;
    o.RegionOnly = 1;
    I = stages->RunColorPipeline(p, I, sys::RECT{0, 0, I->GetWidth(), I->GetHeight()}, s, o);
    if (!I.IsEmpty() && I->GetBitCount() == 64) SetDIBAlpha(I, 1.0f);
    return I;
}

CDIBPtr ApplyDevelopProcessing(const CDIBPtr& source, unsigned raw, const float* cropRect,
                               const RawRenderSettings* rawInfo, const char* cameraCurveText,
                               const char* settingsText, double scale, FilterProgressCallback callback,
                               void* userData, int inPlace, int eightBitOutput, const DevelopMaskMap& masks,
                               int maskState) {
    StartDevelopLibrary();
    CDevelopParams S(raw ? 1 : 0);
    if (settingsText && *settingsText) ReadDevelopSettings(settingsText, S);
    if (raw && !S.ColorProfile.Active) {
        // Named after the render settings' camera profile as they stand
        // before the raw information is copied in: the default, empty name.
        S.ColorProfile.Active = 1;
        S.ColorProfile.ProfileName = sys::Utf16ToUtf8(CDevelopRenderSettings().RawInfo.RawParams.m_cameraProfile.name);
    }
    if (!masks.empty()) {
        for (const auto& [key, images] : masks)
            for (CSelectiveAdjustmentGroup* g : S.GetSelectiveGroups()) {
                if (g->EditorState[CSelectiveAdjustmentGroup::kToolKind] != key.first ||
                    g->EditorState[CSelectiveAdjustmentGroup::kTarget] != key.second)
                    continue;
                for (std::size_t i = 0; i < images.size() && i < g->Adjustments.size(); ++i)
                    if (!images[i].IsEmpty()) g->Adjustments[i].Mask = images[i];
                g->MaskState = maskState;
            }
    } else if (const DevelopMaskBuilder builder = g_maskBuilder.load()) {
        CDIBPtr D = source;
        if (raw && !source.IsEmpty() && NeedsImageForMasks(S)) {
            D = DevelopRawWithProfile(source, scale, cropRect, rawInfo, cameraCurveText);
            if (D.IsEmpty()) return {};
        }
        builder(S, D.IsEmpty() ? sys::SIZE{0, 0} : sys::SIZE{D->GetWidth(), D->GetHeight()}, D);
    }
    const CDevelopRenderSettings R = EntryRenderSettings(raw != 0, scale, eightBitOutput, cropRect, rawInfo,
                                                         cameraCurveText);
    CDevelopProcessor P;
    P.SetRenderSettings(R);
    S.ProgressCallback = callback;
    S.ProgressUserData = userData;
    S.InPlace = inPlace;
    CDIBPtr result = P.Apply(source, S);
    if (result.IsEmpty()) {
        sys::DebugOut("ApplyDevelopProcessing: Failed!\n");
        return {};
    }
    if (raw && result->GetPixelFormat() == kDIB_RGBA64)
        for (int y = 0; y < result->GetHeight(); ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(result->GetScanLine(y));
            for (int x = 0; x < result->GetWidth(); ++x) row[4 * x + 3] = 65535;
        }
    return result;
}
