#include "common/pimage/filters/histogram/histograms.h"

#include <algorithm>
#include <cstring>

namespace {

// Colour of palette entry `index` as (red, green, blue).
inline void PaletteColour(const RGBQUAD* pal, int palSize, int index, unsigned& r, unsigned& g, unsigned& b) {
    if (!pal || index >= palSize) {
        r = g = b = static_cast<unsigned>(index);
        return;
    }
    r = pal[index].rgbRed;
    g = pal[index].rgbGreen;
    b = pal[index].rgbBlue;
}

}  // namespace

int CountDIBHistograms(const CDIBPtr& image, std::uint32_t* red, std::uint32_t* green, std::uint32_t* blue,
                       std::uint32_t* luminance, ProgressProc progress, void* userData) {
    if (image.IsEmpty()) return 0;
    const int bpp = image->GetBitCount();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32 && bpp != 64) return 0;
    if (bpp == 8 && image->GetPixelFormat() == kDIB_Gray16) return 0;
    const std::size_t bins = bpp == 64 ? 65536 : 256;
    for (std::uint32_t* a : {red, green, blue, luminance})
        if (a) std::memset(a, 0, bins * sizeof(std::uint32_t));
    const int w = image->GetWidth(), h = image->GetHeight();
    const RGBQUAD* pal = image->GetPalette();
    const int palSize = image->GetPaletteSize();
    auto add = [&](unsigned r, unsigned g, unsigned b, bool deep) {
        if (red) ++red[r];
        if (green) ++green[g];
        if (blue) ++blue[b];
        if (luminance) ++luminance[deep ? (299 * r + 587 * g + 114 * b) / 1000 : (306 * r + 601 * g + 117 * b) >> 10];
    };
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = image->GetScanLine(y);
        if (!row) return 0;
        for (int x = 0; x < w; ++x) {
            unsigned r, g, b;
            switch (bpp) {
                case 1:
                case 4: {
                    const int per = 8 / bpp, mask = (1 << bpp) - 1;
                    const int index = (row[x / per] >> ((per - 1 - x % per) * bpp)) & mask;
                    PaletteColour(pal, palSize, index, r, g, b);
                    add(r, g, b, false);
                    break;
                }
                case 8:
                    PaletteColour(pal, palSize, row[x], r, g, b);
                    add(r, g, b, false);
                    break;
                case 24:
                case 32: {
                    const std::uint8_t* p = row + static_cast<std::size_t>(x) * (bpp / 8);
                    add(p[2], p[1], p[0], false);
                    break;
                }
                default: {
                    const auto* p = reinterpret_cast<const std::uint16_t*>(row) + static_cast<std::size_t>(x) * 4;
                    add(p[0], p[1], p[2], true);
                    break;
                }
            }
        }
        if (progress && !progress(userData, static_cast<unsigned>(y + 1), static_cast<unsigned>(h))) return 0;
    }
    return 1;
}

int CountGrayDIBHistogram(const CDIBPtr& image, std::uint32_t* counts, ProgressProc progress, void* userData) {
    if (image.IsEmpty() || !counts) return 0;
    if (image->GetBitCount() == 24) return CountDIBHistograms(image, nullptr, nullptr, nullptr, counts, progress, userData);
    if (image->GetPixelFormat() != kDIB_Gray8) return 0;
    std::memset(counts, 0, 256 * sizeof(std::uint32_t));
    const int w = image->GetWidth(), h = image->GetHeight();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = image->GetScanLine(y);
        for (int x = 0; x < w; ++x) ++counts[row[x]];
        if (progress && !progress(userData, static_cast<unsigned>(y + 1), static_cast<unsigned>(h))) return 0;
    }
    return 1;
}

int CountGray16Histogram(const BITMAPINFOHEADER* header, const std::uint8_t* bits, std::uint32_t* counts,
                         ProgressProc progress, void* userData) {
    if (!header || !bits || !counts || header->biBitCount != 16) return 0;
    std::memset(counts, 0, 256 * sizeof(std::uint32_t));
    const int w = std::abs(header->biWidth), h = std::abs(header->biHeight);
    const std::size_t stride = static_cast<std::size_t>(DIBPackedStride(w, 16));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(bits + stride * y);
        for (int x = 0; x < w; ++x) ++counts[row[x] >> 8];
        if (progress && !progress(userData, static_cast<unsigned>(y + 1), static_cast<unsigned>(h))) return 0;
    }
    return 1;
}

// ---- CChannelHistograms ---------------------------------------------------------

