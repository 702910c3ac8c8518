// The shared helpers of the GPU layer: error log and fatal exit, shader-file
// loading from the "D2DCustomEffects" folder, adapter choice, and small
// conversions.
#pragma once

#include "common/pimage/bitmap/dib.h"
#include "platform/gfx/fx/device_context.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pgpu {

// "   *** D2D ERROR *** 0x%X occurred in %s at line %d in function %s\n" to
// the debugger output.
void LogD2DError(gfx::HRESULT hr, const char* file, int line, const char* function);

// Shows the fatal GPU message (strings 8221 / 8222 through the installed
// presenter) and ends the process with exit code 0. The user-interface layer
// installs the presenter; without one the text goes to standard error.
[[noreturn]] void ExitOnFatalGPUError();
using FatalGPUErrorPresenter = std::function<void()>;
void SetFatalGPUErrorPresenter(FatalGPUErrorPresenter presenter);

// Logs a failing result and ends the program on E_NOINTERFACE.
inline void CheckD2DResult(gfx::HRESULT hr, const char* file, int line, const char* function) {
    if (gfx::FAILED(hr)) {
        LogD2DError(hr, file, line, function);
        if (hr == gfx::E_NOINTERFACE) ExitOnFatalGPUError();
    }
}

// Reads a whole file. False, with nothing allocated, for an empty path, a
// file that can't be opened (no message), or a failing size or read (one
// debugger line each).
bool LoadEffectFromFile(const std::filesystem::path& path, std::vector<uint8_t>& data);

// The folder the compiled shader files are read from: "D2DCustomEffects"
// beside the executable, or $TOLVEX_D2D_CUSTOM_EFFECTS when set.
std::filesystem::path CustomEffectsFolder();

// Reads fileName from that folder and loads it as the shader shaderId:
// E_FAIL when the file can't be read; a failing load is logged.
gfx::HRESULT LoadPixelShaderFromCustomEffectsFolder(gfx::EffectContext* context, const gfx::GUID& shaderId,
                                                    const char* fileName);

// Lookup textures for effects (linear filtering, clamped): made in the slot
// when it is empty, updated in place when it holds one. 0 or the failure
// (logged and fatal-checked).
gfx::HRESULT CreateOrUpdateResourceTextureLUT2D1(gfx::EffectContext* context, uint32_t width, uint32_t height,
                                                 const std::function<float(float x, float y)>& function,
                                                 gfx::ResourceTexture** texture);
gfx::HRESULT CreateOrUpdateResourceTextureLUT2D4(gfx::EffectContext* context, int width, int height,
                                                 const uint8_t* data, gfx::ResourceTexture** texture);
gfx::HRESULT CreateOrUpdateResourceTextureLUT2D4(gfx::EffectContext* context, int width, int height, const float* data,
                                                 gfx::ResourceTexture** texture);

// Uploads a DIB to a plain render target: premultiplied when its alpha is not
// all at the maximum, made contiguous, 16-bit grey reduced to 8-bit grey (the
// high byte), other non-uploadable formats converted to 64-bit or 32-bit RGBA,
// whichever costs less. Null for a null target, an empty DIB or any failure
// (a failing creation is logged and fatal-checked).
gfx::BitmapPtr GetD2DBitmapFromDIB(gfx::DeviceContext* target, const CDIBPtr& dib);

// ---- adapters ----
struct AdapterDesc {
    std::string description;
    uint64_t dedicatedVideoMemory = 0;
    bool descOk = true;  // false: GetDesc fails for it
};
// Nonzero: look for a discrete adapter. Initially 1.
extern int PreferDiscreteGPU;
// The adapters in enumeration order (the CPU device alone by default; a
// source can be installed, for the options page or tests).
std::vector<AdapterDesc> EnumerateDXGIAdapters();
void SetAdapterSource(std::function<std::vector<AdapterDesc>()> source);
// The index of the chosen adapter, or -1 for the system default.
int ChooseDiscreteAdapter(bool force);

// ---- conversions ----
gfx::ColorF ColorRefToD2DColor(sys::COLORREF colour, int opacityPercent);
gfx::RectF RectToD2DRectF(const sys::RECT* r);
bool Matrix3x2Equals(const gfx::Matrix3x2F* a, const gfx::Matrix3x2F* b);
int DXGIFormatBitsPerPixel(uint32_t dxgiFormat);
gfx::BlendMode BlendModeToD2DBlendMode(int programBlendMode);

// Pattern brushes, wrapping in x and y: 0 is a 32 x 32 checkerboard of 16 x 16
// squares, grey 100 top-left and bottom-right, grey 200 in the others; 1 and 2
// tile the resource library's bitmaps kPatternBitmapLight and
// kPatternBitmapDark. Nothing happens with no context, a filled slot, another
// pattern number or a bitmap that can't be loaded.
inline constexpr unsigned kPatternBitmapLight = 8832;
inline constexpr unsigned kPatternBitmapDark = 8844;
void CreateD2DPatternBrush(gfx::DeviceContext* context, std::shared_ptr<gfx::ImageBrush>& brush, int pattern);
// The same on the wrapper's device context; nothing happens when it has none.
class CDirect2DContextWrapper;
void CreateD2DPatternBrush(CDirect2DContextWrapper* wrapper, std::shared_ptr<gfx::ImageBrush>& brush, int pattern);

}  // namespace pgpu
