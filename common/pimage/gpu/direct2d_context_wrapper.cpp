#include "common/pimage/gpu/direct2d_context_wrapper.h"

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/gpu/dib_alpha.h"
#include "common/pimage/gpu/effect_kernels.h"
#include "platform/system/eventlog.h"

#include <algorithm>

#include <atomic>
#include <cstring>

namespace pgpu {

using namespace gfx;

DxgiFormat DIBFormatToDXGIFormat(uint32_t code) {
    switch (code) {
        case kDIBFormatRGBA32: return DxgiFormat::B8G8R8A8_UNorm;
        case kDIBFormatGrey8: return DxgiFormat::A8_UNorm;
        case kDIBFormatRGBA64: return DxgiFormat::R16G16B16A16_UNorm;
        default: return DxgiFormat::Unknown;
    }
}

bool IsD2DUploadableFormat(uint32_t code) { return DIBFormatToDXGIFormat(code) != DxgiFormat::Unknown; }

namespace {

// Keeps a freshly made bitmap in the reuse pool, marked as taken by the
// caller that asked for it.
template <class Pool>
void AddInUse(Pool& pool, SizeU size, const BitmapPtr& bitmap) {
    auto r = std::make_shared<CDirect2DReusableBitmap>();
    r->bitmap = bitmap;
    r->inUse = 1;
    pool.emplace(size, std::move(r));
}

}  // namespace

CDirect2DContextWrapper::CDirect2DContextWrapper(FactoryPtr factory, DeviceContextPtr context)
    : m_context(std::move(context)), m_factory(std::move(factory)) {}

CDirect2DContextWrapper::~CDirect2DContextWrapper() {
    std::lock_guard lock(m_mutex);
    m_pool.clear();
    m_returned.clear();
}

void CDirect2DContextWrapper::BeginDraw() {
    if (m_context) m_context->BeginDraw();
}

void CDirect2DContextWrapper::Recycle() {
    std::lock_guard lock(m_mutex);
    for (const auto& r : m_returned) r->inUse = 0;
    m_returned.clear();
}

HRESULT CDirect2DContextWrapper::EndDraw(uint64_t*, uint64_t*) {
    const HRESULT hr = m_context ? m_context->EndDraw() : E_FAIL;
    if (FAILED(hr)) CheckD2DResult(hr, __FILE__, __LINE__, "CDirect2DContextWrapper::EndDraw");
    Recycle();
    return hr;
}

HRESULT CDirect2DContextWrapper::Flush(uint64_t*, uint64_t*) {
    const HRESULT hr = m_context ? m_context->Flush() : E_FAIL;
    Recycle();
    return hr;
}

BitmapPtr CDirect2DContextWrapper::GetBlankD2DBitmap(SizeU size, DxgiFormat format, uint32_t options, bool reusable) {
    if (!m_context) return nullptr;
    if (format == DxgiFormat::R16G16B16A16_UNorm && !m_context->IsBufferPrecisionSupported(BufferPrecision::U16))
        format = DxgiFormat::B8G8R8A8_UNorm;
    std::lock_guard lock(m_mutex);
    if (reusable) {
        auto [b, e] = m_pool.equal_range(size);
        for (auto it = b; it != e; ++it) {
            auto& r = *it->second;
            if (!r.inUse && r.bitmap->GetPixelFormat().format == format && r.bitmap->GetOptions() == options) {
                r.inUse = 1;
                return r.bitmap;
            }
        }
    }
    BitmapProperties props;
    props.pixelFormat = {format, AlphaMode::Premultiplied};
    props.options = options;
    HRESULT hr = S_OK;
    BitmapPtr bmp = m_context->CreateBitmap(size, nullptr, 0, props, &hr);
    if (!bmp) {
        CheckD2DResult(FAILED(hr) ? hr : E_FAIL, __FILE__, __LINE__, "CDirect2DContextWrapper::GetBlankD2DBitmap");
        return nullptr;
    }
    if (reusable) AddInUse(m_pool, size, bmp);
    return bmp;
}

BitmapPtr CDirect2DContextWrapper::GetD2DBitmapFromDIB(const DIBPixels& dib, bool reusable) {
    if (!m_context || !dib.bits || !dib.width || !dib.height) return nullptr;
    const DxgiFormat format = DIBFormatToDXGIFormat(dib.formatCode);
    if (format == DxgiFormat::Unknown) return nullptr;
    const uint64_t rowBytes = uint64_t(dib.width) * uint64_t(BytesPerPixel(format));
    if (dib.stride < 0 || uint64_t(dib.stride) < rowBytes || dib.stride > 0xFFFFFFFFll) return nullptr;
    const SizeU size{dib.width, dib.height};
    std::lock_guard lock(m_mutex);
    if (reusable) {
        auto [b, e] = m_pool.equal_range(size);
        for (auto it = b; it != e; ++it) {
            auto& r = *it->second;
            if (r.inUse || r.bitmap->GetPixelFormat().format != format || r.bitmap->GetOptions() != BITMAP_OPTIONS_NONE)
                continue;
            const RectU all{0, 0, dib.width, dib.height};
            if (FAILED(r.bitmap->CopyFromMemory(&all, dib.bits, uint32_t(dib.stride)))) return nullptr;
            r.inUse = 1;
            return r.bitmap;
        }
    }
    BitmapProperties props;
    props.pixelFormat = {format, AlphaMode::Premultiplied};
    HRESULT hr = S_OK;
    BitmapPtr bmp = m_context->CreateBitmap(size, dib.bits, uint32_t(dib.stride), props, &hr);
    if (!bmp && hr == E_OUTOFMEMORY) {
        sys::DebugOutString(
            "   *** CreateBitmap failed! Not enough VRAM available!  About to try freeing up some memory ***\n");
        for (auto it = m_pool.begin(); it != m_pool.end();) {
            if (!it->second->inUse) {
                m_returned.erase(it->second);
                it = m_pool.erase(it);
                sys::DebugOutString("   *** Deleted an unused GPU bitmap ***\n");
            } else {
                ++it;
            }
        }
        bmp = m_context->CreateBitmap(size, dib.bits, uint32_t(dib.stride), props, &hr);
    }
    if (!bmp) {
        CheckD2DResult(FAILED(hr) ? hr : E_FAIL, __FILE__, __LINE__, "CDirect2DContextWrapper::GetD2DBitmapFromDIB");
        return nullptr;
    }
    if (reusable) AddInUse(m_pool, size, bmp);
    return bmp;
}

namespace {

// Switches the DIB factory's striping off for its lifetime, so conversions
// give contiguous bitmaps, and puts the earlier setting back.
class StripingOff {
public:
    StripingOff() : m_factory(GetDIBFactory()) {
        if (m_factory) {
            m_saved = m_factory->m_stripsAllowed;
            m_factory->m_stripsAllowed = 0;
        }
    }
    ~StripingOff() {
        if (m_factory) m_factory->m_stripsAllowed = m_saved;
    }
    StripingOff(const StripingOff&) = delete;
    StripingOff& operator=(const StripingOff&) = delete;

private:
    std::shared_ptr<CDIBFactory> m_factory;
    std::int32_t m_saved = 0;
};

}  // namespace

BitmapPtr CDirect2DContextWrapper::GetD2DBitmapFromDIB(const CDIBPtr& source, bool reusable, bool grey16AsMask,
                                                       bool premultiply) {
    if (source.IsEmpty() || !m_context) return nullptr;
    CDIBPtr dib = source;
    if (premultiply && dib->HasAlpha() && !AllAlphaAtMax(dib)) {
        dib = PremultipliedDIB(dib);
        if (dib.IsEmpty()) return nullptr;
    }
    StripingOff noStrips;
    const DIBPixelFormat from = dib->GetPixelFormat();
    DIBPixelFormat target;
    if (m_context->IsBufferPrecisionSupported(BufferPrecision::U16)) {
        static const DIBPixelFormat kWith16[] = {kDIB_BGRA32, kDIB_Gray8, kDIB_RGBA64};
        target = grey16AsMask && from == kDIB_Gray16 ? kDIB_Gray8 : FindBestPixelFormat(from, kWith16, 3);
    } else {
        static const DIBPixelFormat kWithout16[] = {kDIB_BGRA32, kDIB_Gray8};
        target = FindBestPixelFormat(from, kWithout16, 2);
    }
    dib = ConvertDIBToFormat(dib, target);
    if (dib.IsEmpty() || !IsD2DUploadableFormat(dib->GetPixelFormat())) return nullptr;
    if (dib->IsStriped()) {
        dib = MakeContiguousDIB(dib);
        if (dib.IsEmpty() || dib->IsStriped()) return nullptr;
    }
    if (!dib->GetBits() || dib->GetStride() <= 0) return nullptr;
    const DIBPixels pixels{dib->GetPixelFormat(), uint32_t(dib->GetWidth()), uint32_t(dib->GetHeight()),
                           dib->GetStride(), dib->GetBits()};
    return GetD2DBitmapFromDIB(pixels, reusable);
}

CDIBPtr CDirect2DContextWrapper::GetDIBFromD2DBitmap(const BitmapPtr& bitmap, bool unpremultiply) {
    ReadBackDIB raw;
    if (!GetDIBFromD2DBitmap(bitmap, false, &raw)) return {};
    auto factory = GetDIBFactory();
    if (!factory) return {};
    CDIBPtr dib = raw.bitCount == 8 ? factory->GetGrayDIB(int(raw.width), int(raw.height))
                                    : factory->GetDIB(int(raw.width), int(raw.height), int(raw.bitCount));
    if (dib.IsEmpty()) return {};
    const size_t rowBytes = size_t(raw.width) * raw.bitCount / 8;
    for (uint32_t y = 0; y < raw.height; ++y) {
        uint8_t* d = dib->GetScanLine(int(y));
        if (!d) return {};
        std::memcpy(d, raw.bits.data() + size_t(y) * size_t(raw.stride), rowBytes);
    }
    if (unpremultiply && dib->HasAlpha()) dib = UnpremultipliedDIB(dib);
    return dib;
}

void CDirect2DContextWrapper::ReturnD2DBitmap(BitmapPtr& bitmap) {
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [size, r] : m_pool)
            if (r->bitmap == bitmap) {
                m_returned.insert(r);
                break;
            }
    }
    bitmap.reset();
}

