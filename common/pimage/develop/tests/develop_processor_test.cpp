// The develop processor's run dispatch, cache upkeep and settings tests.
#include "common/pimage/develop/develop_processor.h"

#include <gtest/gtest.h>

#include "common/pimage/bitmap/dib_factory.h"
#include "platform/system/eventlog.h"

#include <cstring>
#include <random>

namespace {

int g_layerClears = 0;

// What the tone stages were asked to do.
struct StageLog {
    int tonePasses = 0, colourPipelines = 0, defringeMasks = 0, localContrast = 0, demosaics = 0;
    std::vector<ToneColorPassOptions> options;
};
StageLog g_stages;

// Tone stages that hand every image back unchanged and note the calls.
class CountingStages : public IDevelopToneStages {
public:
    CDIBPtr RunToneAndColorPass(CDevelopProcessor&, const CDIBPtr& image, const sys::RECT&, const CDevelopParams&,
                                const ToneColorPassOptions& o) override {
        ++g_stages.tonePasses;
        g_stages.options.push_back(o);
        return image;
    }
    CDIBPtr RunColorPipeline(CDevelopProcessor&, const CDIBPtr& image, const sys::RECT&, const CDevelopParams&,
                             const ToneColorPassOptions& o) override {
        ++g_stages.colourPipelines;
        g_stages.options.push_back(o);
        return image;
    }
    CDIBPtr BuildDefringeMask(CDevelopProcessor&, const CDIBPtr&, const CDevelopParams&, double) override {
        ++g_stages.defringeMasks;
        return GetDIBFactory()->GetGrayDIB(4, 4);
    }
    bool PrepareLocalContrast(CDevelopProcessor&, const CDIBPtr&, const CDevelopParams&) override {
        ++g_stages.localContrast;
        return true;
    }
    CDIBPtr Demosaic(CDevelopProcessor&, const CDIBPtr& image, const CDevelopParams&, int) override {
        ++g_stages.demosaics;
        return image;
    }
    bool LocalContrastReady(sys::SIZE, const sys::SIZE*) override { return false; }
    double InputWhiteLevel() const override { return 16383; }
    CDIBPtr LocalContrastMap(int) const override { return {}; }
    void ClearLocalContrastLayers() override { ++g_layerClears; }
    void ReleaseLocalContrastSource() override {}
    void ClearTables() override {}
    void ReleaseMaskImages() override {}
};

// A processor whose variants hand back the source and say which ran.
class Probe : public CDevelopProcessor {
public:
    std::string ran;

protected:
    CDIBPtr Pass(const char* name, const CDIBPtr& s) {
        ran = name;
        RunStatus = 1;
        return s;
    }
    CDIBPtr RunFull(const CDIBPtr& s, const CDevelopParams&) override { return Pass("full", s); }
    CDIBPtr RunPreview(const CDIBPtr& s, const CDevelopParams&) override { return Pass("preview", s); }
    CDIBPtr RunDetailRegion(const CDIBPtr& s, const CDevelopParams&) override { return Pass("region", s); }
    CDIBPtr RunGeometryEdit(const CDIBPtr& s, const CDevelopParams&) override { return Pass("geometry", s); }
    CDIBPtr RunHealEdit(const CDIBPtr& s, const CDevelopParams&) override { return Pass("heal", s); }
};

class DevelopProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDIBFactory();
        SetDevelopToneStagesFactory([]() -> std::unique_ptr<IDevelopToneStages> {
            return std::make_unique<CountingStages>();
        });
        image = GetDIBFactory()->GetDIB(16, 12, 24);
        g_layerClears = 0;
        g_stages = StageLog();
    }
    void TearDown() override { SetDevelopToneStagesFactory(nullptr); }

    // Fills every stage cache with a marker image.
    static void FillCaches(CDevelopProcessor& p) {
        for (int c = 0; c < CDevelopProcessor::kStageCacheCount; ++c)
            p.StageCacheSlot(static_cast<CDevelopProcessor::StageCache>(c)) = GetDIBFactory()->GetDIB(2, 2, 24);
    }
    static std::string Kept(const CDevelopProcessor& p) {
        std::string s;
        for (int c = 0; c < CDevelopProcessor::kStageCacheCount; ++c)
            s += p.GetStageCache(static_cast<CDevelopProcessor::StageCache>(c)).IsEmpty() ? '-' : 'K';
        return s;
    }
    CDIBPtr image;
};

TEST_F(DevelopProcessorTest, DispatchByModeAndFinalRenders) {
    CDevelopParams chromatic;
    chromatic.ChromaticAberration.Active = 1;
    chromatic.ChromaticAberration.RedCyan = 5;
    chromatic.Lighting.Active = 1;
    chromatic.Lighting.Mode = 2;
    CDevelopParams healed;
    healed.CloneHeal.Active = 1;
    healed.CloneHeal.Strokes = {"stroke"};
    struct Case {
        int mode, final;
        const CDevelopParams* settings;
        const char* variant;
    } cases[] = {
        {0, 0, nullptr, "full"},         {1, 0, nullptr, "preview"},     {2, 0, nullptr, "region"},
        {2, 1, &chromatic, "full"},      {2, 0, &chromatic, "region"},   {3, 0, nullptr, "geometry"},
        {3, 1, &healed, "full"},         {3, 1, nullptr, "geometry"},    {4, 0, nullptr, "heal"},
        {5, 0, nullptr, ""},             {-1, 0, nullptr, ""},
    };
    for (const Case& c : cases) {
        Probe p;
        CDevelopRenderSettings r;
        r.Mode = c.mode;
        r.FinalRender = c.final;
        r.FullImage = image;
        r.PreviewImage = image;
        p.SetRenderSettings(r);
        CDevelopParams s = c.settings ? *c.settings : CDevelopParams();
        const CDIBPtr out = p.Apply(image, s);
        EXPECT_EQ(p.ran, c.variant) << c.mode << "/" << c.final;
        EXPECT_EQ(out.IsEmpty(), *c.variant == 0) << c.mode;
        EXPECT_EQ(p.RunStatus, *c.variant ? 1 : 3) << c.mode;
        EXPECT_TRUE(p.GetLastSettings().Equals(s)) << c.mode;
    }
}

