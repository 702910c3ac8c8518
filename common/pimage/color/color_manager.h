// Colour managers: turn pixels described by a source ICC profile into the
// colours of one monitor, optionally simulating a proof device first (soft
// proofing, with a gamut warning for printing). A manager builds one colour
// transform, keeps it while its key (source, output and proof profiles,
// intent, flags, pixel format, engine) stays the same, and applies it to
// bitmaps and 24-bit rows, rows in parallel.
//
// CColorManager serves the screen; CPreviewColorManager follows the separate
// preview switch; CPrintColorManager proofs through the printer profile of the
// print dialog. CMultiMonitorColorManager keeps one manager per monitor
// attached to the desktop and hands a window the manager of its monitor.
//
// Lock order: a manager's own lock before the settings handle's lock.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/color/color_options.h"
#include "core/containers/ref_count_ptr.h"
#include "platform/system/messages.h"

// Pixel formats of the transforms (the colour engine's own codes).
inline constexpr std::uint32_t kColorFormatBGR8 = TYPE_BGR_8;
inline constexpr std::uint32_t kColorFormatBGRA8 = TYPE_BGRA_8;
inline constexpr std::uint32_t kColorFormatRGBA16 = TYPE_RGBA_16;

// Engine flags.
inline constexpr std::int32_t kColorFlagSoftProofing = cmsFLAGS_SOFTPROOFING;  // 0x4000
inline constexpr std::int32_t kColorFlagGamutCheck = cmsFLAGS_GAMUTCHECK;      // 0x1000
// The flags recorded for a transform built with the second engine's settings.
inline constexpr std::int32_t kColorFlagsSecondEngine = 2;

class CColorManager {
public:
    CColorManager(ColorOptionsHandle settings, std::string deviceName);
    virtual ~CColorManager();
    CColorManager(const CColorManager&) = delete;
    CColorManager& operator=(const CColorManager&) = delete;

    virtual int IsEnabled();
    // The monitor's profile, else the standard sRGB profile.
    virtual std::string GetProfilePath();
    virtual std::string GetProofProfilePath();
    virtual int GetProofIntent();
    virtual int IsSoftProofEnabled();
    virtual int IsGamutCheckEnabled();

    int SetSourceProfile(const std::string& path, std::uint32_t pixelFormat);
    void SetSourceOverride(const std::string& path);
    int SetPixelFormat(std::uint32_t pixelFormat);
    // The override, else the settings' input profile, else the source profile.
    std::string GetSourceProfilePath();
    // 1 when the settings choose the second engine.
    int UsesWindowsICM();
    // Brings the transform up to date: 0 at once when nothing changed since
    // the last update, else 1.
    int UpdateTransform();
    int HasTransform();
    // The colour-managed bitmap: the source itself when it is empty or grey
    // or management is off; otherwise a copy (the source with inPlace set)
    // whose colours went through the transform where its format fits.
    CDIBPtr TransformDIB(const CDIBPtr& source, int inPlace);
    // Rows of 24-bit B, G, R pixels, row i at byte i x stride of each buffer.
    int TransformBits(const std::uint8_t* input, std::uint8_t* output, int rows, int width, int stride);
    int TransformBitsInPlace(std::uint8_t* bits, int rows, int width, int stride);
    // The same for the scaled drawing code's finished 24-bit buffers.
    int TransformBGRBuffer(std::uint8_t* buffer, int rows, int width, int stride) {
        return TransformBitsInPlace(buffer, rows, width, stride);
    }

    const std::string& GetDeviceName() const { return m_deviceName; }
    // The key of the current transform, for callers that show it.
    std::string GetCachedSource() const;
    const std::string& GetSourceProfile() const { return m_sourceProfile; }
    std::uint32_t GetPixelFormat() const { return m_pixelFormat; }
    // How many times a transform was built (each rebuild counts).
    int GetBuildCount() const { return m_buildCount; }

protected:
    ColorOptionsHandle m_settings;

private:
    struct SecondEngineTransform {
        cmsHTRANSFORM bgr = nullptr;
        cmsHTRANSFORM bgra = nullptr;
    };

    void FreeTransforms();
    bool HasEngineTransform(int engine) const;
    // Transforms `rows` rows in parallel under m_lock.
    void TransformRows(cmsHTRANSFORM transform, const std::uint8_t* in, std::uint8_t* out, int rows, int width,
                       std::int64_t inStride, std::int64_t outStride);

    std::string m_sourceProfile;
    std::string m_sourceOverride;
    cmsHTRANSFORM m_lcmsTransform = nullptr;
    SecondEngineTransform m_icmTransform;
    std::string m_cachedSource;
    std::string m_cachedOutput;
    std::string m_cachedProof;
    std::int32_t m_cachedIntent = 1;
    std::int32_t m_cachedFlags = 0;
    std::int32_t m_cachedProofing = 0;
    std::uint32_t m_cachedFormat = kColorFormatBGR8;
    std::int32_t m_cachedEngine = 0;
    mutable std::recursive_mutex m_lock;
    std::int32_t m_featureEnabled = 0;
    std::string m_deviceName;
    std::uint32_t m_pixelFormat = kColorFormatBGR8;
    std::int32_t m_dirty = 1;
    int m_buildCount = 0;
};

class CPreviewColorManager : public CColorManager {
public:
    CPreviewColorManager(ColorOptionsHandle settings, std::string deviceName)
        : CColorManager(std::move(settings), std::move(deviceName)) {}
    int IsEnabled() override;
};

class CPrintColorManager : public CColorManager {
public:
    CPrintColorManager(ColorOptionsHandle settings, IPrintColorManagementOptions* printSettings,
                       std::string deviceName)
        : CColorManager(std::move(settings), std::move(deviceName)), m_printSettings(printSettings) {}
    std::string GetProofProfilePath() override;
    int GetProofIntent() override;
    int IsSoftProofEnabled() override;
    int IsGamutCheckEnabled() override;

private:
    IPrintColorManagementOptions* m_printSettings;
};

using ColorManagerPtr = RefCountPtr<CColorManager>;

class CMultiMonitorColorManager {
public:
    // kind 0 screen managers, 1 preview managers, 2 print managers.
    CMultiMonitorColorManager(ColorOptionsHandle settings, int kind, IPrintColorManagementOptions* printSettings);
    virtual ~CMultiMonitorColorManager() = default;

    // The manager of the monitor holding the window; empty when no manager
    // serves that monitor.
    ColorManagerPtr GetManagerForWindow(sys::HWND window);
    int IsEnabled();
    int SetProfileForAllMonitors(const std::string& path, std::uint32_t pixelFormat);

    size_t GetManagerCount() const { return m_managers.size(); }
    int GetProofAtStart() const { return m_proofAtStart; }

private:
    std::vector<ColorManagerPtr> m_managers;
    std::int32_t m_proofAtStart = 0;
};
