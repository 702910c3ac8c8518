// Geometry, colour and format types of the graphics layer, laid out the way
// the drawing code expects them (a 3x2 matrix of six floats in row-vector
// form, rectangles as left/top/right/bottom), and the result codes the layer
// answers with.
#pragma once

#include "platform/system/wintypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace gfx {

using HRESULT = sys::HRESULT;
using sys::E_FAIL;
using sys::E_INVALIDARG;
using sys::E_NOINTERFACE;
using sys::E_NOTIMPL;
using sys::E_OUTOFMEMORY;
using sys::FAILED;
using sys::S_FALSE;
using sys::S_OK;
using sys::SUCCEEDED;

// The getter answer for a buffer that is too small (ERROR_INSUFFICIENT_BUFFER).
inline constexpr HRESULT E_INSUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);
inline constexpr HRESULT D2DERR_RECREATE_TARGET = static_cast<HRESULT>(0x8899000Cu);
inline constexpr HRESULT D2DERR_WRONG_STATE = static_cast<HRESULT>(0x88990001u);
inline constexpr HRESULT D2DERR_NOT_INITIALIZED = static_cast<HRESULT>(0x88990002u);
inline constexpr HRESULT D2DERR_INVALID_GRAPH_CONFIGURATION = static_cast<HRESULT>(0x8899001Eu);
inline constexpr HRESULT D2DERR_EFFECT_IS_NOT_REGISTERED = static_cast<HRESULT>(0x88990028u);
inline constexpr HRESULT D2DERR_INVALID_PROPERTY = static_cast<HRESULT>(0x88990029u);
inline constexpr HRESULT D2DERR_SHADER_COMPILE_FAILED = static_cast<HRESULT>(0x8899001Cu);
inline constexpr HRESULT DXGI_ERROR_NOT_FOUND = static_cast<HRESULT>(0x887A0002u);
inline constexpr HRESULT DXGI_ERROR_UNSUPPORTED = static_cast<HRESULT>(0x887A0004u);

struct Point2F {
    float x = 0, y = 0;
};
struct SizeU {
    uint32_t width = 0, height = 0;
    bool operator==(const SizeU&) const = default;
};
struct SizeF {
    float width = 0, height = 0;
};
struct RectF {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const RectF&) const = default;
};
struct RectL {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const RectL&) const = default;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
};
struct RectU {
    uint32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Stands for "no limit" in rectangle arithmetic (an effect whose output has no
// edge, a flood or turbulence). Far inside int32 so sums cannot overflow.
inline constexpr int32_t kInfiniteExtent = 1 << 28;
inline constexpr RectL kInfiniteRect{-kInfiniteExtent, -kInfiniteExtent, kInfiniteExtent, kInfiniteExtent};

inline RectL Intersect(const RectL& a, const RectL& b) {
    RectL r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
    if (r.Empty()) return RectL{};
    return r;
}
inline RectL Union(const RectL& a, const RectL& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}
inline RectL Inflate(const RectL& r, int32_t dx, int32_t dy) {
    if (r.Empty()) return r;
    auto clampv = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, -kInfiniteExtent, kInfiniteExtent));
    };
    return {clampv(int64_t(r.left) - dx), clampv(int64_t(r.top) - dy), clampv(int64_t(r.right) + dx),
            clampv(int64_t(r.bottom) + dy)};
}
// The smallest whole-pixel rectangle that holds r; edges within 1/1000 of
// a pixel of a whole number (rounding of a rotation) count as on it.
inline RectL OuterPixels(const RectF& r) {
    auto lo = [](float v) {
        return static_cast<int32_t>(std::clamp<double>(std::floor(double(v) + 1e-3), -kInfiniteExtent, kInfiniteExtent));
    };
    auto hi = [](float v) {
        return static_cast<int32_t>(std::clamp<double>(std::ceil(double(v) - 1e-3), -kInfiniteExtent, kInfiniteExtent));
    };
    return {lo(r.left), lo(r.top), hi(r.right), hi(r.bottom)};
}

struct ColorF {
    float r = 0, g = 0, b = 0, a = 1;
    bool operator==(const ColorF&) const = default;
};

// Row-vector 3x2 matrix: [x y 1] * M, so x' = x*_11 + y*_21 + _31 and
// y' = x*_12 + y*_22 + _32. Six floats, 24 bytes, in that member order.
struct Matrix3x2F {
    float _11 = 1, _12 = 0, _21 = 0, _22 = 1, _31 = 0, _32 = 0;

