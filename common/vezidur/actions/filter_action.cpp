#include "common/vezidur/actions/filter_action.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/drawing/stroke_instructions.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/imaging/gradient_mask.h"
#include "common/pimage/layers/blend_image.h"
#include "common/pimage/layers/linear_gradient_mask.h"
#include "common/vezidur/actions/action_elements.h"

using qel::CXMLNode;

namespace {

// An 8-bit grey bitmap of the size with every byte `value`.
CDIBPtr MakeFilledMask(int width, int height, std::uint8_t value) {
    if (width <= 0 || height <= 0) return CDIBPtr();
    auto factory = GetDIBFactory();
    if (!factory) return CDIBPtr();
    CDIBPtr m = factory->GetGrayDIB(width, height);
    if (m.IsEmpty()) return m;
    for (int y = 0; y < height; ++y) std::memset(m->GetScanLine(y), value, static_cast<std::size_t>(width));
    return m;
}

void InvertMask(const CDIBPtr& m) {
    for (int y = 0; y < m->GetHeight(); ++y) {
        std::uint8_t* row = m->GetScanLine(y);
        for (int x = 0; x < m->GetWidth(); ++x) row[x] = static_cast<std::uint8_t>(255 - row[x]);
    }
}

CDIBPtr BlurGrey(const CDIBPtr& mask, float radius, FilterProgressCallback progress, void* user) {
    CGaussianBlurParams p;
    p.Radius = radius;
    p.ProgressCallback = progress;
    p.ProgressUserData = user;
    CGaussianBlur blur;
    return blur.Apply(mask, p);
}

// The brush stamp: a disc of diameter t (255) centred in a square of side
// t + 2f, softened by a Gaussian blur of radius f when f > 0.
CDIBPtr BrushStamp(int t, int f) {
    const int side = t + 2 * f;
    CDIBPtr stamp = MakeFilledMask(side, side, 0);
    if (stamp.IsEmpty()) return stamp;
    const double c = side / 2.0, r = t / 2.0;
    for (int y = 0; y < side; ++y) {
        std::uint8_t* row = stamp->GetScanLine(y);
        for (int x = 0; x < side; ++x) {
            const double dx = x + 0.5 - c, dy = y + 0.5 - c;
            if (dx * dx + dy * dy <= r * r) row[x] = 255;
        }
    }
    if (f > 0) {
        CDIBPtr soft = BlurGrey(stamp, static_cast<float>(f), nullptr, nullptr);
        if (!soft.IsEmpty()) stamp = soft;
    }
    return stamp;
}

struct StrokeGeometry {
    int t = 0, f = 0, o = 0;
};

StrokeGeometry GeometryOf(const CAirbrushInstructions& s, int w, int h) {
    const int side = std::min(w, h);
    StrokeGeometry g;
    const double tRaw = static_cast<double>(static_cast<float>(w + h) * s.m_nibSize);
    g.t = std::clamp(static_cast<int>(std::clamp(tRaw, 0.0, 1e9)), 0, side);
    const double fRaw = g.t * static_cast<double>(s.m_feather) + 0.5;
    g.f = std::clamp(static_cast<int>(std::clamp(fRaw, 0.0, 1e9)), 0, side);
    g.o = g.f + static_cast<int>(g.t * 0.5 + 0.5);
    return g;
}

// Blends the patch through the stamp into the mask at every point.
void PaintStrokeDabs(const CDIBPtr& mask, const CAirbrushInstructions& stroke, const CDIBPtr& stamp, int offset,
                     bool useColor) {
    if (stamp.IsEmpty()) return;
    const std::uint8_t value = useColor ? static_cast<std::uint8_t>(stroke.m_color & 0xFF) : 255;
    CDIBPtr patch = MakeFilledMask(stamp->GetWidth(), stamp->GetHeight(), value);
    if (patch.IsEmpty()) return;
    const int w = mask->GetWidth(), h = mask->GetHeight();
    for (const DrawingPointF& p : stroke.m_points) {
        const double px = std::trunc(w * static_cast<double>(p.x) + 0.5);
        const double py = std::trunc(h * static_cast<double>(p.y) + 0.5);
        if (!(std::abs(px) < 1e8 && std::abs(py) < 1e8)) continue;
        BlendParams bp;
        bp.x = static_cast<int>(px) - offset;
        bp.y = static_cast<int>(py) - offset;
        bp.opacity = std::clamp(stroke.m_opacity, 0, 100);
        BlendImage(mask, CDIBPtr(), patch, stamp, bp);
    }
}

// A point of fractions of the image as pixels (single-precision product,
// rounded half to even).
int ToPixels(int size, double fraction) {
    const float v = static_cast<float>(size) * static_cast<float>(fraction);
    if (!(std::abs(v) < 1e8f)) return v > 0 ? 100000000 : -100000000;
    return static_cast<int>(std::nearbyint(v));
}

}  // namespace

