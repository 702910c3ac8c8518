// CTransform: resamples a picture through a 2-D affine matrix (move, scale,
// rotate, skew) into a new bitmap of a given size. A run tries the OpenCL
// pass first (bicubic, rounded half away from zero) and falls back to the
// processor pass (nearest, bilinear or bicubic, rounded down).
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

struct TransformMatrix {
    float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    bool IsIdentity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0; }
    // The inverse; false (and `out` untouched) when the matrix is singular.
    bool Invert(TransformMatrix& out) const;
};

class CTransformParams : public CFilterParamsT<CTransformParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    std::uint32_t Color = 0;  // 0x00BBGGRR fill colour
    int UseTransparentBg = 1;
    TransformMatrix Matrix;   // source -> result: (x m11 + y m21 + dx, x m12 + y m22 + dy)
    int quality = 1;          // processor pass: 0 nearest, 1 bilinear, more bicubic
    sys::SIZE OutputSize{0, 0};
    int RevertToNearestNeighborInterpolationIfAlphaIsZero = 0;
};

class CTransform : public CImageFilter {
public:
    static constexpr int kNameStringId = 8157;

    CTransform();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
};

// The passes: 1 when done, 0 on failure (or cancel for the processor passes).
int IP_Transform(const CDIBPtr& dest, const CDIBPtr& source, const CTransformParams& params);
int IP_Transform64(const CDIBPtr& dest, const CDIBPtr& source, const CTransformParams& params);
int IP_TransformGPU(const CDIBPtr& dest, const CDIBPtr& source, const CTransformParams& params);
int IP_TransformGPU_64(const CDIBPtr& dest, const CDIBPtr& source, const CTransformParams& params);

// True when an OpenCL device that can run the transform kernels exists.
bool TransformOpenCLAvailable();
// For tests and diagnostics: stops (or allows again) the OpenCL passes.
void SetTransformOpenCLEnabled(bool enabled);
// For tests and diagnostics: stops (or allows again) the processor pass's
// vector kernels; the portable code gives the same pixels.
void SetTransformVectorKernelsEnabled(bool enabled);
