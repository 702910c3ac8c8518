#include "metadata/model/display_strings.h"

#include <atomic>

namespace {

struct BuiltInString {
    unsigned int id;
    const char* text;
};

// US English; the same texts stand in the resource library's 1033 table.
constexpr BuiltInString kEnglish[] = {
    {35174, "Unknown"},
    {35175, "Average"},
    {35176, "Center-weighted average"},
    {35177, "Spot"},
    {35178, "Multi-spot"},
    {35179, "Pattern"},
    {35180, "Partial"},
    {35181, "Other"},
    {35185, "Not defined"},
    {35186, "Manual"},
    {35187, "Normal program"},
    {35188, "Aperture priority"},
    {35189, "Shutter priority"},
    {35190, "Creative program"},
    {35191, "Action program"},
    {35192, "Portrait mode"},
    {35193, "Landscape mode"},
};

std::atomic<MetadataStringLoader> g_loader{nullptr};

}  // namespace

void SetMetadataStringLoader(MetadataStringLoader loader) { g_loader.store(loader); }

std::string LoadMetadataString(unsigned int id) {
    std::string text;
    if (MetadataStringLoader loader = g_loader.load(); loader && loader(id, &text) && !text.empty()) return text;
    for (const auto& s : kEnglish)
        if (s.id == id) return s.text;
    return {};
}

unsigned int ExifValueStringId(std::uint16_t tag, long long value) {
    if (tag == 34850 && value >= 0 && value <= 8) return 35185 + static_cast<unsigned int>(value);
    if (tag == 37383 && value >= 0 && value <= 6) return 35174 + static_cast<unsigned int>(value);
    if (tag == 37383 && value == 255) return 35181;
    return 0;
}
