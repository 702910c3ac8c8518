#include "common/pimage/raw/feathered_disc_mask.h"

#include <cmath>
#include <cstdint>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "platform/par/par.h"

CDIBPtr FeatheredDiscMaskCache::GetMask(int D, int F, int bits) {
    if (!m_mask.IsEmpty() && m_feather == F && m_diameter == D && m_mask->GetBitCount() == bits) return m_mask;
    const int n = D + 2 * F;
    if (n <= 0 || (bits != 8 && bits != 16)) return {};
    const int r = D / 2, c = n / 2;
    CDIBPtr disc = bits == 8 ? GetDIBFactory()->GetGrayDIB(n, n) : GetDIBFactory()->GetDIB(n, n, 16);
    if (disc.IsEmpty()) return {};
    par::ForRows(n, [&](long long y, par::BlockContext&) {
        std::uint8_t* row = disc->GetScanLine(static_cast<int>(y));
        for (int x = 0; x < n; ++x) {
            const float dx = static_cast<float>(x - c), dy = static_cast<float>(y - c);
            const bool inside = static_cast<int>(std::sqrt(dx * dx + dy * dy)) < r;
            if (bits == 8)
                row[x] = inside ? 255 : 0;
            else
                reinterpret_cast<std::uint16_t*>(row)[x] = inside ? 65535 : 0;
        }
    });
    CDIBPtr result = disc;
    if (F > 0) {
        CGaussianBlur blur;
        CGaussianBlurParams p;
        p.Radius = static_cast<float>(F);
        p.IntegerRadius = 1;
        result = blur.Apply(disc, p);
    }
    if (result.IsEmpty()) return {};
    m_mask = result;
    m_diameter = D;
    m_feather = F;
    return result;
}
