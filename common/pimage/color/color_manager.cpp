#include "common/pimage/color/color_manager.h"

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/color/color_profiles.h"
#include "core/util/build_features.h"
#include "platform/par/par.h"
#include "platform/system/eventlog.h"

namespace {

// The colour out-of-gamut pixels get while the gamut check is on.
void SetGamutAlarm() {
    cmsUInt16Number codes[cmsMAXCHANNELS];
    for (auto& c : codes) c = 0x8000;
    cmsSetAlarmCodes(codes);
}

cmsHPROFILE OpenForEngine(const std::string& path) {
    if (path.empty()) return nullptr;
    return cmsOpenProfileFromFile(path.c_str(), "r");
}

void Close(cmsHPROFILE p) {
    if (p) cmsCloseProfile(p);
}

void Delete(cmsHTRANSFORM& t) {
    if (t) cmsDeleteTransform(t);
    t = nullptr;
}

}  // namespace

// ---- CColorManager -------------------------------------------------------------------

CColorManager::CColorManager(ColorOptionsHandle settings, std::string deviceName)
    : m_settings(std::move(settings)), m_featureEnabled(IsFeatureEnabled(9)), m_deviceName(std::move(deviceName)) {
    SetGamutAlarm();
}

CColorManager::~CColorManager() {
    std::lock_guard guard(m_lock);
    FreeTransforms();
}

void CColorManager::FreeTransforms() {
    Delete(m_lcmsTransform);
    Delete(m_icmTransform.bgr);
    Delete(m_icmTransform.bgra);
}

int CColorManager::IsEnabled() {
    if (!m_featureEnabled) return 0;
    return m_settings.With([](IColorManagementOptions& o) { return o.IsEnabled(); }, 0);
}

std::string CColorManager::GetProfilePath() {
    if (!m_deviceName.empty()) {
        std::string device = GetDeviceProfile(m_deviceName);
        if (!device.empty()) return device;
    }
    return GetColorProfilePath(kSRGBProfileName);
}

std::string CColorManager::GetProofProfilePath() {
    if (m_settings.IsEmpty()) return m_sourceProfile;
    return m_settings.With([](IColorManagementOptions& o) { return o.GetProofProfile(); }, std::string());
}

int CColorManager::GetProofIntent() {
    return m_settings.With([](IColorManagementOptions& o) { return o.GetProofIntent(); }, 0);
}

int CColorManager::IsSoftProofEnabled() {
    return m_settings.With([](IColorManagementOptions& o) { return o.IsProofEnabled(); }, 0);
}

int CColorManager::IsGamutCheckEnabled() { return 0; }

int CColorManager::SetSourceProfile(const std::string& path, std::uint32_t pixelFormat) {
    m_sourceProfile = path;
    m_pixelFormat = pixelFormat;
    m_dirty = 1;
    return 1;
}

void CColorManager::SetSourceOverride(const std::string& path) { m_sourceOverride = path; }

int CColorManager::SetPixelFormat(std::uint32_t pixelFormat) {
    m_dirty = 1;
    m_pixelFormat = pixelFormat;
    return 1;
}

std::string CColorManager::GetSourceProfilePath() {
    if (!m_sourceOverride.empty()) return m_sourceOverride;
    if (!m_settings.IsEmpty())
        return m_settings.With([](IColorManagementOptions& o) { return o.GetInputProfile(); }, std::string());
    return m_sourceProfile;
}

int CColorManager::UsesWindowsICM() {
    return m_settings.With([](IColorManagementOptions& o) { return o.GetEngine(); }, 0);
}

std::string CColorManager::GetCachedSource() const {
    std::lock_guard guard(m_lock);
    return m_cachedSource;
}

