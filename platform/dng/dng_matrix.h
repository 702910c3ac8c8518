// Small vectors and matrices (at most 4 x 4) of the DNG format's colour
// model, the chromaticity coordinates of whites, and the conversions between
// chromaticity, tristimulus values and the profile connection space (CIE XYZ
// of the D50 white, as ICC profiles use it).
#pragma once

#include <cstdint>

namespace dng {

using uint32 = std::uint32_t;
using real64 = double;

inline constexpr uint32 kMaxColorPlanes = 4;

class dng_vector {
public:
    dng_vector() = default;
    explicit dng_vector(uint32 count);

    uint32 Count() const { return fCount; }
    bool IsEmpty() const { return fCount == 0; }
    void Clear() { *this = dng_vector(); }
    void SetIdentity(uint32 count);  // count entries of 1.0

    real64& operator[](uint32 i) { return fData[i]; }
    const real64& operator[](uint32 i) const { return fData[i]; }

    real64 MinEntry() const;
    real64 MaxEntry() const;
    void Scale(real64 factor);
    // Every entry finite.
    bool IsValid() const;

    bool operator==(const dng_vector& other) const;

private:
    uint32 fCount = 0;
    real64 fData[kMaxColorPlanes] = {};
};

dng_vector dng_vector_3(real64 a0, real64 a1, real64 a2);

class dng_matrix {
public:
    dng_matrix() = default;
    dng_matrix(uint32 rows, uint32 cols);

    uint32 Rows() const { return fRows; }
    uint32 Cols() const { return fCols; }
    bool IsEmpty() const { return fRows == 0 || fCols == 0; }
    void Clear() { *this = dng_matrix(); }
    void SetIdentity(uint32 count);

    real64* operator[](uint32 row) { return fData[row]; }
    const real64* operator[](uint32 row) const { return fData[row]; }

    real64 MaxEntry() const;
    void Scale(real64 factor);
    // Every entry finite and the matrix not empty.
    bool IsValid() const;
    // Some entry of a row is not zero.
    bool NotEmptyRows() const;

    bool operator==(const dng_matrix& other) const;

private:
    uint32 fRows = 0;
    uint32 fCols = 0;
    real64 fData[kMaxColorPlanes][kMaxColorPlanes] = {};
};

dng_matrix dng_matrix_3by3(real64 a00, real64 a01, real64 a02, real64 a10, real64 a11, real64 a12, real64 a20,
                           real64 a21, real64 a22);
// The square matrix with the vector on its diagonal.
dng_matrix AsDiagonal(const dng_vector& v);

// Products; the inner sizes must agree (an empty result otherwise).
dng_matrix operator*(const dng_matrix& a, const dng_matrix& b);
dng_vector operator*(const dng_matrix& m, const dng_vector& v);
dng_matrix operator*(real64 s, const dng_matrix& m);
dng_matrix operator+(const dng_matrix& a, const dng_matrix& b);
dng_matrix Transpose(const dng_matrix& m);
// The inverse of a square matrix, or the least-squares inverse
// (M^T M)^-1 M^T of a tall one; an empty matrix when it is singular.
dng_matrix Invert(const dng_matrix& m);

// ---- chromaticity ----

struct dng_xy_coord {
    real64 x = 0;
    real64 y = 0;
    bool IsValid() const { return x > 0 && y > 0; }
    bool operator==(const dng_xy_coord&) const = default;
};

// Whites of the standard illuminants.
inline constexpr dng_xy_coord kStdA_xy{0.4476, 0.4074};
inline constexpr dng_xy_coord kD50_xy{0.3457, 0.3585};
inline constexpr dng_xy_coord kD55_xy{0.3324, 0.3474};
inline constexpr dng_xy_coord kD65_xy{0.3127, 0.3290};
inline constexpr dng_xy_coord kD75_xy{0.2990, 0.3149};

// XYZ with Y = 1 of a chromaticity; x, y of a tristimulus vector (D50 for a
// vector without chromaticity).
dng_vector XYtoXYZ(const dng_xy_coord& xy);
dng_xy_coord XYZtoXY(const dng_vector& xyz);

// The white of the profile connection space and its XYZ.
inline dng_xy_coord PCStoXY() { return kD50_xy; }
inline dng_vector PCStoXYZ() { return XYtoXYZ(PCStoXY()); }

// The Bradford adaptation that takes colours seen under white1 to those seen
// under white2.
dng_matrix MapWhiteMatrix(const dng_xy_coord& white1, const dng_xy_coord& white2);

}  // namespace dng