bool CDirect2DContextWrapper::GetDIBFromD2DBitmap(const BitmapPtr& bitmap, bool unpremultiply, ReadBackDIB* out) {
    if (!bitmap || !m_context || !out) return false;
    const SizeF sz = bitmap->GetSize();
    const uint32_t w = uint32_t(sz.width), h = uint32_t(sz.height);
    const DxgiFormat f = bitmap->GetPixelFormat().format;
    uint32_t bpp;
    switch (f) {
        case DxgiFormat::B8G8R8A8_UNorm:
        case DxgiFormat::R32G32B32A32_Float: bpp = 32; break;
        case DxgiFormat::R16G16B16A16_UNorm: bpp = 64; break;
        case DxgiFormat::A8_UNorm: bpp = 8; break;
        default: return false;
    }
    ReadBackDIB dib;
    dib.bitCount = bpp;
    dib.width = w;
    dib.height = h;
    const int64_t raw = int64_t(w) * bpp / 8;
    dib.stride = bpp == 32 ? (raw + 15) & ~int64_t(15) : (raw + 3) & ~int64_t(3);
    dib.bits.assign(size_t(dib.stride) * h, 0);
    const ImageView src = bitmap->View();
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* s = src.Row(y);
        uint8_t* d = dib.bits.data() + size_t(y) * size_t(dib.stride);
        if (f == DxgiFormat::R32G32B32A32_Float) {
            // Each float times 255, truncated, no rounding or limiting.
            const float* p = reinterpret_cast<const float*>(s);
            for (uint32_t x = 0; x < w; ++x, p += 4) {
                d[x * 4 + 0] = uint8_t(int(p[2] * 255.0f));
                d[x * 4 + 1] = uint8_t(int(p[1] * 255.0f));
                d[x * 4 + 2] = uint8_t(int(p[0] * 255.0f));
                d[x * 4 + 3] = uint8_t(int(p[3] * 255.0f));
            }
        } else {
            std::memcpy(d, s, size_t(raw));
        }
    }
    if (unpremultiply && (bpp == 32 || bpp == 64)) {
        for (uint32_t y = 0; y < h; ++y) {
            uint8_t* row = dib.bits.data() + size_t(y) * size_t(dib.stride);
            for (uint32_t x = 0; x < w; ++x) {
                if (bpp == 32) {
                    uint8_t* p = row + x * 4;
                    const unsigned a = p[3];
                    for (int c = 0; c < 3; ++c) p[c] = a ? uint8_t(std::min(255u, p[c] * 255u / a)) : 0;
                } else {
                    uint16_t* p = reinterpret_cast<uint16_t*>(row) + x * 4;
                    const uint64_t a = p[3];
                    for (int c = 0; c < 3; ++c)
                        p[c] = a ? uint16_t(std::min<uint64_t>(uint64_t(p[c]) * 65535u / a, 65535u)) : 0;
                }
            }
        }
    }
    *out = std::move(dib);
    return true;
}

