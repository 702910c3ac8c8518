// Writes the seed files of the opcode-list fuzzer: warps written by our own
// writer (one plane that moves nothing, three planes with radial and
// tangential terms off the centre), and the same warp behind an opcode of
// another kind, so the reader's walk past other opcodes is reached too.
//
//   dng_fuzz_seeds <folder>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dng/dng_warp_rectilinear.h"
#include "platform/system/testing/seed_folder.h"

namespace {

std::string_view View(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The list with an opcode of another kind (a 12-byte parameter block) put
// before its first one.
std::vector<uint8_t> BehindAnotherOpcode(std::vector<uint8_t> list) {
    list[3] = static_cast<uint8_t>(list[3] + 1);  // the count, big-endian, below 255
    const std::vector<uint8_t> other = {0, 0, 0, 9,  1, 3, 0, 0,  0, 0, 0, 1,  0, 0, 0, 12,
                                        0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0};
    list.insert(list.begin() + 4, other.begin(), other.end());
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = sys::testing::SeedFolder(argc, argv);
    if (folder.empty()) return 2;
    const dng::dng_warp_params_rectilinear identity;
    dng::dng_warp_params_rectilinear lens;
    lens.fPlanes = 3;
    for (uint32_t k = 0; k < lens.fPlanes; ++k) {
        lens.fRadParams[k][0] = 1.0 - 0.01 * k;
        lens.fRadParams[k][1] = -0.12;
        lens.fRadParams[k][2] = 0.03;
        lens.fRadParams[k][3] = -0.002;
        lens.fTanParams[k][0] = 0.001;
        lens.fTanParams[k][1] = -0.0005;
    }
    lens.fCenter = {0.48, 0.52};
    const auto lensList = dng::MakeWarpRectilinearOpcodeList(lens);
    using sys::testing::WriteSeed;
    const bool ok = WriteSeed(folder, "identity.bin", View(dng::MakeWarpRectilinearOpcodeList(identity))) &&
                    WriteSeed(folder, "three-planes.bin", View(lensList)) &&
                    WriteSeed(folder, "behind-another-opcode.bin", View(BehindAnotherOpcode(lensList)));
    return ok ? 0 : 1;
}
