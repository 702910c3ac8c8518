// The layer view in a real top-level window on a display, over a generated
// three-layer document: zoom about a point, scrolling and panning, fitting,
// screenshots checked at known pixels against the processor composite (also
// through colour management from a profile file, and through the device
// context path), selections drawn with the mouse and by the magic wand,
// and the cursors of the tools. Screenshots go into the build folder.
#include <gtest/gtest.h>

#include <lcms2.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/window.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/layerengine/view/drawing_cursors.h"
#include "common/layerengine/view/layer_engine.h"
#include "common/layerengine/view/layer_view.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "platform/system/testing/temp_dir.h"
#include "platform/ui/messages.h"
#include "platform/ui/tests/widget_render.h"

namespace {

namespace fs = std::filesystem;
constexpr int kDocW = 240, kDocH = 160;
constexpr int kViewW = 400, kViewH = 300;

using Rgb = std::array<int, 3>;

CDIBPtr Layer32(int w, int h, const std::function<std::array<int, 4>(int, int)>& f) {
    CDIBPtr dib = GetDIBFactory()->GetDIB(w, h, 32);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = dib->GetScanLine(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const auto c = f(x, y);  // B, G, R, A
            for (int k = 0; k < 4; ++k) row[x * 4 + k] = static_cast<std::uint8_t>(c[k]);
        }
    }
    return dib;
}

// The three layers: a background whose every pixel differs (blue = x,
// green = y), a half-opaque red rectangle, and a blue disc shown through a
// left-to-right mask.
std::shared_ptr<CEMMultiLayerManager> ThreeLayers() {
    auto doc = std::make_shared<CEMMultiLayerManager>();
    auto add = [&](const CDIBPtr& image, int opacity) {
        auto l = std::make_shared<CEMLayer>();
        l->SetImage(image);
        l->SetOpacity(opacity);
        doc->InsertLayer(l, doc->GetLayerCount());
        return l;
    };
    add(Layer32(kDocW, kDocH, [](int x, int y) { return std::array<int, 4>{x, y, 128, 255}; }), 100);
    add(Layer32(kDocW, kDocH,
                [](int x, int y) {
                    const bool in = x >= 60 && x < 140 && y >= 40 && y < 100;
                    return in ? std::array<int, 4>{0, 0, 255, 255} : std::array<int, 4>{0, 0, 0, 0};
                }),
        50);
    auto disc = add(Layer32(kDocW, kDocH,
                            [](int x, int y) {
                                const bool in = (x - 170) * (x - 170) + (y - 110) * (y - 110) < 30 * 30;
                                return in ? std::array<int, 4>{255, 0, 0, 255} : std::array<int, 4>{0, 0, 0, 0};
                            }),
                    100);
    CDIBPtr mask = GetDIBFactory()->GetGrayDIB(kDocW, kDocH);
    for (int y = 0; y < kDocH; ++y)
        for (int x = 0; x < kDocW; ++x) mask->GetScanLine(kDocH - 1 - y)[x] = static_cast<std::uint8_t>(x * 255 / (kDocW - 1));
    disc->SetMask(mask);
    doc->SetDocumentSize(kDocW, kDocH);
    doc->SelectLayerAt(0, 0);
    return doc;
}

Rgb PixelOf(const CDIBPtr& dib, int x, int y) {
    const std::uint8_t* p = dib->GetScanLine(dib->GetHeight() - 1 - y) + x * (dib->GetBitCount() / 8);
    return Rgb{p[2], p[1], p[0]};
}

// Keeps the new selections the view announces.
class SelectionSink : public CObserver {
public:
    void Update(int code, EMUpdateType* update) override {
        if (code != EMSetNewSelection::kKind) return;
        auto* notice = static_cast<EMSetNewSelection*>(update);
        last = notice->selection;
        mode = notice->mode;
        ++count;
    }
    std::shared_ptr<CSelection> last;
    int mode = 0;
    int count = 0;
};

class LayerViewUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDIBFactory();
        pgpu::InitDirect2DManager();
        auto* frame = new wxFrame(nullptr, wxID_ANY, "layer view", wxDefaultPosition, wxDefaultSize);
        frame->SetClientSize(kViewW, kViewH);
        m_frame.Attach(frame, true);
        ASSERT_TRUE(m_view.Create(&m_frame, 1001, RECT{0, 0, kViewW, kViewH}));
        frame->Show();
        m_doc = ThreeLayers();
        m_renderer = std::make_shared<CEMLayerRenderer>();
        m_renderer->SetDocument(m_doc);
        m_view.SetDirect2DPainting(1);
        m_view.SetRenderer(m_renderer);
        m_view.SetImage(m_doc->GetCurrentComposite(), 1, 0);
        m_view.SetZoom(1, 1);
        m_composite = m_doc->RenderComposite();
        m_sink = std::make_shared<SelectionSink>();
        m_view.AddObserver(m_sink);
        Settle();
    }
    void TearDown() override {
        SetPointerPositionForTesting(nullptr);
        SetForegroundWindowForTesting(nullptr, false);
        ui::ClearKeyStatesForTesting();
        m_view.DestroyWindow();
        m_frame.DestroyWindow();
    }
    void Settle() {
        for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
        ui::PumpPendingMessages();
    }
    // The view as its widgets draw it now.
    wxImage Shot(const std::string& name = {}) {
        Settle();
        const wxImage view = uitest::RenderWidgets(m_view.GetWx());
        if (!name.empty()) {
            const wxImage frame = uitest::RenderWidgets(m_frame.GetWx());
            frame.SaveFile(wxString::FromUTF8((fs::path(TOLVEX_TEST_BUILD_DIR) / name).string()), wxBITMAP_TYPE_PNG);
        }
        return view;
    }
    static Rgb At(const wxImage& shot, int x, int y) { return Rgb{shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)}; }
    // Every probed view pixel shows the composite's pixel under it.
    void ExpectShowsComposite(const wxImage& shot, const std::vector<POINT>& probes, int tolerance) {
        for (const POINT v : probes) {
            const POINT i = m_view.ViewToImage(v);
            if (i.x < 0 || i.y < 0 || i.x >= kDocW || i.y >= kDocH) continue;
            const Rgb want = PixelOf(m_composite, i.x, i.y), got = At(shot, v.x, v.y);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], want[c], tolerance) << "view (" << v.x << "," << v.y << ") image (" << i.x << ","
                                                        << i.y << ") channel " << c;
        }
    }
    void Mouse(UINT msg, int x, int y, UINT flags = 0) {
        m_view.SendMessage(msg, flags, sys::MAKELPARAM(static_cast<sys::WORD>(x), static_cast<sys::WORD>(y)));
    }
    void Drag(POINT from, POINT to, UINT flags = 0) {
        Mouse(sys::WM_LBUTTONDOWN, from.x, from.y, flags | ui::MK_LBUTTON);
        const int steps = 6;
        for (int i = 1; i <= steps; ++i)
            Mouse(sys::WM_MOUSEMOVE, from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps,
                  flags | ui::MK_LBUTTON);
        Mouse(sys::WM_LBUTTONUP, to.x, to.y, flags);
    }

    ui::Window m_frame;
    CLayerView m_view;
    std::shared_ptr<CEMMultiLayerManager> m_doc;
    std::shared_ptr<CEMLayerRenderer> m_renderer;
    CDIBPtr m_composite;
    std::shared_ptr<SelectionSink> m_sink;
};

const std::vector<POINT> kProbes = {{80, 70},   {100, 75},  {150, 100}, {200, 150}, {230, 160},
                                    {260, 190}, {300, 200}, {120, 160}, {215, 171}, {319, 229}};

TEST_F(LayerViewUiTest, ScreenshotShowsTheCompositeAtKnownPixels) {
    // At 1:1 the 240 x 160 document is centred in the 400 x 300 view.
    RECT limits;
    m_view.GetScrollLimits(&limits);
    EXPECT_EQ(limits.left, -80);
    EXPECT_EQ(limits.top, -70);
    const wxImage shot = Shot("layer-view-1x.png");
    ASSERT_TRUE(shot.IsOk());
    ExpectShowsComposite(shot, kProbes, 2);
    // Around the image: the background colour.
    EXPECT_EQ(At(shot, 5, 5), (Rgb{0, 0, 0}));
    // Zoomed in 3x, scrolled into the middle: whole-pixel blocks.
    m_view.SetZoom(3, 1);
    m_view.ScrollBy(40, 25);
    const wxImage zoomed = Shot("layer-view-3x.png");
    ExpectShowsComposite(zoomed, kProbes, 2);
    // Zoomed out to a half: pixels of the shrunk composite lie between
    // their neighbours; a flat area keeps its colour.
    m_view.SetZoom(1, 2);
    const wxImage half = Shot("layer-view-half.png");
    const POINT inRed = m_view.ImageToView(POINT{100, 70});
    const Rgb want = PixelOf(m_composite, 100, 70);
    const Rgb got = At(half, inRed.x + 1, inRed.y + 1);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 3);
    EXPECT_GT(m_view.GetFrameCount(), 2);
}