TEST_F(DevelopProcessorTest, MissingStagesAreLoggedNotFaked) {
    SetDevelopToneStagesFactory(nullptr);
    CDevelopProcessor p;
    CDevelopParams s;
    s.Exposure.Active = 1;
    s.Sharpening.Active = 1;
    s.Sharpening.Amount = 30;
    sys::ScopedDebugCapture capture;
    const CDIBPtr out = p.Apply(image, s);
    EXPECT_FALSE(out.IsEmpty());
    EXPECT_TRUE(capture.Contains("tone and colour skipped"));
    // An empty source runs nothing and still keeps the settings.
    CDevelopParams other;
    other.Exposure.Exposure = 0.7;
    EXPECT_TRUE(p.Run(CDIBPtr(), other).IsEmpty());
    EXPECT_TRUE(p.GetLastSettings().Equals(other));
}

// The detail-region and geometry-edit variants keep their intermediate
// images and never hand them out.
TEST_F(DevelopProcessorTest, RegionAndGeometryEditCaches) {
    CDevelopParams s;
    s.Exposure.Active = 1;
    s.Exposure.Exposure = 0.3;
    // A fast pass that is not final is skipped whatever the settings.
    {
        CDevelopProcessor p;
        CDevelopRenderSettings r;
        r.Mode = kDevelopRenderDetailRegion;
        r.PassKind = 1;
        p.SetRenderSettings(r);
        EXPECT_TRUE(p.Apply(image, s).IsEmpty());
        EXPECT_EQ(p.RunStatus, 2);
    }
    // Nothing for the detail stage: a copy of the cached base comes back.
    {
        CDevelopProcessor p;
        CDevelopRenderSettings r;
        r.Mode = kDevelopRenderDetailRegion;
        r.FullImage = image;
        r.PreviewImage = image;
        p.SetRenderSettings(r);
        const CDIBPtr out = p.Apply(image, s);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(p.RunStatus, 1);
        const CDIBPtr& cached = p.GetStageCache(CDevelopProcessor::DetailRegionBaseCache);
        ASSERT_FALSE(cached.IsEmpty());
        EXPECT_NE(out.Get(), cached.Get());
        EXPECT_EQ(g_stages.colourPipelines, 1);
        // A second run starts at the detail stage.
        ASSERT_FALSE(p.Apply(image, s).IsEmpty());
        EXPECT_EQ(g_stages.colourPipelines, 1);
    }
    // Geometry edits: only the straighten angle changes, so the second run
    // turns the cached image without developing again.
    {
        g_stages = StageLog();
        CDevelopProcessor p;
        CDevelopRenderSettings r;
        r.Mode = kDevelopRenderGeometryEdit;
        r.FullImage = image;
        p.SetRenderSettings(r);
        CDevelopParams g(s);
        g.Rotation.Active = 1;
        g.Rotation.StraightenAngle = 3;
        const CDIBPtr first = p.Apply(image, g);
        ASSERT_FALSE(first.IsEmpty());
        EXPECT_EQ(g_stages.colourPipelines, 1);
        const CDIB* cached = p.GetStageCache(CDevelopProcessor::PreGeometryCache).Get();
        ASSERT_NE(cached, nullptr);
        g.Rotation.StraightenAngle = 5;
        const CDIBPtr second = p.Apply(image, g);
        ASSERT_FALSE(second.IsEmpty());
        EXPECT_EQ(g_stages.colourPipelines, 1);
        EXPECT_EQ(p.GetStageCache(CDevelopProcessor::PreGeometryCache).Get(), cached);
        EXPECT_NE(second.Get(), cached);
        EXPECT_GT(second->GetWidth(), image->GetWidth());
    }
}

// A zoomed rectangle renders at full quality and is kept while it stays; one
// that maps outside the picture gives nothing and keeps the cache.
TEST_F(DevelopProcessorTest, ZoomedRegion) {
    CDevelopProcessor p;
    CDevelopRenderSettings r;
    r.FullImage = GetDIBFactory()->GetDIB(40, 30, 24);
    p.SetRenderSettings(r);
    CDevelopParams s;
    s.Exposure.Active = 1;
    s.Exposure.Exposure = 0.5;
    const sys::RECT o{4, 6, 20, 18};
    const CDIBPtr out = p.RenderZoomedRegion(o, s);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetWidth(), 16);
    EXPECT_EQ(out->GetHeight(), 12);
    const CDIB* kept = p.GetStageCache(CDevelopProcessor::ZoomedRegionCache).Get();
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(out.Get(), kept);
    EXPECT_TRUE(p.RenderZoomedRegion(sys::RECT{500, 500, 600, 600}, s).IsEmpty());
    EXPECT_EQ(p.GetStageCache(CDevelopProcessor::ZoomedRegionCache).Get(), kept);
    EXPECT_TRUE(p.RenderZoomedRegion(sys::RECT{5, 5, 5, 9}, s).IsEmpty());
    ASSERT_FALSE(p.RenderZoomedRegion(o, s).IsEmpty());
    EXPECT_EQ(p.GetStageCache(CDevelopProcessor::ZoomedRegionCache).Get(), kept);
}

TEST_F(DevelopProcessorTest, FullRenderStages) {
    // A plain picture with nothing to do comes back as it was, without the
    // colour pipeline.
    {
        CDevelopProcessor p;
        CDevelopParams s;
        const CDIBPtr out = p.Apply(image, s);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(g_stages.colourPipelines, 0);
        EXPECT_EQ(p.RunStatus, 1);
    }
    // A raw picture always takes the pass in two calls; the defringe mask
    // only with defringing on, cached and handed to the second call.
    for (int defringe : {0, 30}) {
        g_stages = StageLog();
        CDevelopProcessor p;
        CDevelopRenderSettings r;
        r.IsRaw = 1;
        r.DemosaicRequired = 1;
        r.RawInfo.Filters = 0x94949494;
        p.SetRenderSettings(r);
        CDevelopParams s;
        s.ChromaticAberration.Active = 1;
        s.ChromaticAberration.DefringeStrength = defringe;
        const CDIBPtr out = p.Apply(GetDIBFactory()->GetDIB(8, 8, 64), s);
        ASSERT_FALSE(out.IsEmpty()) << defringe;
        EXPECT_EQ(g_stages.demosaics, 1);
        ASSERT_EQ(g_stages.tonePasses, 2) << defringe;
        EXPECT_EQ(g_stages.defringeMasks, defringe ? 1 : 0);
        EXPECT_EQ(g_stages.options[0].FinalRender, 0);
        EXPECT_EQ(g_stages.options[1].KeepChannelValues, 1);
        EXPECT_EQ(g_stages.options[1].DefringeMask.IsEmpty(), defringe == 0);
        EXPECT_EQ(p.GetStageCache(CDevelopProcessor::DefringeMaskCache).IsEmpty(), defringe == 0);
        EXPECT_TRUE(out->GetFlags() & kStageDemosaiced);
    }
    // 16-bit results become 8-bit when asked, keeping their stage flags.
    CDevelopProcessor p;
    CDevelopRenderSettings r;
    r.ConvertTo8Bit = 1;
    p.SetRenderSettings(r);
    CDIBPtr deep = GetDIBFactory()->GetDIB(6, 4, 64);
    deep->AddFlags(kStageHealed);
    CDevelopParams s;
    const CDIBPtr out = p.Apply(deep, s);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetBitCount(), 24);
    EXPECT_TRUE(out->GetFlags() & kStageHealed);
}

