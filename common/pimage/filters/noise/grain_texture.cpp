#include "common/pimage/filters/noise/grain_texture.h"

#include <random>

#include "common/pimage/bitmap/dib_factory.h"

namespace {
constexpr unsigned kGrainSeed = 97;
}  // namespace

float GrainSizeScale(int size) { return 1.0f + 2.0f * static_cast<float>(size - 1) / 99.0f; }

float GrainBlurRadius(int sharpness) { return static_cast<float>(sharpness) * 0.06666667f; }

CDIBPtr MakeGrainNoiseTexture(const CDIBPtr& image) {
    if (!image || image->GetBitCount() != 24) return {};
    auto factory = GetDIBFactory();
    CDIBPtr out = factory ? factory->GetDIB(image->GetWidth(), image->GetHeight(), 24) : CDIBPtr();
    if (!out) return {};
    std::mt19937 generator(kGrainSeed);
    for (int y = 0; y < out->GetHeight(); ++y) {
        std::uint8_t* row = out->GetScanLine(y);
        for (int x = 0; x < out->GetWidth(); ++x, row += 3)
            row[0] = row[1] = row[2] = static_cast<std::uint8_t>(generator() >> 24);
    }
    return out;
}
