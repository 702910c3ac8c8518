#include "common/pimage/gpu/lut_bitmaps.h"

#include "platform/system/eventlog.h"

#include <cmath>
#include <vector>

namespace pgpu {

LUTTileLayout GetLUTTileLayout(uint32_t n) {
    LUTTileLayout l;
    l.columns = std::max<uint32_t>(1, uint32_t(std::ceil(std::sqrt(double(n)))));
    l.rows = n / l.columns + (n % l.columns ? 1 : 0);
    return l;
}

namespace {

// Fills the texels in output order (tile row, pixel row, tile column, texel)
// and makes the bitmap; data null makes the identity table.
gfx::BitmapPtr Build(const CDirect2DContextWrapper* wrapper, const float* table, uint32_t n, LUTTileLayout layout) {
    if (!wrapper || !wrapper->GetDeviceContext() || n == 0 || layout.columns == 0 || layout.rows == 0) return nullptr;
    const size_t width = size_t(n) * layout.columns, height = size_t(n) * layout.rows;
    std::vector<float> texels;
    texels.reserve(size_t(layout.rows) * layout.columns * n * n * 4);
    const float step = n > 1 ? 1.0f / float(n - 1) : 0.0f;
    for (uint32_t i = 0; i < layout.rows; ++i)
        for (uint32_t y = 0; y < n; ++y)
            for (uint32_t k = 0; k < layout.columns; ++k) {
                const bool slice = i < layout.rows - 1 || k < n - layout.columns * (layout.rows - 1);
                const uint32_t s = i * layout.columns + k;
                for (uint32_t x = 0; x < n; ++x) {
                    if (!slice) {
                        texels.insert(texels.end(), {0.0f, 0.0f, 0.0f, table ? 0.0f : 1.0f});
                    } else if (!table) {
                        texels.insert(texels.end(), {float(x) * step, float(y) * step, float(s) * step, 1.0f});
                    } else {
                        const float* e = table + (size_t(s) + size_t(n) * y + size_t(n) * n * x) * 3;
                        texels.insert(texels.end(), {e[0], e[1], e[2], 1.0f});
                    }
                }
            }
    gfx::BitmapProperties props;
    props.pixelFormat = {gfx::DxgiFormat::R32G32B32A32_Float, gfx::AlphaMode::Ignore};
    gfx::HRESULT hr = gfx::S_OK;
    gfx::BitmapPtr bitmap = wrapper->GetDeviceContext()->CreateBitmap(
        {uint32_t(width), uint32_t(height)}, texels.data(), uint32_t(width * 16), props, &hr);
    if (!bitmap) sys::DebugOut("HRESULT: %d\n", int(gfx::FAILED(hr) ? hr : gfx::E_FAIL));
    return bitmap;
}

}  // namespace

gfx::BitmapPtr CreateIdentityLUTBitmap(const CDirect2DContextWrapper* wrapper, uint32_t n, LUTTileLayout layout) {
    return Build(wrapper, nullptr, n, layout);
}

gfx::BitmapPtr CreateLUTBitmap(const CDirect2DContextWrapper* wrapper, const float* table, uint32_t n,
                               LUTTileLayout layout) {
    if (!table) return nullptr;
    return Build(wrapper, table, n, layout);
}

}  // namespace pgpu