CSelectiveAdjustmentInstructions::CSelectiveAdjustmentInstructions(const CSelectiveAdjustmentInstructions& other) {
    if (other.m_gradient) m_gradient = std::make_shared<GradientCursorInfo>(*other.m_gradient);
    if (other.m_strokes) {
        m_strokes = std::make_shared<CDrawingInstructionVector>();
        for (const auto& s : *other.m_strokes)
            if (s) m_strokes->push_back(s->Clone());
    }
}

CDIBPtr CSelectionMaskCache::GetFeatheredMask(int radius, FilterProgressCallback progress, void* user) {
    if (!m_feathered.IsEmpty() && m_radius == radius) return m_feathered;
    if (m_mask.IsEmpty()) return CDIBPtr();
    CDIBPtr f = BlurGrey(m_mask, static_cast<float>(radius), progress, user);
    if (!f.IsEmpty()) {
        m_feathered = f;
        m_radius = radius;
    }
    return f;
}

CFilterAction::CFilterAction(int major, int minor, int usesSelection)
    : CEditAction(kFilterAction, major, minor), m_usesSelection(usesSelection) {}

CFilterAction::CFilterAction(const CFilterAction& other)
    : CEditAction(other),
      m_targets(other.m_targets),
      m_usesSelection(other.m_usesSelection),
      m_rendering(std::make_shared<EditRenderingParams>(*other.m_rendering)),
      m_layerChannel(other.m_layerChannel) {
    if (other.m_pixelTargeting) m_pixelTargeting = std::make_shared<PixelTargetingMaskParams>(*other.m_pixelTargeting);
    if (other.m_selective) m_selective = std::make_shared<CSelectiveAdjustmentInstructions>(*other.m_selective);
}

int CFilterAction::GetTargetLayerIndex() const {
    if (m_targets.size() != 1 || AppliesToAllLayers()) return 0;
    return m_targets[0];
}

void CFilterAction::SetSelectiveAdjustment(const std::shared_ptr<CSelectiveAdjustmentInstructions>& adjustment) {
    m_selective = adjustment ? std::make_shared<CSelectiveAdjustmentInstructions>(*adjustment) : nullptr;
}

void CFilterAction::EndRun() {
    if (m_progress) m_progress->OnFinished(0, m_progressUser);
    m_progress = nullptr;
    m_progressUser = nullptr;
}

int CFilterAction::FilterProgressProc(void* user, int done, int total) {
    auto* self = static_cast<CFilterAction*>(user);
    if (!self || !self->m_progress) return 1;
    return self->m_progress->OnProgress(done, total, 0, self->m_progressUser) != 0 ? 0 : 1;
}

CDIBPtr CFilterAction::ApplyToImage(const CDIBPtr&, const std::shared_ptr<CSelectionMaskCache>&,
                                    IFilterActionProgressCallback*, void*, const std::shared_ptr<StepImageScaling>&) {
    return CDIBPtr();
}

