// Converting bitmaps between two profiles: result codes per engine and
// format, what is converted and what is kept.
#include <lcms2.h>

#include <cstring>

#include "common/pimage/color/profile_conversion.h"
#include "common/pimage/color/tests/color_fixture.h"

using namespace color_test;

namespace {

class ProfileConversion : public ColorTest {
protected:
    void SetUp() override {
        ColorTest::SetUp();
        srgb = WriteProfile(colorDir, kSRGBProfileName, "sRGB");
        wide = WriteProfile(colorDir, "Wide.icc", "Wide", true);
    }

    CDIBPtr Make(DIBPixelFormat f) {
        static const RGBQUAD palette[2] = {{40, 200, 60, 0}, {1, 2, 3, 0}};
        CDIBPtr d;
        switch (f) {
            case kDIB_BGR24: d = factory->GetDIB(3, 2, 24); break;
            case kDIB_BGRA32: d = factory->GetDIB(3, 2, 32); break;
            case kDIB_RGBA64: d = factory->GetDIB(3, 2, 64); break;
            case kDIB_Gray16: d = factory->GetDIB(3, 2, 16, 0, nullptr, nullptr, true); break;
            case kDIB_Pal8: d = factory->GetDIB(3, 2, 8, 2, palette); break;
            default: break;
        }
        for (int y = 0; y < 2; ++y) {
            std::uint8_t* row = d->GetScanLine(y);
            for (int i = 0; i < static_cast<int>(d->GetStride()); ++i) row[i] = static_cast<std::uint8_t>(40 + 37 * i);
            if (f == kDIB_Pal8) std::memset(row, 1, 3);
            if (f == kDIB_BGRA32)
                for (int x = 0; x < 3; ++x) row[4 * x + 3] = 99;
        }
        return d;
    }

    std::string srgb, wide;
};

TEST_F(ProfileConversion, ResultCodesByEngineAndFormat) {
    struct Case {
        DIBPixelFormat format;
        int engine;
        int code;
        bool resultEmpty;
    } cases[] = {
        {kDIB_BGR24, kProfileEngineLittleCMS, kProfileConvertDone, false},
        {kDIB_BGRA32, kProfileEngineLittleCMS, kProfileConvertDone, false},
        {kDIB_RGBA64, kProfileEngineLittleCMS, kProfileConvertDone, false},
        {kDIB_Pal8, kProfileEngineLittleCMS, kProfileConvertDone, false},
        {kDIB_Gray16, kProfileEngineLittleCMS, kProfileConvertUnsupportedFormat, false},
        {kDIB_BGR24, kProfileEngineSecond, kProfileConvertDone, false},
        {kDIB_RGBA64, kProfileEngineSecond, kProfileConvertDone, false},
        {kDIB_BGRA32, kProfileEngineSecond, kProfileConvertUnsupportedFormat, true},
        {kDIB_Gray16, kProfileEngineSecond, kProfileConvertUnsupportedFormat, true},
    };
    for (const Case& c : cases) {
        const CDIBPtr source = Make(c.format);
        CDIBPtr result = source;  // the unsupported Little CMS case leaves it alone
        EXPECT_EQ(ConvertDIBProfile(source, wide, srgb, 1, result, c.engine, 0), c.code)
            << std::hex << c.format << " engine " << c.engine;
        EXPECT_EQ(result.IsEmpty(), c.resultEmpty) << std::hex << c.format << " engine " << c.engine;
        if (c.code == kProfileConvertDone) {
            EXPECT_NE(result, source);
        }
    }
}

TEST_F(ProfileConversion, BadArgumentsAreRefusedBeforeAnyBitmapIsMade) {
    const CDIBPtr source = Make(kDIB_BGR24);
    CDIBPtr result;
    EXPECT_EQ(ConvertDIBProfile(source, wide, (root / "none.icc").string(), 1, result, 0, 0), kProfileConvertFailed);
    EXPECT_EQ(ConvertDIBProfile(source, "", srgb, 1, result, 0, 0), kProfileConvertFailed);
    EXPECT_EQ(ConvertDIBProfile(CDIBPtr(), wide, srgb, 1, result, 0, 0), kProfileConvertFailed);
    EXPECT_TRUE(result.IsEmpty());
    // Engine 3 does nothing at all.
    CDIBPtr untouched = source;
    EXPECT_EQ(ConvertDIBProfile(source, "", "", 1, untouched, kProfileEngineNone, 0), kProfileConvertDone);
    EXPECT_EQ(untouched, source);
    // A file that is no profile: Little CMS cannot open it.
    const std::string junk = (root / "junk.icc").string();
    std::FILE* f = std::fopen(junk.c_str(), "wb");
    std::fputs("junk", f);
    std::fclose(f);
    EXPECT_EQ(ConvertDIBProfile(source, junk, srgb, 1, result, 0, 0), kProfileConvertFailed);
}

TEST_F(ProfileConversion, PixelsMatchTheEngineAndAlphaAndIndicesStay) {
    for (int viaSection : {0, 1}) {
        const CDIBPtr source = Make(kDIB_BGRA32);
        CDIBPtr result;
        ASSERT_EQ(ConvertDIBProfile(source, wide, srgb, 0, result, 0, viaSection), kProfileConvertDone);
        cmsHPROFILE a = cmsOpenProfileFromFile(wide.c_str(), "r"), b = cmsOpenProfileFromFile(srgb.c_str(), "r");
        cmsHTRANSFORM t = cmsCreateTransform(a, TYPE_BGRA_8, b, TYPE_BGRA_8, 0, 0);
        std::uint8_t expected[12];
        std::memcpy(expected, source->GetScanLine(1), 12);
        cmsDoTransform(t, source->GetScanLine(1), expected, 3);
        cmsDeleteTransform(t);
        cmsCloseProfile(a);
        cmsCloseProfile(b);
        EXPECT_EQ(std::memcmp(result->GetScanLine(1), expected, 12), 0) << viaSection;
        EXPECT_EQ(result->GetScanLine(1)[7], 99);
    }
    const CDIBPtr pal = Make(kDIB_Pal8);
    CDIBPtr result;
    ASSERT_EQ(ConvertDIBProfile(pal, wide, srgb, 1, result, 1, 0), kProfileConvertDone);
    EXPECT_NE(result->GetPalette()[0].rgbGreen, pal->GetPalette()[0].rgbGreen);
    EXPECT_EQ(std::memcmp(result->GetScanLine(0), pal->GetScanLine(0), 3), 0);
}

}  // namespace
