// Timing messages for the debug output: a template such as
// "Initializing Presets total time: <total>" names what to print with the
// tags <total>, <intervals> and <average>; the measured intervals fill it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The printf-style format of `templ` ("%" doubled; <total> and <average>
// become "%fms", <intervals> "%llums") and the order code 1..15 of the tags
// present. A template without tags, or with a tag twice, gives "" and 0.
std::pair<std::string, int> PrepareTimingTemplate(const std::string& templ);

// Fills the format with the total and average time in milliseconds and the
// number of intervals (pairs of counter readings, start and end, at
// `frequency` counts per second) in the order of the tags; writes the text to
// the debug output and returns it. "" for order code 0.
std::string PrintTimingStatistics(const std::string& format, int order,
                                  const std::vector<std::pair<std::int64_t, std::int64_t>>& intervals,
                                  std::int64_t frequency);