// ---- masks ----

CDIBPtr CFilterAction::CombineWithSource(const CDIBPtr& source, CDIBPtr filtered,
                                         const std::shared_ptr<CSelectionMaskCache>& selection) {
    CDIBPtr mask = BuildCombineMask(source, selection);
    if (mask.IsEmpty()) return filtered;
    const EditRenderingParams& r = *m_rendering;
    BlendParams bp;
    bp.alphaMode = r.AlphaChannelBlend;
    bp.x = r.AddPointX;
    bp.y = r.AddPointY;
    bp.mode = r.BlendMode;
    bp.opacity = r.Opacity;
    // A result that cannot be blended through its mask is no result: writing
    // the unmasked image would change the parts the mask protects.
    return CompositeImages(source, mask, filtered, CDIBPtr(), bp);
}

CDIBPtr CFilterAction::BuildCombineMask(const CDIBPtr& source, const std::shared_ptr<CSelectionMaskCache>& selection) {
    CDIBPtr m = BuildSelectionMask(source, selection);
    if (m_pixelTargeting) {
        CDIBPtr t = actions::BuildPixelTargetingMask(*m_pixelTargeting, source);
        m = m.IsEmpty() ? t : MultiplyMasks(m, t);
    }
    if (m_selective) {
        CDIBPtr a = BuildSelectiveAdjustmentMask(source);
        m = m.IsEmpty() ? a : MultiplyMasks(m, a);
    }
    return m;
}

CDIBPtr CFilterAction::BuildSelectionMask(const CDIBPtr& source, const std::shared_ptr<CSelectionMaskCache>& selection) {
    if (!m_usesSelection || !selection || source.IsEmpty()) return CDIBPtr();
    const EditRenderingParams& r = *m_rendering;
    const bool plain = r.BlendMode == 0 && r.Opacity == 100;
    if (!plain && (r.Enabled == 0 || selection->GetMask().IsEmpty()))
        return MakeFilledMask(source->GetWidth(), source->GetHeight(), 255);
    if (r.Enabled == 0) return CDIBPtr();
    const double w = source->GetWidth(), h = source->GetHeight();
    const double radius = std::sqrt(w * w + h * h) * r.Feathering;
    const int rad = radius > 0 && radius < 1e6 ? static_cast<int>(radius) : (radius >= 1e6 ? 1000000 : 0);
    if (rad <= 0) return selection->GetMask();
    return selection->GetFeatheredMask(rad);
}

CDIBPtr CFilterAction::CreateEmptyMask(const CDIBPtr& image) {
    if (image.IsEmpty()) return CDIBPtr();
    return MakeFilledMask(image->GetWidth(), image->GetHeight(), 0);
}

CDIBPtr CFilterAction::BuildSelectiveAdjustmentMask(const CDIBPtr& image) {
    if (!m_selective) return CDIBPtr();
    return ApplyBrushStrokes(image, BuildGradientMask(image));
}

CDIBPtr CFilterAction::BuildGradientMask(const CDIBPtr& image) {
    if (!m_selective || image.IsEmpty()) return CDIBPtr();
    auto g = m_selective->GetGradient();
    if (!g) return CDIBPtr();
    const int w = image->GetWidth(), h = image->GetHeight();
    const sys::SIZE size{w, h};
    if (g->Radial) {
        const sys::POINT a{ToPixels(w, g->RadialStartX), ToPixels(h, g->RadialStartY)};
        const sys::POINT b{ToPixels(w, g->RadialEndX), ToPixels(h, g->RadialEndY)};
        const double d = std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
        return CreateEllipticalGradientMask(size, a, b, d, g->InvertRadial, g->RadialFeathering, nullptr, nullptr);
    }
    const sys::POINT s{ToPixels(w, g->StartX), h - ToPixels(h, g->StartY)};
    const sys::POINT e{ToPixels(w, g->EndX), h - ToPixels(h, g->EndY)};
    // Full beyond the end line, nothing before the start line.
    return CreateGradientMask(size, e, s);
}

