#include "core/util/timing_messages.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/system/eventlog.h"

namespace {

enum Tag { kTotal = 0, kIntervals = 1, kAverage = 2 };
constexpr const char* kTagText[] = {"<total>", "<intervals>", "<average>"};

// The tags of each order code, in order (-1 ends).
constexpr std::array<std::array<int, 3>, 16> kOrders = {{
    {-1, -1, -1},
    {kTotal, -1, -1},
    {kTotal, kIntervals, -1},
    {kTotal, kAverage, -1},
    {kTotal, kIntervals, kAverage},
    {kTotal, kAverage, kIntervals},
    {kIntervals, -1, -1},
    {kIntervals, kTotal, -1},
    {kIntervals, kAverage, -1},
    {kIntervals, kTotal, kAverage},
    {kIntervals, kAverage, kTotal},
    {kAverage, -1, -1},
    {kAverage, kTotal, -1},
    {kAverage, kIntervals, -1},
    {kAverage, kTotal, kIntervals},
    {kAverage, kIntervals, kTotal},
}};

}  // namespace

std::pair<std::string, int> PrepareTimingTemplate(const std::string& templ) {
    std::string text;
    for (char c : templ) {
        text += c;
        if (c == '%') text += '%';
    }
    // Where each tag stands; a tag found twice spoils the template.
    std::array<std::size_t, 3> at{};
    std::vector<std::pair<std::size_t, int>> found;
    for (int t = 0; t < 3; ++t) {
        at[t] = text.find(kTagText[t]);
        if (at[t] == std::string::npos) continue;
        if (text.find(kTagText[t], at[t] + 1) != std::string::npos) return {"", 0};
        found.emplace_back(at[t], t);
    }
    if (found.empty()) return {"", 0};
    std::sort(found.begin(), found.end());
    int order = 0;
    for (int code = 1; code < 16 && !order; ++code) {
        bool same = true;
        for (std::size_t i = 0; i < 3; ++i) {
            const int want = i < found.size() ? found[i].second : -1;
            if (kOrders[code][i] != want) same = false;
        }
        if (same) order = code;
    }
    // Replace from the back so earlier positions stay valid.
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        text.replace(it->first, std::char_traits<char>::length(kTagText[it->second]),
                     it->second == kIntervals ? "%llums" : "%fms");
    return {text, order};
}

std::string PrintTimingStatistics(const std::string& format, int order,
                                  const std::vector<std::pair<std::int64_t, std::int64_t>>& intervals,
                                  std::int64_t frequency) {
    if (order < 1 || order > 15 || frequency <= 0) return {};
    std::int64_t sum = 0;
    for (const auto& [start, end] : intervals) sum += end - start;
    const double total = (static_cast<double>(sum / frequency) * 1000000.0 +
                          static_cast<double>(sum % frequency) * 1000000.0 / static_cast<double>(frequency)) /
                         1000.0;
    const unsigned long long count = intervals.size();
    const double average = count ? total / static_cast<double>(count) : 0.0;

    std::string out;
    int next = 0;
    char buffer[64];
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (format.compare(i, 2, "%%") == 0) {
            out += '%';
            ++i;
        } else if (format.compare(i, 2, "%f") == 0 || format.compare(i, 4, "%llu") == 0) {
            const int tag = next < 3 ? kOrders[order][next++] : -1;
            if (tag == kIntervals) {
                std::snprintf(buffer, sizeof buffer, "%llu", count);
            } else {
                std::snprintf(buffer, sizeof buffer, "%f", tag == kAverage ? average : total);
            }
            out += buffer;
            i += format.compare(i, 2, "%f") == 0 ? 1 : 3;
        } else {
            out += '%';
        }
    }
    sys::DebugOutString(out);
    return out;
}
