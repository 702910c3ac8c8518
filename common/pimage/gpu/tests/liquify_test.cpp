// The liquify effects (registration, plain properties, what each brush does
// to a displacement map) and the mesh warp that draws an image through a map.
#include "common/pimage/gpu/d2d_liquify_effects.h"
#include "common/pimage/gpu/liquify_mesh_warp.h"
#include "platform/gfx/fx/custom_effect.h"
#include "platform/gfx/tests/test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace pgpu {
namespace {

using namespace gfx;

template <class E>
EffectPtr CreateRegistered(DeviceContext& dc) {
    EXPECT_EQ(E::Register(dc.GetFactory().get()), S_OK);
    return dc.CreateEffect(E::kClsid);
}

TEST(LiquifyEffects, RegistrationTextsAndPlainProperties) {
    DeviceContext dc(Factory::Create());
    auto warp = CreateRegistered<CD2DEffectForwardWarp>(dc);
    auto pinch = CreateRegistered<CD2DEffectLiquifyPinchBulge>(dc);
    auto restore = CreateRegistered<CD2DEffectLiquifyRestore>(dc);
    ASSERT_TRUE(warp && pinch && restore);

    const auto* reg = dc.GetFactory()->FindRegistration(CD2DEffectForwardWarp::kClsid);
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->system.at("DisplayName"), "Warp");
    EXPECT_EQ(reg->system.at("Category"), "Stylize");
    EXPECT_EQ(reg->system.at("Description"), "Moves pixels from the source to the destination");
    EXPECT_EQ(reg->inputs, std::vector<std::string>{"Source"});
    ASSERT_EQ(reg->properties.size(), 6u);
    EXPECT_EQ(reg->properties[1].name, "DestPoint");
    EXPECT_EQ(reg->properties[1].displayName, "Dest Point");
    EXPECT_EQ(dc.GetFactory()->FindRegistration(CD2DEffectLiquifyRestore::kClsid)->properties[4].sub.at("Min"), "0.0");
    EXPECT_EQ(dc.GetFactory()->FindRegistration(CD2DEffectLiquifyPinchBulge::kClsid)->properties[4].sub.at("Min"),
              "-1.0");

    // Initial values: aspect 1, radius 0.4 (the float nearest), feathering
    // and pressure 1.
    EXPECT_FLOAT_EQ(warp->GetValue<float>(2), 1.0f);
    EXPECT_EQ(warp->GetValue<float>(3), 0.4f);
    EXPECT_EQ(pinch->GetValue<float>(2), 0.4f);
    EXPECT_FLOAT_EQ(restore->GetValue<float>(4), 1.0f);

    // Nothing is limited: values travel as given.
    struct Case {
        EffectPtr effect;
        uint32_t index;
        float value;
    } cases[] = {{pinch, 4, -0.5f}, {pinch, 4, 3.0f}, {restore, 4, -2.0f}, {warp, 4, 7.0f}, {warp, 3, -1.0f}};
    for (const auto& c : cases) {
        ASSERT_EQ(c.effect->SetValue(c.index, PropertyType::Unknown, &c.value, 4), S_OK);
        EXPECT_EQ(c.effect->GetValue<float>(c.index), c.value);
    }
    const float point[2] = {-0.5f, 0.0f};
    ASSERT_EQ(warp->SetValue(1, PropertyType::Unknown, point, 8), S_OK);
    EXPECT_EQ(warp->SetValue(1, PropertyType::Unknown, point, 4), E_INVALIDARG);
    float four = 0;
    EXPECT_EQ(warp->GetValue(1, PropertyType::Unknown, &four, 4), static_cast<HRESULT>(0x8007007Au));
    float back[2] = {0, 0};
    ASSERT_EQ(warp->GetValue(1, PropertyType::Unknown, back, 8), S_OK);
    EXPECT_EQ(back[0], -0.5f);
    // The blocks are the sizes the kernels read.
    auto* impl = static_cast<CD2DEffectForwardWarp*>(static_cast<CustomEffect*>(warp.get())->Impl());
    EXPECT_EQ(sizeof(ForwardWarpConstants), 32u);
    EXPECT_EQ(std::memcmp(impl->ConstantBytes() + 8, point, 8), 0);
}

// A neutral map (0.5 everywhere) of w x h.
BitmapPtr NeutralMap(uint32_t w, uint32_t h) { return test::Solid(w, h, {0.5f, 0.5f, 0.5f, 1.0f}); }

