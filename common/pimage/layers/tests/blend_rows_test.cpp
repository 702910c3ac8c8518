// The row kernels of the blend against the per-pixel routines, and the AVX2
// kernels against the portable ones, bit for bit; then the banded stack of
// blends against blending the same layers one after another.
#include "common/pimage/layers/blend_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/tests/dib_factory_fixture.h"
#include "common/pimage/layers/blend_image.h"
#include "common/pimage/layers/blend_pixel.h"
#include "platform/par/par.h"
#include "platform/system/cpu.h"

namespace {

using blend_rows::Family;
using blend_rows::KernelKey;

bool HaveAvx2() { return sys::ProcessorHasAvx2(); }

// Chooses the portable kernels while alive.
struct PortableOnly {
    bool was = blend_rows::UseAvx2();
    PortableOnly() { blend_rows::UseAvx2() = false; }
    ~PortableOnly() { blend_rows::UseAvx2() = was; }
};

// Pixel pairs that reach every branch of the formulas: all 256 x 256
// destination and source values of one channel (the others and the alphas
// drawn from the values where the formulas turn), and the weights that
// matter (0 leaves the pixel, 255 takes the result whole).
struct Fixture {
    int count = 0;
    std::vector<std::uint8_t> dst, src;  // 4 bytes per pixel
    std::vector<std::int32_t> weight;
    Fixture() {
        static const int kEdges[] = {0, 1, 2, 127, 128, 129, 253, 254, 255};
        static const int kWeights[] = {0, 1, 77, 128, 254, 255};
        std::mt19937 rng(17);
        auto pick = [&] { return (rng() % 3) ? static_cast<int>(rng() % 256) : kEdges[rng() % 9]; };
        for (int d = 0; d < 256; ++d)
            for (int s = 0; s < 256; ++s) {
                const int c = static_cast<int>(rng() % 3);
                for (int i = 0; i < 4; ++i) {
                    dst.push_back(static_cast<std::uint8_t>(i == c ? d : pick()));
                    src.push_back(static_cast<std::uint8_t>(i == c ? s : pick()));
                }
                weight.push_back(kWeights[rng() % 6]);
                ++count;
            }
    }
    // The same pixels as 3-byte ones.
    static std::vector<std::uint8_t> Rgb(const std::vector<std::uint8_t>& bgra) {
        std::vector<std::uint8_t> out;
        for (std::size_t i = 0; i < bgra.size(); i += 4) out.insert(out.end(), &bgra[i], &bgra[i] + 3);
        return out;
    }
};

const Fixture& TheFixture() {
    static const Fixture f;
    return f;
}

// What BlendImagesCore did pixel by pixel for a key: the reference.
void Reference(const KernelKey& key, std::uint8_t* d, const std::uint8_t* s, int w, const int* level) {
    std::uint8_t px[4] = {s[0], s[1], s[2], key.srcBytes == 3 ? std::uint8_t{255} : s[3]};
    switch (key.family) {
        case Family::kNormal8: BlendNormal8(d, px, w, key.dstBytes == 3 ? 3 : 4, key.alphaMode); break;
        case Family::kNormalOver8: BlendNormal8(d, px, w, 4, 1); break;
        case Family::kNormalOverFull8:
            if (d[3] == 255) {
                const float a = px[3] / 255.0f;
                for (int i = 0; i < 3; ++i)
                    d[i] = static_cast<std::uint8_t>(std::min(px[i] * a + d[i] * (1.0f - a), 255.0f));
            } else {
                BlendNormal8(d, px, 255, 4, 1);
            }
            break;
        case Family::kOver8: BlendMode8(d, px, w, key.mode, 4, 1, level); break;
        case Family::kColour8: BlendModeColor8(d, px, w, key.mode, key.channels, level); break;
    }
}

// Every kernel key the 8-bit colour rows use.
std::vector<KernelKey> AllKeys() {
    std::vector<KernelKey> keys;
    for (int mode = 1; mode <= 27; ++mode) {
        if (mode == kBlendDissolve) continue;
        keys.push_back({Family::kColour8, mode, 3, 3, 3, 0});
        keys.push_back({Family::kColour8, mode, 4, 4, 3, 0});
        keys.push_back({Family::kColour8, mode, 4, 4, 4, 2});
        keys.push_back({Family::kOver8, mode, 4, 4, 3, 1});
        keys.push_back({Family::kOver8, mode, 4, 3, 3, 1});
    }
    keys.push_back({Family::kNormal8, 0, 3, 3, 3, 0});
    for (int am : {0, 2, 3, 7}) keys.push_back({Family::kNormal8, 0, 4, 4, 4, am});
    for (int srcBytes : {3, 4}) {
        keys.push_back({Family::kNormalOver8, 0, 4, srcBytes, 3, 1});
        keys.push_back({Family::kNormalOverFull8, 0, 4, srcBytes, 3, 1});
    }
    return keys;
}

std::string Describe(const KernelKey& k) {
    return "family " + std::to_string(static_cast<int>(k.family)) + " mode " + std::to_string(k.mode) + " dst " +
           std::to_string(k.dstBytes) + " src " + std::to_string(k.srcBytes) + " channels " +
           std::to_string(k.channels) + " alpha " + std::to_string(k.alphaMode);
}

TEST(BlendRows, EveryKernelMatchesThePixelRoutinesAndTheVectorKernelsMatchThePortableOnes) {
    const Fixture& f = TheFixture();
    const std::vector<std::uint8_t> dst3 = Fixture::Rgb(f.dst), src3 = Fixture::Rgb(f.src);
    static const int kLevel = 96;
    for (const int* level : {static_cast<const int*>(nullptr), &kLevel}) {
        for (const KernelKey& key : AllKeys()) {
            if (level && key.mode != kBlendScreenOverlay) continue;
            SCOPED_TRACE(Describe(key) + (level ? " with a mix level" : ""));
            const std::vector<std::uint8_t>& d0 = key.dstBytes == 3 ? dst3 : f.dst;
            const std::vector<std::uint8_t>& s0 = key.srcBytes == 3 ? src3 : f.src;
            const bool full = key.family == Family::kNormalOverFull8;
            std::vector<std::int32_t> weight = f.weight;
            if (full)
                for (auto& w : weight) w = 255;

            std::vector<std::uint8_t> expected = d0;
            for (int i = 0; i < f.count; ++i)
                if (weight[i] != 0)
                    Reference(key, &expected[static_cast<std::size_t>(i) * key.dstBytes],
                              &s0[static_cast<std::size_t>(i) * key.srcBytes], weight[i], level);

            std::vector<std::uint8_t> portable = d0;
            blend_rows::Kernel kernel = blend_rows::PortableKernel(key);
            ASSERT_NE(kernel, nullptr);
            kernel(portable.data(), s0.data(), weight.data(), f.count, level);
            ASSERT_EQ(portable, expected);

            blend_rows::Kernel vector = blend_rows::VectorKernel(key);
            if (!HaveAvx2() || !vector) continue;
            std::vector<std::uint8_t> wide = d0;
            vector(wide.data(), s0.data(), weight.data(), f.count, level);
            ASSERT_EQ(wide, expected);
        }
    }
}

TEST(BlendRows, VectorKernelsCoverEveryModeButTheHslOnes) {
    if (!HaveAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    for (int mode = 1; mode <= 27; ++mode) {
        if (mode == kBlendDissolve) continue;
        const bool hsl = mode == kBlendHue || mode == kBlendSaturation || mode == kBlendColor;
        EXPECT_EQ(blend_rows::VectorKernel({Family::kOver8, mode, 4, 4, 3, 1}) == nullptr, hsl) << mode;
        EXPECT_EQ(blend_rows::VectorKernel({Family::kColour8, mode, 3, 3, 3, 0}) == nullptr, hsl) << mode;
    }
}

// Runs of every length up to two vectors and a bit: the pixels after the last
// whole vector go through a padded copy and must land, and nothing past the
// run may change.
TEST(BlendRows, ShortRunsAndTheirEndsLandExactly) {
    const Fixture& f = TheFixture();
    const std::vector<std::uint8_t> dst3 = Fixture::Rgb(f.dst), src3 = Fixture::Rgb(f.src);
    const KernelKey keys[] = {{Family::kOver8, kBlendMultiply, 4, 3, 3, 1}, {Family::kColour8, kBlendScreen, 3, 3, 3, 0}};
    for (const KernelKey& key : keys) {
        const std::vector<std::uint8_t>& d0 = key.dstBytes == 3 ? dst3 : f.dst;
        const std::vector<std::uint8_t>& s0 = key.srcBytes == 3 ? src3 : f.src;
        for (int n = 0; n <= 19; ++n) {
            SCOPED_TRACE(Describe(key) + " run " + std::to_string(n));
            std::vector<std::uint8_t> expected(d0.begin(), d0.begin() + 24 * key.dstBytes);
            std::vector<std::uint8_t> portable = expected, wide = expected;
            for (int i = 0; i < n; ++i)
                if (f.weight[i] != 0)
                    Reference(key, &expected[static_cast<std::size_t>(i) * key.dstBytes],
                              &s0[static_cast<std::size_t>(i) * key.srcBytes], f.weight[i], nullptr);
            blend_rows::PortableKernel(key)(portable.data(), s0.data(), f.weight.data(), n, nullptr);
            EXPECT_EQ(portable, expected);
            if (!HaveAvx2()) continue;
            blend_rows::VectorKernel(key)(wide.data(), s0.data(), f.weight.data(), n, nullptr);
            EXPECT_EQ(wide, expected);
        }
    }
}

// Whole vectors of opaque pixels take shortcuts of their own (no coverage
// to divide by, or the plain lerp): destinations, sources or both opaque
// over runs of eight, beside runs where only some are, for every kernel over
// both alphas.
TEST(BlendRows, OpaqueRunsGiveWhatTheMixedOnesGive) {
    if (!HaveAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    const Fixture& f = TheFixture();
    constexpr int kDst = 1, kSrc = 2;
    for (const int which : {kDst, kSrc, kDst | kSrc}) {
        // Every other run of eight pixels opaque on the chosen sides; every
        // fourth only in its first pixel.
        std::vector<std::uint8_t> d0 = f.dst, s0 = f.src;
        for (int i = 0; i < f.count; ++i) {
            const int run = i / 8;
            if (run % 2 == 1 || (run % 4 == 0 && i % 8 == 0)) {
                if (which & kDst) d0[static_cast<std::size_t>(i) * 4 + 3] = 255;
                if (which & kSrc) s0[static_cast<std::size_t>(i) * 4 + 3] = 255;
            }
        }
        const std::vector<std::uint8_t> s3 = Fixture::Rgb(s0);
        for (const KernelKey& key : AllKeys()) {
            if (key.alphaMode != 1) continue;
            blend_rows::Kernel vector = blend_rows::VectorKernel(key);
            if (!vector) continue;
            SCOPED_TRACE(Describe(key) + " opaque " + std::to_string(which));
            const std::vector<std::uint8_t>& src = key.srcBytes == 3 ? s3 : s0;
            std::vector<std::int32_t> weight = f.weight;
            if (key.family == Family::kNormalOverFull8)
                for (auto& w : weight) w = 255;
            std::vector<std::uint8_t> expected = d0, wide = d0;
            for (int i = 0; i < f.count; ++i)
                if (weight[i] != 0)
                    Reference(key, &expected[static_cast<std::size_t>(i) * 4], &src[static_cast<std::size_t>(i) * key.srcBytes],
                              weight[i], nullptr);
            vector(wide.data(), src.data(), weight.data(), f.count, nullptr);
            ASSERT_EQ(wide, expected);
        }
    }
}

// ---- whole blends ---------------------------------------------------------------------------

class BlendStackTest : public dib_test::FactoryTest {
protected:
    CDIBPtr Noise(int w, int h, int bpp, unsigned seed, bool opaque = false) {
        std::mt19937 rng(seed);
        CDIBPtr dib = bpp == 8 ? factory->GetGrayDIB(w, h) : factory->GetDIB(w, h, bpp);
        for (int r = 0; r < h; ++r) {
            std::uint8_t* row = dib->GetScanLine(r);
            for (std::int64_t i = 0; i < dib->GetStride(); ++i)
                row[i] = static_cast<std::uint8_t>((opaque && bpp == 32 && i % 4 == 3) ? 255 : rng() % 256);
        }
        return dib;
    }
    // The stack blended band by band into a copy of canvas, portable and
    // vector, gives expected.
    void ExpectBandsGive(const CDIBPtr& canvas, const std::vector<BlendStackLayer>& layers, const CDIBPtr& expected) {
        for (const bool vector : {false, true}) {
            if (vector && !HaveAvx2()) continue;
            SCOPED_TRACE(vector ? "vector" : "portable");
            const bool was = blend_rows::UseAvx2();
            blend_rows::UseAvx2() = vector;
            CDIBPtr banded = factory->CloneDIB(canvas);
            EXPECT_EQ(BlendImageStack(banded, layers), 1);
            blend_rows::UseAvx2() = was;
            EXPECT_TRUE(Same(banded, expected));
        }
    }
    static bool Same(const CDIBPtr& a, const CDIBPtr& b) {
        for (int r = 0; r < a->GetHeight(); ++r)
            if (std::memcmp(a->GetScanLine(r), b->GetScanLine(r), static_cast<std::size_t>(a->GetStride())) != 0)
                return false;
        return true;
    }
};

// A document's worth of layers over a translucent canvas: sources of 24 and
// 32 bits, masks on either side, offsets, a clip, every alpha treatment and
// a Dissolve in the middle; banded, portable and vector, it must equal
// BlendImage called layer by layer.
TEST_F(BlendStackTest, BandsGiveWhatBlendingLayerByLayerGives) {
    const int W = 123, H = 97;
    const RECT clip{10, 5, 100, 90};
    std::vector<BlendStackLayer> layers;
    const int modes[] = {0, 1, 2, 5, 9, 10, 16, 19, 13, 27, 0, 24};
    for (int i = 0; i < 12; ++i) {
        BlendStackLayer l;
        const int w = W - 7 * (i % 3), h = H - 5 * (i % 4);
        l.src = Noise(w, h, i % 4 == 0 ? 24 : 32, 100 + i, i == 10);
        if (i % 3 == 1) l.srcMask = Noise(w, h, 8, 200 + i);
        if (i % 5 == 2) l.dstMask = Noise(W, H, 8, 300 + i);
        l.params.mode = modes[i];
        l.params.opacity = 55 + 4 * i;
        l.params.alphaMode = i == 7 ? 2 : (i == 11 ? 0 : 1);
        l.params.x = (i % 3) * 5 - 4;
        l.params.y = (i % 2) * 3 - 1;
        if (i == 5) l.params.clip = &clip;
        layers.push_back(l);
    }
    CDIBPtr canvas = Noise(W, H, 32, 1);
    CDIBPtr expected = factory->CloneDIB(canvas);
    for (const auto& l : layers) ASSERT_EQ(BlendImage(expected, l.dstMask, l.src, l.srcMask, l.params), 1);
    ExpectBandsGive(canvas, layers, expected);
    // A Dissolve between them: its draws follow a blend of its own.
    std::vector<BlendStackLayer> dissolving = {layers[1], layers[2], layers[3]};
    dissolving[1].params.mode = kBlendDissolve;
    CDIBPtr one = factory->CloneDIB(canvas), other = factory->CloneDIB(canvas);
    par::SetMaxThreads(1);
    for (const auto& l : dissolving) ASSERT_EQ(BlendImage(one, l.dstMask, l.src, l.srcMask, l.params), 1);
    EXPECT_EQ(BlendImageStack(other, dissolving), 1);
    par::SetMaxThreads(0);
    EXPECT_TRUE(Same(one, other));
}

// Layers whose source is the canvas itself through a map of the colour
// values, between ordinary ones: each reads the canvas as the layers below
// left it, row by row, as a mapped copy blended at that point would. Through
// the rows (a mask, a clip, a plain copy) and, for what the rows cannot take
// (Dissolve), through a copy; 32- and 24-bit canvases, portable and vector.
TEST_F(BlendStackTest, MappedLayersReadTheCanvasAsTheLayersBelowLeftIt) {
    const int W = 77, H = 301;
    const RECT clip{5, 40, 70, 250};
    auto map = std::make_shared<ColourMap>();
    std::mt19937 rng(11);
    for (auto& v : *map) v = static_cast<std::uint8_t>(rng() % 256);
    auto mapped = [&](int mode, int opacity, CDIBPtr mask, const RECT* c) {
        BlendStackLayer l;
        l.map = map;
        l.srcMask = std::move(mask);
        l.params.mode = mode;
        l.params.opacity = opacity;
        l.params.clip = c;
        return l;
    };
    auto plain = [&](int bpp, int mode, unsigned seed) {
        BlendStackLayer l;
        l.src = Noise(W, H, 32, seed);
        l.params.mode = mode;
        l.params.opacity = 80;
        l.params.alphaMode = bpp == 32 ? 1 : 0;
        return l;
    };
    // The same blends one after another, each mapped source a copy made then.
    auto oneByOne = [&](const CDIBPtr& canvas, const std::vector<BlendStackLayer>& layers) {
        CDIBPtr out = factory->CloneDIB(canvas);
        for (const auto& l : layers) {
            CDIBPtr src = l.src;
            if (l.map) {
                src = factory->CloneDIB(out);
                const int step = src->GetBitCount() / 8;
                for (int r = 0; r < H; ++r)
                    for (int x = 0; x < W; ++x)
                        for (int c = 0; c < 3; ++c) {
                            std::uint8_t& v = src->GetScanLine(r)[x * step + c];
                            v = (*l.map)[v];
                        }
            }
            EXPECT_EQ(BlendImage(out, l.dstMask, src, l.srcMask, l.params), 1);
        }
        return out;
    };
    for (const int bpp : {32, 24}) {
        SCOPED_TRACE(std::to_string(bpp) + "-bit canvas");
        const std::vector<BlendStackLayer> layers = {
            plain(bpp, kBlendMultiply, 21), mapped(kBlendNormal, 70, Noise(W, H, 8, 22), nullptr),
            plain(bpp, kBlendScreen, 23),   mapped(kBlendOverlay, 100, {}, &clip),
            mapped(kBlendNormal, 100, {}, nullptr), plain(bpp, kBlendLighten, 24)};
        const CDIBPtr canvas = Noise(W, H, bpp, 25);
        const CDIBPtr expected = oneByOne(canvas, layers);
        ExpectBandsGive(canvas, layers, expected);
        // Dissolve draws in the order of a blend of its own.
        const std::vector<BlendStackLayer> dissolving = {plain(bpp, kBlendDarken, 26),
                                                         mapped(kBlendDissolve, 60, {}, nullptr)};
        par::SetMaxThreads(1);
        const CDIBPtr one = oneByOne(canvas, dissolving);
        CDIBPtr other = factory->CloneDIB(canvas);
        EXPECT_EQ(BlendImageStack(other, dissolving), 1);
        par::SetMaxThreads(0);
        EXPECT_TRUE(Same(one, other));
    }
    // A grey canvas has no colours to map: refused.
    CDIBPtr grey = Noise(W, H, 8, 27);
    EXPECT_EQ(BlendImageStack(grey, {mapped(kBlendNormal, 100, {}, nullptr)}), 0);
}

TEST_F(BlendStackTest, RefusedLayersAreLeftOutAndReported) {
    CDIBPtr canvas = Noise(20, 10, 32, 2);
    CDIBPtr before = factory->CloneDIB(canvas);
    BlendStackLayer wrongMask;
    wrongMask.src = Noise(20, 10, 32, 3);
    wrongMask.srcMask = Noise(19, 10, 8, 4);  // not the source's size
    BlendStackLayer noSource;
    EXPECT_EQ(BlendImageStack(canvas, {wrongMask, noSource}), 0);
    EXPECT_TRUE(Same(canvas, before));
    // A good layer after a refused one still blends.
    BlendStackLayer good;
    good.src = Noise(20, 10, 32, 5);
    good.params.alphaMode = 1;
    good.params.mode = kBlendScreen;
    CDIBPtr expected = factory->CloneDIB(canvas);
    ASSERT_EQ(BlendImage(expected, {}, good.src, {}, good.params), 1);
    EXPECT_EQ(BlendImageStack(canvas, {wrongMask, good}), 0);
    EXPECT_TRUE(Same(canvas, expected));
}

// A source that is the destination itself is read as it stood before the
// blend, whatever order the rows and pixels go in.
TEST_F(BlendStackTest, ASourceSharingTheDestinationIsReadFromACopy) {
    CDIBPtr canvas = Noise(40, 12, 24, 6);
    CDIBPtr copy = factory->CloneDIB(canvas);
    CDIBPtr expected = factory->CloneDIB(canvas);
    BlendParams p;
    p.mode = kBlendMultiply;
    p.x = 3;
    ASSERT_EQ(BlendImagesCore(expected, {}, copy, {}, p), 1);
    ASSERT_EQ(BlendImagesCore(canvas, {}, canvas, {}, p), 1);
    EXPECT_TRUE(Same(canvas, expected));
}

// The queue holds at most one bitmap made for it: a second one blends what
// is queued first, and the result is the same as blending at once.
TEST_F(BlendStackTest, QueueFlushesBeforeASecondOwnSourceAndOnItsEnd) {
    CDIBPtr canvas = Noise(30, 20, 32, 7), expected = factory->CloneDIB(canvas);
    BlendParams p;
    p.alphaMode = 1;
    p.mode = kBlendLighten;
    CDIBPtr a = Noise(30, 20, 32, 8), b = Noise(30, 20, 24, 9);
    ASSERT_EQ(BlendImage(expected, {}, a, {}, p), 1);
    ASSERT_EQ(BlendImage(expected, {}, b, {}, p), 1);
    {
        BlendQueue queue(canvas);
        queue.Add({}, a, {}, p, true);
        CDIBPtr untouched = factory->CloneDIB(canvas);
        EXPECT_TRUE(Same(canvas, untouched));  // nothing blended yet
        queue.Add({}, b, {}, p, true);          // blends a first
        EXPECT_FALSE(Same(canvas, untouched));
    }  // b on leaving
    EXPECT_TRUE(Same(canvas, expected));
}

}  // namespace
