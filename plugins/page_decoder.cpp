#include "plugins/page_decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "plugins/id_plug_in.h"

namespace {

struct ProgressBridge {
    ProgressProc proc;
    void* data;
};

extern "C" int ForwardProgress(void* context, std::int32_t done, std::int32_t total) {
    auto* bridge = static_cast<ProgressBridge*>(context);
    return bridge->proc(bridge->data, static_cast<unsigned>(done < 0 ? 0 : done),
                        static_cast<unsigned>(total < 0 ? 0 : total));
}

apl::DecodeRequest PluginRequest(const PageDecodeRequest& r, bool oneCall, ProgressBridge* bridge) {
    apl::DecodeRequest p{};
    if (oneCall && r.keepDeep) p.flags |= apl::kRequestKeepSize;
    if (r.flags & kPageRequestAlpha) p.flags |= apl::kRequestAlpha;
    if (oneCall && r.decoderFlag8) p.flags |= apl::kRequestOption;
    p.page = r.page;
    if (r.developWidth > 0 && r.developHeight > 0) {
        p.width = r.developWidth;
        p.height = r.developHeight;
    } else {
        p.width = r.targetWidth;
        p.height = r.targetHeight;
    }
    p.fitMode = 1;
    if (r.progress) {
        bridge->proc = r.progress;
        bridge->data = r.progressData;
        p.progress = &ForwardProgress;
        p.progressContext = bridge;
    }
    p.developSettings = r.developSettings.empty() ? nullptr : r.developSettings.c_str();
    return p;
}

}  // namespace

CDIBPtr ShrinkDIBToFit(const CDIBPtr& source, int width, int height) {
    if (source.IsEmpty() || width <= 0 || height <= 0) return source;
    const int sw = source->GetWidth(), sh = source->GetHeight();
    const int bpp = source->GetBitCount();
    if ((sw <= width && sh <= height) || (bpp != 8 && bpp != 24 && bpp != 32)) return source;
    width = std::min(width, sw);
    height = std::min(height, sh);
    auto factory = GetDIBFactory();
    if (!factory) return {};
    CDIBPtr out = factory->GetDIB(width, height, bpp, source->GetPaletteSize(), source->GetPalette(), nullptr,
                                  false, source->GetFlags());
    if (out.IsEmpty()) return {};
    const int channels = bpp / 8;
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(width) * channels);
    for (int y = 0; y < height; ++y) {
        const int y0 = static_cast<int>(static_cast<long long>(y) * sh / height);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * sh / height));
        std::fill(sums.begin(), sums.end(), 0u);
        std::vector<std::uint32_t> counts(static_cast<std::size_t>(width), 0u);
        for (int sy = y0; sy < y1; ++sy) {
            const std::uint8_t* row = source->GetScanLine(sy);
            for (int x = 0; x < width; ++x) {
                const int x0 = static_cast<int>(static_cast<long long>(x) * sw / width);
                const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * sw / width));
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < channels; ++c) sums[static_cast<std::size_t>(x) * channels + c] += row[sx * channels + c];
                counts[static_cast<std::size_t>(x)] += static_cast<std::uint32_t>(x1 - x0);
            }
        }
        std::uint8_t* dst = out->GetScanLine(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const std::uint32_t n = counts[static_cast<std::size_t>(x)];
                dst[x * channels + c] = static_cast<std::uint8_t>((sums[static_cast<std::size_t>(x) * channels + c] + n / 2) / n);
            }
    }
    return out;
}

PageDecoder::PageDecoder(ID_PlugIn* decoder, apl::ImageHandle handle) : m_decoder(decoder), m_handle(handle) {}

PageDecoder::~PageDecoder() {
    if (m_progressive && !m_finished) m_decoder->PageDecodeStop(m_handle);
}

void PageDecoder::ClearResults() {
    m_dib.Reset();
    m_deepDib.Reset();
}

std::int32_t PageDecoder::TakeDIB(sys::HGLOBAL block, const PageDecodeRequest& request) {
    auto factory = GetDIBFactory();
    if (!factory) {
        apl::FreeBlock(block);
        return -10;
    }
    CDIBPtr dib = factory->GetDIBFromHGLOBAL(block, false);
    if (dib.IsEmpty()) {
        apl::FreeBlock(block);  // refused: the block was neither adopted nor freed
        return -1;
    }
    const DIBPixelFormat format = dib->GetPixelFormat();
    if (format == kDIB_RGBA64 || format == kDIB_Gray16) {
        if (format == kDIB_RGBA64 && !request.keepDeep) {
            CDIBPtr reduced = Convert64To24(dib);
            if (reduced.IsEmpty()) return -10;
            m_dib = ShrinkDIBToFit(reduced, request.targetWidth, request.targetHeight);
            return 0;
        }
        m_deepDib = dib;
        return 0;
    }
    m_dib = request.keepDeep ? dib : ShrinkDIBToFit(dib, request.targetWidth, request.targetHeight);
    return m_dib.IsEmpty() ? -10 : 0;
}

