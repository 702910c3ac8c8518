// Layer effects: every layer carries one CLayerEffectStack of six effects in
// a fixed order (inner glow, inner shadow, bevel, outline, blur, drop
// shadow), each switched on or off with its own parameters. Applying the
// stack builds a chain of graphics effects over the layer's rendered image;
// no pixel is touched here.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "core/xml/xml_parser.h"
#include "platform/system/wintypes.h"

enum LayerEffectKind : int {
    LAYER_EFFECT_INNER_GLOW = 0,
    LAYER_EFFECT_INNER_SHADOW = 1,
    LAYER_EFFECT_BEVEL = 2,
    LAYER_EFFECT_OUTLINE = 3,
    LAYER_EFFECT_BLUR = 4,
    LAYER_EFFECT_DROP_SHADOW = 5,
    LAYER_EFFECT_COUNT = 6,
};

// The shift of a shadow in pixels: d = scale x distance truncated toward
// zero; the point (d, 0) turned by the angle (degrees, y down) about the
// origin, each coordinate plus 0.5 and truncated toward zero.
sys::POINT LayerEffectShadowOffset(float distance, float angleDegrees, float scale);

class CLayerEffect {
public:
    virtual ~CLayerEffect() = default;

    // Same concrete class, same switch and same parameters (floats exact).
    virtual bool Equals(const CLayerEffect& other) const;
    // Builds the effect's graph over exactly one of source (the first effect
    // to run) and previous (every later one) and returns its last effect;
    // null when the effect cannot be built. Lengths are times scale; size is
    // that of the area rendered; layerOpacity 0..1.
    virtual gfx::EffectPtr Render(const pgpu::Direct2DContextPtr& context, const gfx::ImagePtr& source,
                                  const gfx::EffectPtr& previous, float scale, gfx::SizeU size,
                                  float layerOpacity) const;
    virtual int GetKind() const = 0;
    virtual std::shared_ptr<CLayerEffect> Clone() const = 0;

    // The parameters as child elements named after the fields, and
    // "IsActive"; reading keeps the value of a missing or unreadable one.
    virtual void WriteXml(qel::CXMLNode* element) const;
    virtual void ReadXml(const qel::CXMLNode* element);

    bool IsActive = false;

protected:
    CLayerEffect() = default;
    CLayerEffect(const CLayerEffect&) = default;
    CLayerEffect& operator=(const CLayerEffect&) = default;
};

class CLayerEffectInnerGlow : public CLayerEffect {
public:
    float BlurRadius = 10;
    float Thickness = 30;
    float Opacity = 100;  // percent
    sys::COLORREF Color = 0xFFFFFF;
    int BlendMode = 1;

    bool Equals(const CLayerEffect& other) const override;
    gfx::EffectPtr Render(const pgpu::Direct2DContextPtr& context, const gfx::ImagePtr& source,
                          const gfx::EffectPtr& previous, float scale, gfx::SizeU size,
                          float layerOpacity) const override;
    int GetKind() const override { return LAYER_EFFECT_INNER_GLOW; }
    std::shared_ptr<CLayerEffect> Clone() const override { return std::make_shared<CLayerEffectInnerGlow>(*this); }
    void WriteXml(qel::CXMLNode* element) const override;
    void ReadXml(const qel::CXMLNode* element) override;
};

class CLayerEffectInnerShadow : public CLayerEffect {
public:
    float BlurRadius = 35;
    float Distance = 35;
    float Opacity = 100;
    float Angle = 45;  // degrees
    sys::COLORREF ShadowColor = 0x000000;
    int BlendMode = 2;

    bool Equals(const CLayerEffect& other) const override;
    gfx::EffectPtr Render(const pgpu::Direct2DContextPtr& context, const gfx::ImagePtr& source,
                          const gfx::EffectPtr& previous, float scale, gfx::SizeU size,
                          float layerOpacity) const override;
    int GetKind() const override { return LAYER_EFFECT_INNER_SHADOW; }
    std::shared_ptr<CLayerEffect> Clone() const override { return std::make_shared<CLayerEffectInnerShadow>(*this); }
    void WriteXml(qel::CXMLNode* element) const override;
    void ReadXml(const qel::CXMLNode* element) override;
};

class CLayerEffectBevel : public CLayerEffect {
public:
    float Weight = 0.8f;
    float Elevation = 80;
    float Radius = 5;
    float Angle = 0;

