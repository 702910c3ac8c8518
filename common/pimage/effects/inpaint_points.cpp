#include "common/pimage/effects/inpaint_points.h"

#include <algorithm>
#include <cmath>

double PointLength(const IPoint& p) { return std::hypot(static_cast<double>(p.x), static_cast<double>(p.y)); }

bool PointIsZero(const IPoint& p) { return p.x == 0 && p.y == 0; }

long long AbsDifference(int a, int b) {
    const long long d = static_cast<long long>(a) - b;
    return d < 0 ? -d : d;
}

long long RowDistance(const IPoint& a, const IPoint& b) { return AbsDifference(a.y, b.y); }

bool PathsEqual(const InpaintPath& a, const InpaintPath& b) {
    if (!(a.start == b.start) || !(a.end == b.end) || a.count != b.count || a.steps.size() != b.steps.size())
        return false;
    for (size_t i = 0; i < a.steps.size(); ++i) {
        const InpaintPathStep& s = a.steps[i];
        const InpaintPathStep& t = b.steps[i];
        if (!(s.point == t.point) || s.a != t.a || s.b != t.b) return false;
    }
    return true;
}

std::vector<InpaintPointRecord>::const_iterator FindFrontPointAt(const std::vector<InpaintPointRecord>& records,
                                                                 const IPoint& p) {
    return std::find_if(records.begin(), records.end(), [&](const InpaintPointRecord& r) { return r.point == p; });
}

InpaintPatchMatcher::InpaintPatchMatcher(std::shared_ptr<CInpaintDParams> params) : m_params(std::move(params)) {
    if (!m_params) return;
    m_patchSize = std::clamp(m_params->PatchSize, 0, kMaxPatchSize);
    m_enabled = m_params->MatcherDisabled == 0;
    if (m_enabled) m_weights.assign(static_cast<size_t>(m_patchSize) * m_patchSize, 1.0f);
}
