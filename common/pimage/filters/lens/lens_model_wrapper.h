// A lens model of the lens-correction library (platform/lens) seen as the
// distortion filter's lens-correction object, and the lens description that
// the develop settings' automatic lens correction carries.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "common/pimage/filters/lens/distortion_correction.h"
#include "platform/lens/lens_models.h"

struct AutoLensCorrectionParams;

// Lens names as cameras record them mapped to the names the lens database
// knows them by (exact, case-sensitive); built once.
const std::unordered_map<std::string, std::string>& LensNameAliases();
// The database's name for a recorded lens name.
const std::string& LensDatabaseName(const std::string& recorded);

// The model's description: makers, models, focal length and distance,
// aperture, zoom and the distortion and lateral colour terms.
lens::LensDescription LensDescriptionOf(const AutoLensCorrectionParams& params);

// Maps through a shared model: by default to the lens's picture from the
// corrected one (what the filter and the mapping to source positions want),
// with `fromLens` the reverse (the mapping from source positions).
class CLensModelWrapper : public CLensFunModWrapper {
public:
    explicit CLensModelWrapper(std::shared_ptr<lens::LensModel> model, bool fromLens = false)
        : m_model(std::move(model)), m_fromLens(fromLens) {}

    // Readies the model for the size unless it already is; 0 when it cannot.
    int Prepare(int height, int width) override;
    void MapRow(float x0, float y0, int count, int rows, float* out) override;
    int IsPerChannel() const override { return m_perChannel && m_model && m_model->PerChannel() ? 1 : 0; }
    void SetPerChannel(int perChannel) override { m_perChannel = perChannel; }

private:
    std::shared_ptr<lens::LensModel> m_model;
    bool m_fromLens;
    int m_perChannel = 1;
};