Tile DrawBrush(const EffectPtr& effect, const BitmapPtr& map) {
    effect->SetInput(0, map);
    NextDrawGeneration();  // as a draw does: the new properties reach the kernel
    return test::RenderRect(effect, RectL{0, 0, int32_t(map->GetPixelSize().width), int32_t(map->GetPixelSize().height)});
}

void Set(const EffectPtr& e, uint32_t index, float v) { ASSERT_EQ(e->SetValue(index, PropertyType::Unknown, &v, 4), S_OK); }
void Set2(const EffectPtr& e, uint32_t index, float x, float y) {
    const float v[2] = {x, y};
    ASSERT_EQ(e->SetValue(index, PropertyType::Unknown, v, 8), S_OK);
}

// The brushes' arithmetic on a 40 x 20 map: the texel at (x, y) sits at
// ((x + 0.5) / 20 - 1, (y + 0.5) / 10 - 1); the brush reaches a texel by
// the distance of that point from its centre, y times the aspect ratio.
TEST(LiquifyEffects, BrushesOnTheMap) {
    DeviceContext dc(Factory::Create());
    auto warp = CreateRegistered<CD2DEffectForwardWarp>(dc);
    auto pinch = CreateRegistered<CD2DEffectLiquifyPinchBulge>(dc);
    auto restore = CreateRegistered<CD2DEffectLiquifyRestore>(dc);
    const float aspect = 20.0f / 40.0f;
    auto map = NeutralMap(40, 20);
    // Centre on texel (19, 9) exactly: (-0.025, -0.05).
    const float cx = 19.5f / 20 - 1, cy = 9.5f / 10 - 1;

    // Forward warp: feathering 0 gives full weight inside the radius.
    Set2(warp, 0, cx, cy);
    Set2(warp, 1, cx + 0.4f, cy - 0.2f);
    Set(warp, 2, aspect);
    Set(warp, 3, 0.25f);
    Set(warp, 4, 0.0f);
    Set(warp, 5, 0.5f);
    Tile t = DrawBrush(warp, map);
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {{19, 9, true}, {22, 9, true}, {19, 13, true}, {24, 9, false}, {19, 19, false}, {0, 0, false}};
    for (const auto& c : cases) {
        const auto p = test::Px(t, c.x, c.y);
        // 0.5 + (dest - source) / 2 x pressure inside, unchanged outside.
        EXPECT_FLOAT_EQ(p[0], c.inside ? 0.5f + 0.4f * 0.5f * 0.5f : 0.5f) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(p[1], c.inside ? 0.5f - 0.2f * 0.5f * 0.5f : 0.5f) << c.x << "," << c.y;
        EXPECT_EQ(p[2], 0.5f);
        EXPECT_EQ(p[3], 1.0f);
    }
    // A zero-length stroke changes nothing.
    Set2(warp, 1, cx, cy);
    t = DrawBrush(warp, map);
    EXPECT_EQ(test::Px(t, 19, 9)[0], 0.5f);

    // Bulge and pinch move a texel away from / towards the centre by the
    // rate x pressure x its offset; the centre texel does not move.
    for (float pressure : {1.0f, -1.0f}) {
        Set2(pinch, 0, cx, cy);
        Set(pinch, 1, aspect);
        Set(pinch, 2, 0.25f);
        Set(pinch, 3, 0.0f);
        Set(pinch, 4, pressure);
        t = DrawBrush(pinch, map);
        const float off = 3.0f / 20.0f;  // texel (22, 9): 3 texels right
        EXPECT_FLOAT_EQ(test::Px(t, 22, 9)[0], 0.5f + off * pressure * kLiquifyPinchBulgeRate * 0.5f);
        EXPECT_FLOAT_EQ(test::Px(t, 22, 9)[1], 0.5f);
        EXPECT_FLOAT_EQ(test::Px(t, 19, 9)[0], 0.5f);
    }

    // Restore pulls a displaced map back: all the way at full weight and
    // pressure, halfway at pressure 0.5, not at all outside the brush.
    auto moved = test::Solid(40, 20, {0.7f, 0.4f, 0.5f, 1.0f});
    Set(restore, 1, aspect);
    Set(restore, 2, 0.3f);
    Set(restore, 3, 0.0f);
    // The texels' content shows 0.4 to the right and 0.2 up of where they
    // are: centre the brush where texel (19, 9)'s content is shown.
    Set2(restore, 0, cx + 0.4f, cy - 0.2f);
    for (float pressure : {1.0f, 0.5f}) {
        Set(restore, 4, pressure);
        t = DrawBrush(restore, moved);
        const auto p = test::Px(t, 19, 9);
        EXPECT_FLOAT_EQ(p[0], 0.5f + 0.2f * (1 - pressure));
        EXPECT_FLOAT_EQ(p[1], 0.5f - 0.1f * (1 - pressure));
        EXPECT_FLOAT_EQ(test::Px(t, 0, 19)[0], 0.7f);
    }
}