CDIBPtr CFilterAction::ApplyBrushStrokes(const CDIBPtr& image, CDIBPtr mask) {
    if (!m_selective || !m_selective->GetBrushStrokes() || image.IsEmpty()) return mask;
    if (mask.IsEmpty()) mask = CreateEmptyMask(image);
    if (mask.IsEmpty()) return mask;
    const int w = image->GetWidth(), h = image->GetHeight();
    int lastT = -1, lastF = -1;
    CDIBPtr stamp;
    for (const auto& entry : *m_selective->GetBrushStrokes()) {
        const auto* stroke = dynamic_cast<const CAirbrushInstructions*>(entry.get());
        if (!stroke) continue;
        if (stroke->m_invert) {
            InvertMask(mask);
            continue;
        }
        const StrokeGeometry g = GeometryOf(*stroke, w, h);
        if (g.t != lastT || g.f != lastF) {
            stamp = BrushStamp(g.t, g.f);
            lastT = g.t;
            lastF = g.f;
        }
        PaintStrokeDabs(mask, *stroke, stamp, g.o, true);
    }
    return mask;
}

CDIBPtr CFilterAction::BuildStrokeMask(const CDIBPtr& image, const DrawingInstruction& stroke, bool useColor) {
    const auto* airbrush = dynamic_cast<const CAirbrushInstructions*>(&stroke);
    if (!airbrush) return CDIBPtr();
    CDIBPtr m = CreateEmptyMask(image);
    if (m.IsEmpty()) return m;
    if (airbrush->m_invert) {
        InvertMask(m);
        return m;
    }
    const StrokeGeometry g = GeometryOf(*airbrush, image->GetWidth(), image->GetHeight());
    PaintStrokeDabs(m, *airbrush, BrushStamp(g.t, g.f), g.o, useColor);
    return m;
}

// ---- elements ----

void CFilterAction::ResetBaseParams() {
    *m_rendering = EditRenderingParams{};
    m_pixelTargeting.reset();
    m_selective.reset();
}

bool CFilterAction::WriteParams(CXMLNode* element, int, IActionImageStore*) {
    if (!element) return false;
    return WriteCombineParams(element) && WriteSelectionParams(element) && WritePixelTargeting(element) &&
           WriteGradientAdjustment(element) && WriteBrushAdjustment(element) && WriteTargetLayer(element);
}

bool CFilterAction::ReadParams(const CXMLNode* element, int&, IActionImageReader*) {
    const bool ok = element && ReadCombineParams(element) && ReadSelectionParams(element) &&
                    ReadPixelTargeting(element) && ReadGradientAdjustment(element) &&
                    ReadBrushAdjustment(element) && ReadTargetLayer(element);
    if (!ok) ResetBaseParams();
    return ok;
}

bool CFilterAction::WriteCombineParams(CXMLNode* element) const {
    const EditRenderingParams& r = *m_rendering;
    CXMLNode* e = CXMLNode::AddChild(element, "IPCombineParams");
    if (!e) return false;
    CXMLNode::SetVersionAttribute(e, r.BlendMode > 15 ? 2 : 1, 0);
    return CXMLNode::AddIntChild(e, "AlphaChannelBlend", r.AlphaChannelBlend) &&
           CXMLNode::AddPointChild(e, "AddPoint", {r.AddPointX, r.AddPointY}) &&
           CXMLNode::AddIntChild(e, "BlendMode", r.BlendMode) && CXMLNode::AddIntChild(e, "Opacity", r.Opacity);
}

