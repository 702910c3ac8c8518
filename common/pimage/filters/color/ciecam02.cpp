#include "common/pimage/filters/color/ciecam02.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kCat02[3][3] = {{0.7328, 0.4296, -0.1624}, {-0.7036, 1.6975, 0.0061}, {0.0030, 0.0136, 0.9834}};
constexpr double kHpe[3][3] = {{0.38971, 0.68898, -0.07868}, {-0.22981, 1.18340, 0.04641}, {0.0, 0.0, 1.0}};

struct Mat3 {
    double m[3][3];
};

Mat3 Invert(const double a[3][3]) {
    Mat3 r{};
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            r.m[i][j] = (a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0]) / det;
        }
    return r;
}

const Mat3 kCat02InvM = Invert(kCat02);
const Mat3 kHpeInvM = Invert(kHpe);

void Mul(const double m[3][3], const double in[3], double out[3]) {
    for (int r = 0; r < 3; ++r) out[r] = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2];
}

double Compress(const CIECAM02Model& m, double v) {
    const double p = std::pow(m.FL * std::fabs(v) / 100.0, 0.42);
    const double a = 400.0 * p / (27.13 + p);
    return (v < 0 ? -a : a) + 0.1;
}

double Expand(const CIECAM02Model& m, double v) {
    const double d = v - 0.1;
    const double ad = std::min(std::fabs(d), 399.999999);
    const double r = 100.0 / m.FL * std::pow(27.13 * ad / (400.0 - ad), 1.0 / 0.42);
    return d < 0 ? -r : r;
}

// Cone responses after adaptation and compression.
void Adapted(const CIECAM02Model& m, double X, double Y, double Z, double out[3]) {
    const double xyz[3] = {X, Y, Z};
    double rgb[3];
    Mul(kCat02, xyz, rgb);
    rgb[0] *= m.Dr;
    rgb[1] *= m.Dg;
    rgb[2] *= m.Db;
    double xyzc[3], hpe[3];
    Mul(kCat02InvM.m, rgb, xyzc);
    Mul(kHpe, xyzc, hpe);
    for (int i = 0; i < 3; ++i) out[i] = Compress(m, hpe[i]);
}

}  // namespace

CIECAM02Model* CreateCIECAM02Model(double X, double Y, double Z, double Yb, double La, int surround, double D) {
    auto* m = new CIECAM02Model;
    m->Xw = X;
    m->Yw = Y;
    m->Zw = Z;
    m->Yb = Yb;
    m->La = La;
    switch (surround) {
    case 2: m->F = 0.9, m->c = 0.59, m->Nc = 0.95; break;
    case 3: m->F = 0.8, m->c = 0.525, m->Nc = 0.8; break;
    case 4: m->F = 0.8, m->c = 0.41, m->Nc = 0.8; break;
    default: m->F = 1.0, m->c = 0.69, m->Nc = 1.0; break;
    }
    m->D = D < 0 ? m->F * (1.0 - std::exp((-La - 42.0) / 92.0) / 3.6) : D;
    if (m->D > 1) m->D = 1;
    const double xyz[3] = {X, Y, Z};
    double rgbw[3];
    Mul(kCat02, xyz, rgbw);
    m->Dr = m->D * Y / rgbw[0] + 1.0 - m->D;
    m->Dg = m->D * Y / rgbw[1] + 1.0 - m->D;
    m->Db = m->D * Y / rgbw[2] + 1.0 - m->D;
    const double k = 1.0 / (5.0 * La + 1.0);
    const double k4 = k * k * k * k;
    m->FL = 0.2 * k4 * (5.0 * La) + 0.1 * (1.0 - k4) * (1.0 - k4) * std::cbrt(5.0 * La);
    m->FL4 = std::pow(m->FL, 0.25);
    m->n = Yb / Y;
    m->Nbb = m->Ncb = 0.725 * std::pow(m->n, -0.2);
    m->z = 1.48 + std::sqrt(m->n);
    m->tFactor = std::pow(1.64 - std::pow(0.29, m->n), 0.73);
    double a[3];
    Adapted(*m, X, Y, Z, a);
    m->Aw = (2.0 * a[0] + a[1] + a[2] / 20.0 - 0.305) * m->Nbb;
    return m;
}