CChannelHistograms::CChannelHistograms(int bins) {
    m_bins = 0;
    Reset(bins);
}

void CChannelHistograms::Reset(int bins) {
    if (bins != m_bins || m_red.size() != static_cast<std::size_t>(bins)) {
        m_bins = bins;
        for (auto* a : {&m_red, &m_green, &m_blue, &m_lum}) a->assign(static_cast<std::size_t>(bins), 0);
    } else {
        for (auto* a : {&m_red, &m_green, &m_blue, &m_lum}) std::fill(a->begin(), a->end(), 0u);
    }
    std::fill(std::begin(m_max), std::end(m_max), 0);
    m_valid = 1;
}

void CChannelHistograms::SetValid(int flag) {
    if (!flag) Reset(256);
    m_valid = flag;
}

void CChannelHistograms::UpdateMaxima() {
    const std::vector<std::uint32_t>* arrays[4] = {&m_red, &m_green, &m_blue, &m_lum};
    for (int i = 0; i < 4; ++i) {
        std::uint32_t m = 0;
        for (std::uint32_t v : *arrays[i]) m = std::max(m, v);
        m_max[i] = static_cast<int>(m);
    }
}

void CChannelHistograms::FoldTo256() {
    if (m_bins != 65536) return;
    for (auto* a : {&m_red, &m_green, &m_blue, &m_lum}) {
        std::vector<std::uint32_t> folded(256, 0);
        for (std::size_t i = 0; i < a->size(); ++i) folded[i >> 8] += (*a)[i];
        *a = std::move(folded);
    }
    m_bins = 256;
}

bool CChannelHistograms::Equals(const CChannelHistograms& o) const {
    return m_bins == o.m_bins && m_valid == o.m_valid && m_red == o.m_red && m_green == o.m_green &&
           m_blue == o.m_blue && m_lum == o.m_lum;
}

void CChannelHistograms::CopyFrom(const CChannelHistograms& o) {
    m_bins = o.m_bins;
    m_red = o.m_red;
    m_green = o.m_green;
    m_blue = o.m_blue;
    m_lum = o.m_lum;
    std::copy(std::begin(o.m_max), std::end(o.m_max), std::begin(m_max));
    m_valid = o.m_valid;
}

const std::vector<std::uint32_t>& CChannelHistograms::Array(int channel) const {
    switch (channel) {
        case 0: return m_red;
        case 1: return m_blue;
        case 2: return m_green;
        default: return m_lum;
    }
}

// ---- CHistogramSet ----------------------------------------------------------------

CHistogramSet::CHistogramSet() = default;

void CHistogramSet::CopyFrom(const CHistogramSet& o) {
    m_pixels = o.m_pixels;
    m_bins = o.m_bins;
    m_current = o.m_current;
    m_grey = o.m_grey;
    for (int i = 0; i < 3; ++i) m_slots[i].CopyFrom(o.m_slots[i]);
}

bool CHistogramSet::Equals(const CHistogramSet& o) const {
    if (m_pixels != o.m_pixels || m_bins != o.m_bins || m_grey != o.m_grey) return false;
    for (int i = 0; i < 3; ++i)
        if (!m_slots[i].Equals(o.m_slots[i])) return false;
    return true;
}

void CHistogramSet::SetCurrentSlot(int slot) {
    if (slot >= 0 && slot <= 2) m_current = slot;
}

CChannelHistograms* CHistogramSet::SlotOrNull(int slot) {
    if (slot == -1) return &m_slots[m_current];
    if (slot >= 0 && slot <= 2) return &m_slots[slot];
    return nullptr;
}

CChannelHistograms& CHistogramSet::GetSlot(int slot) {
    CChannelHistograms* s = SlotOrNull(slot);
    return s ? *s : m_slots[0];
}

void CHistogramSet::SetSlotValid(int slot, int flag) {
    if (CChannelHistograms* s = SlotOrNull(slot)) s->SetValid(flag);
}

bool CHistogramSet::IsCurrentValid() const { return Current().IsValid() != 0; }

std::uint32_t* CHistogramSet::GetRed() { return m_slots[m_current].Red(); }
std::uint32_t* CHistogramSet::GetGreen() { return m_slots[m_current].Green(); }
std::uint32_t* CHistogramSet::GetBlue() { return m_slots[m_current].Blue(); }
std::uint32_t* CHistogramSet::GetLuminance() { return m_slots[m_current].Luminance(); }

int CHistogramSet::GetMaxCount(bool red, bool green, bool blue, bool luminance) const {
    int m = 0;
    const bool sel[4] = {red, green, blue, luminance};
    for (int i = 0; i < 4; ++i)
        if (sel[i]) m = std::max(m, Current().Max(i));
    return m;
}

