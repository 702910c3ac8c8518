// The CIECAM02 colour appearance model: viewing conditions, the forward
// transform (XYZ to lightness J, chroma C, hue angle h, brightness Q,
// colourfulness M, saturation s), a two-stage form of it for callers that
// change the opponent coordinates in between, and the reverse transform from
// J, s and h. It keeps this program's variant of the published model: the
// blue rows of the sharpening and cone matrices are the identity (B = Z,
// B' = Bc), the degree of adaptation is F - exp((-La - 42) / 92) / 3.6, the
// dim surround has Nc 0.95, and pi is 3.141592654. The reverse undoes the
// forward exactly (its last step inverts this sharpening, blue row included).
#pragma once

struct CIECAM02ViewingConditions {
    double X = 0, Y = 0, Z = 0;  // white point, Y = 100 scale
    double Yb = 20;              // relative luminance of the background
    double La = 4;               // luminance of the adapting field, cd/m2
    unsigned surround = 1;       // 1 average, 2 dim, 3 dark, 4 cut-sheet; others average
    double D = -1;               // degree of adaptation; -1 (or not a number) computes it
};

// One colour's working record.
struct CIECAM02Color {
    double X = 0, Y = 0, Z = 0;
    double R = 0, G = 0, B = 0;        // sharpened
    double Rc = 0, Gc = 0, Bc = 0;     // adapted
    double Rp = 0, Gp = 0, Bp = 0;     // cone responses
    double Rpa = 0, Gpa = 0, Bpa = 0;  // post-adaptation
    double a = 0, b = 0;               // opponent
    double h = 0;                      // hue angle, degrees
    double H = 0;                      // hue quadrature
    double A = 0;                      // achromatic response
    double J = 0, Q = 0, s = 0, C = 0, M = 0;
};

struct CIECAM02Model {
    CIECAM02Color white;  // down to A (Aw)
    double La = 0, Yb = 0, F = 0, c = 0, Nc = 0;
    unsigned surround = 1;
    double n = 0, Nbb = 0, Ncb = 0, z = 0, FL = 0, D = 0;
};

// A new model (free it with CIECAM02FreeModel), or null without memory.
CIECAM02Model* CIECAM02CreateModel(const CIECAM02ViewingConditions& conditions);
void CIECAM02FreeModel(CIECAM02Model* model);

// out: J, C, h, Q, M, s. A colour whose achromatic response is not above 0
// has J (and with it Q, C, M and s) 0 rather than not a number.
void CIECAM02Forward(const CIECAM02Model* model, const double xyz[3], double out[6]);
// jsh: J, s, h; xyz out. J not above 0 gives black rather than a division
// by zero.
void CIECAM02Reverse(const CIECAM02Model* model, const double jsh[3], double xyz[3]);

// Forward steps 1 to 8 into the state: its a, b, h, H; answers a, b and the
// eccentricity factor e.
void CIECAM02ForwardToOpponent(CIECAM02Color* state, const CIECAM02Model* model, const double xyz[3], double* b,
                               double* e, double* a);
// Forward steps 9 and 10 with the given a, e, b: stores J, Q, C, M, s in the
// state and gives J, C, h, Q, M, s (h the state's).
void CIECAM02CorrelatesFromOpponent(const CIECAM02Model* model, CIECAM02Color* state, double out[6], double a,
                                    double e, double b);

// The forms the colour filters call.
struct CIECAM02Appearance {
    double J = 0, C = 0, h = 0, Q = 0, M = 0, s = 0;
};
// surround: 1 average, 2 dim, 3 dark, 4 cut-sheet (others: average);
// D -1 computes the degree of adaptation.
CIECAM02Model* CreateCIECAM02Model(double X, double Y, double Z, double Yb, double La, int surround, double D);
void FreeCIECAM02Model(CIECAM02Model* model);
CIECAM02Appearance CIECAM02Forward(const CIECAM02Model& model, double X, double Y, double Z);
void CIECAM02Reverse(const CIECAM02Model& model, double J, double s, double h, double& X, double& Y, double& Z);
