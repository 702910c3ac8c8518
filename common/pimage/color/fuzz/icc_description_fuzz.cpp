// Reads the description tag of arbitrary bytes as a profile file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/pimage/color/color_profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string description;
    ParseICCDescriptionTag(data, size, description);
    return 0;
}
