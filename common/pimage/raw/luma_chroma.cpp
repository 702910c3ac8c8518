#include "common/pimage/raw/luma_chroma.h"

#include <algorithm>
#include <cmath>

#include "platform/par/par.h"

namespace {

constexpr int kTable = 131073;
constexpr int kDither = 4093;

}  // namespace

void CLumaChromaConverter::SetLumaWeights(float kr, float kb) {
    const float kg = 1.0f - kr - kb;
    const float m[16] = {kr,   kb,       kg,       -kr,      -kg,      1.0f - kb,        1.0f - kr,        -kg,
                         -kb,  1.0f,     -kb / kg, -kr / kg, kb / kg,  kr / kg,          1.0f / (1.0f - kb), 1.0f / (1.0f - kr)};
    std::copy(m, m + 16, m_m);
}

void CLumaChromaConverter::BuildTables() {
    m_decode.assign(kTable, 0.0f);
    m_encode.assign(kTable, 0.0f);
    const double p = m_power;
    const bool srgb = m_power == 2.2f;
    par::ForRows(65535 * 2 + 1, [&](long long k, par::BlockContext&) {
        const int i = static_cast<int>(k) - 65535;
        const double u = std::abs(i) * 1.5259022e-5;
        double enc, dec;
        if (srgb) {
            enc = u > 0.0031308 ? 1.055 * std::pow(u, 1 / 2.4) - 0.055 : 12.92 * u;
            dec = u > 0.04045 ? std::pow(u * 0.94786733 + 0.052132703, 2.4) : u * 0.07739938;
        } else {
            enc = u > 0.00024414 ? std::pow(u, 1 / p) : 16 * u;
            dec = u > 0.00390625 ? std::pow(u, p) : 0.0625 * u;
        }
        const double sign = i < 0 ? -1.0 : 1.0;
        m_encode[static_cast<std::size_t>(i + 65536)] = static_cast<float>(sign * 65535 * enc);
        m_decode[static_cast<std::size_t>(i + 65536)] = static_cast<float>(sign * 65535 * dec);
    });
    m_encode[kTable - 1] = m_encode[kTable - 2];
    m_decode[kTable - 1] = m_decode[kTable - 2];
    m_encode[0] = m_encode[1];
    m_decode[0] = m_decode[1];
    if (m_dither.empty()) {
        crt::Rand rand(1);
        m_dither.resize(kDither);
        for (float& d : m_dither) d = static_cast<float>((rand() % 10000) * 0.0001);
    }
}

float CLumaChromaConverter::EncodeInterpolated(float x, int lo, int hi) const {
    int i = static_cast<int>(x);
    i = std::clamp(i, lo, hi);
    const int a = x >= 0 ? i : i - 1, b = x >= 0 ? i + 1 : i;
    const float fa = Encode(std::clamp(a, -65536, 65536)), fb = Encode(std::clamp(b, -65536, 65536));
    return fa + (fb - fa) * (x - static_cast<float>(a));
}

void CLumaChromaConverter::ToPlanes(float R, float G, float B, std::uint16_t* luma, std::uint16_t* blue,
                                    std::uint16_t* red) const {
    const float Y = m_m[0] * R + m_m[2] * G + m_m[1] * B;
    const float Cb = (m_m[3] * R + m_m[4] * G + m_m[5] * B) * m_m[14];
    const float Cr = (m_m[6] * R + m_m[7] * G + m_m[8] * B) * m_m[15];
    *luma = static_cast<std::uint16_t>(std::clamp(std::trunc(EncodeInterpolated(Y, 0, 65535) + 0.5f), 0.0f, 65535.0f));
    *blue = static_cast<std::uint16_t>(
        std::clamp(std::trunc(0.5f * EncodeInterpolated(Cb, -65535, 65535) + 32768.5f), 0.0f, 65535.0f));
    *red = static_cast<std::uint16_t>(
        std::clamp(std::trunc(0.5f * EncodeInterpolated(Cr, -65535, 65535) + 32768.5f), 0.0f, 65535.0f));
}

void CLumaChromaConverter::FromPlanes(std::uint16_t luma, std::uint16_t blue, std::uint16_t red, float out[3]) const {
    const float Y = Decode(luma);
    const float Dr = Decode(2 * red - 65536) * (1.0f - m_m[0]);
    const float Db = Decode(2 * blue - 65536) * (1.0f - m_m[1]);
    const float R = Y + Dr, B = Y + Db, G = Y - Db * m_m[12] - Dr * m_m[13];
    const float rgb[3] = {R, G, B};
    for (int c = 0; c < 3; ++c) {
        const float x = rgb[c];
        const int i = std::clamp(static_cast<int>(x), 0, 65535);
        const float fa = Encode(i), fb = Encode(i + 1);
        out[c] = fa + (fb - fa) * (x - static_cast<float>(i));
    }
}

void CLumaChromaConverter::RowToPlanes8(const std::uint8_t* s, std::uint16_t* luma, std::uint16_t* blue,
                                        std::uint16_t* red, int count, int channels) {
    EnsureTables();
    for (int k = 0; k < count; ++k) {
        const std::uint8_t* px = s + k * channels;
        ToPlanes(Decode(px[2] * 256 + 127), Decode(px[1] * 256 + 127), Decode(px[0] * 256 + 127), luma + k, blue + k,
                 red + k);
    }
}

void CLumaChromaConverter::RowToPlanes16(const std::uint16_t* s, std::uint16_t* luma, std::uint16_t* blue,
                                         std::uint16_t* red, int count) {
    EnsureTables();
    for (int k = 0; k < count; ++k) {
        const std::uint16_t* px = s + 4 * k;
        ToPlanes(Decode(px[0]), Decode(px[1]), Decode(px[2]), luma + k, blue + k, red + k);
    }
}

void CLumaChromaConverter::PlanesToRow8(const std::uint16_t* luma, const std::uint16_t* blue,
                                        const std::uint16_t* red, std::uint8_t* d, int count, int channels) {
    EnsureTables();
    int rs, gs, bs;
    {
        // Rows of one picture convert on several threads and share the
        // generator.
        std::lock_guard lock(m_randLock);
        rs = m_rand() % kDither;
        gs = m_rand() % kDither;
        bs = m_rand() % kDither;
    }
    for (int k = 0; k < count; ++k) {
        float c[3];
        FromPlanes(luma[k], blue[k], red[k], c);
        const float dither[3] = {m_dither[static_cast<std::size_t>((rs + 3 * (k + 1)) % kDither)],
                                 m_dither[static_cast<std::size_t>((gs + k + 1) % kDither)],
                                 m_dither[static_cast<std::size_t>((bs + 2 * (k + 1)) % kDither)]};
        std::uint8_t* px = d + k * channels;
        for (int ch = 0; ch < 3; ++ch)
            px[2 - ch] = static_cast<std::uint8_t>(std::clamp(std::trunc(c[ch] / 256 + dither[ch]), 0.0f, 255.0f));
    }
}

void CLumaChromaConverter::PlanesToRow16(const std::uint16_t* luma, const std::uint16_t* blue,
                                         const std::uint16_t* red, std::uint16_t* d, int count) {
    EnsureTables();
    for (int k = 0; k < count; ++k) {
        float c[3];
        FromPlanes(luma[k], blue[k], red[k], c);
        std::uint16_t* px = d + 4 * k;
        for (int ch = 0; ch < 3; ++ch)
            px[ch] = static_cast<std::uint16_t>(std::clamp(std::trunc(c[ch] + 0.5f), 0.0f, 65535.0f));
        px[3] = 65535;
    }
}
