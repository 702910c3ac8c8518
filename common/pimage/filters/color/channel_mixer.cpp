#include "common/pimage/filters/color/channel_mixer.h"

#include <cstdint>

#include "common/pimage/filters/framework/filter_rows.h"

void CChannelMixerParams::Init() {
    CFilterParams::Init();
    Red = 30;
    Blue = 11;
    Green = 59;
    Brightness = 0;
}

bool CChannelMixerParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CChannelMixerParams*>(&other);
    return o && o->Red == Red && o->Blue == Blue && o->Green == Green && o->Brightness == Brightness;
}

CChannelMixer::CChannelMixer() { m_formats = {kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64}; }

namespace {

// One pixel: s = wr R + wb B, then + wg G, rounded, then the offset, clamped.
struct Mix {
    double wr, wb, wg;
    long long k;
    int M;
    int operator()(unsigned r, unsigned g, unsigned b) const {
        double s = wr * r + wb * b;
        s = s + wg * g;
        const long long v = static_cast<long long>(SaturateToInt(s + 0.5)) + k;
        return static_cast<int>(v < 0 ? 0 : (v > M ? M : v));
    }
};

Mix MakeMix(const CChannelMixerParams& p, bool wide) {
    return Mix{p.Red * 0.01, p.Blue * 0.01, p.Green * 0.01,
               wide ? static_cast<long long>(p.Brightness) * 256 : static_cast<long long>(p.Brightness),
               wide ? 65535 : 255};
}

}  // namespace

bool CChannelMixer::MixRows8(const CDIBPtr& output, const CDIBPtr& source, const CChannelMixerParams& p) {
    const int w = source->GetWidth(), h = source->GetHeight();
    const int step = source->GetBitCount() / 8;
    const Mix mix = MakeMix(p, false);
    return ForEachFilterRow(0, h, h, p.ProgressCallback, p.ProgressUserData, [&](int y) {
        const std::uint8_t* in = source->GetScanLine(y);
        std::uint8_t* out = output->GetScanLine(y);
        if (step == 3) {
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* s = in + 3 * x;
                const auto v = static_cast<std::uint8_t>(mix(s[2], s[1], s[0]));
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
            }
        } else {
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* s = in + 4 * x;
                const auto v = static_cast<std::uint8_t>(mix(s[2], s[1], s[0]));
                out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = v;
                out[4 * x + 3] = s[3];
            }
        }
    });
}

bool CChannelMixer::MixRows16(const CDIBPtr& output, const CDIBPtr& source, const CChannelMixerParams& p) {
    const int w = source->GetWidth(), h = source->GetHeight();
    const Mix mix = MakeMix(p, true);
    return ForEachFilterRow(0, h, h, p.ProgressCallback, p.ProgressUserData, [&](int y) {
        const auto* in = reinterpret_cast<const std::uint16_t*>(source->GetScanLine(y));
        auto* out = reinterpret_cast<std::uint16_t*>(output->GetScanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint16_t* s = in + 4 * x;
            const auto v = static_cast<std::uint16_t>(mix(s[0], s[1], s[2]));
            out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = v;
            out[4 * x + 3] = s[3];
        }
    });
}

CDIBPtr CChannelMixer::Run(const CDIBPtr& source, CFilterParams& params) {
    auto* p = dynamic_cast<CChannelMixerParams*>(&params);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    CDIBPtr out = AllocateLike(source, source->GetWidth(), source->GetHeight());
    if (!out.IsEmpty()) {
        const int bpp = source->GetBitCount();
        bool ok = false;
        if (bpp == 24 || bpp == 32) ok = MixRows8(out, source, *p);
        else if (bpp == 64) ok = MixRows16(out, source, *p);
        if (!ok) out.Release();
    }
    ReleaseSource();
    return out;
}
