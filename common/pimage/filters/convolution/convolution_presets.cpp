#include "common/pimage/filters/convolution/convolution_presets.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/pimage/filters/framework/filter_strings.h"
#include "platform/system/text.h"

namespace {

struct Preset {
    int stringId;
    const char* name;
    int size;
    std::array<int, 49> matrix;
    int divisionFactor;
    int bias;
};

// clang-format off
const Preset kPresets[kConvolutionPresetCount] = {
    {8102, "Blur 3X3", 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 1, 0},
    {8103, "Blur 5x5", 5, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1, 0},
    {8101, "Blur 7x7", 7, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                           1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1, 0},
    {8104, "Edge Detect 3x3", 3, {-1, -1, -1, -1, 8, -1, -1, -1, -1}, 1, 0},
    {8105, "Edge Detect Horizontal 3x3", 3, {-1, -1, -1, 2, 2, 2, -1, -1, -1}, 1, 0},
    {8106, "Edge Detect Vertical 3x3", 3, {-1, 2, -1, -1, 2, -1, -1, 2, -1}, 1, 0},
    {8107, "Edge Detect Left Diagonal 3x3", 3, {2, -1, -1, -1, 2, -1, -1, -1, 2}, 1, 0},
    {8108, "Edge Detect Right Diagonal 3x3", 3, {-1, -1, 2, -1, 2, -1, 2, -1, -1}, 1, 0},
    {8109, "Sobel North 3x3", 3, {-1, -2, -1, 0, 0, 0, 1, 2, 1}, 1, 0},
    {8110, "Sobel West 3x3", 3, {-1, 0, 1, -2, 0, 2, -1, 0, 1}, 1, 0},
    {8111, "Sobel East 3x3", 3, {1, 0, -1, 2, 0, -2, 1, 0, -1}, 1, 0},
    {8112, "Sobel South 3x3", 3, {1, 2, 1, 0, 0, 0, -1, -2, -1}, 1, 0},
    {8113, "Sobel NorthEast 3x3", 3, {0, -1, -2, 1, 0, -1, 2, 1, 0}, 1, 0},
    {8114, "Sobel SouthWest 3x3", 3, {0, 1, 2, -1, 0, 1, -2, -1, 0}, 1, 0},
    {8115, "Sobel NorthWest 3x3", 3, {-2, -1, 0, -1, 0, 1, 0, 1, 2}, 1, 0},
    {8116, "Sobel SouthEast 3x3", 3, {2, 1, 0, 1, 0, -1, 0, -1, -2}, 1, 0},
    {8117, "Laplacian 3x3", 3, {0, -1, 0, -1, 4, -1, 0, -1, 0}, 1, 0},
    {8118, "Laplacian 5x5", 5, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 24, -1, -1,
                                -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 1, 0},
    {8119, "Smooth 3x3", 3, {1, 2, 1, 2, 4, 2, 1, 2, 1}, 1, 0},
    {8121, "Smooth 5x5", 5, {1, 1, 1, 1, 1, 1, 4, 4, 4, 1, 1, 4, 12, 4, 1, 1, 4, 4, 4, 1, 1, 1, 1, 1, 1}, 1, 0},
    {8122, "High Pass 3x3", 3, {-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1, 0},
    {8123, "High Pass 5X5", 5, {0, -1, -1, -1, 0, -1, 2, -4, 2, -1, -1, -4, 13, -4, -1,
                                -1, 2, -4, 2, -1, 0, -1, -1, -1, 0}, 1, 0},
    {8120, "Gauss 3x3", 3, {1, 2, 1, 2, 4, 2, 1, 2, 1}, 1, 0},
    {8124, "Gauss 5x5", 5, {2, 7, 12, 7, 2, 7, 31, 52, 31, 7, 15, 52, 127, 52, 15,
                            7, 31, 52, 31, 7, 2, 7, 12, 7, 2}, 1, 0},
    {8125, "Gauss 7x7", 7, {1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 4, 2, 2, 1, 2, 2, 4, 8, 4, 2, 2, 2, 4, 8, 16, 8, 4, 2,
                            2, 2, 4, 8, 4, 2, 2, 1, 2, 2, 4, 2, 2, 1, 1, 1, 2, 2, 2, 1, 1}, 1, 0},
    {8126, "Outline Weak 3x3", 3, {1, 1, 1, 1, -7, 1, 1, 1, 1}, 1, 0},
    {8127, "Outline Shift 7x7", 7, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, -13, 0, 0, 0,
                                    1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, 1, 0},
    {8128, "Outline Strong 7x7", 7, {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, -23, 0, 0, 1,
                                     1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}, 1, 0},
    {8129, "OutlineTrace 5x5", 5, {1, 1, 1, 1, 1, 1, -3, -3, -3, 1, 1, -3, 10, -3, 1, 1, -3, -3, -3, 1, 1, 1, 1, 1, 1}, 1, 0},
    {8130, "Crosshatch 5x5", 5, {1, 0, -1, 0, 1, 0, 0, 1, 0, 0, -1, 1, 1, 1, -1, 0, 0, 1, 0, 0, 1, 0, -1, 0, 1}, 1, 0},
    {8131, "Emboss 3x3", 3, {-1, 0, 1, -1, 0, 1, -1, 0, 1}, 1, 128},
    {8132, "Tint 3x3", 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 30, 0},
    {8133, "Relief 3x3", 3, {-1, 0, 0, 0, 0, 0, 0, 0, -1}, 1, 0},
    {8842, "Prewitt Horizontal", 3, {1, 0, -1, 1, 0, -1, 1, 0, -1}, 1, 0},
    {8843, "Prewitt Vertical", 3, {-1, -1, -1, 0, 0, 0, 1, 1, 1}, 1, 0},
};
// clang-format on

constexpr int kNameUnits = 260;

// Writes a UTF-8 name into the record's UTF-16 field, cut on a code-point
// boundary to leave room for the terminator; the rest of the field is cleared.
void SetName(ConvolutionKernel* k, std::string_view utf8) {
    const std::u16string name = sys::Utf8ToUtf16(sys::TruncateUtf16(utf8, kNameUnits - 1));
    std::fill(std::begin(k->Name), std::end(k->Name), u'\0');
    std::copy(name.begin(), name.end(), k->Name);
}

template <std::size_t... I>
std::array<ConvolutionPresetFill, kConvolutionPresetCount> MakeFills(std::index_sequence<I...>) {
    return {&FillConvolutionPreset<static_cast<int>(I)>...};
}

}  // namespace

int GetConvolutionPresetStringId(int id) {
    return id >= 0 && id < kConvolutionPresetCount ? kPresets[id].stringId : 0;
}

const char* GetConvolutionPresetEnglishName(int id) {
    return id >= 0 && id < kConvolutionPresetCount ? kPresets[id].name : "";
}

int GetConvolutionPreset(ConvolutionKernel* kernel, int id) {
    if (!kernel || id < 0 || id >= kConvolutionPresetCount) return 0;
    const Preset& p = kPresets[id];
    ConvolutionKernel k{};
    std::string text = p.name;
    LoadFilterString(static_cast<unsigned>(p.stringId), &text);  // keeps the English name without a table
    SetName(&k, text);
    std::copy(p.matrix.begin(), p.matrix.end(), k.Matrix);
    k.Size = p.size;
    k.DivisionFactor = p.divisionFactor;
    k.Bias = p.bias;
    k.PresetId = id;
    *kernel = k;
    return 1;
}

const std::array<ConvolutionPresetFill, kConvolutionPresetCount>& ConvolutionPresetFills() {
    static const auto fills = MakeFills(std::make_index_sequence<kConvolutionPresetCount>());
    return fills;
}

int FormatConvolutionKernel(std::string* out, const ConvolutionKernel& kernel) {
    if (!out) return 0;
    const char16_t* end = std::find(std::begin(kernel.Name), std::end(kernel.Name), u'\0');
    std::string text = sys::Utf16ToUtf8(std::u16string_view(kernel.Name, static_cast<std::size_t>(end - kernel.Name)));
    text += ',' + std::to_string(kernel.Size);
    const int count = std::clamp(kernel.Size, 0, 7);
    for (int i = 0; i < count * count; ++i) text += ',' + std::to_string(kernel.Matrix[i]);
    text += ',' + std::to_string(kernel.DivisionFactor);
    text += ',' + std::to_string(kernel.Bias);
    *out = std::move(text);
    return 1;
}

int ParseConvolutionKernel(std::string_view text, ConvolutionKernel* kernel) {
    if (!kernel) return 0;
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        if (end > start) fields.push_back(text.substr(start, end - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (fields.size() < 2) return 0;
    const int size = sys::Atoi(fields[1]);
    if (size < 1 || size > 7) return 0;
    const std::size_t need = 2 + static_cast<std::size_t>(size) * size + 2;
    if (fields.size() < need) return 0;
    ConvolutionKernel k = *kernel;
    SetName(&k, fields[0]);
    k.Size = size;
    for (int i = 0; i < size * size; ++i) k.Matrix[i] = sys::Atoi(fields[2 + static_cast<std::size_t>(i)]);
    k.DivisionFactor = sys::Atoi(fields[need - 2]);
    k.Bias = sys::Atoi(fields[need - 1]);
    *kernel = k;
    return 1;
}
