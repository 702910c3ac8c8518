// Mirrored and flipped copies, and the tone curve between two images.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/gpu/cpu_pixels.h"
#include "platform/system/testing/temp_dir.h"

namespace {

class CpuPixels : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
    void TearDown() override { DestroyDIBFactory(); }
};

TEST_F(CpuPixels, MirrorAndFlip) {
    CDIBPtr bits = GetDIBFactory()->GetDIB(10, 1, 1);
    std::memset(bits->GetScanLine(0), 0, 4);
    bits->GetScanLine(0)[0] = 0x80;  // pixel 0
    CDIBPtr out = GetDIBFactory()->GetDIB(10, 1, 1);
    ASSERT_TRUE(MirrorFlipCopy(bits, out, true, false, nullptr, nullptr, 0, 1));
    EXPECT_EQ(out->GetScanLine(0)[0], 0);
    EXPECT_EQ(out->GetScanLine(0)[1], 0x40);  // pixel 9

    CDIBPtr rgb = GetDIBFactory()->GetDIB(3, 2, 24);
    std::memset(rgb->GetBits(), 0, rgb->GetImageSize());
    rgb->GetScanLine(0)[0] = 77;  // memory row 0, column 0
    CDIBPtr both = GetDIBFactory()->GetDIB(3, 2, 24);
    ASSERT_TRUE(MirrorFlipCopy(rgb, both, true, true, nullptr, nullptr, 0, 1));
    EXPECT_EQ(both->GetScanLine(1)[6], 77);
    EXPECT_FALSE(MirrorFlipCopy(rgb, GetDIBFactory()->GetDIB(3, 2, 32), true, true, nullptr, nullptr, 0, 1));
    int reports = 0;
    auto count = [](void* d, unsigned, unsigned) -> int {
        ++*static_cast<int*>(d);
        return 1;
    };
    ASSERT_TRUE(MirrorFlipCopy(rgb, both, false, false, count, &reports, 0, 1));
    EXPECT_EQ(reports, 2);  // 50 and 100 percent
}

TEST_F(CpuPixels, ToneCurveOfIdenticalImagesIsTheIdentity) {
    sys::testing::TempDir dir("curve");
    CDIBPtr img = GetDIBFactory()->GetDIB(256, 1, 24);
    for (int x = 0; x < 256; ++x) std::memset(img->GetScanLine(0) + 3 * x, x, 3);
    const auto* h = &img->GetInfo()->bmiHeader;
    ASSERT_EQ(ExportToneCurve(h, img->GetBits(), h, img->GetBits(), nullptr, nullptr, dir / "Curve.txt"), 1);
    std::ifstream in(dir / "Curve.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::string expected;
    for (int i = 0; i < 255; ++i) expected += std::to_string(i) + "\n";  // level 255 is counted, not written
    EXPECT_EQ(text.str(), expected);
    auto cancel = [](void*, unsigned, unsigned) -> int { return 0; };
    EXPECT_EQ(ExportToneCurve(h, img->GetBits(), h, img->GetBits(), cancel, nullptr, dir / "none.txt"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.txt"));
}

}  // namespace
