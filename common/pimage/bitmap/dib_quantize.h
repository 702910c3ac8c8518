// Colour quantizers: rows of true-colour pixels to palette indices (or to
// 15-bit colour), one row per call, rows in memory order.
//
// COptimalPaletteQuantizer collects a colour histogram of the whole image,
// chooses up to 256 colours by median cut and maps each pixel to its nearest
// palette colour through a lazily filled inverse colour map, plainly or with
// serpentine Floyd-Steinberg error diffusion; it can also map to a palette
// given from outside. CFixedPaletteQuantizer maps to a uniform palette (a
// fixed number of levels per channel) plainly, with 8 x 8 ordered dithering or
// with error diffusion, and in its 15-bit modes makes 5-5-5 words (or 5-bit
// 24-bit pixels) with ordered dithering.
//
// Channel order everywhere is the bitmap byte order: 0 blue, 1 green, 2 red.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/system/wintypes.h"
#include "platform/ui/gdi/gdi.h"

class COptimalPaletteQuantizer {
public:
    COptimalPaletteQuantizer();
    // colorCount 1..256; initialPalette holds colorCount entries of three
    // bytes B, G, R (null clears the palette).
    COptimalPaletteQuantizer* Init(int colorCount, int dither, int width, const std::uint8_t* initialPalette);
    void AddRow(const std::uint8_t* row);
    void BuildPalette();
    void SetPalette(const sys::RGBQUAD* palette);
    int GetPalette(sys::RGBQUAD* palette) const;
    void MapRow(const std::uint8_t* src, std::uint8_t* dst, int width);
    void Release();

    int GetColorCount() const { return m_colorCount; }

private:
    struct Box {
        int c0min, c0max, c1min, c1max, c2min, c2max;
        int volume;
        int colorCount;
    };
    std::uint16_t& Cell(int b, int g, int r) { return m_histogram[(static_cast<size_t>(b) * 64 + g) * 32 + r]; }
    void UpdateBox(Box& box);
    void BoxColor(const Box& box, int index);
    void FillInverseBlock(int b, int g, int r);
    int Lookup(int b, int g, int r);
    void MapPlain(const std::uint8_t* src, std::uint8_t* dst, int width);
    void MapDither(const std::uint8_t* src, std::uint8_t* dst, int width);

    void (COptimalPaletteQuantizer::*m_mapRow)(const std::uint8_t*, std::uint8_t*, int) = nullptr;
    std::uint8_t m_palette[3][256] = {};
    int m_colorCount = 0;
    int m_width = 0;
    int m_dither = 0;
    std::vector<std::uint16_t> m_histogram;  // 32 x 64 x 32 counts, then the inverse map
    std::vector<std::int16_t> m_errors;
    int m_rightToLeft = 0;
    int m_errorLimitTable[511] = {};
    const int* m_errorLimit = m_errorLimitTable + 255;
};

class CFixedPaletteQuantizer {
public:
    // Modes: 0 none, 1 ordered dither, 2 error diffusion, 3 ordered dither to
    // 5-5-5 words, 4 ordered dither to 24-bit pixels with 32 levels. A colour
    // count in 2..256 makes the uniform palette; more than 256 in modes 0 and
    // 3 makes 5-5-5 words. sourcePalette: 256 entries for 1-, 4- and 8-bit
    // sources.
    CFixedPaletteQuantizer* Init(int colorCount, int mode, int width, int sourceBits,
                                 const sys::RGBQUAD* sourcePalette);
    // lastColumn -1 means the last pixel. The row index selects the dither
    // matrix row and, with error diffusion, the direction (odd rows right to
    // left). Returns the next column phase.
    int MapRow(const std::uint8_t* src, std::uint8_t* dst, int row, int firstColumn, int lastColumn);
    int GetPalette(sys::RGBQUAD* palette) const;
    void Release();

    int GetPaletteSize() const { return m_paletteSize; }
    const int* GetLevels() const { return m_levels; }

private:
    void SourcePixel(const std::uint8_t* src, int x, int& b, int& g, int& r) const;
    int IndexOf(int channel, int v) const { return m_colorIndex[channel][v + 255]; }

    int m_mode = 0;
    int m_width = 0;
    int m_requestedColors = 0;
    int m_paletteSize = 0;
    int m_levels[3] = {0, 0, 0};  // blue, green, red
    int m_sourceBits = 24;
    std::uint8_t m_sourcePalette[3][256] = {};  // red, green, blue
    std::uint8_t m_colormap[3][256] = {};       // blue, green, red
    std::vector<std::uint8_t> m_levelValue[3];   // value of each level per channel
    std::vector<std::uint8_t> m_colorIndex[3];   // 766 entries, index -255..510
    std::vector<std::uint8_t> m_levelIndex[3];   // the level itself, same indexing
    std::vector<std::uint8_t> m_ditherTable;     // [8][8][3][256]
    std::vector<std::int16_t> m_errors;
};

// The 240-colour uniform palette (5 blue, 8 green, 6 red levels), each
// channel mapped through the display gamma when it is not 1.
gdi::HPALETTE CreateHalftonePalette(double gamma);

// The display gamma table: entry i = floor(255 x (i / 255)^(1 / gamma));
// gamma 0 and 1 give the identity.
void BuildGammaMap(double gamma, std::uint8_t map[256]);