TEST_F(DevelopProcessorTest, RegionDemosaic) {
    // A 64-bit mosaic whose first word is the column and second the row
    // (both from the top).
    CDIBPtr mosaic = GetDIBFactory()->GetDIB(10, 8, 64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            auto* px = reinterpret_cast<std::uint16_t*>(mosaic->GetScanLine(7 - y)) + 4 * x;
            px[0] = static_cast<std::uint16_t>(x);
            px[1] = static_cast<std::uint16_t>(y);
        }
    CDevelopProcessor p;
    CDevelopParams s;
    const CDIBPtr part = p.DemosaicRegion(mosaic, {3, 2, 7, 5}, s, 1, 0);
    ASSERT_FALSE(part.IsEmpty());
    EXPECT_EQ(part->GetWidth(), 4);
    EXPECT_EQ(part->GetHeight(), 3);
    const auto* topLeft = reinterpret_cast<const std::uint16_t*>(part->GetScanLine(2));
    EXPECT_EQ(topLeft[0], 3);
    EXPECT_EQ(topLeft[1], 2);
    EXPECT_TRUE(part->GetFlags() & kStageDemosaiced);
    EXPECT_EQ(g_stages.demosaics, 1);
    EXPECT_TRUE(p.DemosaicRegion(mosaic, {3, 2, 3, 5}, s, 1, 0).IsEmpty());  // no width
    // A whole mosaic already demosaiced comes back as it is.
    mosaic->AddFlags(kStageDemosaiced);
    EXPECT_EQ(p.DemosaicRegion(mosaic, {0, 0, 10, 8}, s, 1, 1).Get(), mosaic.Get());
    EXPECT_EQ(g_stages.demosaics, 1);
    struct Stop {
        static int Call(void*, int, int) { return 0; }
    };
    s.ProgressCallback = Stop::Call;
    EXPECT_TRUE(p.DemosaicRegion(mosaic, {0, 0, 10, 8}, s, 1, 0).IsEmpty());
}

TEST_F(DevelopProcessorTest, PreviewRender) {
    CDevelopRenderSettings r;
    r.Mode = kDevelopRenderPreview;
    r.IsRaw = 1;
    r.PreviewImage = image;
    r.PassKind = 1;
    {
        // Nothing new to show: status 2 and no image.
        CDevelopProcessor p;
        p.SetRenderSettings(r);
        CDevelopParams s;
        p.Run(image, s);  // sizes known
        p.LightCurveHistogramsValid = 1;
        EXPECT_TRUE(p.Run(image, s).IsEmpty());
        EXPECT_EQ(p.RunStatus, 2);
    }
    // Raw without defringing: one call over the preview.
    g_stages = StageLog();
    CDevelopProcessor p;
    r.PassKind = 2;
    p.SetRenderSettings(r);
    CDevelopParams s;
    const CDIBPtr out = p.Run(GetDIBFactory()->GetDIB(40, 30, 24), s);
    EXPECT_EQ(out.Get(), image.Get());
    EXPECT_EQ(g_stages.tonePasses, 1);
    EXPECT_EQ(g_stages.options[0].FullSize.cx, 16);
    EXPECT_EQ(p.RunStatus, 1);
}

TEST_F(DevelopProcessorTest, ProgressWeights) {
    CDevelopParams s;
    s.Lighting.Active = 1;
    s.Lighting.Mode = 2;
    s.LensDistortion.Active = 1;
    s.LensDistortion.Correction = 10;
    s.Rotation.Active = 1;
    s.Rotation.StraightenAngle = 2;
    CDevelopRenderSettings r;
    r.IsRaw = 1;
    const FullRenderWeights w = ComputeFullRenderWeights(s, r, false);
    EXPECT_EQ(w.Geometry, 8);
    EXPECT_EQ(w.LocalContrast, 9);
    EXPECT_EQ(w.LightCurveFlag, 1);
    EXPECT_EQ(w.ToneColor, 1);
    EXPECT_EQ(w.Total(), 19);
    r.IsRaw = 0;
    EXPECT_EQ(ComputeFullRenderWeights(s, r, false).LocalContrast, 1);
}

TEST_F(DevelopProcessorTest, SettingChangesDropTheStaleCaches) {
    // Order: PreGeometry, LensDistortion, DetailRegionBase, ZoomedRegion,
    // HealBase, DefringeMask ('K' kept, '-' dropped).
    struct Case {
        const char* what;
        void (*change)(CDevelopParams&);
        const char* kept;
        bool layersCleared;
    } cases[] = {
        {"exposure", [](CDevelopParams& s) { s.Exposure.Exposure = 0.5; }, "------", false},
        {"straighten", [](CDevelopParams& s) { s.Rotation.StraightenAngle = 3; }, "KK----", true},
        {"quarter turn", [](CDevelopParams& s) { s.Rotation.Rotate90 = 1; }, "K-----", true},
        {"sharpening", [](CDevelopParams& s) { s.Sharpening.Amount = 40; }, "--KKKK", false},
        {"red eye", [](CDevelopParams& s) { s.RedEye.Active = 1; }, "KK--KK", false},
        {"nothing", [](CDevelopParams&) {}, "KKKKKK", false},
    };
    for (const Case& c : cases) {
        Probe p;
        CDevelopRenderSettings r;
        r.Mode = kDevelopRenderGeometryEdit;  // keeps every cache across SetRenderSettings
        p.SetRenderSettings(r);
        CDevelopParams base;
        p.Apply(image, base);  // sizes and last settings known
        FillCaches(p);
        g_layerClears = 0;
        CDevelopParams changed = base;
        c.change(changed);
        p.UpdateSettings(changed, image);
        EXPECT_EQ(Kept(p), c.kept) << c.what;
        EXPECT_EQ(g_layerClears > 0, c.layersCleared) << c.what;
    }
}

