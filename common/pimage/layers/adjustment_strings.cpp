#include "common/pimage/layers/adjustment_strings.h"

#include <atomic>

namespace {

struct BuiltInString {
    unsigned int id;
    const char* text;
};

// US English, in id order; the same texts stand in the resource library's
// 1033 table.
constexpr BuiltInString kEnglish[] = {
    {8145, "Curves"},
    {8153, "Hue/Saturation/Lightness"},
    {8158, "Posterize"},
    {8163, "RGB Channels"},
    {8165, "Saturation"},
    {8170, "Threshold"},
    {8179, "Invert"},
    {8200, "Split Tone"},
    {8224, "Blur"},
    {8225, "Directional Blur"},
    {8226, "Solid Color"},
    {8227, "Black and White"},
    {8229, "Levels"},
    {8230, "Vignette"},
    {8231, "Sharpen"},
    {8232, "Color Balance"},
    {8233, "Vibrance"},
    {8234, "Exposure"},
    {8235, "Local Contrast"},
    {8236, "Gradient Map"},
    {8237, "Clarity"},
    {8238, "Skin Tune"},
    {8239, "Advanced Color"},
    {8240, "Photo Effect"},
    {8243, "White Balance"},
    {8244, "Dehaze"},
    {8245, "Denoise"},
    {8246, "Low Light"},
    {8890, "Color LUT"},
};

std::atomic<AdjustmentStringLoader> g_loader{nullptr};

}  // namespace

void SetAdjustmentStringLoader(AdjustmentStringLoader loader) { g_loader.store(loader); }

std::string LoadAdjustmentString(unsigned int id) {
    std::string text;
    if (AdjustmentStringLoader loader = g_loader.load(); loader && loader(id, &text) && !text.empty()) return text;
    for (const auto& s : kEnglish)
        if (s.id == id) return s.text;
    return {};
}