TEST_F(LayerViewUiTest, ZoomAboutAPointKeepsThePixelUnderTheMouse) {
    struct Step {
        int n, d;
        POINT mouse;
    };
    const Step steps[] = {{2, 1, {150, 120}}, {4, 1, {210, 160}}, {3, 2, {90, 200}}, {1, 1, {200, 150}}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.n * 100 / s.d);
        const gfx::Point2F before = m_view.ViewToImageF(gfx::Point2F{static_cast<float>(s.mouse.x), static_cast<float>(s.mouse.y)});
        m_view.ZoomAt(s.n, s.d, s.mouse);
        int n = 0, d = 0;
        m_view.GetZoomRatio(n, d);
        EXPECT_EQ(n * s.d, d * s.n);
        const gfx::Point2F after = m_view.ViewToImageF(gfx::Point2F{static_cast<float>(s.mouse.x), static_cast<float>(s.mouse.y)});
        // Within the pixel the mouse was over, unless the image had to stay
        // inside its scroll limits.
        RECT limits;
        m_view.GetScrollLimits(&limits);
        const POINT scroll = m_view.GetScrollPosition();
        if (scroll.x > limits.left && scroll.x < limits.right) {
            EXPECT_NEAR(after.x, before.x, 1.0f * s.d / s.n + 0.01f);
        }
        if (scroll.y > limits.top && scroll.y < limits.bottom) {
            EXPECT_NEAR(after.y, before.y, 1.0f * s.d / s.n + 0.01f);
        }
        ExpectShowsComposite(Shot(), kProbes, 2);
    }
}

TEST_F(LayerViewUiTest, AnimatedZoomRunsOnTheClockAndLandsOnTheTarget) {
    // A one-layer document animates its zoom.
    auto single = std::make_shared<CEMMultiLayerManager>();
    auto layer = std::make_shared<CEMLayer>();
    layer->SetImage(Layer32(kDocW, kDocH, [](int x, int y) { return std::array<int, 4>{x, y, 64, 255}; }));
    single->InsertLayer(layer, 0);
    single->SetDocumentSize(kDocW, kDocH);
    single->SelectLayerAt(0, 0);
    m_renderer->SetDocument(single);
    m_view.SetImage(single->GetCurrentComposite(), 1, 0);
    std::uint64_t now = 500000;
    ui::SetClockForTesting([&] { return now; });
    ui::SetAnimationsEnabled(true);
    m_view.SetZoom(1, 3);
    EXPECT_TRUE(m_view.IsAnimating());
    int n = 0, d = 0;
    m_view.GetZoomRatio(n, d);
    EXPECT_EQ(n, 1);  // nothing moved yet
    now += 150;
    m_view.GetAnimationManager()->Update(now / 1000.0);
    m_view.ApplyAnimationStep();
    m_view.GetZoomRatio(n, d);
    EXPECT_EQ(d, 10000);
    EXPECT_GT(n, 3334);
    EXPECT_LT(n, 10000);
    now += 400;
    m_view.GetAnimationManager()->Update(now / 1000.0);
    EXPECT_FALSE(m_view.IsAnimating());
    m_view.GetZoomRatio(n, d);
    EXPECT_EQ(n, 3333);  // (int)(1/3 x 10000)
    EXPECT_EQ(d, 10000);
    // With animations off the same change lands at once.
    ui::SetAnimationsEnabled(false);
    m_view.SetZoom(2, 1);
    EXPECT_FALSE(m_view.IsAnimating());
    m_view.GetZoomRatio(n, d);
    EXPECT_EQ(n, 20000);
    ui::SetClockForTesting(nullptr);
}