bool CFilterAction::ReadCombineParams(const CXMLNode* element) {
    const CXMLNode* e = element->FindChild("IPCombineParams");
    std::uint32_t major = 0, minor = 0;
    if (!qel::CheckXMLVersion(e, 2, major, minor)) return false;
    EditRenderingParams& r = *m_rendering;
    int alpha = 0, mode = 0;
    if (!CXMLNode::GetIntChild(e, "AlphaChannelBlend", alpha) || alpha < 0 || alpha > 3) return false;
    r.AlphaChannelBlend = alpha;
    r.AddPointX = r.AddPointY = 0;
    if (const CXMLNode* p = e->FindChild("AddPoint")) {
        if (CXMLNode::GetIntChild(p, "X", r.AddPointX)) CXMLNode::GetIntChild(p, "Y", r.AddPointY);
    }
    int opacity = r.Opacity;
    if (CXMLNode::GetIntChild(e, "Opacity", opacity)) {
        if (opacity < 0 || opacity > 100) return false;
        r.Opacity = opacity;
    }
    if (!CXMLNode::GetIntChild(e, "BlendMode", mode)) return false;
    return IsValidBlendMode(mode, r.BlendMode);
}

bool CFilterAction::WriteSelectionParams(CXMLNode* element) const {
    CXMLNode* e = CXMLNode::AddChild(element, "EditSelectionParams");
    if (!e) return false;
    CXMLNode::SetVersionAttribute(e, 1, 0);
    return CXMLNode::AddIntChild(e, "Enabled", m_rendering->Enabled) &&
           CXMLNode::AddDoubleChild(e, "Feathering", m_rendering->Feathering);
}

bool CFilterAction::ReadSelectionParams(const CXMLNode* element) {
    const CXMLNode* e = element->FindChild("EditSelectionParams");
    std::uint32_t major = 0, minor = 0;
    if (!qel::CheckXMLVersion(e, 1, major, minor)) return false;
    if (!CXMLNode::GetIntChild(e, "Enabled", m_rendering->Enabled)) return false;
    double feather = m_rendering->Feathering;
    if (CXMLNode::GetDoubleChild(e, "Feathering", feather)) {
        // A fraction of the diagonal: anything else is not a feather.
        if (!(feather >= 0.0 && feather <= 1.0)) return false;
        m_rendering->Feathering = feather;
    }
    return true;
}

bool CFilterAction::WritePixelTargeting(CXMLNode* element) const {
    if (!m_pixelTargeting) return true;
    CXMLNode* e = CXMLNode::AddChild(element, "PixelTargeting");
    if (!e) return false;
    CXMLNode::SetVersionAttribute(e, 1, 0);
    return actions::AddPixelTargetingRanges(e, *m_pixelTargeting);
}

bool CFilterAction::ReadPixelTargeting(const CXMLNode* element) {
    const CXMLNode* e = element->FindChild("PixelTargeting");
    if (!e) {
        m_pixelTargeting.reset();
        return true;
    }
    std::uint32_t major = 0, minor = 0;
    if (!qel::CheckXMLVersion(e, 1, major, minor)) return false;
    m_pixelTargeting = std::make_shared<PixelTargetingMaskParams>();
    return actions::GetPixelTargetingRanges(e, *m_pixelTargeting);
}

bool CFilterAction::WriteGradientAdjustment(CXMLNode* element) const {
    if (!m_selective || !m_selective->GetGradient()) return true;
    const GradientCursorInfo& g = *m_selective->GetGradient();
    CXMLNode* e = CXMLNode::AddChild(element, "SelectiveAdjustmentGradient");
    if (!e) return false;
    CXMLNode::SetVersionAttribute(e, 1, 0);
    bool ok = CXMLNode::AddDoubleChild(e, "StartX", g.StartX) && CXMLNode::AddDoubleChild(e, "StartY", g.StartY) &&
              CXMLNode::AddDoubleChild(e, "EndX", g.EndX) && CXMLNode::AddDoubleChild(e, "EndY", g.EndY);
    if (ok && g.Radial) {
        ok = CXMLNode::AddDoubleChild(e, "RadialStartX", g.RadialStartX) &&
             CXMLNode::AddDoubleChild(e, "RadialStartY", g.RadialStartY) &&
             CXMLNode::AddDoubleChild(e, "RadialEndX", g.RadialEndX) &&
             CXMLNode::AddDoubleChild(e, "RadialEndY", g.RadialEndY) &&
             CXMLNode::AddIntChild(e, "InvertRadial", g.InvertRadial) &&
             CXMLNode::AddIntChild(e, "RadialFeathering", g.RadialFeathering);
    }
    return ok;
}

