// CImageFilter: the base of every pixel filter, and Apply, the one entry by
// which a filter is run (format conversion, bands on worker threads, alpha
// handling, cancel). Filters that may run in bands register a maker under
// their filter id so that a band worker can build a fresh copy.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/dib_pixels.h"
#include "common/pimage/filters/framework/filter_params.h"
#include "common/pimage/filters/framework/result_caches.h"

class CImageFilter;
struct ConvolutionKernel;
class CRippleParams;
class CPixelateParams;
class CDauberParams;
class CGlowingEdgesParams;
class CCloudParams;

class CImageFilter {
public:
    static constexpr int kCacheSlots = 16;
    // One slot per kind of kept result.
    enum CacheSlot {
        kBlurCacheSlot = 0,
        kHSLTableCacheSlot,
        kEdgeCacheSlot,
        kHSLCacheSlot,
        kSobelCacheSlot,
        kCloudCacheSlot,
        kRadialWavesCacheSlot,
        kRadialBlurCacheSlot,
        kZoomBlurCacheSlot,
        kCrayonEdgesCacheSlot,
        kDauberCacheSlot,
        kPixelateCacheSlot,
        kOldCacheSlot,
        kGlowingEdgesCacheSlot,
        kRippleCacheSlot,
        kLinearArrayCacheSlot,
    };
    static_assert(kLinearArrayCacheSlot + 1 == kCacheSlots);

    CImageFilter();
    virtual ~CImageFilter();
    CImageFilter(const CImageFilter&) = delete;
    CImageFilter& operator=(const CImageFilter&) = delete;

    // Runs the filter on `source`: the result, or an empty handle when the
    // source is empty, a conversion or allocation fails, or the run fails or
    // is cancelled.
    CDIBPtr Apply(const CDIBPtr& source, CFilterParams& params);