size_t CDirect2DContextWrapper::PoolSize() const {
    std::lock_guard lock(m_mutex);
    return m_pool.size();
}

size_t CDirect2DContextWrapper::ReturnedCount() const {
    std::lock_guard lock(m_mutex);
    return m_returned.size();
}

// ---- the manager --------------------------------------------------------------

namespace {
std::mutex g_manager_mutex;
std::shared_ptr<CDirect2DManager> g_manager;
std::atomic<bool> g_hardware16{true};
}  // namespace

void SetHardware16BitSupport(bool on) { g_hardware16 = on; }

Direct2DContextPtr CDirect2DManager::CreateDirect2DDeviceContext(bool useWarp) {
    return CreateDirect2DDeviceContextFromFactory(Factory::Create(), useWarp);
}

Direct2DContextPtr CDirect2DManager::CreateDirect2DDeviceContextFromFactory(FactoryPtr factory, bool useWarp) {
    if (!factory) {
        CheckD2DResult(E_INVALIDARG, __FILE__, __LINE__, "CDirect2DManager::CreateDirect2DDeviceContextFromFactory");
        return nullptr;
    }
    factory->SetSupports16Bit(useWarp || g_hardware16.load());
    auto context = std::make_shared<DeviceContext>(factory);
    return std::make_shared<CDirect2DContextWrapper>(factory, context);
}

