#include "common/pimage/filters/framework/image_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/artistic/emboss.h"
#include "common/pimage/filters/artistic/ripple.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/edges/sobel.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/filters/geometry/projective.h"
#include "common/pimage/filters/sharpen/unsharp_mask.h"
#include "common/pimage/filters/transform/free_angle_rotate.h"
#include "platform/par/par.h"

// ---- helpers -------------------------------------------------------------------

CDIBPtr AllocateLike(const CDIBPtr& like, int width, int height) {
    auto factory = GetDIBFactory();
    if (!factory || like.IsEmpty() || width <= 0 || height <= 0) return {};
    const bool grey16 = like->GetPixelFormat() == kDIB_Gray16;
    return factory->GetDIB(width, height, like->GetBitCount(), like->GetPaletteSize(), like->GetPalette(),
                           nullptr, grey16, 0);
}

CDIBPtr OutputLike(const CDIBPtr& source, const CFilterParams& params) {
    const CDIBPtr& d = params.Destination;
    if (!d.IsEmpty() && !source.IsEmpty() && d->GetWidth() == source->GetWidth() &&
        d->GetHeight() == source->GetHeight() && d->GetPixelFormat() == source->GetPixelFormat())
        return d;
    return source.IsEmpty() ? CDIBPtr() : AllocateLike(source, source->GetWidth(), source->GetHeight());
}

CDIBPtr ExtractAlpha(const CDIBPtr& image) {
    if (image.IsEmpty() || !image->HasAlpha()) return {};
    auto factory = GetDIBFactory();
    if (!factory) return {};
    const int w = image->GetWidth(), h = image->GetHeight();
    const bool deep = image->GetBitCount() == 64;
    CDIBPtr out = deep ? factory->GetDIB(w, h, 16, 0, nullptr, nullptr, true) : factory->GetGrayDIB(w, h);
    if (out.IsEmpty()) return {};
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = image->GetScanLine(y);
        std::uint8_t* d = out->GetScanLine(y);
        if (deep) {
            const auto* s16 = reinterpret_cast<const std::uint16_t*>(s);
            auto* d16 = reinterpret_cast<std::uint16_t*>(d);
            for (int x = 0; x < w; ++x) d16[x] = s16[4 * x + 3];
        } else {
            for (int x = 0; x < w; ++x) d[x] = s[4 * x + 3];
        }
    }
    return out;
}

// Value of one pixel of a grey or colour image as 8 or 16 bits.
static unsigned GreyValue(const CDIB& img, const std::uint8_t* row, int x, bool want16) {
    unsigned v16 = 0;
    switch (img.GetBitCount()) {
        case 8: v16 = row[x] * 257u; break;
        case 16: v16 = reinterpret_cast<const std::uint16_t*>(row)[x]; break;
        case 24: {
            const std::uint8_t* p = row + 3 * x;
            v16 = ((306u * p[2] + 601u * p[1] + 117u * p[0]) >> 10) * 257u;
            break;
        }
        case 32: {
            const std::uint8_t* p = row + 4 * x;
            v16 = ((306u * p[2] + 601u * p[1] + 117u * p[0]) >> 10) * 257u;
            break;
        }
        case 64: {
            const auto* p = reinterpret_cast<const std::uint16_t*>(row) + 4 * x;
            v16 = (299u * p[0] + 587u * p[1] + 114u * p[2]) / 1000u;
            break;
        }
        default: break;
    }
    return want16 ? v16 : v16 >> 8;
}

bool WriteAlpha(const CDIBPtr& image, const CDIBPtr& alpha) {
    if (image.IsEmpty() || alpha.IsEmpty() || !image->HasAlpha()) return false;
    if (image->GetWidth() != alpha->GetWidth() || image->GetHeight() != alpha->GetHeight()) return false;
    const bool deep = image->GetBitCount() == 64;
    const int w = image->GetWidth(), h = image->GetHeight();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* a = alpha->GetScanLine(y);
        std::uint8_t* d = image->GetScanLine(y);
        for (int x = 0; x < w; ++x) {
            const unsigned v = GreyValue(*alpha, a, x, deep);
            if (deep)
                reinterpret_cast<std::uint16_t*>(d)[4 * x + 3] = static_cast<std::uint16_t>(v);
            else
                d[4 * x + 3] = static_cast<std::uint8_t>(v);
        }
    }
    return true;
}

