#include "common/pimage/gpu/direct2d_utils.h"

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/gpu/dib_alpha.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/gpu/resource_bitmap.h"
#include "platform/system/dynlib.h"
#include "platform/system/eventlog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpu {

using namespace gfx;

int PreferDiscreteGPU = 1;

namespace {
std::mutex g_hooks;
FatalGPUErrorPresenter g_presenter;
std::function<std::vector<AdapterDesc>()> g_adapters;
}  // namespace

void LogD2DError(HRESULT hr, const char* file, int line, const char* function) {
    sys::DebugOut("   *** D2D ERROR *** 0x%X occurred in %s at line %d in function %s\n", static_cast<unsigned>(hr),
                  file ? file : "", line, function ? function : "");
}

void SetFatalGPUErrorPresenter(FatalGPUErrorPresenter presenter) {
    std::lock_guard lock(g_hooks);
    g_presenter = std::move(presenter);
}

void ExitOnFatalGPUError() {
    FatalGPUErrorPresenter p;
    {
        std::lock_guard lock(g_hooks);
        p = g_presenter;
    }
    if (p) p();
    else std::fputs("A fatal graphics error occurred; the program will close.\n", stderr);
    std::fflush(nullptr);
    std::_Exit(0);
}

bool LoadEffectFromFile(const std::filesystem::path& path, std::vector<uint8_t>& data) {
    data.clear();
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {  // a folder can't be opened as a file
        ::close(fd);
        return false;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        sys::DebugOutString("    GetFileSize() FAILED in LoadEffectFromFile()\n");
        ::close(fd);
        return false;
    }
    std::vector<uint8_t> buf(size_t(st.st_size));
    size_t done = 0;
    while (done < buf.size()) {
        const ssize_t n = ::read(fd, buf.data() + done, buf.size() - done);
        if (n <= 0) {
            sys::DebugOutString("    ReadFile FAILED in LoadEffectFromFile()\n");
            ::close(fd);
            return false;
        }
        done += size_t(n);
    }
    ::close(fd);
    data.swap(buf);
    return true;
}

std::filesystem::path CustomEffectsFolder() {
    if (const char* env = std::getenv("TOLVEX_D2D_CUSTOM_EFFECTS"); env && *env) return env;
    return sys::GetModuleFileName(nullptr).parent_path() / "D2DCustomEffects";
}

HRESULT LoadPixelShaderFromCustomEffectsFolder(EffectContext* context, const GUID& shaderId, const char* fileName) {
    std::vector<uint8_t> data;
    if (!LoadEffectFromFile(CustomEffectsFolder() / (fileName ? fileName : ""), data)) return E_FAIL;
    const HRESULT hr = context ? context->LoadPixelShader(shaderId, data.data(), uint32_t(data.size())) : E_INVALIDARG;
    CheckD2DResult(hr, __FILE__, __LINE__, "LoadPixelShaderFromCustomEffectsFolder");
    return hr;
}

namespace {

HRESULT CreateOrUpdate(EffectContext* context, uint32_t width, uint32_t height, BufferPrecision precision,
                       uint32_t channels, const uint8_t* data, uint32_t stride, uint32_t size,
                       ResourceTexture** texture, const char* function) {
    if (!context || !texture || !data) return E_INVALIDARG;
    HRESULT hr;
    if (*texture) {
        const UINT32 lo[2] = {0, 0}, hi[2] = {width, height}, strides[1] = {stride};
        hr = (*texture)->Update(lo, hi, strides, 2, data, size);
    } else {
        ResourceTextureProperties props;
        props.extents[0] = width;
        props.extents[1] = height;
        props.dimensions = 2;
        props.precision = precision;
        props.channelDepth = channels;
        const UINT32 strides[1] = {stride};
        hr = context->CreateResourceTexture(nullptr, props, data, strides, size, texture);
    }
    if (FAILED(hr)) {
        CheckD2DResult(hr, __FILE__, __LINE__, function);
        return hr;
    }
    return 0;
}

}  // namespace

HRESULT CreateOrUpdateResourceTextureLUT2D1(EffectContext* context, uint32_t width, uint32_t height,
                                            const std::function<float(float, float)>& function,
                                            ResourceTexture** texture) {
    if (!function || width == 0 || height == 0) return E_INVALIDARG;
    std::vector<float> values(size_t(width) * height);
    // A single row or column samples at 0 (not 0 / 0).
    const float dx = width > 1 ? float(width - 1) : 1.0f, dy = height > 1 ? float(height - 1) : 1.0f;
    for (uint32_t i = 0; i < height; ++i)
        for (uint32_t j = 0; j < width; ++j) values[size_t(i) * width + j] = function(float(j) / dx, float(i) / dy);
    return CreateOrUpdate(context, width, height, BufferPrecision::F32, 1,
                          reinterpret_cast<const uint8_t*>(values.data()), width * 4, width * height * 4, texture,
                          "CreateOrUpdateResourceTextureLUT2D1");
}

