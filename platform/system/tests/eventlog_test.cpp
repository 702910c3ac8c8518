#include "platform/system/eventlog.h"
#include "platform/system/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <thread>

namespace {

using Lines = std::vector<std::string>;

TEST(EventLog, CaptureCollectsDebugOutput) {
    const sys::testing::ScopedEnv env{{"TOLVEX_DEBUG", nullptr}};
    sys::DebugOut("before the capture\n");
    sys::ScopedDebugCapture capture;
    sys::DebugOut("Bezier Instructions parse error: %s\n", "bad token");
    sys::DebugOut("%d%%", 50);  // unfinished line, continued by the next call
    sys::DebugOutString(" done\n");
    sys::DebugOutString(u"wide \u00E9\n");
    sys::DebugOut("%.1f\n", 2.5);
    EXPECT_EQ(capture.Lines(),
              (Lines{"Bezier Instructions parse error: bad token", "50% done", "wide \xC3\xA9", "2.5"}));
    EXPECT_TRUE(capture.Contains("50% done"));
    EXPECT_FALSE(capture.Contains("before the capture"));
    {
        sys::ScopedDebugCapture inner;  // both see the output while both live
        sys::DebugOutString("x");
        EXPECT_EQ(inner.Text(), "x");
    }
    EXPECT_EQ(capture.Lines().size(), 5u);
    EXPECT_EQ(capture.Lines().back(), "x");  // an unfinished last line is included
    capture.Clear();
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(EventLog, StderrOnlyWithTolvexDebug) {
    sys::testing::ScopedEnv env;
    sys::ScopedDebugCapture capture;
    struct Case {
        const char* value;  // null: unset
        bool shown;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
    for (const auto& c : cases) {
        env.Set("TOLVEX_DEBUG", c.value);
        testing::internal::CaptureStderr();
        sys::DebugOut("line %d\n", 7);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.shown ? "line 7\n" : "") << (c.value ? c.value : "(unset)");
    }
    EXPECT_EQ(capture.Lines().size(), 5u);  // the capture gets every line regardless
}

TEST(EventLog, LinesFromManyThreadsStayWhole) {
    sys::ScopedDebugCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) sys::DebugOut("thread %d line %d\n", t, i);
        });
    for (auto& th : threads) th.join();
    const Lines lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1600u);
    std::set<std::string> unique(lines.begin(), lines.end());
    EXPECT_EQ(unique.size(), 1600u);
    EXPECT_TRUE(unique.count("thread 7 line 199"));
}

TEST(EventLog, EventsGoToTheCapture) {
    sys::ScopedDebugCapture capture;
    EXPECT_TRUE(sys::ReportEvent(sys::EVENTLOG_WARNING_TYPE, "Tolvex", "disk almost full"));
    EXPECT_FALSE(sys::ReportEvent(0x0003, "Tolvex", "not a type"));

    sys::HANDLE h = sys::RegisterEventSource(nullptr, "ThreadLib");
    ASSERT_NE(h, nullptr);
    const char* strings[] = {"ThreadLib::Thread Exception::RenderThread"};
    EXPECT_TRUE(sys::ReportEvent(h, sys::EVENTLOG_ERROR_TYPE, 0, 0, 1, strings));
    EXPECT_TRUE(sys::DeregisterEventSource(h));
    EXPECT_EQ(sys::RegisterEventSource(nullptr, ""), nullptr);
    EXPECT_FALSE(sys::ReportEvent(nullptr, sys::EVENTLOG_ERROR_TYPE, 0, 0, 1, strings));

    const auto events = capture.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, sys::EVENTLOG_WARNING_TYPE);
    EXPECT_EQ(events[0].source, "Tolvex");
    EXPECT_EQ(events[0].message, "disk almost full");
    EXPECT_EQ(events[1].type, sys::EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(events[1].source, "ThreadLib");
    EXPECT_EQ(events[1].message, "ThreadLib::Thread Exception::RenderThread");
    EXPECT_TRUE(capture.Lines().empty());  // events are not debug output
}

}  // namespace