TEST_F(LayerViewUiTest, ScrollLimitsPanAndFit) {
    struct Case {
        int n, d;
        RECT limits;  // min x, min y, max x, max y
        bool clipped;
    };
    // 240 x 160 in 400 x 300.
    const Case cases[] = {{1, 1, {-80, -70, -80, -70}, false},
                          {2, 1, {0, 0, 80, 20}, true},
                          {4, 1, {0, 0, 560, 340}, true},
                          {1, 3, {-160, -123, -160, -123}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n * 100 / c.d);
        m_view.SetZoom(c.n, c.d);
        RECT l;
        m_view.GetScrollLimits(&l);
        EXPECT_EQ(l.left, c.limits.left);
        EXPECT_EQ(l.top, c.limits.top);
        EXPECT_EQ(l.right, c.limits.right);
        EXPECT_EQ(l.bottom, c.limits.bottom);
        EXPECT_EQ(m_view.IsImageClipped(), c.clipped);
    }
    // Scrolling is held inside the limits.
    m_view.SetZoom(2, 1);
    m_view.ScrollBy(-1000, -1000);
    EXPECT_EQ(m_view.GetScrollPosition().x, 0);
    m_view.ScrollBy(30, 10);
    EXPECT_EQ(m_view.GetScrollPosition().x, 30);
    EXPECT_EQ(m_view.GetScrollPosition().y, 10);
    m_view.ScrollBy(1000, 1000);
    EXPECT_EQ(m_view.GetScrollPosition().x, 80);
    EXPECT_EQ(m_view.GetScrollPosition().y, 20);
    ExpectShowsComposite(Shot(), kProbes, 2);
    // A drag in the plain mode pans by the mouse's move.
    m_view.ScrollBy(-40, -10);
    const POINT start = m_view.GetScrollPosition();
    Drag(POINT{200, 150}, POINT{180, 145});
    EXPECT_EQ(m_view.GetScrollPosition().x, start.x + 20);
    EXPECT_EQ(m_view.GetScrollPosition().y, start.y + 5);
    // Fitting: a document larger than the window is shown whole with a
    // 10-pixel margin; in a 200 x 150 view the 240 x 160 document takes
    // min(180 / 240, 130 / 160) = 0.75, centred vertically.
    m_view.SetZoom(1, 1);
    m_view.MoveWindow(RECT{0, 0, 200, 150});
    Settle();
    m_view.ResetRenderState();
    LayerRenderState& state = m_view.RenderState();
    state.fitMode = 2;
    m_view.SetRenderMode(2);
    const wxImage fit = Shot("layer-view-fit.png");
    const double s = 0.75;
    const double left = 10, top = (150 - 160 * s) * 0.5 + 10;
    for (const POINT i : {POINT{5, 5}, POINT{120, 80}, POINT{234, 150}, POINT{100, 70}, POINT{170, 110}}) {
        const POINT v{static_cast<int>(left + (i.x + 0.5) * s), static_cast<int>(top + (i.y + 0.5) * s)};
        const Rgb want = PixelOf(m_composite, i.x, i.y), got = At(fit, v.x, v.y);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 4) << i.x << "," << i.y;
    }
    // A document smaller than the window stays at 1:1, centred.
    m_view.MoveWindow(RECT{0, 0, kViewW, kViewH});
    Settle();
    const wxImage centred = Shot();
    for (const POINT i : {POINT{5, 5}, POINT{234, 150}}) {
        const Rgb want = PixelOf(m_composite, i.x, i.y), got = At(centred, i.x + 80, i.y + 70);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 2) << i.x << "," << i.y;
    }
    m_view.SetRenderMode(1);
}

TEST_F(LayerViewUiTest, OnlyTheInvalidRegionIsRedrawnFromTheCaches) {
    m_view.SetZoom(2, 1);
    Shot();
    const std::uint64_t draws = m_doc->GetCompositeDrawCount();
    const std::uint64_t requests = m_view.GetCompositeRequestCount();
    // Repainting part of the window asks the renderer once and composites
    // nothing anew on the processor; the composite cache serves it.
    m_view.GetWx()->RefreshRect(wxRect(10, 10, 50, 40), false);
    m_view.GetWx()->Update();
    Settle();
    EXPECT_EQ(m_view.GetCompositeRequestCount(), requests + 1);
    EXPECT_EQ(m_doc->GetCompositeDrawCount(), draws);
    // A changed layer shows at the next paint.
    m_doc->SetLayerOpacity(1, 100);
    m_composite = m_doc->RenderComposite();
    ExpectShowsComposite(Shot(), kProbes, 2);
}

