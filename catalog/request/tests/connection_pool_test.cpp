// The connection pool over real catalogs in a private folder: one entry per
// catalog path, the connection limit and the waiters, the exclusive and
// optimisation connections, their timeout, and shut-down.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "catalog/request/connection_manager.h"
#include "catalog/request/db_protocols.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class ConnectionPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"one", "two"}) {
            const std::string path = dir.file(name);
            CDBConnection c;
            ASSERT_EQ(DB_OK, c.CreateCatalog(path, false, false));
            paths.push_back(path);
        }
    }
    // Waits (without a time limit) until the condition holds.
    template <class Condition>
    static void waitFor(Condition c) {
        while (!c()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    TempDir dir;
    std::vector<std::string> paths;
};

TEST_F(ConnectionPoolTest, OneEntryPerNormalisedPathAndTheKitLogGoesOnFirstUse) {
    CConnectionManager pool;
    const std::string log = paths[0] + "/C4.log";
    std::ofstream(log) << "old";
    CDBConnection* c = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, pool.ObtainConnection(paths[0] + " ", &c, nullptr));
    EXPECT_FALSE(std::filesystem::exists(log));
    pool.ReturnConnection(c);
    std::ofstream(log) << "new";
    // The same catalog written with a separator: the idle connection is reused
    // and the log of this process's run stays.
    CDBConnection* again = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, pool.ObtainConnection(paths[0] + "/", &again, nullptr));
    EXPECT_EQ(c, again);
    EXPECT_TRUE(std::filesystem::exists(log));
    pool.ReturnConnection(again);
    EXPECT_EQ(1, pool.ConnectionTotal());
    EXPECT_EQ(REQUEST_NO_ENTRY, pool.ObtainConnection("   ", &c, nullptr));
    // A path with no catalog yet hands out a connection with 1019.
    CDBConnection* none = nullptr;
    EXPECT_EQ(static_cast<unsigned>(DB_NO_CATALOG), pool.ObtainConnection(dir.file("absent"), &none, nullptr));
    ASSERT_NE(nullptr, none);
    pool.ReturnConnection(none);  // not connected: closed, not kept
    EXPECT_EQ(1, pool.ConnectionTotal());
}

TEST_F(ConnectionPoolTest, AtTheLimitAnIdleConnectionOfAnotherCatalogMakesRoomElseTheRequesterWaits) {
    CConnectionManager pool;
    pool.Start(2);
    CDBConnection *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, pool.ObtainConnection(paths[0], &a, nullptr));
    ASSERT_EQ(REQUEST_SUCCESS, pool.ObtainConnection(paths[1], &b, nullptr));
    pool.ReturnConnection(b);  // idle, of the other catalog
    ASSERT_EQ(REQUEST_SUCCESS, pool.ObtainConnection(paths[0], &c, nullptr));
    EXPECT_EQ(2, pool.ConnectionTotal());
    EXPECT_EQ(0, pool.IdleCount());  // the other catalog's went

    std::atomic<bool> got{false};
    CDBConnection* d = nullptr;
    std::thread third([&] {
        EXPECT_EQ(REQUEST_SUCCESS, pool.ObtainConnection(paths[0], &d, nullptr));
        got = true;
    });
    waitFor([&] { return pool.WaiterCount() == 1; });
    EXPECT_FALSE(got.load());
    pool.ReturnConnection(a);  // handed straight to the waiter
    third.join();
    EXPECT_EQ(a, d);
    pool.ReturnConnection(c);
    pool.ReturnConnection(d);
    pool.Shutdown();
}

TEST_F(ConnectionPoolTest, TwentyWaitersAreTheMostAndShutDownWakesThemAll) {
    CConnectionManager pool;
    pool.Start(1);
    CDBConnection* held = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, pool.ObtainConnection(paths[0], &held, nullptr));
    std::vector<std::thread> waiters;
    std::atomic<int> refused{0};
    for (int i = 0; i < CConnectionManager::kMaxWaiters; ++i)
        waiters.emplace_back([&] {
            CDBConnection* c = nullptr;
            if (pool.ObtainConnection(paths[0], &c, nullptr) == REQUEST_SHUTTING_DOWN) ++refused;
        });
    waitFor([&] { return pool.WaiterCount() == CConnectionManager::kMaxWaiters; });
    CDBConnection* extra = nullptr;
    EXPECT_EQ(REQUEST_BUSY, pool.ObtainConnection(paths[0], &extra, nullptr));
    pool.Shutdown();
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(CConnectionManager::kMaxWaiters, refused.load());
    EXPECT_EQ(REQUEST_SHUTTING_DOWN, pool.ObtainConnection(paths[0], &extra, nullptr));
    EXPECT_EQ(REQUEST_SHUTTING_DOWN, pool.FreeIdleConnections(paths[0]));
    EXPECT_EQ(REQUEST_SHUTTING_DOWN, pool.ReleaseExclusiveConnection(paths[0], held));
    pool.ReturnConnection(held);  // closed, not leaked
    EXPECT_EQ(0, pool.ConnectionTotal());
}

