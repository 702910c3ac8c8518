// The rectilinear warp's arithmetic, its opcode list as outside input, and
// reading it from a DNG file written here with libtiff.
#include "platform/dng/dng_file.h"
#include "platform/dng/tests/dng_test_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace dng {
namespace {

dng_warp_params_rectilinear Sample() {
    dng_warp_params_rectilinear w;
    w.fPlanes = 3;
    const double rad[3][4] = {{1.0, 0.1, -0.02, 0.003}, {0.99, 0.05, 0, 0}, {1.01, -0.04, 0.01, 0}};
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 4; ++i) w.fRadParams[k][i] = rad[k][i];
        w.fTanParams[k][0] = 0.001 * (k + 1);
        w.fTanParams[k][1] = -0.002;
    }
    w.fCenter = {0.4, 0.55};  // v, h
    return w;
}

TEST(DngWarp, Arithmetic) {
    const dng_warp_params_rectilinear w = Sample();
    struct Case {
        uint32_t plane;
        double r2, ratio;
    } cases[] = {{0, 0.0, 1.0}, {0, 0.5, 1.0 + 0.05 - 0.005 + 0.000375}, {1, 1.0, 1.04}, {2, 0.25, 1.0 + 0.000625}};
    for (const auto& c : cases) EXPECT_NEAR(w.EvaluateRatio(c.plane, c.r2), c.ratio, 1e-12) << c.plane;
    // Tangential: horizontal kt0 (2 dx dy) + kt1 (r^2 + 2 dx^2), vertical
    // kt1 (2 dx dy) + kt0 (r^2 + 2 dy^2).
    const double dx = 0.3, dy = -0.2, r2 = dx * dx + dy * dy;
    const dng_point_real64 t = w.EvaluateTangential(1, r2, {dy, dx}, {dy * dy, dx * dx});
    EXPECT_NEAR(t.h, 0.002 * 2 * dx * dy - 0.002 * (r2 + 2 * dx * dx), 1e-15);
    EXPECT_NEAR(t.v, -0.002 * 2 * dx * dy + 0.002 * (r2 + 2 * dy * dy), 1e-15);

    dng_warp_params_rectilinear nop;
    EXPECT_TRUE(nop.IsNOPAll());
    nop.fTanParams[0][1] = 0.1;
    EXPECT_TRUE(nop.IsRadNOPAll());
    EXPECT_FALSE(nop.IsTanNOPAll());
    EXPECT_FALSE(w.IsNOPAll());
    dng_warp_params_rectilinear bad = w;
    bad.fRadParams[2][1] = NAN;
    EXPECT_FALSE(bad.IsValid());
    bad = w;
    bad.fPlanes = 0;
    EXPECT_FALSE(bad.IsValid());
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4 && at + i < b.size(); ++i) b.at(at + i) = uint8_t(v >> (24 - 8 * i));
}

TEST(DngWarp, OpcodeLists) {
    const dng_warp_params_rectilinear w = Sample();
    const std::vector<uint8_t> list = MakeWarpRectilinearOpcodeList(w);
    ASSERT_EQ(list.size(), 4u + 16u + 4u + 3u * 48u + 16u);
    dng_warp_params_rectilinear back;
    ASSERT_TRUE(FindWarpRectilinear(list.data(), list.size(), &back));
    EXPECT_TRUE(back == w);

    // Another opcode before it is stepped over.
    std::vector<uint8_t> two = {0, 0, 0, 2, 0, 0, 0, 9, 1, 3, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0xAA, 0xBB, 0xCC};
    two.insert(two.end(), list.begin() + 4, list.end());
    ASSERT_TRUE(FindWarpRectilinear(two.data(), two.size(), &back));
    EXPECT_TRUE(back == w);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> damaged;
    damaged.push_back({"empty", {}});
    damaged.push_back({"cut short", std::vector<uint8_t>(list.begin(), list.end() - 1)});
    damaged.push_back({"count past the opcodes", {0, 0, 0, 3, 0, 0, 0, 9, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
    auto size = list;
    Put32(size, 16, 0xFFFFFFF0u);
    damaged.push_back({"parameter size past the end", size});
    auto planes = list;
    Put32(planes, 20, 2);  // two planes in a block sized for three
    damaged.push_back({"block of the wrong size", planes});
    auto zero = list;
    Put32(zero, 20, 0);
    damaged.push_back({"no planes", zero});
    auto nan = list;
    for (int i = 0; i < 8; ++i) nan[24 + size_t(i)] = i == 0 ? 0x7F : (i == 1 ? 0xF8 : 0);  // kr0 of plane 0
    damaged.push_back({"not a number", nan});
    damaged.push_back({"other opcodes only", {0, 0, 0, 1, 0, 0, 0, 9, 1, 3, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}});
    for (const auto& c : damaged) EXPECT_FALSE(FindWarpRectilinear(c.bytes.data(), c.bytes.size(), &back)) << c.what;
}

TEST(DngWarp, ReadFromAFile) {
    const auto dir = std::filesystem::temp_directory_path();
    const auto withWarp = dir / "tolvex_dng_warp.dng", without = dir / "tolvex_dng_plain.dng",
               notTiff = dir / "tolvex_dng_text.dng";
    const dng_warp_params_rectilinear w = Sample();
    const auto list = MakeWarpRectilinearOpcodeList(w);
    const std::uint8_t pixels[2 * 4 * 3] = {};
    ASSERT_TRUE(testing::WriteRgbDng(withWarp, 4, 2, pixels, &list));
    ASSERT_TRUE(testing::WriteRgbDng(without, 4, 2, pixels, nullptr));
    std::ofstream(notTiff) << "not a picture";
    dng_warp_params_rectilinear back;
    EXPECT_TRUE(ReadWarpRectilinear(withWarp, &back));
    EXPECT_TRUE(back == w);
    EXPECT_FALSE(ReadWarpRectilinear(without, &back));
    EXPECT_FALSE(ReadWarpRectilinear(notTiff, &back));
    EXPECT_FALSE(ReadWarpRectilinear(dir / "tolvex_no_such_file.dng", &back));
    for (const auto& p : {withWarp, without, notTiff}) std::filesystem::remove(p);
}

}  // namespace
}  // namespace dng
