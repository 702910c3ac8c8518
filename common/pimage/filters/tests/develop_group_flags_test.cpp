// Group flags: their mask form, the version setter and the copies of exactly
// the selected groups.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/pimage/filters/develop/develop_params.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

using FlagPtr = std::int32_t DevelopGroupFlags::*;

DevelopGroupFlags Only(FlagPtr flag) {
    DevelopGroupFlags f;
    f.*flag = 1;
    return f;
}

// Every part of the settings that CopyGroups can copy, by name, with a
// comparison that sees every field of it.
struct Part {
    std::string name;
    std::function<bool(const CDevelopParams&, const CDevelopParams&)> same;
};

std::vector<Part> Parts() {
    std::vector<Part> parts = {
        {"Exposure.Treatment", [](auto& a, auto& b) { return a.Exposure.Treatment == b.Exposure.Treatment; }},
        {"Exposure.Exposure", [](auto& a, auto& b) { return a.Exposure.Exposure == b.Exposure.Exposure; }},
        {"Exposure.HighlightRecovery",
         [](auto& a, auto& b) { return a.Exposure.HighlightRecovery == b.Exposure.HighlightRecovery; }},
        {"Exposure.FillLight", [](auto& a, auto& b) { return a.Exposure.FillLight == b.Exposure.FillLight; }},
        {"Exposure.Contrast", [](auto& a, auto& b) { return a.Exposure.Contrast == b.Exposure.Contrast; }},
        {"Exposure.Saturation", [](auto& a, auto& b) { return a.Exposure.Saturation == b.Exposure.Saturation; }},
        {"Exposure.Dehaze", [](auto& a, auto& b) { return a.Exposure.Dehaze == b.Exposure.Dehaze; }},
        {"Exposure.Vibrance", [](auto& a, auto& b) { return a.Exposure.Vibrance == b.Exposure.Vibrance; }},
        {"Exposure.ClarityStrength",
         [](auto& a, auto& b) { return a.Exposure.ClarityStrength == b.Exposure.ClarityStrength; }},
        {"Exposure.Base",
         [](auto& a, auto& b) { return a.Exposure.Active == b.Exposure.Active && a.Exposure.Version == b.Exposure.Version; }},
        {"Exposure.Levels", [](auto& a, auto& b) { return a.Exposure.WhiteLevel == b.Exposure.WhiteLevel; }},
        {"WhiteBalance", [](auto& a, auto& b) { return a.WhiteBalance.Equals(b.WhiteBalance); }},
        {"ToneCurves", [](auto& a, auto& b) { return a.ToneCurves.Equals(b.ToneCurves); }},
        {"BrightnessContrastCurves",
         [](auto& a, auto& b) { return a.BrightnessContrastCurves.Equals(b.BrightnessContrastCurves); }},
        {"AdvancedHSL",
         [](auto& a, auto& b) { return a.AdvancedHSL.Equals(b.AdvancedHSL) && a.AdvancedHSL.HueCurve == b.AdvancedHSL.HueCurve; }},
        {"AdvancedBlackAndWhite", [](auto& a, auto& b) { return a.AdvancedBlackAndWhite.Equals(b.AdvancedBlackAndWhite); }},
        {"ColorProfile", [](auto& a, auto& b) { return a.ColorProfile.Equals(b.ColorProfile); }},
        {"Lighting", [](auto& a, auto& b) { return a.Lighting.Equals(b.Lighting) && a.Lighting.Mode == b.Lighting.Mode; }},
        {"SplitTone", [](auto& a, auto& b) { return a.SplitTone.Equals(b.SplitTone); }},
        {"Sharpening", [](auto& a, auto& b) { return a.Sharpening.Equals(b.Sharpening); }},
        {"SkinTune", [](auto& a, auto& b) { return a.SkinTune.Equals(b.SkinTune); }},
        {"Perspective", [](auto& a, auto& b) { return a.Perspective.Equals(b.Perspective); }},
        {"Vignette", [](auto& a, auto& b) { return a.Vignette.Equals(b.Vignette); }},
        {"Rotation", [](auto& a, auto& b) { return a.Rotation.Equals(b.Rotation); }},
        {"PostCropVignette", [](auto& a, auto& b) { return a.PostCropVignette.Equals(b.PostCropVignette); }},
        {"SoftFocus", [](auto& a, auto& b) { return a.SoftFocus.Equals(b.SoftFocus); }},
        {"NoiseReduction",
         [](auto& a, auto& b) {
             return a.NoiseReduction.Equals(b.NoiseReduction) &&
                    a.NoiseReduction.DenoiseLevelsA == b.NoiseReduction.DenoiseLevelsA;
         }},
        {"ChromaticAberration", [](auto& a, auto& b) { return a.ChromaticAberration.Equals(b.ChromaticAberration); }},
        {"LensDistortion",
         [](auto& a, auto& b) {
             return a.LensDistortion.Equals(b.LensDistortion) && *a.LensDistortion.Auto == *b.LensDistortion.Auto;
         }},
        {"Crop", [](auto& a, auto& b) { return a.Crop.Equals(b.Crop); }},
        {"RedEye", [](auto& a, auto& b) { return a.RedEye.Equals(b.RedEye); }},
        {"Style", [](auto& a, auto& b) { return a.CrossProcess.Equals(b.CrossProcess); }},
        {"CloneHeal",
         [](auto& a, auto& b) {
             return a.CloneHeal.Equals(b.CloneHeal) && a.CloneHeal.StrokeImage == b.CloneHeal.StrokeImage;
         }},
        {"LUT", [](auto& a, auto& b) { return a.LUT.Equals(b.LUT); }},
        {"Platform", [](auto& a, auto& b) { return a.Platform == b.Platform; }},
    };
    for (int g = 0; g < CDevelopParams::kGroupCount; ++g)
        parts.push_back({CDevelopParams::GroupKey(g), [g](auto& a, auto& b) {
                             return a.GetGroup(g).Equals(b.GetGroup(g)) &&
                                    a.GetGroup(g).Adjustments[3].Mask == b.GetGroup(g).Adjustments[3].Mask;
                         }});
    return parts;
}

