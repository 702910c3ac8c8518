#include "platform/dng/dng_temperature.h"

#include <algorithm>
#include <cmath>

namespace dng {
namespace {

// Robertson's isotemperature lines: reciprocal megakelvin, u, v of the
// black-body point and the slope of the isotherm in the uv plane.
struct Isotherm {
    real64 r, u, v, t;
};
constexpr Isotherm kTable[] = {
    {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},  {20, 0.18133, 0.26846, -0.26876},
    {30, 0.18208, 0.27119, -0.28539},  {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},  {80, 0.18740, 0.28668, -0.40955},
    {90, 0.18880, 0.28997, -0.44278},  {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901}, {200, 0.21142, 0.32312, -1.0182},
    {225, 0.21807, 0.32909, -1.2168},  {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},  {325, 0.24792, 0.34655, -2.4681},  {350, 0.25591, 0.34951, -2.9641},
    {375, 0.26400, 0.35200, -3.5814},  {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},  {500, 0.30505, 0.35907, -11.324},
    {525, 0.31320, 0.35968, -15.628},  {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45},
};
constexpr int kLines = static_cast<int>(sizeof(kTable) / sizeof(kTable[0]));
// Tint units per uv unit along an isotherm (the sign puts green at +).
constexpr real64 kTintScale = -3000.0;

// Unit direction of isotherm i.
void Direction(int i, real64* du, real64* dv) {
    const real64 len = std::sqrt(1.0 + kTable[i].t * kTable[i].t);
    *du = 1.0 / len;
    *dv = kTable[i].t / len;
}

}  // namespace

void dng_temperature::Set_xy_coord(const dng_xy_coord& xy) {
    const real64 denom = 1.5 - xy.x + 6.0 * xy.y;
    const real64 u = denom != 0 ? 2.0 * xy.x / denom : 0;
    const real64 v = denom != 0 ? 3.0 * xy.y / denom : 0;
    // Signed distance of (u, v) from each isotherm; the point lies between
    // the two lines where the sign changes.
    real64 lastDist = 0, lastDu = 0, lastDv = 0;
    for (int i = 0; i < kLines; ++i) {
        real64 du, dv;
        Direction(i, &du, &dv);
        const real64 dist = (v - kTable[i].v) * du - (u - kTable[i].u) * dv;
        if (i > 0 && (dist <= 0 || i == kLines - 1)) {
            const real64 d = std::max(-dist, 0.0);
            const real64 f = (lastDist + d) > 0 ? d / (lastDist + d) : 0.0;  // weight of line i - 1
            const real64 r = std::max(kTable[i - 1].r * f + kTable[i].r * (1 - f), 1.0);
            fTemperature = 1.0e6 / r;
            const real64 pu = kTable[i - 1].u * f + kTable[i].u * (1 - f);
            const real64 pv = kTable[i - 1].v * f + kTable[i].v * (1 - f);
            real64 mu = lastDu * f + du * (1 - f);
            real64 mv = lastDv * f + dv * (1 - f);
            const real64 len = std::sqrt(mu * mu + mv * mv);
            mu /= len;
            mv /= len;
            fTint = ((u - pu) * mu + (v - pv) * mv) * kTintScale;
            return;
        }
        lastDist = std::max(dist, 0.0);
        lastDu = du;
        lastDv = dv;
    }
}

dng_xy_coord dng_temperature::Get_xy_coord() const {
    const real64 r = fTemperature > 0 ? std::clamp(1.0e6 / fTemperature, 0.0, kTable[kLines - 1].r) : 0.0;
    int i = 0;
    while (i < kLines - 2 && r >= kTable[i + 1].r) ++i;
    const real64 f = (kTable[i + 1].r - r) / (kTable[i + 1].r - kTable[i].r);  // weight of line i
    real64 u = kTable[i].u * f + kTable[i + 1].u * (1 - f);
    real64 v = kTable[i].v * f + kTable[i + 1].v * (1 - f);
    real64 du0, dv0, du1, dv1;
    Direction(i, &du0, &dv0);
    Direction(i + 1, &du1, &dv1);
    real64 du = du0 * f + du1 * (1 - f);
    real64 dv = dv0 * f + dv1 * (1 - f);
    const real64 len = std::sqrt(du * du + dv * dv);
    du /= len;
    dv /= len;
    const real64 offset = fTint / kTintScale;
    u += du * offset;
    v += dv * offset;
    const real64 denom = u - 4.0 * v + 2.0;
    return {1.5 * u / denom, v / denom};
}

}  // namespace dng
