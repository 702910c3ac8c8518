#include "common/pimage/filters/brushes/heal_clone_brush.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/par/par.h"

bool CHealAndCloneBrushParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CHealAndCloneBrushParams*>(&other);
    return o && o->SourcePoint.x == SourcePoint.x && o->SourcePoint.y == SourcePoint.y &&
           o->DestinationPoint.x == DestinationPoint.x && o->DestinationPoint.y == DestinationPoint.y;
}

CHealAndCloneBrush::CHealAndCloneBrush() { m_formats = {kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64}; }

CDIBPtr CHealAndCloneBrush::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CHealAndCloneBrushParams*>(&baseParams);
    auto factory = GetDIBFactory();
    if (!params || source.IsEmpty() || !factory) return {};
    CDIBPtr result = factory->CloneDIB(source);
    if (result.IsEmpty()) return {};
    // Points far outside the picture must not overflow the shift.
    const long long dx = static_cast<long long>(params->SourcePoint.x) - params->DestinationPoint.x;
    const long long dy = static_cast<long long>(params->DestinationPoint.y) - params->SourcePoint.y;
    const long long W = source->GetWidth(), H = source->GetHeight(), B = source->GetBytesPerPixel();
    const long long adx = dx < 0 ? -dx : dx;
    const long long length = (W - adx - 1) * B;
    if (length <= 0) return result;
    const long long offset = adx * B;
    const size_t bytes = static_cast<size_t>(std::min(length, W * B - offset));
    par::ForRows(H, [&](long long i, par::BlockContext&) {
        const long long from = i + dy;
        if (from < 0 || from >= H) return;
        const std::uint8_t* s = source->GetScanLine(static_cast<int>(from));
        std::uint8_t* d = result->GetScanLine(static_cast<int>(i));
        if (dx >= 0)
            std::memcpy(d, s + offset, bytes);
        else
            std::memcpy(d + offset, s, bytes);
    });
    return result;
}
