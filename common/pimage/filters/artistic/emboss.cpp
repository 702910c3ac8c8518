#include "common/pimage/filters/artistic/emboss.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib_convert.h"

bool CEmbossParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CEmbossParams*>(&other);
    return o && o->Azimuth == Azimuth && o->Elevation == Elevation && o->Weight == Weight &&
           o->KeepOriginalFormat == KeepOriginalFormat;
}

CDIBPtr CEmboss::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CEmbossParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    auto factory = GetDIBFactory();
    if (!factory) return {};
    const DIBPixelFormat format = source->GetPixelFormat();
    CDIBPtr grey = format == kDIB_Gray8 ? source : ConvertDIBToFormat(source, kDIB_Gray8);
    if (grey.IsEmpty()) return {};
    SetCurrentSource(grey);
    CDIBPtr out = factory->GetDIB(grey->GetWidth(), grey->GetHeight(), 8, grey->GetPaletteSize(), grey->GetPalette());
    CDIBPtr result;
    if (!out.IsEmpty() && Process(out, grey, *params)) {
        result = out;
        if (format != kDIB_Gray8 && params->KeepOriginalFormat == 1) result = ConvertDIBToFormat(out, format);
    }
    ReleaseSource();
    return result;
}

bool CEmboss::Process(const CDIBPtr& output, const CDIBPtr& source, const CEmbossParams& p) {
    if (output.IsEmpty() || source.IsEmpty() || output->GetBitCount() != 8 || source->GetBitCount() != 8) return false;
    const int W = source->GetWidth(), H = source->GetHeight();
    if (output->GetWidth() != W || output->GetHeight() != H) return false;
    RGBQUAD* palette = output->GetPalette();
    if (palette && output->GetPaletteSize() >= 256)
        for (int i = 0; i < 256; ++i) palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                                    static_cast<std::uint8_t>(i), 0};
    const double el = p.Elevation * 0.017453292519943295;
    const double az = p.Azimuth * 0.017453292519943295;
    const int w = std::max(p.Weight, 1);
    const long long Lx = static_cast<long long>(std::cos(az) * std::cos(el) * 255.9);
    const long long Ly = static_cast<long long>(std::sin(az) * std::cos(el) * 255.9);
    const long long Lz = static_cast<long long>(std::sin(el) * 255.9);
    const long long Nz = 1530 / w;
    const long long NzLz = Nz * Lz;
    // The flat shade: Lz of a light below the plane is a negative height; the
    // byte takes its low eight bits as the pixel does.
    const std::uint8_t flat = static_cast<std::uint8_t>(Lz);
    const size_t stride = static_cast<size_t>(output->GetStride());
    std::memset(output->GetScanLine(0), flat, stride);
    if (H > 1) std::memset(output->GetScanLine(H - 1), flat, stride);
    for (int y = 1; y < H - 1; ++y) {
        const std::uint8_t* prev = source->GetScanLine(y - 1);
        const std::uint8_t* cur = source->GetScanLine(y);
        const std::uint8_t* next = source->GetScanLine(y + 1);
        std::uint8_t* d = output->GetScanLine(y);
        d[0] = flat;
        d[W - 1] = flat;
        for (int x = 1; x < W - 1; ++x) {
            const long long Nx = prev[x - 1] + cur[x - 1] + next[x - 1] - prev[x + 1] - cur[x + 1] - next[x + 1];
            const long long Ny = next[x - 1] + next[x] + next[x + 1] - prev[x - 1] - prev[x] - prev[x + 1];
            if (Nx == 0 && Ny == 0) {
                d[x] = flat;
                continue;
            }
            const long long dot = Nx * Lx + Ny * Ly + NzLz;
            if (dot < 0) {
                d[x] = 0;
                continue;
            }
            const double len = std::sqrt(static_cast<double>(Nx * Nx + Ny * Ny + Nz * Nz));
            d[x] = static_cast<std::uint8_t>(std::min(255.0, static_cast<double>(dot) / len));
        }
        if (!artistic::Report(p, y + 1, H)) return false;
    }
    return true;
}