TEST_F(LayerViewUiTest, ColourManagedFromAProfileFile) {
    sys::testing::TempDir dir;
    // Display profile: sRGB primaries with a 1.8 gamma; source: sRGB.
    const std::string display = (dir.path() / "display.icc").string(), source = (dir.path() / "srgb.icc").string();
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE out = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsHPROFILE in = cmsCreate_sRGBProfile();
    ASSERT_TRUE(cmsSaveProfileToFile(out, display.c_str()));
    ASSERT_TRUE(cmsSaveProfileToFile(in, source.c_str()));
    cmsHTRANSFORM expected = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsFreeToneCurve(gamma);

    class Options : public IColorManagementOptions {
    public:
        void Load() override {}
        void Save() override {}
        void SetDefaults() override {}
        void SetInputProfile(const std::string& p) override { input = p; }
        void SetProofProfile(const std::string&) override {}
        void SetEngine(int e) override { engine = e; }
        void SetProofIntent(int) override {}
        void SetEnabled(int) override {}
        void SetProofEnabled(int) override {}
        void SetPreviewEnabled(int) override {}
        std::string GetInputProfile() const override { return input; }
        std::string GetProofProfile() const override { return {}; }
        int GetEngine() const override { return engine; }
        int GetProofIntent() const override { return 1; }
        int IsEnabled() const override { return 1; }
        int IsProofEnabled() const override { return 0; }
        int IsPreviewManaged() const override { return 1; }
        int IsPreviewEnabled() const override { return 1; }
        std::string input;
        int engine = 0;
    };
    class DisplayManager : public CColorManager {
    public:
        DisplayManager(ColorOptionsHandle o, std::string path) : CColorManager(std::move(o), "DISPLAY1"), m_path(std::move(path)) {}
        std::string GetProfilePath() override { return m_path; }
        std::string m_path;
    };
    // Both engines: the processor's transform and the graphics effect.
    for (int engine : {0, 1}) {
        SCOPED_TRACE(engine);
        // The handle shares the settings without owning them: they outlive the manager.
        const auto options = std::make_unique<Options>();
        options->input = source;
        options->engine = engine;
        ColorManagerPtr manager(new DisplayManager(ColorOptionsHandle(options.get()), display));
        ASSERT_TRUE(manager->HasTransform());
        m_view.SetColorManager(manager);
        m_view.CancelAccurateRepaint();
        const wxImage shot = Shot(engine ? "layer-view-colour-effect.png" : "layer-view-colour-managed.png");
        for (const POINT v : kProbes) {
            const POINT i = m_view.ViewToImage(v);
            if (i.x < 0 || i.y < 0 || i.x >= kDocW || i.y >= kDocH) continue;
            const Rgb c = PixelOf(m_composite, i.x, i.y);
            const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                         static_cast<std::uint8_t>(c[2])};
            std::uint8_t want[3];
            cmsDoTransform(expected, rgb, want, 1);
            const Rgb got = At(shot, v.x, v.y);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 3) << v.x << "," << v.y;
        }
        m_view.SetColorManager(ColorManagerPtr());
    }
    cmsDeleteTransform(expected);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
}

TEST_F(LayerViewUiTest, TheDeviceContextPathShowsTheViewImage) {
    m_view.SetDirect2DPainting(0);
    LayerViewState state;
    m_view.GetViewState(state);
    state.backgroundColor = 0x00336699;
    m_view.SetViewState(state);
    for (int z : {1, 2}) {
        SCOPED_TRACE(z);
        m_view.SetZoom(z, 1);
        const wxImage shot = Shot(z == 1 ? "layer-view-gdi.png" : "");
        ExpectShowsComposite(shot, kProbes, 0);
        if (z == 1) {
            EXPECT_EQ(At(shot, 3, 3), (Rgb{0x99, 0x66, 0x33}));
        }
    }
    // A display gamma maps every channel through the table.
    m_view.SetZoom(1, 1);
    state.gamma = 2.2;
    m_view.SetViewState(state);
    const wxImage bright = Shot();
    const POINT v{150, 100};
    const POINT i = m_view.ViewToImage(v);
    const Rgb c = PixelOf(m_composite, i.x, i.y), got = At(bright, v.x, v.y);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(got[k], m_view.GetGammaTable().channelTable[c[k]]);
}