TEST_F(DevelopProcessorTest, RenderSettingChangesDropTheStaleCaches) {
    struct Case {
        int from, to;
        bool moveRegion;
        const char* kept;
        bool layersCleared;
    } cases[] = {
        {3, 1, false, "-----K", true},   // leaving geometry editing
        {1, 2, false, "--KK-K", false},  // the detail region keeps the layers
        {2, 1, false, "-----K", false},
        {3, 3, true, "KK----", false},   // a moved region
        {4, 4, false, "----KK", false},
    };
    for (const Case& c : cases) {
        Probe p;
        CDevelopRenderSettings r;
        r.Mode = c.from;
        p.SetRenderSettings(r);
        FillCaches(p);
        g_layerClears = 0;
        r.Mode = c.to;
        if (c.moveRegion) r.Region = {1, 1, 5, 5};
        p.SetRenderSettings(r);
        EXPECT_EQ(Kept(p), c.kept) << c.from << "->" << c.to;
        EXPECT_EQ(g_layerClears > 0, c.layersCleared) << c.from << "->" << c.to;
    }
}

TEST_F(DevelopProcessorTest, ResultsAreOpaqueAndExposureInvalidatesTheLightCurve) {
    Probe p;
    CDIBPtr alpha = GetDIBFactory()->GetDIB(4, 4, 32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) alpha->GetScanLine(y)[x * 4 + 3] = 0;
    CDevelopParams s;
    const CDIBPtr out = p.Run(alpha, s);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetScanLine(2)[2 * 4 + 3], 255);

    p.Run(image, s);  // the new size is remembered
    p.LightCurveHistogramsValid = 1;
    p.Run(image, s);
    EXPECT_EQ(p.LightCurveHistogramsValid, 1);
    s.Exposure.Active = 1;
    s.Exposure.Exposure = 0.3;
    p.Run(image, s);
    EXPECT_EQ(p.LightCurveHistogramsValid, 0);
}

TEST_F(DevelopProcessorTest, SettingsTests) {
    CDevelopParams s;
    s.Crop.Active = 1;
    EXPECT_FALSE(s.HasCrop());
    s.Crop.Right = 0.9;
    EXPECT_TRUE(s.HasCrop());
    s.Lighting.Active = 1;
    s.Lighting.Mode = 2;
    EXPECT_TRUE(s.NeedsLightCurve());
    s.Lighting.Mode = 1;
    EXPECT_FALSE(s.NeedsLightCurve());
    s.Lighting.DarkeningEQPoints[15] = 0.1;
    EXPECT_TRUE(s.NeedsLightCurve());
    s.ToneCurves.Active = 1;
    EXPECT_FALSE(s.HasToneCurves());
    s.ToneCurves.Curves[2].Gamma = 1.2;
    EXPECT_TRUE(s.HasToneCurves());

    CDevelopRenderSettings r;
    CDevelopParams g;
    EXPECT_FALSE(NeedsGeometry(g, r));
    r.IsRaw = 1;
    r.RawInfo.OrientationAngle = 90;
    EXPECT_TRUE(NeedsGeometry(g, r));
    EXPECT_TRUE(NeedsTransform(g, r));
    r = CDevelopRenderSettings();
    g.Vignette.Active = 1;
    g.Vignette.Strength = -20;
    EXPECT_TRUE(NeedsGeometry(g, r));
    EXPECT_FALSE(NeedsTransform(g, r));

    CDevelopParams d;
    d.Sharpening.Active = 1;
    EXPECT_FALSE(NeedsDetailStage(d, r));
    r.DetailPreview = 1;
    EXPECT_TRUE(NeedsDetailStage(d, r));
    r.DetailPreview = 0;
    d.NoiseReduction.Active = 1;
    d.NoiseReduction.Color = 10;
    EXPECT_TRUE(NeedsDetailStage(d, r));
    EXPECT_FALSE(NeedsSharpening(d, r));
}

}  // namespace

namespace {

class DetailStageTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
};

TEST_F(DetailStageTest, SharpeningAtRenderScales) {
    struct Case {
        int amount, radius;
        double scale;
        float R;
        int a;
    } cases[] = {{100, 1, 0.25, 1.0f, 25}, {60, 8, 0.5, 4.0f, 60}, {50, 2, 1.0, 2.0f, 50}};
    for (const Case& c : cases) {
        const DetailSharpening d = ComputeDetailSharpening(c.amount, c.radius, c.scale);
        EXPECT_FLOAT_EQ(d.Radius, c.R) << c.amount;
        EXPECT_EQ(d.Amount, c.a) << c.amount;
    }
}

TEST_F(DetailStageTest, NoiseAndSharpeningInAFullRender) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> noise(-15, 15);
    CDIBPtr src = GetDIBFactory()->GetDIB(48, 32, 24);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            for (int c = 0; c < 3; ++c)
                src->GetScanLine(y)[x * 3 + c] = static_cast<std::uint8_t>((x < 24 ? 70 : 170) + noise(rng));
    auto spread = [](const CDIBPtr& img) {
        double sum = 0, sq = 0;
        int n = 0;
        for (int y = 4; y < 28; ++y)
            for (int x = 4; x < 20; ++x) {
                const double v = img->GetScanLine(y)[x * 3 + 1];
                sum += v;
                sq += v * v;
                ++n;
            }
        return sq / n - (sum / n) * (sum / n);
    };
    CDevelopProcessor p;
    CDevelopParams s;
    s.NoiseReduction.Active = 1;
    s.NoiseReduction.Luma = 0.8;
    s.NoiseReduction.Color = 0.5;
    const CDIBPtr quiet = p.Apply(src, s);
    ASSERT_FALSE(quiet.IsEmpty());
    EXPECT_LT(spread(quiet), 0.5 * spread(src));

    // Only the mask switch: counted in the progress, but no noise filter.
    CDevelopRenderSettings r;
    r.NoiseVisualization = {0, 0, 1};
    p.SetRenderSettings(r);
    CDevelopParams only;
    only.NoiseReduction.Active = 1;
    const CDIBPtr same = p.Apply(src, only);
    ASSERT_FALSE(same.IsEmpty());
    EXPECT_EQ(std::memcmp(same->GetScanLine(10), src->GetScanLine(10), 48 * 3), 0);

    // Sharpening raises the step.
    CDevelopProcessor q;
    CDevelopParams sharp;
    sharp.Sharpening.Active = 1;
    sharp.Sharpening.Amount = 100;
    sharp.Sharpening.Radius = 2;
    const CDIBPtr flat = GetDIBFactory()->GetDIB(48, 32, 24);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48 * 3; ++x) flat->GetScanLine(y)[x] = x / 3 < 24 ? 100 : 124;
    const CDIBPtr edged = q.Apply(flat, sharp);
    ASSERT_FALSE(edged.IsEmpty());
    EXPECT_LT(edged->GetScanLine(16)[23 * 3 + 1], 100);
    EXPECT_GT(edged->GetScanLine(16)[24 * 3 + 1], 124);
}

}  // namespace

