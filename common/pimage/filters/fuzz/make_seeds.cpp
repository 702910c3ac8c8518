// Writes the seed files of the fuzzers that read their input through
// fuzz_input.h: for each operation a fuzzer picks, a file with an 8 x 8
// picture (24-bit colour and 8-bit grey, a gradient with a bright spot),
// the operation's number and a run of moderate parameter values, so every
// operation starts from a real picture and settings in range.
//
//   filter_fuzz_seeds <operations> <folder>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system/testing/seed_folder.h"

namespace {

// The picture as fuzzin::Picture reads it: the depth's index in its table
// (2: 24 bits, 0: 8 bits), width - 1, height - 1, then the rows.
std::vector<std::uint8_t> Picture(int depthIndex, int bytesPerPixel) {
    constexpr int kSide = 8;
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(depthIndex), kSide - 1, kSide - 1};
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            for (int c = 0; c < bytesPerPixel; ++c)
                out.push_back(x == 5 && y == 2 ? 250 : static_cast<std::uint8_t>(20 + 25 * x + 5 * y + 30 * c));
    return out;
}

// Values the reader turns into small integers and reals around 0 (its
// selector byte first, then the value), with a flag byte between.
std::vector<std::uint8_t> Parameters() {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < 48; ++i) {
        out.push_back(static_cast<std::uint8_t>(3 + 8 * (i % 4)));  // the selector: low bits 3
        out.push_back(static_cast<std::uint8_t>(i % 2 ? 144 + 7 * (i % 9) : 4 + 11 * (i % 7)));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = sys::testing::SeedFolder(argc, argv, 1, "<operations> <folder>");
    const int operations = folder.empty() ? 0 : std::atoi(argv[1]);
    if (operations <= 0) return 2;
    const std::vector<std::uint8_t> params = Parameters();
    bool ok = true;
    for (const auto& [name, picture] : {std::pair{"colour", Picture(2, 3)}, std::pair{"grey", Picture(0, 1)}}) {
        for (int op = 0; op < operations; ++op) {
            std::vector<std::uint8_t> bytes = picture;
            bytes.push_back(static_cast<std::uint8_t>(op));
            bytes.insert(bytes.end(), params.begin(), params.end());
            ok = ok && sys::testing::WriteSeed(folder, std::string(name) + "-op" + std::to_string(op) + ".bin",
                                               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
    }
    return ok ? 0 : 1;
}
