#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ui/animation.h"
#include "platform/ui/messages.h"

using namespace ui;

namespace {

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetAnimationsEnabled(true);
        SetClockForTesting([this] { return m_now; });
    }
    void TearDown() override {
        SetClockForTesting(nullptr);
        SetAnimationsEnabled(true);
    }
    std::uint64_t m_now = 10000;  // milliseconds
};

TEST(AnimationTransitions, EndsSpeedsAndShapes) {
    struct Case {
        const char* name;
        AnimationTransitionPtr t;
        double start, velocity;
        double midValue;  // at half the duration
    };
    const Case cases[] = {
        // From rest: the cubic's middle is halfway.
        {"smooth stop from rest", CreateSmoothStopTransition(0.3, 10), 0, 0, 5},
        // Already moving toward the target: ahead of the halfway point.
        {"smooth stop moving", CreateSmoothStopTransition(0.3, 10), 0, 40, 6.5},
        // Accelerating all the way: a quarter of the distance at half time.
        {"accelerate", CreateAccelerateDecelerateTransition(0.1, 100, 1.0, 0.0), 0, 0, 25},
        // Symmetric: halfway at half time.
        {"accelerate and decelerate", CreateAccelerateDecelerateTransition(0.1, 100, 0.5, 0.5), 0, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.t->Begin(c.start, c.velocity);
        const double d = c.t->Duration();
        EXPECT_DOUBLE_EQ(c.t->ValueAt(0), c.start);
        EXPECT_NEAR(c.t->ValueAt(d / 2), c.midValue, 1e-9);
        EXPECT_DOUBLE_EQ(c.t->ValueAt(d), c.t->FinalValue());
        EXPECT_DOUBLE_EQ(c.t->ValueAt(2 * d), c.t->FinalValue());
        // Never past the target on the way.
        for (int i = 0; i <= 20; ++i) EXPECT_LE(c.t->ValueAt(d * i / 20), c.t->FinalValue() + 1e-9);
    }
    auto stop = CreateSmoothStopTransition(0.3, 10);
    stop->Begin(0, 0);
    EXPECT_NEAR(stop->VelocityAt(0.3), 0, 1e-9);  // comes to rest
}

TEST_F(AnimationTest, StoryboardRunsFromBusyToIdle) {
    AnimationManager manager;
    std::vector<std::pair<AnimationStatus, AnimationStatus>> seen;
    manager.SetManagerEventHandler([&](AnimationStatus s, AnimationStatus p) { seen.emplace_back(s, p); });
    auto zoom = manager.CreateAnimationVariable(1.0);
    auto board = manager.CreateStoryboard();
    ASSERT_TRUE(board->AddTransition(zoom, CreateSmoothStopTransition(0.3, 2.0)));
    EXPECT_FALSE(board->AddTransition(zoom, CreateSmoothStopTransition(0.3, 3.0)));  // one per variable
    ASSERT_TRUE(board->Schedule(10.0));
    EXPECT_FALSE(board->Schedule(10.0));
    EXPECT_EQ(manager.GetStatus(), AnimationStatus::Busy);
    EXPECT_DOUBLE_EQ(zoom->GetFinalValue(), 2.0);
    EXPECT_EQ(manager.Update(10.15), AnimationStatus::Busy);
    EXPECT_GT(zoom->GetValue(), 1.0);
    EXPECT_LT(zoom->GetValue(), 2.0);
    EXPECT_EQ(manager.Update(10.3), AnimationStatus::Idle);
    EXPECT_DOUBLE_EQ(zoom->GetValue(), 2.0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, AnimationStatus::Busy);
    EXPECT_EQ(seen[1].first, AnimationStatus::Idle);
}

TEST_F(AnimationTest, NewStoryboardTakesAVariableOverWhereItIs) {
    AnimationManager manager;
    auto v = manager.CreateAnimationVariable(0);
    auto first = manager.CreateStoryboard();
    first->AddTransition(v, CreateSmoothStopTransition(1.0, 100));
    first->Schedule(0);
    manager.Update(0.5);
    const double reached = v->GetValue();
    auto second = manager.CreateStoryboard();
    second->AddTransition(v, CreateSmoothStopTransition(1.0, 0));
    second->Schedule(0.5);
    manager.Update(0.5);
    EXPECT_DOUBLE_EQ(v->GetValue(), reached);  // no jump
    manager.Update(1.5);
    EXPECT_DOUBLE_EQ(v->GetValue(), 0);
    EXPECT_EQ(manager.GetStatus(), AnimationStatus::Idle);
    // Abandoning stops where the variable is.
    auto third = manager.CreateStoryboard();
    third->AddTransition(v, CreateSmoothStopTransition(1.0, 50));
    third->Schedule(2.0);
    manager.Update(2.5);
    const double at = v->GetValue();
    manager.AbandonAllStoryboards();
    EXPECT_EQ(manager.GetStatus(), AnimationStatus::Idle);
    manager.Update(5.0);
    EXPECT_DOUBLE_EQ(v->GetValue(), at);
    EXPECT_DOUBLE_EQ(v->GetFinalValue(), at);
}

TEST_F(AnimationTest, WithAnimationsOffAStoryboardLandsAtOnce) {
    SetAnimationsEnabled(false);
    AnimationManager manager;
    std::vector<AnimationStatus> seen;
    manager.SetManagerEventHandler([&](AnimationStatus s, AnimationStatus) { seen.push_back(s); });
    auto v = manager.CreateAnimationVariable(1.0);
    auto board = manager.CreateStoryboard();
    board->AddTransition(v, CreateSmoothStopTransition(0.3, 4.0));
    ASSERT_TRUE(board->Schedule(1.0));
    EXPECT_DOUBLE_EQ(v->GetValue(), 4.0);
    EXPECT_EQ(manager.GetStatus(), AnimationStatus::Idle);
    EXPECT_EQ(seen, (std::vector<AnimationStatus>{AnimationStatus::Busy, AnimationStatus::Idle}));
}

TEST_F(AnimationTest, TimerDrivesTheManagerFromTheLoopAndStopsWhenIdle) {
    AnimationManager manager;
    AnimationTimer timer;
    EXPECT_DOUBLE_EQ(timer.GetTime(), 10.0);
    timer.SetTimerUpdateHandler(&manager, IdleBehavior::Disable);
    EXPECT_FALSE(timer.IsTicking());  // idle: nothing to drive
    auto v = manager.CreateAnimationVariable(0);
    auto board = manager.CreateStoryboard();
    board->AddTransition(v, CreateAccelerateDecelerateTransition(0.1, 1.0, 1.0, 0.0));
    board->Schedule(timer.GetTime());
    EXPECT_TRUE(timer.IsTicking());
    m_now += AnimationTimer::kFrameMs;
    PumpPendingMessages();
    EXPECT_GT(v->GetValue(), 0.0);
    EXPECT_LT(v->GetValue(), 1.0);
    m_now += 200;
    PumpPendingMessages();
    EXPECT_DOUBLE_EQ(v->GetValue(), 1.0);
    EXPECT_EQ(manager.GetStatus(), AnimationStatus::Idle);
    EXPECT_FALSE(timer.IsTicking());
}

}  // namespace
