// Demosaics a mosaic made of the fuzzer's input: a small header (size,
// pattern word, method, quality, row factors, row range, multipliers) and
// the samples. Every run must stay inside the picture; a run that succeeds
// hands back the picture it was given.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/raw/demosaic.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    uint32_t Take(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            v = (v << 8) | (size ? *data : 0);
            if (size) ++data, --size;
        }
        return v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool made = (CreateDIBFactory(), true);
    (void)made;
    Reader in{data, size};
    const int w = 1 + static_cast<int>(in.Take(1) % 40);
    const int h = 1 + static_cast<int>(in.Take(1) % 40);
    CDemosaikParams p;
    const uint32_t pick = in.Take(1);
    p.Filters = (pick & 0x80) ? 9 : in.Take(4);
    p.Method = static_cast<int>(in.Take(1) % 3);
    p.Quality = static_cast<int>(in.Take(1) % 4);
    p.RowFactor = 1 + static_cast<int>(in.Take(1) % 3);
    p.SecondaryFactor = 1 + static_cast<int>(in.Take(1) % 2);
    p.RowStart = static_cast<int>(in.Take(1) % 8) - 2;
    p.RowEnd = static_cast<int>(in.Take(1) % 48) - 2;
    p.ApplyWhiteBalance = static_cast<int>(pick & 1);
    for (double& m : p.WhiteBalance) m = static_cast<int>(in.Take(1)) / 32.0;
    CDIBPtr img = GetDIBFactory()->GetDIB(w, h, 64);
    if (img.IsEmpty()) return 0;
    for (int r = 0; r < h; ++r) {
        auto* row = reinterpret_cast<uint16_t*>(img->GetScanLine(r));
        for (int i = 0; i < 4 * w; ++i) row[i] = static_cast<uint16_t>(in.Take(2));
    }
    CDemosaik filter;
    CDIBPtr out = filter.Apply(img, p);
    if (!out.IsEmpty() && out.Get() != img.Get()) __builtin_trap();
    return 0;
}
