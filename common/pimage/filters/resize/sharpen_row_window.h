// SharpenRowWindow: sharpens a picture that arrives one row at a time. It
// keeps the last three rows and gives out each row once the row below it has
// arrived, so output lags input by one row; after the last input row one more
// call gives out the last row. The first and last rows, and the first and
// last pixel of every row, pass unchanged.
#pragma once

#include <cstdint>
#include <vector>

// The 3 x 3 kernel (centre 28, direct neighbours -2, diagonal -1, sum 16) on
// the middle row: out = 0 below 0, (d + 7) / 16 up to 4080, else 255.
// `channels` samples a pixel (1 or 3); the first and last pixel are copied.
void SharpenWindowRow(const std::uint8_t* up, const std::uint8_t* mid, const std::uint8_t* down, std::uint8_t* out,
                      int width, int channels);

class SharpenRowWindow {
public:
    // 8 (grey) or 24 (blue, green, red) bits; false for other depths or sizes.
    bool Init(int width, int height, int bitsPerPixel);
    // 1 when `output` received a row, 0 when there is nothing to give out
    // yet (or any more). `input` is ignored on the call after the last row.
    int PushRow(const std::uint8_t* input, std::uint8_t* output);

    int GetRowSize() const { return m_rowSize; }

private:
    int m_width = 0, m_height = 0, m_bits = 24, m_rowSize = 0;
    std::vector<std::uint8_t> m_block;  // three rows
    std::uint8_t* m_upper = nullptr;
    std::uint8_t* m_middle = nullptr;
    std::uint8_t* m_lower = nullptr;
    long long m_count = 0;
};
