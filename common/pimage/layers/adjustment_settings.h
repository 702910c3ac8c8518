// Adjustment-layer settings: one object per adjustment type, named by the
// type name (also its XML element name) and numbered by the type id. The
// factory makes a settings object by id or by name.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/gpu/d2d_photo_effects.h"
#include "common/pimage/layers/adjustment_effect_chain.h"
#include "core/xml/cobrax_xml_parser.h"
#include "core/xml/xml_parser.h"

// The display name of an adjustment type id from the string table (see
// SetAdjustmentStringLoader), at most 299 UTF-16 units; empty for id 0 and
// an id without a row.
std::string GetAdjustmentLayerTypeName(std::int32_t typeId);

class CAdjustmentLayerSettings {
public:
    CAdjustmentLayerSettings(std::int32_t typeId, std::string typeName)
        : m_typeId(typeId), m_typeName(std::move(typeName)) {}
    virtual ~CAdjustmentLayerSettings() = default;

    virtual std::int32_t GetTypeId() const { return m_typeId; }
    const std::string& GetTypeName() const { return m_typeName; }
    std::int32_t GetMajorVersion() const { return m_major; }
    std::int32_t GetMinorVersion() const { return m_minor; }

    // Appends the settings element (type name, version "1") to parent: one
    // child per field of the type, in its fixed order, then any other child
    // the object keeps from a file. Without a parent the new element is
    // returned unattached and the caller owns it.
    virtual qel::CXMLNode* WriteXml(qel::CXMLNode* parent) const;
    // Reads an element of this type; false for another name or a newer major.
    // The versions read ("major" or "major.minor") are kept; a refused
    // version sets both to 0.
    virtual bool ReadXml(const qel::CXMLNode* element);

    // Applies the adjustment to a 24- or 32-bit image in place; false when
    // the type has no pixel rule here (the image is then unchanged).
    virtual bool Apply(const CDIBPtr& image) const;
    // Apply for an image drawn at `scale` of the document (1 = document
    // pixels): parameters sized in document pixels (blur and sharpening
    // radii) are multiplied by the scale for this call only, so that a
    // zoomed-out render looks like the document-sized one shrunk. The stored
    // parameters are left as they are.
    bool ApplyAtScale(const CDIBPtr& image, float scale) const;
    // For the types that map each colour channel's values on their own
    // (alpha kept), fills the map Apply uses and returns true; false for
    // every other type and for settings that leave the pixels alone. The
    // map does not depend on the scale.
    virtual bool GetColourMap(std::array<std::uint8_t, 256>* map) const;

    virtual std::shared_ptr<CAdjustmentLayerSettings> Clone() const;

    // True for an object of the same class and major version whose
    // parameters are all equal (a parameter not stored counts as its
    // default); the minor version is not compared.
    virtual bool Equals(const CAdjustmentLayerSettings& other) const;
    // Parses a command document and reads the parameters it carries; false,
    // with nothing changed, for text that does not parse.
    virtual bool LoadFromXml(std::string text);
    // Reads the parameters of the type by their ids; a parameter the
    // document lacks leaves its value as it is. Versions are not touched.
    virtual void ReadCommandParameters(COBRAXXMLParser& document);

    // The rows of the adjustment type table for this object's type id: the
    // string id of the display name (0 for no name), whether the renderer
    // must hand it the full-depth pixels beneath, and whether the display
    // conversion of those pixels serves it (that answer wins). False and 0
    // for an id without a row.
    std::int32_t GetNameStringId() const { return GetAdjustmentLayerNameStringId(GetTypeId()); }
    bool NeedsFullDepthSource() const;
    bool AcceptsDisplaySource() const;
    static std::int32_t GetAdjustmentLayerNameStringId(std::int32_t typeId);
    // The display name of this object's type (GetAdjustmentLayerTypeName of
    // its type id): captions of undo records and action steps, the default
    // names of adjustment layers.
    std::string GetDisplayName() const { return GetAdjustmentLayerTypeName(GetTypeId()); }

    // A numeric parameter of the type: its stored value, else its default
    // (0 for a name the type does not have).
    std::int32_t GetIntParam(std::string_view name) const;
    float GetFloatParam(std::string_view name) const;
    void SetIntParam(std::string_view name, std::int32_t value);
    void SetFloatParam(std::string_view name, float value);

