#include "plugins/image.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib_factory.h"
#include "metadata/model/metadata_item.h"
#include "plugins/id_plug_in.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_text.h"

namespace {

std::uint32_t Ticks() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

constexpr std::uint32_t kFormatUnknown = 1;
// Page records an image may hold: a decoder that never reports the end of
// its pages cannot keep a reader looping.
constexpr int kMaxPages = 100000;

}  // namespace

IImage::Page::~Page() {
    apl::FreeBlock(info.metadataKinds);
    if (metadata) metadata->Release();
}

sys::SIZE FitSizeInBox(int boxWidth, int boxHeight, int width, int height) {
    if (width == 0 || height == 0) return sys::SIZE{width, height};
    if (boxWidth == 0) boxWidth = width;
    if (boxHeight == 0) boxHeight = height;
    sys::SIZE out{width, height};
    if (static_cast<long long>(height) * boxWidth < static_cast<long long>(width) * boxHeight && boxWidth < width) {
        out.cy = sys::MulDiv(height, boxWidth, width);
        out.cx = boxWidth;
    } else if (boxHeight < height) {
        out.cx = sys::MulDiv(width, boxHeight, height);
        out.cy = boxHeight;
    }
    if (out.cx < 1) out.cx = 1;
    if (out.cy < 1) out.cy = 1;
    return out;
}

// ---- construction ---------------------------------------------------------------------

void Image::Init() {
    m_info.formatId = kFormatUnknown;
    m_littleEndian = 1;
    m_decodeKind = -1;
    m_useDevelopSize = 1;
}

Image::Image(std::shared_ptr<ImageSource> source) : m_source(std::move(source)) { Init(); }

Image::Image(const std::string& path, int tag) : m_source(std::make_shared<FileImageSource>(path)), m_tag(tag) {
    Init();
}

Image::Image(const std::u16string& name, const std::uint8_t* data, std::int32_t size, bool ownsData,
             bool identifyByName)
    : m_source(std::make_shared<MemoryImageSource>(name, data, size, ownsData, identifyByName)) {
    Init();
}

Image::Image(const std::u16string& name, const std::filesystem::path& module, std::uint16_t resourceId)
    : m_source(std::make_shared<ResourceImageSource>(name, module, resourceId)) {
    Init();
}

Image::Image() { Init(); }

Image::~Image() {
    if (m_info.flags & apl::kImageAskKinds) apl::FreeBlock(m_info.metadataKinds);
    Close();
    m_pages.clear();
}

// ---- open and close ----------------------------------------------------------------------

std::int32_t Image::Open() {
    if (m_decoderHandle || !m_source) return kImageErrState;
    m_info.formatId = 0;
    if (!m_source->Open()) return kImageErrSource;
    m_sourceOpen = 1;
    m_littleEndian = m_source->IsLittleEndian();
    std::int32_t notAFile = 0;
    const char16_t* name = m_source->GetName(&notAFile);
    std::memset(&m_sourceDesc, 0, sizeof m_sourceDesc);
    m_sourceDesc.flags = notAFile ? apl::kSourceNotAFile : 0;
    m_sourceDesc.name = name;
    m_sourceDesc.data = m_source->m_data;
    m_sourceDesc.size = m_source->m_size;
    m_sourceDesc.ensureBytes = &EnsureSourceBytes;
    m_sourceDesc.context = m_source.get();
    CPlugInManager& manager = PlugInManager();
    const std::string narrowName = name ? plugtext::ToNarrow(name) : std::string();
    if (m_source->IdentifyByName()) {
        m_info.formatId = manager.GetFormatIdFromPath(narrowName);
        m_decoder = manager.FindDecoder(m_info.formatId);
    }
    m_decoder = manager.FindDecoderForFile(&m_sourceDesc, m_decoder, &m_decoderHandle, !narrowName.empty());
    if (!m_decoder) {
        m_decoderHandle = nullptr;
        return kImageErrNoDecoder;
    }
    if ((m_info.flags & apl::kImageAskKinds) && m_info.metadataKinds) {
        apl::FreeBlock(m_info.metadataKinds);
        m_info.metadataKinds = nullptr;
    }
    const std::int32_t oldCount = m_info.pageCount;
    m_info.flags |= apl::kImageAskKinds;
    const std::int32_t r = m_decoder->GetImageInfo(m_decoderHandle, &m_info);
    m_info.flags |= apl::kImageAskKinds;  // the kind block is ours to free
    if (m_info.pageCount < oldCount) m_info.pageCount = oldCount;
    if (r < 0) return r;
    if (r > 0) return r;  // a plug-in's own non-zero code
    ReadPageInfo(0);
    return 0;
}

