// Results through a result queue: batches of 100 with rising percentages,
// the end with 513, and a reader that goes away ends the search.
#include <future>
#include <thread>

#include "catalog/api/db_query_interface.h"
#include "catalog/search/db_asset_list_query.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class SearchQueueTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        top = AddRoot();
        for (int i = 0; i < 260; ++i) AddAsset(top, "img" + std::to_string(i) + ".jpg", i < 250 ? 4 : 1);
        criteria.Phrases.resize(1);
        criteria.Phrases[0].Field = "16";
        criteria.Phrases[0].Operator = 6;
        criteria.Phrases[0].Value = "3";
    }
    std::future<int> Start(CQueryResultQueue& queue) {
        return std::async(std::launch::async, [&] { return GetAssetList(*conn.Core(), criteria, nullptr, &queue); });
    }
    CDBSearchCriteria criteria;
    std::int64_t top = 0;
};

struct Report {
    std::size_t records;
    int status, percent;
};

TEST_F(SearchQueueTest, BatchesOfAHundredThenTheEnd) {
    CQueryResultQueue queue(0);
    std::future<int> search = Start(queue);
    std::vector<Report> reports;
    std::set<std::int64_t> ids;
    for (;;) {
        void* payload = nullptr;
        int status = 0, percent = 0;
        ASSERT_TRUE(queue.Pop(payload, status, percent));
        std::unique_ptr<CDBAssetListPayload> list(static_cast<CDBAssetListPayload*>(payload));
        ASSERT_TRUE(list);
        for (std::size_t i = 0; i < list->Assets.Count(); ++i) ids.insert(list->Assets.At(i)->ASSET_ID);
        reports.push_back({list->Assets.Count(), status, percent});
        if (status != QUERY_IN_PROGRESS) break;
    }
    EXPECT_EQ(DB_OK, search.get());
    ASSERT_EQ(3u, reports.size());
    EXPECT_EQ(100u, reports[0].records);
    EXPECT_EQ(QUERY_IN_PROGRESS, reports[0].status);
    EXPECT_EQ(100u, reports[1].records);
    EXPECT_LT(reports[0].percent, reports[1].percent);
    EXPECT_EQ(50u, reports[2].records);
    EXPECT_EQ(REQUEST_OK, reports[2].status);
    EXPECT_EQ(100, reports[2].percent);
    EXPECT_EQ(250u, ids.size());
}

TEST_F(SearchQueueTest, AReaderThatLeavesCancelsTheSearch) {
    // More batches than the queue holds after the first is read: the search
    // waits for room when the reader closes the queue.
    for (int i = 0; i < 300; ++i) AddAsset(top, "more" + std::to_string(i) + ".jpg", 5);
    CQueryResultQueue queue(0);
    std::future<int> search = Start(queue);
    void* payload = nullptr;
    int status = 0, percent = 0;
    ASSERT_TRUE(queue.Pop(payload, status, percent));
    delete static_cast<CDBAssetListPayload*>(payload);
    queue.Close();
    EXPECT_EQ(DB_CANCELLED, search.get());
}

TEST_F(SearchQueueTest, AFailureReachesTheReader) {
    criteria.Phrases[0].Operator = 12;
    CQueryResultQueue queue(0);
    std::future<int> search = Start(queue);
    void* payload = nullptr;
    int status = 0, percent = 0;
    ASSERT_TRUE(queue.Pop(payload, status, percent));
    EXPECT_EQ(nullptr, payload);
    EXPECT_EQ(1040, status);
    EXPECT_EQ(100, percent);
    EXPECT_EQ(1040, search.get());
}

}  // namespace
}  // namespace cat::test