TEST_F(ConnectionPoolTest, AnExclusiveConnectionHoldsOrdinaryRequestsOffUntilItIsReleased) {
    CConnectionManager pool;
    CDBConnection* ordinary = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, pool.ObtainConnection(paths[0], &ordinary, nullptr));
    EXPECT_EQ(REQUEST_MODE_ZERO, pool.ObtainExclusiveConnection(paths[0], &ordinary, DB_MODE_SHARED));

    // The exclusive requester waits for the borrower to give its connection back.
    std::atomic<bool> exclusiveGot{false};
    CDBConnection* exclusive = nullptr;
    std::thread owner([&] {
        EXPECT_EQ(REQUEST_SUCCESS, pool.ObtainExclusiveConnection(paths[0], &exclusive, DB_MODE_EXCLUSIVE));
        exclusiveGot = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(exclusiveGot.load());
    pool.ReturnConnection(ordinary);
    owner.join();
    ASSERT_NE(nullptr, exclusive);
    EXPECT_EQ(DB_MODE_EXCLUSIVE, exclusive->GetOpenMode());
    CDBConnection* second = nullptr;
    EXPECT_EQ(REQUEST_BUSY, pool.ObtainExclusiveConnection(paths[0], &second, DB_MODE_EXCLUSIVE));

    // Requests carrying it use it; others wait; a stranger's connection is refused.
    CDBConnection* through = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, pool.ObtainConnection(paths[0], &through, exclusive));
    EXPECT_EQ(exclusive, through);
    pool.ReturnConnection(through);
    CDBConnection stranger;
    EXPECT_EQ(REQUEST_NOT_DEDICATED, pool.ObtainConnection(paths[0], &through, &stranger));
    EXPECT_EQ(REQUEST_BAD_DEDICATED, pool.ReleaseExclusiveConnection(paths[0], &stranger));
    EXPECT_EQ(REQUEST_NOT_DEDICATED, pool.ReleaseExclusiveConnection(paths[0], nullptr));
    std::atomic<bool> waitedGot{false};
    CDBConnection* later = nullptr;
    std::thread waiter([&] {
        EXPECT_EQ(REQUEST_SUCCESS, pool.ObtainConnection(paths[0], &later, nullptr));
        waitedGot = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(waitedGot.load());
    ASSERT_EQ(REQUEST_SUCCESS, pool.ReleaseExclusiveConnection(paths[0], exclusive));
    waiter.join();
    EXPECT_EQ(DB_MODE_SHARED, later->GetOpenMode());
    pool.ReturnConnection(later);
}

TEST_F(ConnectionPoolTest, OneOptimisationAtATimeAndDedicatedConnectionsEndAfterTheirCountdown) {
    CConnectionManager pool;
    CDBConnection* opt = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, pool.ObtainOptimizationConnection(paths[0], 1, &opt));
    EXPECT_TRUE(opt->IsOptimizing());
    CDBConnection* again = nullptr;
    EXPECT_EQ(REQUEST_BUSY, pool.ObtainOptimizationConnection(paths[0], 1, &again));
    // Ordinary borrowers are not held off by it.
    CDBConnection* ordinary = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, pool.ObtainConnection(paths[0], &ordinary, nullptr));
    pool.ReturnConnection(ordinary);

    // Unused for its whole countdown, it is ended and the connection kept idle.
    EXPECT_EQ(CConnectionManager::kIdleCountdown, pool.IdleCountdown(paths[0]));
    for (int i = 0; i < CConnectionManager::kIdleCountdown; ++i) pool.TimeoutTick();
    EXPECT_EQ(-1, pool.IdleCountdown(paths[0]));
    EXPECT_FALSE(opt->IsOptimizing());
    EXPECT_EQ(REQUEST_BAD_DEDICATED, pool.ReleaseOptimizationConnection(paths[0], opt));

    // An exclusive connection left alone is closed; the catalog is free again.
    CDBConnection* exclusive = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, pool.ObtainExclusiveConnection(paths[1], &exclusive, DB_MODE_EXCLUSIVE));
    const int before = pool.ConnectionTotal();
    for (int i = 0; i < CConnectionManager::kIdleCountdown; ++i) pool.TimeoutTick();
    EXPECT_EQ(before - 1, pool.ConnectionTotal());
    CDBConnection* free = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, pool.ObtainConnection(paths[1], &free, nullptr));
    pool.ReturnConnection(free);
}

TEST_F(ConnectionPoolTest, ADisconnectedConnectionGivenBackIsClosedAndFreeingIdleOnesCloses) {
    CConnectionManager pool;
    CDBConnection *a = nullptr, *b = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, pool.ObtainConnection(paths[0], &a, nullptr));
    ASSERT_EQ(REQUEST_SUCCESS, pool.ObtainConnection(paths[0], &b, nullptr));
    EXPECT_NE(a, b);  // requests on one catalog run on separate connections
    (void)a->Disconnect();  // as after a database-kit error
    pool.ReturnConnection(a);
    pool.ReturnConnection(b);
    EXPECT_EQ(1, pool.IdleCount());
    EXPECT_EQ(REQUEST_SUCCESS, pool.FreeIdleConnections(paths[0]));
    EXPECT_EQ(0, pool.IdleCount());
    EXPECT_EQ(0, pool.ConnectionTotal());
}

}  // namespace
}  // namespace cat::test
