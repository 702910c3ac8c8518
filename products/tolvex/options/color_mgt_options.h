// CColorMgtOptions: the colour-management settings group. Registry values
// directly in the option set's key: "ColorMgt-Enabled", "ColorMgt-Proof",
// "ColorMgt-EnabledPreview", "ColorMgt-Color Management Engine",
// "ColorMgt-InputProfile", "ColorMgt-ProofProfile", "ColorMgt-ProofIntent".
// The two profile paths default to the standard sRGB profile's path, worked
// out afresh at every Load and SetDefaults; a stored empty path stays empty.
// The destructor saves; SetDefaults saves at once.
#pragma once

#include <string>

#include "common/pimage/color/color_options.h"
#include "products/tolvex/options/options_template.h"

class CColorMgtOptions : public IColorManagementOptions, public COptionsTemplate {
public:
    // The group over HKEY_CURRENT_USER\`keyPath`; not loaded yet.
    explicit CColorMgtOptions(std::string keyPath);
    ~CColorMgtOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;
    void SetInputProfile(const std::string& path) override { InputProfile = path; }
    void SetProofProfile(const std::string& path) override { ProofProfile = path; }
    void SetEngine(int engine) override { Engine = engine; }
    void SetProofIntent(int intent) override { ProofIntent = intent; }
    void SetEnabled(int enabled) override { Enabled = enabled; }
    void SetProofEnabled(int enabled) override { Proof = enabled; }
    void SetPreviewEnabled(int enabled) override { EnabledPreview = enabled; }
    std::string GetInputProfile() const override { return InputProfile; }
    std::string GetProofProfile() const override { return ProofProfile; }
    int GetEngine() const override { return Engine; }
    int GetProofIntent() const override { return ProofIntent; }
    int IsEnabled() const override { return Enabled; }
    int IsProofEnabled() const override { return Proof; }
    int IsPreviewManaged() const override { return Enabled && EnabledPreview ? 1 : 0; }
    int IsPreviewEnabled() const override { return EnabledPreview; }

    std::string InputProfile;
    std::string ProofProfile;
    int ProofIntent = 1;
    int Enabled = 1;
    int Proof = 0;
    int EnabledPreview = 1;
    int Engine = 0;
};
