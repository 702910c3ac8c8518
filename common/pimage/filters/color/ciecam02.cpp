#include "common/pimage/filters/color/ciecam02.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace {

constexpr double kPi = 3.141592654;

// Steps 1 to 4 of the forward transform (through A) against the white.
void ToAchromatic(CIECAM02Color& c, const CIECAM02Model& m, const CIECAM02Color& white) {
    c.R = 0.7328 * c.X + 0.4296 * c.Y - 0.1624 * c.Z;
    c.G = -0.7036 * c.X + 1.6975 * c.Y + 0.0061 * c.Z;
    c.B = c.Z;
    const double yw = white.Y, d = m.D;
    c.Rc = (yw * d / white.R + 1 - d) * c.R;
    c.Gc = (yw * d / white.G + 1 - d) * c.G;
    c.Bc = (yw * d / white.B + 1 - d) * c.B;
    c.Rp = 0.741367925262912 * c.Rc + 0.218255280887808 * c.Gc + 0.040386793849281 * c.Bc;
    c.Gp = 0.286210918372393 * c.Rc + 0.624709154325313 * c.Gc + 0.089079927302293 * c.Bc;
    c.Bp = c.Bc;
    auto compress = [&](double v) {
        const double q = std::pow(m.FL * std::fabs(v) / 100.0, 0.42);
        const double r = 400.0 * q / (q + 27.13);
        return v >= 0 ? 0.1 + r : 0.1 - r;
    };
    c.Rpa = compress(c.Rp), c.Gpa = compress(c.Gp), c.Bpa = compress(c.Bp);
    c.A = (2 * c.Rpa + c.Gpa + c.Bpa / 20 - 0.305) * m.Nbb;
}

double Eccentricity(const CIECAM02Model& m, double h) {
    return (12500.0 / 13.0) * m.Nc * m.Ncb * (std::cos(h * kPi / 180.0 + 2) + 3.8);
}

double HueQuadrature(double h) {
    static const double hi[5] = {20.14, 90.0, 164.25, 237.53, 380.14};
    static const double ei[5] = {0.8, 0.7, 1.0, 1.2, 0.8};
    static const double Hi[5] = {0, 100, 200, 300, 400};
    const double hp = h < hi[0] ? h + 360 : h;
    int i = 0;
    while (i < 3 && hp >= hi[i + 1]) ++i;
    const double t1 = (hp - hi[i]) / ei[i], t2 = (hi[i + 1] - hp) / ei[i + 1];
    return Hi[i] + 100 * t1 / (t1 + t2);
}

}  // namespace

CIECAM02Model* CIECAM02CreateModel(const CIECAM02ViewingConditions& v) {
    auto* m = static_cast<CIECAM02Model*>(std::malloc(sizeof(CIECAM02Model)));
    if (!m) return nullptr;
    new (m) CIECAM02Model();
    m->white.X = v.X, m->white.Y = v.Y, m->white.Z = v.Z;
    m->La = v.La, m->Yb = v.Yb, m->surround = v.surround;
    switch (v.surround) {
        case 2: m->F = 0.9, m->c = 0.59, m->Nc = 0.95; break;
        case 3: m->F = 0.8, m->c = 0.525, m->Nc = 0.8; break;
        case 4: m->F = 0.8, m->c = 0.41, m->Nc = 0.8; break;
        default: m->F = 1.0, m->c = 0.69, m->Nc = 1.0; break;
    }
    m->n = v.Yb / v.Y;
    m->z = 1.48 + std::sqrt(m->n);
    m->Nbb = m->Ncb = 0.725 * std::pow(1.0 / m->n, 0.2);
    const double k = 1.0 / (5 * v.La + 1), k4 = k * k * k * k;
    m->FL = 0.2 * k4 * (5 * v.La) + 0.1 * (1 - k4) * (1 - k4) * std::pow(5 * v.La, 1.0 / 3.0);
    m->D = (v.D == -1 || std::isnan(v.D)) ? m->F - std::exp((-v.La - 42) / 92) / 3.6 : v.D;
    // The white against itself: its sharpened values must exist first.
    CIECAM02Color& w = m->white;
    w.R = 0.7328 * w.X + 0.4296 * w.Y - 0.1624 * w.Z;
    w.G = -0.7036 * w.X + 1.6975 * w.Y + 0.0061 * w.Z;
    w.B = w.Z;
    const CIECAM02Color white = w;
    ToAchromatic(w, *m, white);
    return m;
}

void CIECAM02FreeModel(CIECAM02Model* model) {
    if (!model) return;
    model->~CIECAM02Model();
    std::free(model);
}

void CIECAM02ForwardToOpponent(CIECAM02Color* state, const CIECAM02Model* m, const double xyz[3], double* b,
                               double* e, double* a) {
    CIECAM02Color& c = *state;
    c.X = xyz[0], c.Y = xyz[1], c.Z = xyz[2];
    ToAchromatic(c, *m, m->white);
    c.a = c.Rpa - 12 * c.Gpa / 11 + c.Bpa / 11;
    c.b = (c.Rpa + c.Gpa - 2 * c.Bpa) / 9;
    const double deg = 180.0 / kPi;
    if (c.a == 0) c.h = c.b > 0 ? 90 : (c.b < 0 ? 270 : 0);
    else if (c.a > 0) c.h = c.b > 0 ? std::atan(c.b / c.a) * deg : (c.b == 0 ? 0 : std::atan(c.b / c.a) * deg + 360);
    else c.h = std::atan(c.b / c.a) * deg + 180;
    c.H = HueQuadrature(c.h);
    *a = c.a, *b = c.b, *e = Eccentricity(*m, c.h);
}

