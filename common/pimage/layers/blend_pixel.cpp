#include "common/pimage/layers/blend_pixel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/pimage/layers/blend_formulas.h"
#include "platform/par/crt_rand.h"

using namespace blend_lanes;

namespace {

// Dissolve: the source pixel whole, or nothing, by a draw of the thread's
// generator against the weight in percent.
template <class T>
void Dissolve(T* d, const T* s, int n, int threshold) {
    if (crt::rand() % 100 <= threshold)
        for (int i = 0; i < n; ++i) d[i] = s[i];
}
int Percent8(int weight) { return weight * 100 / 255 - 1; }
int Percent16(int weight) { return static_cast<int>(static_cast<long long>(weight) * 100 / 65535) - 1; }

// The mode of blend_formulas.h for one colour pixel of N channels.
template <int N, class T, class Fn>
void ColourPixel(T* d, const T* s, Fn&& blend) {
    int dv[4], sv[4];
    LoadPixel<N>(dv, d);
    LoadPixel<N>(sv, s);
    blend(dv, sv);
    StorePixel<N>(d, dv);
}

// A colour pixel of N channels through blend.operator()<Mode>(d, s) for the
// effective mode, or Dissolve by its percentage.
template <int N, class T, class Blend>
void Colour(T* d, const T* s, int mode, PixelKind kind, int dissolvePercent, Blend&& blend) {
    WithMode(
        EffectiveMode(mode, kind),
        [&]<int Mode>() {
            if constexpr (Mode == kBlendDissolve)
                Dissolve(d, s, N, dissolvePercent);
            else
                ColourPixel<N>(d, s, [&](int(&dv)[4], const int(&sv)[4]) { blend.template operator()<Mode>(dv, sv); });
        },
        [] {});
}

template <int N>
void Colour8(std::uint8_t* d, const std::uint8_t* s, int weight, int mode, const int* level) {
    Colour<N>(d, s, mode, kColour8, Percent8(weight),
              [&]<int Mode>(int(&dv)[4], const int(&sv)[4]) { ColourMode8<Mode, N>(dv, sv, weight, level); });
}

template <int N>
void Colour16(std::uint16_t* d, const std::uint16_t* s, int weight, int mode) {
    Colour<N>(d, s, mode, kColour16, Percent16(weight),
              [&]<int Mode>(int(&dv)[4], const int(&sv)[4]) { ColourMode16<Mode, N>(dv, sv, weight); });
}

}  // namespace

void BlendModeColor8(std::uint8_t* d, const std::uint8_t* s, int weight, int mode, int channels,
                     const int* level) {
    if (channels == 4) Colour8<4>(d, s, weight, mode, level);
    else Colour8<3>(d, s, weight, mode, level);
}

void BlendModeColor16(std::uint16_t* d, const std::uint16_t* s, int weight, int mode, int channels) {
    if (channels == 4) Colour16<4>(d, s, weight, mode);
    else Colour16<3>(d, s, weight, mode);
}

namespace {

// One grey value through blend.operator()<Mode>(d, s) for the effective mode,
// or Dissolve by its percentage.
template <class T, class Blend>
void Grey(T* d, T s, int mode, PixelKind kind, int dissolvePercent, Blend&& blend) {
    WithMode(
        EffectiveMode(mode, kind),
        [&]<int Mode>() {
            if constexpr (Mode == kBlendDissolve)
                Dissolve(d, &s, 1, dissolvePercent);
            else
                *d = static_cast<T>(blend.template operator()<Mode>(static_cast<int>(*d), static_cast<int>(s)));
        },
        [] {});
}

}  // namespace

void BlendModeGray8(std::uint8_t* d, std::uint8_t s, int weight, int mode, const int* level) {
    Grey(d, s, mode, kGrey8, Percent8(weight),
         [&]<int Mode>(int dv, int sv) { return GreyMode8<Mode>(dv, sv, weight, level); });
}

void BlendModeGray16(std::uint16_t* d, std::uint16_t s, int weight, int mode) {
    Grey(d, s, mode, kGrey16, Percent16(weight), [&]<int Mode>(int dv, int sv) { return GreyMode16<Mode>(dv, sv, weight); });
}

namespace {

template <int M, class T>
void Normal(T* d, const T* s, int w, int channels, int alphaMode) {
    int dv[4], sv[4];
    const int n = channels == 1 ? 1 : (channels == 3 ? 3 : 4);
    for (int i = 0; i < 4; ++i) {
        dv[i] = i < n ? d[i] : 0;
        sv[i] = i < n ? s[i] : 0;
    }
    if (n == 1) NormalPlain<M, 1, 0>(dv, sv, w);
    else if (n == 3) NormalPlain<M, 3, 0>(dv, sv, w);
    else if (alphaMode == 1) NormalOver<M>(dv, sv, w);
    else if (alphaMode == 0) NormalPlain<M, 4, 0>(dv, sv, w);
    else if (alphaMode == 2) NormalPlain<M, 4, 2>(dv, sv, w);
    else if (alphaMode == 3) NormalPlain<M, 4, 3>(dv, sv, w);
    else NormalPlain<M, 4, -1>(dv, sv, w);
    for (int i = 0; i < n; ++i) d[i] = static_cast<T>(dv[i]);
}

// A mode over both alphas; Dissolve draws for the colours, then composites.
template <int M, class T, class Colour>
void Over(T* d, const T* s, int w, Colour&& colour) {
    int dv[4], sv[4];
    LoadPixel<4>(dv, d);
    LoadPixel<4>(sv, s);
    ModeOver<M>(dv, sv, w, colour);
    StorePixel<4>(d, dv);
}

}  // namespace

void BlendNormal8(std::uint8_t* d, const std::uint8_t* s, int weight, int channels, int alphaMode) {
    Normal<kM8>(d, s, weight, channels, alphaMode);
}
void BlendNormal16(std::uint16_t* d, const std::uint16_t* s, int weight, int channels, int alphaMode) {
    Normal<kM16>(d, s, weight, channels, alphaMode);
}

void BlendMode8(std::uint8_t* d, const std::uint8_t* s, int weight, int mode, int channels, int alphaMode,
                const int* level) {
    if (channels == 1) return BlendModeGray8(d, *s, weight, mode, level);
    if (channels == 4 && alphaMode == 1)
        return Over<kM8>(d, s, weight, [&](int(&t)[4], const int(&p)[4], int w) {
            std::uint8_t tb[4], pb[4];
            StorePixel<4>(tb, t);
            StorePixel<4>(pb, p);
            BlendModeColor8(tb, pb, w, mode, 3, level);
            LoadPixel<4>(t, tb);
        });
    BlendModeColor8(d, s, weight, mode, (channels == 4 && alphaMode == 2) ? 4 : 3, level);
}

void BlendMode16(std::uint16_t* d, const std::uint16_t* s, int weight, int mode, int channels, int alphaMode) {
    if (channels == 1) return BlendModeGray16(d, *s, weight, mode);
    if (channels == 4 && alphaMode == 1)
        return Over<kM16>(d, s, weight, [&](int(&t)[4], const int(&p)[4], int w) {
            std::uint16_t tb[4], pb[4];
            StorePixel<4>(tb, t);
            StorePixel<4>(pb, p);
            BlendModeColor16(tb, pb, w, mode, 3);
            LoadPixel<4>(t, tb);
        });
    BlendModeColor16(d, s, weight, mode, (channels == 4 && alphaMode == 2) ? 4 : 3);
}
