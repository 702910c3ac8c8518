// Colour managers: what passes through untouched, what is transformed, when
// a transform is kept, proofing, the second engine's settings and one
// manager per monitor.
#include <lcms2.h>

#include <cstring>

#include "common/pimage/color/color_manager.h"
#include "common/pimage/color/tests/color_fixture.h"

namespace fs = std::filesystem;
using namespace color_test;

namespace {

class ColorManagers : public ColorTest {
protected:
    void SetUp() override {
        ColorTest::SetUp();
        srgb = WriteProfile(colorDir, kSRGBProfileName, "sRGB");
        wide = WriteProfile(colorDir, "Wide.icc", "Wide", true);
        options.input = wide;
        options.proofProfile = srgb;
        settings.Reset(&options);
    }

    // One B, G, R pixel through the engine directly.
    static void Reference(const std::string& from, const std::string& to, int intent, const std::uint8_t in[3],
                          std::uint8_t out[3]) {
        cmsHPROFILE a = cmsOpenProfileFromFile(from.c_str(), "r");
        cmsHPROFILE b = cmsOpenProfileFromFile(to.c_str(), "r");
        cmsHTRANSFORM t = cmsCreateTransform(a, TYPE_BGR_8, b, TYPE_BGR_8, intent, 0);
        cmsDoTransform(t, in, out, 1);
        cmsDeleteTransform(t);
        cmsCloseProfile(a);
        cmsCloseProfile(b);
    }

    CDIBPtr Filled(int bpp, std::initializer_list<std::uint8_t> pixel, int w = 5, int h = 3) {
        CDIBPtr d = factory->GetDIB(w, h, bpp, 0, nullptr, nullptr, false, 0);
        const std::vector<std::uint8_t> px(pixel);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) std::memcpy(d->GetScanLine(y) + x * px.size(), px.data(), px.size());
        return d;
    }

    MemoryColorOptions options;
    ColorOptionsHandle settings;
    std::string srgb, wide;
};

const std::uint8_t kGreen[3] = {40, 200, 60};  // B, G, R

TEST_F(ColorManagers, GreyBitmapsAndSwitchedOffManagementPassTheSameBitmap) {
    CColorManager cm(settings, "");
    const CDIBPtr grey16 = factory->GetDIB(4, 4, 16, 0, nullptr, nullptr, true, 0);
    const CDIBPtr grey8 = factory->GetGrayDIB(4, 4);
    EXPECT_EQ(cm.TransformDIB(grey16, 0), grey16);
    EXPECT_EQ(cm.TransformDIB(grey8, 0), grey8);
    EXPECT_TRUE(cm.TransformDIB(CDIBPtr(), 0).IsEmpty());

    options.enabled = 0;
    const CDIBPtr colour = Filled(24, {1, 2, 3});
    EXPECT_EQ(cm.TransformDIB(colour, 0), colour);
    std::uint8_t row[15] = {};
    EXPECT_EQ(cm.TransformBitsInPlace(row, 1, 5, 15), 0);

    CColorManager none(ColorOptionsHandle(), "");
    EXPECT_EQ(none.IsEnabled(), 0);
    EXPECT_EQ(none.TransformDIB(colour, 0), colour);
}

TEST_F(ColorManagers, TwentyFourBitBitmapsAndRowsGoFromTheInputProfileToTheMonitor) {
    CColorManager cm(settings, "");
    std::uint8_t expected[3];
    Reference(wide, srgb, INTENT_RELATIVE_COLORIMETRIC, kGreen, expected);
    ASSERT_NE(std::memcmp(expected, kGreen, 3), 0);

    const CDIBPtr source = Filled(24, {kGreen[0], kGreen[1], kGreen[2]});
    const CDIBPtr copy = cm.TransformDIB(source, 0);
    ASSERT_FALSE(copy.IsEmpty());
    EXPECT_NE(copy, source);
    EXPECT_EQ(std::memcmp(source->GetScanLine(2) + 12, kGreen, 3), 0);  // source untouched
    EXPECT_EQ(std::memcmp(copy->GetScanLine(2) + 12, expected, 3), 0);

    const CDIBPtr same = cm.TransformDIB(source, 1);
    EXPECT_EQ(same, source);
    EXPECT_EQ(std::memcmp(source->GetScanLine(0), expected, 3), 0);

    std::uint8_t rows[2][16] = {};
    std::memcpy(rows[1] + 3, kGreen, 3);
    EXPECT_EQ(cm.TransformBitsInPlace(&rows[0][0], 2, 5, 16), 1);
    EXPECT_EQ(std::memcmp(rows[1] + 3, expected, 3), 0);
    EXPECT_EQ(cm.TransformBits(nullptr, &rows[0][0], 1, 5, 16), 0);
}