namespace {

class SharedStepsTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
};

TEST_F(SharedStepsTest, RegionGrowthForDemosaicing) {
    struct Case {
        int isRaw;
        std::uint32_t filters;
        sys::RECT region, grown, inner;
    } cases[] = {
        {0, 0, {10, 10, 50, 40}, {10, 10, 50, 40}, {0, 0, 50, 40}},
        // The 6 x 6 pattern: to multiples of 6, then at least 320 wide and high.
        {1, 9, {330, 400, 430, 750}, {108, 396, 432, 750}, {222, 4, 322, 354}},
        // 2 x 2 patterns: 3 pixels each side, the left edge even, whole row
        // pairs below.
        {1, 0x94949494, {11, 10, 50, 40}, {8, 7, 53, 44}, {3, 3, 42, 33}},
    };
    for (const Case& c : cases) {
        CDevelopRenderSettings r;
        r.IsRaw = c.isRaw;
        r.RawInfo.Filters = c.filters;
        sys::RECT region = c.region, inner{};
        ExpandRegionForDemosaic(r, {1000, 1000}, region, inner);
        EXPECT_EQ(region.left, c.grown.left) << c.filters;
        EXPECT_EQ(region.top, c.grown.top) << c.filters;
        EXPECT_EQ(region.right, c.grown.right) << c.filters;
        EXPECT_EQ(region.bottom, c.grown.bottom) << c.filters;
        EXPECT_EQ(inner.left, c.inner.left) << c.filters;
        EXPECT_EQ(inner.top, c.inner.top) << c.filters;
        EXPECT_EQ(inner.right, c.inner.right) << c.filters;
        EXPECT_EQ(inner.bottom, c.inner.bottom) << c.filters;
    }
}

TEST_F(SharedStepsTest, VignetteFlagAndMasksOfDisabledAdjustments) {
    CDevelopProcessor p;
    CDevelopParams s;
    s.Vignette.Active = 1;
    s.Vignette.Strength = 50;
    CDIBPtr img = GetDIBFactory()->GetDIB(40, 30, 24);
    for (int y = 0; y < 30; ++y) std::memset(img->GetScanLine(y), 100, 120);
    const CDIBPtr out = p.ApplyVignetteCorrection(0, img, s);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_TRUE(out->GetFlags() & kStageLensVignette);
    EXPECT_GT(out->GetScanLine(0)[0], 100);

    CSelectiveAdjustmentGroup g;
    g.Active = 1;
    for (CSelectiveAdjustment& a : g.Adjustments) {
        a.Mask = GetDIBFactory()->GetGrayDIB(4, 4);
        a.Enabled = 0;
        a.Active = 1;
    }
    p.TransformGroupMasks(g, s, CDevelopRenderSettings(), false);
    for (const CSelectiveAdjustment& a : g.Adjustments) EXPECT_TRUE(a.Mask.IsEmpty());
}

}  // namespace

namespace {

// Opens the geometry stage to the tests.
class GeometryProbe : public CDevelopProcessor {
public:
    using CDevelopProcessor::ApplyGeometry;
};

class GeometryStageTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
    // 40 x 20, pixel (x, y) from the top: blue x, green y, red 7.
    static CDIBPtr Marked() {
        CDIBPtr img = GetDIBFactory()->GetDIB(40, 20, 24);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) {
                std::uint8_t* px = img->GetScanLine(19 - y) + 3 * x;
                px[0] = static_cast<std::uint8_t>(x);
                px[1] = static_cast<std::uint8_t>(y);
                px[2] = 7;
            }
        return img;
    }
    // (blue, green) of pixel (x, y) counted from the top.
    static std::pair<int, int> At(const CDIBPtr& img, int x, int y) {
        const std::uint8_t* px = img->GetScanLine(img->GetHeight() - 1 - y) + 3 * x;
        return {px[0], px[1]};
    }
};

TEST_F(GeometryStageTest, CropRectanglesAndDistortionZoom) {
    CDevelopCropParams c;
    c.Left = 0.9;
    c.Right = 1.0;
    const sys::RECT r = DevelopCropRect(c, 101, 50);
    EXPECT_EQ(r.left, 91);
    EXPECT_EQ(r.right, 101);
    EXPECT_EQ(DistortionScale(-25, false, 400, 300), 102);
    EXPECT_EQ(DistortionScale(28, true, 400, 300), 98);
    EXPECT_EQ(DistortionScale(0, false, 400, 300), 100);
    EXPECT_LT(DistortionScale(30, false, 400, 300), 100);  // barrel correction zooms in on less
}