int CColorManager::UpdateTransform() {
    if (!m_dirty) return 0;
    // Everything the key needs is gathered before the lock is taken.
    const std::string source = GetSourceProfilePath();
    const std::string output = GetProfilePath();
    const std::string proof = GetProofProfilePath();
    const int intent = GetProofIntent();
    const int engine = UsesWindowsICM();
    std::string cachedSource;
    {
        std::lock_guard guard(m_lock);
        cachedSource = m_cachedSource;
    }
    const bool sourceUnchanged = source == cachedSource || ProfilesHaveSameHeader(source, cachedSource);

    std::lock_guard guard(m_lock);
    const int proofing = IsSoftProofEnabled();
    int flags = 0;
    if (engine) {
        if (m_icmTransform.bgr && sourceUnchanged && output == m_cachedOutput && proof == m_cachedProof &&
            proofing == m_cachedProofing && m_cachedFlags == kColorFlagsSecondEngine && intent == m_cachedIntent &&
            engine == m_cachedEngine) {
            m_dirty = 0;
            return 1;
        }
        Delete(m_icmTransform.bgr);
        Delete(m_icmTransform.bgra);
        // The second engine's settings: relative colorimetric source to
        // output; with proofing a chain source, proof, output with the proof
        // intent on the first two steps.
        cmsHPROFILE src = static_cast<cmsHPROFILE>(OpenValidProfile(source));
        cmsHPROFILE out = static_cast<cmsHPROFILE>(OpenValidProfile(output));
        if (src && out) {
            ++m_buildCount;
            if (proofing) {
                cmsHPROFILE prf = static_cast<cmsHPROFILE>(OpenValidProfile(proof));
                if (prf) {
                    cmsHPROFILE chain[3] = {src, prf, out};
                    cmsUInt32Number intents[3] = {static_cast<cmsUInt32Number>(intent),
                                                  static_cast<cmsUInt32Number>(intent), INTENT_RELATIVE_COLORIMETRIC};
                    cmsBool bpc[3] = {0, 0, 0};
                    cmsFloat64Number adaptation[3] = {1, 1, 1};
                    for (auto [slot, fmt] : {std::pair{&m_icmTransform.bgr, TYPE_BGR_8},
                                             std::pair{&m_icmTransform.bgra, TYPE_BGRA_8}})
                        *slot = cmsCreateExtendedTransform(nullptr, 3, chain, bpc, intents, adaptation, nullptr, 0,
                                                           fmt, fmt, 0);
                    Close(prf);
                }
            } else {
                m_icmTransform.bgr = cmsCreateTransform(src, TYPE_BGR_8, out, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, 0);
                m_icmTransform.bgra =
                    cmsCreateTransform(src, TYPE_BGRA_8, out, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC, 0);
            }
        }
        Close(src);
        Close(out);
        flags = kColorFlagsSecondEngine;
    } else {
        if (proofing) {
            flags = kColorFlagSoftProofing;
            if (IsGamutCheckEnabled()) flags |= kColorFlagGamutCheck;
        }
        if (m_lcmsTransform && sourceUnchanged && output == m_cachedOutput && flags == m_cachedFlags &&
            proof == m_cachedProof && proofing == m_cachedProofing && m_cachedFormat == m_pixelFormat &&
            intent == m_cachedIntent && m_cachedEngine == 0) {
            m_dirty = 0;
            return 1;
        }
        Delete(m_lcmsTransform);
        cmsHPROFILE src = OpenForEngine(source);
        cmsHPROFILE out = OpenForEngine(output);
        if (src && out) {
            ++m_buildCount;
            if (proofing) {
                cmsHPROFILE prf = OpenForEngine(proof);
                if (prf) {
                    m_lcmsTransform = cmsCreateProofingTransform(src, m_pixelFormat, out, m_pixelFormat, prf,
                                                                 static_cast<cmsUInt32Number>(intent),
                                                                 INTENT_RELATIVE_COLORIMETRIC,
                                                                 static_cast<cmsUInt32Number>(flags));
                    Close(prf);
                }
            } else {
                m_lcmsTransform = cmsCreateTransform(src, m_pixelFormat, out, m_pixelFormat,
                                                     INTENT_RELATIVE_COLORIMETRIC, static_cast<cmsUInt32Number>(flags));
            }
        }
        Close(src);
        Close(out);
    }
    if (!HasEngineTransform(engine))
        sys::DebugOut("CColorManager: no transform from \"%s\" to \"%s\"\n", source.c_str(), output.c_str());
    m_cachedSource = source;
    m_cachedOutput = output;
    m_cachedProof = proof;
    m_cachedIntent = intent;
    m_cachedFlags = flags;
    m_cachedProofing = IsSoftProofEnabled();
    m_cachedFormat = m_pixelFormat;
    m_cachedEngine = engine;
    m_dirty = 0;
    return 1;
}

bool CColorManager::HasEngineTransform(int engine) const {
    return engine ? (m_icmTransform.bgr != nullptr) : (m_lcmsTransform != nullptr);
}

int CColorManager::HasTransform() {
    UpdateTransform();
    const int engine = UsesWindowsICM();
    std::lock_guard guard(m_lock);
    return HasEngineTransform(engine) ? 1 : 0;
}

void CColorManager::TransformRows(cmsHTRANSFORM transform, const std::uint8_t* in, std::uint8_t* out, int rows,
                                  int width, std::int64_t inStride, std::int64_t outStride) {
    par::ForRows(rows, [&](long long y, par::BlockContext&) {
        cmsDoTransform(transform, in + y * inStride, out + y * outStride, static_cast<cmsUInt32Number>(width));
    });
}