bool InitDirect2DManager() {
    RegisterEffectKernels();
    std::lock_guard lock(g_manager_mutex);
    if (!g_manager) g_manager = std::make_shared<CDirect2DManager>();
    return true;
}

bool ShutdownDirect2DManager() {
    std::lock_guard lock(g_manager_mutex);
    g_manager.reset();
    return true;
}

std::shared_ptr<CDirect2DManager> GetDirect2DManager() {
    std::lock_guard lock(g_manager_mutex);
    return g_manager;
}

bool GetOffscreenD2DContext(Direct2DContextPtr& wrapper, DeviceContextPtr& context, bool need16Bit) {
    auto manager = GetDirect2DManager();
    wrapper = manager ? manager->CreateDirect2DDeviceContext(false) : nullptr;
    if (!wrapper) return false;
    context = wrapper->GetDeviceContext();
    if (!context) return false;
    if (need16Bit && !context->IsBufferPrecisionSupported(BufferPrecision::U16)) {
        wrapper = manager->CreateDirect2DDeviceContext(true);
        context = wrapper ? wrapper->GetDeviceContext() : nullptr;
        return context != nullptr;
    }
    return true;
}

uint32_t GetOffscreenMaxBitmapSize() {
    Direct2DContextPtr wrapper;
    DeviceContextPtr context;
    if (!GetOffscreenD2DContext(wrapper, context, true)) return 0;
    return context->GetMaximumBitmapSize();
}

}  // namespace pgpu
