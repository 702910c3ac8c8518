// CTransform: resamples a picture through a 2-D affine matrix (move, scale,
// rotate, skew) into a new bitmap of a given size. Where the OpenCL device is
// a graphics processor a run tries the OpenCL pass first (bicubic, rounded
// half away from zero); otherwise, and when that fails, the processor pass
// runs (nearest, bilinear or bicubic, rounded down). 24-bit pictures are
// turned as they are; other formats without a pass of their own through
// 32 or 64 bits.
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
    bool IsFormatSupported(DIBPixelFormat format, const CFilterParams& params) const override;
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
};

// The passes: 1 when done, 0 on failure (or cancel for the processor passes).
int IP_Transform(const CDIBPtr& dest, const CDIBPtr& source, const CTransformParams& params);
// The processor pass on 24-bit pixels: the colours IP_Transform gives the
// same pixels widened to 32 bits.
int IP_Transform24(const CDIBPtr& dest, const CDIBPtr& source, const CTransformParams& params);
int IP_Transform64(const CDIBPtr& dest, const CDIBPtr& source, const CTransformParams& params);
int IP_TransformGPU(const CDIBPtr& dest, const CDIBPtr& source, const CTransformParams& params);
int IP_TransformGPU_64(const CDIBPtr& dest, const CDIBPtr& source, const CTransformParams& params);

// True when an OpenCL device that can run the transform kernels exists.
bool TransformOpenCLAvailable();
// True when CTransform tries the OpenCL pass first: the device is a graphics
// processor or an accelerator, not a processor (such as PoCL's), and the
// passes are enabled.
bool TransformOpenCLPreferred();
// For tests and benches: lets CTransform try the OpenCL pass first on a
// processor device too (the IP_TransformGPU passes run on any device).
void SetTransformOpenCLOnProcessors(bool allowed);
// For tests and diagnostics: stops (or allows again) the OpenCL passes.
void SetTransformOpenCLEnabled(bool enabled);
// For tests and diagnostics: stops (or allows again) the processor pass's
// vector kernels; the portable code gives the same pixels.
void SetTransformVectorKernelsEnabled(bool enabled);