    static Matrix3x2F Identity() { return {}; }
    static Matrix3x2F Translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Matrix3x2F Scale(float sx, float sy, Point2F c = {}) {
        return {sx, 0, 0, sy, c.x - sx * c.x, c.y - sy * c.y};
    }
    // Clockwise in a y-down space, angle in degrees, about the centre.
    static Matrix3x2F Rotation(float degrees, Point2F c = {}) {
        const double rad = degrees * 3.14159265358979323846 / 180.0;
        const float cs = static_cast<float>(std::cos(rad)), sn = static_cast<float>(std::sin(rad));
        return {cs, sn, -sn, cs, c.x - c.x * cs + c.y * sn, c.y - c.x * sn - c.y * cs};
    }
    bool IsIdentity() const { return _11 == 1 && _12 == 0 && _21 == 0 && _22 == 1 && _31 == 0 && _32 == 0; }
    // Only an integral translation: images can be copied without resampling.
    bool IsIntegerTranslation() const {
        return _11 == 1 && _12 == 0 && _21 == 0 && _22 == 1 && _31 == std::floor(_31) && _32 == std::floor(_32);
    }
    float Determinant() const { return _11 * _22 - _12 * _21; }
    bool Invert() {
        const double det = double(_11) * _22 - double(_12) * _21;
        if (det == 0 || !std::isfinite(det)) return false;
        const double i11 = _22 / det, i12 = -_12 / det, i21 = -_21 / det, i22 = _11 / det;
        const double i31 = -(_31 * i11 + _32 * i21), i32 = -(_31 * i12 + _32 * i22);
        *this = {float(i11), float(i12), float(i21), float(i22), float(i31), float(i32)};
        return true;
    }
    Point2F TransformPoint(Point2F p) const { return {p.x * _11 + p.y * _21 + _31, p.x * _12 + p.y * _22 + _32}; }
    // this first, then o.
    Matrix3x2F operator*(const Matrix3x2F& o) const {
        return {_11 * o._11 + _12 * o._21,       _11 * o._12 + _12 * o._22,
                _21 * o._11 + _22 * o._21,       _21 * o._12 + _22 * o._22,
                _31 * o._11 + _32 * o._21 + o._31, _31 * o._12 + _32 * o._22 + o._32};
    }
    RectF TransformBounds(const RectF& r) const {
        const Point2F p[4] = {TransformPoint({r.left, r.top}), TransformPoint({r.right, r.top}),
                              TransformPoint({r.left, r.bottom}), TransformPoint({r.right, r.bottom})};
        RectF o{p[0].x, p[0].y, p[0].x, p[0].y};
        for (const auto& q : p) {
            o.left = std::min(o.left, q.x);
            o.top = std::min(o.top, q.y);
            o.right = std::max(o.right, q.x);
            o.bottom = std::max(o.bottom, q.y);
        }
        return o;
    }
};
static_assert(sizeof(Matrix3x2F) == 24);

// Pixel formats by their DXGI numbers.
enum class DxgiFormat : uint32_t {
    Unknown = 0,
    R32G32B32A32_Float = 2,
    R16G16B16A16_UNorm = 11,
    A8_UNorm = 65,
    B8G8R8A8_UNorm = 87,
};
enum class AlphaMode : uint32_t { Unknown = 0, Premultiplied = 1, Straight = 2, Ignore = 3 };
struct PixelFormat {
    DxgiFormat format = DxgiFormat::Unknown;
    AlphaMode alphaMode = AlphaMode::Unknown;
    bool operator==(const PixelFormat&) const = default;
};
// Bytes per pixel of the formats bitmaps can hold; 0 for any other.
int BytesPerPixel(DxgiFormat f);

enum BitmapOptions : uint32_t {
    BITMAP_OPTIONS_NONE = 0,
    BITMAP_OPTIONS_TARGET = 1,
    BITMAP_OPTIONS_CANNOT_DRAW = 2,
    BITMAP_OPTIONS_CPU_READ = 4,
};

enum class BufferPrecision : uint32_t { Unknown = 0, U8 = 1, U8Srgb = 2, U16 = 3, F16 = 4, F32 = 5 };

enum class InterpolationMode : uint32_t {
    NearestNeighbor = 0,
    Linear = 1,
    Cubic = 2,
    MultiSampleLinear = 3,
    Anisotropic = 4,
    HighQualityCubic = 5,
};

enum class CompositeMode : uint32_t {
    SourceOver = 0,
    DestinationOver = 1,
    SourceIn = 2,
    DestinationIn = 3,
    SourceOut = 4,
    DestinationOut = 5,
    SourceAtop = 6,
    DestinationAtop = 7,
    Xor = 8,
    Plus = 9,
    SourceCopy = 10,
    BoundedSourceCopy = 11,
    MaskInvert = 12,
};

enum class BlendMode : uint32_t {
    Multiply = 0,
    Screen = 1,
    Darken = 2,
    Lighten = 3,
    Dissolve = 4,
    ColorBurn = 5,
    LinearBurn = 6,
    DarkerColor = 7,
    LighterColor = 8,
    ColorDodge = 9,
    LinearDodge = 10,
    Overlay = 11,
    SoftLight = 12,
    HardLight = 13,
    VividLight = 14,
    LinearLight = 15,
    PinLight = 16,
    HardMix = 17,
    Difference = 18,
    Exclusion = 19,
    Hue = 20,
    Saturation = 21,
    Color = 22,
    Luminosity = 23,
    Subtract = 24,
    Division = 25,
};

enum class BorderMode : uint32_t { Soft = 0, Hard = 1 };
enum class ExtendMode : uint32_t { Clamp = 0, Wrap = 1, Mirror = 2 };

// Property value types of effects.
enum class PropertyType : uint32_t {
    Unknown = 0,
    String = 1,
    Bool = 2,
    UInt32 = 3,
    Int32 = 4,
    Float = 5,
    Vector2 = 6,
    Vector3 = 7,
    Vector4 = 8,
    Blob = 9,
    IUnknown = 10,
    Enum = 11,
    Array = 12,
    Clsid = 13,
    Matrix3x2 = 14,
    Matrix4x3 = 15,
    Matrix4x4 = 16,
    Matrix5x4 = 17,
    ColorContext = 18,
};

}  // namespace gfx
