// Quarter turns and colour profiles written into stored settings texts, and
// the user's default raw settings.
#include <gtest/gtest.h>

#include <tuple>

#include "common/pimage/develop/develop_raw_defaults.h"
#include "common/pimage/develop/develop_settings_edits.h"
#include "common/pimage/develop/develop_settings_text.h"
#include "common/pimage/develop/tests/develop_text_fixture.h"
#include "platform/system/registry.h"
#include "platform/system/testing/temp_dir.h"

using namespace devtest;

namespace {

CDevelopParams Turn(int quarterTurns) {
    CDevelopParams t;
    t.Rotation.Rotate90 = quarterTurns;
    return t;
}

CDevelopParams ReadBack(const std::string& text) {
    CDevelopParams p;
    EXPECT_TRUE(ReadDevelopSettings(text, p));
    return p;
}

}  // namespace

TEST(DevelopSettingsEdits, WorkingColorSpaces) {
    for (const char* name : {"sRGB Color Space Profile.icm", "DuvPhoto.icm", "ColorMatchRGB.icc", "AdobeRGB1998.icc"})
        EXPECT_TRUE(IsWorkingColorSpaceProfile(name)) << name;
    for (const char* name : {"duvphoto.icm", "DuvPhoto.icc", "AdobeRGB1998.icm", "", "/x/DuvPhoto.icm"})
        EXPECT_FALSE(IsWorkingColorSpaceProfile(name)) << name;
}

TEST(DevelopSettingsEdits, QuarterTurnsAddUp) {
    const std::tuple<int, int, int> cases[] = {{2, 2, 0}, {2, 1, -1}, {-1, -1, 2}, {0, -1, -1}, {1, 1, 2}, {-1, 1, 0}};
    for (const auto& [stored, turn, result] : cases) {
        CDevelopParams s;
        s.Rotation.Rotate90 = stored;
        std::string text, out;
        WriteDevelopSettings(s, text);
        EXPECT_TRUE(RotateDevelopSettingsText(text, out, Turn(turn)));
        const CDevelopParams r = ReadBack(out);
        EXPECT_EQ(r.Rotation.Rotate90, result) << stored << " + " << turn;
        EXPECT_EQ(r.Rotation.Active, 1);
    }
}

TEST(DevelopSettingsEdits, TheCropTurnsWithTheImage) {
    struct Case {
        int turn;
        double left, top, right, bottom;
    };
    const Case cases[] = {
        {1, 0.1, 0.1, 0.8, 0.6}, {-1, 0.2, 0.4, 0.9, 0.9}, {2, 0.4, 0.1, 0.9, 0.8}, {0, 0.1, 0.2, 0.6, 0.9}};
    CDevelopParams s;
    s.Crop.Active = 1;
    s.Crop.Left = 0.1, s.Crop.Top = 0.2, s.Crop.Right = 0.6, s.Crop.Bottom = 0.9;
    std::string text;
    WriteDevelopSettings(s, text);
    for (const Case& c : cases) {
        std::string out;
        RotateDevelopSettingsText(text, out, Turn(c.turn));
        const CDevelopCropParams crop = ReadBack(out).Crop;
        EXPECT_NEAR(crop.Left, c.left, 1e-6) << c.turn;
        EXPECT_NEAR(crop.Top, c.top, 1e-6) << c.turn;
        EXPECT_NEAR(crop.Right, c.right, 1e-6) << c.turn;
        EXPECT_NEAR(crop.Bottom, c.bottom, 1e-6) << c.turn;
    }
    // Four quarter turns bring crop and rotation back.
    std::string turned = text;
    for (int i = 0; i < 4; ++i) {
        std::string out;
        RotateDevelopSettingsText(turned, out, Turn(1));
        turned = out;
    }
    const CDevelopParams back = ReadBack(turned);
    EXPECT_NEAR(back.Crop.Top, 0.2, 1e-6);
    EXPECT_NEAR(back.Crop.Right, 0.6, 1e-6);
    EXPECT_EQ(back.Rotation.Rotate90, 0);
    // An inactive crop is left as it is.
    s.Crop.Active = 0;
    WriteDevelopSettings(s, text);
    std::string out;
    RotateDevelopSettingsText(text, out, Turn(1));
    EXPECT_NEAR(ReadBack(out).Crop.Left, 0.1, 1e-6);
}

