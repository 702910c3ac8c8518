// Feeds arbitrary text to the develop settings readers, then writes what
// they made and reads it again, and runs the stored-text edits on it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/pimage/develop/develop_legacy_settings.h"
#include "common/pimage/develop/develop_settings_edits.h"
#include "common/pimage/develop/develop_settings_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CDevelopParams params;
    DevelopGroupFlags flags;
    InitDevelopGroupFlags(flags);
    if (ReadDevelopSettingsGroups(text, params, flags)) {
        std::string written;
        WriteDevelopSettings(params, flags, written);
        CDevelopParams again;
        ReadDevelopSettings(written, again);
        params.Equals(again);
        params.HasEffectStage();
    }
    ReadLensDistortionVersion(text);
    DevelopCameraCurve render;
    CDevelopToneCurveParams curves(CDevelopToneCurveParams::kCameraCurve);
    ReadLegacyCurveSettings(text, &render, &curves);
    CDevelopParams turn;
    turn.Rotation.Rotate90 = 1;
    std::string out;
    RotateDevelopSettingsText(text, out, turn);
    SetColorProfileInSettingsText(text, out, "DuvPhoto.icm");
    return 0;
}
