// Two geometric building blocks of the artistic filters: a bounded list of
// integer points (the random-walk stroke shapes of the dauber and furry-edges
// filters) and a table of parallel straight lines at an angle that cut a
// 24-bit picture, each with the positions it crosses and their colours (the
// blinds and shift filters work along them; filters keep one per angle in
// their line-table cache).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/filters/framework/filter_params.h"

class PointPairList {
public:
    struct Pair {
        std::int32_t x;
        std::int32_t y;
    };

    // capacity zeroed pairs, count 0; 0 when no memory was obtained.
    int Init(int capacity);
    // 0 when full, else appends and answers 1.
    int Add(int a, int b);
    int Contains(int a, int b) const;
    // Turns every point about the origin by whole degrees; results truncated
    // toward zero after adding 0.5.
    void Rotate(int degrees);

    int GetCapacity() const { return m_capacity; }
    int GetCount() const { return m_count; }
    const Pair& operator[](int i) const { return m_items[static_cast<size_t>(i)]; }

private:
    std::int32_t m_capacity = 0;
    std::int32_t m_count = 0;
    std::vector<Pair> m_items;
};

struct ScanLinePoint {
    std::int32_t x;
    std::int32_t y;
    std::uint8_t b, g, r;
};

struct ScanLine {
    std::unique_ptr<ScanLinePoint[]> points;
    std::int32_t first = -1;  // first index holding a point, -1 when none
    std::int32_t last = -1;
};

class AngledScanLineTable {
public:
    AngledScanLineTable() = default;
    AngledScanLineTable(const AngledScanLineTable&) = delete;
    AngledScanLineTable& operator=(const AngledScanLineTable&) = delete;
    ~AngledScanLineTable() { Free(); }

    void Init(FilterProgressCallback callback, void* userData, double divisor);
    // Lines at `angle` whole degrees over a picture of width a and height b
    // (pixels from the header and bits, 24-bit rows); 1 when complete, 0 when
    // cancelled or out of memory (the lines made so far stay until Free).
    int Build(int a, int b, int angle, const BITMAPINFOHEADER* header, const std::uint8_t* bits);
    const ScanLine* GetLine(int i) const;
    void Free();

    int GetLineCount() const { return m_count; }
    int GetPointsPerLine() const { return m_pointsPerLine; }
    std::uint8_t GetDirection() const { return m_direction; }

private:
    std::vector<ScanLine> m_lines;
    std::int32_t m_count = 0;
    std::uint8_t m_direction = 255;
    FilterProgressCallback m_callback = nullptr;
    void* m_userData = nullptr;
    double m_divisor = 1.0;
    int m_pointsPerLine = 0;
};