TEST(LiquifyEffects, BrushWeightFallsOffOverTheFeathering) {
    struct Case {
        float r, radius, feather, want;
    } cases[] = {
        {0.0f, 0.4f, 1.0f, 1.0f},   {0.2f, 0.4f, 1.0f, 0.5f},  {0.4f, 0.4f, 1.0f, 0.0f}, {0.1f, 0.4f, 0.5f, 1.0f},
        {0.3f, 0.4f, 0.5f, 0.5f},   {0.39f, 0.4f, 0.0f, 1.0f}, {0.1f, 0.4f, -3.0f, 1.0f},  // feathering taken as 0
        {0.0f, 0.0f, 1.0f, 0.0f},   {0.0f, -1.0f, 1.0f, 0.0f}, {0.0f, NAN, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(LiquifyBrushWeight(c.r, c.radius, c.feather), c.want, 1e-6) << c.r << " " << c.radius;
}

// ---- the mesh warp ----

// An 8-bit (or 16-bit) premultiplied image with a pattern that shows any
// misplaced pixel.
BitmapPtr Pattern(uint32_t w, uint32_t h, bool deep, uint32_t seed) {
    auto b = Bitmap::Create({w, h}, {deep ? DxgiFormat::R16G16B16A16_UNorm : DxgiFormat::B8G8R8A8_UNorm,
                                     AlphaMode::Premultiplied});
    std::mt19937 rng(seed);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            if (deep) {
                auto* p = reinterpret_cast<uint16_t*>(b->Data() + y * b->Stride()) + x * 4;
                p[3] = 65535;
                for (int c = 0; c < 3; ++c) p[c] = uint16_t(rng());
            } else {
                uint8_t* p = b->Data() + y * b->Stride() + x * 4;
                p[3] = 255;
                for (int c = 0; c < 3; ++c) p[c] = uint8_t(rng());
            }
        }
    return b;
}

BitmapPtr Blank(const BitmapPtr& like) { return Bitmap::Create(like->GetPixelSize(), like->GetPixelFormat()); }

int MaxDifference(const BitmapPtr& a, const BitmapPtr& b) {
    const bool deep = a->GetPixelFormat().format == DxgiFormat::R16G16B16A16_UNorm;
    int worst = 0;
    for (uint32_t y = 0; y < a->GetPixelSize().height; ++y)
        for (uint32_t x = 0; x < a->GetPixelSize().width * 4; ++x) {
            const int va = deep ? reinterpret_cast<const uint16_t*>(a->Data() + y * a->Stride())[x]
                                : a->Data()[y * a->Stride() + x];
            const int vb = deep ? reinterpret_cast<const uint16_t*>(b->Data() + y * b->Stride())[x]
                                : b->Data()[y * b->Stride() + x];
            worst = std::max(worst, std::abs(va - vb));
        }
    return worst;
}

const float kNoFill[4] = {0, 0, 0, 0};

TEST(LiquifyMeshWarp, UnmovedMeshCopiesTheImage) {
    struct Case {
        uint32_t w, h;
        bool deep;
        int mesh;
    } cases[] = {{37, 23, false, 64}, {37, 23, true, 64}, {200, 9, false, 16}, {5, 5, false, kLiquifyMeshSize}};
    for (const auto& c : cases) {
        CLiquifyMeshWarp mesh(c.mesh);
        ASSERT_TRUE(mesh.Reset(int(c.w), int(c.h)));
        auto map = NeutralMap(c.w, c.h);
        EXPECT_TRUE(mesh.Update(map->View(), RectL{0, 0, int32_t(c.w), int32_t(c.h)}).Empty());
        auto base = Pattern(c.w, c.h, c.deep, c.w);
        auto out = Blank(base);
        mesh.Render(base->View(), out->View(), RectL{0, 0, int32_t(c.w), int32_t(c.h)}, kNoFill);
        EXPECT_EQ(MaxDifference(base, out), 0) << c.w << "x" << c.h << " mesh " << c.mesh;
    }
}

TEST(LiquifyMeshWarp, ShiftFoldAndFill) {
    const uint32_t w = 30, h = 20;
    auto base = Pattern(w, h, false, 7);
    const float fill[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    auto px = [](const BitmapPtr& b, uint32_t x, uint32_t y) { return b->Data() + y * b->Stride() + x * 4; };

    // Every vertex 4 pixels right: column x shows column x - 4; the first
    // four columns are uncovered and take the fill colour.
    {
        CLiquifyMeshWarp mesh(64);
        ASSERT_TRUE(mesh.Reset(int(w), int(h)));
        auto map = test::Solid(w, h, {0.5f + 4.0f / w, 0.5f, 0.5f, 1.0f});
        const RectL changed = mesh.Update(map->View(), RectL{0, 0, int32_t(w), int32_t(h)});
        EXPECT_EQ(changed, (RectL{0, 0, int32_t(w), int32_t(h)}));
        auto out = Blank(base);
        mesh.Render(base->View(), out->View(), RectL{0, 0, int32_t(w), int32_t(h)}, fill);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                if (x < 4) {
                    const uint8_t want[4] = {191, 128, 64, 255};  // blue, green, red, alpha
                    EXPECT_EQ(std::memcmp(px(out, x, y), want, 4), 0) << x << "," << y;
                } else {
                    EXPECT_EQ(std::memcmp(px(out, x, y), px(base, x - 4, y), 4), 0) << x << "," << y;
                }
            }
    }
    // The map mirrors the image left to right: every triangle is turned
    // over, none is drawn, and only the fill shows.
    {
        CLiquifyMeshWarp mesh(64);
        ASSERT_TRUE(mesh.Reset(int(w), int(h)));
        auto map = NeutralMap(w, h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) test::SetPixel(map, x, y, {0.5f + (w - 2.0f * (x + 0.5f)) / w, 0.5f, 0.5f, 1});
        mesh.Update(map->View(), RectL{0, 0, int32_t(w), int32_t(h)});
        auto out = Blank(base);
        mesh.Render(base->View(), out->View(), RectL{0, 0, int32_t(w), int32_t(h)}, kNoFill);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) EXPECT_EQ(px(out, x, y)[3], 0) << x << "," << y;
    }
}