    virtual void SetCaching(int flag);
    virtual CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) = 0;
    virtual CDIBPtr RunOpenCL(const CDIBPtr& source, CFilterParams& params, int* fallback);
    virtual bool IsFormatSupported(DIBPixelFormat format, const CFilterParams& params) const;
    virtual int GetFilterId() const { return 0; }
    virtual bool SupportsBands(const CFilterParams&) const { return false; }
    virtual bool BandsShareOutput() const { return false; }
    virtual sys::SIZE GetOutputSize(const CDIBPtr& source, const CFilterParams& params) const;
    virtual int GetNameStringId() const { return 8134; }
    virtual void ReleaseSource() { m_currentSource.Release(); }
    virtual bool SupportsOpenCL(const CFilterParams&) const { return false; }
    virtual bool SupportsAlpha(const CFilterParams& params) const;
    virtual int GetBandOverlap(int /*height*/, const CFilterParams&) const { return 0; }
    // Separate band images without overlap rows, written straight into the
    // joined result: each band gets, as its params' Destination, the rows of
    // the result it makes, and a filter that answers true writes there and
    // returns that image (one of its own is still copied in). Saves the band
    // images and their copy for per-pixel filters.
    virtual bool BandsWriteIntoDestination() const { return false; }
    virtual int GetThreadCount() const;
    virtual CDIBPtr ConvertToSupportedFormat(const CDIBPtr& source, const CFilterParams& params);
    virtual bool FilterAlphaChannel(const CDIBPtr& source, const CDIBPtr& result, CFilterParams& params);

    // Result caches. Each getter creates its slot's cache on first use and
    // works on the filter's current source (GetBlurCache: on `source` when
    // one is given, and without one it hands back the kept blur whatever it
    // was made from); the results are shared, callers treat them as read-only.
    CDIBPtr GetBlurCache(float radius, int flag, FilterProgressCallback callback, void* userData,
                         const CDIBPtr& source = CDIBPtr(), double progressStart = 0.0,
                         double progressEnd = 1.0, int integerRadius = 0, int useGPUFor64Bit = 1);
    // True when the blur cache holds a blur with this radius and flag (of
    // `source` when one is given).
    bool IsBlurCached(float radius, int flag, const CDIBPtr& source = CDIBPtr()) const;
    bool HasCachedBlur(float radius, int flag) const { return IsBlurCached(radius, flag); }
    void ClearBlurCache();
    // Empties every cache that exists (the objects stay).
    void ClearCaches();

    // The hue / saturation / lightness table of the current source (owned by
    // the cache: valid until the caches are cleared or the filter goes).
    const HSLEntry* GetHSLTable(FilterProgressCallback callback, void* userData);

    // The edge map of the current source for a convolution preset: `convolve`
    // runs the convolution (through Apply) on the source it is given; the
    // outcome is kept as 8-bit grey.
    template <class Convolve>
    CDIBPtr GetEdgeCache(int presetNumber, Convolve&& convolve) {
        return CacheIn<CEdgeDIBCache>(kEdgeCacheSlot).Get(m_currentSource, {presetNumber}, [&] {
            return ToGray8(convolve(m_currentSource));
        });
    }

    // The edge map of the current source for a convolution kernel record:
    // CConvolve with the kernel's matrix, divisor and bias and the callback,
    // kept as 8-bit grey under the kernel's preset number.
    CDIBPtr GetEdgeCache(const ConvolutionKernel& kernel, FilterProgressCallback callback, void* userData);

    // The image of sub-filter TFilter run through Apply on the current source
    // with `params`, kept in `slot` and keyed by the parameters' Equals (the
    // cloud, radial-waves, radial-blur, zoom-blur, dauber, pixelate, old,
    // glowing-edges and ripple caches).
    template <class TFilter, class TParams>
    CDIBPtr GetParamsCache(CacheSlot slot, TParams& params) {
        return CacheIn<CParamsDIBCache>(slot).Get(m_currentSource, params, [&] {
            TFilter filter;
            return filter.Apply(m_currentSource, params);
        });
    }

    // The effect caches of the sub-filters of this library: the ripple,
    // pixelate and dauber images of the current source keyed by their
    // parameters, and its Sobel edges (made once per source).
    CDIBPtr GetRippleCache(CRippleParams& params);
    CDIBPtr GetPixelateCache(CPixelateParams& params);
    CDIBPtr GetDauberCache(CDauberParams& params);
    CDIBPtr GetSobelCache(FilterProgressCallback callback, void* userData);
    // The crayon drawing of the current source (made once per source) and
    // its glowing edges keyed by their parameters.
    CDIBPtr GetCrayonEdgesCache(FilterProgressCallback callback, void* userData);
    CDIBPtr GetGlowingEdgesCache(CGlowingEdgesParams& params);
    // The cloud texture of the current source's size keyed by its parameters.
    CDIBPtr GetCloudCache(CCloudParams& params);

    // The image of TFilter with default TParams (plus the callback), made
    // once per source (the Sobel and crayon-edges caches).
    template <class TFilter, class TParams>
    CDIBPtr GetKeylessCache(CacheSlot slot, FilterProgressCallback callback, void* userData) {
        return CacheIn<CKeylessDIBCache>(slot).Get(m_currentSource, [&] {
            TFilter filter;
            TParams params;
            params.ProgressCallback = callback;
            params.ProgressUserData = userData;
            return filter.Apply(m_currentSource, params);
        });
    }

    // The current source shifted in hue, saturation and lightness by CHSL
    // (with the callback), keyed by the three shifts.
    CDIBPtr GetHSLCache(int hue, int saturation, int lightness, FilterProgressCallback callback, void* userData);
    // An image keyed by three ints (the hue / saturation / lightness shifts
    // of the HSL cache); `compute` makes it from the source it is given.
    template <class Compute>
    CDIBPtr GetHSLCache(int hue, int saturation, int lightness, Compute&& compute) {
        return CacheIn<CHSLDIBCache>(kHSLCacheSlot).Get(m_currentSource, {hue, saturation, lightness},
                                                        [&] { return compute(m_currentSource); });
    }

    // The line table of the current source for an angle; null when building
    // it failed (the next request builds again).
    template <class TTable>
    TTable* GetLinearArrayManager(int angle) {
        return CacheIn<CLinearArrayManagerCache>(kLinearArrayCacheSlot).Get<TTable>(m_currentSource, angle);
    }

    // The cache object of a slot, made on first use. A slot holds one kind:
    // asking it for another kind replaces the object.
    template <class TCache>
    TCache& CacheIn(CacheSlot slot) {
        auto& held = m_caches[slot];
        auto* cache = dynamic_cast<TCache*>(held.get());
        if (!cache) {
            auto made = std::make_shared<TCache>();
            cache = made.get();
            held = std::move(made);
        }
        return *cache;
    }
    // The cache object of a slot, or null while it has not been made.
    const CFilterResultCache* GetCacheObject(CacheSlot slot) const { return m_caches[slot].get(); }

    const CDIBPtr& GetCurrentSource() const { return m_currentSource; }
    int GetCaching() const { return m_keepCaches; }
    int GetAlphaPolicy() const { return m_alphaPolicy; }
    void SetAlphaPolicy(int policy) { m_alphaPolicy = policy; }
    void SetThreadLimit(int limit) { m_threadLimit = limit; }
    const std::vector<DIBPixelFormat>& GetAcceptedFormats() const { return m_formats; }

