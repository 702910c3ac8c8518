#include "common/pimage/filters/lens/lens_model_wrapper.h"

#include <iterator>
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

const std::unordered_map<std::string, std::string>& LensNameAliases() {
    static const std::unordered_map<std::string, std::string> table = [] {
        static const std::pair<const char*, const char*> kNames[] = {
            {"Nikon AF-S DX Nikkor 16-80mm f/2.8-4.0E ED VR", "Nikon AF-S DX Nikkor 16-80mm f/2.8-4E ED VR"},
            {"Nikon AI-S Nikkor 24mm f/2.0", "Nikon AI-S Nikkor 24mm f/2"},
            {"Nikon AI-S Nikkor 28mm f/2.0", "Nikon AI-S Nikkor 28mm f/2"},
            {"Nikon AI-S Nikkor 35mm f/2.0", "Nikon AI-S Nikkor 35mm f/2"},
            {"Nikon Nikkor 50mm f/2.0", "Nikon Nikkor 50mm f/2"},
            {"Nikon AI-S Nikkor 135mm f/2.0", "Nikon AI-S Nikkor 135mm f/2"},
            {"Nikon AI-S Nikkor 500mm f/8.0 Reflex", "Nikon AI-S Nikkor 500mm f/8 Reflex"},
            {"Olympus M.Zuiko Digital 45mm f/1.2", "Olympus M.Zuiko Digital ED 45mm f/1.2 Duv"},
            {"Olympus M.Zuiko Digital 17mm f/1.2", "Olympus M.Zuiko Digital ED 17mm f/1.2 Duv"},
            {"Olympus M.Zuiko Digital 25mm f/1.2", "Olympus M.Zuiko Digital ED 25mm f/1.2 Duv"},
            {"Olympus M.Zuiko Digital ED 12-40mm f/2.8", "Olympus M.Zuiko Digital ED 12-40mm f/2.8 Duv"},
            {"Olympus M.Zuiko Digital 14-42mm f/3.5-5.6 EZ", "Olympus M.Zuiko Digital ED 14-42mm f/3.5-5.6 EZ"},
            {"Olympus M.Zuiko Digital 60mm f/2.8 Macro", "Olympus M.Zuiko Digital ED 60mm f/2.8 Macro"},
            {"Lumix G Vario 7-14mm f/4.0", "Lumix G Vario 7-14mm f/4.0 Asph."},
            {"Lumix G Vario PZ 45-175mm f/4.0-5.6 Asph. OIS", "Lumix G X Vario PZ 45-175mm f/4.0-5.6 Asph. Power OIS"},
            {"Leica DG Summilux 15mm f/1.7", "Leica DG Summilux 15mm f/1.7 Asph."},
            {"Lumix G Vario 12-32 f/3.5-5.6", "Lumix G Vario 12-32mm f/3.5-5.6 Asph. Mega OIS"},
            {"Lumix G 25mm f/1.7", "Lumix G 25mm f/1.7 Asph."},
            {"Canon PowerShot A80 & compatibles, with Tiffen .56x converter",
             "Canon PowerShot A80 & compatibles, with Tiffen 0.56x converter"},
            {"Canon EF 28-70mm f/2.8L", "Canon EF 28-70mm f/2.8L USM"},
            {"Canon EF 50mm f/1.4", "Canon EF 50mm f/1.4 USM"},
            {"Canon EF-S 60mm f/2.8 Macro", "Canon EF-S 60mm f/2.8 Macro USM"},
            {"Canon EF 100mm f/2.8 USM Macro", "Canon EF 100mm f/2.8L Macro IS USM"},
            {"Canon EF 135mm f/2.0L USM", "Canon EF 135mm f/2L"},
            {"Sony DT 16-50mm f/2.8 SSM", "Sony DT 16-50mm f/2.8 SSM (SAL1650)"},
            {"FE 50mm F1.8", "FE 50mm f/1.8"},
            {"Sigma 12-24mm f/4.5-5.6 EX DG", "Sigma 12-24mm f/4.5-5.6 EX DG HSM"},
            {"Sigma 50-500mm f/4.5-6.3 DG OS HSM", "Sigma 50-500mm f/4.5-6.3 APO DG OS HSM"},
            {"30mm f/1.4 DC DN | Contemporary 016", "SIGMA 30mm f/1.4 DC DN | C 016"},
            {"FE 24-105mm F4 G OSS", "FE 24-105mm f/4 G OSS"},
            {"Sigma DT 18-300mm f/3.5-6.3 DC Macro", "Sigma 18-300mm f/3.5-6.3 DC Macro OS HSM"},
            {"Tamron SP AF 28-75mm f/2.8 XR Di LD Aspherical (IF) Macro",
             "Tamron SP AF 28-75mm f/2.8 XR Di LD Aspherical (IF)"},
            {"Tamron SP 70-300mm f/4-5.6 Di VC USD", "Tamron SP 70-300mm f/4.0-5.6 Di VC USD (A005)"},
            {"Tamron SP 24-70mm f/2.8 Di VC USD G2 A032", "Tamron SP 24-70mm F/2.8 Di VC USD G2 (A032)"},
            {"Tamron SP 150-600mm f/5-6.3 Di VC USD", "Tamron SP AF 150-600mm f/5-6.3 Di VC USD (A011)"},
            {"Voigtlander Super Wide Heliar III", "Voigtl\xC3\xA4nder Super Wide-Heliar 15mm f/4.5 III"},
        };
        return std::unordered_map<std::string, std::string>(std::begin(kNames), std::end(kNames));
    }();
    return table;
}

const std::string& LensDatabaseName(const std::string& recorded) {
    const auto& aliases = LensNameAliases();
    const auto it = aliases.find(recorded);
    return it == aliases.end() ? recorded : it->second;
}
