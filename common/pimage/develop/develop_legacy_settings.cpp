#include "common/pimage/develop/develop_legacy_settings.h"

#include "common/pimage/filters/lens/lens_model_wrapper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <unordered_map>

#include "common/pimage/develop/develop_settings_edits.h"
#include "platform/system/fs.h"

using devtext::SettingsDocument;

namespace {

// An older number: flat keys were stored as "int" or "float".
std::optional<double> Number(const SettingsDocument& doc, const std::string& key) {
    std::int32_t i = 0;
    if (doc.GetInt(key, i)) return i;
    double d = 0;
    if (doc.GetFloat(key, d)) return d;
    return std::nullopt;
}

double NumberOr(const SettingsDocument& doc, const std::string& key, double fallback) {
    return Number(doc, key).value_or(fallback);
}

std::int32_t ToInt(double v) {
    if (!(v > -2147483648.0)) return std::numeric_limits<std::int32_t>::min();
    if (!(v < 2147483647.0)) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

// Integer keys that keep the field's value when absent.
void KeepOr(const SettingsDocument& doc, const char* key, std::int32_t& field) {
    if (const std::optional<double> v = Number(doc, key)) field = ToInt(*v);
}

void KeepOr(const SettingsDocument& doc, const char* key, double& field) {
    if (const std::optional<double> v = Number(doc, key)) field = *v;
}

// The curve keys of one older curve: node k at ("<x>%d", "<y>%d") in the
// pixels of a control of size width x height.
struct LegacyCurveKeys {
    const char* count;
    const char* x;
    const char* y;
};

// Reads `count` nodes (at most a curve's room; a missing node key reads 0)
// and returns the integer x of the first and last node.
std::pair<std::int32_t, std::int32_t> ReadLegacyNodes(const SettingsDocument& doc, const LegacyCurveKeys& keys,
                                                      std::int32_t count, double width, double height,
                                                      DevelopToneCurve& curve) {
    curve.NodeCount = std::clamp(count, 0, DevelopToneCurve::kMaxNodes);
    std::int32_t firstX = 0, lastX = 0;
    for (std::int32_t k = 0; k < curve.NodeCount; ++k) {
        const double x = NumberOr(doc, keys.x + std::to_string(k), 0.0);
        const double y = NumberOr(doc, keys.y + std::to_string(k), 0.0);
        curve.NodesX[static_cast<std::size_t>(k)] = x / width;
        curve.NodesY[static_cast<std::size_t>(k)] = 1.0 - y / height;
        if (k == 0) firstX = ToInt(x);
        lastX = ToInt(x);
    }
    return {firstX, lastX};
}

constexpr LegacyCurveKeys kToneKeys[4] = {{"NumRGBNodes", "RGBNodesX", "RGBNodesY"},
                                          {"NumRedNodes", "RedNodesX", "RedNodesY"},
                                          {"NumGreenNodes", "GreenNodesX", "GreenNodesY"},
                                          {"NumBlueNodes", "BlueNodesX", "BlueNodesY"}};
constexpr LegacyCurveKeys kCameraKeys[4] = {{"NumRGBNodesEx", "RGBNodesExX", "RGBNodesExY"},
                                            {"NumRedNodesEx", "RedNodesExX", "RedNodesExY"},
                                            {"NumGreenNodesEx", "GreenNodesExX", "GreenNodesExY"},
                                            {"NumBlueNodesEx", "BlueNodesExX", "BlueNodesExY"}};

// The control size (whole pixels) of a curve text; none unless both are
// above 0.
std::optional<std::pair<std::int32_t, std::int32_t>> ControlSize(const SettingsDocument& doc, const char* w,
                                                                 const char* h) {
    const std::int32_t width = ToInt(NumberOr(doc, w, 0)), height = ToInt(NumberOr(doc, h, 0));
    if (width <= 0 || height <= 0) return std::nullopt;
    return std::make_pair(width, height);
}

void ReadLegacyExposure(const SettingsDocument& doc, CDevelopExposureParams& e) {
    e.Exposure = NumberOr(doc, "ExposureCompensationAmount", 0) / 100;
    e.HighlightRecovery = NumberOr(doc, "HighlightRecovery", 0) / 100;
    e.FillLight = NumberOr(doc, "FillLight", 0) / 100;
    e.Contrast = ToInt(NumberOr(doc, "ContrastCompensationAmount", 0));
    e.Saturation = ToInt(NumberOr(doc, "Saturation", 0));
    KeepOr(doc, "Dehaze", e.Dehaze);
    e.Vibrance = 0;
    const bool any = e.Exposure != 0 || e.HighlightRecovery != 0 || e.Saturation != 0 || e.FillLight != 0 ||
                     e.Contrast != 0 || e.Dehaze != 0;
    e.Active = any ? 1 : 0;
}

void ReadLegacyWhiteBalance(const SettingsDocument& doc, CDevelopWhiteBalanceParams& wb) {
    wb.AsShot = ToInt(NumberOr(doc, "UseMultipliersForAsShotWhiteBalance", 0));
    if (wb.AsShot == 0) {
        wb.Temperature = ToInt(NumberOr(doc, "WBTemperature", 5000));
        wb.Tint = ToInt(NumberOr(doc, "WBTint", 0));
    }
    wb.Strength = 100;
    wb.Active = wb.AsShot == 0 ? 1 : 0;
}

void ReadLegacyCurves(const SettingsDocument& doc, CDevelopParams& p) {
    CDevelopToneCurveParams& tone = p.ToneCurves;
    if (const auto size = ControlSize(doc, "CurveControlWidth", "CurveControlHeight")) {
        for (std::size_t c = 0; c < 4; ++c)
            ReadLegacyNodes(doc, kToneKeys[c], ToInt(NumberOr(doc, kToneKeys[c].count, 0)), size->first,
                            size->second, tone.Curves[c]);
    }
    const char* names[4] = {"Luminance", "Red", "Green", "Blue"};
    for (std::size_t c = 0; c < 4; ++c) {
        const std::string n = names[c];
        KeepOr(doc, (n + "Gamma").c_str(), tone.Curves[c].Gamma);
        KeepOr(doc, (n + "Black").c_str(), tone.Curves[c].BlackPoint);
        KeepOr(doc, (n + "White").c_str(), tone.Curves[c].WhitePoint);
    }

    CDevelopToneCurveParams& camera = p.BrightnessContrastCurves;
    std::int32_t counts[4];
    bool all = true;
    for (std::size_t c = 0; c < 4; ++c) {
        counts[c] = ToInt(NumberOr(doc, kCameraKeys[c].count, 0));
        all = all && counts[c] > 1;
    }
    const auto cameraSize = ControlSize(doc, "CurveControlWidthEx", "CurveControlHeightEx");
    if (all && cameraSize) {
        camera.Active = 1;
        camera.UseLegacyCameraCurve = 1;
        for (std::size_t c = 0; c < 4; ++c)
            ReadLegacyNodes(doc, kCameraKeys[c], counts[c], cameraSize->first, cameraSize->second, camera.Curves[c]);
    }

    if (NumberOr(doc, "CurveMode", 0) != 0) {
        if (!tone.Equals(CDevelopToneCurveParams(CDevelopToneCurveParams::kToneCurve))) tone.Active = 1;
        return;
    }
    // Curve mode 0: the curves were camera curves.
    CopyToneCurveParams(camera, tone);
    camera.Active = 1;
    camera.UseLegacyCameraCurve = 1;
    tone = CDevelopToneCurveParams(CDevelopToneCurveParams::kToneCurve);
}

void ReadLegacyGeometry(const SettingsDocument& doc, CDevelopParams& p) {
    const double degrees = NumberOr(doc, "Rotation", 0);
    p.Rotation.Rotate90 = degrees == 90 ? 1 : degrees == 180 ? 2 : degrees == 270 ? -1 : 0;

    CDevelopCropParams& crop = p.Crop;
    KeepOr(doc, "ConstrainCroppingProportion", crop.ProportionConstrained);
    KeepOr(doc, "UseOriginalCroppingProportion", crop.ProportionConstrainedOriginal);
    if (NumberOr(doc, "IsCropAreaDefined", 0) != 0) {
        double x[4], y[4];
        const char* corners[4] = {"Point0", "Point2", "Point4", "Point6"};
        for (int k = 0; k < 4; ++k) {
            x[k] = NumberOr(doc, std::string(corners[k]) + "_X", 0);
            y[k] = NumberOr(doc, std::string(corners[k]) + "_Y", 0);
        }
        LegacyCropResult r;
        ConvertLegacyCropCorners(x, y, r);
        p.Rotation.StraightenAngle = r.Angle;
        crop.Left = r.Left;
        crop.Top = r.Top;
        crop.Right = r.Right;
        crop.Bottom = r.Bottom;
        crop.Automatic = 0;
        crop.Active = 1;
    }
    double proportion = 0;
    if (doc.GetFloat("CroppingProportion", proportion)) {
        ApproximateFraction(proportion, 200, crop.ProportionNum, crop.ProportionDen);
    } else {
        crop.ProportionNum = crop.ProportionDen = 0;
        crop.ProportionConstrained = 0;
    }
    p.Rotation.Active = p.Rotation.StraightenAngle != 0 || p.Rotation.Rotate90 != 0 ? 1 : 0;
}

void ReadLegacyLighting(const SettingsDocument& doc, CDevelopLightingParams& g) {
    if (NumberOr(doc, "LCE-UseResponseCurves", 0) == 0) return;
    using L = CDevelopLightingParams;
    g.Active = 1;
    g.LegacyZevodOD = 1;
    g.BrighteningCurve.fill(1.0);
    g.DarkeningCurve.fill(1.0);
    std::int32_t n = 0;
    doc.GetFloatArray("LCE-BrighteningResponseCurve", g.BrighteningCurve.data(), L::kCurveSize, n);
    doc.GetFloatArray("LCE-DarkeningResponseCurve", g.DarkeningCurve.data(), L::kCurveSize, n);
    const auto shaped = [](const auto& curve) {
        return std::any_of(curve.begin(), curve.end(), [](double v) { return v != 1.0; });
    };
    if (shaped(g.BrighteningCurve)) {
        g.CurvesValid = 1;
        g.Mode = 2;
        g.AdvancedIsAutoBrightenCurve = 0;
    }
    if (shaped(g.DarkeningCurve)) {
        g.CurvesValid = 1;
        g.Mode = 2;
        g.AdvancedIsAutoDarkenCurve = 0;
    }
}

void ReadLegacyColorSpace(const SettingsDocument& doc, CDevelopColorProfileParams& g, DevelopGroupFlags& f) {
    KeepOr(doc, "UseColorSpace", g.Active);
    std::string path;
    doc.GetString("ColorSpace", path, CDevelopColorProfileParams::kMaxName);
    g.ProfileName = std::string(sys::PathFindFileName(path));
    if (IsWorkingColorSpaceProfile(g.ProfileName)) return;
    g.Active = 0;
    g.ProfileName.clear();
    f.ColorProfile = 0;
}

void BuildLensNameCorrections(std::unordered_map<std::string, std::string>& table) {
    for (const auto& [old, corrected] : LensNameAliases()) table.emplace(old, corrected);
}

}  // namespace

bool ReadLegacyDevelopSettings(const SettingsDocument& doc, CDevelopParams& p, DevelopGroupFlags& f) {
    p.Reset(1);
    ReadLegacyExposure(doc, p.Exposure);
    ReadLegacyWhiteBalance(doc, p.WhiteBalance);
    ReadLegacyCurves(doc, p);

    CDevelopSharpeningParams& usm = p.Sharpening;
    KeepOr(doc, "USMAmount", usm.Amount);
    KeepOr(doc, "USMRadius", usm.Radius);
    KeepOr(doc, "USMThreshold", usm.Threshold);
    usm.MaskAmount = 0;
    usm.Active = usm.Amount != 0 ? 1 : 0;

    CDevelopNoiseReductionParams& nr = p.NoiseReduction;
    const double amount = NumberOr(doc, "NRAmount", 0);
    nr.Luma = amount / 200;
    nr.Color = NumberOr(doc, "NRColor", 0) / 175;
    nr.LumaStrength = 0.5;
    nr.PreserveDetail = NumberOr(doc, "NRPreserveDetail", 0);
    nr.PreserveDetailThreshold = NumberOr(doc, "NRPreserveDetailThreshold", 0);
    nr.Active = amount != 0 ? 1 : 0;

    CDevelopSkinTuneParams& skin = p.SkinTune;
    KeepOr(doc, "STSmoothing", skin.Smoothing);
    KeepOr(doc, "STGlow", skin.Glow);
    KeepOr(doc, "STRadius", skin.Radius);
    skin.Active = skin.Smoothing != 0 || skin.Glow != 0 ? 1 : 0;

    ReadLegacyGeometry(doc, p);
    ReadLegacyLighting(doc, p.Lighting);
    ReadLegacyColorSpace(doc, p.ColorProfile, f);
    return true;
}

bool ConvertLegacyCropCorners(const double (&x)[4], const double (&y)[4], LegacyCropResult& r) {
    const auto boundingBox = [&](const double (&px)[4], const double (&py)[4], double w, double h) {
        r.Left = r.Top = 1;
        r.Right = r.Bottom = 0;
        for (int k = 0; k < 4; ++k) {
            const double u = px[k] / w, v = 1 - py[k] / h;
            r.Left = std::min(r.Left, u);
            r.Right = std::max(r.Right, u);
            r.Top = std::min(r.Top, v);
            r.Bottom = std::max(r.Bottom, v);
        }
    };
    const auto straight = [&] {
        r.Angle = 0;
        boundingBox(x, y, 1, 1);
        return true;
    };
    if (x[0] == x[1] || x[0] == x[2] || x[0] == x[3]) return straight();

    // The image's width over its height that makes the edges P0P2 and P0P6
    // perpendicular; scaled by it, the corners form a true rectangle.
    const double e = std::sqrt(-((y[1] - y[0]) * (y[3] - y[0])) / ((x[3] - x[0]) * (x[1] - x[0])));
    // Corners that make no turned rectangle: their bounding box, unturned.
    if (!std::isfinite(e) || !(e > 0)) return straight();
    double sx[4], sy[4];
    for (int k = 0; k < 4; ++k) sx[k] = e * x[k], sy[k] = y[k];

    // The lowest corner, ties going to P2, P4, P6, then P0.
    int c = 1;
    for (int k : {2, 3, 0})
        if (sy[k] < sy[c]) c = k;
    const int next = (c + 1) % 4, prev = (c + 3) % 4;
    const double dN = std::hypot(sx[next] - sx[c], sy[next] - sy[c]);
    const double dV = std::hypot(sx[prev] - sx[c], sy[prev] - sy[c]);
    const double a1 = std::asin((sy[next] - sy[c]) / dN);
    const double a2 = std::asin((sy[prev] - sy[c]) / dV);
    double a = std::fabs(a1) < std::fabs(a2) ? a1 : a2;
    const int d = std::fabs(a1) < std::fabs(a2) ? next : prev;
    if (sx[d] < sx[c]) a = -a;
    r.Angle = a * 180 / std::numbers::pi;

    double tx[4], ty[4];
    for (int k = 0; k < 4; ++k) {
        const double px = sx[k] - e / 2, py = sy[k] - 0.5;
        tx[k] = px * std::cos(-a) - py * std::sin(-a);
        ty[k] = py * std::cos(-a) + px * std::sin(-a);
    }
    double folded = r.Angle < 0 ? r.Angle + 360 : r.Angle;
    if (folded > 90 && folded < 180) folded = 180 - folded;
    if (folded >= 270) folded = 360 - folded;
    const double cs = std::cos(folded * std::numbers::pi / 180), sn = std::sin(folded * std::numbers::pi / 180);
    const double w = std::fabs(cs * e + sn), h = std::fabs(sn * e + cs);
    for (int k = 0; k < 4; ++k) tx[k] += w / 2, ty[k] += h / 2;
    boundingBox(tx, ty, w, h);
    const double out[] = {r.Angle, r.Left, r.Top, r.Right, r.Bottom};
    if (!std::all_of(std::begin(out), std::end(out), [](double v) { return std::isfinite(v); })) return straight();
    return true;
}

bool ReadLegacyCurveSettings(std::string_view text, DevelopCameraCurve* render, CDevelopToneCurveParams* group) {
    if (render) render->Flag = 0;
    if (group) {
        group->Active = 0;
        group->Version = kDevelopSettingsVersion;
        group->UseLegacyCameraCurve = 0;
    }
    SettingsDocument doc;
    if (!doc.Parse(text)) return false;
    const auto size = ControlSize(doc, "CurveControlWidthEx", "CurveControlHeightEx");
    if (!size) return false;
    // Plain copies: the lambdas below capture them.
    const std::int32_t width = size->first, height = size->second;
    const auto readCurves = [&](auto& curves, bool points) {
        for (std::size_t c = 0; c < 4; ++c) {
            curves[c].NodeCount = 0;
            const std::int32_t count = ToInt(NumberOr(doc, kCameraKeys[c].count, 0));
            curves[c].NodeCount = std::clamp(count, 0, DevelopToneCurve::kMaxNodes);
            if (count < 2) return false;
            const auto [firstX, lastX] = ReadLegacyNodes(doc, kCameraKeys[c], count, width, height, curves[c]);
            if (points) {
                // Integer x times 255 over the control width (held to int32).
                curves[c].BlackPoint = static_cast<std::int32_t>(std::int64_t{firstX} * 255 / width);
                curves[c].WhitePoint = static_cast<std::int32_t>(std::int64_t{lastX} * 255 / width);
            }
        }
        return true;
    };
    if (render) {
        if (!readCurves(render->Curves, false)) return false;
        render->Flag = 1;
    }
    if (group && !readCurves(group->Curves, true)) return false;
    return true;
}

std::string CorrectLensModelName(std::string_view lensModel) {
    static const std::unordered_map<std::string, std::string> table = [] {
        std::unordered_map<std::string, std::string> t;
        BuildLensNameCorrections(t);
        return t;
    }();
    const auto it = table.find(std::string(lensModel));
    return it == table.end() ? std::string(lensModel) : it->second;
}

void ApproximateFraction(double value, std::int32_t maxDenominator, std::int32_t& numerator,
                         std::int32_t& denominator) {
    numerator = 0;
    denominator = 1;
    if (!std::isfinite(value) || maxDenominator < 1) return;
    const bool negative = value < 0;
    const double v = std::fabs(value);
    // Convergents p/q of the continued fraction; the last one within the
    // denominator limit, or the semiconvergent past it when that is nearer.
    std::int64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    double rest = v;
    for (int i = 0; i < 64; ++i) {
        const double a = std::floor(rest);
        if (a > 4e9) break;  // the next convergent no longer fits
        const auto ai = static_cast<std::int64_t>(a);
        const std::int64_t p2 = ai * p1 + p0, q2 = ai * q1 + q0;
        if (q2 > maxDenominator) {
            const std::int64_t k = (maxDenominator - q0) / q1;
            const std::int64_t ps = k * p1 + p0, qs = k * q1 + q0;
            if (std::fabs(static_cast<double>(ps) / static_cast<double>(qs) - v) <
                std::fabs(static_cast<double>(p1) / static_cast<double>(q1) - v)) {
                p1 = ps;
                q1 = qs;
            }
            break;
        }
        p0 = p1, q0 = q1, p1 = p2, q1 = q2;
        const double frac = rest - a;
        if (frac < 1e-12) break;
        rest = 1 / frac;
    }
    if (q1 == 0) return;
    const std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    numerator = static_cast<std::int32_t>(std::min(p1, limit)) * (negative ? -1 : 1);
    denominator = static_cast<std::int32_t>(q1);
}