HRESULT CreateOrUpdateResourceTextureLUT2D4(EffectContext* context, int width, int height, const uint8_t* data,
                                            ResourceTexture** texture) {
    if (width <= 0 || height <= 0) return E_INVALIDARG;
    return CreateOrUpdate(context, uint32_t(width), uint32_t(height), BufferPrecision::U8, 4, data,
                          uint32_t(width) * 4, uint32_t(width) * 4 * uint32_t(height), texture,
                          "CreateOrUpdateResourceTextureLUT2D4");
}

HRESULT CreateOrUpdateResourceTextureLUT2D4(EffectContext* context, int width, int height, const float* data,
                                            ResourceTexture** texture) {
    if (width <= 0 || height <= 0) return E_INVALIDARG;
    return CreateOrUpdate(context, uint32_t(width), uint32_t(height), BufferPrecision::F32, 4,
                          reinterpret_cast<const uint8_t*>(data), uint32_t(width) * 16,
                          uint32_t(width) * 16 * uint32_t(height), texture, "CreateOrUpdateResourceTextureLUT2D4");
}

std::vector<AdapterDesc> EnumerateDXGIAdapters() {
    std::function<std::vector<AdapterDesc>()> src;
    {
        std::lock_guard lock(g_hooks);
        src = g_adapters;
    }
    if (src) return src();
    return {AdapterDesc{"CPU effect renderer", 0, true}};
}

void SetAdapterSource(std::function<std::vector<AdapterDesc>()> source) {
    std::lock_guard lock(g_hooks);
    g_adapters = std::move(source);
}

int ChooseDiscreteAdapter(bool force) {
    if (!force && PreferDiscreteGPU == 0) return -1;
    const auto list = EnumerateDXGIAdapters();
    if (list.empty() || !list[0].descOk) return -1;
    int best = -1;
    uint64_t bestMemory = list[0].dedicatedVideoMemory;
    for (size_t i = 1; i < list.size(); ++i) {
        if (!list[i].descOk) continue;
        std::string d = list[i].description;
        std::transform(d.begin(), d.end(), d.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (d.find("amd") == std::string::npos && d.find("ati") == std::string::npos &&
            d.find("nvidia") == std::string::npos)
            continue;
        if (list[i].dedicatedVideoMemory > bestMemory) {
            best = int(i);
            bestMemory = list[i].dedicatedVideoMemory;
        }
    }
    return best;
}

ColorF ColorRefToD2DColor(sys::COLORREF c, int percent) {
    const float k = 0.003921569f;
    return {float(sys::GetRValue(c)) * k, float(sys::GetGValue(c)) * k, float(sys::GetBValue(c)) * k,
            float(percent) * 0.01f};
}

RectF RectToD2DRectF(const sys::RECT* r) {
    if (!r) return {};
    return {float(r->left), float(r->top), float(r->right), float(r->bottom)};
}

bool Matrix3x2Equals(const Matrix3x2F* a, const Matrix3x2F* b) {
    if (!a || !b) return a == b;
    return std::memcmp(a, b, sizeof(Matrix3x2F)) == 0;
}

int DXGIFormatBitsPerPixel(uint32_t f) {
    if (f >= 1 && f <= 4) return 128;
    if (f >= 5 && f <= 8) return 96;
    if (f >= 9 && f <= 22) return 64;
    if (f >= 23 && f <= 47) return 32;
    if (f >= 48 && f <= 59) return 16;
    if (f >= 60 && f <= 65) return 8;
    if (f == 66) return 1;
    if (f >= 67 && f <= 69) return 32;
    if (f >= 70 && f <= 72) return 4;    // BC1
    if (f >= 73 && f <= 78) return 8;    // BC2, BC3
    if (f >= 79 && f <= 81) return 4;    // BC4
    if (f >= 82 && f <= 84) return 8;    // BC5
    if (f >= 85 && f <= 86) return 16;   // B5G6R5, B5G5R5A1
    if (f >= 87 && f <= 93) return 32;   // B8G8R8A8 / X8 families, R10G10B10_XR_BIAS_A2
    if (f >= 94 && f <= 99) return 8;    // BC6H, BC7
    if (f == 100) return 32;             // AYUV
    if (f == 101) return 32;             // Y410
    if (f == 102) return 64;             // Y416
    if (f == 103) return 12;             // NV12
    if (f == 104 || f == 105) return 24; // P010, P016
    if (f == 106) return 12;             // 420_OPAQUE
    if (f == 107) return 32;             // YUY2
    if (f == 108 || f == 109) return 64; // Y210, Y216
    if (f == 110) return 12;             // NV11
    if (f == 111 || f == 112) return 8;  // AI44, IA44
    if (f == 113) return 8;              // P8
    if (f == 114) return 16;             // A8P8
    if (f == 115) return 16;             // B4G4R4A4
    return 0;
}

BlendMode BlendModeToD2DBlendMode(int mode) {
    switch (mode) {
        case 1: return BlendMode::Screen;
        case 2: return BlendMode::Multiply;
        case 3: return BlendMode::LinearDodge;
        case 4: return BlendMode::LinearBurn;
        case 5: return BlendMode::Overlay;
        case 6: return BlendMode::Difference;
        case 8: return BlendMode::Lighten;
        case 9: return BlendMode::HardLight;
        case 10: return BlendMode::SoftLight;
        case 11: return BlendMode::Hue;
        case 12: return BlendMode::Saturation;
        case 13: return BlendMode::Color;
        case 14: return BlendMode::Luminosity;
        case 15: return BlendMode::Dissolve;
        case 16: return BlendMode::Exclusion;
        case 17: return BlendMode::VividLight;
        case 18: return BlendMode::PinLight;
        case 19: return BlendMode::LinearLight;
        case 20: return BlendMode::HardMix;
        case 21: return BlendMode::Subtract;
        case 22: return BlendMode::Division;
        case 23: return BlendMode::DarkerColor;
        case 24: return BlendMode::LighterColor;
        case 28: return BlendMode::Screen;
        default: return BlendMode::Darken;
    }
}

void CreateD2DPatternBrush(DeviceContext* context, std::shared_ptr<ImageBrush>& brush, int pattern) {
    if (!context || brush) return;
    ResourceBitmap image;
    switch (pattern) {
        case 0:
            image.width = image.height = 32;
            image.pixels.resize(32 * 32 * 4);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const uint8_t g = ((y < 16) == (x < 16)) ? 100 : 200;
                    uint8_t* p = &image.pixels[(y * 32 + x) * 4];
                    p[0] = p[1] = p[2] = g;
                    p[3] = 255;
                }
            break;
        case 1:
            if (!LoadResourceBitmap(kPatternBitmapLight, image)) return;
            break;
        case 2:
            if (!LoadResourceBitmap(kPatternBitmapDark, image)) return;
            break;
        default: return;
    }
    const SizeU size{static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height)};
    HRESULT hr = S_OK;
    auto bmp = context->CreateBitmap(size, image.pixels.data(), size.width * 4, BitmapProperties{}, &hr);
    if (!bmp) {
        CheckD2DResult(hr, __FILE__, __LINE__, "CreateD2DPatternBrush");
        return;
    }
    brush = context->CreateImageBrush(bmp, {0, 0, static_cast<float>(size.width), static_cast<float>(size.height)});
    brush->SetExtendModeX(ExtendMode::Wrap);
    brush->SetExtendModeY(ExtendMode::Wrap);
}

