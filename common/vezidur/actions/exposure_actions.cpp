#include "common/vezidur/actions/exposure_actions.h"

#include <cmath>

#include "common/pimage/filters/color/auto_color.h"
#include "common/pimage/imaging/levels_dib.h"

using qel::CXMLNode;

double ExposureAutoClipPercent(int x) {
    const double p = x / 100.0;
    const double c = p >= 0 ? 0.5 * std::pow(10.0, p) / std::pow(0.4, p) : (p + 1.0) * 0.5;
    return c - 0.24;
}

// ---- automatic exposure ----

bool CExposureAutoAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore* store) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e || !CXMLNode::AddIntChild(e, "Strength", m_strength) || !CXMLNode::AddIntChild(e, "Levels", m_levels))
        return false;
    return CFilterAction::WriteParams(e, stepIndex, store);
}

bool CExposureAutoAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader* reader) {
    // Strengths run 0 .. 100 (clips of 0.01 % to about 2.2 %).
    const bool ok = ReadFrame(element, 1, stepIndex) && CXMLNode::GetIntChild(element, "Strength", m_strength) &&
                    m_strength >= 0 && m_strength <= 100 && CXMLNode::GetIntChild(element, "Levels", m_levels) &&
                    CFilterAction::ReadParams(element, stepIndex, reader);
    if (!ok) m_strength = m_levels = 0;
    return ok;
}

CDIBPtr CExposureAutoAction::RunFilter(const CDIBPtr& source) {
    if (source.IsEmpty()) return {};
    void* self = static_cast<CFilterAction*>(this);
    CHistogramData histogram;
    if (m_levels == kAutoColor) {
        if (!histogram.Compute(source, &CFilterAction::BitmapProgressProc, self)) return {};
        CAutoColorParams p;
        p.ShadowClipPercent = p.HighlightClipPercent = m_strength / 100.0;
        p.Histogram = &histogram;
        p.ProgressCallback = &CFilterAction::FilterProgressProc;
        p.ProgressUserData = self;
        return CAutoColor().Apply(source, p);
    }
    const double clip = ExposureAutoClipPercent(m_strength - 51);
    const bool perChannel = m_levels == kAutoLevels;
    const DIBPixelFormat format = source->GetPixelFormat();
    if (source->GetBitCount() == 8 || format == kDIB_Gray16)
        return perChannel ? AutoChannelLevelsDIB(source, clip, clip, &CFilterAction::BitmapProgressProc, self)
                          : AutoLevelsDIB(source, clip, clip, &CFilterAction::BitmapProgressProc, self);
    if (!histogram.Compute(source, &CFilterAction::BitmapProgressProc, self)) return {};
    return perChannel
               ? AutoChannelLevelsFromHistogram(source, clip, clip, histogram, &CFilterAction::BitmapProgressProc,
                                                self, 0)
               : AutoLevelsFromHistogram(source, clip, clip, histogram, &CFilterAction::BitmapProgressProc, self, 0);
}

// ---- levels ----

bool CExposureLevelsAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore* store) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    const ExposureLevelsSettings& s = m_settings;
    bool ok = CXMLNode::AddIntChild(e, "AutoMode", s.AutoMode) && CXMLNode::AddIntChild(e, "Channel", s.Channel) &&
              CXMLNode::AddDoubleChild(e, "Tolerance", s.Tolerance);
    if (ok && s.AutoMode == 0)
        ok = CXMLNode::AddDoubleArrayChild(e, "Gamma", {s.Gamma.begin(), s.Gamma.end()}) &&
             CXMLNode::AddIntArrayChild(e, "Black", {s.Black.begin(), s.Black.end()}) &&
             CXMLNode::AddIntArrayChild(e, "White", {s.White.begin(), s.White.end()});
    return ok && CFilterAction::WriteParams(e, stepIndex, store);
}

bool CExposureLevelsAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader* reader) {
    ExposureLevelsSettings& s = m_settings;
    auto fail = [&] {
        s.AutoMode = s.Channel = 0;
        s.Tolerance = 0;
        return false;
    };
    if (!ReadFrame(element, 1, stepIndex)) return fail();
    if (!CXMLNode::GetIntChild(element, "AutoMode", s.AutoMode) || s.AutoMode < 0 || s.AutoMode > 3 ||
        !CXMLNode::GetIntChild(element, "Channel", s.Channel) || s.Channel < 0 || s.Channel > 3 ||
        !CXMLNode::GetDoubleChild(element, "Tolerance", s.Tolerance) || !(s.Tolerance >= 0 && s.Tolerance <= 50))
        return fail();
    if (s.AutoMode == 0) {
        std::vector<double> gamma;
        std::vector<int> black, white;
        auto level = [](int v) { return v >= 0 && v <= 255; };
        if (!CXMLNode::GetDoubleArrayChild(element, "Gamma", gamma, 4) || gamma.size() != 4 ||
            !CXMLNode::GetIntArrayChild(element, "Black", black, 4) || black.size() != 4 ||
            !CXMLNode::GetIntArrayChild(element, "White", white, 4) || white.size() != 4)
            return fail();
        for (std::size_t i = 0; i < 4; ++i) {
            // Gamma 0 is an entry never set (a stored record's zero fill).
            if (!level(black[i]) || !level(white[i]) || !(gamma[i] >= 0 && gamma[i] <= 100)) return fail();
            s.Black[i] = black[i];
            s.White[i] = white[i];
            s.Gamma[i] = gamma[i];
        }
    }
    if (!CFilterAction::ReadParams(element, stepIndex, reader)) return fail();
    return true;
}

