// CRunLengthEncoding: an 8-bit selection mask as compact text and back, the
// form a selection takes inside an action script. Binary masks (every byte 0
// or 255) are written "Width=%d,Height=%d," then runs "<count><0|1>,";
// others "b87v1.0Width=%d,Height=%d," then runs "<value as %02X><count in
// base 87>,". The text covers the whole pixel buffer (rows bottom-up, padded
// to 4 bytes). Large inputs are cut into parts that run as tasks; the text
// never depends on the number of parts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/pimage/bitmap/dib.h"

class CRunLengthEncoding {
public:
    // The largest side and pixel buffer a mask text may describe.
    static constexpr std::int64_t kMaxSide = 1 << 18;
    static constexpr std::int64_t kMaxBufferBytes = std::int64_t{1} << 32;

    // The text of an 8-bit mask; false (text emptied, isBinary 1) for an
    // empty handle or another depth. maxParts 0: one part per processor.
    static bool Encode(const CDIBPtr& mask, std::string& text, int& isBinary, int maxParts = 0);
    // A new 8-bit mask, or empty when the text cannot be read, its sizes are
    // at or below 0 or past the limits, or a run would pass the buffer's end.
    static CDIBPtr Decode(std::string_view text, int maxParts = 0);
    // Every byte 0 or 255 (also true for an empty handle or another depth).
    static bool IsBinaryMask(const CDIBPtr& mask, int maxParts = 0);
    static bool IsBinaryText(std::string_view text) { return text.substr(0, 6) == "Width="; }

    struct Run {
        std::uint8_t value;
        std::uint64_t count;
    };
    // One run in its text form.
    static void FormatRun(std::string& out, bool binary, std::uint8_t value, std::uint64_t count);
    // The count in base 87, fewest digits.
    static std::string Base87(std::uint64_t count);
};
