#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "platform/gfx/tests/test_util.h"
#include "platform/system/eventlog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace pgpu {
namespace {

using namespace gfx;

Direct2DContextPtr MakeWrapper() {
    InitDirect2DManager();
    auto w = GetDirect2DManager()->CreateDirect2DDeviceContext(false);
    EXPECT_TRUE(w);
    return w;
}

TEST(ContextWrapper, BitmapPoolReuseRules) {
    auto w = MakeWrapper();
    const SizeU size{16, 8};
    w->BeginDraw();
    auto a = w->GetBlankD2DBitmap(size, DxgiFormat::B8G8R8A8_UNorm, BITMAP_OPTIONS_TARGET, true);
    auto b = w->GetBlankD2DBitmap(size, DxgiFormat::B8G8R8A8_UNorm, BITMAP_OPTIONS_TARGET, true);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);  // both in use within one frame
    Bitmap* first = a.get();
    w->ReturnD2DBitmap(a);
    EXPECT_FALSE(a);
    // Not given out again before the frame is submitted.
    auto c = w->GetBlankD2DBitmap(size, DxgiFormat::B8G8R8A8_UNorm, BITMAP_OPTIONS_TARGET, true);
    EXPECT_NE(c.get(), first);
    EXPECT_EQ(w->EndDraw(), S_OK);
    EXPECT_EQ(w->ReturnedCount(), 0u);
    w->BeginDraw();
    auto d = w->GetBlankD2DBitmap(size, DxgiFormat::B8G8R8A8_UNorm, BITMAP_OPTIONS_TARGET, true);
    EXPECT_EQ(d.get(), first);
    // Another format, other options or another size make a new bitmap.
    w->ReturnD2DBitmap(d);
    w->Flush();
    auto e = w->GetBlankD2DBitmap(size, DxgiFormat::B8G8R8A8_UNorm, BITMAP_OPTIONS_NONE, true);
    EXPECT_NE(e.get(), first);
    // A pooled target bitmap is never used for an upload.
    std::vector<uint8_t> px(16 * 8 * 4, 7);
    auto up = w->GetD2DBitmapFromDIB({kDIBFormatRGBA32, 16, 8, 64, px.data()}, true);
    ASSERT_TRUE(up);
    EXPECT_NE(up.get(), first);
    EXPECT_EQ(up->GetOptions(), uint32_t(BITMAP_OPTIONS_NONE));
    // Unpooled bitmaps are not tracked.
    const size_t pooled = w->PoolSize();
    auto loose = w->GetBlankD2DBitmap(size, DxgiFormat::B8G8R8A8_UNorm, BITMAP_OPTIONS_NONE, false);
    EXPECT_EQ(w->PoolSize(), pooled);
    w->ReturnD2DBitmap(loose);
    EXPECT_EQ(w->ReturnedCount(), 0u);
    w->EndDraw();
}

TEST(ContextWrapper, UploadsReuseCopyAndMasks) {
    auto w = MakeWrapper();
    std::vector<uint8_t> one(4 * 2 * 4, 10), two(4 * 2 * 4, 20);
    auto a = w->GetD2DBitmapFromDIB({kDIBFormatRGBA32, 4, 2, 16, one.data()}, true);
    ASSERT_TRUE(a);
    Bitmap* first = a.get();
    w->ReturnD2DBitmap(a);
    w->Flush();
    auto b = w->GetD2DBitmapFromDIB({kDIBFormatRGBA32, 4, 2, 16, two.data()}, true);
    EXPECT_EQ(b.get(), first);  // reused by copying the new pixels in
    EXPECT_EQ(b->Data()[0], 20);
    // Memory row 0 of the DIB is bitmap row 0.
    std::vector<uint8_t> rows = {1, 2, 3, 4, 5, 6, 7, 8};
    auto mask = w->GetD2DBitmapFromDIB({kDIBFormatGrey8, 4, 2, 4, rows.data()}, false);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->GetPixelFormat().format, DxgiFormat::A8_UNorm);
    EXPECT_EQ(mask->Data()[0], 1);
    EXPECT_EQ(mask->Data()[mask->Stride()], 5);
    EXPECT_FALSE(w->GetD2DBitmapFromDIB({kDIBFormatRGB24, 4, 2, 12, rows.data()}, false));
    EXPECT_FALSE(w->GetD2DBitmapFromDIB({kDIBFormatRGBA32, 4, 2, 8, one.data()}, false));  // stride too short
}