std::int32_t Image::Close() {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    if (m_job) {
        m_job.reset();
        m_decodeTime = 0;
    }
    m_progressiveOptions.reset();
    if (m_decoderHandle && m_decoder) m_decoder->CloseImage(m_decoderHandle);
    m_decoderHandle = nullptr;
    if (m_sourceOpen) {
        m_source->Close();
        m_sourceOpen = 0;
    }
    return 1;
}

std::int32_t Image::ReadPageInfo(int page) {
    if (!m_decoder) return kImageErrState;
    if (page >= kMaxPages) return kImageErrNoPage;
    while (static_cast<int>(m_pages.size()) < page + 1) {
        apl::PageInfo info{};
        info.flags = apl::kPageKinds;
        const std::int32_t r =
            m_decoder->GetPageInfo(m_decoderHandle, static_cast<std::int32_t>(m_pages.size()), &info);
        if (m_developSize.cx != 0 && m_developSize.cy != 0 && m_useDevelopSize) {
            if (m_decoderSize.cx == 0 && m_decoderSize.cy == 0) m_decoderSize = sys::SIZE{info.width, info.height};
            info.width = m_developSize.cx;
            info.height = m_developSize.cy;
        }
        if (r != 0) {
            ID_PlugIn::FreePageInfo(&info);
            return r < 0 ? r : kImageErrNoPage;
        }
        if (!(info.flags & apl::kPageKinds)) {
            info.metadataKindCount = 0;
            info.metadataKinds = nullptr;
        }
        auto record = std::make_unique<IImage::Page>();
        record->info = info;
        if (info.flags & apl::kPageVector) record->flags |= kPageScalable;
        if (info.flags & apl::kPageGrey) record->flags |= kPageGreyScale;
        m_pages.push_back(std::move(record));
        if (m_info.pageCount < static_cast<std::int32_t>(m_pages.size()))
            m_info.pageCount = static_cast<std::int32_t>(m_pages.size());
    }
    return 0;
}

std::int32_t Image::LoadAllPageInfo() {
    m_lastError = Open();
    if (m_lastError != 0) {
        Close();
        return m_lastError;
    }
    for (int i = 0; ReadPageInfo(i) == 0; ++i) {
    }
    Close();
    m_allPagesKnown = 1;
    return 0;
}

std::int32_t Image::SetCurrentPage(int page) {
    Close();
    if (page < 0) return kImageErrNoPage;
    if (page >= static_cast<int>(m_pages.size())) {
        const std::int32_t opened = Open();
        const std::int32_t r = opened == 0 ? ReadPageInfo(page) : opened;
        Close();
        if (r != 0) return kImageErrNoPage;
    }
    m_currentPage = page;
    return 0;
}

void Image::EnsureInfo() {
    if (m_infoKnown || m_decoderHandle) return;
    m_lastError = Open();
    Close();
    m_infoKnown = 1;
}

std::int32_t Image::GetPageCount() {
    EnsureInfo();
    return m_info.pageCount;
}

IImage::Page* Image::PageAt(int page) {
    const int index = PageIndex(page);
    if (index < 0 || index >= static_cast<int>(m_pages.size())) return nullptr;
    return m_pages[static_cast<std::size_t>(index)].get();
}

void Image::FreePageBitmaps(int page) {
    if (page < -1) return;
    IImage::Page* p = PageAt(page);
    if (!p) return;
    p->dib.Reset();
    p->palette = nullptr;  // no palette or metafile objects exist in this build
    p->metafile = nullptr;
    p->deepDIB.Reset();
    p->flags &= ~(kPageDecoded | kPageOwnsMetafile | kPageOwnsPalette | kPageResultA | kPageResultB | kPageResultC);
}

void Image::Reset(int forgetPages) {
    Close();
    for (std::size_t i = 0; i < m_pages.size(); ++i) FreePageBitmaps(static_cast<int>(i));
    if (forgetPages) {
        m_pages.clear();
        m_info.formatId = kFormatUnknown;
        m_info.width = m_info.height = m_info.bitsPerSample = m_info.samplesPerPixel = m_info.pageCount = 0;
        m_infoKnown = 0;
        m_decoder = nullptr;
    }
}

