// Catalog notifications: merged while queued, delivered after requests,
// held back when they repeat within 500 ms.
#include <gtest/gtest.h>

#include <vector>

#include "catalog/request/catalog_notifications.h"

namespace cat {
namespace {

struct Recorder : CNotificationHandlers {
    std::vector<unsigned> flags;
    int Handle(CNotification* n) override {
        flags.push_back(n->FirstValue());
        return 1;
    }
};

class NotificationQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        DrainUpdateNotifications();
        queue.Reset();
        queue.SetClockForTesting([this] { return tick; });
    }
    void TearDown() override {
        queue.SetClockForTesting(nullptr);
        queue.Reset();
    }
    static void post(unsigned flags) {
        CDBUpdateNotif n("/catalog/");
        n.flags = flags;
        PostUpdateNotification(n);
    }
    CNotificationQueue& queue = CNotificationQueue::Instance();
    std::uint32_t tick = 100000;
};

TEST_F(NotificationQueueTest, ABurstArrivesOnceWithTheUnionOfItsFlags) {
    post(16);
    post(128);
    Recorder r;
    queue.Deliver(&r);
    EXPECT_EQ((std::vector<unsigned>{144}), r.flags);
    EXPECT_EQ(0u, queue.Count());
}

TEST_F(NotificationQueueTest, TheSameFlagsWithinHalfASecondWaitForALaterDelivery) {
    Recorder r;
    struct Step {
        std::uint32_t advance;
        unsigned flags;
        std::vector<unsigned> delivered;  // by this delivery
    };
    const Step steps[] = {
        {0, 64, {64}},
        {100, 64, {}},    // the same flags 100 ms later: held back
        {100, 0, {}},     // nothing new, still within 500 ms
        {300, 0, {64}},   // 500 ms after the last hand-out: out it goes
        {10, 32, {32}},   // other flags pass at once
    };
    for (const Step& s : steps) {
        tick += s.advance;
        if (s.flags) post(s.flags);
        r.flags.clear();
        queue.Deliver(&r);
        EXPECT_EQ(s.delivered, r.flags) << "at +" << s.advance;
    }
}

TEST_F(NotificationQueueTest, WithoutAHandlerNothingIsDeliveredAndNothingLost) {
    post(16);
    queue.Deliver(nullptr);
    Recorder r;
    queue.Deliver(&r);
    EXPECT_EQ((std::vector<unsigned>{16}), r.flags);

    // Maintenance notifications never merge; the base handler takes any.
    queue.Queue(std::make_unique<CDBMaintenanceNotif>("/a/"));
    queue.Queue(std::make_unique<CDBMaintenanceNotif>("/a/"));
    EXPECT_EQ(2u, queue.Count());
    CNotificationHandlers base;
    CDBMaintenanceNotif m;
    EXPECT_EQ(1, base.Handle(&m));
}

}  // namespace
}  // namespace cat
