// CDemosaik: turns a raw sensor image (one colour sample per pixel, in the
// channel of the pixel's pattern colour) into a full-colour image of four
// 16-bit channels, in place. Method 0 runs parallel row passes over two
// colour-difference planes (G - R and G - B) in a fast or a full sequence;
// method 1 interpolates by one-sided gradients. Images with repeated sensor
// rows go to ThreadedDemosaic, the 6 x 6 pattern (pattern word 9) to
// BandedDemosaic.
//
// Pattern word: the colour of (row, col) is
// (Filters >> ((((row mod 8) * 2) + (col mod 2)) * 2)) & 3, with memory rows;
// colour 1 is green, 0 red and 2 blue.
#pragma once

#include <cstdint>
#include <memory>

#include "common/pimage/filters/framework/image_filter.h"

// The balance factors of a white balance: each gain over the largest of the
// first three, and their inverses.
void DemosaicBalanceFactors(const double whiteBalance[4], float scale[4], float inverse[4]);

class CDemosaikParams : public CFilterParamsT<CDemosaikParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    // The rows to process, [RowStart, RowEnd); RowEnd 0 means to the last row.
    int RowStart = 0;
    int RowEnd = 0;
    std::uint32_t Filters = 0;
    int Method = 0;   // 0 colour-difference passes, 1 one-sided gradients
    int Quality = 1;  // method 0: 0 fast, 1 full with line medians, 2 full with a 5 x 5 median
    int RowFactor = 1;
    int SecondaryFactor = 1;
    int Colors = 3;
    double WhiteBalance[4] = {1.0, 1.0, 1.0, 1.0};
    int ApplyWhiteBalance = 1;
};

// Image flag of a picture that was demosaiced already.
inline constexpr std::int32_t kDIBFlagDemosaiced = 0x20;

class CDemosaik : public CImageFilter {
public:
    CDemosaik();
    ~CDemosaik() override;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return 25; }
    bool SupportsBands(const CFilterParams&) const override { return false; }
    bool BandsShareOutput() const override { return false; }
    int GetNameStringId() const override { return 8148; }
    bool SupportsOpenCL(const CFilterParams& params) const override;
    // The whole pass sequence on the OpenCL device (see demosaic_cl.cpp);
    // sets *fallback to 1 to ask for Run instead.
    CDIBPtr RunOpenCL(const CDIBPtr& source, CFilterParams& params, int* fallback) override;
    // Makes the device program and its seven kernels once; whether they exist.
    bool CreateKernels();
    bool SupportsAlpha(const CFilterParams&) const override { return false; }
    int GetBandOverlap(int, const CFilterParams&) const override { return 0; }

    // The colour of a pixel under a pattern word.
    static int PatternColor(std::uint32_t filters, int row, int col) {
        return static_cast<int>((filters >> ((((row & 7) << 1) | (col & 1)) << 1)) & 3);
    }