bool CFilterAction::ReadGradientAdjustment(const CXMLNode* element) {
    const CXMLNode* e = element->FindChild("SelectiveAdjustmentGradient");
    if (!e) return true;
    std::uint32_t major = 0, minor = 0;
    if (!qel::CheckXMLVersion(e, 1, major, minor)) return false;
    GradientCursorInfo g;
    if (!CXMLNode::GetDoubleChild(e, "StartX", g.StartX) || !CXMLNode::GetDoubleChild(e, "StartY", g.StartY) ||
        !CXMLNode::GetDoubleChild(e, "EndX", g.EndX) || !CXMLNode::GetDoubleChild(e, "EndY", g.EndY))
        return false;
    if (e->FindChild("RadialStartX")) {
        g.Radial = 1;
        if (!CXMLNode::GetDoubleChild(e, "RadialStartX", g.RadialStartX) ||
            !CXMLNode::GetDoubleChild(e, "RadialStartY", g.RadialStartY) ||
            !CXMLNode::GetDoubleChild(e, "RadialEndX", g.RadialEndX) ||
            !CXMLNode::GetDoubleChild(e, "RadialEndY", g.RadialEndY) ||
            !CXMLNode::GetIntChild(e, "InvertRadial", g.InvertRadial) ||
            !CXMLNode::GetIntChild(e, "RadialFeathering", g.RadialFeathering))
            return false;
    }
    // Fractions of the image within a generous margin; anything else (or a
    // value that is not a number) is refused.
    for (double v : {g.StartX, g.StartY, g.EndX, g.EndY, g.RadialStartX, g.RadialStartY, g.RadialEndX, g.RadialEndY})
        if (!(v >= -100.0 && v <= 100.0)) return false;
    if (g.RadialFeathering < 0 || g.RadialFeathering > 100) return false;
    if (!m_selective) m_selective = std::make_shared<CSelectiveAdjustmentInstructions>();
    m_selective->SetGradient(g);
    return true;
}

bool CFilterAction::WriteBrushAdjustment(CXMLNode* element) const {
    if (!m_selective || !m_selective->GetBrushStrokes()) return true;
    CXMLNode* e = CXMLNode::AddChild(element, "SelectiveAdjustmentBrush");
    if (!e) return false;
    CXMLNode::SetVersionAttribute(e, 1, 0);
    const auto& strokes = *m_selective->GetBrushStrokes();
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        if (!dynamic_cast<const CAirbrushInstructions*>(strokes[i].get())) continue;
        CXMLNode* s = CXMLNode::AddTextChild(e, "BrushStroke", strokes[i]->ToText());
        if (!s || !CXMLNode::AddIntAttribute(s, "Index", static_cast<int>(i))) return false;
    }
    return true;
}

bool CFilterAction::ReadBrushAdjustment(const CXMLNode* element) {
    const CXMLNode* e = element->FindChild("SelectiveAdjustmentBrush");
    if (!e) return true;
    std::uint32_t major = 0, minor = 0;
    if (!qel::CheckXMLVersion(e, 1, major, minor)) return false;
    std::vector<std::pair<int, std::shared_ptr<DrawingInstruction>>> read;
    for (std::size_t i = 0; i < e->ChildCount(); ++i) {
        const CXMLNode* s = e->ChildAt(i);
        if (s->GetName() != "BrushStroke") continue;
        int index = 0;
        if (!CXMLNode::GetIntAttribute(s, "Index", index)) return false;
        auto stroke = std::make_shared<CAirbrushInstructions>();
        stroke->FromText(s->GetText());
        read.emplace_back(index, std::move(stroke));
    }
    if (read.empty()) return true;
    std::stable_sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto list = std::make_shared<CDrawingInstructionVector>();
    for (auto& r : read) list->push_back(std::move(r.second));
    if (!m_selective) m_selective = std::make_shared<CSelectiveAdjustmentInstructions>();
    m_selective->SetBrushStrokes(std::move(list));
    return true;
}

