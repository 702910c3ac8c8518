#include "platform/lens/lens_models.h"

#include <lensfun.h>

#include <algorithm>

namespace lens {

struct LensModel::Impl {
    std::unique_ptr<lfLens> lens;
    std::unique_ptr<lfModifier> toLens, fromLens;
    bool perChannel = false;
};

namespace {

// The calibration is taken on the picture's own frame: the lens's crop factor
// and the modifier's are the same.
constexpr float kCropFactor = 1.0f;

lfDistortionModel DistortionModelOf(int model) {
    switch (model) {
        case 1: return LF_DIST_MODEL_POLY3;
        case 2: return LF_DIST_MODEL_POLY5;
        case 3: return LF_DIST_MODEL_PTLENS;
        default: return LF_DIST_MODEL_NONE;
    }
}

lfTCAModel ColourModelOf(int model) {
    switch (model) {
        case 1: return LF_TCA_MODEL_LINEAR;
        case 2: return LF_TCA_MODEL_POLY3;
        default: return LF_TCA_MODEL_NONE;
    }
}

}  // namespace

LensModel::LensModel(LensDescription description)
    : m_description(std::move(description)), m_impl(std::make_unique<Impl>()) {}

LensModel::~LensModel() = default;

bool LensModel::Matches(const LensDescription& description, int width, int height) const {
    return m_impl->toLens && width == m_width && height == m_height && description == m_description;
}

int LensModel::Initialise(int width, int height) {
    m_impl->toLens.reset();
    m_impl->fromLens.reset();
    m_width = m_height = 0;
    const LensDescription& d = m_description;
    if (width <= 0 || height <= 0 || !(d.focalLength > 0.0)) return 0;
    m_impl->lens = std::make_unique<lfLens>();
    lfLens& lens = *m_impl->lens;
    lens.Type = LF_RECTILINEAR;
    lens.CropFactor = kCropFactor;
    lens.MinFocal = lens.MaxFocal = static_cast<float>(d.focalLength);
    int flags = 0;
    const lfDistortionModel distortion = DistortionModelOf(d.distortionModel);
    if (distortion != LF_DIST_MODEL_NONE) {
        lfLensCalibDistortion calibration{distortion, static_cast<float>(d.focalLength), {}};
        for (int i = 0; i < 3; ++i) calibration.Terms[i] = static_cast<float>(d.distortionTerms[i]);
        lens.AddCalibDistortion(&calibration);
        flags |= LF_MODIFY_DISTORTION;
    }
    const lfTCAModel colour = d.correctColour ? ColourModelOf(d.colourModel) : LF_TCA_MODEL_NONE;
    if (colour != LF_TCA_MODEL_NONE) {
        lfLensCalibTCA calibration{colour, static_cast<float>(d.focalLength), {}};
        for (int i = 0; i < 6; ++i) calibration.Terms[i] = static_cast<float>(d.colourTerms[i]);
        lens.AddCalibTCA(&calibration);
        flags |= LF_MODIFY_TCA;
    }
    if (!flags) return 0;
    const float focal = static_cast<float>(d.focalLength);
    const float aperture = static_cast<float>(d.aperture);
    const float distance = static_cast<float>(std::max(d.focalDistance, 0.01));
    auto make = [&](float scale, bool reverse = false) {
        auto modifier = std::make_unique<lfModifier>(&lens, kCropFactor, width, height);
        const int done = modifier->Initialize(&lens, LF_PF_F32, focal, aperture, distance, scale, LF_RECTILINEAR,
                                              flags | LF_MODIFY_SCALE, reverse);
        return (done & (LF_MODIFY_DISTORTION | LF_MODIFY_TCA)) ? std::move(modifier) : nullptr;
    };
    // Both directions with the same zoom, so that they undo each other.
    float scale = static_cast<float>(d.scale);
    if (!(scale > 0.0f)) {
        auto probe = make(1.0f);
        if (!probe) return 0;
        scale = probe->GetAutoScale(false);
        if (!(scale > 0.0f)) scale = 1.0f;
    }
    m_impl->toLens = make(scale);
    m_impl->fromLens = make(scale, true);
    if (!m_impl->toLens || !m_impl->fromLens) {
        m_impl->toLens.reset();
        m_impl->fromLens.reset();
        return 0;
    }
    m_impl->perChannel = colour != LF_TCA_MODEL_NONE;
    m_width = width;
    m_height = height;
    return 1;
}

bool LensModel::PerChannel() const { return m_impl->toLens && m_impl->perChannel; }

bool LensModel::MapRow(float x0, float y0, int count, int rows, float* out, bool fromLens) const {
    const lfModifier* modifier = fromLens ? m_impl->fromLens.get() : m_impl->toLens.get();
    if (!modifier || !out || count <= 0 || rows <= 0) return false;
    // One pixel per call: the library's vectorised path for whole rows gives
    // other positions than its pixel-by-pixel path.
    const bool perChannel = m_impl->perChannel;
    float* o = out;
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < count; ++i, o += perChannel ? 6 : 2) {
            const float x = x0 + static_cast<float>(i), y = y0 + static_cast<float>(r);
            if (!(perChannel ? modifier->ApplySubpixelGeometryDistortion(x, y, 1, 1, o)
                             : modifier->ApplyGeometryDistortion(x, y, 1, 1, o)))
                return false;
        }
    }
    return true;
}

std::shared_ptr<LensModel> LensLibrary::MakeLensModel(const LensDescription& description) const {
    return std::make_shared<LensModel>(description);
}

LensLibrary& GetLensFunWrapper() {
    static LensLibrary library;  // made once, thread-safe
    return library;
}

}  // namespace lens