IImage::Page* Image::GetPageRecord(int page) { return PageAt(page); }

CDIBPtr Image::GetDecodedDIB(int page) {
    IImage::Page* p = PageAt(page);
    return p ? p->dib : CDIBPtr();
}

CDIBPtr Image::GetDeepDIB(int page) {
    IImage::Page* p = PageAt(page);
    return p ? p->deepDIB : CDIBPtr();
}

CDIBPtr Image::GetPageDIB(int page) {
    IImage::Page* p = PageAt(page);
    if (!p) return {};
    return p->deepDIB.IsEmpty() ? p->dib : p->deepDIB;
}

void* Image::GetPagePalette(int page) {
    IImage::Page* p = PageAt(page);
    return p ? p->palette : nullptr;
}

void* Image::GetPageMetafile(int page) {
    IImage::Page* p = PageAt(page);
    return p ? p->metafile : nullptr;
}

void* Image::TakePagePalette(int page) {
    IImage::Page* p = PageAt(page);
    if (!p || !(p->flags & kPageOwnsPalette)) return nullptr;
    p->flags &= ~kPageOwnsPalette;
    return p->palette;
}

void* Image::TakePageMetafile(int page) {
    IImage::Page* p = PageAt(page);
    if (!p || !(p->flags & kPageOwnsMetafile)) return nullptr;
    p->flags &= ~kPageOwnsMetafile;
    return p->metafile;
}

bool Image::PageHasFlag(int page, std::uint32_t flag) {
    IImage::Page* p = PageAt(page);
    return p && (p->flags & flag);
}

int Image::GetWidth(int page) {
    EnsureInfo();
    IImage::Page* p = PageAt(page);
    return p ? (p->width ? p->width : p->info.width) : 0;
}

int Image::GetHeight(int page) {
    EnsureInfo();
    IImage::Page* p = PageAt(page);
    return p ? (p->height ? p->height : p->info.height) : 0;
}

int Image::GetOriginalWidth(int page) {
    EnsureInfo();
    IImage::Page* p = PageAt(page);
    return p ? p->info.width : 0;
}

int Image::GetOriginalHeight(int page) {
    EnsureInfo();
    IImage::Page* p = PageAt(page);
    return p ? p->info.height : 0;
}

int Image::GetBitsPerPixel(int page) {
    EnsureInfo();
    IImage::Page* p = PageAt(page);
    return p ? p->info.bitsPerSample * p->info.samplesPerPixel : 0;
}

int Image::GetPageBitCount(int page) {
    EnsureInfo();
    IImage::Page* p = PageAt(page);
    return p ? p->bitsPerPixel : 0;
}

bool Image::IsHighBitDepth(int page) {
    EnsureInfo();
    IImage::Page* p = PageAt(page);
    return p && p->info.bitsPerSample > 8;
}

bool Image::IsGreyScalePage(int page) {
    EnsureInfo();
    return PageHasFlag(page, kPageGreyScale);
}

bool Image::GetPageResultBitA(int page) {
    return PageHasFlag(page, kPageResultA);
}

bool Image::GetPageResultBitB(int page) {
    return PageHasFlag(page, kPageResultB);
}

bool Image::GetPageResultBitC(int page) {
    return PageHasFlag(page, kPageResultC);
}

bool Image::IsPageAutoRotated(int page) {
    EnsureInfo();
    IImage::Page* p = PageAt(page);
    return p && p->autoRotated;
}

bool Image::IsPageReady(int page) {
    IImage::Page* p = PageAt(page);
    if (!p) return false;
    return PageIndex(page) != m_currentPage || (p->flags & kPageDecoded);
}

bool Image::IsFullSizeDecoded(int page) {
    EnsureInfo();
    IImage::Page* p = PageAt(page);
    if (!p) return false;
    const int w = p->width ? p->width : p->info.width;
    const int h = p->height ? p->height : p->info.height;
    if (w != p->info.width || h != p->info.height) return false;
    return PageIndex(page) != m_currentPage || (p->flags & kPageDecoded);
}

std::uint32_t Image::GetInfoFlags() {
    EnsureInfo();
    return m_info.flags;
}
bool Image::IsMultiPage() { return GetInfoFlags() & apl::kImageMultiPage; }
bool Image::IsAnimated() { return GetInfoFlags() & apl::kImageAnimated; }
bool Image::HasMosaicPages() { return GetInfoFlags() & apl::kImageMosaic; }

