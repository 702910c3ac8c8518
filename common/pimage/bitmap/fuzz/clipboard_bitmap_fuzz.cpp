// Reads arbitrary bytes as a clipboard bitmap (packed bitmap or BMP file).
#include <cstddef>
#include <cstdint>

#include "common/pimage/bitmap/dib_clipboard.h"
#include "common/pimage/bitmap/dib_factory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int created = CreateDIBFactory();
    (void)created;
    DIBFromClipboardBitmap(data, size, 1);
    return 0;
}