bool CopyAlpha(const CDIBPtr& from, const CDIBPtr& to) {
    if (from.IsEmpty() || to.IsEmpty() || !from->HasAlpha() || !to->HasAlpha()) return false;
    if (from->GetWidth() != to->GetWidth() || from->GetHeight() != to->GetHeight()) return false;
    const bool fromDeep = from->GetBitCount() == 64, toDeep = to->GetBitCount() == 64;
    const int w = from->GetWidth(), h = from->GetHeight();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = from->GetScanLine(y);
        std::uint8_t* d = to->GetScanLine(y);
        for (int x = 0; x < w; ++x) {
            unsigned v16 = fromDeep ? reinterpret_cast<const std::uint16_t*>(s)[4 * x + 3] : s[4 * x + 3] * 257u;
            if (toDeep)
                reinterpret_cast<std::uint16_t*>(d)[4 * x + 3] = static_cast<std::uint16_t>(v16);
            else
                d[4 * x + 3] = static_cast<std::uint8_t>(v16 >> 8);
        }
    }
    return true;
}

// ---- band filter makers -----------------------------------------------------------

namespace {
std::mutex& MakerLock() {
    static std::mutex m;
    return m;
}
std::map<int, FilterMaker>& Makers() {
    static std::map<int, FilterMaker> m;
    return m;
}
}  // namespace

void RegisterBandFilter(int filterId, FilterMaker maker) {
    std::lock_guard lk(MakerLock());
    Makers()[filterId] = std::move(maker);
}

std::unique_ptr<CImageFilter> MakeBandFilter(int filterId) {
    FilterMaker maker;
    {
        std::lock_guard lk(MakerLock());
        auto it = Makers().find(filterId);
        if (it != Makers().end()) maker = it->second;
    }
    if (maker) return maker();
    // The filters of this library that a band worker can build.
    switch (filterId) {
        case CResample::kFilterId: return std::make_unique<CResample>();
        case CGaussianBlur::kFilterId: return std::make_unique<CGaussianBlur>();
        case CUnsharpMask::kFilterId: return std::make_unique<CUnsharpMask>();
        case CFreeAngleRotate::kFilterId: return std::make_unique<CFreeAngleRotate>();
        case 36: return std::make_unique<CPerspectiveCorrection>();  // answered by no class
        case CSobel::kFilterId: return std::make_unique<CSobel>();
        case CEmboss::kFilterId: return std::make_unique<CEmboss>();
        case CSwirl::kFilterId: return std::make_unique<CSwirl>();
        default: return nullptr;
    }
}

int RunFilterBandThread(FilterBandRecord* record) {
    if (!record || record->source.IsEmpty() || !record->params) return 0;
    std::unique_ptr<CImageFilter> filter = MakeBandFilter(record->filterId);
    if (!filter) return 0;
    try {
        record->result = filter->Run(record->source, *record->params);
    } catch (...) {
        record->result.Release();
    }
    filter->ReleaseSource();
    return 0;
}

int GetBandContinueFlag(void* userData, int, int) {
    if (!userData) return 1;
    return static_cast<std::atomic<int>*>(userData)->load(std::memory_order_relaxed);
}

// ---- CImageFilter -----------------------------------------------------------------

CImageFilter::CImageFilter() = default;

CImageFilter::~CImageFilter() {
    ClearCaches();
    m_currentSource.Release();
}

void CImageFilter::ClearCaches() {
    for (auto& c : m_caches) {
        if (c) c->Clear();
    }
}

void CImageFilter::SetCaching(int flag) {
    if (!flag) ClearCaches();
    m_keepCaches = flag;
}

CDIBPtr CImageFilter::RunOpenCL(const CDIBPtr&, CFilterParams&, int* fallback) {
    if (fallback) *fallback = 1;
    return {};
}

bool CImageFilter::IsFormatSupported(DIBPixelFormat format, const CFilterParams&) const {
    return std::find(m_formats.begin(), m_formats.end(), format) != m_formats.end();
}

sys::SIZE CImageFilter::GetOutputSize(const CDIBPtr& source, const CFilterParams&) const {
    if (source.IsEmpty()) return {0, 0};
    return {source->GetWidth(), source->GetHeight()};
}

bool CImageFilter::SupportsAlpha(const CFilterParams& params) const {
    return IsFormatSupported(kDIB_BGRA32, params) || IsFormatSupported(kDIB_RGBA64, params);
}

int CImageFilter::GetThreadCount() const {
    int n = par::GetMaxThreads();
    if (m_threadLimit > 0 && m_threadLimit < n) n = m_threadLimit;
    return std::max(1, n);
}

CDIBPtr CImageFilter::ConvertToSupportedFormat(const CDIBPtr& source, const CFilterParams&) {
    if (m_formats.empty() || source.IsEmpty()) return {};
    const DIBPixelFormat best =
        FindBestPixelFormat(source->GetPixelFormat(), m_formats.data(), static_cast<int>(m_formats.size()));
    return ConvertDIBToFormat(source, best);
}