std::uint32_t Image::GetPageInfoFlags(int page) {
    EnsureInfo();
    IImage::Page* p = PageAt(page);
    return p ? p->info.flags : 0;
}

int Image::GetFrameDelay(int page) {
    EnsureInfo();
    IImage::Page* p = PageAt(page);
    return p ? p->info.frameDelay : 0;
}

std::uint32_t Image::GetFormatId() {
    if (m_info.formatId != kFormatUnknown) return m_info.formatId;
    if (m_source && m_source->IdentifyByName()) {
        std::int32_t notAFile = 0;
        const char16_t* name = m_source->GetName(&notAFile);
        m_info.formatId = PlugInManager().GetFormatIdFromPath(name ? plugtext::ToNarrow(name) : std::string());
    } else if (!m_decoderHandle) {
        m_lastError = Open();
        Close();
        m_infoKnown = 1;
    }
    return m_info.formatId;
}

bool Image::IsQELCFile() { return GetFormatId() == apl::FourCC("QELC"); }

bool Image::IsLayeredOrAlphaFormat() {
    const std::uint32_t id = GetFormatId();
    return id == apl::FourCC("QELC") || id == apl::FourCC("TIFF") || id == apl::FourCC("PNG");
}

bool Image::IsRawFile() {
    if (!m_decoder) EnsureInfo();
    return m_decoder && m_decoder->GetPlugInName().find(u"RAW Plug-in") != std::u16string::npos;
}

bool Image::SupportsProgressiveDecode() {
    return m_info.formatId != apl::FourCC("GIF") && m_decoder && m_decoder->CanDecodeProgressive();
}

bool Image::IsReadable() {
    if (m_decoderHandle) return true;
    m_lastError = Open();
    Close();
    m_infoKnown = 1;
    return m_lastError == 0;
}

// ---- decoding ------------------------------------------------------------------------------

void Image::FillRequest(PageDecodeRequest& request, const DecodeOptions& o, int page, bool progressive) {
    IImage::Page* p = PageAt(page);
    int w = p ? p->info.width : 0, h = p ? p->info.height : 0;
    sys::SIZE target = FitSizeInBox(o.targetWidth, o.targetHeight, w, h);
    if (o.areaLimit != 0 && p && (p->flags & kPageScalable) && w > 0 && h > 0) {
        const double s = std::sqrt(static_cast<double>(o.areaLimit) / (static_cast<double>(w) * h));
        target = sys::SIZE{static_cast<int>(w * s), static_cast<int>(h * s)};
    }
    request = PageDecodeRequest{};
    request.page = page;
    request.targetWidth = target.cx;
    request.targetHeight = target.cy;
    request.bitsPerPixel = o.bitsPerPixel;
    request.paletteMode = o.paletteMode;
    request.gamma = o.gamma;
    request.kind = o.kind;
    request.progress = o.progress;
    request.progressData = o.progressData;
    request.rawDefaults = o.rawDefaults;
    request.decoderFlag8 = o.decoderFlag8;
    request.isRaw = o.isRaw;
    request.rawDecoder = IsRawFile() ? 1 : 0;
    std::uint32_t flags = 0;
    if (o.topDown) flags |= kPageRequestTopDown;
    if (o.forcePalette && o.bitsPerPixel == 8) flags |= kPageRequestForcePalette;
    if (o.highQuality) flags |= kPageRequestHighQuality;
    if (o.supersampleVector) flags |= kPageRequestSupersampleVector;
    if (!progressive) {
        if (o.rasterizeVector) flags |= kPageRequestRasterizeVector;
        if (o.alphaFlag) flags |= kPageRequestAlpha;
        request.kind2 = o.kind2;
        request.keepDeep = o.keepDeep;
    } else {
        request.imageWidth = m_info.width;
        request.imageHeight = m_info.height;
    }
    request.flags = flags;
    if (!o.rawDefaults && !m_developSettings.empty()) request.developSettings = m_developSettings;
}