// A settings object in which every part differs from a new one.
CDevelopParams EverythingChanged() {
    CDevelopParams d;
    d.Platform = 0;
    d.Exposure.Active = 1;
    d.Exposure.Version = 7;
    d.Exposure.Treatment = 1;
    d.Exposure.Exposure = 0.5;
    d.Exposure.HighlightRecovery = 0.2;
    d.Exposure.FillLight = 0.1;
    d.Exposure.Contrast = 10;
    d.Exposure.Saturation = 11;
    d.Exposure.Dehaze = 12;
    d.Exposure.Vibrance = 13;
    d.Exposure.ClarityStrength = 0.3;
    d.Exposure.WhiteLevel = 200;
    d.WhiteBalance.AsShot = 0;
    d.ToneCurves.Curves[1].Gamma = 2;
    d.BrightnessContrastCurves.UseLegacyCameraCurve = 1;
    d.BrightnessContrastCurves.Active = 1;
    d.AdvancedHSL.HueCurve[3] = 9;
    d.AdvancedHSL.Mode = 1;
    d.AdvancedHSL.HueSliders[2] = 4;
    d.AdvancedBlackAndWhite.TintAmount = 5;
    d.ColorProfile.ProfileName = "AdobeRGB1998.icc";
    d.Lighting.Mode = 2;
    d.Lighting.BrighteningCurve[9] = 1.5;
    d.SplitTone.ShadowsHue = 30;
    d.Sharpening.Amount = 40;
    d.SkinTune.Radius = 10;
    d.Perspective.Vertical = 3;
    d.Vignette.Radius = 20;
    d.Rotation.StraightenAngle = 2.5;
    d.PostCropVignette.Strength = 0.4;
    d.SoftFocus.Strength = 0.4;
    d.NoiseReduction.Luma = 0.2;
    d.NoiseReduction.DenoiseLevelsA[0].Values[3] = 2;
    d.ChromaticAberration.RedCyan = 4;
    d.LensDistortion.AutoCorrectionEnabled = 1;
    d.LensDistortion.Auto->m_strLensModel = "lens";
    d.Crop.Right = 0.7;
    d.RedEye.EyePositions = {{0.1, 0.2}};
    d.CrossProcess.EnableGradientMap = 1;
    d.CloneHeal.Strokes = {"heal"};
    d.CloneHeal.StrokeImage = ft::MakeConst(2, 2, 24, 0);
    d.LUT.Title = "t";
    for (int g = 0; g < CDevelopParams::kGroupCount; ++g) {
        d.GetGroup(g).Active = 1;
        d.GetGroup(g).Adjustments[3].Mask = ft::MakeConst(2, 2, 8, 9);
        d.GetGroup(g).AddStroke(3, "stroke");
    }
    return d;
}

std::set<std::string> Copied(const DevelopGroupFlags& flags) {
    const CDevelopParams source = EverythingChanged(), fresh;
    CDevelopParams target;
    source.CopyGroups(target, flags);
    std::set<std::string> changed;
    for (const Part& p : Parts())
        if (!p.same(target, fresh)) {
            changed.insert(p.name);
            EXPECT_TRUE(p.same(target, source)) << p.name << " copied only in part";
        }
    return changed;
}

}  // namespace