private:
    bool Demosaic();
    void ZeroPlaneFrame();
    bool RunStages(int medianSize, bool fast);
    bool Demosaic6x6();

    // Every pass takes its progress offset and the sequence's total in rows
    // and returns false when cancelled.
    bool ColorBalance(long long offset, long long total);
    bool InterpolateGreen(long long offset, long long total);
    bool InterpolateRedAtBlueBlueAtRed(long long offset, long long total);
    bool InterpolateRedAndBlueAtGreen(long long offset, long long total);
    bool EnhanceGreen(long long offset, long long total);
    bool MedianLines(long long offset, long long total);
    bool MedianBox(int size, long long offset, long long total);
    bool InterpolateBorder(int border, long long offset, long long total);
    bool ColorBalanceInverse(long long offset, long long total);
    void BorderAverages();
    // Channels other than the pixel's own from the 3 x 3 means of each
    // colour's samples; a row's pixels within `border` of the edges.
    void AverageBorderPixel(int row, int col);
    void AverageBorderRow(int row, int border, int lastRowEnd);
    void InterpolateGreenByGradient();
    void InterpolateRedBlueByGreen();

    template <class Body>
    bool RowPass(int first, int end, long long offset, long long total, Body&& body);
    // f(col, colour) for the colour sites (red and blue) or the green sites
    // of a row in [first, end). On the four Bayer phases a row's colours
    // alternate by column, so each parity is walked on its own; other
    // patterns are walked column by column.
    static constexpr int kColourSites = 0;
    static constexpr int kGreenSites = 1;
    template <class F>
    void ForSites(int row, int first, int end, int sites, F&& f) const {
        auto wanted = [sites](int c) { return sites == kGreenSites ? c == 1 : (c == 0 || c == 2); };
        if (m_bayer) {
            for (int parity = 0; parity < 2; ++parity) {
                const int c = Color(row, parity);
                if (!wanted(c)) continue;
                for (int col = first + ((parity - first) & 1); col < end; col += 2) f(col, c);
            }
            return;
        }
        for (int col = first; col < end; ++col) {
            const int c = Color(row, col);
            if (wanted(c)) f(col, c);
        }
    }

    // A colour site's own sample, the greens left, right, up and down, and
    // its colour's samples two pixels left, right, up and down.
    struct Cross {
        int C, gl, gr, gu, gd, cl2, cr2, cu2, cd2;
    };
    Cross Neighbours(int row, int col, int c) const {
        const std::uint16_t* px = Pixel(row, col);
        return {px[c],        px[-4 + 1], px[4 + 1], Pixel(row - 1, col)[1], Pixel(row + 1, col)[1],
                px[-8 + c], px[8 + c],  Pixel(row - 2, col)[c], Pixel(row + 2, col)[c]};
    }

    std::uint16_t* Pixel(int row, int col) const { return m_rows[static_cast<size_t>(row)] + 4 * col; }
    int Color(int row, int col) const { return PatternColor(m_filters, row, col); }
    size_t Index(int row, int col) const { return static_cast<size_t>(row) * m_width + col; }

    int m_height = 0;
    int m_width = 0;
    CDIBPtr m_work;
    std::unique_ptr<std::int32_t[]> m_redPlane;
    std::unique_ptr<std::int32_t[]> m_bluePlane;
    std::uint32_t m_filters = 0;
    bool m_bayer = false;
    const CDemosaikParams* m_params = nullptr;
    int m_rowStart = 0;
    int m_rowEnd = 0;
    std::unique_ptr<std::uint16_t*[]> m_rows;
    float m_scale[4] = {1, 1, 1, 1};
    float m_inverse[4] = {1, 1, 1, 1};
    // The device program, its kernels and the context they belong to.
    struct DeviceKernels;
    std::unique_ptr<DeviceKernels> m_device;
    int m_kernelsReady = 0;
};

// Images whose sensor rows repeat (RowFactor above 1): hands the picture to
// CDemosaikDuplicateRows, which demosaics one row of each repeat and copies
// it over the others; Quality picks its pass sequence and WhiteBalance its
// gains. A SecondaryFactor above 1 alone demosaics the whole picture the
// same way.
class ThreadedDemosaic {
public:
    ThreadedDemosaic() = default;
    // Non-zero on success; 0 when Filters is 0 or a step fails.
    static int Run(ThreadedDemosaic* self, const CDIBPtr& image, const CDemosaikParams& params);

private:
    CDIBPtr m_image;
};

// The 6 x 6 pattern: pixels of four 16-bit channels, contiguous, each holding
// its sample in the channel of its colour; demosaiced by the LMMSE method in
// row bands on parallel threads.
struct BandedDemosaicJob {
    int height = 0;
    int width = 0;
    std::uint16_t* pixels = nullptr;
    int pattern = 9;
};

namespace BandedDemosaic {
int Run(const BandedDemosaicJob& job, FilterProgressCallback callback, void* userData);
}