void Image::TakeResults(IImage::Page* page, bool owned) {
    (void)owned;
    if (!m_job) return;
    if (m_job->HasDeep()) {
        page->deepDIB = m_job->m_deepDib;
    } else {
        page->dib = m_job->m_dib;
    }
    const CDIBPtr shown = !page->dib.IsEmpty() ? page->dib : page->deepDIB;
    if (!shown.IsEmpty()) {
        page->width = shown->GetWidth();
        page->height = shown->GetHeight();
        page->bitsPerPixel = shown->GetBitCount();
    }
}

int Image::Decode(const DecodeOptions& options) {
    if (m_job) return 0;
    int first = m_currentPage, last = m_currentPage;
    if (options.allPages) {
        first = 0;
        last = static_cast<int>(m_pages.size()) - 1;
    }
    for (int i = first; i <= last; ++i) FreePageBitmaps(i);
    m_decodeTime = 0;
    const std::uint32_t start = Ticks();
    m_lastError = Open();
    if (m_lastError < 0) {
        Close();
        return 0;
    }
    m_job = std::make_unique<PageDecoder>(m_decoder, m_decoderHandle);
    m_decodeKind = options.kind;
    if (ReadPageInfo(first) != 0) {
        if (!options.allPages) {
            m_lastError = kImageErrNoPage;
            Close();
            return 0;
        }
        m_lastError = kImageErrNoPage;
    } else {
        for (int i = first;; ++i) {
            IImage::Page* page = PageAt(i);
            PageDecodeRequest request;
            FillRequest(request, options, i, false);
            m_lastError = m_job->DecodePage(request, options.targetWidth, options.targetHeight);
            page->flags |= kPageDecoded;
            if (m_job->m_resultFlags & apl::kResultBitA) page->flags |= kPageResultA;
            if (m_job->m_resultFlags & apl::kResultBitB) page->flags |= kPageResultB;
            if (m_job->m_resultFlags & apl::kResultRotated) page->flags |= kPageResultC;
            if (options.rawDefaults) {
                m_rawInfoValid = 1;
                m_cameraProfileName = request.cameraProfileName;
                std::memcpy(m_rawFactors, request.rawFactors, sizeof m_rawFactors);
                m_rawFactorsValid = 1;
            } else {
                m_rawInfoValid = 0;
            }
            page->autoRotated = m_job->IsAutoRotated() ? 1 : 0;
            TakeResults(page, true);
            if (page->width == 0) {
                page->width = request.targetWidth;
                page->height = request.targetHeight;
                page->bitsPerPixel = 24;
            }
            m_job->ClearResults();
            if (m_lastError < 0 || !options.allPages ||
                !(m_info.flags & (apl::kImageMultiPage | apl::kImageAnimated)))
                break;
            if (ReadPageInfo(i + 1) != 0) {
                m_lastError = kImageErrNoPage;
                break;
            }
        }
    }
    Close();
    if (options.allPages && m_lastError == kImageErrNoPage) m_lastError = 0;
    m_decodeTime = Ticks() - start;
    return m_lastError == 0 ? 1 : 0;
}

int Image::StartPageDecode() {
    const std::int32_t r = ReadPageInfo(m_currentPage);
    if (r != 0) {
        if (m_currentPage == 0) m_lastError = r;
        return 0;
    }
    IImage::Page* page = PageAt(m_currentPage);
    PageDecodeRequest request;
    FillRequest(request, *m_progressiveOptions, m_currentPage, true);
    m_lastError = m_job->StartDecode(request, m_progressiveOptions->targetWidth, m_progressiveOptions->targetHeight);
    if (m_progressiveOptions->rawDefaults) {
        m_cameraProfileName = request.cameraProfileName;
        std::memcpy(m_rawFactors, request.rawFactors, sizeof m_rawFactors);
        m_rawFactorsValid = 1;
    }
    if (m_lastError != 0) {
        EndDecode(1);
        return 0;
    }
    page->dib = m_job->m_dib;
    page->flags &= ~(kPageDecoded | kPageOwnsMetafile | kPageOwnsPalette);
    if (m_job->m_startFlags & apl::kDecodeBitA) page->flags |= kPageResultA;
    if (m_job->m_startFlags & apl::kDecodeBitB) page->flags |= kPageResultB;
    if (m_job->m_startFlags & apl::kDecodeBitC) page->flags |= kPageResultC;
    if (!page->dib.IsEmpty()) {
        page->width = page->dib->GetWidth();
        page->height = page->dib->GetHeight();
        page->bitsPerPixel = page->dib->GetBitCount();
    } else {
        page->width = request.targetWidth;
        page->height = request.targetHeight;
        page->bitsPerPixel = 24;
    }
    return 1;
}

