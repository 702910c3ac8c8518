// Random mask texts: decoding must refuse what it cannot read, and what it
// reads must encode to a text that decodes to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/vezidur/actions/mask_run_length.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        CreateDIBFactory();
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Keep allocations small: big headers are the decoder's limits' business,
    // tested elsewhere.
    if (text.find("=") != std::string::npos) {
        std::size_t digits = 0;
        for (char c : text.substr(0, 40)) digits += c >= '0' && c <= '9';
        if (digits > 8) return 0;
    }
    CDIBPtr mask = CRunLengthEncoding::Decode(text, 1 + static_cast<int>(size % 4));
    if (mask.IsEmpty()) return 0;
    std::string again;
    int binary = 0;
    if (!CRunLengthEncoding::Encode(mask, again, binary)) __builtin_trap();
    CDIBPtr back = CRunLengthEncoding::Decode(again);
    if (back.IsEmpty() || back->GetImageSize() != mask->GetImageSize() ||
        std::memcmp(back->GetBits(), mask->GetBits(), mask->GetImageSize()) != 0)
        __builtin_trap();
    return 0;
}
