#include "common/pimage/color/profile_conversion.h"

#include <lcms2.h>

#include <system_error>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/color/color_profiles.h"
#include "platform/par/par.h"

namespace {

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

// The bitmap the conversion writes into: a deep copy, or a copy made through
// a DIB section.
CDIBPtr MakeResult(const CDIBPtr& source, int viaSection) {
    auto factory = GetDIBFactory();
    if (!factory) return {};
    if (!viaSection) return factory->CloneDIB(source);
    CDIBPtr contiguous = MakeContiguousDIB(source);
    if (contiguous.IsEmpty()) return {};
    gdi::HBITMAP section = contiguous->CreateHBITMAP();
    if (!section) return {};
    CDIBPtr copy = factory->GetDIBFromHBITMAP(section);
    // A section the bitmap does not use any more (32 bpp copies) is gone
    // already; one it uses is deleted with it.
    if (copy.IsEmpty()) gdi::DeleteObject(section);
    return copy;
}

struct Plan {
    cmsUInt32Number format = 0;
    bool palette = false;
};

bool PlanFor(DIBPixelFormat f, int engine, Plan& plan) {
    switch (f) {
        case kDIB_BGR24: plan = {TYPE_BGR_8, false}; return true;
        case kDIB_RGBA64: plan = {TYPE_RGBA_16, false}; return true;
        case kDIB_BGRA32: plan = {TYPE_BGRA_8, false}; return engine != kProfileEngineSecond;
        case kDIB_Pal8: plan = {TYPE_BGRA_8, true}; return true;
        default: return false;
    }
}

bool Apply(cmsHTRANSFORM t, const Plan& plan, const CDIBPtr& source, const CDIBPtr& result) {
    if (plan.palette) {
        if (result->GetPaletteSize() < 1 || !source->GetPalette() || !result->GetPalette()) return true;
        cmsDoTransform(t, source->GetPalette(), result->GetPalette(),
                       static_cast<cmsUInt32Number>(result->GetPaletteSize()));
        return true;
    }
    const auto width = static_cast<cmsUInt32Number>(source->GetWidth());
    par::ForRows(source->GetHeight(), [&](long long y, par::BlockContext&) {
        const int row = static_cast<int>(y);
        cmsDoTransform(t, source->GetScanLine(row), result->GetScanLine(row), width);
    });
    return true;
}

}  // namespace

int ConvertDIBProfile(const CDIBPtr& source, const std::string& sourceProfile, const std::string& targetProfile,
                      int intent, CDIBPtr& result, int engine, int viaSection) {
    if (engine == kProfileEngineNone) return kProfileConvertDone;
    if (source.IsEmpty() || source->GetWidth() <= 0 || source->GetHeight() <= 0 || !FileExists(sourceProfile) ||
        !FileExists(targetProfile))
        return kProfileConvertFailed;
    Plan plan;
    const bool second = engine == kProfileEngineSecond;
    if (!PlanFor(source->GetPixelFormat(), engine, plan)) {
        if (second) result.Reset();
        return kProfileConvertUnsupportedFormat;
    }
    cmsHPROFILE target = nullptr, src = nullptr;
    if (second) {
        target = static_cast<cmsHPROFILE>(OpenValidProfile(targetProfile));
        src = target ? static_cast<cmsHPROFILE>(OpenValidProfile(sourceProfile)) : nullptr;
    } else {
        src = cmsOpenProfileFromFile(sourceProfile.c_str(), "r");
        target = cmsOpenProfileFromFile(targetProfile.c_str(), "r");
    }
    auto closeProfiles = [&] {
        if (src) cmsCloseProfile(src);
        if (target) cmsCloseProfile(target);
    };
    int code = kProfileConvertDone;
    cmsHTRANSFORM t = nullptr;
    if (!src || !target) {
        code = kProfileConvertFailed;
        if (second) result.Reset();
    } else if (second) {
        t = cmsCreateTransform(src, plan.format, target, plan.format, static_cast<cmsUInt32Number>(intent),
                               cmsFLAGS_HIGHRESPRECALC);
        if (!t) {
            result.Reset();
            code = kProfileConvertFailed;
        } else {
            result = MakeResult(source, viaSection);
            if (result.IsEmpty())
                code = kProfileConvertNoResult;
            else if (!Apply(t, plan, source, result)) {
                result.Reset();
                code = kProfileConvertFailed;
            }
        }
    } else {
        result = MakeResult(source, viaSection);
        if (result.IsEmpty()) {
            code = kProfileConvertNoResult;
        } else {
            t = cmsCreateTransform(src, plan.format, target, plan.format, static_cast<cmsUInt32Number>(intent), 0);
            // A refused transform leaves the unconverted copy in the result.
            code = t && Apply(t, plan, source, result) ? kProfileConvertDone : kProfileConvertFailed;
        }
    }
    if (t) cmsDeleteTransform(t);
    closeProfiles();
    return code;
}