    // Builds the chain of effects that applies the adjustment on the
    // context's device; null when the adjustment has no effect here (the
    // renderer then uses Apply), an empty chain when there is nothing to do.
    virtual std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(
        std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale);

    // Named parameters of the type, kept as their stored text.
    std::map<std::string, std::string> Params;

protected:
    // Multiplies the parameters sized in document pixels by scale; called on
    // a copy by ApplyAtScale. The types without such parameters keep all.
    virtual void ScalePixelSizedParams(float scale);
    // Stores the effective value of a numeric parameter (its default when
    // not stored) times scale.
    void ScaleParam(const char* name, double fallback, float scale);

    // The pieces of WriteXml. The class's element with version "1"; the
    // numeric fields of the type in their fixed order (a field that is not
    // stored is written with its default); then every other stored child
    // that is none of those fields nor one of `own` (the children a class
    // writes itself), in name order, so that nothing read from a file is
    // dropped when it is saved again.
    std::unique_ptr<qel::CXMLNode> NewSettingsElement() const;
    void AppendNumericFields(qel::CXMLNode* element) const;
    void AppendOtherStoredChildren(qel::CXMLNode* element, std::initializer_list<std::string_view> own = {}) const;
    // Drops the stored fields whose value is the field's default.
    void ForgetDefaultFields();
    // Appends the element under parent; without a parent the caller owns it.
    static qel::CXMLNode* AttachSettingsElement(qel::CXMLNode* parent, std::unique_ptr<qel::CXMLNode> element);

    std::int32_t m_typeId;
    std::string m_typeName;
    std::int32_t m_major = 1;
    std::int32_t m_minor = 0;
    // The newest major version of the settings elements this program reads.
    static constexpr std::int32_t kHighestMajorVersion = 1;
};

// Inverts the colour channels.
class CAdjustmentLayerInvertSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerInvertSettings() : CAdjustmentLayerSettings(6, "AdjustmentLayerInvert") {}
    bool Apply(const CDIBPtr& image) const override;
    bool GetColourMap(std::array<std::uint8_t, 256>* map) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
};

// Exposure: every colour channel times 2^stops, stops = 2 x "Brightness"
// percent (an "Exposure" value in stops when no Brightness is stored), then
// "Contrast" percent around mid-grey.
class CAdjustmentLayerExposureSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerExposureSettings() : CAdjustmentLayerSettings(1, "AdjustmentLayerExposure") {}
    // An object that holds its exposure only in stops ("Exposure") writes
    // the Brightness that renders the same; a stored Brightness is kept on
    // reading even at its default when "Exposure" is stored too.
    qel::CXMLNode* WriteXml(qel::CXMLNode* parent) const override;
    bool ReadXml(const qel::CXMLNode* element) override;
    bool Apply(const CDIBPtr& image) const override;
    bool GetColourMap(std::array<std::uint8_t, 256>* map) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
};

// Posterize ("Levels", default 4): each colour channel through a 100-step
// table of Levels output values.
class CAdjustmentLayerPosterizeSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerPosterizeSettings() : CAdjustmentLayerSettings(4, "AdjustmentLayerPosterize") {}
    bool Apply(const CDIBPtr& image) const override;
    bool GetColourMap(std::array<std::uint8_t, 256>* map) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
    // The 100-entry table for a level count (2 or more).
    static std::array<float, 100> Table(int levels);
};

// Mixes a solid colour ("Red" 200, "Green" 200, "Blue" 0) in at "Density"
// percent (30).
class CAdjustmentLayerAddSolidColorSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerAddSolidColorSettings() : CAdjustmentLayerSettings(8, "AdjustmentLayerAddSolidColor") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
};

// Grey from percent channel weights ("Red" 30, "Green" 59, "Blue" 11) plus
// "Brightness" percent (0).
class CAdjustmentLayerBlackAndWhiteSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerBlackAndWhiteSettings() : CAdjustmentLayerSettings(9, "AdjustmentLayerBlackAndWhite") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
};

// White where the luminance reaches "Threshold" percent (50), else black.
class CAdjustmentLayerThresholdSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerThresholdSettings() : CAdjustmentLayerSettings(10, "AdjustmentLayerThreshold") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
};

