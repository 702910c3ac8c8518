#include "common/pimage/filters/compare/image_difference.h"

#include "common/pimage/filters/framework/d2d_effect.h"
#include "common/pimage/gpu/d2d_single_shader_effects.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "platform/par/par.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

bool CSubtractExplicitParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CSubtractExplicitParams*>(&other);
    return o && scale == o->scale && offset == o->offset && subtrahend.Get() == o->subtrahend.Get();
}

CSubtractExplicit::CSubtractExplicit() { m_formats = {kDIB_RGBA64, kDIB_BGRA32}; }

CDIBPtr CSubtractExplicit::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CSubtractExplicitParams*>(&baseParams);
    if (!p || !source || !p->subtrahend) return {};
    CDIBPtr result;
    ApplyD2DEffectToDIB(this, result, source, source->GetSize(),
                        [&](const std::shared_ptr<CDirect2DContextWrapper>& context,
                            const std::shared_ptr<gfx::Image>& input) -> std::shared_ptr<gfx::Image> {
                            const gfx::DeviceContextPtr dc = context->GetDeviceContext();
                            const gfx::FactoryPtr factory = context->GetFactory();
                            if (!dc || !factory) return nullptr;
                            const gfx::BitmapPtr second = context->GetD2DBitmapFromDIB(p->subtrahend, false, false, true);
                            if (!second) return nullptr;
                            if (pgpu::CD2DEffectSubtract::Register(factory.get()) != gfx::S_OK) return nullptr;
                            gfx::EffectPtr effect = dc->CreateEffect(pgpu::CD2DEffectSubtract::kClsid);
                            if (!effect) return nullptr;
                            effect->SetValue(0, p->scale);
                            effect->SetValue(1, p->offset);
                            effect->SetInput(0, input);
                            effect->SetInput(1, second);
                            return effect;
                        });
    return result;
}

bool CDifferenceFilterParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CDifferenceFilterParams*>(&other);
    return o && scale == o->scale && red == o->red && green == o->green && blue == o->blue;
}

namespace {

template <class T>
void DifferenceRow(const T* a, const T* b, T* out, int width, int samples, const bool (&flags)[4], int channels,
                   long long scale, long long top) {
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < samples; ++c) {
            const size_t i = size_t(x) * size_t(samples) + size_t(c);
            if (c >= channels) {
                out[i] = a[i];  // alpha as in A
                continue;
            }
            const long long d = std::llabs((long long)a[i] - (long long)b[i]) * scale;
            out[i] = flags[c] ? T(std::clamp(d, 0LL, top)) : T(0);
        }
}

}  // namespace

CDIBPtr CDifference::Run(const CDIBPtr& a, const CDIBPtr& b, CDifferenceFilterParams& params) {
    if (!a || !b || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return {};
    progressStart = params.ProgressStart;
    progressEnd = params.ProgressEnd;
    const int bits = a->GetBitCount();
    if (bits != 8 && bits != 16 && bits != 24 && bits != 64) return {};
    const int w = a->GetWidth(), h = a->GetHeight();
    CDIBPtr out = a;
    if (!params.InPlace) {
        auto factory = GetDIBFactory();
        out = factory ? factory->GetDIB(w, h, bits, a->GetPaletteSize(), a->GetPalette(), nullptr,
                                        a->GetPixelFormat() == kDIB_Gray16)
                      : CDIBPtr{};
        if (!out) return {};
    }
    // Flags by stored channel: grey one channel, 24-bit blue green red,
    // 64-bit red green blue (alpha untouched).
    bool flags[4] = {params.red != 0, false, false, false};
    int channels = 1, samples = 1;
    if (bits == 24) {
        flags[0] = params.blue != 0;
        flags[1] = params.green != 0;
        flags[2] = params.red != 0;
        channels = samples = 3;
    } else if (bits == 64) {
        flags[0] = params.red != 0;
        flags[1] = params.green != 0;
        flags[2] = params.blue != 0;
        channels = 3;
        samples = 4;
    }
    const long long top = bits == 16 || bits == 64 ? 65535 : 255;
    const long long scale = params.scale;
    std::atomic<bool> cancelled{false};
    par::For(h, 0, [&](par::BlockContext& block) {
        for (long long r = block.begin(); r < block.end(); ++r) {
            if (cancelled.load(std::memory_order_relaxed)) return;
            if (bits == 8 || bits == 24)
                DifferenceRow<std::uint8_t>(a->GetScanLine(int(r)), b->GetScanLine(int(r)), out->GetScanLine(int(r)), w,
                                            samples, flags, channels, scale, top);
            else
                DifferenceRow<std::uint16_t>(reinterpret_cast<const std::uint16_t*>(a->GetScanLine(int(r))),
                                             reinterpret_cast<const std::uint16_t*>(b->GetScanLine(int(r))),
                                             reinterpret_cast<std::uint16_t*>(out->GetScanLine(int(r))), w, samples,
                                             flags, channels, scale, top);
            if (block.IsFirst() && r % 10 == 0 && params.ProgressCallback) {
                const int percent = int((double(r) / h * (progressEnd - progressStart) + progressStart) * 100);
                if (!params.ProgressCallback(params.ProgressUserData, percent, 100)) cancelled.store(true);
            }
        }
    });
    return cancelled.load() ? CDIBPtr{} : out;
}
