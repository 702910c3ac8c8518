#include "platform/dng/dng_matrix.h"

#include <algorithm>
#include <cmath>

namespace dng {

dng_vector::dng_vector(uint32 count) : fCount(std::min(count, kMaxColorPlanes)) {}

void dng_vector::SetIdentity(uint32 count) {
    *this = dng_vector(count);
    for (uint32 i = 0; i < fCount; ++i) fData[i] = 1.0;
}

real64 dng_vector::MinEntry() const {
    if (fCount == 0) return 0;
    real64 m = fData[0];
    for (uint32 i = 1; i < fCount; ++i) m = std::min(m, fData[i]);
    return m;
}

real64 dng_vector::MaxEntry() const {
    if (fCount == 0) return 0;
    real64 m = fData[0];
    for (uint32 i = 1; i < fCount; ++i) m = std::max(m, fData[i]);
    return m;
}

void dng_vector::Scale(real64 factor) {
    for (uint32 i = 0; i < fCount; ++i) fData[i] *= factor;
}

bool dng_vector::IsValid() const {
    for (uint32 i = 0; i < fCount; ++i)
        if (!std::isfinite(fData[i])) return false;
    return true;
}

bool dng_vector::operator==(const dng_vector& other) const {
    if (fCount != other.fCount) return false;
    for (uint32 i = 0; i < fCount; ++i)
        if (fData[i] != other.fData[i]) return false;
    return true;
}

dng_vector dng_vector_3(real64 a0, real64 a1, real64 a2) {
    dng_vector v(3);
    v[0] = a0;
    v[1] = a1;
    v[2] = a2;
    return v;
}

dng_matrix::dng_matrix(uint32 rows, uint32 cols)
    : fRows(std::min(rows, kMaxColorPlanes)), fCols(std::min(cols, kMaxColorPlanes)) {
    if (fRows == 0 || fCols == 0) fRows = fCols = 0;
}

void dng_matrix::SetIdentity(uint32 count) {
    *this = dng_matrix(count, count);
    for (uint32 i = 0; i < fRows; ++i) fData[i][i] = 1.0;
}

real64 dng_matrix::MaxEntry() const {
    if (IsEmpty()) return 0;
    real64 m = fData[0][0];
    for (uint32 r = 0; r < fRows; ++r)
        for (uint32 c = 0; c < fCols; ++c) m = std::max(m, fData[r][c]);
    return m;
}

void dng_matrix::Scale(real64 factor) {
    for (uint32 r = 0; r < fRows; ++r)
        for (uint32 c = 0; c < fCols; ++c) fData[r][c] *= factor;
}

bool dng_matrix::IsValid() const {
    if (IsEmpty()) return false;
    for (uint32 r = 0; r < fRows; ++r)
        for (uint32 c = 0; c < fCols; ++c)
            if (!std::isfinite(fData[r][c])) return false;
    return true;
}

bool dng_matrix::NotEmptyRows() const {
    for (uint32 r = 0; r < fRows; ++r)
        for (uint32 c = 0; c < fCols; ++c)
            if (fData[r][c] != 0) return true;
    return false;
}

bool dng_matrix::operator==(const dng_matrix& other) const {
    if (fRows != other.fRows || fCols != other.fCols) return false;
    for (uint32 r = 0; r < fRows; ++r)
        for (uint32 c = 0; c < fCols; ++c)
            if (fData[r][c] != other.fData[r][c]) return false;
    return true;
}

dng_matrix dng_matrix_3by3(real64 a00, real64 a01, real64 a02, real64 a10, real64 a11, real64 a12, real64 a20,
                           real64 a21, real64 a22) {
    dng_matrix m(3, 3);
    m[0][0] = a00, m[0][1] = a01, m[0][2] = a02;
    m[1][0] = a10, m[1][1] = a11, m[1][2] = a12;
    m[2][0] = a20, m[2][1] = a21, m[2][2] = a22;
    return m;
}

dng_matrix AsDiagonal(const dng_vector& v) {
    dng_matrix m(v.Count(), v.Count());
    for (uint32 i = 0; i < v.Count(); ++i) m[i][i] = v[i];
    return m;
}

dng_matrix operator*(const dng_matrix& a, const dng_matrix& b) {
    if (a.IsEmpty() || a.Cols() != b.Rows()) return dng_matrix();
    dng_matrix m(a.Rows(), b.Cols());
    for (uint32 r = 0; r < a.Rows(); ++r)
        for (uint32 c = 0; c < b.Cols(); ++c) {
            real64 s = 0;
            for (uint32 k = 0; k < a.Cols(); ++k) s += a[r][k] * b[k][c];
            m[r][c] = s;
        }
    return m;
}

dng_vector operator*(const dng_matrix& m, const dng_vector& v) {
    if (m.IsEmpty() || m.Cols() != v.Count()) return dng_vector();
    dng_vector out(m.Rows());
    for (uint32 r = 0; r < m.Rows(); ++r) {
        real64 s = 0;
        for (uint32 k = 0; k < m.Cols(); ++k) s += m[r][k] * v[k];
        out[r] = s;
    }
    return out;
}

dng_matrix operator*(real64 s, const dng_matrix& m) {
    dng_matrix out = m;
    out.Scale(s);
    return out;
}

dng_matrix operator+(const dng_matrix& a, const dng_matrix& b) {
    if (a.Rows() != b.Rows() || a.Cols() != b.Cols()) return dng_matrix();
    dng_matrix m(a.Rows(), a.Cols());
    for (uint32 r = 0; r < a.Rows(); ++r)
        for (uint32 c = 0; c < a.Cols(); ++c) m[r][c] = a[r][c] + b[r][c];
    return m;
}

dng_matrix Transpose(const dng_matrix& m) {
    dng_matrix t(m.Cols(), m.Rows());
    for (uint32 r = 0; r < m.Rows(); ++r)
        for (uint32 c = 0; c < m.Cols(); ++c) t[c][r] = m[r][c];
    return t;
}

namespace {

// Gauss-Jordan with partial pivoting.
dng_matrix InvertSquare(const dng_matrix& m) {
    const uint32 n = m.Rows();
    real64 a[kMaxColorPlanes][2 * kMaxColorPlanes] = {};
    for (uint32 r = 0; r < n; ++r) {
        for (uint32 c = 0; c < n; ++c) a[r][c] = m[r][c];
        a[r][n + r] = 1.0;
    }
    for (uint32 col = 0; col < n; ++col) {
        uint32 pivot = col;
        for (uint32 r = col + 1; r < n; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (!(std::fabs(a[pivot][col]) > 1e-300)) return dng_matrix();
        if (pivot != col)
            for (uint32 c = 0; c < 2 * n; ++c) std::swap(a[pivot][c], a[col][c]);
        const real64 d = a[col][col];
        for (uint32 c = 0; c < 2 * n; ++c) a[col][c] /= d;
        for (uint32 r = 0; r < n; ++r) {
            if (r == col || a[r][col] == 0) continue;
            const real64 f = a[r][col];
            for (uint32 c = 0; c < 2 * n; ++c) a[r][c] -= f * a[col][c];
        }
    }
    dng_matrix out(n, n);
    for (uint32 r = 0; r < n; ++r)
        for (uint32 c = 0; c < n; ++c) out[r][c] = a[r][n + c];
    return out.IsValid() ? out : dng_matrix();
}

}  // namespace

dng_matrix Invert(const dng_matrix& m) {
    if (m.IsEmpty()) return dng_matrix();
    if (m.Rows() == m.Cols()) return InvertSquare(m);
    if (m.Rows() < m.Cols()) return dng_matrix();
    const dng_matrix t = Transpose(m);
    const dng_matrix inner = InvertSquare(t * m);
    if (inner.IsEmpty()) return dng_matrix();
    return inner * t;
}

dng_vector XYtoXYZ(const dng_xy_coord& xy) {
    const real64 x = std::clamp(xy.x, 0.000001, 0.999999);
    real64 y = std::clamp(xy.y, 0.000001, 0.999999);
    if (x + y > 0.999999) y = 0.999999 - x;
    return dng_vector_3(x / y, 1.0, (1.0 - x - y) / y);
}

dng_xy_coord XYZtoXY(const dng_vector& xyz) {
    if (xyz.Count() < 3) return PCStoXY();
    const real64 total = xyz[0] + xyz[1] + xyz[2];
    if (!(total > 0)) return PCStoXY();
    return {xyz[0] / total, xyz[1] / total};
}

dng_matrix MapWhiteMatrix(const dng_xy_coord& white1, const dng_xy_coord& white2) {
    // The Bradford cone response and its inverse.
    const dng_matrix bradford = dng_matrix_3by3(0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685,
                                                1.0296);
    const dng_vector w1 = bradford * XYtoXYZ(white1);
    const dng_vector w2 = bradford * XYtoXYZ(white2);
    dng_vector ratio(3);
    for (uint32 i = 0; i < 3; ++i) ratio[i] = w1[i] > 0 ? std::clamp(w2[i] / w1[i], 0.1, 10.0) : 10.0;
    return Invert(bradford) * AsDiagonal(ratio) * bradford;
}

}  // namespace dng
