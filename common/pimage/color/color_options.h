// The colour settings as the colour code reads them: the program-wide
// colour-management group and the print dialog's colour settings. Both are
// interfaces: the options code owns the program-wide group, the print dialog
// owns its object; the colour managers and the profile cache only read them,
// the program-wide group always under its SharedLocked handle's lock.
#pragma once

#include <string>

#include "core/containers/shared_locked.h"

// Colour engines of the "ColorMgt-Color Management Engine" value. Both run on
// Little CMS here: engine 1 keeps the second engine's settings (relative
// colorimetric without proofing, the proof intent on both proofing steps).
inline constexpr int kColorEngineLittleCMS = 0;
inline constexpr int kColorEngineSecond = 1;

class IColorManagementOptions {
public:
    virtual ~IColorManagementOptions() = default;
    virtual void Load() = 0;
    virtual void Save() = 0;
    virtual void SetDefaults() = 0;
    virtual void SetInputProfile(const std::string& path) = 0;
    virtual void SetProofProfile(const std::string& path) = 0;
    virtual void SetEngine(int engine) = 0;
    virtual void SetProofIntent(int intent) = 0;
    virtual void SetEnabled(int enabled) = 0;
    virtual void SetProofEnabled(int enabled) = 0;
    virtual void SetPreviewEnabled(int enabled) = 0;
    virtual std::string GetInputProfile() const = 0;
    virtual std::string GetProofProfile() const = 0;
    virtual int GetEngine() const = 0;
    virtual int GetProofIntent() const = 0;
    virtual int IsEnabled() const = 0;
    virtual int IsProofEnabled() const = 0;
    // Both "enabled" and "enabled for previews".
    virtual int IsPreviewManaged() const = 0;
    virtual int IsPreviewEnabled() const = 0;
};

using ColorOptionsHandle = SharedLocked<IColorManagementOptions>;

// The colour settings of printing.
class IPrintColorManagementOptions {
public:
    virtual ~IPrintColorManagementOptions() = default;
    virtual void SetPrinterProfile(std::string path) = 0;
    virtual void SetRenderingIntent(int intent) = 0;
    virtual void SetColorManagementMode(int mode) = 0;
    virtual void SetUseExif22(int use) = 0;
    virtual void SetSoftProof(int on) = 0;
    virtual void SetGamutWarning(int on) = 0;
    virtual std::string GetPrinterProfile() const = 0;
    virtual int GetRenderingIntent() const = 0;
    // 0: the program converts to the printer profile; 1: the printer manages
    // colours (always 1 while build switch 5 is set).
    virtual int GetColorManagementMode() const = 0;
    virtual int GetUseExif22() const = 0;
    virtual int GetSoftProof() const = 0;
    virtual int GetGamutWarning() const = 0;
};

// The plain object the print dialog keeps (intent 1, everything else 0).
class CPrintColorManagementOptions : public IPrintColorManagementOptions {
public:
    void SetPrinterProfile(std::string path) override { m_printerProfile = std::move(path); }
    void SetRenderingIntent(int intent) override { m_intent = intent; }
    void SetColorManagementMode(int mode) override { m_mode = mode; }
    void SetUseExif22(int use) override { m_useExif22 = use; }
    void SetSoftProof(int on) override { m_softProof = on; }
    void SetGamutWarning(int on) override { m_gamutWarning = on; }
    std::string GetPrinterProfile() const override { return m_printerProfile; }
    int GetRenderingIntent() const override { return m_intent; }
    int GetColorManagementMode() const override;
    int GetUseExif22() const override { return m_useExif22; }
    int GetSoftProof() const override { return m_softProof; }
    int GetGamutWarning() const override { return m_gamutWarning; }

private:
    std::string m_printerProfile;
    int m_intent = 1;
    int m_mode = 0;
    int m_useExif22 = 0;
    int m_softProof = 0;
    int m_gamutWarning = 0;
};