bool CImageFilter::FilterAlphaChannel(const CDIBPtr& source, const CDIBPtr& result, CFilterParams& params) {
    if (result.IsEmpty() || !result->HasAlpha()) return false;
    CDIBPtr alpha = ExtractAlpha(source);
    if (alpha.IsEmpty()) return false;
    if (!IsFormatSupported(alpha->GetPixelFormat(), params)) {
        alpha = ConvertToSupportedFormat(alpha, params);
        if (alpha.IsEmpty()) return false;
    }
    SetCaching(0);
    CDIBPtr filtered;
    try {
        filtered = Run(alpha, params);
    } catch (...) {
        filtered.Release();
    }
    ReleaseSource();
    SetCaching(0);
    if (filtered.IsEmpty()) return false;
    return WriteAlpha(result, filtered);
}

CDIBPtr CImageFilter::GetBlurCache(float radius, int flag, FilterProgressCallback callback, void* userData,
                                   const CDIBPtr& source, double progressStart, double progressEnd, int integerRadius,
                                   int useGPUFor64Bit) {
    auto& cache = CacheIn<CBlurDIBCache>(kBlurCacheSlot);
    // Asked without a source, the kept blur answers whatever it was made
    // from (filters that blur a plane of their own fetch it back this way);
    // asked with one, only a blur of that image does.
    if (source.IsEmpty() && cache.Has(radius, flag)) return cache.GetImage();
    return cache.GetBlur(source.IsEmpty() ? m_currentSource : source, radius, flag, callback, userData,
                         progressStart, progressEnd, integerRadius, useGPUFor64Bit);
}

bool CImageFilter::IsBlurCached(float radius, int flag, const CDIBPtr& source) const {
    const auto* cache = dynamic_cast<const CBlurDIBCache*>(m_caches[kBlurCacheSlot].get());
    return cache && cache->Has(radius, flag, source);
}

void CImageFilter::ClearBlurCache() {
    if (m_caches[kBlurCacheSlot]) m_caches[kBlurCacheSlot]->Clear();
}

const HSLEntry* CImageFilter::GetHSLTable(FilterProgressCallback callback, void* userData) {
    return CacheIn<CHSLTableCache>(kHSLTableCacheSlot).Get(m_currentSource, callback, userData);
}