TEST(ContextWrapper, OutOfMemoryEvictsFreeBitmapsOnce) {
    auto w = MakeWrapper();
    w->GetDeviceContext()->SetMemoryLimit(3 * 64);  // three 4x4 BGRA bitmaps
    std::vector<uint8_t> px(64, 1);
    auto a = w->GetBlankD2DBitmap({4, 4}, DxgiFormat::B8G8R8A8_UNorm, 0, true);
    auto b = w->GetBlankD2DBitmap({2, 8}, DxgiFormat::B8G8R8A8_UNorm, 0, true);
    auto keep = w->GetBlankD2DBitmap({8, 2}, DxgiFormat::B8G8R8A8_UNorm, 0, true);
    w->ReturnD2DBitmap(a);
    w->ReturnD2DBitmap(b);
    w->Flush();
    sys::ScopedDebugCapture capture;
    // A size with no free pooled bitmap, beyond the limit.
    auto up = w->GetD2DBitmapFromDIB({kDIBFormatRGBA32, 16, 1, 64, px.data()}, true);
    ASSERT_TRUE(up);
    EXPECT_TRUE(capture.Contains("Not enough VRAM available"));
    const auto lines = capture.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "   *** Deleted an unused GPU bitmap ***"), 2);
    EXPECT_EQ(w->PoolSize(), 2u);  // the one in use and the new upload
}

