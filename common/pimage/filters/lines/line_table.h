// LineTable: a picture covered by parallel digital lines at an angle. Each
// line lists, in order, the pixels it crosses inside the picture with their
// colour; effects that work along a light or wind direction walk them.
#pragma once

#include <cstdint>
#include <vector>

#include "common/pimage/filters/framework/filter_params.h"
#include "platform/system/wintypes.h"

struct LinePoint {
    int x;  // column
    int y;  // row in memory order
    std::uint8_t b, g, r;
};

class LineTable {
public:
    struct Line {
        int first = -1, last = -1;  // indices k of the first and last point inside, or -1
        std::size_t offset = 0;     // into the point store
        int count = 0;
        int Count() const { return count; }
    };

    // The line-table build reports no progress; kept for the cache's call.
    void Init(FilterProgressCallback callback, void* userData, double scale);
    // Lines at `angle` degrees over a 24- or 32-bit picture given as its
    // header and its bits (one block, rows bottom-up). Angles up to 45, 136
    // to 225 and from 316 on give lines over columns (row trunc(k tan c + j +
    // 0.5) at column k), the others lines over rows (column trunc(k tan(90 -
    // c) + j + 0.5) at row k). False when an allocation fails or the picture
    // is not one the table reads.
    bool Build(int width, int height, int angle, const BITMAPINFOHEADER* header, const std::uint8_t* bits);

    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    const Line& GetLine(int index) const { return m_lines[static_cast<size_t>(index)]; }
    // The points of a line, Count() of them.
    const LinePoint* GetPoints(int index) const { return m_points.data() + m_lines[static_cast<size_t>(index)].offset; }
    // -1 for angles up to 135 and from 316 on, +1 for 136 to 315.
    int GetDirection() const { return m_direction; }
    int GetFirstLine() const { return m_firstLine; }  // j of line 0
    double GetScale() const { return m_scale; }

private:
    std::vector<Line> m_lines;
    std::vector<LinePoint> m_points;
    int m_direction = -1;
    int m_firstLine = 0;
    double m_scale = 1.0;
};

// Fills `table` (BuildLineTable of the develop filters' names).
bool BuildLineTable(LineTable& table, int width, int height, int angle, const BITMAPINFOHEADER* header,
                    const std::uint8_t* bits);
