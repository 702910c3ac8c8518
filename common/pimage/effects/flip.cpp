#include "common/pimage/effects/flip.h"

#include "common/pimage/imaging/resize.h"

bool CFlipParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CFlipParams*>(&other);
    return o && CFilterParams::Equals(other) && o->Horizontal == Horizontal && o->Vertical == Vertical;
}

CFlip::CFlip() {
    m_formats = {kDIB_Gray1, kDIB_Pal1, kDIB_Gray4, kDIB_Pal4, kDIB_Gray8,
                 kDIB_Pal8,  kDIB_Gray16, kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64};
}

CDIBPtr CFlip::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CFlipParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    return FlipDIB(source, params->Horizontal != 0, params->Vertical != 0, &FilterParamsProgress, params, 0.0, 1.0);
}
