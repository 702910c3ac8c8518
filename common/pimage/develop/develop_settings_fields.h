// Shared by the writer and the readers of the develop settings text: the
// keys of the groups whose fields are plain integers and doubles (one table
// per group, in the writer's order), and the parsed document the readers
// look keys up in.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/pimage/filters/develop/develop_params.h"
#include "core/xml/cobrax_xml_parser.h"

namespace devtext {

// One keyed field of a group: an integer or a double.
template <class G>
struct Field {
    const char* key;
    std::int32_t G::*i = nullptr;
    double G::*d = nullptr;
};

template <class G>
constexpr Field<G> Int(const char* key, std::int32_t G::*m) {
    return {key, m, nullptr};
}
template <class G>
constexpr Field<G> Dbl(const char* key, double G::*m) {
    return {key, nullptr, m};
}

// A group written as its active flag, its version and its fields.
template <class G, std::size_t N>
struct SimpleGroup {
    const char* active;
    const char* version;
    std::array<Field<G>, N> fields;
};

template <class G, class... F>
constexpr SimpleGroup<G, sizeof...(F)> Group(const char* active, const char* version, F... fields) {
    return {active, version, {fields...}};
}

using WB = CDevelopWhiteBalanceParams;
inline constexpr auto kWhiteBalance =
    Group<WB>("WhiteBalance.Active", "WhiteBalance.Version", Int("WhiteBalance.AsShot", &WB::AsShot),
              Int("WhiteBalance.Temperature", &WB::Temperature), Int("WhiteBalance.Tint", &WB::Tint),
              Int("WhiteBalance.Strength", &WB::Strength));

using ST = CDevelopSplitToneParams;
inline constexpr auto kSplitTone =
    Group<ST>("SplitTone.Active", "SplitTone.Version", Int("SplitTone.HighlightsHue", &ST::HighlightsHue),
              Int("SplitTone.HighlightsSaturation", &ST::HighlightsSaturation),
              Int("SplitTone.ShadowsHue", &ST::ShadowsHue),
              Int("SplitTone.ShadowsSaturation", &ST::ShadowsSaturation), Int("SplitTone.Balance", &ST::Balance));

using SH = CDevelopSharpeningParams;
inline constexpr auto kSharpening =
    Group<SH>("Sharpening.Active", "Sharpening.Version", Int("Sharpening.Amount", &SH::Amount),
              Int("Sharpening.Radius", &SH::Radius), Int("Sharpening.Threshold", &SH::Threshold),
              Int("Sharpening.MaskAmount", &SH::MaskAmount), Int("Sharpening.Detail", &SH::Detail));

using NR = CDevelopNoiseReductionParams;
inline constexpr auto kNoiseReduction =
    Group<NR>("NoiseReduction.Active", "NoiseReduction.Version", Dbl("NoiseReduction.Luma", &NR::Luma),
              Dbl("NoiseReduction.LumaStrength", &NR::LumaStrength), Dbl("NoiseReduction.Color", &NR::Color),
              Dbl("NoiseReduction.PreserveDetail", &NR::PreserveDetail),
              Dbl("NoiseReduction.PreserveDetailThreshold", &NR::PreserveDetailThreshold));

using SK = CDevelopSkinTuneParams;
inline constexpr auto kSkinTune =
    Group<SK>("SkinTune.Active", "SkinTune.Version", Int("SkinTune.Smoothing", &SK::Smoothing),
              Int("SkinTune.Glow", &SK::Glow), Int("SkinTune.Radius", &SK::Radius));

using CA = CDevelopChromaticAberrationParams;
inline constexpr auto kChromaticAberration =
    Group<CA>("ChromaticAberration.bActive", "ChromaticAberration.Version",
              Int("ChromaticAberration.nRedCyan", &CA::RedCyan),
              Int("ChromaticAberration.nBlueYellow", &CA::BlueYellow),
              Int("ChromaticAberration.nDefringeStrength", &CA::DefringeStrength),
              Int("ChromaticAberration.nDefringeRadius", &CA::DefringeRadius),
              Int("ChromaticAberration.nDefringeColor", &CA::DefringeColor));

using RO = CDevelopRotationParams;
inline constexpr auto kRotation = Group<RO>("Rotation.Active", "Rotation.Version", Int("Rotation.Rotate90", &RO::Rotate90),
                                            Dbl("Rotation.StraightenAngle", &RO::StraightenAngle));

using PE = CDevelopPerspectiveParams;
inline constexpr auto kPerspective =
    Group<PE>("Perspective.Active", "Perspective.Version", Int("Perspective.Vertical", &PE::Vertical),
              Int("Perspective.Horizontal", &PE::Horizontal), Int("Perspective.TrapezoidH", &PE::TrapezoidH),
              Int("Perspective.TrapezoidV", &PE::TrapezoidV));

using VI = CDevelopVignetteParams;
inline constexpr auto kVignette = Group<VI>("Vignette.Active", "Vignette.Version", Int("Vignette.Radius", &VI::Radius),
                                            Int("Vignette.Strength", &VI::Strength));

using PV = CDevelopPostCropVignetteParams;
inline constexpr auto kPostCropVignette =
    Group<PV>("PostCropVignette.Active", "PostCropVignette.Version", Dbl("PostCropVignette.Strength", &PV::Strength),
              Dbl("PostCropVignette.Radius", &PV::Radius), Dbl("PostCropVignette.Feathering", &PV::Feathering),
              Dbl("PostCropVignette.Roundness", &PV::Roundness));

using SF = CDevelopSoftFocusParams;
inline constexpr auto kSoftFocus =
    Group<SF>("SoftFocus.Active", "SoftFocus.Version", Dbl("SoftFocus.Strength", &SF::Strength),
              Dbl("SoftFocus.Brightness", &SF::Brightness), Dbl("SoftFocus.Contrast", &SF::Contrast),
              Dbl("SoftFocus.TonalWidth", &SF::TonalWidth));

// The crop's keys but its orientation, which the reader handles apart.
using CR = CDevelopCropParams;
inline constexpr auto kCrop =
    Group<CR>("Crop.Active", "Crop.Version", Int("Crop.Automatic", &CR::Automatic), Dbl("Crop.Left", &CR::Left),
              Dbl("Crop.Top", &CR::Top), Dbl("Crop.Right", &CR::Right), Dbl("Crop.Bottom", &CR::Bottom),
              Int("Crop.ProportionConstrained", &CR::ProportionConstrained),
              Int("Crop.ProportionConstrainedOriginal", &CR::ProportionConstrainedOriginal),
              Int("Crop.ProportionNum", &CR::ProportionNum), Int("Crop.ProportionDen", &CR::ProportionDen));
inline constexpr const char* kCropOrientation = "Crop.ProportionOrientation";

// The style group: its active flag and version, then its parts, each under
// its own flag.
using XP = CDevelopCrossProcessParams;
inline constexpr const char* kStyleActive = "Style.Active";
inline constexpr const char* kStyleVersion = "CrossProcess.Version";
inline constexpr std::array<Field<XP>, 1> kStyleCrossProcess = {Dbl("Style.CrossProcessStrength", &XP::CrossProcessStrength)};
inline constexpr std::array<Field<XP>, 4> kStylePhotoEffect = {
    Int("Style.EnablePhotoEffect", &XP::EnablePhotoEffect), Int("Style.PhotoEffectOpacity", &XP::PhotoEffectOpacity),
    Int("Style.PhotoEffectBlendMode", &XP::PhotoEffectBlendMode), Int("Style.PhotoEffect", &XP::PhotoEffect)};
inline constexpr std::array<Field<XP>, 4> kStyleAddColor = {
    Int("Style.EnableAddColor", &XP::EnableAddColor), Int("Style.AddColorOpacity", &XP::AddColorOpacity),
    Int("Style.AddColorBlendMode", &XP::AddColorBlendMode), Int("Style.AddColorColor", &XP::AddColorColor)};
inline constexpr std::array<Field<XP>, 5> kStyleGradientMap = {
    Int("Style.EnableGradientMap", &XP::EnableGradientMap), Int("Style.GradientMapOpacity", &XP::GradientMapOpacity),
    Int("Style.GradientMapBlendMode", &XP::GradientMapBlendMode),
    Int("Style.GradientMapColorDark", &XP::GradientMapColorDark),
    Int("Style.GradientMapColorLight", &XP::GradientMapColorLight)};
inline constexpr std::array<Field<XP>, 3> kStyleGrain = {Int("Style.GrainAmount", &XP::GrainAmount),
                                                         Int("Style.GrainSharpness", &XP::GrainSharpness),
                                                         Int("Style.GrainSize", &XP::GrainSize)};

// The exposure group: each key with the flag that selects it, in the
// writer's order (the treatment goes first, with the active flag and
// version).
using EX = CDevelopExposureParams;
struct ExposureKey {
    Field<EX> field;
    std::int32_t DevelopGroupFlags::*flag;
};
inline constexpr const char* kExposureActive = "Exposure.Active";
inline constexpr const char* kExposureVersion = "Exposure.Version";
inline constexpr std::array<ExposureKey, 9> kExposureKeys = {{
    {Int("Exposure.Treatment", &EX::Treatment), &DevelopGroupFlags::ExposureTreatment},
    {Dbl("Exposure.Exposure", &EX::Exposure), &DevelopGroupFlags::ExposureAmount},
    {Dbl("Exposure.HighlightRecovery", &EX::HighlightRecovery), &DevelopGroupFlags::HighlightRecovery},
    {Dbl("Exposure.FillLight", &EX::FillLight), &DevelopGroupFlags::FillLight},
    {Int("Exposure.Contrast", &EX::Contrast), &DevelopGroupFlags::Contrast},
    {Int("Exposure.Saturation", &EX::Saturation), &DevelopGroupFlags::Saturation},
    {Int("Exposure.Dehaze", &EX::Dehaze), &DevelopGroupFlags::Dehaze},
    {Int("Exposure.Vibrance", &EX::Vibrance), &DevelopGroupFlags::Vibrance},
    {Dbl("Exposure.ClarityStrength", &EX::ClarityStrength), &DevelopGroupFlags::Clarity},
}};

// The curve keys after a prefix ("ToneCurves.", "CameraCurves.").
inline constexpr std::array<const char*, 4> kCurveNames = {"RGB", "R", "G", "B"};

// Keys of a selective-adjustment entry: "Group.[i].Field", "Group.[i][k]".
std::string EntryKey(std::string_view group, int entry, std::string_view field);
std::string StrokeKey(std::string_view group, int entry, int stroke);
// The clone and heal stroke keys.
inline constexpr const char* kCloneHealActive = "CloneHeal.Active";
inline constexpr const char* kCloneHealVersion = "CloneHeal.Version";
inline constexpr const char* kCloneHealCount = "CloneHealBrushes.NumStrokes";
std::string CloneHealStrokeKey(int stroke);

// The 32 colour-band keys of a tuning entry in the writer's order (Sat, Bri,
// Hue, Contrast) with their place in CSelectiveAdjustment::Bands.
struct BandKey {
    std::string name;
    int index;
};
const std::vector<BandKey>& TuningBandKeys();

// A parsed settings text. Every parameter is found through an index, so a
// reader's work grows with the text, not with the text times its keys.
class SettingsDocument {
public:
    // False when the text is not XML.
    bool Parse(std::string_view text);