// Curves: one 256-entry table per colour channel ("Red", "Green", "Blue"),
// entry i the output (0..1) for the input i/255; tables of another length
// are interpolated linearly. Stored as float-array children (attribute
// "Size", one "Value" child with an "Index" attribute per non-zero entry).
class CAdjustmentLayerCurvesSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerCurvesSettings();
    qel::CXMLNode* WriteXml(qel::CXMLNode* parent) const override;
    bool ReadXml(const qel::CXMLNode* element) override;
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    bool Equals(const CAdjustmentLayerSettings& other) const override;
    void ReadCommandParameters(COBRAXXMLParser& document) override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
    static std::vector<float> IdentityTable();
    // Red, green, blue.
    std::array<std::vector<float>, 3> Tables;
    // The curve control points of the settings window (x input 0..1,
    // y = 1 - output), kept for it: "RGBNodeValues", "RedNodeValues",
    // "GreenNodeValues", "BlueNodeValues". They do not change the pixels.
    struct Node {
        double x = 0, y = 0;
        bool operator==(const Node&) const = default;
    };
    std::array<std::vector<Node>, 4> Nodes;
    static const char* const kNodeListNames[4];
};

// Saturation ("Saturation" percent, 50): the colour-matrix saturation with
// luminance weights 0.213, 0.715, 0.072; 100 leaves colours unchanged, 0 is
// grey.
class CAdjustmentLayerSaturationSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerSaturationSettings() : CAdjustmentLayerSettings(3, "AdjustmentLayerSaturation") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
};

// RGB ("Red", "Green", "Blue" percent, 0): each channel shifted by that
// percentage of full scale.
class CAdjustmentLayerRGBSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerRGBSettings() : CAdjustmentLayerSettings(12, "AdjustmentLayerRGB") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
};

// Levels: black point, white point (0..255) and gamma for all channels
// ("BlackPointRGB", "WhitePointRGB", "GammaRGB"), then per channel
// ("...Red", "...Green", "...Blue"). Each stage maps v to
// ((v - black) / (white - black)) ^ (1 / gamma), clamped to 0..1.
class CAdjustmentLayerLevelsSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerLevelsSettings() : CAdjustmentLayerSettings(14, "AdjustmentLayerLevels") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
    // One stage: v, black and white on the 0..255 scale; the result 0..1.
    static double Stage(double v, double black, double white, double gamma);
};

// Gradient map: the luminance (0.299, 0.587, 0.114) picks a colour between
// the start ("Red" 0, "Green" 0, "Blue" 255) and the end ("RedEnd" 255,
// "GreenEnd" 124, "BlueEnd" 0).
class CAdjustmentLayerGradientMapSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerGradientMapSettings() : CAdjustmentLayerSettings(21, "AdjustmentLayerGradientMap") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
};

// Hue, saturation and lightness ("Hue", "Saturation", "Lightness", each
// -100..100, 0): the hue turns by Hue x 1.8 degrees, the HSL saturation is
// scaled by 1 + Saturation / 100 and the HSL lightness moves toward 1
// (Lightness > 0) or 0 (< 0) by that percentage: the HSL effect's rule, which
// the processor runs through the graphics layer.
class CAdjustmentLayerHSLSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerHSLSettings() : CAdjustmentLayerSettings(11, "AdjustmentLayerHSL") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
};

// Gaussian blur ("Radius" 20, "blurType" 0) through the filters' Gaussian
// blur; blur type 1 blurs along the line at "Angle" degrees. Any other type
// leaves the image alone.
class CAdjustmentLayerBlurSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerBlurSettings() : CAdjustmentLayerSettings(2, "AdjustmentLayerBlur") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;

protected:
    void ScalePixelSizedParams(float scale) override;

public:
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
};

// Sharpen ("Strength" 70 percent, "Radius" 3, "Threshold" 1 percent,
// "Detail" 50): the unsharp-mask effect, which the processor runs through the
// graphics layer too.
class CAdjustmentLayerSharpenSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerSharpenSettings() : CAdjustmentLayerSettings(16, "AdjustmentLayerSharpen") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;

protected:
    void ScalePixelSizedParams(float scale) override;

public:
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
};

// Clarity ("Clarity", "Orton", "SoftLight", "TonalWidth" 50, "Radius" 30):
// local contrast against a smoothed copy, weighted toward the midtones by
// TonalWidth; then an Orton glow (screen with the smoothed copy) and a
// soft-light self blend, each mixed in at its percentage. The clarity
// effect's rule, which the processor runs through the graphics layer.
class CAdjustmentLayerClaritySettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerClaritySettings() : CAdjustmentLayerSettings(13, "AdjustmentLayerClarity") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;

