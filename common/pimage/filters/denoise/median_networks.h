// Branch-free medians of three and five values (min / max networks), shared
// by the noise-removal filters.
#pragma once

#include <algorithm>

template <class T>
inline T Median3(T a, T b, T c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The median of five: the larger of the two pair minima and the smaller of
// the two pair maxima bracket it, with e the third candidate.
template <class T>
inline T Median5(T a, T b, T c, T d, T e) {
    const T lo = std::max(std::min(a, b), std::min(c, d));
    const T hi = std::min(std::max(a, b), std::max(c, d));
    return Median3(lo, hi, e);
}
