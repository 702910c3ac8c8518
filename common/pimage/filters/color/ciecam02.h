// The CIECAM02 colour appearance model: viewing conditions, forward (XYZ to
// appearance correlates) and reverse (lightness, saturation, hue to XYZ).
#pragma once

struct CIECAM02Model {
    double Xw = 0, Yw = 0, Zw = 0;  // reference white, 0 .. 100
    double Yb = 20, La = 4;
    double F = 1, c = 0.69, Nc = 1;
    double D = 1;
    double Dr = 1, Dg = 1, Db = 1;  // per-channel adaptation factors
    double FL = 0, FL4 = 0;         // luminance adaptation and its fourth root
    double n = 0, Nbb = 0, Ncb = 0, z = 0;
    double Aw = 0;
    double tFactor = 0;  // (1.64 - 0.29^n)^0.73
};

struct CIECAM02Appearance {
    double J = 0, C = 0, h = 0, Q = 0, M = 0, s = 0;
};

// surround: 1 average, 2 dim, 3 dark, 4 cut-sheet (others: average).
// D < 0 computes the degree of adaptation from F and La.
CIECAM02Model* CreateCIECAM02Model(double X, double Y, double Z, double Yb, double La, int surround, double D);
void FreeCIECAM02Model(CIECAM02Model* model);

CIECAM02Appearance CIECAM02Forward(const CIECAM02Model& model, double X, double Y, double Z);
// Chroma is derived from s and the brightness of J. Non-positive J gives black.
void CIECAM02Reverse(const CIECAM02Model& model, double J, double s, double h, double& X, double& Y, double& Z);
