// The ".cube" and ".3dl" readers on text from the input, and what they read
// written back and read again. Nothing may crash, hang, or allocate past
// what the text can fill.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/pimage/filters/color/lut_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    volatile unsigned char cancel = 0;
    LUTFileProgress progress;
    progress.Cancel = &cancel;
    progress.SetPos = [&](int p) {
        if (data[0] == 0xFF && p > 3) cancel = 1;
    };
    std::vector<float> values;
    LUTSize lutSize{};
    std::string title;
    const bool cube = data[0] & 1;
    const int status = cube ? ParseCubeLUT(text, values, lutSize, title, progress)
                            : Parse3dlLUT(text, values, lutSize, title, progress);
    if (status != kLUTDone) {
        if (!values.empty() || lutSize[0] != 0 || !title.empty()) __builtin_trap();
        return 0;
    }
    const std::size_t n = lutSize[0];
    if (values.size() != 3 * n * n * n || n > kMaxLUTGridSize) __builtin_trap();
    std::string written;
    if (cube ? FormatCubeLUT(written, values, lutSize, title, "fuzz") : Format3dlLUT(written, values, lutSize, title, "fuzz"))
        return 0;
    std::vector<float> back;
    LUTSize backSize{};
    std::string backTitle;
    const int again = cube ? ParseCubeLUT(written, back, backSize, backTitle) : Parse3dlLUT(written, back, backSize, backTitle);
    // A table with entries reads back whole (an empty table has no rows to
    // find; a title naming the size keyword is where the ".cube" reader,
    // taking the first one in the text, finds it).
    const bool sizeInTitle = cube && title.find("LUT_3D_SIZE") != std::string::npos;
    if (n > 0 && !sizeInTitle && (again != kLUTDone || back.size() != values.size())) __builtin_trap();
    return 0;
}
