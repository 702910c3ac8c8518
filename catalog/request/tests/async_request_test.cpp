// Progressive requests: batches streamed to the call-back from a job
// thread, run on the workers of the asynchronous request manager, stopped by
// the call-back or by shut-down, and the long maintenance operations with
// their reports.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "catalog/request/async_query_manager.h"
#include "catalog/request/tests/request_fixture.h"

namespace cat::test {
namespace {

constexpr int kAssets = 400;  // found in batches of at least 100

// What a call-back saw.
struct Seen {
    std::mutex lock;
    std::vector<unsigned> codes;
    std::vector<int> finished;
    std::size_t records = 0;
    int cancelAfter = 0;  // answer 1 on this report (0: never)
    std::atomic<bool> done{false};
    std::binary_semaphore* hold = nullptr;  // the first report waits on it

    static int Take(std::uint64_t user, const CDBRequestProgress* p, CDBAssetList* batch, int finished) {
        auto* s = reinterpret_cast<Seen*>(user);
        if (s->hold && s->codes.empty()) s->hold->acquire();
        std::lock_guard<std::mutex> l(s->lock);
        s->codes.push_back(p->Result);
        s->finished.push_back(finished);
        if (batch) s->records += batch->Count();
        delete batch;
        if (finished) s->done = true;
        const bool cancel = s->cancelAfter && static_cast<int>(s->codes.size()) == s->cancelAfter;
        if (cancel) s->done = true;
        return cancel ? 1 : 0;
    }
};

class AsyncRequestTest : public RequestTest {
protected:
    void SetUp() override {
        RequestTest::SetUp();
        static const int started = StartCatalogRequestLayer(nullptr);
        ASSERT_EQ(1, started);
        Populate();
        CDBFolderRec folder;
        folder.FOLD_RT_ID = rootId;
        folder.NAME = "many";
        ASSERT_EQ(REQUEST_SUCCESS, rm().AddFolder(db.get(), top, &folder));
        for (int i = 0; i < kAssets; ++i) {
            CDBAssetRec a;
            a.FOLDER_ID = folder.FOLDER_ID;
            a.FILE_TP_ID = 2;
            a.NAME = "sea" + std::to_string(1000 + i) + ".jpg";
            ASSERT_EQ(REQUEST_SUCCESS, rm().AddAsset(db.get(), &a));
        }
    }
    // A new handle for each asynchronous request: the request deletes it.
    CLocalDatabase* handle() { return new CLocalDatabase(path); }
    static void waitFor(const std::atomic<bool>& flag) {
        while (!flag.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

TEST_F(AsyncRequestTest, ASearchArrivesInBatchesAndEndsWithOneFinishedReport) {
    Seen seen;
    ASSERT_EQ(REQUEST_SUCCESS, rm().AsyncFullTextSearch(handle(), &Seen::Take, reinterpret_cast<std::uint64_t>(&seen),
                                                        "sea", FTS_OPT_NAME_PREFIX, nullptr, 0, 0));
    waitFor(seen.done);
    EXPECT_EQ(static_cast<std::size_t>(kAssets), seen.records);
    ASSERT_GE(seen.codes.size(), 2u);
    for (std::size_t i = 0; i < seen.codes.size(); ++i) {
        EXPECT_EQ(REQUEST_SUCCESS, seen.codes[i]);
        EXPECT_EQ(i + 1 == seen.codes.size() ? 1 : 0, seen.finished[i]);
    }
}

TEST_F(AsyncRequestTest, ACallBackThatAsksToStopHearsNothingMoreAndTheConnectionGoesBack) {
    Seen seen;
    seen.cancelAfter = 1;
    ASSERT_EQ(REQUEST_SUCCESS, rm().AsyncFullTextSearch(handle(), &Seen::Take, reinterpret_cast<std::uint64_t>(&seen),
                                                        "sea", FTS_OPT_NAME_PREFIX, nullptr, 0, 0));
    waitFor(seen.done);
    // The job ends at its next report; its connection returns to the pool,
    // so a request that needs the catalog alone gets it.
    while (CAsyncQueryManager::Instance().JobCount() > 0) CAsyncQueryManager::Instance().TimeoutTick();
    CDBConnection* exclusive = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, rm().OpenExclusiveConnection(db.get(), &exclusive));
    db->SetConnection(reinterpret_cast<std::uint64_t>(exclusive));
    EXPECT_EQ(REQUEST_SUCCESS, rm().CloseExclusiveConnection(db.get()));
    db->ClearConnection();
    std::lock_guard<std::mutex> l(seen.lock);
    EXPECT_EQ(1u, seen.codes.size());
}

TEST_F(AsyncRequestTest, WithoutACallBackTheSearchStillRunsToItsEnd) {
    // On the calling thread, as a caller that drives it directly does.
    rm().Local().AsyncFullTextSearch(db.get(), nullptr, 0, std::make_unique<std::string>("sea"), FTS_OPT_NAME_PREFIX,
                                     nullptr, 0, 0);
    SUCCEED();
}

TEST_F(AsyncRequestTest, TwoRunAtOnceAndAThirdCallerWaitsForAWorker) {
    std::binary_semaphore gate1{0}, gate2{0};
    Seen first, second, third;
    first.hold = &gate1;
    second.hold = &gate2;
    auto send = [&](Seen& s) {
        return rm().AsyncFullTextSearch(handle(), &Seen::Take, reinterpret_cast<std::uint64_t>(&s), "sea",
                                        FTS_OPT_NAME_PREFIX, nullptr, 0, 0);
    };
    ASSERT_EQ(REQUEST_SUCCESS, send(first));
    ASSERT_EQ(REQUEST_SUCCESS, send(second));
    std::atomic<bool> thirdTaken{false};
    std::thread caller([&] {
        EXPECT_EQ(REQUEST_SUCCESS, send(third));
        thirdTaken = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(thirdTaken.load());  // both workers are busy
    gate1.release();
    caller.join();
    gate2.release();
    waitFor(first.done);
    waitFor(second.done);
    waitFor(third.done);
    EXPECT_EQ(static_cast<std::size_t>(kAssets), third.records);
}

TEST_F(AsyncRequestTest, RequestsWithoutAHandleAndAListOfOneFolder) {
    Seen seen;
    EXPECT_EQ(REQUEST_UNSUPPORTED, rm().AsyncFullTextSearch(nullptr, &Seen::Take, 0, "sea", 0, nullptr, 0, 0));
    CDBSearchCriteria criteria;
    criteria.FolderIDs.Add(top);
    ASSERT_EQ(REQUEST_SUCCESS,
              rm().AsyncGetAssetList(handle(), &Seen::Take, reinterpret_cast<std::uint64_t>(&seen), criteria));
    waitFor(seen.done);
    ASSERT_FALSE(seen.codes.empty());
    EXPECT_EQ(1, seen.finished.back());
    EXPECT_EQ(REQUEST_SUCCESS, seen.codes.back());
    EXPECT_EQ(3u, seen.records);  // the top folder's three assets
    // A memory handle runs nothing and never calls back.
    Seen none;
    rm().Memory().AsyncGetAssetList(nullptr, &Seen::Take, reinterpret_cast<std::uint64_t>(&none), nullptr);
    EXPECT_TRUE(none.codes.empty());
}

// Maintenance reports: the text of the last report and the final code.
struct Texts {
    std::vector<unsigned> codes;
    std::vector<std::uint32_t> percents;
    std::atomic<bool> done{false};
    static int Take(std::uint64_t user, const CDBRequestProgress* p, const std::string*, int finished) {
        auto* t = reinterpret_cast<Texts*>(user);
        t->codes.push_back(p->Result);
        t->percents.push_back(p->Percent);
        if (finished) t->done = true;
        return 0;
    }
};

TEST_F(AsyncRequestTest, LongMaintenanceRunsAloneOnTheCatalogAndReportsItsEnd) {
    Texts optimise;
    ASSERT_EQ(REQUEST_SUCCESS,
              rm().AsyncOptimizeDB(handle(), &Texts::Take, reinterpret_cast<std::uint64_t>(&optimise), 0));
    waitFor(optimise.done);
    EXPECT_EQ(REQUEST_SUCCESS, optimise.codes.back());
    EXPECT_EQ(100u, optimise.percents.back());

    // A catalog held exclusively through another handle refuses it at once.
    CDBConnection* exclusive = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, rm().OpenExclusiveConnection(db.get(), &exclusive));
    Texts refused;
    // Called directly, not through the asynchronous manager: the handle stays ours.
    const std::unique_ptr<CLocalDatabase> direct(handle());
    rm().Local().OptimizeDB(direct.get(), &Texts::Take, reinterpret_cast<std::uint64_t>(&refused), 0);
    ASSERT_EQ(1u, refused.codes.size());
    EXPECT_EQ(REQUEST_BUSY, refused.codes[0]);
    db->SetConnection(reinterpret_cast<std::uint64_t>(exclusive));
    EXPECT_EQ(REQUEST_SUCCESS, rm().CloseExclusiveConnection(db.get()));
    db->ClearConnection();

    // A conversion without its ids reports once and starts nothing.
    struct Conversion {
        static int Take(std::uint64_t user, const CDBRequestProgress* p, std::string* texts, std::int64_t count,
                        const std::string*, int finished) {
            auto* seen = reinterpret_cast<std::vector<unsigned>*>(user);
            seen->push_back(p->Result);
            seen->push_back(p->Percent);
            seen->push_back(static_cast<unsigned>(finished));
            seen->push_back(static_cast<unsigned>(count));
            delete[] texts;
            return 0;
        }
    };
    std::vector<unsigned> conversion;
    rm().Local().ConvertDatabase(db.get(), &Conversion::Take, reinterpret_cast<std::uint64_t>(&conversion), 20, nullptr,
                                 nullptr, nullptr);
    EXPECT_EQ((std::vector<unsigned>{REQUEST_NO_CONVERTER_IDS, 100, 1, 0}), conversion);
}

TEST_F(AsyncRequestTest, ShutDownEndsARunningSearchWithoutHanging) {
    EXPECT_EXIT(
        {
            std::binary_semaphore gate{0};
            Seen seen;
            seen.hold = &gate;
            if (rm().AsyncFullTextSearch(handle(), &Seen::Take, reinterpret_cast<std::uint64_t>(&seen), "sea",
                                         FTS_OPT_NAME_PREFIX, nullptr, 0, 0) != REQUEST_SUCCESS)
                std::exit(2);
            // The job has filled its queue and waits for room; the reader is
            // busy in its call-back.
            std::thread closer([] {
                StopCatalogRequestLayer();
                CloseCatalogRequestLayer();
            });
            while (CAsyncQueryManager::Instance().IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            gate.release();
            closer.join();
            waitFor(seen.done);
            std::exit(seen.finished.back() == 1 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(AsyncRequestTest, NoJobStartsOnceShutDownHasBegun) {
    // A request whose worker reaches the job manager only after shut-down
    // must not leave a job behind: nobody would read or close its queue, and
    // its work would wait for room until the process hangs at exit.
    EXPECT_EXIT(
        {
            CAsyncQueryManager::Instance().Shutdown();
            Seen seen;
            rm().Local().AsyncFullTextSearch(db.get(), &Seen::Take, reinterpret_cast<std::uint64_t>(&seen),
                                             std::make_unique<std::string>("sea"), FTS_OPT_NAME_PREFIX, nullptr, 0, 0);
            const bool refused = seen.codes == std::vector<unsigned>{REQUEST_BAD_DEDICATED} &&
                                 seen.finished == std::vector<int>{1} && seen.records == 0;
            std::_Exit(!refused ? 3 : CAsyncQueryManager::Instance().JobCount() != 0 ? 4 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace cat::test