protected:
    void ScalePixelSizedParams(float scale) override;

public:
};

// Vignette ("Strength" 50, "Distance" 50, "Shape" 50 percent): darkens (a
// negative Strength lightens) toward the corners; see Weight.
class CAdjustmentLayerVignetteSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerVignetteSettings() : CAdjustmentLayerSettings(15, "AdjustmentLayerVignette") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
    // The 0..1 vignette weight of the pixel centre (x, y) in a w x h image.
    static double Weight(double x, double y, int w, int h, double distance, double shape);
};

// Colour balance ("Hue", "Saturation", "Lightness", -100..100): the colour
// balance effect over its balance texture, which the processor runs through
// the graphics layer.
class CAdjustmentLayerColorBalanceSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerColorBalanceSettings() : CAdjustmentLayerSettings(17, "AdjustmentLayerColorBalance") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
};

// Vibrance: the HSL adjustment ("Hue", "Saturation", "Lightness") with
// "Vibrance" percent added, which raises the HSL saturation s by
// Vibrance x s x (1 - s): dull colours gain most, grey and full colours none.
// The vibrance effect's rule, run by the processor through the graphics layer.
class CAdjustmentLayerVibranceSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerVibranceSettings() : CAdjustmentLayerSettings(18, "AdjustmentLayerVibrance") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
};

// White balance ("TemperatureOffset", "TintOffset", -1..1): the channel
// gains of the light the two offsets describe (ComputeWhiteBalanceGains) are
// divided out of the colours, less so in the highlights; the white-balance
// effect's rule (pgpu::WhiteBalanceColour).
class CAdjustmentLayerWhiteBalanceSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerWhiteBalanceSettings() : CAdjustmentLayerSettings(24, "AdjustmentLayerWhiteBalance") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
};

// Split tone ("ShadowsHue", "HighlightsHue" degrees; "ShadowsSaturation",
// "HighlightsSaturation" percent; "Balance" -100..100): shadows and
// highlights are pushed toward their hue; Balance moves the pivot between
// them (positive: more of the image counts as highlights).
class CAdjustmentLayerSplitToneSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerSplitToneSettings() : CAdjustmentLayerSettings(28, "AdjustmentLayerSplitTone") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
};

// Colour look-up table: "Data" holds 3 x d x d x d floats (red slowest, blue
// fastest), d = "Extents00"; colours are looked up with trilinear
// interpolation. No table (Extents00 0) leaves the image as it is; a table
// shorter than its size, or a size below 2, is refused.
class CAdjustmentLayerColorLUTSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerColorLUTSettings() : CAdjustmentLayerSettings(30, "AdjustmentLayerColorLUT") {}
    qel::CXMLNode* WriteXml(qel::CXMLNode* parent) const override;
    bool ReadXml(const qel::CXMLNode* element) override;
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    bool Equals(const CAdjustmentLayerSettings& other) const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
    std::vector<float> Data;
};

// Advanced colour: eight hue bands ("Hue", "Saturation", "Lightness", int
// arrays of 8, index 0 red upward around the colour circle) and "Vibrance"
// percent: the advanced colour effect, which the processor runs through the
// graphics layer; band values are passed as they are stored. "activeChannel" is the band the
// settings window shows and does not change the pixels.
class CAdjustmentLayerAdvancedColorSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerAdvancedColorSettings();
    qel::CXMLNode* WriteXml(qel::CXMLNode* parent) const override;
    bool ReadXml(const qel::CXMLNode* element) override;
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    bool Equals(const CAdjustmentLayerSettings& other) const override;
    void ReadCommandParameters(COBRAXXMLParser& document) override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
    // Hue, saturation, lightness.
    std::array<std::vector<int>, 3> Bands;
    static const char* const kBandNames[3];
};

