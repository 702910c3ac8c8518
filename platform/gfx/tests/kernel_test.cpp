#include "platform/gfx/fx/kernel.h"

#include <gtest/gtest.h>

#include <array>

namespace gfx {
namespace {

struct Rgb {
    float red, green, blue;
};

// Writes the block it was handed into the first pixel of the output.
void WriteBlock(const KernelArgs& args, const Rgb& k) {
    float* p = args.out->Row(args.out->rect.top);
    p[0] = k.red, p[1] = k.green, p[2] = k.blue, p[3] = 1;
}
void WriteOnes(const KernelArgs& args, const Rgb&) {
    float* p = args.out->Row(args.out->rect.top);
    p[0] = p[1] = p[2] = p[3] = 1;
}

std::array<float, 3> RunKernel(std::string_view name, const float* block, size_t bytes) {
    KernelFn k = FindKernel(name);
    EXPECT_TRUE(k) << name;
    if (!k) return {};
    Tile out;
    out.Reset({0, 0, 1, 1});
    KernelArgs args;
    args.constants = reinterpret_cast<const uint8_t*>(block);
    args.constantSize = bytes;
    args.out = &out;
    k(args);
    return {out.px[0], out.px[1], out.px[2]};
}

TEST(KernelTable, TypedBlockIsZeroFilledOrCut) {
    ASSERT_TRUE(RegisterKernel<&WriteBlock>("test.block"));
    const float block[4] = {0.25f, 0.5f, 0.75f, 9.0f};
    const struct {
        const char* what;
        const float* data;
        size_t bytes;
        std::array<float, 3> seen;
    } cases[] = {
        {"whole block", block, 12, {0.25f, 0.5f, 0.75f}},
        {"longer block is cut", block, 16, {0.25f, 0.5f, 0.75f}},
        {"shorter block: the rest is zero", block, 4, {0.25f, 0, 0}},
        {"no block", nullptr, 0, {0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(RunKernel("test.block", c.data, c.bytes), c.seen) << c.what;
}

TEST(KernelTable, NamesRegisterReplaceAndRefuse) {
    EXPECT_FALSE(FindKernel("test.unknown"));
    EXPECT_FALSE(RegisterKernel("", &detail::RunWithConstants<&WriteOnes>));
    EXPECT_FALSE(RegisterKernel("test.null", nullptr));
    EXPECT_FALSE(FindKernel("test.null"));

    ASSERT_TRUE(RegisterKernel<&WriteBlock>("test.replace"));
    const float block[3] = {0.5f, 0.5f, 0.5f};
    EXPECT_EQ(RunKernel("test.replace", block, 12), (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
    ASSERT_TRUE(RegisterKernel<&WriteOnes>("test.replace"));
    EXPECT_EQ(RunKernel("test.replace", block, 12), (std::array<float, 3>{1, 1, 1}));
    // Names are matched exactly.
    EXPECT_FALSE(FindKernel("TEST.REPLACE"));
    EXPECT_FALSE(FindKernel("test.replac"));
}

}  // namespace
}  // namespace gfx