    bool GetInt(std::string_view id, std::int32_t& value) const;
    bool GetFloat(std::string_view id, double& value) const;
    // At most `length` UTF-16 units; an element without text keeps `value`.
    bool GetString(std::string_view id, std::string& value, std::size_t length) const;
    bool HasInt(std::string_view id) const { return Find(id, "int") != nullptr; }
    // Arrays fail (values read so far stay) when the declared count exceeds
    // the capacity or values are missing; `count` is set on success only.
    bool GetIntArray(std::string_view id, std::int32_t* values, std::int32_t capacity, std::int32_t& count) const;
    bool GetFloatArray(std::string_view id, double* values, std::int32_t capacity, std::int32_t& count) const;
    bool GetFloatingPointArray(std::string_view id, float* values, std::int32_t capacity,
                               std::int32_t& count) const;
    // The count a "floatingPoint-array" or "float-array" declares.
    std::optional<std::int32_t> ArrayCount(std::string_view id, std::string_view type) const;

    // The "string" parameters whose id is `prefix` + a stroke index (as "%d"
    // writes it) + `suffix`, with the index below `limit`, by index; the
    // first element of each id counts.
    std::vector<std::pair<int, std::string>> Strokes(std::string_view prefix, std::string_view suffix,
                                                     std::int32_t limit) const;

private:
    const qel::CXMLNode* Find(std::string_view id, std::string_view type) const;

    COBRAXXMLParser m_doc;
    std::unordered_map<std::string, const qel::CXMLNode*> m_index;
    std::vector<std::pair<std::string_view, const qel::CXMLNode*>> m_strings;
};

// Reads the twelve curve keys of one tuning entry and rebuilds its channel
// tables; an entry without all four counts keeps its curves.
void ReadSelectiveAdjustmentCurves(const SettingsDocument& doc, CSelectiveAdjustmentGroup& group, int entry,
                                   std::string_view groupName);

// Reads the fields; true when any was found.
template <class G, std::size_t N>
bool ReadFields(const SettingsDocument& doc, G& g, const std::array<Field<G>, N>& fields) {
    bool found = false;
    for (const Field<G>& f : fields) found |= f.i ? doc.GetInt(f.key, g.*f.i) : doc.GetFloat(f.key, g.*f.d);
    return found;
}

template <class G, std::size_t N>
void WriteFields(COBRAXXMLParser& doc, const G& g, const std::array<Field<G>, N>& fields) {
    for (const Field<G>& f : fields) f.i ? doc.SetIntParam(f.key, g.*f.i) : doc.SetFloatParam(f.key, g.*f.d);
}

}  // namespace devtext
