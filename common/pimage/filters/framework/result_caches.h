// The kept intermediate results a filter builds its effect on: a blurred
// copy, an edge map, another effect's image, a per-pixel hue / saturation /
// lightness table, a table of angled lines. A filter holds one cache object
// per kind in its cache slots; a getter on the filter returns the kept result
// when its key matches and otherwise computes it again.
//
// Every cache also remembers the source image its result was made from and
// treats another source as a miss, so that a long-lived filter moved to a new
// picture never hands out a result of the old one. Pixels changed in place in
// the same image are not seen: the owner calls SetCaching(0) then.
#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/filters/framework/filter_params.h"

// An image as 8-bit grey (itself when it already is); empty when no
// conversion route exists or one fails.
CDIBPtr ToGray8(const CDIBPtr& image);

// The key value of a cache that holds nothing.
inline constexpr int kNoCacheKey = -99999;

class CFilterResultCache {
public:
    virtual ~CFilterResultCache() = default;
    // Drops the result and resets the key; the object itself stays.
    virtual void Clear() = 0;
};

// One kept image with the source it was made from. Lookup follows one rule
// for every image cache: a match hands out the kept image (shared, callers
// treat it as read-only); a miss drops it and resets the key first, runs the
// computation, and keeps the outcome and its key only when it is not empty,
// so nothing stale is returned after a failed or cancelled run.
class CDIBResultCache : public CFilterResultCache {
public:
    bool HasImage() const { return !m_image.IsEmpty(); }
    const CDIBPtr& GetImage() const { return m_image; }
    const CDIBPtr& GetSourceOfResult() const { return m_source; }
    void Clear() override {
        m_image.Release();
        m_source.Release();
        ResetKey();
    }

protected:
    template <class Matches, class Compute, class Keep>
    CDIBPtr Lookup(const CDIBPtr& source, Matches&& matches, Compute&& compute, Keep&& keep) {
        if (!m_image.IsEmpty() && m_source.Get() == source.Get() && matches()) return m_image;
        Clear();
        if (source.IsEmpty()) return {};
        CDIBPtr outcome = compute();
        if (!outcome.IsEmpty()) {
            m_image = outcome;
            m_source = source;
            keep();
        }
        return m_image;
    }
    virtual void ResetKey() {}

private:
    CDIBPtr m_image;
    CDIBPtr m_source;
};

// The blurred copy, keyed by radius (equal within 1e-5) and an int option.
class CBlurDIBCache : public CDIBResultCache {
public:
    static constexpr float kNoRadius = -99999.0f;

    // The kept blur of `source` when radius and flag match, else a new
    // CGaussianBlur run with the given IntegerRadius and UseGPUFor64Bit
    // (kept with radius and flag). Empty on failure or cancel.
    CDIBPtr GetBlur(const CDIBPtr& source, float radius, int flag, FilterProgressCallback callback,
                    void* userData, double progressStart, double progressEnd, int integerRadius = 0,
                    int useGPUFor64Bit = 1);
    // True when a blur of `source` (any source when empty) with this key is kept.
    bool Has(float radius, int flag, const CDIBPtr& source = CDIBPtr()) const;
    float GetRadius() const { return m_radius; }
    int GetFlag() const { return m_flag; }

protected:
    void ResetKey() override {
        m_radius = kNoRadius;
        m_flag = 1;
    }

private:
    float m_radius = kNoRadius;
    int m_flag = 1;
};

// An image keyed by N ints (hue / saturation / lightness shifts, a kernel
// preset number).
template <int N>
class CIntKeyDIBCache : public CDIBResultCache {
public:
    using Key = std::array<int, N>;

    template <class Compute>
    CDIBPtr Get(const CDIBPtr& source, const Key& key, Compute&& compute) {
        return Lookup(source, [&] { return m_key == key; }, compute, [&] { m_key = key; });
    }
    const Key& GetKey() const { return m_key; }

protected:
    void ResetKey() override { m_key.fill(kNoCacheKey); }

private:
    Key m_key = [] {
        Key k;
        k.fill(kNoCacheKey);
        return k;
    }();
};

// An image with no key: made once per source.
class CKeylessDIBCache : public CDIBResultCache {
public:
    template <class Compute>
    CDIBPtr Get(const CDIBPtr& source, Compute&& compute) {
        return Lookup(source, [] { return true; }, compute, [] {});
    }
};