TEST_F(GeometryStageTest, PointsLandWhereTheSettingsSay) {
    const CDIBPtr src = Marked();
    {
        GeometryProbe p;
        CDevelopParams s;
        const CDIBPtr copy = p.ApplyGeometry(src, s, false, false, false, false, 0, false);
        ASSERT_FALSE(copy.IsEmpty());
        EXPECT_NE(copy.Get(), src.Get());  // a deep copy, never the source
        EXPECT_EQ(p.ApplyGeometry(src, s, true, false, false, false, 0, false).Get(), src.Get());
    }
    {
        // A clockwise quarter turn: the top-left pixel goes to the top right.
        GeometryProbe p;
        CDevelopParams s;
        s.Rotation.Active = 1;
        s.Rotation.Rotate90 = 1;
        const CDIBPtr out = p.ApplyGeometry(src, s, false, false, false, false, 0, false);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetWidth(), 20);
        EXPECT_EQ(out->GetHeight(), 40);
        EXPECT_EQ(At(out, 19, 0), std::make_pair(0, 0));
        EXPECT_EQ(At(out, 0, 0), std::make_pair(0, 19));
    }
    {
        // -90 against a stored orientation of 90: no turn at all.
        GeometryProbe p;
        CDevelopRenderSettings r;
        r.IsRaw = 1;
        r.RawInfo.OrientationAngle = 90;
        p.SetRenderSettings(r);
        CDevelopParams s;
        s.Rotation.Active = 1;
        s.Rotation.Rotate90 = -1;
        const CDIBPtr out = p.ApplyGeometry(src, s, false, false, false, false, 0, false);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetWidth(), 40);
        EXPECT_EQ(At(out, 5, 3), std::make_pair(5, 3));
    }
    {
        // A crop keeps the pixels of its rectangle.
        GeometryProbe p;
        CDevelopParams s;
        s.Crop.Active = 1;
        s.Crop.Left = 0.25;
        s.Crop.Top = 0.5;
        s.Crop.Right = 0.75;
        s.Crop.Bottom = 1.0;
        const CDIBPtr out = p.ApplyGeometry(src, s, false, false, false, false, 0, false);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetWidth(), 20);
        EXPECT_EQ(out->GetHeight(), 10);
        EXPECT_EQ(At(out, 0, 0), std::make_pair(10, 10));
    }
    {
        // Straightening turns about the centre: the centre pixel stays.
        GeometryProbe p;
        CDevelopParams s;
        s.Rotation.Active = 1;
        s.Rotation.StraightenAngle = 10;
        const CDIBPtr out = p.ApplyGeometry(src, s, false, false, false, false, 0, false);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_GT(out->GetWidth(), 40);
        const auto centre = At(out, out->GetWidth() / 2, out->GetHeight() / 2);
        EXPECT_NEAR(centre.first, 20, 1);
        EXPECT_NEAR(centre.second, 10, 1);
    }
}

}  // namespace

#include "common/pimage/drawing/stroke_instructions.h"
#include "common/pimage/filters/transform/free_angle_rotate.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"

namespace {

class CloneHealStageTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
    // 60 x 40 grey 50 with a bright 200 square at x, y 5..15 (from the top).
    static CDIBPtr Picture() {
        CDIBPtr img = GetDIBFactory()->GetDIB(60, 40, 24);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                const bool patch = x >= 5 && x <= 15 && y >= 5 && y <= 15;
                std::memset(img->GetScanLine(39 - y) + 3 * x, patch ? 200 : 50, 3);
            }
        return img;
    }
    static int At(const CDIBPtr& img, int x, int y) { return img->GetScanLine(img->GetHeight() - 1 - y)[3 * x]; }
    static std::string Stroke(int kind, float px, float py) {
        CRepairToolInstructions r;
        r.m_brushMode = kind;
        r.m_nibSize = 0.06f;  // 6 pixels across on 60 + 40
        r.m_feather = 0.0f;
        r.m_anchorA = {10.0f / 60, 10.0f / 40};  // source
        r.m_anchorB = {40.0f / 60, 10.0f / 40};  // destination
        r.m_points = {{px, py}};
        return r.ToText();
    }
};

TEST_F(CloneHealStageTest, ClonesFromTheSourceAnchorAndRecordsStrokes) {
    CDevelopProcessor p;
    CDevelopParams s;
    s.CloneHeal.Active = 1;
    s.CloneHeal.Strokes = {Stroke(0, 40.0f / 60, 10.0f / 40)};
    RefCountPtr<CCloneHealCacheMgr> cache(new CCloneHealCacheMgr());
    cache->m_image = Picture();
    const CDIBPtr out = p.ApplyHealing(s, cache, {60, 40}, nullptr);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(At(out, 40, 10), 200);  // the patch cloned over
    EXPECT_EQ(At(out, 50, 30), 50);   // far away: untouched
    EXPECT_TRUE(out->GetFlags() & kStageHealed);
    EXPECT_EQ(cache->m_strokes.size(), 1u);
    EXPECT_EQ(cache->m_image.Get(), out.Get());
    // All strokes painted: the target comes back as it is.
    EXPECT_EQ(p.ApplyHealing(s, cache, {60, 40}, nullptr).Get(), out.Get());

    // A stroke outside the picture paints nothing and is not recorded; a
    // blended clone without its hook changes nothing but is recorded.
    s.CloneHeal.Strokes.push_back(Stroke(0, 1.5f, 1.5f));
    s.CloneHeal.Strokes.push_back(Stroke(17, 45.0f / 60, 30.0f / 40));
    const CDIBPtr more = p.ApplyHealing(s, cache, {60, 40}, nullptr);
    ASSERT_FALSE(more.IsEmpty());
    EXPECT_EQ(cache->m_strokes.size(), 2u);
    EXPECT_EQ(At(more, 45, 30), 50);

    // Texts equal but for letter case count as painted.
    RefCountPtr<CCloneHealCacheMgr> upper(new CCloneHealCacheMgr());
    upper->m_image = Picture();
    std::string shouted = s.CloneHeal.Strokes[0];
    for (char& ch : shouted) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    upper->AddStroke(shouted);
    CDevelopParams one;
    one.CloneHeal.Active = 1;
    one.CloneHeal.Strokes = {s.CloneHeal.Strokes[0], s.CloneHeal.Strokes[2]};
    const CDIBPtr kept = p.ApplyHealing(one, upper, {60, 40}, nullptr);
    ASSERT_FALSE(kept.IsEmpty());
    EXPECT_EQ(At(kept, 40, 10), 50);  // not painted again
}

}  // namespace

