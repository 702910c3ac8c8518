#include "common/pimage/filters/lens/lens_model_wrapper.h"

#include <vector>

#include "common/pimage/filters/develop/selective_adjustments.h"

lens::LensDescription LensDescriptionOf(const AutoLensCorrectionParams& p) {
    lens::LensDescription d;
    d.cameraMaker = p.strCameraMaker;
    d.cameraModel = p.m_strCameraModel;
    d.lensMaker = p.m_strLensMaker;
    d.lensModel = p.m_strLensModel;
    d.focalLength = p.m_dFocalLength;
    d.aperture = p.m_dAperture;
    d.focalDistance = p.m_dFocalDistance;
    d.scale = p.m_dScale;
    d.distortionModel = p.m_eDistModel;
    d.distortionTerms = p.m_dDistortionTerms;
    d.correctColour = p.m_bDoTCA;
    d.colourModel = p.m_eTCAModel;
    d.colourTerms = p.m_dTCATerms;
    return d;
}

int CLensModelWrapper::Prepare(int height, int width) {
    if (!m_model) return 0;
    if (m_model->Matches(m_model->Description(), width, height)) return 1;
    return m_model->Initialise(width, height);
}

void CLensModelWrapper::MapRow(float x0, float y0, int count, int rows, float* out) {
    if (!m_model || count <= 0 || rows <= 0) return;
    const bool modelPerChannel = m_model->PerChannel();
    if (IsPerChannel() || !modelPerChannel) {
        m_model->MapRow(x0, y0, count, rows, out, m_fromLens);
        return;
    }
    // Per channel switched off: every colour follows green.
    std::vector<float> all(static_cast<std::size_t>(count) * static_cast<std::size_t>(rows) * 6);
    if (!m_model->MapRow(x0, y0, count, rows, all.data(), m_fromLens)) return;
    for (std::size_t i = 0; i < all.size() / 6; ++i) {
        out[2 * i] = all[6 * i + 2];
        out[2 * i + 1] = all[6 * i + 3];
    }
}
