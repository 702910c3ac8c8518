#include "common/pimage/filters/color/color_cube.h"

#include <atomic>

#include "platform/par/par.h"

bool CColorCubeParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CColorCubeParams*>(&other);
    return o && o->Table == Table;
}

CColorCube::CColorCube() { m_formats = {kDIB_BGR24, kDIB_RGBA64}; }

CDIBPtr CColorCube::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CColorCubeParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    SetCurrentSource(source);
    const int w = source->GetWidth(), h = source->GetHeight(), bpp = source->GetBitCount();
    const TableInterpolation* table = params->Table;
    CDIBPtr out = AllocateLike(source, w, h);
    if (out.IsEmpty() || (bpp != 24 && bpp != 64) || !table || !table->Evaluate || table->Inputs != 3 ||
        table->Outputs != 3) {
        ReleaseSource();
        return {};
    }
    std::atomic<int> finished{0};
    const bool complete = par::For(h, 0, [&](par::BlockContext& block) {
        for (long long row = block.begin(); row < block.end(); ++row) {
            if (!block.Continue()) return;
            const int y = static_cast<int>(row);
            const std::uint8_t* s = source->GetScanLine(y);
            std::uint8_t* d = out->GetScanLine(y);
            std::uint16_t in[3], res[3];
            if (bpp == 64) {
                const auto* s16 = reinterpret_cast<const std::uint16_t*>(s);
                auto* d16 = reinterpret_cast<std::uint16_t*>(d);
                for (int x = 0; x < w; ++x, s16 += 4, d16 += 4) {
                    table->Evaluate(*table, s16, res);
                    d16[0] = res[0], d16[1] = res[1], d16[2] = res[2], d16[3] = s16[3];
                }
            } else {
                // 8-bit channels enter at the middle of their 16-bit step.
                for (int x = 0; x < w; ++x, s += 3, d += 3) {
                    in[0] = static_cast<std::uint16_t>(s[2] * 256 + 127);
                    in[1] = static_cast<std::uint16_t>(s[1] * 256 + 127);
                    in[2] = static_cast<std::uint16_t>(s[0] * 256 + 127);
                    table->Evaluate(*table, in, res);
                    d[0] = static_cast<std::uint8_t>(res[2] >> 8);
                    d[1] = static_cast<std::uint8_t>(res[1] >> 8);
                    d[2] = static_cast<std::uint8_t>(res[0] >> 8);
                }
            }
            const int done = finished.fetch_add(1, std::memory_order_relaxed) + 1;
            if (done % 100 == 0 && block.IsFirst() && params->ProgressCallback &&
                params->ProgressCallback(params->ProgressUserData, y, h) == 0)
                block.Cancel();
        }
    });
    ReleaseSource();
    if (!complete) return {};
    return out;
}