    bool Equals(const CLayerEffect& other) const override;
    gfx::EffectPtr Render(const pgpu::Direct2DContextPtr& context, const gfx::ImagePtr& source,
                          const gfx::EffectPtr& previous, float scale, gfx::SizeU size,
                          float layerOpacity) const override;
    int GetKind() const override { return LAYER_EFFECT_BEVEL; }
    std::shared_ptr<CLayerEffect> Clone() const override { return std::make_shared<CLayerEffectBevel>(*this); }
    void WriteXml(qel::CXMLNode* element) const override;
    void ReadXml(const qel::CXMLNode* element) override;
};

class CLayerEffectOutline : public CLayerEffect {
public:
    float Thickness = 15;
    float Opacity = 100;
    float BlurRadius = 5;
    sys::COLORREF Color = 0xFFFFFF;

    bool Equals(const CLayerEffect& other) const override;
    gfx::EffectPtr Render(const pgpu::Direct2DContextPtr& context, const gfx::ImagePtr& source,
                          const gfx::EffectPtr& previous, float scale, gfx::SizeU size,
                          float layerOpacity) const override;
    int GetKind() const override { return LAYER_EFFECT_OUTLINE; }
    std::shared_ptr<CLayerEffect> Clone() const override { return std::make_shared<CLayerEffectOutline>(*this); }
    void WriteXml(qel::CXMLNode* element) const override;
    void ReadXml(const qel::CXMLNode* element) override;
};

class CLayerEffectBlur : public CLayerEffect {
public:
    float Strength = 10;

    bool Equals(const CLayerEffect& other) const override;
    gfx::EffectPtr Render(const pgpu::Direct2DContextPtr& context, const gfx::ImagePtr& source,
                          const gfx::EffectPtr& previous, float scale, gfx::SizeU size,
                          float layerOpacity) const override;
    int GetKind() const override { return LAYER_EFFECT_BLUR; }
    std::shared_ptr<CLayerEffect> Clone() const override { return std::make_shared<CLayerEffectBlur>(*this); }
    void WriteXml(qel::CXMLNode* element) const override;
    void ReadXml(const qel::CXMLNode* element) override;
};

class CLayerEffectDropShadow : public CLayerEffect {
public:
    float BlurRadius = 15;
    float Distance = 35;
    float Opacity = 100;
    float Angle = 45;
    sys::COLORREF ShadowColor = 0x000000;

    bool Equals(const CLayerEffect& other) const override;
    gfx::EffectPtr Render(const pgpu::Direct2DContextPtr& context, const gfx::ImagePtr& source,
                          const gfx::EffectPtr& previous, float scale, gfx::SizeU size,
                          float layerOpacity) const override;
    int GetKind() const override { return LAYER_EFFECT_DROP_SHADOW; }
    std::shared_ptr<CLayerEffect> Clone() const override { return std::make_shared<CLayerEffectDropShadow>(*this); }
    void WriteXml(qel::CXMLNode* element) const override;
    void ReadXml(const qel::CXMLNode* element) override;
};

class CLayerEffectStack;

// The stack as the layer-style values of the layered file, one per key of
// its style page in key order (switches 0/1, colours as COLORREF numbers),
// and back; a missing value keeps the effect's default.
std::vector<double> LayerEffectsToStyleValues(const CLayerEffectStack& stack);
CLayerEffectStack LayerEffectsFromStyleValues(const std::vector<double>& values);

class CLayerEffectStack {
public:
    // Six inactive effects with their defaults, in kind order.
    CLayerEffectStack();
    // Copies every effect.
    CLayerEffectStack(const CLayerEffectStack& other);
    CLayerEffectStack& operator=(const CLayerEffectStack& other);

    std::shared_ptr<CLayerEffect> GetEffect(std::size_t index) const;
    // Puts the caller's effect (shared, not copied) in the entry of its kind;
    // false for an empty pointer or an unknown kind.
    bool SetEffect(const std::shared_ptr<CLayerEffect>& effect);
    bool Equals(const CLayerEffectStack& other) const;
    bool AnyActive() const;
    // Runs the active effects in index order; null when none ran (or the
    // last one failed).
    gfx::EffectPtr Apply(const pgpu::Direct2DContextPtr& context, const gfx::ImagePtr& source, float scale,
                         gfx::SizeU size, float layerOpacity) const;

    // "LayerEffects" with one "LayerEffect" child (attribute "Kind") per
    // entry. Reading fills the entries it finds; false for another element.
    qel::CXMLNode* WriteXml(qel::CXMLNode* parent) const;
    bool ReadXml(const qel::CXMLNode* element);

private:
    std::vector<std::shared_ptr<CLayerEffect>> m_effects;
};
