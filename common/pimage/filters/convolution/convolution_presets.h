// The fixed table of 35 named convolution kernels, the record they are handed
// around in, and the one-line comma text in which the user-defined
// convolution page keeps its kernel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A named kernel, copied by value (other filters' parameters embed it).
struct ConvolutionKernel {
    char16_t Name[260];        // display name, UTF-16, terminated
    std::int32_t Matrix[49];   // row-major; the first Size x Size are used
    std::int32_t Size;         // side length 1 .. 7
    std::int32_t DivisionFactor;
    std::int32_t Bias;
    std::int32_t PresetId;     // 0 .. 34 (stable identifiers)
};
static_assert(sizeof(ConvolutionKernel) == 732);
static_assert(offsetof(ConvolutionKernel, Matrix) == 520);
static_assert(offsetof(ConvolutionKernel, PresetId) == 728);

inline constexpr int kConvolutionPresetCount = 35;

// Fills `kernel` with preset `id` (its name from the string table through
// LoadFilterString, the English name without one); 1, or 0 for an id outside
// 0 .. 34 (the record is then left untouched).
int GetConvolutionPreset(ConvolutionKernel* kernel, int id);

// One fill function per preset: fills the record as GetConvolutionPreset
// does for that id and returns 1.
template <int Id>
int FillConvolutionPreset(ConvolutionKernel* kernel) {
    static_assert(Id >= 0 && Id < kConvolutionPresetCount);
    return GetConvolutionPreset(kernel, Id);
}
using ConvolutionPresetFill = int (*)(ConvolutionKernel*);
// The fill functions by id.
const std::array<ConvolutionPresetFill, kConvolutionPresetCount>& ConvolutionPresetFills();

// The order in which the user-defined convolution page lists the presets.
inline constexpr std::array<int, kConvolutionPresetCount> kConvolutionPresetListOrder = {
    0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 22, 23, 25, 26, 27, 29, 30, 31, 8, 9, 10, 11, 12, 20, 21, 13, 14, 15,
    24, 28, 32, 33, 34};

// The string id and the English name of a preset (0 / empty for other ids).
int GetConvolutionPresetStringId(int id);
const char* GetConvolutionPresetEnglishName(int id);

// The text form: name, size, the size x size matrix values, divisor, bias,
// joined by single commas (UTF-8). The preset id is not written. 1.
int FormatConvolutionKernel(std::string* out, const ConvolutionKernel& kernel);

// Reads the text form into `kernel`: commas split fields (runs of commas are
// one separator, empty fields are skipped), numbers read like atoi. The
// preset id and the matrix elements past size x size keep their values.
// 1; 0 (the record untouched) for a size outside 1 .. 7 or text that ends
// before all size x size + 4 fields; a name of 260 UTF-16 units or more is
// cut to 259.
int ParseConvolutionKernel(std::string_view text, ConvolutionKernel* kernel);