int CHistogramSet::Compute(const CDIBPtr& image) {
    if (!ComputeSlot(image, 0)) {
        for (auto& s : m_slots) s.SetValid(0);
        return 0;
    }
    m_current = 0;
    return 1;
}

int CHistogramSet::ComputeSlot(const CDIBPtr& image, int slot) {
    CChannelHistograms* s = SlotOrNull(slot);
    if (!s) return 0;
    if (image.IsEmpty() || !image->GetInfo() || (!image->GetBits() && !image->IsStriped())) {
        s->SetValid(0);
        return 0;
    }
    m_pixels = image->GetWidth() * image->GetHeight();
    const DIBPixelFormat format = image->GetPixelFormat();
    const int bpp = image->GetBitCount();
    int ok = 0;
    if (format == kDIB_Gray8) {
        s->Reset(256);
        ok = CountGrayDIBHistogram(image, s->Luminance());
    } else if (format == kDIB_Gray16) {
        s->Reset(256);
        ok = 1;
        std::uint32_t* lum = s->Luminance();
        for (int y = 0; y < image->GetHeight() && ok; ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(image->GetScanLine(y));
            if (!row) ok = 0;
            for (int x = 0; ok && x < image->GetWidth(); ++x) ++lum[row[x] >> 8];
        }
    } else if (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32) {
        s->Reset(256);
        ok = CountDIBHistograms(image, s->Red(), s->Green(), s->Blue(), s->Luminance());
    } else if (bpp == 64) {
        s->Reset(65536);
        ok = CountDIBHistograms(image, s->Red(), s->Green(), s->Blue(), s->Luminance());
        s->FoldTo256();
    }
    if (!ok) {
        SetSlotValid(slot, 0);
        return 0;
    }
    s->SetValid(1);
    s->UpdateMaxima();
    m_grey = (s->Max(0) == 0 && s->Max(1) == 0) ? 1 : 0;
    return 1;
}

int CHistogramSet::SetFromArrays(const std::uint32_t* red, const std::uint32_t* green, const std::uint32_t* blue,
                                 const std::uint32_t* luminance, int bins, int pixelCount, int slot) {
    CChannelHistograms* s = SlotOrNull(slot);
    if (!s) return 0;
    m_pixels = pixelCount;
    m_bins = bins;
    if ((bins != 256 && bins != 65536) || !red || !green || !blue || !luminance) {
        m_bins = 256;
        s->SetValid(0);
        return 0;
    }
    s->Reset(bins);
    const std::size_t bytes = static_cast<std::size_t>(bins) * sizeof(std::uint32_t);
    std::memcpy(s->Red(), red, bytes);
    std::memcpy(s->Green(), green, bytes);
    std::memcpy(s->Blue(), blue, bytes);
    std::memcpy(s->Luminance(), luminance, bytes);
    s->FoldTo256();
    m_bins = 256;
    s->SetValid(1);
    s->UpdateMaxima();
    return 1;
}

int CHistogramSet::FindPercentileBin(int channel, double fraction, bool fromLow) const {
    const auto& a = Current().Array(channel);
    const long long threshold = static_cast<long long>(m_pixels * fraction);
    long long sum = 0;
    const int n = static_cast<int>(a.size());
    for (int k = 0; k < n; ++k) {
        const int i = fromLow ? k : n - 1 - k;
        sum += a[i];
        if (sum > threshold) return i;
    }
    return 0;
}

void CHistogramSet::GetRangeStatistics(int channel, int low, int high, double* percentBelow, int* countBelow,
                                       double* percentInside, int* countInside, double* percentAbove,
                                       int* countAbove, int* mean, int* median) const {
    const auto& a = Current().Array(channel);
    const int n = static_cast<int>(a.size());
    low = std::clamp(low, 0, n);
    high = std::clamp(high, low, n);
    long long below = 0, inside = 0, above = 0, weighted = 0, running = 0;
    int med = 0;
    bool medianDone = false;
    const long long half = m_pixels / 2;
    for (int i = 0; i < n; ++i) {
        const long long c = a[i];
        if (i < low)
            below += c;
        else if (i > high || low == n)
            above += c;
        else
            inside += c;
        weighted += static_cast<long long>(i) * c;
        if (!medianDone) {
            running += c;
            if (running < half)
                med = i;
            else
                medianDone = true;
        }
    }
    const long long total = below + inside + above;
    auto put = [](auto* p, auto v) {
        if (p) *p = v;
    };
    if (total == 0) {
        put(percentBelow, 0.0);
        put(percentInside, 0.0);
        put(percentAbove, 0.0);
        put(countBelow, 0);
        put(countInside, 0);
        put(countAbove, 0);
        put(mean, 0);
        put(median, 0);
        return;
    }
    put(percentBelow, static_cast<double>(below) / total * 100.0);
    put(percentInside, static_cast<double>(inside) / total * 100.0);
    put(percentAbove, static_cast<double>(above) / total * 100.0);
    put(countBelow, static_cast<int>(below));
    put(countInside, static_cast<int>(inside));
    put(countAbove, static_cast<int>(above));
    put(mean, static_cast<int>(weighted / total));
    put(median, med);
}