CDIBPtr CImageFilter::RunBands(const CDIBPtr& work, CFilterParams& params, int threads) {
    auto factory = GetDIBFactory();
    if (!factory) return {};
    std::atomic<int> continueFlag{1};
    const int id = GetFilterId();
    std::vector<FilterBandRecord> records;
    const int height = work->GetHeight();

    auto workerParams = [&]() {
        std::unique_ptr<CFilterParams> clone = params.Clone();
        clone->ProgressCallback = &GetBandContinueFlag;
        clone->ProgressUserData = &continueFlag;
        return clone;
    };

    if (BandsShareOutput()) {
        const sys::SIZE size = GetOutputSize(work, params);
        CDIBPtr output = AllocateLike(work, size.cx, size.cy);
        if (output.IsEmpty()) return {};
        const int perBand = size.cy / threads + 1;
        for (int k = 0; k + 1 < threads; ++k) {
            const int first = k * perBand;
            const int end = std::min(size.cy, (k + 1) * perBand);
            if (first >= end) continue;
            FilterBandRecord r;
            r.source = work;
            r.params = workerParams();
            r.params->Destination = output;
            r.params->FirstRow = first;
            r.params->EndRow = end;
            r.filterId = id;
            records.push_back(std::move(r));
        }
        std::unique_ptr<CFilterParams> own = params.Clone();
        own->Destination = output;
        own->FirstRow = std::max(0, size.cy - perBand);
        own->EndRow = size.cy;
        std::vector<par::Task<void>> tasks;
        tasks.reserve(records.size());
        for (auto& r : records) tasks.push_back(par::Async([&r] { RunFilterBandThread(&r); }));
        CDIBPtr mine = Run(work, *own);
        if (mine.IsEmpty()) continueFlag = 0;
        for (auto& t : tasks) t.Wait();
        if (mine.IsEmpty()) return {};
        for (auto& r : records)
            if (r.result.IsEmpty()) return {};
        return output;
    }

    // Separate band images over the working source's pixels.
    CDIBPtr flat = MakeContiguousDIB(work);
    if (flat.IsEmpty()) return {};
    const int S = height / threads;
    const int V = std::max(0, GetBandOverlap(height, params));
    if (V == 0 && BandsWriteIntoDestination()) {
        const sys::SIZE size = GetOutputSize(work, params);
        if (size.cx == flat->GetWidth() && size.cy == height)
            return RunBandsIntoResult(flat, params, threads, continueFlag);
    }
    const std::int64_t stride = flat->GetStride();
    struct Band {
        int first, end;
    };
    std::vector<Band> bands;
    for (int k = 0; k < threads; ++k) {
        int first = k == 0 ? 0 : k * S - V;
        int end = k + 1 == threads ? height : (k + 1) * S + V;
        first = std::clamp(first, 0, height);
        end = std::clamp(end, 0, height);
        bands.push_back({first, end});
    }
    auto subImage = [&](const Band& b) {
        return factory->GetSubDIB(flat->GetWidth(), b.end - b.first, flat->GetBitCount(), flat->GetPaletteSize(),
                                  flat->GetPalette(), flat->GetPixelFormat() == kDIB_Gray16, flat,
                                  static_cast<std::size_t>(b.first) * static_cast<std::size_t>(stride));
    };
    for (int k = 0; k + 1 < threads; ++k) {
        FilterBandRecord r;
        r.source = subImage(bands[k]);
        if (r.source.IsEmpty()) return {};
        r.params = workerParams();
        r.filterId = id;
        records.push_back(std::move(r));
    }
    CDIBPtr lastSource = subImage(bands.back());
    if (lastSource.IsEmpty()) return {};
    std::vector<par::Task<void>> tasks;
    for (auto& r : records) tasks.push_back(par::Async([&r] { RunFilterBandThread(&r); }));
    CDIBPtr last = Run(lastSource, params);
    if (last.IsEmpty()) continueFlag = 0;
    for (auto& t : tasks) t.Wait();
    if (last.IsEmpty()) return {};
    for (auto& r : records)
        if (r.result.IsEmpty() || r.result->GetWidth() != flat->GetWidth()) return {};
    if (last->GetWidth() != flat->GetWidth()) return {};

    CDIBPtr joined = AllocateLike(last, flat->GetWidth(), height);
    if (joined.IsEmpty()) return {};
    const std::size_t rowBytes = static_cast<std::size_t>(DIBPackedStride(joined->GetWidth(), joined->GetBitCount()));
    // Which rows of which band make up the joined picture: S rows of each
    // worker band past its overlap, then the rest of the last band.
    struct Piece {
        const CDIB* from;
        int skip, count, to;
    };
    std::vector<Piece> pieces;
    int outRow = 0;
    for (int k = 0; k + 1 < threads; ++k) {
        const int skip = bands[k].first == 0 ? 0 : k * S - bands[k].first;
        const int count = std::min(S, height - outRow);
        pieces.push_back({records[k].result.Get(), skip, count, outRow});
        outRow += count;
    }
    pieces.push_back({last.Get(), (threads - 1) * S - bands.back().first, height - outRow, outRow});
    for (const Piece& piece : pieces)
        if (piece.count > 0 && (!piece.from->GetScanLine(piece.skip) || !piece.from->GetScanLine(piece.skip + piece.count - 1)))
            return {};
    // The copy is as large as the picture: rows on every thread.
    par::ForRows(static_cast<long long>(pieces.size()), [&](long long k, par::BlockContext&) {
        const Piece& piece = pieces[static_cast<size_t>(k)];
        for (int i = 0; i < piece.count; ++i)
            std::memcpy(joined->GetScanLine(piece.to + i), piece.from->GetScanLine(piece.skip + i), rowBytes);
    });
    return joined;
}