namespace {

class PhotoEffectsTest : public ::testing::Test {
protected:
    // The effect filters run on the graphics layer's effect graph.
    void SetUp() override {
        CreateDIBFactory();
        pgpu::InitDirect2DManager();
    }
    void TearDown() override { pgpu::ShutdownDirect2DManager(); }
    static CDIBPtr Grey(int value) {
        CDIBPtr img = GetDIBFactory()->GetDIB(32, 24, 24);
        for (int y = 0; y < 24; ++y) std::memset(img->GetScanLine(y), value, 32 * 3);
        return img;
    }
};

TEST_F(PhotoEffectsTest, StepsRunOnlyWhenAskedAndBlendByOpacity) {
    CDevelopProcessor p;
    CDevelopParams none;
    const CDIBPtr grey = Grey(90);
    EXPECT_EQ(p.ApplyDetailStage(grey, {0, 0, 32, 24}, none, false, false, false, false, {32, 24}, true).Get(),
              grey.Get());  // nothing asked: the image itself
    CDevelopParams lut;
    lut.LUT.Active = 1;
    lut.LUT.Extents = {2, 2, 2};  // no data: skipped
    EXPECT_EQ(p.ApplyDetailStage(grey, {0, 0, 32, 24}, lut, false, false, false, false, {32, 24}, true).Get(), grey.Get());

    CDevelopParams add;
    add.CrossProcess.Active = 1;
    add.CrossProcess.EnableAddColor = 1;
    add.CrossProcess.AddColorColor = 0x0000FF;  // red
    const CDIBPtr full = p.ApplyDetailStage(Grey(90), {0, 0, 32, 24}, add, false, false, false, false, {32, 24}, true);
    add.CrossProcess.AddColorOpacity = 40;
    const CDIBPtr part = p.ApplyDetailStage(Grey(90), {0, 0, 32, 24}, add, false, false, false, false, {32, 24}, true);
    ASSERT_FALSE(full.IsEmpty());
    ASSERT_FALSE(part.IsEmpty());
    const int fullRed = full->GetScanLine(5)[5 * 3 + 2], partRed = part->GetScanLine(5)[5 * 3 + 2];
    EXPECT_NE(fullRed, 90);
    EXPECT_GT(std::abs(partRed - 90), 0);
    EXPECT_LT(std::abs(partRed - 90), std::abs(fullRed - 90));  // 40 % of the way

    CDevelopParams map;
    map.CrossProcess.Active = 1;
    map.CrossProcess.EnableGradientMap = 1;
    map.CrossProcess.GradientMapColorDark = 0x0000FF;
    map.CrossProcess.GradientMapColorLight = 0xFF0000;
    const CDIBPtr mapped = p.ApplyDetailStage(Grey(0), {0, 0, 32, 24}, map, false, false, false, false, {32, 24}, true);
    ASSERT_FALSE(mapped.IsEmpty());
    EXPECT_GT(mapped->GetScanLine(3)[3 * 3 + 2], 200);  // black takes the dark colour (red)

    for (int size : {1, 100}) {
        CDevelopParams grain;
        grain.CrossProcess.Active = 1;
        grain.CrossProcess.GrainAmount = 60;
        grain.CrossProcess.GrainSize = size;
        const CDIBPtr grainy = p.ApplyDetailStage(Grey(128), {0, 0, 32, 24}, grain, false, false, false, false,
                                                  {32, 24}, true);
        ASSERT_FALSE(grainy.IsEmpty()) << size;
        int changed = 0;
        for (int x = 0; x < 32 * 3; ++x) changed += grainy->GetScanLine(10)[x] != 128;
        EXPECT_GT(changed, 10) << size;
    }

    CDevelopParams effect;
    effect.CrossProcess.Active = 1;
    effect.CrossProcess.EnablePhotoEffect = 1;
    sys::ScopedDebugCapture capture;
    EXPECT_FALSE(p.ApplyDetailStage(Grey(90), {0, 0, 32, 24}, effect, false, false, false, false, {32, 24}, true).IsEmpty());
    EXPECT_TRUE(capture.Contains("photo effect skipped"));
}

TEST_F(PhotoEffectsTest, RedEyeInAFullRender) {
    CDIBPtr img = Grey(80);
    // A red disc around (16, 12).
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            if ((x - 16) * (x - 16) + (y - 12) * (y - 12) <= 9) {
                std::uint8_t* px = img->GetScanLine(23 - y) + 3 * x;
                px[0] = 30;
                px[1] = 30;
                px[2] = 220;
            }
    CDevelopProcessor p;
    CDevelopParams s;
    s.RedEye.Active = 1;
    s.RedEye.EyePositions = {{16.0 / 32, 12.0 / 24}};
    s.RedEye.EyeSizes = {0.2};
    s.RedEye.EyeDarkeningAmounts = {0.5};
    const CDIBPtr out = p.Apply(img, s);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_LT(out->GetScanLine(23 - 12)[16 * 3 + 2], 180);
}

}  // namespace

namespace {

class GeometryQueriesTest : public GeometryStageTest {};

TEST_F(GeometryQueriesTest, OutputAndDecodeSizes) {
    CDevelopRenderSettings r;
    CDevelopParams s;
    s.Crop.Active = 1;
    s.Crop.Left = s.Crop.Top = 0.25;
    s.Crop.Right = s.Crop.Bottom = 0.75;
    EXPECT_EQ(GetGeometryOutputSize({6000, 4000}, 1, s, r).cx, 6000);  // other modes: the source size
    const sys::SIZE cropped = GetGeometryOutputSize({6000, 4000}, 0, s, r);
    EXPECT_EQ(cropped.cx, 3000);
    EXPECT_EQ(cropped.cy, 2000);
    const sys::SIZE decode = FindDecodeSizeForOutput({1500, 1000}, {6000, 4000}, s, r);
    EXPECT_EQ(decode.cx, 3060);  // 51 %: the last whose output still exceeds the wanted size
    EXPECT_EQ(decode.cy, 2040);
    EXPECT_EQ(FindDecodeSizeForOutput({1500, 1000}, {6000, 4000}, CDevelopParams(), r).cx, 1500);

    CDevelopParams t;
    t.Rotation.Active = 1;
    t.Rotation.Rotate90 = 1;
    EXPECT_EQ(GetGeometryOutputSize({600, 400}, 0, t, r).cx, 400);
    t.Rotation.StraightenAngle = 5;
    EXPECT_EQ(GetGeometryOutputSize({600, 400}, 0, t, r).cx, CFreeAngleRotate::RotatedSize(400, 600, 5).cx);
}

TEST_F(GeometryQueriesTest, ReverseRegionsContainWhatTheRenderSampled) {
    const CDIBPtr src = Marked();
    struct Case {
        const char* what;
        void (*set)(CDevelopParams&);
    } cases[] = {
        {"crop", [](CDevelopParams& s) {
             s.Crop.Active = 1;
             s.Crop.Left = 0.25;
             s.Crop.Top = 0.5;
         }},
        {"straighten", [](CDevelopParams& s) {
             s.Rotation.Active = 1;
             s.Rotation.StraightenAngle = 10;
         }},
        {"quarter turn", [](CDevelopParams& s) {
             s.Rotation.Active = 1;
             s.Rotation.Rotate90 = 1;
         }},
        {"perspective", [](CDevelopParams& s) {
             s.Perspective.Active = 1;
             s.Perspective.Vertical = 20;
         }},
    };
    for (const Case& c : cases) {
        GeometryProbe p;
        CDevelopParams s;
        c.set(s);
        const CDIBPtr out = p.ApplyGeometry(src, s, false, false, false, false, 0, false);
        ASSERT_FALSE(out.IsEmpty()) << c.what;
        int checked = 0;
        for (int oy = 2; oy < out->GetHeight() - 2; oy += 3)
            for (int ox = 2; ox < out->GetWidth() - 2; ox += 3) {
                const auto [sx, sy] = At(out, ox, oy);
                if (sx == 0 && sy == 0) continue;  // background
                const sys::RECT back = p.GeometryReverseTransformROI(s, {40, 20}, {ox, oy, ox + 1, oy + 1});
                EXPECT_GE(sx, back.left - 1) << c.what << " " << ox << "," << oy;
                EXPECT_LE(sx, back.right) << c.what << " " << ox << "," << oy;
                EXPECT_GE(sy, back.top - 1) << c.what << " " << ox << "," << oy;
                EXPECT_LE(sy, back.bottom) << c.what << " " << ox << "," << oy;
                ++checked;
            }
        EXPECT_GT(checked, 5) << c.what;
    }
}

}  // namespace

