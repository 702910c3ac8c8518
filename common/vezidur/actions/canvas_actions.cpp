#include "common/vezidur/actions/canvas_actions.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "common/pimage/bitmap/dib_factory.h"

using qel::CXMLNode;

namespace {

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

CXMLNode::IntRect ToXml(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

bool ReadRect(const CXMLNode* e, std::string_view name, RECT& out) {
    CXMLNode::IntRect r;
    if (!CXMLNode::GetRectChild(e, name, r)) return false;
    out = {r.left, r.top, r.right, r.bottom};
    return true;
}

}  // namespace

// ---- crop ----

bool CCropActionParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CCropActionParams*>(&other);
    return o && SameRect(o->Crop, Crop) && SameRect(o->Full, Full);
}

bool MapCropRect(const CCropActionParams& p, sys::SIZE size, const StepImageScaling* scaling, CCropActionParams& out) {
    const int W = size.cx, H = size.cy;
    // A recorded whole image without a positive centre maps nothing.
    if (W <= 0 || H <= 0 || (p.Full.left + p.Full.right) / 2 <= 0 || (p.Full.top + p.Full.bottom) / 2 <= 0)
        return false;
    out = p;
    RECT r = p.Crop;
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const float fullX = static_cast<float>((p.Full.left + p.Full.right) / 2);
    const float fullY = static_cast<float>((p.Full.top + p.Full.bottom) / 2);
    const int nx = static_cast<int>(cx * ((W / 2) / fullX));
    const int ny = static_cast<int>(cy * ((H / 2) / fullY));
    if (scaling && scaling->Scaled) {
        const int hw = static_cast<int>((r.right - r.left) * scaling->ScaleX) / 2;
        const int hh = static_cast<int>((r.bottom - r.top) * scaling->ScaleY) / 2;
        r = {nx - hw, ny - hh, nx + hw, ny + hh};
    } else {
        r = {r.left + nx - cx, r.top + ny - cy, r.right + nx - cx, r.bottom + ny - cy};
    }
    if (r.left < 0) r.right -= r.left, r.left = 0;
    if (r.right > W) r.left -= r.right - W, r.right = W;
    if (r.top < 0) r.bottom -= r.top, r.top = 0;
    if (r.bottom > H) r.top -= r.bottom - H, r.bottom = H;
    r.right = std::min<sys::LONG>(r.right, W);
    r.bottom = std::min<sys::LONG>(r.bottom, H);
    if (r.right < r.left || r.left < 0) r.left = 0;
    if (r.bottom < r.top || r.top < 0) r.top = 0;
    out.Crop = r;
    return true;
}

bool CCropAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore* store) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    return e && CXMLNode::AddRectChild(e, "Crop", ToXml(GetParams().Crop)) &&
           CXMLNode::AddRectChild(e, "Full", ToXml(GetParams().Full)) &&
           CFilterAction::WriteParams(e, stepIndex, store);
}

bool CCropAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader* reader) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    CCropActionParams& p = MutableParams();
    if (ReadRect(element, "Crop", p.Crop) && ReadRect(element, "Full", p.Full) &&
        CFilterAction::ReadParams(element, stepIndex, reader))
        return true;
    p.Init();
    return false;
}

CDIBPtr CCropAction::Run(CCrop& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context) {
    if (source.IsEmpty()) return {};
    CCropActionParams mapped;
    if (!MapCropRect(GetParams(), source->GetSize(), context.get(), mapped)) return {};
    CCropParams crop(mapped.Crop);
    crop.ProgressCallback = GetParams().ProgressCallback;
    crop.ProgressUserData = GetParams().ProgressUserData;
    return filter.Apply(source, crop);
}

// ---- resize ----

bool CResizeParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CResizeParams*>(&other);
    return o && o->Mode == Mode && o->PixelWidth == PixelWidth && o->PixelHeight == PixelHeight &&
           o->PercentWidth == PercentWidth && o->PercentHeight == PercentHeight && o->ActualWidth == ActualWidth &&
           o->ActualHeight == ActualHeight && o->UnitRatio == UnitRatio && o->Resolution == Resolution &&
           o->Filter == Filter && o->Sharpen == Sharpen;
}

