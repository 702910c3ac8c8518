#include "common/pimage/filters/color/pixel_targeting_mask.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/color/advanced_color_processor.h"
#include "platform/par/par.h"

namespace {

bool Cancelled(const volatile unsigned char* cancel) { return cancel && *cancel; }

// The skin amount as the weighting uses it: within the heights the skin
// bells can take.
int SkinAmountInRange(int amount) { return std::clamp(amount, -255, 255); }

// 1 - 0.2 x 4.8^(1.04 - 2.6 t): near 0 for t near 0, 1 - 0.2 x 4.8^-0.26
// (about 0.87) for t = 0.5.
double ToneFactor(double t) { return 1.0 - 0.2 * std::pow(4.8, 1.04 - 2.6 * t); }

int RoundToInt(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

void CPixelTargetingMask::SetParameters(const int tonal[5], const int colorWeights[8], int skinAmount,
                                        int colorWeightsOff) {
    {
        std::lock_guard lock(m_tonalLock);
        int* points[5] = {&m_params.BlackPoint, &m_params.ShadowPoint, &m_params.MidtonePoint,
                          &m_params.HighlightPoint, &m_params.WhitePoint};
        bool changed = false;
        for (int k = 0; k < 5; ++k) changed |= *points[k] != tonal[k];
        if (changed) {
            for (int k = 0; k < 5; ++k) *points[k] = tonal[k];
            m_tonalValid = false;
        }
    }
    {
        std::lock_guard lock(m_colorLock);
        if (!std::equal(m_params.ColorWeights.begin(), m_params.ColorWeights.end(), colorWeights)) {
            std::copy(colorWeights, colorWeights + 8, m_params.ColorWeights.begin());
            m_colorValid = false;
        }
        if (m_colorWeightsOff != colorWeightsOff) {
            m_colorWeightsOff = colorWeightsOff;
            m_colorValid = false;
        }
    }
    {
        std::lock_guard lock(m_skinLock);
        if (skinAmount != m_params.SkinAmount || skinAmount == 0) {
            m_params.SkinAmount = skinAmount;
            m_skin.reset();
        }
    }
}

CDIBPtr CPixelTargetingMask::BuildMask(const CDIBPtr& source, const volatile unsigned char* cancel) {
    if (source.IsEmpty()) return {};
    const DIBPixelFormat format = source->GetPixelFormat();
    if (format != kDIB_BGR24 && format != kDIB_BGRA32 && format != kDIB_RGBA64 && format != kDIB_Gray8 &&
        format != kDIB_Gray16)
        return {};

    if (Cancelled(cancel)) return {};
    std::array<int, 256> tonal;
    {
        std::lock_guard lock(m_tonalLock);
        if (!m_tonalValid) {
            const int points[5] = {m_params.BlackPoint, m_params.ShadowPoint, m_params.MidtonePoint,
                                   m_params.HighlightPoint, m_params.WhitePoint};
            BuildTonalWeightCurve(m_tonalTable.data(), points, 256);
            m_tonalValid = true;
        }
        tonal = m_tonalTable;
    }

    if (Cancelled(cancel)) return {};
    std::array<int, 256> colour;
    bool colourOn;
    {
        std::lock_guard lock(m_colorLock);
        colourOn = std::any_of(m_params.ColorWeights.begin(), m_params.ColorWeights.end(),
                               [](int v) { return v != 255; });
        if (!m_colorValid) {
            std::vector<float> bands(8, 1.0f);
            if (!m_colorWeightsOff)
                for (int k = 0; k < 8; ++k) bands[k] = static_cast<float>(std::clamp(m_params.ColorWeights[k], 0, 255)) / 255.0f;
            const auto table = BuildHueBandTable(bands);
            for (int i = 0; i < 256; ++i) m_colorTable[i] = std::clamp(static_cast<int>(256.0f * table[i]), 0, 255);
            m_colorValid = true;
        }
        colour = m_colorTable;
    }

    if (Cancelled(cancel)) return {};
    std::shared_ptr<CSkinFilter> skin;
    int skinAmount;
    {
        std::lock_guard lock(m_skinLock);
        skinAmount = SkinAmountInRange(m_params.SkinAmount);
        if (skinAmount != 0 && !m_skin) {
            auto made = std::make_shared<CSkinFilter>();
            if (made->Build(50, 50, std::abs(skinAmount), std::abs(skinAmount), 256)) m_skin = made;
        }
        skin = m_skin;  // kept alive for the pass even when a change drops it meanwhile
    }
    const float* skinTable = skin ? skin->Table(6).data() : nullptr;

    if (Cancelled(cancel)) return {};
    auto factory = GetDIBFactory();
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr mask = factory ? factory->GetGrayDIB(w, h) : CDIBPtr();
    if (mask.IsEmpty()) return {};

    const bool deep = format == kDIB_RGBA64 || format == kDIB_Gray16;
    const double full = deep ? 65535.0 : 255.0;
    const bool needHue = colourOn || skinTable;
    const double skinScale = std::abs(skinAmount) / 256.0;
    par::For(h, 0, [&](par::BlockContext& block) {
        for (long long row = block.begin(); row < block.end(); ++row) {
            if (Cancelled(cancel)) return;
            const std::uint8_t* s = source->GetScanLine(static_cast<int>(row));
            std::uint8_t* d = mask->GetScanLine(static_cast<int>(row));
            const auto* s16 = reinterpret_cast<const std::uint16_t*>(s);
            for (int x = 0; x < w; ++x) {
                if (Cancelled(cancel)) return;
                unsigned r, g, b, alpha = 0;
                switch (format) {
                    case kDIB_BGR24: b = s[3 * x], g = s[3 * x + 1], r = s[3 * x + 2]; break;
                    case kDIB_BGRA32:
                        b = s[4 * x], g = s[4 * x + 1], r = s[4 * x + 2], alpha = s[4 * x + 3];
                        break;
                    case kDIB_RGBA64:
                        r = s16[4 * x], g = s16[4 * x + 1], b = s16[4 * x + 2], alpha = s16[4 * x + 3];
                        break;
                    case kDIB_Gray8: r = g = b = s[x]; break;
                    default: r = g = b = s16[x]; break;
                }
                int weight = 255;
                if (needHue) {
                    const unsigned mx = std::max({r, g, b}), mn = std::min({r, g, b});
                    const double l = (mx + mn) / (2.0 * full);
                    double S = 0.0, H = -1.0;
                    if (mx != mn) {
                        const double dd = static_cast<double>(mx - mn);
                        S = l > 0.5 ? dd / (2.0 * full - (mx + mn)) : dd / (mx + mn);
                        if (r == mx) H = (g == mn ? 5.0 + (mx - b) / dd : 1.0 - (mx - g) / dd) / 6.0;
                        else if (g == mx) H = (b == mn ? 1.0 + (mx - r) / dd : 3.0 - (mx - b) / dd) / 6.0;
                        else H = (r == mn ? 3.0 + (mx - g) / dd : 5.0 - (mx - r) / dd) / 6.0;
                    }
                    const int hueIndex = H < 0 ? -1 : std::clamp(RoundToInt(255.0 * H), 0, 255);
                    // A pixel without hue ends at 0 through its saturation of 0.
                    double wv = colourOn && hueIndex >= 0 ? colour[hueIndex] : 255.0;
                    const double w1 = ToneFactor(std::min(l, 1.0 - l)) * wv;
                    weight = S >= 0.5 ? RoundToInt(w1) : RoundToInt(ToneFactor(S) * RoundToInt(w1));
                    if (skinTable && hueIndex >= 0) {
                        const double t = weight * static_cast<double>(skinTable[hueIndex]);
                        weight = skinAmount > 0 ? static_cast<int>(t) : static_cast<int>(weight - t * skinScale);
                    }
                    weight = std::clamp(weight, 0, 255);
                }
                const unsigned v = deep ? (r + g + b) / 768 : (r + g + b) / 3;
                unsigned m = static_cast<unsigned>(std::min(weight, tonal[std::min(v, 255u)]));
                if (format == kDIB_BGRA32) m = m * alpha / 255;
                else if (format == kDIB_RGBA64) m = static_cast<unsigned>(static_cast<unsigned long long>(m) * alpha / 65535);
                d[x] = static_cast<std::uint8_t>(m);
            }
        }
    });
    if (Cancelled(cancel)) return {};
    return mask;
}