// Brush by brush, re-reading only the changed part of the map and rendering
// only the part the update names gives what a mesh read whole and rendered
// whole gives.
TEST(LiquifyMeshWarp, PartialUpdatesMatchAWholeRender) {
    const uint32_t w = 96, h = 64;
    DeviceContext dc(Factory::Create());
    auto warp = CreateRegistered<CD2DEffectForwardWarp>(dc);
    auto pinch = CreateRegistered<CD2DEffectLiquifyPinchBulge>(dc);
    auto base = Pattern(w, h, false, 11);
    auto map = NeutralMap(w, h);
    CLiquifyMeshWarp mesh(64);
    ASSERT_TRUE(mesh.Reset(int(w), int(h)));
    auto out = Blank(base);
    mesh.Render(base->View(), out->View(), RectL{0, 0, int32_t(w), int32_t(h)}, kNoFill);

    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-0.8f, 0.8f);
    for (int dab = 0; dab < 12; ++dab) {
        const EffectPtr& e = dab % 3 == 2 ? pinch : warp;
        const float x = u(rng), y = u(rng);
        Set2(e, 0, x, y);
        if (e == warp) {
            Set2(e, 1, x + u(rng) * 0.2f, y + u(rng) * 0.2f);
            Set(e, 2, float(h) / float(w));
            Set(e, 3, 0.3f);
        } else {
            Set(e, 1, float(h) / float(w));
            Set(e, 2, 0.3f);
            Set(e, 4, dab % 2 ? 1.0f : -1.0f);
        }
        e->SetInput(0, map);
        auto next = Bitmap::Create(map->GetPixelSize(), map->GetPixelFormat());
        dc.SetTarget(next);
        dc.BeginDraw();
        dc.DrawImage(e);
        ASSERT_EQ(dc.EndDraw(), S_OK);
        // The whole map is read again, but the area comes back only around
        // the vertices that moved.
        map = next;
        const RectL changed = mesh.Update(map->View(), RectL{0, 0, int32_t(w), int32_t(h)});
        mesh.Render(base->View(), out->View(), changed, kNoFill);
    }
    CLiquifyMeshWarp whole(64);
    ASSERT_TRUE(whole.Reset(int(w), int(h)));
    whole.Update(map->View(), RectL{0, 0, int32_t(w), int32_t(h)});
    auto expected = Blank(base);
    whole.Render(base->View(), expected->View(), RectL{0, 0, int32_t(w), int32_t(h)}, kNoFill);
    EXPECT_EQ(MaxDifference(out, expected), 0);
    EXPECT_GT(MaxDifference(base, expected), 0);
}

}  // namespace
}  // namespace pgpu