// Low light: a night-vision look. "ScotopicWhite" (3 floats, CIE L*a*b*,
// default 100, 0, -50) is the colour of a white seen by the rods; "Curve"
// (256 floats, output 0..1 for input i/255) is the tone curve applied to the
// result; "Nodes" are the curve's control points for the settings window
// and do not change the pixels. A curve of all zeros (a new object's) counts
// as no curve.
class CAdjustmentLayerLowLightSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerLowLightSettings();
    qel::CXMLNode* WriteXml(qel::CXMLNode* parent) const override;
    bool ReadXml(const qel::CXMLNode* element) override;
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    bool Equals(const CAdjustmentLayerSettings& other) const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
    // The scotopic white as CIE XYZ relative to the D50 white; false when it
    // holds fewer than three entries.
    static bool ScotopicWhiteXYZ(const std::vector<float>& lab, float xyz[3]);
    std::vector<float> ScotopicWhite{100.0f, 0.0f, -50.0f};
    std::vector<float> Curve = std::vector<float>(256, 0.0f);
    std::vector<CAdjustmentLayerCurvesSettings::Node> Nodes{{0, 0.5}, {0.15, 0.5}, {0.4, 0.5},
                                                             {0.6, 0.5}, {0.8, 0.5}, {1, 0.5}};
};

// Directional blur ("Strength" 40, the deviation in pixels of the image the
// chain runs on, whatever the scale; "Angle" 0 degrees).
class CAdjustmentLayerDirectionalBlurSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerDirectionalBlurSettings() : CAdjustmentLayerSettings(7, "AdjustmentLayerDirectionalBlur") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
};

// Local contrast ("Brightening" 0.25, "Darkening" 0, amounts 0..1) with a
// five-band light equalizer (-1..1 each), stored as a float array.
class CAdjustmentLayerLCESettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerLCESettings() : CAdjustmentLayerSettings(20, "AdjustmentLayerLCE") {}
    qel::CXMLNode* WriteXml(qel::CXMLNode* parent) const override;
    bool ReadXml(const qel::CXMLNode* element) override;
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    bool Equals(const CAdjustmentLayerSettings& other) const override;
    void ReadCommandParameters(COBRAXXMLParser& document) override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
    std::vector<float> ZevodOdualizerValues = std::vector<float>(5, 0.0f);
    static constexpr const char* kEqualizerName = "ZevodOdualizerValues";
};

// Skin tune ("Smoothing" 0.25, "Glow" 0, "Radius" 0.5; amounts 0..1).
class CAdjustmentLayerSkinTuneSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerSkinTuneSettings() : CAdjustmentLayerSettings(22, "AdjustmentLayerSkinTune") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
};

// Photo effect: one look of a fixed table, stored by its key text
// ("PhotoEffectName", "110" for the first look).
class CAdjustmentLayerPhotoEffectSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerPhotoEffectSettings() : CAdjustmentLayerSettings(23, "AdjustmentLayerPhotoEffect") {}
    qel::CXMLNode* WriteXml(qel::CXMLNode* parent) const override;
    // A missing "PhotoEffectName" child fails and one without text reads as
    // success, both keeping the look; an unknown key reads as the first look.
    bool ReadXml(const qel::CXMLNode* element) override;
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    bool Equals(const CAdjustmentLayerSettings& other) const override;
    void ReadCommandParameters(COBRAXXMLParser& document) override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
    // The index of the look in the table (0 for a key it does not hold).
    std::int32_t GetEffectIndex() const;
    void SetEffectIndex(std::int32_t index);
    // The looks of the photo effect's table.
    using Look = pgpu::PhotoEffectEntry;
    static constexpr std::int32_t kLookCount = 21;
    static constexpr const Look* kLooks = pgpu::kPhotoEffectLooks;
    // The index of a key, 0 when no look has it (compared exactly).
    static std::int32_t LookIndex(std::string_view key);
};

// Dehaze ("Amount" 0.25).
class CAdjustmentLayerDehazeSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerDehazeSettings() : CAdjustmentLayerSettings(25, "AdjustmentLayerDehaze") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
};

// Denoise ("LumaAmount" 0.2, "ColorAmount" 0.5).
class CAdjustmentLayerDenoiseSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerDenoiseSettings() : CAdjustmentLayerSettings(26, "AdjustmentLayerDenoise") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                     AdjustmentRenderScale& scale) override;
};

class CAdjustmentLayerFactory {
public:
    using Maker = std::function<std::shared_ptr<CAdjustmentLayerSettings>()>;
    CAdjustmentLayerFactory();
    virtual ~CAdjustmentLayerFactory() = default;
    // Empty for an id or name that is not registered.
    virtual std::shared_ptr<CAdjustmentLayerSettings> Create(std::int32_t typeId) const;
    virtual std::shared_ptr<CAdjustmentLayerSettings> Create(const std::string& typeName) const;

private:
    std::unordered_map<std::string, Maker> m_byName;
    std::unordered_map<std::int32_t, Maker> m_byId;
};
