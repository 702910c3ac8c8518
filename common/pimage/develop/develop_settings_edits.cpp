#include "common/pimage/develop/develop_settings_edits.h"

#include "common/pimage/develop/develop_settings_text.h"

bool IsWorkingColorSpaceProfile(std::string_view name) {
    return name == "sRGB Color Space Profile.icm" || name == "DuvPhoto.icm" || name == "ColorMatchRGB.icc" ||
           name == "AdobeRGB1998.icc";
}

void MakeColorProfileSettingsText(std::string& text, std::string_view profileName) {
    CDevelopParams params(0);
    params.ColorProfile.Active = 1;
    params.ColorProfile.ProfileName = std::string(profileName);
    DevelopGroupFlags flags;
    flags.ColorProfile = 1;
    WriteDevelopSettings(params, flags, text);
}

bool SetColorProfileInSettingsText(std::string_view current, std::string& text, std::string_view profileName) {
    if (current.empty()) {
        MakeColorProfileSettingsText(text, profileName);
        return true;
    }
    CDevelopParams params(0);
    DevelopGroupFlags flags;
    InitDevelopGroupFlags(flags);
    ReadDevelopSettingsGroups(current, params, flags);
    flags.ColorProfile = 1;
    params.ColorProfile.Active = 1;
    params.ColorProfile.Version = kDevelopSettingsVersion;
    params.ColorProfile.ProfileName = std::string(profileName);
    WriteDevelopSettings(params, flags, text);
    return true;
}

bool RotateDevelopSettingsText(std::string_view current, std::string& text, const CDevelopParams& turn) {
    if (current.empty()) {
        WriteDevelopSettings(turn, text);
        return true;
    }
    const std::int32_t t = turn.Rotation.Rotate90;
    CDevelopParams s(0);
    DevelopGroupFlags flags;
    InitDevelopGroupFlags(flags);
    ReadDevelopSettingsGroups(current, s, flags);
    s.Rotation.Active = 1;
    const std::int32_t r = s.Rotation.Rotate90;
    bool kept = true;
    if (s.Perspective.Active) {
        s.Perspective.Active = 0;
        s.Perspective.Vertical = s.Perspective.Horizontal = s.Perspective.TrapezoidH = s.Perspective.TrapezoidV = 0;
        s.Crop.Active = 0;
        s.Crop.Left = s.Crop.Top = 0.0;
        s.Crop.Right = s.Crop.Bottom = 1.0;
        kept = false;
    }
    if (s.Crop.Active) {
        CDevelopCropParams& c = s.Crop;
        const double l = c.Left, tp = c.Top, rt = c.Right, b = c.Bottom;
        if (t == 1) {
            c.Left = 1 - b, c.Top = l, c.Right = 1 - tp, c.Bottom = rt;
        } else if (t == -1) {
            c.Left = tp, c.Top = 1 - rt, c.Right = b, c.Bottom = 1 - l;
        } else if (t == 2) {
            c.Left = 1 - rt, c.Top = 1 - b, c.Right = 1 - l, c.Bottom = 1 - tp;
        }
    }
    // The sum of the turns, as a quarter-turn count in -1..2.
    std::int64_t sum = std::int64_t{r} + t;
    sum = ((sum + 1) % 4 + 4) % 4 - 1;
    s.Rotation.Rotate90 = static_cast<std::int32_t>(sum);
    WriteDevelopSettings(s, text);
    return kept;
}
