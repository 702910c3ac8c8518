// Histogram counting of bitmaps and the three-slot histogram set that the
// histogram display, the levels pages and the develop panels query.
#pragma once

#include <cstdint>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_convert.h"

// Counts every pixel of a 1-, 4-, 8-bit (through the colour table), 24-, 32-
// or 64-bit image into the given arrays (256 entries; 65,536 for 64-bit
// images), zeroing them first; any array may be null. Luminance bin:
// (306 R + 601 G + 117 B) >> 10, or (299 R + 587 G + 114 B) / 1000 for 16-bit
// channels. Progress per row; 0 stops with failure. Non-zero on success.
int CountDIBHistograms(const CDIBPtr& image, std::uint32_t* red, std::uint32_t* green, std::uint32_t* blue,
                       std::uint32_t* luminance, ProgressProc progress = nullptr, void* userData = nullptr);
// Grey values of an 8-bit grey image (a 24-bit image through its luminance).
int CountGrayDIBHistogram(const CDIBPtr& image, std::uint32_t* counts, ProgressProc progress = nullptr,
                          void* userData = nullptr);
// High bytes of a 16-bit grey bitmap into 256 bins.
int CountGray16Histogram(const BITMAPINFOHEADER* header, const std::uint8_t* bits, std::uint32_t* counts,
                         ProgressProc progress = nullptr, void* userData = nullptr);

class CChannelHistograms {
public:
    explicit CChannelHistograms(int bins = 256);

    void Reset(int bins);
    void SetValid(int flag);
    void UpdateMaxima();
    void FoldTo256();
    bool Equals(const CChannelHistograms& other) const;
    void CopyFrom(const CChannelHistograms& other);

    int Bins() const { return m_bins; }
    int IsValid() const { return m_valid; }
    std::uint32_t* Red() { return m_red.data(); }
    std::uint32_t* Green() { return m_green.data(); }
    std::uint32_t* Blue() { return m_blue.data(); }
    std::uint32_t* Luminance() { return m_lum.data(); }
    const std::vector<std::uint32_t>& Array(int channel) const;  // 0 red, 1 blue, 2 green, else luminance
    int Max(int index) const { return m_max[index]; }             // 0 red, 1 green, 2 blue, 3 luminance

    CDIBPtr Image;  // kept for the owner

private:
    int m_bins = 256;
    int m_valid = 1;
    std::vector<std::uint32_t> m_red, m_green, m_blue, m_lum;
    int m_max[4] = {0, 0, 0, 0};
};

class CHistogramSet {
public:
    CHistogramSet();

    void CopyFrom(const CHistogramSet& other);
    bool Equals(const CHistogramSet& other) const;

    void SetCurrentSlot(int slot);
    int GetCurrentSlot() const { return m_current; }
    CChannelHistograms& GetSlot(int slot);
    void SetSlotValid(int slot, int flag);
    bool IsCurrentValid() const;

    std::uint32_t* GetRed();
    std::uint32_t* GetGreen();
    std::uint32_t* GetBlue();
    std::uint32_t* GetLuminance();
    int GetMaxCount(bool red, bool green, bool blue, bool luminance) const;

    int Compute(const CDIBPtr& image);
    int ComputeSlot(const CDIBPtr& image, int slot);
    int SetFromArrays(const std::uint32_t* red, const std::uint32_t* green, const std::uint32_t* blue,
                      const std::uint32_t* luminance, int bins, int pixelCount, int slot);

    int FindPercentileBin(int channel, double fraction, bool fromLow) const;
    void GetRangeStatistics(int channel, int low, int high, double* percentBelow, int* countBelow,
                            double* percentInside, int* countInside, double* percentAbove, int* countAbove,
                            int* mean, int* median) const;
    void GetClippedFractions(double* highlight, double* shadow) const;

    int PixelCount() const { return m_pixels; }
    int IsGrey() const { return m_grey; }

private:
    const CChannelHistograms& Current() const { return m_slots[m_current]; }
    CChannelHistograms* SlotOrNull(int slot);

    int m_bins = 256;
    int m_pixels = 0;
    int m_grey = 0;
    CChannelHistograms m_slots[3];
    int m_current = 0;
};

// The red, green, blue and luminance histograms of a picture (256 bins;
// 65,536 for 64-bit and 16-bit grey pictures) with its counted size.
class CHistogramData {
public:
    // Allocates missing arrays and counts the image: colour images all four
    // arrays, grey images the luminance only (the others zeroed). Non-zero on
    // success.
    int Compute(const CDIBPtr& image, ProgressProc progress = nullptr, void* userData = nullptr);
    // All four arrays exist (and, when asked, the counted size is w x h).
    bool IsValid(int width = -1, int height = -1) const;

    std::vector<std::uint32_t> Red, Green, Blue, Luminance;
    int Bins = 0;
    int Width = 0, Height = 0;
};

// Dark and bright clip levels per channel (red, green, blue) for the given
// percentages of pixels; 0 unless the depth is 8, 24, 32 or 64 bits and the
// histograms exist.
int FindChannelClipLevels(const BITMAPINFOHEADER* header, int dark[3], int bright[3], const CHistogramData& data,
                          double darkPercent, double brightPercent, ProgressProc progress = nullptr,
                          void* userData = nullptr);
