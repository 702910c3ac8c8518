// Windows bitmaps: the rows are already a bitmap's rows. 32-bit pages whose
// alpha matters get a version-4 header with the alpha mask; the others a
// plain 40-byte header.
#include <cstring>

#include "platform/plugins/encoders/encoders.h"

namespace aple {
namespace {

void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

}  // namespace

int EncodeBmp(const PageView& page, Progress& progress, Bytes* out) {
    if (page.Format() == kPfRgba64 || page.Format() == kPfGrey16) return apl::kIeErrPixelFormat;
    const bool v4 = page.Format() == kPfBgra32 && page.AlphaMeaningful();
    const std::uint32_t headerSize = v4 ? 108 : 40;
    const std::uint32_t colours = page.IsPalette() ? static_cast<std::uint32_t>(page.PaletteSize()) : 0;
    const std::uint64_t imageSize = std::uint64_t{page.RowBytes()} * static_cast<std::uint64_t>(page.Height());
    const std::uint64_t offBits = 14 + headerSize + 4 * colours;
    if (offBits + imageSize > 0xFFFFFFFFu) return apl::kIeErrTooLarge;
    Bytes& b = *out;
    b.clear();
    b.reserve(static_cast<std::size_t>(offBits + imageSize));
    b.push_back('B');
    b.push_back('M');
    Put32(b, static_cast<std::uint32_t>(offBits + imageSize));
    Put32(b, 0);
    Put32(b, static_cast<std::uint32_t>(offBits));
    Put32(b, headerSize);
    Put32(b, static_cast<std::uint32_t>(page.Width()));
    Put32(b, static_cast<std::uint32_t>(page.Height()));  // bottom-up
    Put16(b, 1);
    Put16(b, static_cast<std::uint32_t>(page.Bits()));
    Put32(b, v4 ? 3u : 0u);  // BI_BITFIELDS with the masks of the version-4 header, else BI_RGB
    Put32(b, static_cast<std::uint32_t>(imageSize));
    Put32(b, 2835);  // 72 dots per inch
    Put32(b, 2835);
    Put32(b, colours);
    Put32(b, 0);
    if (v4) {
        Put32(b, 0x00FF0000);
        Put32(b, 0x0000FF00);
        Put32(b, 0x000000FF);
        Put32(b, 0xFF000000);
        Put32(b, 0x73524742);  // LCS_sRGB
        for (int i = 0; i < 12; ++i) Put32(b, 0);  // end points and gamma
    }
    for (std::uint32_t i = 0; i < colours; ++i) {
        const std::uint8_t* p = &page.PaletteRgb()[i * 3];
        b.insert(b.end(), {p[2], p[1], p[0], 0});
    }
    for (int y = page.Height() - 1; y >= 0; --y) {
        const std::uint8_t* row = page.Row(y);
        b.insert(b.end(), row, row + page.RowBytes());
        if ((y & 255) == 0 && !progress.Report(page.Height() - y, page.Height())) return apl::kIeErrCancelled;
    }
    return 0;
}

}  // namespace aple