BitmapPtr GetD2DBitmapFromDIB(DeviceContext* target, const CDIBPtr& source) {
    if (!target || source.IsEmpty()) return nullptr;
    CDIBPtr dib = source;
    if (dib->HasAlpha() && !AllAlphaAtMax(dib)) {
        dib = PremultipliedDIB(dib);
        if (dib.IsEmpty()) return nullptr;
    }
    if (dib->GetPixelFormat() == kDIB_Gray16) dib = ConvertGray16ToGray8(dib);
    if (dib.IsEmpty()) return nullptr;
    const DIBPixelFormat from = dib->GetPixelFormat();
    if (from != kDIB_RGBA64 && from != kDIB_Gray8 && from != kDIB_BGRA32) {
        const int to64 = GetConversionCost(from, kDIB_RGBA64), to32 = GetConversionCost(from, kDIB_BGRA32);
        const DIBPixelFormat to = to64 >= 0 && (to32 < 0 || to64 < to32) ? kDIB_RGBA64 : kDIB_BGRA32;
        dib = ConvertDIBToFormat(dib, to);
        if (dib.IsEmpty()) return nullptr;
    }
    // Contiguous last, so that a conversion's striped result is joined too.
    if (dib->IsStriped()) dib = MakeContiguousDIB(dib);
    if (dib.IsEmpty() || dib->IsStriped() || !dib->GetBits() || dib->GetStride() <= 0) return nullptr;
    DxgiFormat format = DxgiFormat::Unknown;
    switch (dib->GetPixelFormat()) {
        case kDIB_BGRA32: format = DxgiFormat::B8G8R8A8_UNorm; break;
        case kDIB_Gray8: format = DxgiFormat::A8_UNorm; break;
        case kDIB_RGBA64: format = DxgiFormat::R16G16B16A16_UNorm; break;
        default: return nullptr;
    }
    BitmapProperties props;
    props.pixelFormat = {format, AlphaMode::Premultiplied};
    HRESULT hr = S_OK;
    BitmapPtr bmp = target->CreateBitmap({uint32_t(dib->GetWidth()), uint32_t(dib->GetHeight())}, dib->GetBits(),
                                         uint32_t(dib->GetStride()), props, &hr);
    if (!bmp) CheckD2DResult(FAILED(hr) ? hr : E_FAIL, __FILE__, __LINE__, "GetD2DBitmapFromDIB");
    return bmp;
}

void CreateD2DPatternBrush(CDirect2DContextWrapper* wrapper, std::shared_ptr<ImageBrush>& brush, int pattern) {
    if (!wrapper) return;
    const DeviceContextPtr context = wrapper->GetDeviceContext();
    if (!context) return;
    CreateD2DPatternBrush(context.get(), brush, pattern);
}

}  // namespace pgpu