TEST(ContextWrapper, SixteenBitFallbackAndEndDrawCodes) {
    SetHardware16BitSupport(false);
    auto w = MakeWrapper();
    auto b = w->GetBlankD2DBitmap({2, 2}, DxgiFormat::R16G16B16A16_UNorm, 0, false);
    EXPECT_EQ(b->GetPixelFormat().format, DxgiFormat::B8G8R8A8_UNorm);
    Direct2DContextPtr off;
    DeviceContextPtr dc;
    EXPECT_TRUE(GetOffscreenD2DContext(off, dc, true));
    EXPECT_TRUE(dc->IsBufferPrecisionSupported(BufferPrecision::U16));  // the software context
    SetHardware16BitSupport(true);
    EXPECT_EQ(GetOffscreenMaxBitmapSize(), 16384u);

    sys::ScopedDebugCapture capture;
    w->BeginDraw();
    w->GetDeviceContext()->ReportDeviceFailure(D2DERR_RECREATE_TARGET);
    EXPECT_EQ(w->EndDraw(), D2DERR_RECREATE_TARGET);
    EXPECT_TRUE(capture.Contains("0x8899000C"));
    EXPECT_TRUE(capture.Contains("CDirect2DContextWrapper::EndDraw"));
    EXPECT_EXIT(
        {
            w->BeginDraw();
            w->GetDeviceContext()->ReportDeviceFailure(E_NOINTERFACE);
            w->EndDraw();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ContextWrapper, ReadBack) {
    auto w = MakeWrapper();
    auto dc = w->GetDeviceContext();
    // Float pixels come back as B, G, R, A bytes of value x 255, truncated.
    const float f[4] = {0.5f, 0.999f, 1.5f, 0.25f};
    BitmapProperties props;
    props.pixelFormat = {DxgiFormat::R32G32B32A32_Float, AlphaMode::Premultiplied};
    auto fb = dc->CreateBitmap({1, 1}, f, 16, props);
    ReadBackDIB dib;
    ASSERT_TRUE(w->GetDIBFromD2DBitmap(fb, false, &dib));
    EXPECT_EQ(dib.bitCount, 32u);
    EXPECT_EQ(dib.bits[0], uint8_t(int(1.5f * 255)));  // 382 wraps: no limiting
    EXPECT_EQ(dib.bits[1], 254);
    EXPECT_EQ(dib.bits[2], 127);
    EXPECT_EQ(dib.bits[3], 63);
    // 8-bit: copied as is; unpremultiplied on request.
    const uint8_t px[2][4] = {{50, 100, 128, 128}, {0, 0, 0, 0}};
    auto b = dc->CreateBitmap({1, 2}, px, 4, BitmapProperties{});
    ASSERT_TRUE(w->GetDIBFromD2DBitmap(b, true, &dib));
    EXPECT_EQ(dib.height, 2u);
    EXPECT_EQ(dib.stride, 16);
    EXPECT_EQ(dib.bits[0], 50 * 255 / 128);
    EXPECT_EQ(dib.bits[2], 255);
    EXPECT_EQ(dib.bits[16 + 0], 0);
    EXPECT_FALSE(w->GetDIBFromD2DBitmap(nullptr, false, &dib));
}

TEST(Direct2DUtils, Conversions) {
    EXPECT_EQ(DXGIFormatBitsPerPixel(0), 0);
    EXPECT_EQ(DXGIFormatBitsPerPixel(116), 0);
    EXPECT_EQ(DXGIFormatBitsPerPixel(87), 32);
    EXPECT_EQ(DXGIFormatBitsPerPixel(2), 128);
    EXPECT_EQ(DXGIFormatBitsPerPixel(66), 1);
    EXPECT_EQ(DXGIFormatBitsPerPixel(71), 4);
    EXPECT_EQ(DXGIFormatBitsPerPixel(103), 12);
    struct {
        int program;
        BlendMode d2d;
    } modes[] = {{0, BlendMode::Darken},  {7, BlendMode::Darken},      {1, BlendMode::Screen},
                 {3, BlendMode::LinearDodge}, {22, BlendMode::Division}, {27, BlendMode::Darken},
                 {28, BlendMode::Screen}, {99, BlendMode::Darken}};
    for (const auto& m : modes) EXPECT_EQ(BlendModeToD2DBlendMode(m.program), m.d2d) << m.program;
    const ColorF c = ColorRefToD2DColor(sys::RGB(255, 0, 51), 50);
    EXPECT_FLOAT_EQ(c.r, 255 * 0.003921569f);
    EXPECT_FLOAT_EQ(c.b, 51 * 0.003921569f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
    Matrix3x2F m1{}, m2{};
    EXPECT_TRUE(Matrix3x2Equals(&m1, &m2));
    m2._31 = -0.0f;
    EXPECT_FALSE(Matrix3x2Equals(&m1, &m2));
    const sys::RECT r{1, 2, 3, 4};
    EXPECT_EQ(RectToD2DRectF(&r), (RectF{1, 2, 3, 4}));
}

TEST(Direct2DUtils, AdapterChoice) {
    struct Case {
        const char* what;
        std::vector<AdapterDesc> adapters;
        int prefer;
        bool force;
        int expected;
    } cases[] = {
        {"one adapter", {{"Intel UHD", 128}}, 1, false, -1},
        {"nvidia with more memory", {{"Intel UHD", 128}, {"NVIDIA GeForce", 4096}}, 1, false, 1},
        {"unknown maker", {{"Intel UHD", 128}, {"Matrox", 8192}}, 1, false, -1},
        {"equal memory", {{"Intel UHD", 128}, {"AMD Radeon", 128}}, 1, false, -1},
        {"primary GPU preferred", {{"Intel UHD", 128}, {"NVIDIA GeForce", 4096}}, 0, false, -1},
        {"forced", {{"Intel UHD", 128}, {"NVIDIA GeForce", 4096}}, 0, true, 1},
        {"best of two", {{"Intel", 1}, {"ATI x", 50}, {"nvidia y", 40}}, 1, false, 1},
        {"adapter 0 without a description", {{"x", 0, false}, {"NVIDIA", 4096}}, 1, false, -1},
    };
    for (const auto& c : cases) {
        SetAdapterSource([&] { return c.adapters; });
        PreferDiscreteGPU = c.prefer;
        EXPECT_EQ(ChooseDiscreteAdapter(c.force), c.expected) << c.what;
    }
    SetAdapterSource(nullptr);
    PreferDiscreteGPU = 1;
}

TEST(Direct2DUtils, ShaderFilesAndPatternBrush) {
    const char* tmp = std::getenv("TOLVEX_TEST_TMP");
    const auto dir = std::filesystem::path(tmp ? tmp : "/tmp") / ("gfx-utils-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream(dir / "ok.cso") << "kernel Exposure\n";
    }
    sys::ScopedDebugCapture capture;
    std::vector<uint8_t> data;
    EXPECT_FALSE(LoadEffectFromFile(dir / "missing.cso", data));
    EXPECT_FALSE(LoadEffectFromFile("", data));
    EXPECT_FALSE(LoadEffectFromFile(dir, data));  // a folder
    EXPECT_EQ(capture.Text(), "");
    ASSERT_TRUE(LoadEffectFromFile(dir / "ok.cso", data));
    EXPECT_EQ(data.size(), 16u);
    std::filesystem::remove_all(dir);

    DeviceContext dc(Factory::Create());
    std::shared_ptr<ImageBrush> brush;
    CreateD2DPatternBrush(&dc, brush, 7);
    EXPECT_FALSE(brush);
    CreateD2DPatternBrush(&dc, brush, 0);
    ASSERT_TRUE(brush);
    auto held = brush;
    CreateD2DPatternBrush(&dc, brush, 0);
    EXPECT_EQ(brush, held);  // a filled slot stays as it is
    // The checkerboard, repeated: grey 100 where row and column halves agree.
    auto target = Bitmap::Create({64, 64}, {DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied});
    dc.SetTarget(target);
    dc.BeginDraw();
    dc.FillRectangle({0, 0, 64, 64}, brush);
    ASSERT_EQ(dc.EndDraw(), S_OK);
    auto at = [&](int x, int y) { return target->Data()[y * target->Stride() + x * 4]; };
    EXPECT_EQ(at(0, 0), 100);
    EXPECT_EQ(at(20, 0), 200);
    EXPECT_EQ(at(20, 20), 100);
    EXPECT_EQ(at(40, 8), 100);  // wrapped
    EXPECT_EQ(at(40, 40), 100);
    EXPECT_EQ(at(48, 40), 200);
}

TEST(Direct2DManager, LifecycleAndContexts) {
    ShutdownDirect2DManager();
    EXPECT_FALSE(GetDirect2DManager());
    Direct2DContextPtr w;
    DeviceContextPtr dc;
    EXPECT_FALSE(GetOffscreenD2DContext(w, dc, false));
    EXPECT_EQ(GetOffscreenMaxBitmapSize(), 0u);
    EXPECT_TRUE(InitDirect2DManager());
    auto held = GetDirect2DManager();
    EXPECT_TRUE(InitDirect2DManager());
    EXPECT_EQ(GetDirect2DManager(), held);  // one per process
    auto a = held->CreateDirect2DDeviceContext(false);
    auto b = held->CreateDirect2DDeviceContext(false);
    EXPECT_NE(a->GetFactory(), b->GetFactory());  // contexts share nothing
    EXPECT_TRUE(ShutdownDirect2DManager());
    EXPECT_TRUE(held);  // kept alive by its handle
}

}  // namespace
}  // namespace pgpu

namespace pgpu {
namespace {

using namespace gfx;

// An effect whose Initialize hands its context to the test.
class ContextGrabber final : public IEffectImpl {
public:
    static inline EffectContext* grabbed = nullptr;
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (iid != IID_IEffectImpl && iid != IID_IUnknownBase) return E_NOINTERFACE;
        *out = static_cast<IEffectImpl*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        const ULONG n = --refs;
        if (n == 0) {
            if (context) context->Release();
            delete this;
        }
        return n;
    }
    HRESULT Initialize(EffectContext* c, TransformGraph*) override {
        c->AddRef();
        context = grabbed = c;
        return S_OK;
    }
    HRESULT PrepareForRender(ChangeType) override { return S_OK; }
    HRESULT SetGraph(TransformGraph*) override { return E_NOTIMPL; }
    ULONG refs = 1;
    EffectContext* context = nullptr;
};

TEST(Direct2DUtils, LookupTexturesCreatedThenUpdatedInPlace) {
    auto f = Factory::Create();
    const GUID id{0x1234, 0, 0, {}};
    ASSERT_EQ(f->RegisterEffectFromString(id, "<Effect><Inputs/></Effect>", nullptr, 0,
                                          [](IUnknownBase** out) -> HRESULT {
                                              *out = static_cast<IEffectImpl*>(new ContextGrabber());
                                              return S_OK;
                                          }),
              S_OK);
    auto effect = f->CreateEffect(id);
    ASSERT_TRUE(effect && ContextGrabber::grabbed);
    EffectContext* ctx = ContextGrabber::grabbed;

    ResourceTexture* tex = nullptr;
    ASSERT_EQ(CreateOrUpdateResourceTextureLUT2D1(ctx, 3, 2, [](float x, float y) { return x + 10 * y; }, &tex), 0);
    ASSERT_TRUE(tex);
    EXPECT_FLOAT_EQ(tex->Texel(1, 0)[0], 0.5f);   // j / (width - 1)
    EXPECT_FLOAT_EQ(tex->Texel(2, 1)[0], 11.0f);  // 1 + 10 * 1
    ResourceTexture* before = tex;
    ASSERT_EQ(CreateOrUpdateResourceTextureLUT2D1(ctx, 3, 2, [](float, float) { return 7.0f; }, &tex), 0);
    EXPECT_EQ(tex, before);  // updated, not made again
    EXPECT_FLOAT_EQ(tex->Texel(0, 0)[0], 7.0f);
    float s[4];
    tex->Sample(0.5f, 0.5f, s);
    EXPECT_FLOAT_EQ(s[0], 7.0f);
    tex->Release();

    const uint8_t bytes[2 * 4] = {0, 51, 102, 255, 255, 255, 255, 255};
    ResourceTexture* rgba = nullptr;
    ASSERT_EQ(CreateOrUpdateResourceTextureLUT2D4(ctx, 2, 1, bytes, &rgba), 0);
    EXPECT_FLOAT_EQ(rgba->Texel(0, 0)[1], 0.2f);
    EXPECT_EQ(rgba->Channels(), 4u);
    rgba->Release();
    sys::ScopedDebugCapture capture;
    ResourceTexture* bad = nullptr;
    EXPECT_EQ(CreateOrUpdateResourceTextureLUT2D4(ctx, 0, 1, bytes, &bad), E_INVALIDARG);
    EXPECT_FALSE(bad);
}

}  // namespace
}  // namespace pgpu
