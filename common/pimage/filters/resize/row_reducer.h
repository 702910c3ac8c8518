// CRowReducer: shrinks an image while its rows arrive one at a time, by area
// averaging in 12-bit fixed point (4096 = one pixel), converting palette,
// 5-5-5 and 24-bit rows to 24-bit output (palette-grey rows to 8-bit grey)
// on the fly, optionally through the streaming 3 x 3 row sharpener.
#pragma once

#include <cstdint>
#include <vector>

#include "common/pimage/bitmap/dib.h"

// Keeps three rows; each pushed row gives back the previous one sharpened
// (the first and last rows pass unsharpened). Kernel: centre 28, direct
// neighbours -2, diagonal -1, (sum + 7) >> 4 clamped; first and last pixel of
// a row copied.
class CRowSharpener {
public:
    void Init(int width, int bitCount);  // 8 or 24 bits
    // Takes a row; true when `out` received the previous row.
    bool Push(const std::uint8_t* row, std::uint8_t* out);
    // Gives out the delayed last row; false when there is none.
    bool Flush(std::uint8_t* out);

private:
    void Sharpen(const std::uint8_t* up, const std::uint8_t* mid, const std::uint8_t* down, std::uint8_t* out) const;

    int m_width = 0;
    int m_channels = 3;
    std::vector<std::uint8_t> m_rows[3];
    int m_count = 0;  // rows held (0..2), then stays 2
};

class CRowReducer {
public:
    CRowReducer() = default;

    // False when the sizes are not a reduction, the depth is not 1, 4, 8, 16
    // or 24, or a palette is missing for palette depths.
    bool Init(sys::SIZE source, sys::SIZE target, int bitCount, bool grey, const RGBQUAD* palette, bool sharpen);
    // Feeds the next source row; 1 when `target` received a finished row.
    int PushRow(const std::uint8_t* source, std::uint8_t* target);
    // After the last source row: gives out a target row that the rounded
    // vertical step left short of weight (made from the last source row),
    // else the sharpener's delayed last row. 0 when nothing is left; call it
    // until it answers 0 to be sure of every target row.
    int Flush(std::uint8_t* target);
    // One row converted to the target format and reduced horizontally only.
    void ConvertRow(const std::uint8_t* source, std::uint8_t* target);

    int GetTargetBitCount() const { return m_grey ? 8 : 24; }
    int GetRowsDone() const { return m_rowsDone; }
    int GetHorizontalStep() const { return m_hStep; }
    int GetVerticalStep() const { return m_vStep; }

private:
    void AccumulateRow(const std::uint8_t* row, int weight);
    void FinishRow(const std::uint8_t* row);
    void ReduceRow24(const std::uint8_t* row, std::uint8_t* out) const;
    void ReduceRow8(const std::uint8_t* row, std::uint8_t* out) const;
    // Colour of source pixel x as (blue, green, red), 8 bits each.
    void SourcePixel(const std::uint8_t* row, int x, int& b, int& g, int& r, bool expand555) const;

    int m_srcW = 0, m_srcH = 0, m_dstW = 0, m_dstH = 0;
    int m_bits = 24;
    bool m_grey = false;
    bool m_sharpen = true;
    std::vector<RGBQUAD> m_palette;
    std::vector<std::uint8_t> m_vertical, m_sharpenRow, m_expanded;
    std::vector<int> m_acc[3];
    int m_hStep = 0, m_vStep = 0;
    int m_remaining = 2048, m_rowWeight = 0, m_rowsDone = 0;
    int m_rowsPushed = 0;
    std::vector<std::uint8_t> m_lastRow;  // copy of the last source row
    CRowSharpener m_sharpener;
};