void FreeCIECAM02Model(CIECAM02Model* model) { delete model; }

CIECAM02Appearance CIECAM02Forward(const CIECAM02Model& m, double X, double Y, double Z) {
    double p[3];
    Adapted(m, X, Y, Z, p);
    CIECAM02Appearance r;
    const double a = p[0] - 12.0 * p[1] / 11.0 + p[2] / 11.0;
    const double b = (p[0] + p[1] - 2.0 * p[2]) / 9.0;
    double h = std::atan2(b, a) * 180.0 / std::numbers::pi;
    if (h < 0) h += 360.0;
    r.h = h;
    const double et = 0.25 * (std::cos(h * std::numbers::pi / 180.0 + 2.0) + 3.8);
    const double A = (2.0 * p[0] + p[1] + p[2] / 20.0 - 0.305) * m.Nbb;
    r.J = A > 0 ? 100.0 * std::pow(A / m.Aw, m.c * m.z) : 0.0;
    const double denom = p[0] + p[1] + 21.0 * p[2] / 20.0;
    const double t = denom != 0 ? (50000.0 / 13.0 * m.Nc * m.Ncb * et * std::sqrt(a * a + b * b)) / denom : 0.0;
    r.C = std::pow(std::fabs(t), 0.9) * std::sqrt(r.J / 100.0) * m.tFactor;
    r.Q = 4.0 / m.c * std::sqrt(r.J / 100.0) * (m.Aw + 4.0) * m.FL4;
    r.M = r.C * m.FL4;
    r.s = r.Q > 0 ? 100.0 * std::sqrt(r.M / r.Q) : 0.0;
    return r;
}

void CIECAM02Reverse(const CIECAM02Model& m, double J, double s, double h, double& X, double& Y, double& Z) {
    X = Y = Z = 0;
    if (!(J > 0)) return;
    const double Q = 4.0 / m.c * std::sqrt(J / 100.0) * (m.Aw + 4.0) * m.FL4;
    const double M = (s / 100.0) * (s / 100.0) * Q;
    const double C = M / m.FL4;
    const double t = std::pow(C / (std::sqrt(J / 100.0) * m.tFactor), 1.0 / 0.9);
    const double hr = h * std::numbers::pi / 180.0;
    const double et = 0.25 * (std::cos(hr + 2.0) + 3.8);
    const double A = m.Aw * std::pow(J / 100.0, 1.0 / (m.c * m.z));
    const double p2 = A / m.Nbb + 0.305;
    const double p3 = 21.0 / 20.0;
    double a = 0, b = 0;
    if (t > 0) {
        const double p1 = 50000.0 / 13.0 * m.Nc * m.Ncb * et / t;
        const double sh = std::sin(hr), ch = std::cos(hr);
        if (std::fabs(sh) >= std::fabs(ch)) {
            const double p4 = p1 / sh;
            b = p2 * (2.0 + p3) * (460.0 / 1403.0) /
                (p4 + (2.0 + p3) * (220.0 / 1403.0) * (ch / sh) - 27.0 / 1403.0 + p3 * (6300.0 / 1403.0));
            a = b * ch / sh;
        } else {
            const double p5 = p1 / ch;
            a = p2 * (2.0 + p3) * (460.0 / 1403.0) /
                (p5 + (2.0 + p3) * (220.0 / 1403.0) - (27.0 / 1403.0 - p3 * (6300.0 / 1403.0)) * (sh / ch));
            b = a * sh / ch;
        }
    }
    const double pa[3] = {(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0, (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                          (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    double hpe[3];
    for (int i = 0; i < 3; ++i) hpe[i] = Expand(m, pa[i]);
    double xyzc[3], rgb[3];
    Mul(kHpeInvM.m, hpe, xyzc);
    Mul(kCat02, xyzc, rgb);
    rgb[0] /= m.Dr;
    rgb[1] /= m.Dg;
    rgb[2] /= m.Db;
    double xyz[3];
    Mul(kCat02InvM.m, rgb, xyz);
    X = xyz[0];
    Y = xyz[1];
    Z = xyz[2];
}