TEST(DevelopSettingsEdits, APerspectiveCorrectionIsDroppedWithTheCrop) {
    CDevelopParams s;
    s.Perspective.Active = 1;
    s.Perspective.Vertical = 20;
    s.Crop.Active = 1;
    s.Crop.Left = 0.3;
    s.Exposure.Contrast = 5;
    std::string text, out;
    WriteDevelopSettings(s, text);
    EXPECT_FALSE(RotateDevelopSettingsText(text, out, Turn(1)));
    const CDevelopParams r = ReadBack(out);
    EXPECT_EQ(r.Perspective.Active, 0);
    EXPECT_EQ(r.Perspective.Vertical, 0);
    EXPECT_EQ(r.Crop.Active, 0);
    EXPECT_EQ(std::tie(r.Crop.Left, r.Crop.Top, r.Crop.Right, r.Crop.Bottom), std::make_tuple(0.0, 0.0, 1.0, 1.0));
    EXPECT_EQ(r.Exposure.Contrast, 5);
    EXPECT_EQ(r.Rotation.Rotate90, 1);
}

TEST(DevelopSettingsEdits, AnEmptyTextGetsTheGivenSettings) {
    CDevelopParams given = Turn(2);
    given.Sharpening.Amount = 33;
    std::string out;
    EXPECT_TRUE(RotateDevelopSettingsText("", out, given));
    EXPECT_TRUE(ReadBack(out).Equals(given));
}

TEST(DevelopSettingsEdits, ColorProfiles) {
    std::string text;
    MakeColorProfileSettingsText(text, "AdobeRGB1998.icc");
    EXPECT_EQ(Keys(text), (std::vector<std::string>{"string:Platform", "int:ColorProfile.Active", "int:ColorProfile.Version",
                                                    "string:ColorProfile.ProfileName"}));
    CDevelopParams p;
    DevelopGroupFlags f;
    ASSERT_TRUE(ReadDevelopSettingsGroups(text, p, f));
    DevelopGroupFlags only;
    only.ColorProfile = 1;
    EXPECT_EQ(f.ToMask(), only.ToMask());
    EXPECT_EQ(p.ColorProfile.ProfileName, "AdobeRGB1998.icc");

    // The groups the text carried stay, with the new profile.
    CDevelopParams s;
    s.Sharpening.Amount = 44;
    DevelopGroupFlags sharpening;
    sharpening.Sharpening = 1;
    std::string current, out;
    WriteDevelopSettings(s, sharpening, current);
    EXPECT_TRUE(SetColorProfileInSettingsText(current, out, "DuvPhoto.icm"));
    CDevelopParams r;
    ASSERT_TRUE(ReadDevelopSettingsGroups(out, r, f));
    DevelopGroupFlags want = sharpening;
    want.ColorProfile = 1;
    EXPECT_EQ(f.ToMask(), want.ToMask());
    EXPECT_EQ(r.Sharpening.Amount, 44);
    EXPECT_EQ(r.ColorProfile.ProfileName, "DuvPhoto.icm");

    SetColorProfileInSettingsText("", out, "DuvPhoto.icm");
    std::string made;
    MakeColorProfileSettingsText(made, "DuvPhoto.icm");
    EXPECT_EQ(out, made);
    SetColorProfileInSettingsText("not xml", out, "DuvPhoto.icm");  // read as nothing: every group
    EXPECT_GT(Keys(out).size(), 100u);
}

TEST(DevelopRawDefaults, NewRawSettingsTakeTheStoredDefaults) {
    sys::testing::TempDir home("develop-defaults");
    sys::testing::ScopedEnv env{{"TOLVEX_REGISTRY_DIR", (home / "registry").c_str()}};
    const auto store = [](const std::string& text) {
        sys::HKEY key = nullptr;
        ASSERT_EQ(sys::RegCreateKeyEx(sys::HKEY_CURRENT_USER, kDevelopRawDefaultsKey, 0, nullptr, 0, sys::KEY_ALL_ACCESS,
                                      nullptr, &key, nullptr),
                  sys::ERROR_SUCCESS);
        ASSERT_EQ(sys::RegSetString(key, "Generic", text), sys::ERROR_SUCCESS);
        sys::RegCloseKey(key);
    };
    CDevelopParams defaults;
    defaults.Sharpening.Active = 1;
    defaults.Sharpening.Amount = 30;
    defaults.NoiseReduction.Luma = 0.25;  // not saved as a default
    DevelopGroupFlags saved;
    saved.Sharpening = 1;
    std::string text;
    WriteDevelopSettings(defaults, saved, text);
    store(text);

    RegisterDevelopRawDefaults();
    const CDevelopParams raw(1), other(0);
    EXPECT_EQ(raw.Sharpening.Amount, 30);
    EXPECT_EQ(raw.NoiseReduction.Luma, 0.0);
    EXPECT_EQ(other.Sharpening.Amount, 0);

    // Defaults in the older flat keys: read without asking for themselves.
    store(Doc({Int("ExposureCompensationAmount", "50"), Int("USMAmount", "20")}));
    const CDevelopParams legacy(1);
    EXPECT_EQ(legacy.Sharpening.Amount, 75);  // nothing selected: flat keys report no groups here
    SetDevelopRawDefaultsSource(nullptr);
}