protected:
    void SetCurrentSource(const CDIBPtr& source) { m_currentSource = source; }

    CDIBPtr m_currentSource;
    int m_keepCaches = 0;
    std::vector<DIBPixelFormat> m_formats{kDIB_BGR24};
    int m_alphaPolicy = 0;  // 0 copy source alpha, 2 filter alpha, 3 opaque
    int m_threadLimit = -1;
    std::array<std::shared_ptr<CFilterResultCache>, kCacheSlots> m_caches;

private:
    CDIBPtr RunBands(const CDIBPtr& work, CFilterParams& params, int threads);
    CDIBPtr RunBandsIntoResult(const CDIBPtr& flat, CFilterParams& params, int threads,
                               std::atomic<int>& continueFlag);
};

// Band workers: a fresh filter of an id is built by its registered maker.
using FilterMaker = std::function<std::unique_ptr<CImageFilter>()>;
void RegisterBandFilter(int filterId, FilterMaker maker);
std::unique_ptr<CImageFilter> MakeBandFilter(int filterId);

struct FilterBandRecord {
    CDIBPtr source;
    CDIBPtr result;
    std::unique_ptr<CFilterParams> params;
    int filterId = 0;
};
// Runs a fresh filter of the record's id on the band; 0 when nothing was run.
int RunFilterBandThread(FilterBandRecord* record);
// The progress call-back of worker bands: the run's continue flag.
// `userData` points at the run's flag (std::atomic<int>).
int GetBandContinueFlag(void* userData, int row, int rows);

// Helpers shared by the filters.
// The alpha channel of a 32- or 64-bit image as 8- or 16-bit grey.
CDIBPtr ExtractAlpha(const CDIBPtr& image);
// Writes a grey image (8- or 16-bit) into the alpha of a 32- or 64-bit image.
bool WriteAlpha(const CDIBPtr& image, const CDIBPtr& alpha);
// Copies the alpha of `from` into `to` (same size; 32/64 bit either side).
bool CopyAlpha(const CDIBPtr& from, const CDIBPtr& to);
// A new image like `like` (size from width/height, same depth, palette and
// grey layout), from the process-wide factory; empty on failure.
CDIBPtr AllocateLike(const CDIBPtr& like, int width, int height);
// The output of a filter whose result has its source's size and format: the
// params' Destination when it has them, else a new image like the source.
CDIBPtr OutputLike(const CDIBPtr& source, const CFilterParams& params);