// An image keyed by a copy of the sub-filter's parameters: a hit when the
// kept copy's Equals (the class's own fields only) accepts the request.
class CParamsDIBCache : public CDIBResultCache {
public:
    template <class Compute>
    CDIBPtr Get(const CDIBPtr& source, const CFilterParams& request, Compute&& compute) {
        return Lookup(
            source, [&] { return m_params && m_params->Equals(request); }, compute,
            [&] { m_params = request.Clone(); });
    }
    const CFilterParams* GetParams() const { return m_params.get(); }

private:
    // A stale copy may stay after a miss; it no longer matters once the image is gone.
    std::unique_ptr<CFilterParams> m_params;
};

// The named image caches of a filter's slots.
class CEdgeDIBCache : public CIntKeyDIBCache<1> {};
class CHSLDIBCache : public CIntKeyDIBCache<3> {};
class CSobelDIBCache : public CKeylessDIBCache {};
class CCrayonEdgesDIBCache : public CKeylessDIBCache {};
class CCloudDIBCache : public CParamsDIBCache {};
class CRadialWavesDIBCache : public CParamsDIBCache {};
class CRadialBlurDIBCache : public CParamsDIBCache {};
class CZoomBlurDIBCache : public CParamsDIBCache {};
class CDauberDIBCache : public CParamsDIBCache {};
class CPixelateDIBCache : public CParamsDIBCache {};
class COldDIBCache : public CParamsDIBCache {};
class CGlowingEdgesDIBCache : public CParamsDIBCache {};
class CRippleDIBCache : public CParamsDIBCache {};

// Hue, saturation and lightness of one pixel: hue in turns (0 and 1 both
// red, -1 for a pixel without hue), saturation and lightness in 0..1.
struct HSLEntry {
    float hue;
    float saturation;
    float lightness;
};
static_assert(sizeof(HSLEntry) == 12);

// The per-pixel table of a source, rows in memory order (GetScanLine order).
class CHSLTableCache : public CFilterResultCache {
public:
    // The table of `source`, built on first use (and again for another
    // source); null when the build was cancelled, its allocation failed or
    // the pixel layout is not one it reads (8- and 16-bit grey, 24-, 32- and
    // 64-bit colour).
    const HSLEntry* Get(const CDIBPtr& source, FilterProgressCallback callback, void* userData);
    void Clear() override {
        m_table.clear();
        m_table.shrink_to_fit();
        m_source.Release();
    }

    // One pixel from its channels (0..full).
    static HSLEntry FromRGB(unsigned r, unsigned g, unsigned b, bool sixteenBit);

private:
    std::vector<HSLEntry> m_table;
    CDIBPtr m_source;
};

// One table of angled lines over the current source, kept with its angle.
// The table type is the caller's: it is built through
// Init(callback, user data, divisor) and Build(width, height, angle, header,
// bits) -> non-zero when complete.
class CLinearArrayManagerCache : public CFilterResultCache {
public:
    static constexpr int kNoAngle = kNoCacheKey;

    template <class TTable>
    TTable* Get(const CDIBPtr& source, int angle) {
        if (m_table && m_angle == angle && m_source.Get() == source.Get())
            return static_cast<TTable*>(m_table.get());
        Clear();  // the old table goes before a new one is built
        // The table reads the pixels as one block.
        if (source.IsEmpty() || !source->GetBits() || !source->GetInfo()) return nullptr;
        std::shared_ptr<TTable> table;
        try {
            table = std::make_shared<TTable>();
        } catch (...) {
            return nullptr;
        }
        // The line-table build reports no progress.
        table->Init(nullptr, nullptr, 1.0);
        if (!table->Build(source->GetWidth(), source->GetHeight(), angle, &source->GetInfo()->bmiHeader,
                          source->GetBits()))
            return nullptr;  // the incomplete table goes with `table`
        m_table = table;
        m_angle = angle;
        m_source = source;
        return table.get();
    }
    int GetAngle() const { return m_angle; }
    void Clear() override {
        m_table.reset();
        m_angle = kNoAngle;
        m_source.Release();
    }

private:
    std::shared_ptr<void> m_table;
    int m_angle = kNoAngle;
    CDIBPtr m_source;
};