CDIBPtr CImageFilter::RunBandsIntoResult(const CDIBPtr& flat, CFilterParams& params, int threads,
                                         std::atomic<int>& continueFlag) {
    auto factory = GetDIBFactory();
    CDIBPtr joined = AllocateLike(flat, flat->GetWidth(), flat->GetHeight());
    if (!factory || joined.IsEmpty() || joined->IsStriped()) return {};
    const int height = flat->GetHeight();
    // A band's pixels do not depend on where the bands are cut, so there
    // are a few bands a thread, handed out as threads come free: a thread
    // that other work holds up delays the result by a small band only.
    const int bands = std::max(threads, std::min(4 * threads, height / 8));
    const int S = height / bands;
    const bool grey16 = flat->GetPixelFormat() == kDIB_Gray16;
    // Band k: rows k S .. (k + 1) S, the last one to the end, over both the
    // source's and the result's pixels.
    auto rows = [&](const CDIBPtr& image, int k) {
        const int first = k * S, end = k + 1 == bands ? height : (k + 1) * S;
        return factory->GetSubDIB(image->GetWidth(), end - first, image->GetBitCount(), image->GetPaletteSize(),
                                  image->GetPalette(), grey16, image,
                                  static_cast<std::size_t>(first) * static_cast<std::size_t>(image->GetStride()));
    };
    std::vector<FilterBandRecord> records(static_cast<std::size_t>(bands));
    std::vector<CDIBPtr> targets(static_cast<std::size_t>(bands));
    for (int k = 0; k < bands; ++k) {
        FilterBandRecord& r = records[static_cast<std::size_t>(k)];
        r.source = rows(flat, k);
        targets[static_cast<std::size_t>(k)] = rows(joined, k);
        if (r.source.IsEmpty() || targets[static_cast<std::size_t>(k)].IsEmpty()) return {};
        r.params = params.Clone();
        r.params->Destination = targets[static_cast<std::size_t>(k)];
        if (k > 0) {
            r.params->ProgressCallback = &GetBandContinueFlag;
            r.params->ProgressUserData = &continueFlag;
        }
        r.filterId = GetFilterId();
    }
    // Band 0 runs on the calling thread, on this filter, with the caller's
    // progress call-back; the others on fresh filters.
    par::For(bands, 1, [&](par::BlockContext& block) {
        FilterBandRecord& r = records[static_cast<std::size_t>(block.index())];
        if (!continueFlag.load(std::memory_order_relaxed)) return;
        if (block.IsFirst()) {
            try {
                r.result = Run(r.source, *r.params);
            } catch (...) {
                r.result.Release();
            }
        } else {
            RunFilterBandThread(&r);
        }
        if (r.result.IsEmpty()) continueFlag = 0;
    });
    const std::size_t rowBytes = static_cast<std::size_t>(DIBPackedStride(joined->GetWidth(), joined->GetBitCount()));
    for (int k = 0; k < bands; ++k) {
        const CDIBPtr& result = records[static_cast<std::size_t>(k)].result;
        const CDIBPtr& target = targets[static_cast<std::size_t>(k)];
        if (result.IsEmpty()) return {};
        if (result.Get() == target.Get()) continue;
        // A band made into an image of its own.
        if (result->GetWidth() != target->GetWidth() || result->GetHeight() != target->GetHeight() ||
            result->GetBitCount() != target->GetBitCount())
            return {};
        for (int y = 0; y < target->GetHeight(); ++y)
            std::memcpy(target->GetScanLine(y), result->GetScanLine(y), rowBytes);
    }
    return joined;
}

CDIBPtr CImageFilter::Apply(const CDIBPtr& source, CFilterParams& params) {
    if (source.IsEmpty()) return {};
    try {
        CDIBPtr work = source;
        bool converted = false;
        if (params.ConversionAllowed && !IsFormatSupported(source->GetPixelFormat(), params)) {
            work = ConvertToSupportedFormat(source, params);
            if (work.IsEmpty()) return {};
            converted = work.Get() != source.Get();
        }
        const bool restoreAlpha =
            source->HasAlpha() && ((converted && !work->HasAlpha()) || !SupportsAlpha(params));

        CDIBPtr result;
        const int threads = GetThreadCount();
        const int height = work->GetHeight();
        const bool bands = params.ThreadsAllowed && SupportsBands(params) && threads >= 2 && !restoreAlpha &&
                           height >= 20 && (height - 2 * GetBandOverlap(height, params)) >= 0.2 * height &&
                           MakeBandFilter(GetFilterId()) != nullptr;
        if (bands) {
            result = RunBands(work, params, threads);
        } else {
            int fallback = 1;
            if (SupportsOpenCL(params)) result = RunOpenCL(source, params, &fallback);
            if (result.IsEmpty() && fallback) result = Run(work, params);
        }
        ReleaseSource();
        if (result.IsEmpty()) return {};

        if (converted && result->GetPixelFormat() != source->GetPixelFormat()) {
            result = ConvertDIBToFormat(result, source->GetPixelFormat());
            if (result.IsEmpty()) return {};
        }
        if (restoreAlpha && result->HasAlpha()) {
            switch (m_alphaPolicy) {
                case 0: CopyAlpha(source, result); break;
                case 2:
                    if (!FilterAlphaChannel(source, result, params)) return {};
                    break;
                case 3: SetDIBAlpha(result, 1.0); break;
                default: break;
            }
        }
        result->AddFlags(source->GetFlags());
        return result;
    } catch (...) {
        ReleaseSource();
        return {};
    }
}
