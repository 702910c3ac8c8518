// Range-and-step progress of the engine's passes, as its requester reads it
// from the result queue.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "catalog/engine/db_progress.h"
#include "catalog/engine/query_result_queue.h"

namespace cat {
namespace {

struct Report {
    std::string text;  // "(null)" for no text
    int status, percent;
    bool operator==(const Report&) const = default;
};

// Reads everything a queue gets until its final record (status not 0).
class Reader {
public:
    Reader() : queue(4), thread([this] {
        void* p = nullptr;
        int status = 0, percent = 0;
        while (queue.Pop(p, status, percent)) {
            std::unique_ptr<std::string> text(static_cast<std::string*>(p));
            reports.push_back({text ? *text : "(null)", status, percent});
            if (status != QUERY_IN_PROGRESS) break;
        }
    }) {}
    std::vector<Report> Finish() {
        thread.join();
        return reports;
    }
    CQueryResultQueue queue;

private:
    std::vector<Report> reports;
    std::thread thread;
};

std::vector<int> percents(const std::vector<Report>& reports) {
    std::vector<int> p;
    for (const Report& r : reports) p.push_back(r.percent);
    return p;
}

TEST(DBProgress, StepsReportTheirPercentageAndTheEndPostsTheResult) {
    Reader reader;
    {
        CDBProgress progress(&reader.queue);
        EXPECT_EQ(1, progress.Start(0, 0, 40, 1, nullptr, 1));  // no text: nothing posted
        for (int i = 0; i < 20; ++i) EXPECT_EQ(1, progress.Step(1));
        EXPECT_DOUBLE_EQ(50.0, progress.GetPercent());
        EXPECT_EQ(0, progress.IsCancelled());
    }
    const std::vector<Report> got = reader.Finish();
    std::vector<int> expected;
    for (int i = 1; i <= 20; ++i) expected.push_back(i * 100 / 40);
    expected.push_back(100);
    EXPECT_EQ(expected, percents(got));
    EXPECT_EQ(2, got.front().percent);
    EXPECT_EQ((Report{"(null)", REQUEST_OK, 100}), got.back());
}

TEST(DBProgress, TextsAreReportedWhenTheyChange) {
    Reader reader;
    {
        CDBProgress progress(&reader.queue);
        progress.Start(0, 0, 10, 2, "Tables", 1);
        EXPECT_EQ(1, progress.SetText("Tables"));  // the same: nothing posted
        progress.StepWithText("Assets", 1);
        progress.SetText(nullptr);  // clears the text and says so
        progress.SetPos(10);
        progress.SetResult(1019);
    }
    EXPECT_EQ((std::vector<Report>{{"Tables", 0, 0},
                                   {"Assets", 0, 20},
                                   {"(null)", 0, 20},
                                   {"(null)", 0, 100},
                                   {"(null)", 1019, 100}}),
              reader.Finish());
}

TEST(DBProgress, RangesAndNoQueue) {
    CDBProgress progress(nullptr);
    // An empty range gets one unit; the percentage runs from the position.
    progress.Start(0, 5, 5, 1, "x", 1);
    EXPECT_DOUBLE_EQ(500.0, progress.GetPercent());
    progress.Start(0, 5, 15, 1, nullptr, 1);
    EXPECT_DOUBLE_EQ(50.0, progress.GetPercent());
    // Without a queue every report still moves the position and answers 1.
    EXPECT_EQ(1, progress.Step(3));
    EXPECT_EQ(8, progress.Position());
    EXPECT_EQ(1, progress.FinishRange());
    EXPECT_EQ(15, progress.Position());
}

TEST(DBProgress, ARequesterThatWentAwayStopsThePass) {
    CQueryResultQueue queue(4);
    queue.Close();
    CDBProgress progress(&queue);
    EXPECT_EQ(0, progress.Start(0, 0, 10, 1, "Assets", 1));
    EXPECT_EQ(0, progress.Step(1));
    EXPECT_EQ(1, progress.IsCancelled());
}

}  // namespace
}  // namespace cat
