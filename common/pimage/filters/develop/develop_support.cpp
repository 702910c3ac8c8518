#include "common/pimage/filters/develop/develop_support.h"

#include "common/pimage/filters/framework/filter_strings.h"
#include "common/pimage/filters/geometry/projective.h"
#include "platform/par/par.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

bool AnyFirstKindGroupActive(const CDevelopParams& settings) {
    for (int g = CDevelopParams::TuningBrushes; g <= CDevelopParams::TuningRadialGradients; ++g)
        if (settings.GetGroup(g).HasActiveAdjustments()) return true;
    return false;
}

bool IsSelectiveAdjustmentInUse(const CSelectiveAdjustment& record) {
    static const CSelectiveAdjustment defaults;
    return !record.Equals(defaults);
}

bool RotateSelectiveMasks(CSelectiveAdjustmentGroup& group, int angle) {
    // The group's compared integer is its masks-need-rotation flag.
    if (!group.HasActiveAdjustments() || group.Compared != 1) {
        for (CSelectiveAdjustment& a : group.Adjustments) a.Mask.Reset();
        group.Compared = 0;
        return true;
    }
    for (CSelectiveAdjustment& a : group.Adjustments) {
        if (a.Active && a.Enabled && !a.Mask.IsEmpty()) {
            const CDIBPtr turned = RotateDIB90(a.Mask, -angle);
            if (turned.IsEmpty()) return false;
            a.Mask = turned;
        } else {
            a.Mask.Reset();
        }
    }
    group.Compared = 0;
    return true;
}

bool SelectiveAdjustmentDiffers(const CSelectiveAdjustment& a, const CSelectiveAdjustment& b, int x, int y) {
    auto inUse = [](const CSelectiveAdjustment& r) { return IsSelectiveAdjustmentInUse(r) && !r.Strokes.empty(); };
    if (!inUse(a) && !inUse(b)) return false;
    return !a.Equals(b) || a.Strokes != b.Strokes || a.Enabled != b.Enabled || x != y;
}

bool CloneHealCacheMatches(const CCloneHealCacheMgr& cache, const CDevelopParams& settings) {
    const std::vector<std::string>& wanted = settings.CloneHeal.Strokes;
    if (cache.m_strokes.size() != wanted.size()) return false;
    for (size_t i = 0; i < wanted.size(); ++i) {
        const std::string& a = cache.m_strokes[i];
        const std::string& b = wanted[i];
        if (a.size() != b.size()) return false;
        for (size_t k = 0; k < a.size(); ++k)
            if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
                return false;
    }
    return true;
}

bool ClipOffsetRect(const sys::RECT& r, sys::POINT a, sys::POINT b, sys::SIZE limit, sys::POINT* insets,
                    sys::RECT* out) {
    sys::RECT m{r.left + (a.x - b.x), r.top + (a.y - b.y), r.right + (a.x - b.x), r.bottom + (a.y - b.y)};
    if (m.bottom <= 0 || m.top >= limit.cy - 1 || m.right <= 0 || m.left >= limit.cx - 1) return false;
    if (m.left < 0) {
        if (insets) insets->x = -m.left;
        m.left = 0;
    }
    if (m.top < 0) {
        if (insets) insets->y = -m.top;
        m.top = 0;
    }
    m.bottom = std::min(m.bottom, limit.cy - 1);
    m.right = std::min(m.right, limit.cx - 1);
    if (out) *out = m;
    return true;
}

namespace {

// Maps every 16-bit channel of a 64-bit image through its table, rows in
// parallel.
void MapChannels(const CDIBPtr& source, const CDIBPtr& target, const std::vector<std::uint16_t> (&tables)[4]) {
    const int w = source->GetWidth(), h = source->GetHeight();
    par::For(h, 0, [&](par::BlockContext& block) {
        for (long long r = block.begin(); r < block.end(); ++r) {
            const auto* s = reinterpret_cast<const std::uint16_t*>(source->GetScanLine(int(r)));
            auto* d = reinterpret_cast<std::uint16_t*>(target->GetScanLine(int(r)));
            for (int i = 0; i < w * 4; ++i) d[i] = tables[i & 3][s[i]];
        }
    });
}

}  // namespace

CDIBPtr ToHealWorkingSpace(const CDIBPtr& image, const std::array<float, 4>& gains, double exponent) {
    if (image.IsEmpty() || image->GetBitCount() != 64) return {};
    auto factory = GetDIBFactory();
    CDIBPtr out = factory ? factory->GetDIB(image->GetWidth(), image->GetHeight(), 64) : CDIBPtr{};
    if (out.IsEmpty()) return {};
    std::vector<std::uint16_t> tables[4];
    const float p = float(exponent);
    for (int c = 0; c < 4; ++c) {
        tables[c].resize(65536);
        for (int i = 0; i < 65536; ++i) {
            const float scaled = std::rint(float(i) * gains[size_t(c)]);
            const float v = std::rint(std::pow(scaled / 65535.0f, p) * 65535.0f);
            // Gains above 1 reach past the channel's range: held at its end.
            tables[c][size_t(i)] = std::uint16_t(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 65535.0f));
        }
    }
    MapChannels(image, out, tables);
    return out;
}

bool FromHealWorkingSpace(const CDIBPtr& image, const std::array<float, 4>& gains, double exponent) {
    if (image.IsEmpty() || image->GetBitCount() != 64) return false;
    std::vector<std::uint16_t> tables[4];
    for (int c = 0; c < 4; ++c) {
        tables[c].resize(65536);
        for (int i = 0; i < 65536; ++i) {
            const double v = std::rint(std::pow(double(i) / 65535.0, exponent) * 65535.0 * gains[size_t(c)]);
            tables[c][size_t(i)] = std::uint16_t(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 65535.0));
        }
    }
    MapChannels(image, image, tables);
    return true;
}

int TemperatureFromSlider(int v) {
    static constexpr int kAnchors[11] = {1850, 2850, 3350, 3800, 4200, 4990, 5500, 6500, 7500, 9300, 50000};
    v = std::clamp(v, -100, 100);
    const int t = v + 100, k = t / 20;
    const int c = kAnchors[k], n = kAnchors[std::min(k + 1, 10)];
    const int d = v == 100 ? 20 : t - 20 * k;
    return c + int(double(d) * d * 0.0025 * (n - c) + 0.5);
}

std::string SelectiveAdjustmentKindName(int kind) {
    struct Name {
        int kind;
        unsigned id;
        const char* english;
    };
    static constexpr Name kNames[] = {{2, 8248, "Color and Tone"}, {3, 8249, "Detail"}, {4, 8896, "Red Eye"}};
    for (const Name& n : kNames) {
        if (n.kind != kind) continue;
        std::string text;
        return LoadFilterString(n.id, &text) ? text : std::string(n.english);
    }
    return {};
}
