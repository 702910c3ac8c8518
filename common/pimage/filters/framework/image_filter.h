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
#include "common/pimage/filters/framework/filter_params.h"

class CImageFilter;

// A kept intermediate result of a filter (blur, planes, masks...). Dropped by
// SetCaching(false) and when the filter goes.
class CFilterResultCache {
public:
    virtual ~CFilterResultCache() = default;
    virtual void Clear() = 0;
};

// The blurred copy a filter keeps between runs, keyed by radius and flag.
class CBlurDIBCache : public CFilterResultCache {
public:
    static constexpr float kNoRadius = -99999.0f;

    // The stored blur when radius (within 1e-5) and the key flag match, else
    // a new CGaussianBlur run with the given IntegerRadius and UseGPUFor64Bit
    // (kept with radius and flag). Empty on failure.
    CDIBPtr GetBlur(const CDIBPtr& source, float radius, int flag, FilterProgressCallback callback,
                    void* userData, double progressStart, double progressEnd, int integerRadius = 0,
                    int useGPUFor64Bit = 1);
    bool Has(float radius, int flag) const;
    void Clear() override;

private:
    CDIBPtr m_blur;
    float m_radius = kNoRadius;
    int m_flag = 0;
};

class CImageFilter {
public:
    static constexpr int kCacheSlots = 16;
    enum CacheSlot { kBlurCacheSlot = 0 };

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
    virtual int GetThreadCount() const;
    virtual CDIBPtr ConvertToSupportedFormat(const CDIBPtr& source, const CFilterParams& params);
    virtual bool FilterAlphaChannel(const CDIBPtr& source, const CDIBPtr& result, CFilterParams& params);

    // Result caches.
    CDIBPtr GetBlurCache(float radius, int flag, FilterProgressCallback callback, void* userData,
                         const CDIBPtr& source = CDIBPtr(), double progressStart = 0.0,
                         double progressEnd = 1.0, int integerRadius = 0, int useGPUFor64Bit = 1);
    bool HasCachedBlur(float radius, int flag) const;
    void ClearBlurCache();
    void ClearCaches();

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
// Sets every alpha value to `level` (0..1) of full scale.
bool SetDIBAlpha(const CDIBPtr& image, double level);
// A new image like `like` (size from width/height, same depth, palette and
// grey layout), from the process-wide factory; empty on failure.
CDIBPtr AllocateLike(const CDIBPtr& like, int width, int height);