std::int32_t PageDecoder::DecodePage(PageDecodeRequest& request, int, int) {
    ClearResults();
    m_resultFlags = 0;
    ProgressBridge bridge{};
    const apl::DecodeRequest p = PluginRequest(request, true, &bridge);
    apl::DecodeResult result{};
    const std::int32_t r = m_decoder->PageDecode(m_handle, &p, &result);
    if (r != 0) {
        apl::FreeBlock(result.dib);
        return r;
    }
    if (!result.dib) return -1;
    m_resultFlags = result.flags & (apl::kResultBitA | apl::kResultBitB | apl::kResultRotated);
    m_progress = 10000;
    m_finished = true;
    return TakeDIB(result.dib, request);
}

std::int32_t PageDecoder::StartDecode(PageDecodeRequest& request, int, int) {
    ClearResults();
    m_startFlags = 0;
    m_rowsDone = 0;
    m_progress = 0;
    m_finished = false;
    ProgressBridge bridge{};
    const apl::DecodeRequest p = PluginRequest(request, false, &bridge);
    std::memset(&m_info, 0, sizeof m_info);
    const std::int32_t r = m_decoder->PageDecodeStart(m_handle, &p, &m_info);
    if (r != 0) return r;
    m_progressive = true;
    const int bpp = m_info.bitsPerPixel;
    if (m_info.width <= 0 || m_info.height <= 0 || (bpp != 8 && bpp != 24 && bpp != 32) ||
        m_info.paletteCount < 0 || m_info.paletteCount > 256)
        return -2;
    if (!(m_info.flags & (apl::kDecodeRowsTopDown | apl::kDecodeRowsBottomUp))) return -2;
    auto factory = GetDIBFactory();
    if (!factory) return -10;
    if (bpp == 8 && m_info.paletteCount > 0)
        m_dib = factory->GetDIB(m_info.width, m_info.height, 8, m_info.paletteCount, m_info.palette);
    else
        m_dib = factory->GetDIB(m_info.width, m_info.height, bpp);
    if (m_dib.IsEmpty()) return -10;
    for (int y = 0; y < m_info.height; ++y)
        std::memset(m_dib->GetScanLine(y), 0xFF, static_cast<std::size_t>(m_dib->GetStride()));
    m_startFlags = m_info.flags & (apl::kDecodeBitA | apl::kDecodeBitB | apl::kDecodeBitC);
    return 0;
}

std::int32_t PageDecoder::Step(int rows, std::int32_t* outCount, sys::RECT* rect) {
    if (outCount) *outCount = 0;
    if (!m_progressive || m_dib.IsEmpty()) return -2;
    if (m_finished) return 0;
    const int height = m_info.height;
    const std::size_t rowBytes = static_cast<std::size_t>(m_info.width) * (m_info.bitsPerPixel / 8);
    const int firstRow = m_rowsDone;
    while (!m_finished && m_rowsDone - firstRow < std::max(rows, 1)) {
        apl::DecodeStep step{};
        step.rowsDone = m_rowsDone;
        const std::int32_t r = m_decoder->PageDecodeStep(m_handle, &step);
        if (r != 0) return r;
        const int top = step.rect.top, bottom = step.rect.bottom;
        if (top < 0 || bottom > height || bottom < top || (bottom > top && !step.rows) ||
            (bottom > top && step.stride < static_cast<std::int32_t>(rowBytes)))
            return -2;
        for (int y = top; y < bottom; ++y) {
            const int memoryRow = (m_info.flags & apl::kDecodeRowsTopDown) ? height - 1 - y : y;
            std::memcpy(m_dib->GetScanLine(memoryRow), step.rows + static_cast<std::size_t>(y - top) * step.stride,
                        rowBytes);
        }
        m_rowsDone = std::max(m_rowsDone, bottom);
        if (step.flags & apl::kStepLast) m_finished = true;
        if (bottom == top && !(step.flags & apl::kStepLast)) return -2;  // no progress
    }
    m_progress = m_finished ? 10000 : static_cast<int>(static_cast<long long>(m_rowsDone) * 10000 / height);
    if (outCount) *outCount = m_rowsDone - firstRow;
    if (rect) *rect = sys::RECT{0, firstRow, m_info.width, m_rowsDone};
    return 0;
}

int PageDecoder::GetProgress(bool) const { return m_progress; }

sys::RECT PageDecoder::GetDecodedRect() const {
    if (m_dib.IsEmpty()) return sys::RECT{0, 0, 0, 0};
    if (m_finished) return sys::RECT{0, 0, m_dib->GetWidth(), m_dib->GetHeight()};
    return sys::RECT{0, 0, m_info.width, m_rowsDone};
}

bool PageDecoder::IsAutoRotated() { return m_decoder->IsAutoRotated(m_handle) == 0; }