TEST_F(ColorManagers, ATransformIsKeptWhileItsKeyStaysAndRebuiltWhenItChanges) {
    CColorManager cm(settings, "");
    EXPECT_EQ(cm.HasTransform(), 1);
    EXPECT_EQ(cm.GetBuildCount(), 1);
    EXPECT_EQ(cm.UpdateTransform(), 0);  // not dirty

    cm.SetSourceProfile(wide, kColorFormatBGR8);  // the views do this per image
    cm.UpdateTransform();
    EXPECT_EQ(cm.GetBuildCount(), 1);

    // Another file with the very same header counts as the same source.
    fs::copy_file(wide, root / "copy.icc");
    options.input = (root / "copy.icc").string();
    cm.SetSourceProfile("", kColorFormatBGR8);
    cm.UpdateTransform();
    EXPECT_EQ(cm.GetBuildCount(), 1);

    options.input = srgb;  // a different profile
    cm.SetSourceProfile("", kColorFormatBGR8);
    cm.UpdateTransform();
    EXPECT_EQ(cm.GetBuildCount(), 2);
    cm.SetPixelFormat(kColorFormatBGRA8);
    cm.UpdateTransform();
    EXPECT_EQ(cm.GetBuildCount(), 3);
}

TEST_F(ColorManagers, SourceIsTheOverrideThenTheSettingsThenTheGivenProfile) {
    CColorManager cm(settings, "");
    cm.SetSourceProfile(srgb, kColorFormatBGR8);
    EXPECT_EQ(cm.GetSourceProfilePath(), wide);
    cm.SetSourceOverride("/some/override.icc");
    EXPECT_EQ(cm.GetSourceProfilePath(), "/some/override.icc");
    CColorManager bare(ColorOptionsHandle(), "");
    bare.SetSourceProfile(srgb, kColorFormatBGR8);
    EXPECT_EQ(bare.GetSourceProfilePath(), srgb);
    EXPECT_EQ(bare.GetProofProfilePath(), srgb);
}

TEST_F(ColorManagers, FormatsOtherThanTheTransformsAreCopiedUnchanged) {
    CColorManager cm(settings, "");
    const CDIBPtr bgra = Filled(32, {kGreen[0], kGreen[1], kGreen[2], 77});
    CDIBPtr out = cm.TransformDIB(bgra, 0);
    EXPECT_NE(out, bgra);
    EXPECT_EQ(std::memcmp(out->GetScanLine(1) + 4, bgra->GetScanLine(1) + 4, 4), 0);

    cm.SetSourceProfile(wide, kColorFormatBGRA8);
    out = cm.TransformDIB(bgra, 0);
    std::uint8_t expected[3];
    Reference(wide, srgb, INTENT_RELATIVE_COLORIMETRIC, kGreen, expected);
    EXPECT_EQ(std::memcmp(out->GetScanLine(1) + 4, expected, 3), 0);
    EXPECT_EQ(out->GetScanLine(1)[7], 77);  // alpha kept

    const CDIBPtr deep = Filled(64, {1, 2, 3, 4, 5, 6, 7, 8});
    out = cm.TransformDIB(deep, 0);
    EXPECT_NE(out, deep);
    EXPECT_EQ(std::memcmp(out->GetScanLine(0), deep->GetScanLine(0), 8 * 5), 0);

    // An 8-bit colour palette goes through a BGRA transform; its indices stay.
    RGBQUAD palette[2] = {{kGreen[0], kGreen[1], kGreen[2], 0}, {255, 255, 255, 0}};
    const CDIBPtr pal = factory->GetDIB(3, 2, 8, 2, palette, nullptr, false, 0);
    std::memset(pal->GetScanLine(0), 1, 3);
    std::memset(pal->GetScanLine(1), 0, 3);
    out = cm.TransformDIB(pal, 0);
    const RGBQUAD* p = out->GetPalette();
    EXPECT_EQ(p[0].rgbBlue, expected[0]);
    EXPECT_EQ(p[0].rgbGreen, expected[1]);
    EXPECT_EQ(p[0].rgbRed, expected[2]);
    EXPECT_EQ(out->GetScanLine(0)[0], 1);
}

class PrintSettings : public CPrintColorManagementOptions {};

