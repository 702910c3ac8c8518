#include "common/pimage/filters/resize/resize_dib.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/dib_format.h"
#include "common/pimage/bitmap/dib_rows.h"
#include "common/pimage/filters/framework/image_filter.h"
#include "common/pimage/filters/framework/progress_bridge.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/filters/resize/row_reducer.h"

namespace {

CDIBPtr Resample(const CDIBPtr& source, sys::SIZE size, int method, ProgressProc progress, void* userData,
                 int vectorPath = 1) {
    CResample filter;
    CResampleParams params(size.cx, size.cy, method);
    params.Reserved3 = vectorPath;
    ProgressBridge bridge{progress, userData};
    bridge.Attach(params);
    return filter.Apply(source, params);
}

CDIBPtr Nearest(const CDIBPtr& source, sys::SIZE size, ProgressProc progress, void* userData) {
    CDIBPtr out = AllocateLike(source, size.cx, size.cy);
    if (out.IsEmpty()) return {};
    const int bpp = source->GetBitCount(), sh = source->GetHeight();
    for (int r = 0; r < size.cy; ++r) {
        const int s = std::min(sys::MulDiv(r, sh, size.cy), sh - 1);
        std::uint8_t* d = out->GetScanLine(r);
        if (bpp < 8) std::memset(d, 0, static_cast<std::size_t>(out->GetStride()));
        if (!ScaleRowNearest(bpp, source->GetScanLine(s), source->GetWidth(), d, size.cx)) return {};
        if (progress && progress(userData, static_cast<unsigned>(r), static_cast<unsigned>(size.cy)) == 0) return {};
    }
    return out;
}

// Area averaging with the streaming row reducer (1, 4, 8, 16-bit 5-5-5 and
// 24-bit rows; deeper sources are reduced to 8 bits per channel first).
CDIBPtr AreaAverage(CDIBPtr source, sys::SIZE size, bool sharpen, ProgressProc progress, void* userData) {
    const DIBPixelFormat f = source->GetPixelFormat();
    if (f == kDIB_RGBA64 || f == kDIB_BGRA32) source = ConvertDIBToFormat(source, kDIB_BGR24);
    if (f == kDIB_Gray16) source = ConvertDIBToFormat(source, kDIB_Gray8);
    source = MakeContiguousDIB(source);
    if (source.IsEmpty()) return {};
    auto factory = GetDIBFactory();
    const bool grey = IsGrayPalette(&source->GetInfo()->bmiHeader);
    CDIBPtr out = grey ? factory->GetGrayDIB(size.cx, size.cy) : factory->GetDIB(size.cx, size.cy, 24);
    if (out.IsEmpty()) return {};
    // The reducer reads a whole table for the depth; a bitmap may carry fewer
    // entries (the rest read as black).
    std::vector<RGBQUAD> table;
    if (source->GetBitCount() <= 8) {
        table.assign(std::size_t{1} << source->GetBitCount(), RGBQUAD{0, 0, 0, 0});
        const int entries = std::min<int>(source->GetPaletteSize(), static_cast<int>(table.size()));
        if (source->GetPalette() && entries > 0) std::copy_n(source->GetPalette(), entries, table.begin());
    }
    CRowReducer reducer;
    if (!reducer.Init(source->GetSize(), size, source->GetBitCount(), grey, table.empty() ? nullptr : table.data(),
                      sharpen))
        return {};
    const int sh = source->GetHeight();
    int written = 0;
    for (int fed = 0; written < size.cy; ++fed) {
        if (fed < sh) {
            if (reducer.PushRow(source->GetScanLine(fed), out->GetScanLine(written))) ++written;
            if (progress && progress(userData, static_cast<unsigned>(fed + 1), static_cast<unsigned>(sh)) == 0)
                return {};
        } else if (reducer.Flush(out->GetScanLine(written))) {
            ++written;
        } else {
            // The reducer asks for more: the last source row once again.
            if (!reducer.PushRow(source->GetScanLine(sh - 1), out->GetScanLine(written))) return {};
            ++written;
        }
    }
    return out;
}

}  // namespace

CDIBPtr ResizeDIB(const CDIBPtr& source, sys::SIZE size, int grey) {
    CDIBPtr result;
    if (source.IsEmpty() || !ResampleImage(source, result, size, grey)) return {};
    return result;
}

CDIBPtr ResampleDIB(const CDIBPtr& source, sys::SIZE size, int method) {
    if (source.IsEmpty()) return {};
    return Resample(source, size, method, nullptr, nullptr);
}

CDIBPtr ResizeDIBEx(const CDIBPtr& source, sys::SIZE size, int mode, ProgressProc progress, void* userData,
                    int method, int vectorPath) {
    if (source.IsEmpty() || size.cx <= 0 || size.cy <= 0) return {};
    if (size.cx > source->GetWidth() || size.cy > source->GetHeight()) mode = 2;
    if (mode == 3) return Nearest(source, size, progress, userData);
    if (mode == 2) return Resample(source, size, method, progress, userData, vectorPath);
    if (source->GetPixelFormat() == kDIB_BGRA32) return Resample(source, size, 5, progress, userData, vectorPath);
    return AreaAverage(source, size, mode == 1, progress, userData);
}