void CHistogramSet::GetClippedFractions(double* highlight, double* shadow) const {
    const CChannelHistograms& s = Current();
    if (!s.IsValid() || m_pixels <= 0) return;
    const int last = s.Bins() - 1;
    double hi, lo;
    if (m_grey) {
        const auto& l = s.Array(3);
        hi = static_cast<double>(l[last]) / m_pixels;
        lo = static_cast<double>(l[0]) / m_pixels;
    } else {
        const auto &r = s.Array(0), &g = s.Array(2), &b = s.Array(1);
        hi = (static_cast<double>(r[last]) + g[last] + b[last]) / 3.0 / m_pixels;
        lo = (static_cast<double>(r[0]) + g[0] + b[0]) / 3.0 / m_pixels;
    }
    if (highlight) *highlight = hi;
    if (shadow) *shadow = lo;
}

// ---- CHistogramData -----------------------------------------------------------------

int CHistogramData::Compute(const CDIBPtr& image, ProgressProc progress, void* userData) {
    if (image.IsEmpty()) return 0;
    const DIBPixelFormat format = image->GetPixelFormat();
    const bool wide = image->Is16BitPerChannel();
    Bins = wide ? 65536 : 256;
    for (auto* a : {&Red, &Green, &Blue, &Luminance}) a->assign(static_cast<std::size_t>(Bins), 0);
    Width = image->GetWidth();
    Height = image->GetHeight();
    if (format == kDIB_Gray16) {
        for (int y = 0; y < Height; ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(image->GetScanLine(y));
            for (int x = 0; x < Width; ++x) ++Luminance[row[x]];
            if (progress && !progress(userData, static_cast<unsigned>(y + 1), static_cast<unsigned>(Height))) return 0;
        }
        return 1;
    }
    if (format == kDIB_Gray8) return CountGrayDIBHistogram(image, Luminance.data(), progress, userData);
    return CountDIBHistograms(image, Red.data(), Green.data(), Blue.data(), Luminance.data(), progress, userData);
}

bool CHistogramData::IsValid(int width, int height) const {
    if (Red.empty() || Green.empty() || Blue.empty() || Luminance.empty()) return false;
    if (width >= 0 && height >= 0) return width == Width && height == Height;
    return true;
}

int FindChannelClipLevels(const BITMAPINFOHEADER* header, int dark[3], int bright[3], const CHistogramData& data,
                          double darkPercent, double brightPercent, ProgressProc progress, void* userData) {
    if (!header || !dark || !bright) return 0;
    const int bpp = header->biBitCount;
    if ((bpp != 8 && bpp != 24 && bpp != 32 && bpp != 64) || !data.IsValid()) return 0;
    if (progress) progress(userData, 0, 1);
    const long long N = static_cast<long long>(std::abs(header->biWidth)) * std::abs(header->biHeight);
    const long long darkBudget = static_cast<long long>(darkPercent * 0.01 * N + 0.5);
    const long long brightBudget = static_cast<long long>(brightPercent * 0.01 * N + 0.5);
    const std::vector<std::uint32_t>* arrays[3] = {&data.Red, &data.Green, &data.Blue};
    for (int c = 0; c < 3; ++c) {
        const auto& a = *arrays[c];
        const int top = static_cast<int>(a.size()) - 1;
        // Dark: the first level whose lower levels together exceed the budget.
        long long below = 0;
        int d = top;
        for (int level = 0; level <= top; ++level) {
            if (below > darkBudget) {
                d = level;
                break;
            }
            below += a[level];
        }
        long long above = 0;
        int b = 0;
        for (int level = top; level >= 0; --level) {
            if (above > brightBudget) {
                b = level;
                break;
            }
            above += a[level];
        }
        b = std::min(std::max(b, d + 1), top);
        dark[c] = d;
        bright[c] = b;
    }
    return 1;
}