sys::SIZE GetMaxResizeSize(int bpp, int width, int height) {
    const double available =
        static_cast<double>(sysconf(_SC_AVPHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
    const double stride = ((static_cast<double>(bpp) * width + 31) / 32) * 4;
    const double bytes = std::max(1.0, stride * height);
    const double x = 0.8 * std::sqrt(std::max(0.0, available) / bytes);
    auto side = [x](int v) { return std::max(5000, static_cast<int>(std::min(1e9, v * x))); };
    return {side(width), side(height)};
}

bool ComputeResizedSize(sys::SIZE image, sys::SIZE maximum, const CResizeParams& p, sys::SIZE& size) {
    const double w = image.cx, h = image.cy;
    double fx = 0, fy = 0;
    switch (p.Mode) {
        case 0: fx = p.PixelWidth / w, fy = p.PixelHeight / h; break;
        case 1: fx = p.PercentWidth / 100.0, fy = p.PercentHeight / 100.0; break;
        case 2:
            fx = static_cast<double>(p.ActualWidth) * p.UnitRatio * p.Resolution / w;
            fy = static_cast<double>(p.ActualHeight) * p.UnitRatio * p.Resolution / h;
            break;
        default: return false;
    }
    auto side = [](double v, int max) {
        const int n = static_cast<int>(std::clamp(v + 0.5, -1e9, 1e9));
        return std::max(std::max(std::min(n, max), 1), 3);
    };
    size = {side(w * fx, maximum.cx), side(h * fy, maximum.cy)};
    return true;
}

std::span<const actions::EffectField<CResizeParams>> CResizeAction::Fields() {
    using F = actions::EffectField<CResizeParams>;
    using P = CResizeParams;
    static constexpr F f[] = {F::Int("Mode", &P::Mode, 0, 2),
                              F::Float("PixelWidth", &P::PixelWidth, 0, 1e6),
                              F::Float("PixelHeight", &P::PixelHeight, 0, 1e6),
                              F::Float("PercentWidth", &P::PercentWidth, 0, 1e5),
                              F::Float("PercentHeight", &P::PercentHeight, 0, 1e5),
                              F::Float("ActualWidth", &P::ActualWidth, 0, 1e6),
                              F::Float("ActualHeight", &P::ActualHeight, 0, 1e6),
                              F::Float("UnitRatio", &P::UnitRatio, 0, 1e3),
                              F::Int("Resolution", &P::Resolution, 1, 100000),
                              F::Int("Filter", &P::Filter, 0, 9),
                              F::Int("Sharpen", &P::Sharpen, 0, 3)};
    return f;
}

CResampleParams CResizeAction::ResampleParams(const CDIBPtr& source) const {
    const CResizeParams& p = GetParams();
    const sys::SIZE image = source->GetSize();
    sys::SIZE size{0, 0};
    ComputeResizedSize(image, GetMaxResizeSize(source->GetBitCount(), image.cx, image.cy), p, size);
    CResampleParams r(size.cx, size.cy, p.Filter);
    r.Sharpen = static_cast<float>(p.Sharpen * 0.5);
    r.SharpenInt = 1;
    r.ProgressCallback = p.ProgressCallback;
    r.ProgressUserData = p.ProgressUserData;
    return r;
}

CDIBPtr CResizeAction::Run(CResample& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>&) {
    if (source.IsEmpty()) return {};
    CResampleParams r = ResampleParams(source);
    CDIBPtr work = source;
    if (r.Method == 7 && source->IsStriped()) {
        work = MakeContiguousDIB(source);
        if (work.IsEmpty()) return {};
    }
    return filter.Apply(work, r);
}

// ---- canvas size ----

bool CResizeCanvasAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore* store) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    const CResizeCanvasParams& p = GetParams();
    return CXMLNode::AddPointChild(e, "FilteredImageSize", {p.FilteredImageSize.cx, p.FilteredImageSize.cy}) &&
           CXMLNode::AddUIntChild(e, "Background", p.Background) &&
           CXMLNode::AddIntChild(e, "BottomMargin", p.BottomMargin) &&
           CXMLNode::AddIntChild(e, "LeftMargin", p.LeftMargin) && CXMLNode::AddIntChild(e, "Alpha", p.Alpha) &&
           CFilterAction::WriteParams(e, stepIndex, store);
}

bool CResizeCanvasAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader* reader) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    CResizeCanvasParams& p = MutableParams();
    // Canvases up to the largest side a picture may have.
    constexpr int kMaxSide = 1 << 20;
    CXMLNode::IntPoint size;
    std::uint32_t background = 0;
    int bottom = 0, left = 0, alpha = 0;
    bool ok = CXMLNode::GetPointChild(element, "FilteredImageSize", size) && size.x >= 0 && size.x <= kMaxSide &&
              size.y >= 0 && size.y <= kMaxSide;
    if (ok) p.FilteredImageSize = {size.x, size.y};
    ok = ok && CXMLNode::GetUIntChild(element, "Background", background) && background <= 0xFFFFFF;
    if (ok) p.Background = background;
    ok = ok && CXMLNode::GetIntChild(element, "BottomMargin", bottom) && std::abs(bottom) <= kMaxSide;
    if (ok) p.BottomMargin = bottom;
    ok = ok && CXMLNode::GetIntChild(element, "LeftMargin", left) && std::abs(left) <= kMaxSide;
    if (ok) p.LeftMargin = left;
    ok = ok && CXMLNode::GetIntChild(element, "Alpha", alpha) && alpha >= 0 && alpha <= 0xFFFF;
    if (ok) p.Alpha = static_cast<std::uint16_t>(alpha);
    if (ok && CFilterAction::ReadParams(element, stepIndex, reader)) return true;
    p.Init();
    return false;
}

bool CResizeCanvasAction::RunParams(const CDIBPtr& source, const StepImageScaling* scaling,
                                    CResizeCanvasParams& out) const {
    out = GetParams();
    out.SourceSize = source->GetSize();
    if (!scaling || !scaling->Scaled) return true;
    if (scaling->UnscaledSize.cx <= 0 || scaling->UnscaledSize.cy <= 0) return false;
    const double s = std::max(static_cast<double>(source->GetWidth()) / scaling->UnscaledSize.cx,
                              static_cast<double>(source->GetHeight()) / scaling->UnscaledSize.cy);
    const CResizeCanvasParams& p = GetParams();
    out.FilteredImageSize = {static_cast<int>(p.FilteredImageSize.cx * s), static_cast<int>(p.FilteredImageSize.cy * s)};
    out.BottomMargin = static_cast<int>(p.BottomMargin * s);
    out.LeftMargin = static_cast<int>(p.LeftMargin * s);
    return true;
}

int CResizeCanvasAction::FillMode(const StepImageScaling* scaling) {
    if (!scaling) return 0;
    if (scaling->LayerChannel == 1) return 1;
    return scaling->ActiveLayer ? 0 : 3;
}

CDIBPtr CResizeCanvasAction::Run(CExpandImage& filter, const CDIBPtr& source,
                                 const std::shared_ptr<StepImageScaling>& context) {
    if (source.IsEmpty()) return {};
    CResizeCanvasParams p;
    if (!RunParams(source, context.get(), p)) return {};
    filter.BackgroundMode = FillMode(context.get());
    filter.SetCaching(0);
    return filter.Apply(source, p);
}