TEST_F(ColorManagers, PrintProofingShowsTheGamutAlarmOnlyWithSoftProofOn) {
    PrintSettings print;
    print.SetPrinterProfile(srgb);
    print.SetGamutWarning(1);
    const std::uint8_t saturated[3] = {0, 255, 0};  // pure green of the wide space: outside sRGB
    struct Case {
        int softProof, exif22, mode;
        bool alarm;
    } cases[] = {{1, 0, 0, true}, {0, 0, 0, false}, {1, 1, 0, false}, {1, 0, 1, false}};
    for (const Case& c : cases) {
        print.SetSoftProof(c.softProof);
        print.SetUseExif22(c.exif22);
        print.SetColorManagementMode(c.mode);
        CPrintColorManager cm(settings, &print, "");
        EXPECT_EQ(cm.IsSoftProofEnabled(), c.alarm ? 1 : 0);
        const CDIBPtr out = cm.TransformDIB(Filled(24, {saturated[0], saturated[1], saturated[2]}), 1);
        const std::uint8_t* px = out->GetScanLine(0);
        const bool isAlarm = px[0] == 128 && px[1] == 128 && px[2] == 128;
        EXPECT_EQ(isAlarm, c.alarm) << c.softProof << c.exif22 << c.mode;
    }
    CPrintColorManager noPrint(settings, nullptr, "");
    EXPECT_EQ(noPrint.IsSoftProofEnabled(), 0);
    EXPECT_EQ(noPrint.GetProofIntent(), 0);
}

TEST_F(ColorManagers, TheSecondEngineUsesRelativeColorimetricWhateverTheProofIntent) {
    options.engine = kColorEngineSecond;
    options.intent = 0;
    CColorManager cm(settings, "");
    std::uint8_t expected[3];
    Reference(wide, srgb, INTENT_RELATIVE_COLORIMETRIC, kGreen, expected);
    EXPECT_EQ(cm.HasTransform(), 1);
    const CDIBPtr out24 = cm.TransformDIB(Filled(24, {kGreen[0], kGreen[1], kGreen[2]}), 0);
    EXPECT_EQ(std::memcmp(out24->GetScanLine(0), expected, 3), 0);
    // Its 32-bit rows need no change of pixel format.
    const CDIBPtr out32 = cm.TransformDIB(Filled(32, {kGreen[0], kGreen[1], kGreen[2], 9}), 0);
    EXPECT_EQ(std::memcmp(out32->GetScanLine(0), expected, 3), 0);
    EXPECT_EQ(out32->GetScanLine(0)[3], 9);
}

TEST_F(ColorManagers, EveryMonitorHasItsOwnManagerAndTransform) {
    auto displays = std::make_shared<FakeDisplays>();
    displays->devices = {{"DISPLAY1", true}, {"DISPLAY2", false}, {"DISPLAY3", true}};
    displays->profiles = {{"DISPLAY3", ReadBytes(wide)}};
    const auto w1 = reinterpret_cast<sys::HWND>(0x10), w3 = reinterpret_cast<sys::HWND>(0x30),
               w9 = reinterpret_cast<sys::HWND>(0x90);
    displays->windows = {{w1, "DISPLAY1"}, {w3, "DISPLAY3"}, {w9, "DISPLAY9"}};
    SetDisplayDevices(displays);
    options.input = srgb;

    CMultiMonitorColorManager multi(settings, 0, nullptr);
    EXPECT_EQ(multi.GetManagerCount(), 2u);  // the detached monitor has none
    ColorManagerPtr m1 = multi.GetManagerForWindow(w1);
    ColorManagerPtr m3 = multi.GetManagerForWindow(w3);
    ASSERT_TRUE(m1 && m3);
    EXPECT_NE(m1.get(), m3.get());
    EXPECT_EQ(m1.UseCount(), 2);
    EXPECT_TRUE(multi.GetManagerForWindow(w9).IsNull());
    EXPECT_EQ(m1->GetProfilePath(), srgb);
    EXPECT_EQ(ReadBytes(m3->GetProfilePath()), ReadBytes(wide));

    multi.SetProfileForAllMonitors(srgb, kColorFormatBGR8);
    std::uint8_t expected[3];
    Reference(srgb, wide, INTENT_RELATIVE_COLORIMETRIC, kGreen, expected);
    const CDIBPtr on1 = m1->TransformDIB(Filled(24, {kGreen[0], kGreen[1], kGreen[2]}), 0);
    const CDIBPtr on3 = m3->TransformDIB(Filled(24, {kGreen[0], kGreen[1], kGreen[2]}), 0);
    EXPECT_EQ(std::memcmp(on1->GetScanLine(0), kGreen, 3), 0);  // sRGB to sRGB
    EXPECT_EQ(std::memcmp(on3->GetScanLine(0), expected, 3), 0);
    EXPECT_EQ(multi.IsEnabled(), 1);

    SetDisplayDevices(nullptr);
    EXPECT_EQ(CMultiMonitorColorManager(settings, 0, nullptr).IsEnabled(), 0);
}

TEST_F(ColorManagers, PreviewManagersFollowBothSwitches) {
    struct Case {
        int enabled, preview, expected;
    } cases[] = {{1, 1, 1}, {0, 1, 0}, {1, 0, 0}};
    for (const Case& c : cases) {
        options.enabled = c.enabled;
        options.preview = c.preview;
        EXPECT_EQ(CPreviewColorManager(settings, "").IsEnabled(), c.expected);
        EXPECT_EQ(CColorManager(settings, "").IsEnabled(), c.enabled);
    }
}

}  // namespace
