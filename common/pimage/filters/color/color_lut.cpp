#include "common/pimage/filters/color/color_lut.h"

#include "common/pimage/filters/framework/d2d_effect.h"
#include "common/pimage/filters/framework/d2d_effect_runner.h"
#include "common/pimage/gpu/d2d_single_shader_effects.h"
#include "common/pimage/gpu/lut_bitmaps.h"
#include "platform/system/eventlog.h"

bool CColorLUTParams::Equals(const CFilterParams& other) const {
    return dynamic_cast<const CColorLUTParams*>(&other) != nullptr;
}

CColorLUT::CColorLUT() { m_formats = {kDIB_RGBA64, kDIB_BGRA32}; }

CColorLUT::~CColorLUT() = default;

CDIBPtr CColorLUT::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CColorLUTParams*>(&baseParams);
    if (!params || params->Data.empty()) return source;
    if (source.IsEmpty()) return {};
    const int n = params->Extent0;
    if (n < kMinGridSize || n > kMaxGridSize ||
        params->Data.size() != 3 * static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) {
        sys::DebugOut("CColorLUT: a table of size %d with %zu values is refused", n, params->Data.size());
        return {};
    }
    const auto grid = static_cast<uint32_t>(n);
    CDIBPtr result;
    ApplyD2DEffectToDIB(this, result, source, source->GetSize(),
                        [&](const std::shared_ptr<CDirect2DContextWrapper>& context,
                            const std::shared_ptr<gfx::Image>& input) -> std::shared_ptr<gfx::Image> {
                            using E = pgpu::CD2DEffect3DLUT;
                            gfx::EffectPtr effect = CreateRegisteredEffect<E>(*context, "3D LUT");
                            if (!effect) return nullptr;
                            const pgpu::LUTTileLayout tiles = pgpu::GetLUTTileLayout(grid);
                            const float dims[2] = {static_cast<float>(tiles.columns), static_cast<float>(tiles.rows)};
                            const float tileSize = static_cast<float>(grid);
                            if (effect->SetValue(0, gfx::PropertyType::Unknown, dims, 8) < 0 ||
                                effect->SetValue(1, gfx::PropertyType::Unknown, &tileSize, 4) < 0)
                                return nullptr;
                            effect->SetInput(0, input);
                            m_texture = pgpu::CreateLUTBitmap(context.get(), params->Data.data(), grid, tiles);
                            if (!m_texture) return nullptr;
                            effect->SetInput(1, m_texture);
                            return effect->GetOutput();
                        });
    return result;
}