TEST_F(LayerViewUiTest, SelectionsFromTheMouseAndTheWand) {
    m_view.SetZoom(2, 1);
    m_view.ScrollBy(-1000, -1000);  // image pixel (i) at view 2i
    auto whole = std::make_shared<CSelection>(kDocW, kDocH);
    whole->SelectAll();
    m_view.SetSelection(whole);
    LayerViewState state;
    m_view.GetViewState(state);
    state.mouseMode = CLayerView::kModeRectangle;
    state.showSelectionOutline = 1;
    m_view.SetViewState(state);
    struct Case {
        const char* name;
        int mode;
        UINT flags;
        std::vector<POINT> path;  // view points
        std::function<bool(int x, int y)> selected;  // image pixels
    };
    const Case cases[] = {
        {"rectangle", CLayerView::kModeRectangle, 0, {{20, 30}, {120, 90}},
         [](int x, int y) { return x >= 10 && x < 60 && y >= 15 && y < 45; }},
        {"ellipse", CLayerView::kModeEllipse, 0, {{0, 0}, {200, 100}},
         [](int x, int y) {
             const double dx = (x + 0.5 - 50) / 50, dy = (y + 0.5 - 25) / 25;
             return dx * dx + dy * dy <= 0.8;  // the middle; edges are the rasteriser's
         }},
        {"lasso", CLayerView::kModeLasso, 0, {{40, 40}, {240, 40}, {240, 240}, {40, 240}},
         [](int x, int y) { return x >= 20 && x <= 120 && y >= 20 && y <= 120; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.mouseMode = c.mode;
        m_view.SetViewState(state);
        m_view.SetSelection(whole);
        const int before = m_sink->count;
        Mouse(sys::WM_LBUTTONDOWN, c.path[0].x, c.path[0].y, ui::MK_LBUTTON | c.flags);
        for (std::size_t k = 1; k < c.path.size(); ++k) {
            const POINT a = c.path[k - 1], b = c.path[k];
            for (int s = 1; s <= 4; ++s)
                Mouse(sys::WM_MOUSEMOVE, a.x + (b.x - a.x) * s / 4, a.y + (b.y - a.y) * s / 4, ui::MK_LBUTTON | c.flags);
        }
        EXPECT_TRUE(c.mode == CLayerView::kModeLasso ? m_view.IsLassoActive() : m_view.ViewState().rubberBandVisible);
        Shot(std::string("layer-view-") + c.name + "-gesture.png");
        Mouse(sys::WM_LBUTTONUP, c.path.back().x, c.path.back().y, c.flags);
        ASSERT_EQ(m_sink->count, before + 1);
        EXPECT_EQ(m_sink->mode, c.mode);
        ASSERT_TRUE(m_sink->last);
        int wrong = 0;
        for (int y = 0; y < kDocH; ++y)
            for (int x = 0; x < kDocW; ++x) {
                const bool in = m_sink->last->Contains(POINT{x, y});
                // The ellipse's edge pixels are not judged.
                if (std::string(c.name) == "ellipse" && !in && c.selected(x, y)) ++wrong;
                else if (std::string(c.name) == "ellipse" && in &&
                         ((x + 0.5 - 50) / 50) * ((x + 0.5 - 50) / 50) + ((y + 0.5 - 25) / 25) * ((y + 0.5 - 25) / 25) > 1.2)
                    ++wrong;
                else if (std::string(c.name) != "ellipse" && in != c.selected(x, y))
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
    // Shift adds to the selection the marquee starts from.
    state.mouseMode = CLayerView::kModeRectangle;
    m_view.SetViewState(state);
    auto left = std::make_shared<CSelection>(kDocW, kDocH);
    RECT r{0, 0, 10, 10};
    left->DrawShape(&r, 1, 0);
    m_view.SetSelection(left);
    Drag(POINT{100, 100}, POINT{120, 120}, ui::MK_SHIFT);
    ASSERT_TRUE(m_sink->last);
    EXPECT_TRUE(m_sink->last->Contains(POINT{5, 5}));
    EXPECT_TRUE(m_sink->last->Contains(POINT{55, 55}));

    // The magic wand on the generated picture: the half-opaque red block is
    // one colour on a background where every pixel differs.
    CSelection wand(kDocW, kDocH);
    const Rgb red = PixelOf(m_composite, 100, 70);
    const std::uint32_t colour = static_cast<std::uint32_t>(red[0] << 16 | red[1] << 8 | red[2]);
    wand.MagicWandSelect(m_composite, 100, 70, colour, 40, 0, 2, 1);
    EXPECT_TRUE(wand.Contains(POINT{60, 40}));
    EXPECT_TRUE(wand.Contains(POINT{139, 99}));
    EXPECT_FALSE(wand.Contains(POINT{59, 70}));
    EXPECT_FALSE(wand.Contains(POINT{140, 70}));
    EXPECT_FALSE(wand.Contains(POINT{200, 10}));
    // Shown with its crawling outline: the edge is marked, the inside not.
    auto picked = std::make_shared<CSelection>(wand);
    m_view.SetSelection(picked);
    state.mouseMode = CLayerView::kModePlain;
    state.rubberBandVisible = 0;
    m_view.SetViewState(state);
    const wxImage outlined = Shot("layer-view-wand-outline.png");
    const POINT edge = m_view.ImageToView(POINT{60, 70});
    const POINT inside = m_view.ImageToView(POINT{100, 70});
    const Rgb under = PixelOf(m_composite, 60, 70);
    bool marked = false;
    for (int dx = -2; dx <= 2; ++dx)
        marked |= At(outlined, edge.x + dx, edge.y) != under;
    EXPECT_TRUE(marked);
    const Rgb plain = PixelOf(m_composite, 100, 70), shown = At(outlined, inside.x, inside.y);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(shown[c], plain[c], 2);
}

TEST_F(LayerViewUiTest, CursorsChangeWithTheTool) {
    RECT screen;
    m_view.GetWindowRect(&screen);
    const POINT over{screen.left + 200, screen.top + 150};
    SetPointerPositionForTesting(&over);
    SetForegroundWindowForTesting(m_frame.GetWx(), true);
    LayerViewState state;
    m_view.GetViewState(state);
    // The brush tool: a ring window that follows the pointer, sized by the
    // brush at the zoom.
    state.cursorKind = 2;
    state.brushCursorVisible = 1;
    m_view.SetViewState(state);
    m_view.SetZoom(2, 1);
    m_view.SetBrushCursorSize(30, 10, nullptr, nullptr);
    CDrawingCursorManager& cursors = GetDrawingCursorManager();
    ASSERT_TRUE(cursors.GetBrushCursor());
    EXPECT_TRUE(cursors.GetBrushCursor()->IsVisible());
    EXPECT_EQ(cursors.GetBrushCursor()->GetWindowSize().cx, 60);
    EXPECT_EQ(cursors.GetBrushCursor()->GetInnerViewSize(), 20);
    const wxRect at = cursors.GetBrushCursor()->GetWindow()->GetScreenRect();
    EXPECT_EQ(at.x + at.width / 2, over.x);
    EXPECT_TRUE(m_view.IsDrawingCursorVisible());
    // The pointer itself is hidden over the view while the ring shows.
    Mouse(sys::WM_MOUSEMOVE, 200, 150);
    EXPECT_EQ(m_view.GetShownCursor(), wxCURSOR_BLANK);
    // Alt hides the ring and keeps it.
    ui::SetKeyStateForTesting(ui::VK_MENU, true);
    m_view.UpdateBrushCursor(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(cursors.GetBrushCursor()->IsVisible());
    ui::SetKeyStateForTesting(ui::VK_MENU, false);
    Mouse(sys::WM_MOUSEMOVE, 201, 150);
    EXPECT_TRUE(cursors.GetBrushCursor()->IsVisible());
    // A clone source makes a clone cursor.
    const POINT source{40, 40}, target{60, 50};
    m_view.SetBrushCursorSize(30, 0, &source, &target);
    ASSERT_TRUE(cursors.GetBrushCursor());
    EXPECT_TRUE(cursors.GetBrushCursor()->IsClone());

    // The gradient tool: the ring goes, the handles' window covers the view.
    state.cursorKind = 3;
    m_view.SetViewState(state);
    m_view.UpdateDrawingCursor(1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(cursors.GetBrushCursor());
    ASSERT_TRUE(cursors.GetGradientCursor());
    EXPECT_TRUE(cursors.GetGradientCursor()->IsVisible());
    const wxRect cover = cursors.GetGradientCursor()->GetWindow()->GetScreenRect();
    EXPECT_EQ(cover.x, screen.left);
    EXPECT_EQ(cover.width, screen.right - screen.left);
    // The pointer on handle B (the point at half the width, three quarters
    // down) hits handle 1.
    const std::vector<POINT> handles = m_view.GradientPointsInView();
    const POINT onB{screen.left + handles[1].x + 3, screen.top + handles[1].y};
    SetPointerPositionForTesting(&onB);
    EXPECT_EQ(m_view.HitTestGradientHandle(), 1);
    // Another tool removes the gradient cursor.
    state.cursorKind = 0;
    m_view.SetViewState(state);
    EXPECT_FALSE(cursors.GetGradientCursor());
    EXPECT_FALSE(m_view.IsDrawingCursorVisible());

    // Over a transform handle the pointer shows the resize arrows.
    const RECT frame{20, 20, 80, 60};
    m_view.SetTransformRect(&frame, 1);
    const RECT v = m_view.ImageRectToView(frame);
    struct Handle {
        POINT at;
        int cursor;
    };
    const Handle handlesOf[] = {{{v.left, v.top}, wxCURSOR_SIZENWSE}, {{v.right, v.top}, wxCURSOR_SIZENESW},
                                {{v.left, (v.top + v.bottom) / 2}, wxCURSOR_SIZEWE},
                                {{(v.left + v.right) / 2, v.bottom}, wxCURSOR_SIZENS}};
    for (const Handle& h : handlesOf) {
        Mouse(sys::WM_MOUSEMOVE, h.at.x, h.at.y);
        EXPECT_EQ(m_view.GetShownCursor(), h.cursor);
    }
    Mouse(sys::WM_MOUSEMOVE, v.left + 20, v.top + 20);
    EXPECT_EQ(m_view.GetShownCursor(), wxCURSOR_ARROW);
}

// A tool overlay moved with the mouse through the view-tool layer engine.
TEST_F(LayerViewUiTest, OverlayLayerMovesAndResizesThroughTheController) {
    m_view.SetRenderer(nullptr);
    m_view.SetDirect2DPainting(0);
    CLayerManager manager(&m_view);
    manager.CreateCanvas(kDocW, kDocH, 32);
    ASSERT_TRUE(manager.GetCanvas());
    EXPECT_EQ(m_view.GetImage().Get(), manager.GetCanvas().Get());
    // The picture at the bottom (resizes stay within it), the box above.
    CImageLayerContent picture(m_composite, CDIBPtr());
    manager.AddLayer(&picture, nullptr, false)->m_selectable = 0;
    CDIBPtr box = Layer32(40, 30, [](int, int) { return std::array<int, 4>{0, 255, 0, 255}; });
    CImageLayerContent content(box, CDIBPtr());
    CLayer* layer = manager.AddLayer(&content, nullptr, false);
    layer->AddFlags(CLayer::kMovable | CLayer::kShowFrame);
    layer->SetPosition(50, 40);
    manager.Redraw();
    m_view.SetZoom(1, 1);
    const POINT inLayer = m_view.ImageToView(POINT{60, 50});
    Drag(inLayer, POINT{inLayer.x + 30, inLayer.y + 20});
    EXPECT_EQ(layer->GetPosition().x, 80);
    EXPECT_EQ(layer->GetPosition().y, 60);
    const RECT shown = m_view.GetTransformRect();
    EXPECT_EQ(shown.left, 80);
    EXPECT_EQ(shown.bottom, 90);
    // The canvas shows the box at its new place.
    const wxImage shot = Shot("layer-view-overlay.png");
    const POINT inside = m_view.ImageToView(POINT{95, 75});
    EXPECT_EQ(At(shot, inside.x, inside.y), (Rgb{0, 255, 0}));
    const POINT before = m_view.ImageToView(POINT{55, 45});
    const Rgb under = PixelOf(m_composite, 55, 45);
    EXPECT_EQ(At(shot, before.x, before.y), under);
    // Dragging the bottom-right handle makes the box larger.
    const RECT v = m_view.ImageRectToView(layer->GetBounds());
    Drag(POINT{v.right, v.bottom}, POINT{v.right + 10, v.bottom + 6});
    EXPECT_EQ(layer->GetBounds().right - layer->GetBounds().left, 50);
    EXPECT_EQ(layer->GetBounds().bottom - layer->GetBounds().top, 36);
}

}  // namespace