ExposureLevelsSettings CExposureLevelsAction::ResolveSettings(const CDIBPtr& image) const {
    ExposureLevelsSettings s = m_settings;
    if (s.AutoMode == 0 || image.IsEmpty()) return s;
    void* self = const_cast<CFilterAction*>(static_cast<const CFilterAction*>(this));
    const double clip = s.Tolerance;
    const bool deep = image->Is16BitPerChannel();
    auto to8 = [deep](int v) { return deep ? static_cast<int>(v / 65535.0 * 255.0) : v; };
    CHistogramData histogram;
    const bool counted = histogram.Compute(image, &CFilterAction::BitmapProgressProc, self) != 0;
    const BITMAPINFOHEADER* header = &image->GetInfo()->bmiHeader;
    int r0 = 0, r1 = 0, g0 = 0, g1 = 0, b0 = 0, b1 = 0;
    auto takeChannels = [&] {
        s.Black[kRed] = to8(r0), s.White[kRed] = to8(r1);
        s.Black[kGreen] = to8(g0), s.White[kGreen] = to8(g1);
        s.Black[kBlue] = to8(b0), s.White[kBlue] = to8(b1);
        s.Gamma[kRed] = s.Gamma[kGreen] = s.Gamma[kBlue] = 1.0;
        s.Channel = 0;
    };
    switch (s.AutoMode) {
        case 1:
            if (counted && FindAutoChannelLevelsFromHistogram(header, &r0, &r1, &g0, &g1, &b0, &b1, histogram, clip,
                                                              clip, &CFilterAction::BitmapProgressProc, self))
                takeChannels();
            break;
        case 2: {
            int black = 0, white = 0;
            if (counted && FindAutoLevelsFromHistogram(image, &black, &white, histogram, clip, clip,
                                            &CFilterAction::BitmapProgressProc, self)) {
                s.Channel = kAll;
                s.Black[kAll] = to8(black);
                s.White[kAll] = to8(white);
                s.Gamma[kAll] = 1.0;
            }
            break;
        }
        case 3:
            if (FindDarkAndLightColors(header, image->GetBits(), &r0, &r1, &g0, &g1, &b0, &b1, clip, clip))
                takeChannels();
            break;
        default: break;
    }
    return s;
}

CDIBPtr CExposureLevelsAction::ApplySettings(const CDIBPtr& image, const ExposureLevelsSettings& s) {
    const bool deep = image->Is16BitPerChannel();
    auto widen = [deep](int v) { return deep ? static_cast<int>(v * 257.0 + 0.5) : v; };
    auto entry = [&](int i) {
        // Only black, white and gamma: every other field of the curve is 0.
        LevelsSettings l;
        l.BlackPoint = widen(s.Black[static_cast<std::size_t>(i)]);
        l.WhitePoint = widen(s.White[static_cast<std::size_t>(i)]);
        l.Gamma = s.Gamma[static_cast<std::size_t>(i)];
        return l;
    };
    void* self = static_cast<CFilterAction*>(this);
    if (s.Channel == kAll) return ApplyLevelsToDIB(image, entry(kAll), &CFilterAction::BitmapProgressProc, self, 0);
    return ApplyChannelLevelsToDIB(image, entry(kRed), entry(kGreen), entry(kBlue), &CFilterAction::BitmapProgressProc,
                                   self, 0);
}

CDIBPtr CExposureLevelsAction::RunFilter(const CDIBPtr& source) {
    if (source.IsEmpty()) return {};
    CDIBPtr work = source;
    switch (source->GetPixelFormat()) {
        case kDIB_BGR24:
        case kDIB_RGBA64:
        case kDIB_Gray8:
        case kDIB_Gray16:
        case kDIB_BGRA32: break;
        default: work = ConvertDIBToFormat(source, kDIB_BGR24); break;
    }
    if (work.IsEmpty()) return {};
    // The points found here are the run's alone: a replay finds them again.
    return ApplySettings(work, ResolveSettings(source));
}