CDIBPtr CColorManager::TransformDIB(const CDIBPtr& source, int inPlace) {
    if (source.IsEmpty() || !IsEnabled() || source->IsGray()) return source;
    if (m_dirty) UpdateTransform();
    auto factory = GetDIBFactory();
    if (!factory) return source;
    CDIBPtr result = source;
    if (!inPlace) {
        result = factory->CloneDIB(source);
        if (result.IsEmpty()) return source;
    }
    const int engine = UsesWindowsICM();
    std::lock_guard guard(m_lock);
    if (!HasEngineTransform(engine)) return source;
    const DIBPixelFormat format = source->GetPixelFormat();
    const int width = source->GetWidth(), height = source->GetHeight();
    cmsHTRANSFORM rowTransform = nullptr;
    cmsHTRANSFORM paletteTransform = nullptr;
    if (engine) {
        if (format == kDIB_BGR24) rowTransform = m_icmTransform.bgr;
        if (format == kDIB_BGRA32) rowTransform = m_icmTransform.bgra;
        if (format == kDIB_Pal8 && result->GetPaletteSize() > 0 && source->GetPalette() && result->GetPalette())
            paletteTransform = m_icmTransform.bgra;
    } else {
        const cmsUInt32Number in = cmsGetTransformInputFormat(m_lcmsTransform);
        if ((source->GetBitCount() == 24 && in == TYPE_BGR_8) || (source->GetBitCount() == 32 && in == TYPE_BGRA_8))
            rowTransform = m_lcmsTransform;
        if (format == kDIB_Pal8 && in == TYPE_BGRA_8) paletteTransform = m_lcmsTransform;
    }
    if (rowTransform && !source->IsStriped() && !result->IsStriped()) {
        TransformRows(rowTransform, source->GetScanLine(0), result->GetScanLine(0), height, width,
                      source->GetStride(), result->GetStride());
    } else if (paletteTransform) {
        cmsDoTransform(paletteTransform, source->GetPalette(), result->GetPalette(),
                       static_cast<cmsUInt32Number>(result->GetPaletteSize()));
    }
    return result;
}

int CColorManager::TransformBits(const std::uint8_t* input, std::uint8_t* output, int rows, int width, int stride) {
    if (!input || !output || !IsEnabled()) return 0;
    if (m_dirty) UpdateTransform();
    const int engine = UsesWindowsICM();
    std::lock_guard guard(m_lock);
    cmsHTRANSFORM t = engine ? m_icmTransform.bgr : m_lcmsTransform;
    if (!t || (!engine && cmsGetTransformInputFormat(t) != TYPE_BGR_8)) return 0;
    TransformRows(t, input, output, rows, width, stride, stride);
    return 1;
}

int CColorManager::TransformBitsInPlace(std::uint8_t* bits, int rows, int width, int stride) {
    return TransformBits(bits, bits, rows, width, stride);
}

// ---- variants ---------------------------------------------------------------------------

int CPreviewColorManager::IsEnabled() {
    if (!IsFeatureEnabled(9)) return 0;
    return m_settings.With([](IColorManagementOptions& o) { return o.IsPreviewManaged(); }, 0);
}

std::string CPrintColorManager::GetProofProfilePath() {
    if (!m_printSettings) return GetSourceProfile();
    return m_printSettings->GetPrinterProfile();
}

int CPrintColorManager::GetProofIntent() { return m_printSettings ? m_printSettings->GetRenderingIntent() : 0; }

int CPrintColorManager::IsSoftProofEnabled() {
    if (!m_printSettings) return 0;
    return m_printSettings->GetSoftProof() && !m_printSettings->GetUseExif22() &&
                   m_printSettings->GetColorManagementMode() != 1
               ? 1
               : 0;
}

int CPrintColorManager::IsGamutCheckEnabled() { return m_printSettings ? m_printSettings->GetGamutWarning() : 0; }

// ---- CMultiMonitorColorManager ------------------------------------------------------------

CMultiMonitorColorManager::CMultiMonitorColorManager(ColorOptionsHandle settings, int kind,
                                                     IPrintColorManagementOptions* printSettings) {
    m_proofAtStart = settings.With([](IColorManagementOptions& o) { return o.IsProofEnabled(); }, 0);
    auto devices = GetDisplayDevices();
    if (!devices) return;
    for (const DisplayDevice& d : devices->EnumDisplayDevices()) {
        if (!d.attachedToDesktop) continue;
        CColorManager* m = nullptr;
        // Every kind shares the caller's handle, so the group has one lock.
        if (kind == 1)
            m = new CPreviewColorManager(settings, d.deviceName);
        else if (kind == 2)
            m = new CPrintColorManager(settings, printSettings, d.deviceName);
        else
            m = new CColorManager(settings, d.deviceName);
        m_managers.emplace_back(m);
    }
}

ColorManagerPtr CMultiMonitorColorManager::GetManagerForWindow(sys::HWND window) {
    auto devices = GetDisplayDevices();
    if (!devices) return {};
    const std::string device = devices->MonitorDeviceOfWindow(window);
    for (const ColorManagerPtr& m : m_managers)
        if (m->GetDeviceName() == device) return m;
    return {};
}

int CMultiMonitorColorManager::IsEnabled() { return m_managers.empty() ? 0 : m_managers.front()->IsEnabled(); }

int CMultiMonitorColorManager::SetProfileForAllMonitors(const std::string& path, std::uint32_t pixelFormat) {
    for (const ColorManagerPtr& m : m_managers) m->SetSourceProfile(path, pixelFormat);
    return 1;
}