int Image::StartDecode(const DecodeOptions& options) {
    m_progressiveOptions = std::make_unique<DecodeOptions>(options);
    m_decodeKind = options.kind;
    if (m_job) return 0;
    int first = m_currentPage, last = m_currentPage;
    if (options.allPages) {
        first = 0;
        last = static_cast<int>(m_pages.size()) - 1;
    }
    for (int i = first; i <= last; ++i) FreePageBitmaps(i);
    m_lastError = 0;
    m_decodeTime = Ticks();
    const std::int32_t r = Open();
    if (r < 0) {
        m_lastError = r;
        Close();
        m_decodeTime = 0;
        return 0;
    }
    m_job = std::make_unique<PageDecoder>(m_decoder, m_decoderHandle);
    return StartPageDecode();
}

int Image::DecodeStep(std::int32_t rows, std::int32_t* outCount, sys::RECT* rect) {
    if (!m_job) {
        m_lastError = kImageErrState;
        return 0;
    }
    m_lastError = m_job->Step(rows, outCount, rect);
    if (m_job->GetProgress(true) < 10000) return m_lastError == 0 ? 1 : 0;
    IImage::Page* page = PageAt(m_currentPage);
    if (page) {
        page->dib = m_job->m_dib;
        page->flags |= kPageDecoded;
        page->autoRotated = m_job->IsAutoRotated() ? 1 : 0;
    }
    if (!m_progressiveOptions || !m_progressiveOptions->allPages) return 1;
    ++m_currentPage;
    if (!StartPageDecode()) {
        --m_currentPage;
        if (m_currentPage + 1 < static_cast<int>(m_pages.size()))
            m_pages.erase(m_pages.begin() + m_currentPage + 1);
        m_info.pageCount = static_cast<std::int32_t>(m_pages.size());
        if (m_job) EndDecode(0);
        m_lastError = 0;
    }
    return 1;
}

int Image::EndDecode(int clearIfIncomplete) {
    if (!m_job) return kImageErrState;
    IImage::Page* page = PageAt(m_currentPage);
    const bool finished = m_job->GetProgress(true) >= 10000;
    if (page) {
        if (!m_job->m_dib.IsEmpty()) page->dib = m_job->m_dib;
        if (!finished && clearIfIncomplete == 1)
            page->flags &= ~kPageDecoded;
        else
            page->flags |= kPageDecoded;
        page->autoRotated = m_job->IsAutoRotated() ? 1 : 0;
    }
    if (m_decodeTime) m_decodeTime = Ticks() - m_decodeTime;
    {
        std::lock_guard<std::recursive_mutex> lk(m_lock);
        m_job.reset();
    }
    const std::uint32_t time = m_decodeTime;
    Close();
    m_decodeTime = time;
    return 1;
}

bool Image::IsDecodeComplete() {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    if (m_progressiveOptions && m_job) {
        bool complete = m_job->GetProgress(true) >= 10000;
        if (m_progressiveOptions->allPages) complete = complete && m_currentPage == static_cast<int>(m_pages.size()) - 1;
        return complete;
    }
    return PageHasFlag(m_currentPage, kPageDecoded);
}

int Image::GetDecodeProgress() {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    if (m_job) return m_job->GetProgress(true);
    return PageHasFlag(m_currentPage, kPageDecoded) ? 10000 : 0;
}

sys::RECT Image::GetDecodedRect() {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    if (m_job) return m_job->GetDecodedRect();
    IImage::Page* p = PageAt(m_currentPage);
    if (p) return sys::RECT{0, 0, p->width, p->height};
    return sys::RECT{0, 0, 0, 0};
}

int Image::EnsureDisplayDIB(int page) {
    IImage::Page* p = PageAt(page);
    if (!p || !p->dib.IsEmpty() || p->deepDIB.IsEmpty()) return 0;
    CDIBPtr shown;
    if (p->deepDIB->GetPixelFormat() == kDIB_Gray16)
        shown = ConvertGray16To24(p->deepDIB);
    else if (p->deepDIB->GetPixelFormat() == kDIB_RGBA64)
        shown = Convert64To24(p->deepDIB);
    if (shown.IsEmpty()) return 0;
    p->dib = shown;
    return 1;
}
