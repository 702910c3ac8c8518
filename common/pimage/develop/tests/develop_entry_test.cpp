// The non-UI develop entry.
#include "common/pimage/develop/develop_entry.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/develop/develop_processor.h"
#include "common/pimage/develop/develop_settings_text.h"

namespace {

sys::SIZE g_builtFor{-1, -1};
int g_groupsWithMasks = 0;

// Tone stages that hand images back unchanged (the raw path needs some).
class PassStages : public IDevelopToneStages {
public:
    CDIBPtr RunToneAndColorPass(CDevelopProcessor&, const CDIBPtr& i, const sys::RECT&, const CDevelopParams& s,
                                const ToneColorPassOptions&) override {
        g_groupsWithMasks = 0;
        for (int g = 0; g < CDevelopParams::kGroupCount; ++g)
            if (!s.GetGroup(g).Adjustments[0].Mask.IsEmpty()) ++g_groupsWithMasks;
        return i;
    }
    CDIBPtr RunColorPipeline(CDevelopProcessor& p, const CDIBPtr& i, const sys::RECT& r, const CDevelopParams& s,
                             const ToneColorPassOptions& o) override {
        return RunToneAndColorPass(p, i, r, s, o);
    }
    CDIBPtr BuildDefringeMask(CDevelopProcessor&, const CDIBPtr&, const CDevelopParams&, double) override { return {}; }
    bool PrepareLocalContrast(CDevelopProcessor&, const CDIBPtr&, const CDevelopParams&) override { return true; }
    CDIBPtr Demosaic(CDevelopProcessor&, const CDIBPtr& i, const CDevelopParams&, int) override { return i; }
    bool LocalContrastReady(sys::SIZE, const sys::SIZE*) override { return false; }
    double InputWhiteLevel() const override { return 16383; }
    CDIBPtr LocalContrastMap(int) const override { return {}; }
    void ClearLocalContrastLayers() override {}
    void ReleaseLocalContrastSource() override {}
    void ClearTables() override {}
    void ReleaseMaskImages() override {}
};

class DevelopEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDIBFactory();
        SetDevelopToneStagesFactory([]() -> std::unique_ptr<IDevelopToneStages> { return std::make_unique<PassStages>(); });
        image = GetDIBFactory()->GetDIB(20, 10, 24);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 60; ++x) image->GetScanLine(y)[x] = static_cast<std::uint8_t>(x < 30 ? 90 : 120);
    }
    void TearDown() override {
        SetDevelopToneStagesFactory(nullptr);
        SetDevelopMaskBuilder(nullptr);
    }
    CDIBPtr image;
};

TEST_F(DevelopEntryTest, DefaultAndStoredSettings) {
    const CDIBPtr plain = ApplyDevelopProcessing(image, 0, nullptr, nullptr, nullptr, "", 1.0, nullptr, nullptr, 0, 0, {}, 0);
    ASSERT_FALSE(plain.IsEmpty());
    EXPECT_EQ(std::memcmp(plain->GetScanLine(5), image->GetScanLine(5), 60), 0);

    CDevelopParams sharp;
    sharp.Sharpening.Active = 1;
    sharp.Sharpening.Amount = 100;
    sharp.Sharpening.Radius = 2;
    std::string text;
    ASSERT_TRUE(WriteDevelopSettings(sharp, text));
    const CDIBPtr out = ApplyDevelopProcessing(image, 0, nullptr, nullptr, nullptr, text.c_str(), 1.0, nullptr, nullptr, 0,
                                               0, {}, 0);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_NE(std::memcmp(out->GetScanLine(5), image->GetScanLine(5), 60), 0);
}

TEST_F(DevelopEntryTest, RawResultsAreOpaqueAndMasksReachTheirGroups) {
    CDIBPtr deep = GetDIBFactory()->GetDIB(8, 6, 64);
    std::memset(deep->GetScanLine(0), 0, 8 * 8);
    RawRenderSettings info;
    info.Filters = 0x94949494;
    const CDIBPtr out = ApplyDevelopProcessing(deep, 1, nullptr, &info, nullptr, nullptr, 1.0, nullptr, nullptr, 0, 0, {}, 0);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(out->GetScanLine(0))[3], 65535);

    DevelopMaskMap masks;
    masks[{2, 2}][0] = GetDIBFactory()->GetGrayDIB(8, 6);  // tuning brushes
    masks[{9, 9}][0] = GetDIBFactory()->GetGrayDIB(8, 6);  // no such group
    ApplyDevelopProcessing(deep, 1, nullptr, &info, nullptr, nullptr, 1.0, nullptr, nullptr, 0, 0, masks, 1);
    EXPECT_EQ(g_groupsWithMasks, 1);

    // Without masks the registered builder makes them at the picture's size.
    SetDevelopMaskBuilder([](CDevelopParams&, sys::SIZE size, const CDIBPtr&) { g_builtFor = size; });
    ApplyDevelopProcessing(image, 0, nullptr, nullptr, nullptr, nullptr, 1.0, nullptr, nullptr, 0, 0, {}, 0);
    EXPECT_EQ(g_builtFor.cx, 20);
    EXPECT_EQ(g_builtFor.cy, 10);
}

}  // namespace
