// Timing messages: templates with their tags in any order, bad templates,
// and the totals of measured intervals.
#include <gtest/gtest.h>

#include "core/util/timing_messages.h"

namespace {

TEST(TimingMessages, TemplatesAndTheirOrder) {
    struct Case {
        const char* templ;
        const char* format;
        int order;
    };
    const Case cases[] = {
        {"Presets total time: <total>", "Presets total time: %fms", 1},
        {"<total> in <intervals>", "%fms in %llums", 2},
        {"<average> <intervals> <total>", "%fms %llums %fms", 15},
        {"<intervals>, <average>", "%llums, %fms", 8},
        {"50% done <total>", "50%% done %fms", 1},
        {"no tag", "", 0},
        {"<total> and <total>", "", 0},
    };
    for (const Case& c : cases) {
        const auto [format, order] = PrepareTimingTemplate(c.templ);
        EXPECT_EQ(format, c.format) << c.templ;
        EXPECT_EQ(order, c.order) << c.templ;
    }
}

TEST(TimingMessages, IntervalsFillTheFormat) {
    // Three intervals of 10 ms at 1 MHz.
    const std::vector<std::pair<std::int64_t, std::int64_t>> three = {{0, 10000}, {50000, 60000}, {70000, 80000}};
    auto print = [&](const char* templ) {
        const auto [format, order] = PrepareTimingTemplate(templ);
        return PrintTimingStatistics(format, order, three, 1000000);
    };
    EXPECT_EQ(print("total <total> average <average>"), "total 30.000000ms average 10.000000ms");
    EXPECT_EQ(print("<intervals> runs, 50% of <total>"), "3ms runs, 50% of 30.000000ms");
    EXPECT_EQ(print("<average>/<total>/<intervals>"), "10.000000ms/30.000000ms/3ms");
    EXPECT_EQ(PrintTimingStatistics("", 0, three, 1000000), "");
}

}  // namespace
