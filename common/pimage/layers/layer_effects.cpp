#include "common/pimage/layers/layer_effects.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <tuple>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <string>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/gpu/d2d_effect_base.h"
#include "common/pimage/gpu/d2d_single_shader_effects.h"
#include "common/pimage/gpu/direct2d_utils.h"
#include "core/constants/layered_file_keys.h"
#include "platform/gfx/fx/builtin/builtin.h"

using namespace gfx;
using namespace pgpu;

namespace {

constexpr float kDegToRad = 0.017453292f;

// A length in pixels truncated toward zero. The parameters come from files:
// a huge or non-finite value is kept within twice the largest bitmap side,
// which already moves a shadow wholly off any image, so that the offsets
// and sizes built from it stay far from the int range.
int TruncateLength(double v) {
    if (!(v == v)) return 0;
    constexpr double kLimit = 2.0 * kDIBMaxDimension;
    return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

template <class T>
void Set(const EffectPtr& e, uint32_t index, const T& v) {
    if (e) e->SetValue(index, PropertyType::Unknown, &v, sizeof(T));
}

Vector4F ColorOf(sys::COLORREF c) {
    const ColorF f = ColorRefToD2DColor(c, 100);
    return {f.r, f.g, f.b, f.a};
}

EffectPtr Create(const Direct2DContextPtr& context, const GUID& clsid) {
    return context && context->GetDeviceContext() ? context->GetDeviceContext()->CreateEffect(clsid) : nullptr;
}

// Registers a program effect on the context's factory (every time, as the
// factory may be new) and creates it; null when either fails.
template <class E>
EffectPtr CreateCustom(const Direct2DContextPtr& context) {
    if (!context || !context->GetFactory()) return nullptr;
    if (E::Register(context->GetFactory().get()) != 0) return nullptr;
    return Create(context, E::kClsid);
}

ImagePtr InputOf(const ImagePtr& source, const EffectPtr& previous) { return source ? source : ImagePtr(previous); }

EffectPtr Shift(const Direct2DContextPtr& context, const ImagePtr& input, float distance, float angle, float scale) {
    EffectPtr e = Create(context, CLSID_2DAffineTransform);
    if (!e) return nullptr;
    const sys::POINT p = LayerEffectShadowOffset(distance, angle, scale);
    Matrix3x2F m;
    m._31 = static_cast<float>(p.x);
    m._32 = static_cast<float>(p.y);
    Set(e, AFFINE_PROP_TRANSFORM_MATRIX, m);
    e->SetInput(0, input);
    return e;
}

EffectPtr AdjustAlpha(const Direct2DContextPtr& context, const ImagePtr& input, float opacityPercent) {
    EffectPtr e = CreateCustom<CD2DEffectAdjustAlpha>(context);
    if (!e) return nullptr;
    Set(e, 0, opacityPercent * 0.01f);
    e->SetInput(0, input);
    return e;
}

EffectPtr Composite(const Direct2DContextPtr& context, CompositeMode mode, const ImagePtr& in0, const ImagePtr& in1) {
    EffectPtr e = Create(context, CLSID_Composite);
    if (!e) return nullptr;
    Set(e, COMPOSITE_PROP_MODE, static_cast<uint32_t>(mode));
    e->SetInput(0, in0);
    e->SetInput(1, in1);
    return e;
}

EffectPtr GaussianBlur(const Direct2DContextPtr& context, const ImagePtr& input, float deviation, bool qualityHard) {
    EffectPtr e = Create(context, CLSID_GaussianBlur);
    if (!e) return nullptr;
    Set(e, GAUSSIANBLUR_PROP_STANDARD_DEVIATION, deviation);
    if (qualityHard) {
        Set(e, GAUSSIANBLUR_PROP_OPTIMIZATION, uint32_t{2});
        Set(e, GAUSSIANBLUR_PROP_BORDER_MODE, uint32_t{1});
    }
    e->SetInput(0, input);
    return e;
}

// Two equal entries per colour channel: every colour becomes the byte / 255.
void SetColorTables(const EffectPtr& e, sys::COLORREF c) {
    const float r[2] = {sys::GetRValue(c) / 255.0f, sys::GetRValue(c) / 255.0f};
    const float g[2] = {sys::GetGValue(c) / 255.0f, sys::GetGValue(c) / 255.0f};
    const float b[2] = {sys::GetBValue(c) / 255.0f, sys::GetBValue(c) / 255.0f};
    e->SetValue(TRANSFER_PROP_RED_TABLE, PropertyType::Unknown, r, sizeof r);
    e->SetValue(TRANSFER_PROP_GREEN_TABLE, PropertyType::Unknown, g, sizeof g);
    e->SetValue(TRANSFER_PROP_BLUE_TABLE, PropertyType::Unknown, b, sizeof b);
}

// The layer clipped to itself under the glow or shadow: source-atop for
// blend mode 0, else the glow kept inside the layer's shape and blended.
EffectPtr FinishInner(const Direct2DContextPtr& context, const ImagePtr& input, const EffectPtr& adjusted,
                      int blendMode) {
    if (blendMode == 0) return Composite(context, CompositeMode::SourceAtop, input, adjusted);
    EffectPtr inside = Composite(context, CompositeMode::SourceIn, input, adjusted);
    EffectPtr blend = Create(context, CLSID_Blend);
    if (!blend) return nullptr;
    blend->SetInput(0, input);
    blend->SetInput(1, inside);
    Set(blend, BLEND_PROP_MODE, static_cast<uint32_t>(BlendModeToD2DBlendMode(blendMode)));
    return blend;
}

// Draws the image into a blank pooled bitmap (straight over transparent at
// the origin); null when the pool has none.
BitmapPtr Rasterise(const Direct2DContextPtr& context, const ImagePtr& image, SizeU size) {
    DeviceContextPtr dc = context ? context->GetDeviceContext() : nullptr;
    if (!dc || !image || size.width == 0 || size.height == 0) return nullptr;
    BitmapPtr bitmap = context->GetBlankD2DBitmap(size, DxgiFormat::B8G8R8A8_UNorm, BITMAP_OPTIONS_TARGET, true);
    if (!bitmap) return nullptr;
    BitmapPtr saved = dc->GetTarget();
    dc->SetTarget(bitmap);
    dc->Clear();
    const Point2F origin{0, 0};
    dc->DrawImage(image, &origin, nullptr, InterpolationMode::Linear, CompositeMode::SourceOver);
    dc->SetTarget(saved);
    return bitmap;
}

SizeU IntermediateSize(const ImagePtr& source, SizeU size) {
    if (auto b = std::dynamic_pointer_cast<Bitmap>(source)) {
        const SizeF s = b->GetSize();
        return {static_cast<uint32_t>(s.width), static_cast<uint32_t>(s.height)};
    }
    return size;
}

// ---- parameters as XML ----

std::string FloatText(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

void AddText(qel::CXMLNode* e, const char* name, const std::string& text) {
    e->AppendChild(std::make_unique<qel::CXMLNode>(name))->SetText(std::string_view(text));
}

void ReadFloat(const qel::CXMLNode* e, const char* name, float& out) {
    const qel::CXMLNode* c = e ? e->FindChild(name) : nullptr;
    if (!c || !c->HasText()) return;
    const char* s = c->GetText().c_str();
    char* end = nullptr;
    const float v = std::strtof(s, &end);
    if (end != s && std::isfinite(v)) out = v;
}

template <class T>
void ReadInteger(const qel::CXMLNode* e, const char* name, T& out) {
    const qel::CXMLNode* c = e ? e->FindChild(name) : nullptr;
    if (!c || !c->HasText()) return;
    const char* s = c->GetText().c_str();
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 0);
    if (end != s) out = static_cast<T>(v);
}

template <class T>
const T* Same(const CLayerEffect& self, const CLayerEffect& other) {
    const T* o = dynamic_cast<const T*>(&other);
    return o && typeid(other) == typeid(self) && o->IsActive == self.IsActive ? o : nullptr;
}

// The stored values of each effect: element name and member, in the order
// they are written. Equality, writing and reading all go through these lists.
template <class E, class T>
struct Field {
    const char* name;
    T E::*member;
};
template <class E, class T>
constexpr Field<E, T> FieldOf(const char* name, T E::*member) {
    return {name, member};
}

auto Fields(const CLayerEffectInnerGlow*) {
    using E = CLayerEffectInnerGlow;
    return std::tuple{
        FieldOf("BlurRadius", &E::BlurRadius),
        FieldOf("Thickness", &E::Thickness),
        FieldOf("Opacity", &E::Opacity),
        FieldOf("Color", &E::Color),
        FieldOf("BlendMode", &E::BlendMode)};
}

auto Fields(const CLayerEffectInnerShadow*) {
    using E = CLayerEffectInnerShadow;
    return std::tuple{
        FieldOf("BlurRadius", &E::BlurRadius),
        FieldOf("Distance", &E::Distance),
        FieldOf("Opacity", &E::Opacity),
        FieldOf("Angle", &E::Angle),
        FieldOf("ShadowColor", &E::ShadowColor),
        FieldOf("BlendMode", &E::BlendMode)};
}

auto Fields(const CLayerEffectBevel*) {
    using E = CLayerEffectBevel;
    return std::tuple{
        FieldOf("Weight", &E::Weight),
        FieldOf("Elevation", &E::Elevation),
        FieldOf("Radius", &E::Radius),
        FieldOf("Angle", &E::Angle)};
}

auto Fields(const CLayerEffectOutline*) {
    using E = CLayerEffectOutline;
    return std::tuple{
        FieldOf("Thickness", &E::Thickness),
        FieldOf("Opacity", &E::Opacity),
        FieldOf("BlurRadius", &E::BlurRadius),
        FieldOf("Color", &E::Color)};
}

auto Fields(const CLayerEffectBlur*) {
    using E = CLayerEffectBlur;
    return std::tuple{
        FieldOf("Strength", &E::Strength)};
}

auto Fields(const CLayerEffectDropShadow*) {
    using E = CLayerEffectDropShadow;
    return std::tuple{
        FieldOf("BlurRadius", &E::BlurRadius),
        FieldOf("Distance", &E::Distance),
        FieldOf("Opacity", &E::Opacity),
        FieldOf("Angle", &E::Angle),
        FieldOf("ShadowColor", &E::ShadowColor)};
}

void WriteValue(qel::CXMLNode* e, const char* name, float v) { AddText(e, name, FloatText(v)); }
template <class T>
void WriteValue(qel::CXMLNode* e, const char* name, T v) {
    AddText(e, name, std::to_string(v));
}
void ReadValue(const qel::CXMLNode* e, const char* name, float& v) { ReadFloat(e, name, v); }
template <class T>
void ReadValue(const qel::CXMLNode* e, const char* name, T& v) {
    ReadInteger(e, name, v);
}

template <class E>
void WriteValues(const E& effect, qel::CXMLNode* e) {
    if (!e) return;
    std::apply([&](const auto&... f) { (WriteValue(e, f.name, effect.*f.member), ...); }, Fields(&effect));
}
template <class E>
void ReadValues(E& effect, const qel::CXMLNode* e) {
    std::apply([&](const auto&... f) { (ReadValue(e, f.name, effect.*f.member), ...); }, Fields(&effect));
}
// True when |other| is an effect of the same kind, activity and values.
template <class E>
bool SameEffect(const E& self, const CLayerEffect& other) {
    const E* o = Same<E>(self, other);
    return o && std::apply([&](const auto&... f) { return ((o->*f.member == self.*f.member) && ...); }, Fields(&self));
}

}  // namespace

sys::POINT LayerEffectShadowOffset(float distance, float angleDegrees, float scale) {
    const int d = TruncateLength(static_cast<double>(scale * distance));
    const double r = std::sqrt(static_cast<double>(d) * d);
    const double phi = std::atan2(0.0, static_cast<double>(d)) + static_cast<double>(angleDegrees * kDegToRad);
    return sys::POINT{static_cast<sys::LONG>(r * std::cos(phi) + 0.5), static_cast<sys::LONG>(r * std::sin(phi) + 0.5)};
}

// ---- base ----

bool CLayerEffect::Equals(const CLayerEffect&) const { return false; }

EffectPtr CLayerEffect::Render(const Direct2DContextPtr&, const ImagePtr&, const EffectPtr&, float, SizeU, float) const {
    return nullptr;
}

void CLayerEffect::WriteXml(qel::CXMLNode* element) const {
    if (element) AddText(element, "IsActive", IsActive ? "1" : "0");
}

void CLayerEffect::ReadXml(const qel::CXMLNode* element) {
    int active = IsActive ? 1 : 0;
    ReadInteger(element, "IsActive", active);
    IsActive = active != 0;
}

// ---- inner glow ----

bool CLayerEffectInnerGlow::Equals(const CLayerEffect& other) const { return SameEffect(*this, other); }

EffectPtr CLayerEffectInnerGlow::Render(const Direct2DContextPtr& context, const ImagePtr& source,
                                        const EffectPtr& previous, float scale, SizeU, float) const {
    const ImagePtr input = InputOf(source, previous);
    EffectPtr edges = Create(context, CLSID_ConvolveMatrix);
    EffectPtr grow = Create(context, CLSID_Morphology);
    EffectPtr tint = Create(context, CLSID_TableTransfer);
    if (!input || !edges || !grow || !tint) return nullptr;
    const float kernel[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
    edges->SetValue(CONVOLVEMATRIX_PROP_KERNEL_MATRIX, PropertyType::Unknown, kernel, sizeof kernel);
    Set(edges, CONVOLVEMATRIX_PROP_CLAMP_OUTPUT, int32_t{1});
    edges->SetInput(0, input);
    // A negative width is passed on as such and refused by the effect, like
    // any width outside its range.
    const auto width = static_cast<uint32_t>(TruncateLength(static_cast<double>(scale * Thickness)));
    Set(grow, MORPHOLOGY_PROP_MODE, uint32_t{MORPHOLOGY_MODE_DILATE});
    Set(grow, MORPHOLOGY_PROP_WIDTH, width);
    Set(grow, MORPHOLOGY_PROP_HEIGHT, width);
    grow->SetInput(0, edges);
    SetColorTables(tint, Color);
    Set(tint, TRANSFER_PROP_ALPHA_DISABLE, int32_t{1});
    tint->SetInput(0, grow);
    EffectPtr blur = GaussianBlur(context, tint, scale * BlurRadius, false);
    EffectPtr adjusted = AdjustAlpha(context, blur, Opacity);
    return FinishInner(context, input, adjusted, BlendMode);
}

void CLayerEffectInnerGlow::WriteXml(qel::CXMLNode* e) const {
    CLayerEffect::WriteXml(e);
    WriteValues(*this, e);
}

void CLayerEffectInnerGlow::ReadXml(const qel::CXMLNode* e) {
    CLayerEffect::ReadXml(e);
    ReadValues(*this, e);
}

// ---- inner shadow ----

bool CLayerEffectInnerShadow::Equals(const CLayerEffect& other) const { return SameEffect(*this, other); }

EffectPtr CLayerEffectInnerShadow::Render(const Direct2DContextPtr& context, const ImagePtr& source,
                                          const EffectPtr& previous, float scale, SizeU, float) const {
    const ImagePtr input = InputOf(source, previous);
    EffectPtr shadow = Create(context, CLSID_Shadow);
    EffectPtr invert = Create(context, CLSID_TableTransfer);
    if (!input || !shadow || !invert) return nullptr;
    Set(shadow, SHADOW_PROP_BLUR_STANDARD_DEVIATION, scale * BlurRadius);
    Set(shadow, SHADOW_PROP_COLOR, ColorOf(ShadowColor));
    shadow->SetInput(0, input);
    SetColorTables(invert, ShadowColor);
    const float alpha[2] = {1, 0};
    invert->SetValue(TRANSFER_PROP_ALPHA_TABLE, PropertyType::Unknown, alpha, sizeof alpha);
    Set(invert, TRANSFER_PROP_ALPHA_DISABLE, int32_t{0});
    invert->SetInput(0, shadow);
    EffectPtr shifted = Shift(context, invert, Distance, Angle, scale);
    EffectPtr adjusted = AdjustAlpha(context, shifted, Opacity);
    return FinishInner(context, input, adjusted, BlendMode);
}

void CLayerEffectInnerShadow::WriteXml(qel::CXMLNode* e) const {
    CLayerEffect::WriteXml(e);
    WriteValues(*this, e);
}

void CLayerEffectInnerShadow::ReadXml(const qel::CXMLNode* e) {
    CLayerEffect::ReadXml(e);
    ReadValues(*this, e);
}

// ---- bevel ----

bool CLayerEffectBevel::Equals(const CLayerEffect& other) const { return SameEffect(*this, other); }

EffectPtr CLayerEffectBevel::Render(const Direct2DContextPtr& context, const ImagePtr& source,
                                    const EffectPtr& previous, float scale, SizeU size, float) const {
    const ImagePtr input = InputOf(source, previous);
    if (!input || !context || !context->GetFactory()) return nullptr;
    if (CD2DEffectEmboss::Register(context->GetFactory().get()) != 0) return nullptr;
    // The layer's shape as opaque white over black, softened.
    EffectPtr white = Create(context, CLSID_Shadow);
    EffectPtr black = Create(context, CLSID_Brightness);
    if (!white || !black) return nullptr;
    Set(white, SHADOW_PROP_BLUR_STANDARD_DEVIATION, 0.0f);
    Set(white, SHADOW_PROP_COLOR, Vector4F{1, 1, 1, 1});
    Set(white, SHADOW_PROP_OPTIMIZATION, uint32_t{2});
    white->SetInput(0, input);
    Set(black, BRIGHTNESS_PROP_WHITE_POINT, Vector2F{0, 0});
    Set(black, BRIGHTNESS_PROP_BLACK_POINT, Vector2F{0, 0});
    black->SetInput(0, input);
    EffectPtr shape = Composite(context, CompositeMode::SourceOver, black, white);
    EffectPtr blur = GaussianBlur(context, shape, scale * Radius, true);
    const SizeU inter = IntermediateSize(source, size);
    BitmapPtr softened = Rasterise(context, blur, inter);
    EffectPtr emboss = Create(context, CD2DEffectEmboss::kClsid);
    if (!emboss) return nullptr;
    Set(emboss, 0, Angle * 0.0055555557f);
    Set(emboss, 1, Elevation * 0.00125f);
    Set(emboss, 2, Weight * 0.6666667f);
    emboss->SetInput(0, softened);
    // The same blur, rewired onto the relief.
    Set(blur, GAUSSIANBLUR_PROP_STANDARD_DEVIATION, Radius * 0.2f * scale);
    blur->SetInput(0, emboss);
    if (CD2DEffectBumpMapBlend::Register(context->GetFactory().get()) != 0) return nullptr;
    EffectPtr bump = Create(context, CD2DEffectBumpMapBlend::kClsid);
    if (!bump) return nullptr;
    bump->SetInput(0, source ? source : ImagePtr(Rasterise(context, previous, size)));
    bump->SetInput(1, blur);
    return bump;
}

void CLayerEffectBevel::WriteXml(qel::CXMLNode* e) const {
    CLayerEffect::WriteXml(e);
    WriteValues(*this, e);
}

void CLayerEffectBevel::ReadXml(const qel::CXMLNode* e) {
    CLayerEffect::ReadXml(e);
    ReadValues(*this, e);
}

// ---- outline ----

bool CLayerEffectOutline::Equals(const CLayerEffect& other) const { return SameEffect(*this, other); }

EffectPtr CLayerEffectOutline::Render(const Direct2DContextPtr& context, const ImagePtr& source,
                                      const EffectPtr& previous, float scale, SizeU size, float layerOpacity) const {
    const ImagePtr input = InputOf(source, previous);
    const float t = Thickness * 0.25f;
    EffectPtr shadow = Create(context, CLSID_Shadow);
    if (!input || !shadow) return nullptr;
    Set(shadow, SHADOW_PROP_BLUR_STANDARD_DEVIATION, t * scale);
    Set(shadow, SHADOW_PROP_OPTIMIZATION, uint32_t{2});
    Set(shadow, SHADOW_PROP_COLOR, ColorOf(Color));
    shadow->SetInput(0, input);
    // Without the threshold there is nothing to wire the later stages to:
    // the outline is left out and the chain goes on from the source.
    EffectPtr threshold = CreateCustom<CD2DEffectAlphaThreshold>(context);
    if (!threshold) return nullptr;
    Set(threshold, 0, 0.0f);
    Set(threshold, 1, layerOpacity);
    threshold->SetInput(0, shadow);
    EffectPtr blur1 = GaussianBlur(context, threshold, t * 0.125f * scale, true);
    EffectPtr blur2 = GaussianBlur(context, blur1, t * 0.125f * scale, true);
    BitmapPtr smooth = Rasterise(context, blur2, IntermediateSize(source, size));
    threshold->SetInput(0, smooth);
    Set(threshold, 0, 0.0f);
    Set(threshold, 1, layerOpacity);
    EffectPtr adjusted = AdjustAlpha(context, threshold, Opacity);
    EffectPtr soft = GaussianBlur(context, adjusted, scale * BlurRadius, false);
    return Composite(context, CompositeMode::SourceOver, soft, input);
}

void CLayerEffectOutline::WriteXml(qel::CXMLNode* e) const {
    CLayerEffect::WriteXml(e);
    WriteValues(*this, e);
}

void CLayerEffectOutline::ReadXml(const qel::CXMLNode* e) {
    CLayerEffect::ReadXml(e);
    ReadValues(*this, e);
}

// ---- blur ----

bool CLayerEffectBlur::Equals(const CLayerEffect& other) const { return SameEffect(*this, other); }

EffectPtr CLayerEffectBlur::Render(const Direct2DContextPtr& context, const ImagePtr& source,
                                   const EffectPtr& previous, float scale, SizeU, float) const {
    const ImagePtr input = InputOf(source, previous);
    return input ? GaussianBlur(context, input, scale * Strength, false) : nullptr;
}

void CLayerEffectBlur::WriteXml(qel::CXMLNode* e) const {
    CLayerEffect::WriteXml(e);
    WriteValues(*this, e);
}

void CLayerEffectBlur::ReadXml(const qel::CXMLNode* e) {
    CLayerEffect::ReadXml(e);
    ReadValues(*this, e);
}

// ---- drop shadow ----

bool CLayerEffectDropShadow::Equals(const CLayerEffect& other) const { return SameEffect(*this, other); }

EffectPtr CLayerEffectDropShadow::Render(const Direct2DContextPtr& context, const ImagePtr& source,
                                         const EffectPtr& previous, float scale, SizeU, float) const {
    const ImagePtr input = InputOf(source, previous);
    EffectPtr shadow = Create(context, CLSID_Shadow);
    if (!input || !shadow) return nullptr;
    Set(shadow, SHADOW_PROP_BLUR_STANDARD_DEVIATION, scale * BlurRadius);
    Set(shadow, SHADOW_PROP_COLOR, ColorOf(ShadowColor));
    shadow->SetInput(0, input);
    EffectPtr shifted = Shift(context, shadow, Distance, Angle, scale);
    EffectPtr adjusted = AdjustAlpha(context, shifted, Opacity);
    return Composite(context, CompositeMode::SourceOver, adjusted, input);
}

void CLayerEffectDropShadow::WriteXml(qel::CXMLNode* e) const {
    CLayerEffect::WriteXml(e);
    WriteValues(*this, e);
}

void CLayerEffectDropShadow::ReadXml(const qel::CXMLNode* e) {
    CLayerEffect::ReadXml(e);
    ReadValues(*this, e);
}

// ---- the stack ----

CLayerEffectStack::CLayerEffectStack()
    : m_effects{std::make_shared<CLayerEffectInnerGlow>(), std::make_shared<CLayerEffectInnerShadow>(),
                std::make_shared<CLayerEffectBevel>(),     std::make_shared<CLayerEffectOutline>(),
                std::make_shared<CLayerEffectBlur>(),      std::make_shared<CLayerEffectDropShadow>()} {}

CLayerEffectStack::CLayerEffectStack(const CLayerEffectStack& other) {
    for (const auto& e : other.m_effects) m_effects.push_back(e->Clone());
}

CLayerEffectStack& CLayerEffectStack::operator=(const CLayerEffectStack& other) {
    if (this != &other) {
        std::vector<std::shared_ptr<CLayerEffect>> copy;
        for (const auto& e : other.m_effects) copy.push_back(e->Clone());
        m_effects = std::move(copy);
    }
    return *this;
}

std::shared_ptr<CLayerEffect> CLayerEffectStack::GetEffect(std::size_t index) const {
    return index < m_effects.size() ? m_effects[index] : nullptr;
}

bool CLayerEffectStack::SetEffect(const std::shared_ptr<CLayerEffect>& effect) {
    if (!effect) return false;
    const int kind = effect->GetKind();
    if (kind < 0 || kind >= LAYER_EFFECT_COUNT) return false;
    m_effects[static_cast<std::size_t>(kind)] = effect;
    return true;
}

bool CLayerEffectStack::Equals(const CLayerEffectStack& other) const {
    for (std::size_t i = 0; i < LAYER_EFFECT_COUNT; ++i)
        if (!m_effects[i]->Equals(*other.m_effects[i])) return false;
    return true;
}

bool CLayerEffectStack::AnyActive() const {
    for (const auto& e : m_effects)
        if (e->IsActive) return true;
    return false;
}

EffectPtr CLayerEffectStack::Apply(const Direct2DContextPtr& context, const ImagePtr& source, float scale, SizeU size,
                                   float layerOpacity) const {
    EffectPtr result;
    for (const auto& e : m_effects) {
        if (!e->IsActive) continue;
        result = result ? e->Render(context, nullptr, result, scale, size, layerOpacity)
                        : e->Render(context, source, nullptr, scale, size, layerOpacity);
    }
    return result;
}

qel::CXMLNode* CLayerEffectStack::WriteXml(qel::CXMLNode* parent) const {
    if (!parent) return nullptr;
    auto* stack = parent->AppendChild(std::make_unique<qel::CXMLNode>("LayerEffects"));
    stack->AppendAttribute("version", "1");
    for (const auto& e : m_effects) {
        auto* c = stack->AppendChild(std::make_unique<qel::CXMLNode>("LayerEffect"));
        c->AppendAttribute("Kind", std::to_string(e->GetKind()));
        e->WriteXml(c);
    }
    return stack;
}

bool CLayerEffectStack::ReadXml(const qel::CXMLNode* element) {
    if (!element || !element->HasName() || element->GetName() != "LayerEffects") return false;
    if (const auto* v = element->FindAttribute("version")) {
        if (std::strtol(v->GetValue().c_str(), nullptr, 10) > 1) return false;
    }
    for (std::size_t i = 0; i < element->ChildCount(); ++i) {
        const qel::CXMLNode* c = element->ChildAt(i);
        if (!c->HasName() || c->GetName() != "LayerEffect") continue;
        const auto* kind = c->FindAttribute("Kind");
        if (!kind) continue;
        char* end = nullptr;
        const long k = std::strtol(kind->GetValue().c_str(), &end, 10);
        if (end == kind->GetValue().c_str() || *end || k < 0 || k >= LAYER_EFFECT_COUNT) continue;
        auto fresh = m_effects[static_cast<std::size_t>(k)]->Clone();
        fresh->ReadXml(c);
        m_effects[static_cast<std::size_t>(k)] = fresh;
    }
    return true;
}

// ---- layer-style values ----

namespace {

// One style key bound to one field of the stack.
struct StyleBinding {
    const char* key;
    std::function<double(const CLayerEffectStack&)> get;
    std::function<void(CLayerEffectStack&, double)> set;
};

template <class T, class F>
StyleBinding Bind(const char* key, int kind, F T::*field) {
    return {key,
            [kind, field](const CLayerEffectStack& s) {
                return static_cast<double>(dynamic_cast<const T&>(*s.GetEffect(kind)).*field);
            },
            [kind, field](CLayerEffectStack& s, double v) {
                // Converted without leaving the target type's range: floats
                // saturate, integers (colours, blend modes) wrap from a 64-bit
                // integer the way a stored 32-bit value reads back.
                F out;
                if constexpr (std::is_floating_point_v<F>) {
                    out = static_cast<F>(std::clamp(v, -static_cast<double>(std::numeric_limits<F>::max()),
                                                    static_cast<double>(std::numeric_limits<F>::max())));
                } else {
                    out = static_cast<F>(static_cast<std::int64_t>(v));
                }
                dynamic_cast<T&>(*s.GetEffect(kind)).*field = out;
            }};
}

StyleBinding BindActive(const char* key, int kind) {
    return {key, [kind](const CLayerEffectStack& s) { return s.GetEffect(kind)->IsActive ? 1.0 : 0.0; },
            [kind](CLayerEffectStack& s, double v) { s.GetEffect(kind)->IsActive = v != 0; }};
}

const std::vector<StyleBinding>& StyleBindings() {
    using G = CLayerEffectInnerGlow;
    using IS = CLayerEffectInnerShadow;
    using B = CLayerEffectBevel;
    using O = CLayerEffectOutline;
    using BL = CLayerEffectBlur;
    using D = CLayerEffectDropShadow;
    static const std::vector<StyleBinding> bindings = {
        BindActive("FX_BLUR_ACTIVE", LAYER_EFFECT_BLUR),
        Bind("FX_BLUR_STRENGTH", LAYER_EFFECT_BLUR, &BL::Strength),
        BindActive("FX_SHADOW_ACTIVE", LAYER_EFFECT_DROP_SHADOW),
        Bind("FX_SHADOW_RADIUS", LAYER_EFFECT_DROP_SHADOW, &D::BlurRadius),
        Bind("FX_SHADOW_OPACITY", LAYER_EFFECT_DROP_SHADOW, &D::Opacity),
        Bind("FX_SHADOW_DISTANCE", LAYER_EFFECT_DROP_SHADOW, &D::Distance),
        Bind("FX_SHADOW_ANGLE", LAYER_EFFECT_DROP_SHADOW, &D::Angle),
        Bind("FX_SHADOW_COLOUR", LAYER_EFFECT_DROP_SHADOW, &D::ShadowColor),
        BindActive("FX_3D_ACTIVE", LAYER_EFFECT_BEVEL),
        Bind("FX_3D_WEIGHT", LAYER_EFFECT_BEVEL, &B::Weight),
        Bind("FX_3D_ELEVATION", LAYER_EFFECT_BEVEL, &B::Elevation),
        Bind("FX_3D_RADIUS", LAYER_EFFECT_BEVEL, &B::Radius),
        Bind("FX_3D_ANGLE", LAYER_EFFECT_BEVEL, &B::Angle),
        BindActive("FX_OUTLINE_ACTIVE", LAYER_EFFECT_OUTLINE),
        Bind("FX_OUTLINE_THICKNESS", LAYER_EFFECT_OUTLINE, &O::Thickness),
        Bind("FX_OUTLINE_BLUR", LAYER_EFFECT_OUTLINE, &O::BlurRadius),
        Bind("FX_OUTLINE_OPACITY", LAYER_EFFECT_OUTLINE, &O::Opacity),
        Bind("FX_OUTLINE_COLOUR", LAYER_EFFECT_OUTLINE, &O::Color),
        BindActive("FX_INNER_GLOW_ACTIVE", LAYER_EFFECT_INNER_GLOW),
        Bind("FX_INNER_GLOW_BLUR", LAYER_EFFECT_INNER_GLOW, &G::BlurRadius),
        Bind("FX_INNER_GLOW_THICKNESS", LAYER_EFFECT_INNER_GLOW, &G::Thickness),
        Bind("FX_INNER_GLOW_OPACITY", LAYER_EFFECT_INNER_GLOW, &G::Opacity),
        Bind("FX_INNER_GLOW_COLOUR", LAYER_EFFECT_INNER_GLOW, &G::Color),
        Bind("FX_INNER_GLOW_BLEND_MODE", LAYER_EFFECT_INNER_GLOW, &G::BlendMode),
        BindActive("FX_INNER_SHADOW_ACTIVE", LAYER_EFFECT_INNER_SHADOW),
        Bind("FX_INNER_SHADOW_RADIUS", LAYER_EFFECT_INNER_SHADOW, &IS::BlurRadius),
        Bind("FX_INNER_SHADOW_OPACITY", LAYER_EFFECT_INNER_SHADOW, &IS::Opacity),
        Bind("FX_INNER_SHADOW_DISTANCE", LAYER_EFFECT_INNER_SHADOW, &IS::Distance),
        Bind("FX_INNER_SHADOW_ANGLE", LAYER_EFFECT_INNER_SHADOW, &IS::Angle),
        Bind("FX_INNER_SHADOW_COLOUR", LAYER_EFFECT_INNER_SHADOW, &IS::ShadowColor),
        Bind("FX_INNER_SHADOW_BLEND_MODE", LAYER_EFFECT_INNER_SHADOW, &IS::BlendMode),
    };
    return bindings;
}

const StyleBinding* FindBinding(const char* key) {
    for (const auto& b : StyleBindings())
        if (std::string_view(b.key) == key) return &b;
    return nullptr;
}

}  // namespace

std::vector<double> LayerEffectsToStyleValues(const CLayerEffectStack& stack) {
    std::vector<double> values;
    for (const auto& k : lfkeys::kLayerStyleKeys) {
        const StyleBinding* b = FindBinding(k.name);
        values.push_back(b ? b->get(stack) : k.defaultValue);
    }
    return values;
}

CLayerEffectStack LayerEffectsFromStyleValues(const std::vector<double>& values) {
    CLayerEffectStack stack;
    std::size_t i = 0;
    for (const auto& k : lfkeys::kLayerStyleKeys) {
        if (i >= values.size()) break;
        const double v = values[i++];
        const StyleBinding* b = FindBinding(k.name);
        // Integers (colours, blend modes) only from finite values in range.
        if (!b || !std::isfinite(v)) continue;
        if (!k.isFloat && (v < -2147483648.0 || v > 4294967295.0)) continue;
        b->set(stack, v);
    }
    return stack;
}
