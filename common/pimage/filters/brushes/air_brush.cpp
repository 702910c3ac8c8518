#include "common/pimage/filters/brushes/air_brush.h"

#include <algorithm>

#include "common/pimage/bitmap/dib_alpha.h"
#include "platform/par/par.h"

bool CAirBrushParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CAirBrushParams*>(&other);
    return o && CFilterParams::Equals(other) && o->NibMask.Get() == NibMask.Get() && o->Opacity == Opacity &&
           o->Color == Color;
}

CAirBrush::CAirBrush() { m_formats = {kDIB_Gray8, kDIB_BGR24, kDIB_BGRA32}; }

CDIBPtr CAirBrush::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CAirBrushParams*>(&baseParams);
    const CDIBPtr& nib = params ? params->NibMask : CDIBPtr();
    if (!params || source.IsEmpty() || nib.IsEmpty() || nib->GetBitCount() != 8) return {};
    const int w = nib->GetWidth(), h = nib->GetHeight();
    const sys::COLORREF colour = params->Color & 0xFFFFFF;
    CDIBPtr patch;
    if (source->IsGray()) {
        patch = AllocateLike(source, w, h);
        const sys::COLORREF level = (colour & 0xFF) * 0x010101;
        if (!patch.IsEmpty() && (patch->GetBitCount() != 8 || !FillDIB(patch, level, 0))) patch.Release();
    } else if (source->GetBitCount() == 32) {
        patch = AllocateLike(source, w, h);
        if (!patch.IsEmpty()) {
            const long long opacity = std::clamp(params->Opacity, 0, 65535);
            const std::uint8_t b = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
            const std::uint8_t g = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
            const std::uint8_t r = static_cast<std::uint8_t>(colour & 0xFF);
            par::ForRows(h, [&](long long y, par::BlockContext&) {
                const std::uint8_t* m = nib->GetScanLine(static_cast<int>(y));
                std::uint8_t* p = patch->GetScanLine(static_cast<int>(y));
                for (int x = 0; x < w; ++x, p += 4) {
                    p[0] = b, p[1] = g, p[2] = r;
                    p[3] = static_cast<std::uint8_t>(m[x] * opacity / 65535);
                }
            });
        }
    } else if (source->GetBitCount() == 24) {
        patch = AllocateLike(source, w, h);
        if (!patch.IsEmpty() && !FillDIB(patch, colour, 0)) patch.Release();
    }
    return patch;
}

bool CEraserBrushParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CEraserBrushParams*>(&other);
    return o && CFilterParams::Equals(other) && o->Color == Color;
}

CEraserBrush::CEraserBrush() { m_formats = {kDIB_Gray8, kDIB_BGR24, kDIB_BGRA32}; }

CDIBPtr CEraserBrush::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CEraserBrushParams*>(&baseParams);
    auto factory = GetDIBFactory();
    if (!params || source.IsEmpty() || !factory) return {};
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr clear = factory->GetDIB(w, h, 32);
    if (clear.IsEmpty()) return {};
    if (source->HasAlpha()) return FillDIB(clear, 0, 0) ? clear : CDIBPtr();
    clear.Release();
    CDIBPtr background = factory->GetDIB(w, h, 24);
    if (!background.IsEmpty() && !FillDIB(background, params->Color & 0xFFFFFF, 0)) background.Release();
    return background;
}
