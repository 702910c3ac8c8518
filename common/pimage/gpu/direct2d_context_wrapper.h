// One device context with its factory and a pool of reusable bitmaps keyed by
// pixel size, so a view that redraws the same size reuses its memory. Pooled
// bitmaps handed back are free again only after the next EndDraw or Flush.
//
// Uploads take a CDIB (premultiplied, converted to an uploadable format and
// made contiguous on the way) or raw pixels already in such a format
// (DIBPixels); read-back gives a CDIB, or the raw rows (ReadBackDIB).
#pragma once

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/gpu/direct2d_utils.h"

#include <mutex>
#include <set>
#include <unordered_map>

namespace pgpu {

using ID2D1Bitmap1 = gfx::Bitmap;
using ID2D1DeviceContext = gfx::DeviceContext;
using D2D1_SIZE_U = gfx::SizeU;

// DIB pixel-format codes.
inline constexpr uint32_t kDIBFormatRGB24 = 0x28;
inline constexpr uint32_t kDIBFormatRGBA32 = 0x128;
inline constexpr uint32_t kDIBFormatRGBA64 = 0x30;
inline constexpr uint32_t kDIBFormatGrey8 = 0x48;
inline constexpr uint32_t kDIBFormatGrey16 = 0x50;

gfx::DxgiFormat DIBFormatToDXGIFormat(uint32_t code);
bool IsD2DUploadableFormat(uint32_t code);

// Contiguous DIB pixels: memory row 0 first, `stride` bytes apart.
struct DIBPixels {
    uint32_t formatCode = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int64_t stride = 0;
    const uint8_t* bits = nullptr;
};

// A DIB made by read-back: bits per pixel 32 (BGRA), 64 (RGBA 16-bit) or 8.
struct ReadBackDIB {
    uint32_t bitCount = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int64_t stride = 0;  // rounded up to 4 bytes (16 for 32 bits a pixel)
    std::vector<uint8_t> bits;
};

class CDirect2DReusableBitmap {
public:
    virtual ~CDirect2DReusableBitmap() = default;
    gfx::BitmapPtr bitmap;
    int inUse = 0;
};

struct SizeUHash {
    size_t operator()(const gfx::SizeU& s) const noexcept { return (size_t(s.width) << 32) ^ s.height; }
};

class CDirect2DContextWrapper {
public:
    CDirect2DContextWrapper(gfx::FactoryPtr factory, gfx::DeviceContextPtr context);
    ~CDirect2DContextWrapper();

    gfx::DeviceContextPtr GetDeviceContext() const { return m_context; }
    gfx::FactoryPtr GetFactory() const { return m_factory; }

    void BeginDraw();
    gfx::HRESULT EndDraw(uint64_t* tag1 = nullptr, uint64_t* tag2 = nullptr);
    gfx::HRESULT Flush(uint64_t* tag1 = nullptr, uint64_t* tag2 = nullptr);

    gfx::BitmapPtr GetBlankD2DBitmap(gfx::SizeU size, gfx::DxgiFormat format, uint32_t options, bool reusable);
    // Uploads a DIB: premultiplied first when asked and its alpha is not all
    // at the maximum, converted to the nearest uploadable format (a 16-bit
    // grey DIB to 8-bit grey, an alpha-only bitmap, with grey16AsMask; 16-bit
    // RGBA only where the context has 16-bit buffers) and made contiguous.
    // Memory row 0 becomes bitmap row 0. Null on failure.
    gfx::BitmapPtr GetD2DBitmapFromDIB(const CDIBPtr& dib, bool reusable, bool grey16AsMask, bool premultiply);
    // Reads a bitmap back into a new DIB (32 bpp for 8-bit BGRA and float
    // bitmaps, 64 for 16-bit RGBA, 8-bit grey for alpha-only); empty on failure.
    CDIBPtr GetDIBFromD2DBitmap(const gfx::BitmapPtr& bitmap, bool unpremultiply);

    // Uploads DIB pixels of an uploadable format (0x128, 0x48, 0x30); the
    // caller has premultiplied and converted them. Null on failure.
    gfx::BitmapPtr GetD2DBitmapFromDIB(const DIBPixels& dib, bool reusable);
    // Hands a pooled bitmap back and empties the caller's slot.
    void ReturnD2DBitmap(gfx::BitmapPtr& bitmap);
    // Reads a bitmap back; false (out untouched) on failure.
    bool GetDIBFromD2DBitmap(const gfx::BitmapPtr& bitmap, bool unpremultiply, ReadBackDIB* out);

    // For tests and diagnostics.
    size_t PoolSize() const;
    size_t ReturnedCount() const;

private:
    void Recycle();

    mutable std::mutex m_mutex;
    gfx::DeviceContextPtr m_context;
    gfx::FactoryPtr m_factory;
    std::unordered_multimap<gfx::SizeU, std::shared_ptr<CDirect2DReusableBitmap>, SizeUHash> m_pool;
    std::set<std::shared_ptr<CDirect2DReusableBitmap>> m_returned;
};
using Direct2DContextPtr = std::shared_ptr<CDirect2DContextWrapper>;

// ---- the manager: makes contexts ----
class CDirect2DManager {
public:
    // useWarp: the software rasterizer, which always has 16-bit buffers.
    Direct2DContextPtr CreateDirect2DDeviceContext(bool useWarp);
    Direct2DContextPtr CreateDirect2DDeviceContextFromFactory(gfx::FactoryPtr factory, bool useWarp);
};

// Starts the process-wide manager (and registers the program's effect
// kernels with the graphics layer); true, also when it runs already.
bool InitDirect2DManager();
bool ShutdownDirect2DManager();
std::shared_ptr<CDirect2DManager> GetDirect2DManager();

// A context for off-screen work; with need16Bit, a context without 16-bit
// buffers is replaced by a software one. False when none could be made.
bool GetOffscreenD2DContext(Direct2DContextPtr& wrapper, gfx::DeviceContextPtr& context, bool need16Bit);
uint32_t GetOffscreenMaxBitmapSize();

// Whether hardware contexts offer 16-bit-per-channel buffers (they do unless
// turned off, which tests use to reach the software fallback).
void SetHardware16BitSupport(bool on);

}  // namespace pgpu