void CIECAM02CorrelatesFromOpponent(const CIECAM02Model* m, CIECAM02Color* state, double out[6], double a, double e,
                                    double b) {
    CIECAM02Color& c = *state;
    const double fl4 = std::pow(m->FL, 0.25);
    c.J = c.A > 0 ? 100 * std::pow(c.A / m->white.A, m->c * m->z) : 0.0;
    c.Q = (4 / m->c) * std::sqrt(c.J / 100) * (m->white.A + 4) * fl4;
    const double denom = c.Rpa + c.Gpa + 1.05 * c.Bpa;
    const double t = denom != 0 ? e * std::sqrt(a * a + b * b) / denom : 0.0;
    c.C = std::pow(std::fabs(t), 0.9) * std::sqrt(c.J / 100) * std::pow(1.64 - std::pow(0.29, m->n), 0.73);
    c.M = c.C * fl4;
    c.s = c.Q > 0 ? 100 * std::sqrt(c.M / c.Q) : 0.0;
    out[0] = c.J, out[1] = c.C, out[2] = c.h, out[3] = c.Q, out[4] = c.M, out[5] = c.s;
}

void CIECAM02Forward(const CIECAM02Model* m, const double xyz[3], double out[6]) {
    CIECAM02Color state;
    double a, b, e;
    CIECAM02ForwardToOpponent(&state, m, xyz, &b, &e, &a);
    CIECAM02CorrelatesFromOpponent(m, &state, out, a, e, b);
}

void CIECAM02Reverse(const CIECAM02Model* m, const double jsh[3], double xyz[3]) {
    xyz[0] = xyz[1] = xyz[2] = 0;
    const double J = jsh[0], s = jsh[1], h = jsh[2];
    if (!(J > 0)) return;
    const double fl4 = std::pow(m->FL, 0.25);
    const double Q = (4 / m->c) * std::sqrt(J / 100) * (m->white.A + 4) * fl4;
    const double C = (s * s * Q / 10000) / fl4;
    const double t = std::pow(C / (std::sqrt(J / 100) * std::pow(1.64 - std::pow(0.29, m->n), 0.73)), 1 / 0.9);
    const double e = Eccentricity(*m, h);
    const double A = m->white.A * std::pow(J / 100, 1 / (m->c * m->z));
    const double p2 = A / m->Nbb + 0.305;
    const double hr = h * kPi / 180.0, sh = std::sin(hr), ch = std::cos(hr);
    double a = 0, b = 0;
    if (t > 0) {
        const double p1 = e / t;
        if (std::fabs(sh) >= std::fabs(ch)) {
            b = p2 / (p1 / sh + (11.0 / 23) * ch / sh + 108.0 / 23);
            a = b * ch / sh;
        } else {
            a = p2 / (p1 / ch + 11.0 / 23 + (108.0 / 23) * sh / ch);
            b = a * sh / ch;
        }
    }
    const double pa[3] = {(460 * p2 + 451 * a + 288 * b) / 1403, (460 * p2 - 891 * a - 261 * b) / 1403,
                          (460 * p2 - 220 * a - 6300 * b) / 1403};
    double p[3];
    for (int i = 0; i < 3; ++i) {
        const double d = pa[i] - 0.1, ad = std::fabs(d);
        const double v = (100 / m->FL) * std::pow(27.13 * ad / (400 - ad), 1 / 0.42);
        p[i] = d < 0 ? -v : (d > 0 ? v : 0);
    }
    double rc = 1.55915239790497 * p[0] - 0.544722679659089 * p[1] - 0.014445309769858 * p[2];
    double gc = -0.714326717636859 * p[0] + 1.85030997288951 * p[1] - 0.135976111985472 * p[2];
    double bc = p[2];
    rc = rc < 0 ? 0 : rc, gc = gc < 0 ? 0 : gc, bc = bc < 0 ? 0 : bc;
    const CIECAM02Color& w = m->white;
    const double R = rc / (w.Y * m->D / w.R + 1 - m->D), G = gc / (w.Y * m->D / w.G + 1 - m->D),
                 B = bc / (w.Y * m->D / w.B + 1 - m->D);
    // The inverse of the forward sharpening as this model has it (blue row
    // B = Z), so that the reverse gives back what the forward took in; the
    // published inverse belongs to the published blue row and would move
    // colours by up to a tenth of the range on the way back.
    const double z = B, r = R + 0.1624 * z, g = G - 0.0061 * z;
    const double det = 0.7328 * 1.6975 + 0.4296 * 0.7036;
    xyz[0] = (1.6975 * r - 0.4296 * g) / det;
    xyz[1] = (0.7036 * r + 0.7328 * g) / det;
    xyz[2] = z;
}

CIECAM02Model* CreateCIECAM02Model(double X, double Y, double Z, double Yb, double La, int surround, double D) {
    CIECAM02ViewingConditions v;
    v.X = X, v.Y = Y, v.Z = Z, v.Yb = Yb, v.La = La, v.surround = unsigned(surround), v.D = D;
    return CIECAM02CreateModel(v);
}

void FreeCIECAM02Model(CIECAM02Model* model) { CIECAM02FreeModel(model); }

CIECAM02Appearance CIECAM02Forward(const CIECAM02Model& model, double X, double Y, double Z) {
    const double xyz[3] = {X, Y, Z};
    double o[6];
    CIECAM02Forward(&model, xyz, o);
    return {o[0], o[1], o[2], o[3], o[4], o[5]};
}

void CIECAM02Reverse(const CIECAM02Model& model, double J, double s, double h, double& X, double& Y, double& Z) {
    const double jsh[3] = {J, s, h};
    double xyz[3];
    CIECAM02Reverse(&model, jsh, xyz);
    X = xyz[0], Y = xyz[1], Z = xyz[2];
}