namespace {

TEST(GeometryOutline, CornersBordersAndScale) {
    CreateDIBFactory();
    CDevelopRenderSettings r;
    std::vector<sys::POINT> pts;
    sys::POINT centre{};
    sys::SIZE size{};
    CDevelopParams plain;
    EXPECT_EQ(GetGeometryOutline({0, 5}, plain, r, &pts, &centre, &size, 1.0), 0);
    ASSERT_EQ(GetGeometryOutline({1, 1}, plain, r, &pts, &centre, &size, 1.0), 5);
    for (const sys::POINT& p : pts) EXPECT_TRUE(p.x == 0 && p.y == 0);

    // A positive distortion alone keeps the five-point rectangle.
    CDevelopParams barrel;
    barrel.LensDistortion.Active = 1;
    barrel.LensDistortion.Correction = 20;
    ASSERT_EQ(GetGeometryOutline({100, 60}, barrel, r, &pts, &centre, &size, 0.5), 5);
    EXPECT_EQ(pts[2].x, 49);
    EXPECT_EQ(pts[2].y, 29);
    EXPECT_EQ(size.cx, 50);
    EXPECT_EQ(centre.x, 25);

    // A negative one traces the border one pixel in: 2 (w + h - 2) points.
    CDevelopParams pin;
    pin.LensDistortion.Active = 1;
    pin.LensDistortion.Correction = -30;
    EXPECT_EQ(GetGeometryOutline({40, 30}, pin, r, &pts, &centre, &size, 1.0), 2 * (40 + 30 - 2));
    EXPECT_EQ(GetScaledGeometryOutline({40, 30}, pin, r, &pts, &centre, &size, 0.5), 2 * (20 + 15 - 2));

    // A quarter turn swaps the size; a straighten grows it.
    CDevelopParams turn;
    turn.Rotation.Active = 1;
    turn.Rotation.Rotate90 = 1;
    GetGeometryOutline({100, 60}, turn, r, &pts, &centre, &size, 1.0);
    EXPECT_EQ(size.cx, 60);
    EXPECT_EQ(size.cy, 100);
    turn.Rotation.Rotate90 = 0;
    turn.Rotation.StraightenAngle = 8;
    GetGeometryOutline({100, 60}, turn, r, &pts, &centre, &size, 1.0);
    EXPECT_GT(size.cx, 100);
    EXPECT_GT(pts[0].y, 0);  // the top-left corner comes down
}

}  // namespace

namespace {

class HealEditTest : public CloneHealStageTest {};

TEST_F(HealEditTest, BaseAndPatchOfTheStrokeInProgress) {
    const CDIBPtr picture = Picture();  // bright square at 5..15
    CDevelopRenderSettings r;
    r.Mode = kDevelopRenderHealEdit;
    r.PreviewImage = picture;
    r.FullImage = picture;
    CDevelopProcessor p;
    p.SetRenderSettings(r);
    CDevelopParams s;
    const CDIBPtr base = p.Apply(picture, s);
    ASSERT_FALSE(base.IsEmpty());
    EXPECT_EQ(p.RunStatus, 1);
    EXPECT_NE(base.Get(), p.GetStageCache(CDevelopProcessor::HealBaseCache).Get());  // never the cache itself
    EXPECT_FALSE(p.GetStageCache(CDevelopProcessor::HealBaseCache).IsEmpty());

    // A stroke over (38..46, 6..14) sampling 30 pixels to the left (the
    // bright square): the patch is the stroke's rectangle with the sample
    // blended in through the stroke's mask.
    CDevelopParams drawing;
    CDIBPtr mask = GetDIBFactory()->GetGrayDIB(60, 40);
    for (int y = 0; y < 40; ++y) std::memset(mask->GetScanLine(y), 255, 60);
    drawing.CloneHeal.StrokeImage = mask;
    drawing.CloneHeal.StrokeRect = {38, 6, 46, 14};
    drawing.CloneHeal.StrokePoint = {10, 10};
    drawing.CloneHeal.SamplePoint = {40, 10};
    const CDIBPtr patch = p.Apply(picture, drawing);
    ASSERT_FALSE(patch.IsEmpty());
    EXPECT_EQ(patch->GetWidth(), 8);
    EXPECT_EQ(patch->GetHeight(), 8);
    EXPECT_EQ(patch->GetScanLine(4)[3 * 4], 200);

    // A sample area wholly outside the picture fails the run.
    drawing.CloneHeal.StrokePoint = {-100, 10};
    EXPECT_TRUE(p.Apply(picture, drawing).IsEmpty());
    EXPECT_EQ(p.RunStatus, 3);
}

}  // namespace