TEST(DevelopGroupFlags, MaskForm) {
    DevelopGroupFlags all;
    InitDevelopGroupFlags(all);
    std::uint64_t want = 0;
    for (int b = 0; b <= 45; ++b)
        if (b != 5 && b != 6 && b != 13) want |= std::uint64_t{1} << b;
    EXPECT_EQ(all.ToMask(), want);

    DevelopGroupFlags f;
    f.FromMask(~std::uint64_t{0});
    EXPECT_EQ(f.ToMask(), want);
    EXPECT_EQ(f.LUT, 1);
    f.FromMask(0);
    EXPECT_EQ(f.ToMask(), 0u);

    // Each flag sits on its own bit.
    const std::pair<FlagPtr, int> bits[] = {{&DevelopGroupFlags::Saturation, 7},  {&DevelopGroupFlags::Dehaze, 41},
                                            {&DevelopGroupFlags::Vignette, 24},   {&DevelopGroupFlags::Crop, 21},
                                            {&DevelopGroupFlags::SkinTune, 42},   {&DevelopGroupFlags::Grain, 43},
                                            {&DevelopGroupFlags::Lighting, 14},   {&DevelopGroupFlags::AllSelectiveAdjustments, 45}};
    for (const auto& [flag, bit] : bits) {
        EXPECT_EQ(Only(flag).ToMask(), std::uint64_t{1} << bit) << bit;
        DevelopGroupFlags back;
        back.FromMask(std::uint64_t{1} << bit);
        EXPECT_EQ(back.*flag, 1) << bit;
    }

    DevelopGroupFlags crop = Only(&DevelopGroupFlags::Crop);
    crop.Crop = 5;  // any non-zero value selects
    crop.Invert();
    EXPECT_EQ(crop.ToMask(), want & ~(std::uint64_t{1} << 21));

    DevelopGroupFlags a = Only(&DevelopGroupFlags::Crop), b = Only(&DevelopGroupFlags::RedEye);
    a.Unite(b);
    EXPECT_EQ(std::make_pair(a.Crop, a.RedEye), std::make_pair(1, 1));
    a.Intersect(b);
    EXPECT_EQ(std::make_pair(a.Crop, a.RedEye), std::make_pair(0, 1));
    a.ClearRedEye();
    a.SelectGeometry();
    EXPECT_EQ(a.ToMask(), (1u << 18) | (1u << 19) | (1u << 20) | (1u << 21));
}

