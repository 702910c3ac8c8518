// Direct pixel-format conversions between bitmaps, in-place desaturation,
// flattening of alpha onto white and the conversion cost table.
#pragma once

#include <cstdint>

#include "common/pimage/bitmap/dib.h"

// Progress call-back of conversions: (user data, row just finished, total
// rows); 0 cancels.
using ProgressProc = int (*)(void* userData, unsigned done, unsigned total);

CDIBPtr ConvertGray16To24(const CDIBPtr& src, ProgressProc proc = nullptr, void* userData = nullptr);
CDIBPtr ConvertGray16To32(const CDIBPtr& src, ProgressProc proc = nullptr, void* userData = nullptr);
CDIBPtr ConvertGray16To64(const CDIBPtr& src, ProgressProc proc = nullptr, void* userData = nullptr);
CDIBPtr ConvertGray16ToGray8(const CDIBPtr& src, ProgressProc proc = nullptr, void* userData = nullptr);
CDIBPtr ConvertGray8To32(const CDIBPtr& src, ProgressProc proc = nullptr, void* userData = nullptr);
CDIBPtr ConvertGray8ToGray16(const CDIBPtr& src, ProgressProc proc = nullptr, void* userData = nullptr);
CDIBPtr Convert24To32(const CDIBPtr& src, ProgressProc proc = nullptr, void* userData = nullptr);
CDIBPtr Convert24ToGray16(const CDIBPtr& src, ProgressProc proc = nullptr, void* userData = nullptr);
CDIBPtr Convert24To64(const CDIBPtr& src, ProgressProc proc = nullptr, void* userData = nullptr);
CDIBPtr Convert32To24(const CDIBPtr& src, ProgressProc proc = nullptr, void* userData = nullptr);
CDIBPtr Convert32To64(const CDIBPtr& src, ProgressProc proc = nullptr, void* userData = nullptr);
CDIBPtr Convert32ToGray8(const CDIBPtr& src, ProgressProc proc = nullptr, void* userData = nullptr);
CDIBPtr Convert64To32(const CDIBPtr& src, ProgressProc proc = nullptr, void* userData = nullptr);
CDIBPtr Convert64To24(const CDIBPtr& src, ProgressProc proc = nullptr, void* userData = nullptr);
CDIBPtr Convert64ToGray16(const CDIBPtr& src, ProgressProc proc = nullptr, void* userData = nullptr);

// Replaces a 16-bit-per-channel bitmap by its 8-bit form; 0 on failure or an
// empty handle, 1 otherwise (also when nothing needed doing).
int ReduceTo8BitsPerChannel(CDIBPtr& dib, ProgressProc proc = nullptr, void* userData = nullptr);
// The source when it has alpha, else a copy in the cheaper alpha format.
CDIBPtr ConvertToAlphaFormat(const CDIBPtr& src);
// In place on 32 and 64 bpp: 1; 0 for any other depth.
int DesaturateDIB(const CDIBPtr& dib);
// 32 bpp -> 24 bpp, 64 bpp -> 64 bpp with the colour blended onto white.
CDIBPtr FlattenAlphaOnWhite(const CDIBPtr& src, ProgressProc proc = nullptr, void* userData = nullptr);

int GetConversionCost(DIBPixelFormat from, DIBPixelFormat to);
DIBPixelFormat FindBestPixelFormat(DIBPixelFormat from, const DIBPixelFormat* candidates, int count);

// General conversion to any format (dib_format.h).
CDIBPtr ConvertDIBToFormat(const CDIBPtr& src, DIBPixelFormat format, ProgressProc proc = nullptr,
                           void* userData = nullptr, const RGBQUAD* palette = nullptr, int paletteCount = 0);