bool CFilterAction::WriteTargetLayer(CXMLNode* element) const {
    CXMLNode* e = CXMLNode::AddChild(element, "TargeLayer");
    if (!e) return false;
    CXMLNode::SetVersionAttribute(e, 1, 0);
    // An action always has a target when it is recorded; 0 stands in otherwise.
    return CXMLNode::AddIntChild(e, "LayerIndex", m_targets.empty() ? 0 : m_targets[0]) &&
           CXMLNode::AddIntChild(e, "LayerChannel", m_layerChannel);
}

bool CFilterAction::ReadTargetLayer(const CXMLNode* element) {
    const CXMLNode* e = element->FindChild("TargeLayer");
    std::uint32_t major = 0, minor = 0;
    if (!qel::CheckXMLVersion(e, 1, major, minor)) return false;
    m_targets.clear();
    int index = 0;
    const bool found = CXMLNode::GetIntChild(e, "LayerIndex", index);
    if (!found || index < 0) return false;
    m_targets.push_back(index);
    int channel = 0;
    if (CXMLNode::GetIntChild(e, "LayerChannel", channel) && (channel == 0 || channel == 1)) m_layerChannel = channel;
    return true;
}

bool CFilterAction::WriteTargetLayers(CXMLNode* element) const {
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        CXMLNode* e = CXMLNode::AddChild(element, "TargeLayer");
        if (!e) return false;
        CXMLNode::AddIntAttribute(e, "LayerIndexOrder", static_cast<int>(i));
        CXMLNode::SetVersionAttribute(e, 1, 0);
        if (!CXMLNode::AddIntChild(e, "LayerIndex", m_targets[i]) ||
            !CXMLNode::AddIntChild(e, "LayerChannel", m_layerChannel))
            return false;
    }
    return element != nullptr;
}

bool CFilterAction::ReadTargetLayers(const CXMLNode* element, bool resultWhenNone) {
    std::vector<const CXMLNode*> found;
    for (std::size_t i = 0; element && i < element->ChildCount(); ++i)
        if (element->ChildAt(i)->GetName() == "TargeLayer") found.push_back(element->ChildAt(i));
    if (found.empty()) return resultWhenNone;
    m_targets.assign(found.size(), 0);
    for (const CXMLNode* e : found) {
        std::uint32_t major = 0, minor = 0;
        if (!qel::CheckXMLVersion(e, 1, major, minor)) continue;
        int order = 0, index = 0;
        if (!CXMLNode::GetIntAttribute(e, "LayerIndexOrder", order) || order < 0 ||
            order >= static_cast<int>(found.size()) || !CXMLNode::GetIntChild(e, "LayerIndex", index) || index < 0)
            return false;
        m_targets[static_cast<std::size_t>(order)] = index;
        int channel = 0;
        if (CXMLNode::GetIntChild(e, "LayerChannel", channel) && (channel == 0 || channel == 1))
            m_layerChannel = channel;
    }
    return true;
}

// ---- effects ----

CDIBPtr CEffectAction::ApplyToImage(const CDIBPtr& source, const std::shared_ptr<CSelectionMaskCache>& selection,
                                    IFilterActionProgressCallback* progress, void* progressUser,
                                    const std::shared_ptr<StepImageScaling>& context) {
    return RunAndCombine(source, selection, progress, progressUser,
                         [&] { return RunEffectFilter(source, selection, context); });
}