TEST(DevelopGroupFlags, CopyGroupsCopiesExactlyTheSelectedParts) {
    const std::set<std::string> exposureBase = {"Exposure.Base"};
    struct Case {
        FlagPtr flag;
        std::set<std::string> copied;
    };
    auto with = [&](std::string key) {
        std::set<std::string> s = exposureBase;
        s.insert(std::move(key));
        return s;
    };
    const Case cases[] = {
        {&DevelopGroupFlags::ExposureTreatment, with("Exposure.Treatment")},
        {&DevelopGroupFlags::ExposureAmount, with("Exposure.Exposure")},
        {&DevelopGroupFlags::HighlightRecovery, with("Exposure.HighlightRecovery")},
        {&DevelopGroupFlags::Contrast, with("Exposure.Contrast")},
        {&DevelopGroupFlags::FillLight, with("Exposure.FillLight")},
        {&DevelopGroupFlags::Saturation, with("Exposure.Saturation")},
        {&DevelopGroupFlags::Dehaze, with("Exposure.Dehaze")},
        {&DevelopGroupFlags::Vibrance, with("Exposure.Vibrance")},
        {&DevelopGroupFlags::Clarity, with("Exposure.ClarityStrength")},
        {&DevelopGroupFlags::WhiteBalance, {"WhiteBalance"}},
        {&DevelopGroupFlags::ColorProfile, {"ColorProfile"}},
        {&DevelopGroupFlags::ToneCurves, {"ToneCurves"}},
        {&DevelopGroupFlags::BrightnessContrastCurves, {"BrightnessContrastCurves"}},
        {&DevelopGroupFlags::Lighting, {"Lighting"}},
        {&DevelopGroupFlags::Sharpening, {"Sharpening"}},
        {&DevelopGroupFlags::NoiseReduction, {"NoiseReduction"}},
        {&DevelopGroupFlags::ChromaticAberration, {"ChromaticAberration"}},
        {&DevelopGroupFlags::LensDistortion, {"LensDistortion"}},
        {&DevelopGroupFlags::Rotation, {"Rotation"}},
        {&DevelopGroupFlags::Perspective, {"Perspective"}},
        {&DevelopGroupFlags::Vignette, {"Vignette"}},
        {&DevelopGroupFlags::Crop, {"Crop"}},
        {&DevelopGroupFlags::AdvancedHSL, {"AdvancedHSL"}},
        {&DevelopGroupFlags::AdvancedBlackAndWhite, {"AdvancedBlackAndWhite"}},
        {&DevelopGroupFlags::SplitTone, {"SplitTone"}},
        {&DevelopGroupFlags::RedEye, {"RedEye"}},
        {&DevelopGroupFlags::TuningBrushes, {"TuningBrushes"}},
        {&DevelopGroupFlags::TuningGradients, {"TuningGradients"}},
        {&DevelopGroupFlags::TuningRadialGradients, {"TuningRadialGradients"}},
        {&DevelopGroupFlags::DetailBrushes, {"DetailBrushes"}},
        {&DevelopGroupFlags::DetailGradients, {"DetailGradients"}},
        {&DevelopGroupFlags::DetailRadialGradients, {"DetailRadialGradients"}},
        {&DevelopGroupFlags::PostCropVignette, {"PostCropVignette"}},
        {&DevelopGroupFlags::SoftFocus, {"SoftFocus"}},
        {&DevelopGroupFlags::CrossProcess, {"Style"}},
        {&DevelopGroupFlags::CloneHeal, {"CloneHeal"}},
        {&DevelopGroupFlags::PhotoEffect, {}},
        {&DevelopGroupFlags::AddColor, {}},
        {&DevelopGroupFlags::GradientMap, {}},
        {&DevelopGroupFlags::SkinTune, {"SkinTune"}},
        {&DevelopGroupFlags::Grain, {}},
        {&DevelopGroupFlags::LUT, {"LUT"}},
        {&DevelopGroupFlags::AllSelectiveAdjustments,
         {"TuningBrushes", "TuningGradients", "TuningRadialGradients", "DetailBrushes", "DetailGradients",
          "DetailRadialGradients"}},
    };
    static_assert(std::size(cases) == DevelopGroupFlags::kFlagCount);
    for (const Case& c : cases) {
        const DevelopGroupFlags f = Only(c.flag);
        EXPECT_EQ(Copied(f), c.copied) << "mask " << f.ToMask();
    }
    EXPECT_TRUE(Copied(DevelopGroupFlags{}).empty());
    // Everything but the platform and the keyless exposure values.
    DevelopGroupFlags all;
    InitDevelopGroupFlags(all);
    const std::set<std::string> copied = Copied(all);
    EXPECT_EQ(copied.size(), Parts().size() - 2);
    EXPECT_FALSE(copied.count("Platform"));
    EXPECT_FALSE(copied.count("Exposure.Levels"));
}

TEST(DevelopGroupFlags, VersionsOfTheSelectedGroups) {
    struct Case {
        FlagPtr flag;
        std::int32_t& (*version)(CDevelopParams&);  // null: no version may change
    };
    const Case cases[] = {
        {&DevelopGroupFlags::Vibrance, [](CDevelopParams& d) -> std::int32_t& { return d.Exposure.Version; }},
        {&DevelopGroupFlags::CrossProcess, [](CDevelopParams& d) -> std::int32_t& { return d.CrossProcess.Version; }},
        {&DevelopGroupFlags::PhotoEffect, nullptr},
        {&DevelopGroupFlags::Grain, nullptr},
        {&DevelopGroupFlags::SkinTune, nullptr},
        {&DevelopGroupFlags::AllSelectiveAdjustments, nullptr},
        {&DevelopGroupFlags::DetailGradients,
         [](CDevelopParams& d) -> std::int32_t& { return d.GetGroup(CDevelopParams::DetailGradients).Version; }},
        {&DevelopGroupFlags::LUT, [](CDevelopParams& d) -> std::int32_t& { return d.LUT.Version; }},
        {&DevelopGroupFlags::CloneHeal, [](CDevelopParams& d) -> std::int32_t& { return d.CloneHeal.Version; }},
    };
    const CDevelopParams fresh;
    for (const Case& c : cases) {
        CDevelopParams d;
        EXPECT_TRUE(SetDevelopGroupVersions(&d, 3, Only(c.flag)));
        if (c.version) {
            EXPECT_EQ(c.version(d), 3);
            c.version(d) = 9;
        }
        EXPECT_TRUE(d.Equals(fresh)) << "mask " << Only(c.flag).ToMask();
    }
    EXPECT_FALSE(SetDevelopGroupVersions(nullptr, 9, DevelopGroupFlags{}));
}
