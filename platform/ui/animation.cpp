#include "platform/ui/animation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/ui/messages.h"
#include "platform/ui/window.h"

namespace ui {

namespace {

std::atomic<int>& AnimationSwitch() {
    static std::atomic<int> on{-1};  // -1: not decided yet (the environment decides)
    return on;
}

// v(t) from (p0, v0) to (p1, 0) over d seconds, as a cubic Hermite curve.
class SmoothStop final : public AnimationTransition {
public:
    SmoothStop(double maximumDuration, double finalValue) : m_duration(std::max(0.0, maximumDuration)), m_p1(finalValue) {}
    void Begin(double value, double velocity) override {
        m_p0 = value;
        m_v0 = velocity;
    }
    double Duration() const override { return m_duration; }
    double ValueAt(double t) const override {
        if (m_duration <= 0) return m_p1;
        const double s = std::clamp(t / m_duration, 0.0, 1.0);
        const double h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s, h01 = -2 * s * s * s + 3 * s * s;
        return h00 * m_p0 + h10 * m_duration * m_v0 + h01 * m_p1;
    }
    double VelocityAt(double t) const override {
        if (m_duration <= 0) return 0;
        const double s = std::clamp(t / m_duration, 0.0, 1.0);
        const double d00 = 6 * s * s - 6 * s, d10 = 3 * s * s - 4 * s + 1, d01 = -6 * s * s + 6 * s;
        return (d00 * m_p0 + d01 * m_p1) / m_duration + d10 * m_v0;
    }
    double FinalValue() const override { return m_p1; }

private:
    double m_duration;
    double m_p0 = 0, m_v0 = 0, m_p1;
};

// Rest (or the starting velocity) -> accelerate -> cruise -> decelerate,
// covering exactly the distance to the final value in the duration.
class AccelerateDecelerate final : public AnimationTransition {
public:
    AccelerateDecelerate(double duration, double finalValue, double acceleration, double deceleration)
        : m_duration(std::max(0.0, duration)), m_p1(finalValue) {
        m_ta = std::clamp(acceleration, 0.0, 1.0);
        m_td = std::clamp(deceleration, 0.0, 1.0 - m_ta);
    }
    void Begin(double value, double) override { m_p0 = value; }
    double Duration() const override { return m_duration; }
    double ValueAt(double t) const override {
        if (m_duration <= 0) return m_p1;
        return m_p0 + (m_p1 - m_p0) * Fraction(std::clamp(t / m_duration, 0.0, 1.0));
    }
    double VelocityAt(double t) const override {
        if (m_duration <= 0) return 0;
        return (m_p1 - m_p0) * Speed(std::clamp(t / m_duration, 0.0, 1.0)) / m_duration;
    }
    double FinalValue() const override { return m_p1; }

private:
    // The cruise speed c (in fractions of the distance per unit of time)
    // satisfies c (1 - ta / 2 - td / 2) = 1.
    double Cruise() const { return 1.0 / (1.0 - m_ta / 2 - m_td / 2); }
    double Speed(double s) const {
        const double c = Cruise();
        if (s < m_ta) return c * s / m_ta;
        if (s > 1 - m_td) return c * (1 - s) / m_td;
        return c;
    }
    double Fraction(double s) const {
        const double c = Cruise();
        if (s < m_ta) return c * s * s / (2 * m_ta);
        const double afterAcceleration = c * m_ta / 2;
        if (s <= 1 - m_td) return afterAcceleration + c * (s - m_ta);
        const double r = 1 - s;  // time left
        return 1 - c * r * r / (2 * m_td);
    }
    double m_duration;
    double m_p0 = 0, m_p1;
    double m_ta, m_td;
};

}  // namespace

void SetAnimationsEnabled(bool on) { AnimationSwitch() = on ? 1 : 0; }

bool AnimationsEnabled() {
    int v = AnimationSwitch();
    if (v < 0) {
        const char* env = std::getenv("TOLVEX_NO_ANIMATIONS");
        v = (env && *env && std::string(env) != "0") ? 0 : 1;
        AnimationSwitch() = v;
    }
    return v != 0;
}

AnimationTransitionPtr CreateSmoothStopTransition(double maximumDuration, double finalValue) {
    return std::make_shared<SmoothStop>(maximumDuration, finalValue);
}

AnimationTransitionPtr CreateAccelerateDecelerateTransition(double duration, double finalValue,
                                                            double accelerationRatio, double decelerationRatio) {
    return std::make_shared<AccelerateDecelerate>(duration, finalValue, accelerationRatio, decelerationRatio);
}

// ---- storyboards ----------------------------------------------------------------

bool Storyboard::AddTransition(const AnimationVariablePtr& variable, const AnimationTransitionPtr& transition) {
    if (!variable || !transition || m_scheduled) return false;
    for (const Entry& e : m_entries)
        if (e.variable == variable) return false;
    m_entries.push_back({variable, transition});
    return true;
}

bool Storyboard::Schedule(double time) {
    if (m_scheduled || !m_manager) return false;
    m_scheduled = true;
    m_start = time;
    // A variable another storyboard moves now belongs to this one.
    for (const StoryboardPtr& other : m_manager->m_running) {
        auto& theirs = other->m_entries;
        for (const Entry& mine : m_entries)
            theirs.erase(std::remove_if(theirs.begin(), theirs.end(),
                                        [&](const Entry& e) { return e.variable == mine.variable; }),
                         theirs.end());
    }
    for (Entry& e : m_entries) {
        e.transition->Begin(e.variable->m_value, e.variable->m_velocity);
        e.variable->m_final = e.transition->FinalValue();
    }
    if (!AnimationsEnabled()) {
        // Lands at once.
        for (Entry& e : m_entries) {
            e.variable->m_value = e.transition->FinalValue();
            e.variable->m_velocity = 0;
        }
        m_finished = true;
        m_manager->SetStatus(AnimationStatus::Busy);
        m_manager->Update(time);
        return true;
    }
    m_manager->Started(shared_from_this());
    return true;
}

void Storyboard::Abandon() {
    m_finished = true;
    for (Entry& e : m_entries) {
        e.variable->m_final = e.variable->m_value;
        e.variable->m_velocity = 0;
    }
}

bool Storyboard::Advance(double time) {
    if (m_finished) return true;
    bool done = true;
    for (Entry& e : m_entries) {
        const double t = std::max(0.0, time - m_start);
        if (t >= e.transition->Duration()) {
            e.variable->m_value = e.transition->FinalValue();
            e.variable->m_velocity = 0;
        } else {
            e.variable->m_value = e.transition->ValueAt(t);
            e.variable->m_velocity = e.transition->VelocityAt(t);
            done = false;
        }
    }
    m_finished = done;
    return done;
}

// ---- manager ---------------------------------------------------------------------

StoryboardPtr AnimationManager::CreateStoryboard() { return StoryboardPtr(new Storyboard(this)); }

void AnimationManager::Started(const StoryboardPtr& storyboard) {
    m_running.push_back(storyboard);
    SetStatus(AnimationStatus::Busy);
    if (m_onBusy) m_onBusy();
}

AnimationStatus AnimationManager::Update(double time) {
    // A copy: a status handler may schedule or abandon storyboards.
    std::vector<StoryboardPtr> running = m_running;
    for (const StoryboardPtr& s : running) s->Advance(time);
    m_running.erase(std::remove_if(m_running.begin(), m_running.end(), [](const StoryboardPtr& s) { return s->m_finished; }),
                    m_running.end());
    SetStatus(m_running.empty() ? AnimationStatus::Idle : AnimationStatus::Busy);
    return m_status;
}

void AnimationManager::AbandonAllStoryboards() {
    std::vector<StoryboardPtr> running;
    running.swap(m_running);
    for (const StoryboardPtr& s : running) s->Abandon();
    SetStatus(AnimationStatus::Idle);
}

void AnimationManager::SetStatus(AnimationStatus status) {
    if (status == m_status) return;
    const AnimationStatus previous = m_status;
    m_status = status;
    if (m_handler) {
        StatusHandler handler = m_handler;  // the handler may replace itself
        handler(status, previous);
    }
}

// ---- timer -----------------------------------------------------------------------

// A message-only window whose timer ticks the animation timer.
class AnimationTimer::Pump : public Window {
public:
    explicit Pump(AnimationTimer* owner) : m_owner(owner) { CreateMessageOnly(); }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == sys::WM_TIMER && wp == kTimerId) {
            m_owner->Tick();
            return 0;
        }
        return Window::WindowProc(msg, wp, lp);
    }
    void Start() {
        if (!m_running) m_running = SetTimer(kTimerId, kFrameMs) != 0;
    }
    void Stop() {
        if (m_running) KillTimer(kTimerId);
        m_running = false;
    }
    bool Running() const { return m_running; }

private:
    static constexpr UINT_PTR kTimerId = 1;
    AnimationTimer* m_owner;
    bool m_running = false;
};

AnimationTimer::AnimationTimer() : m_pump(std::make_unique<Pump>(this)) {}

AnimationTimer::~AnimationTimer() {
    if (m_manager) m_manager->m_onBusy = nullptr;
}

double AnimationTimer::GetTime() const { return static_cast<double>(TickCount()) / 1000.0; }

void AnimationTimer::SetTimerUpdateHandler(AnimationManager* manager, IdleBehavior behavior) {
    if (m_manager && m_manager != manager) m_manager->m_onBusy = nullptr;
    m_manager = manager;
    m_behavior = behavior;
    if (!manager) {
        m_pump->Stop();
        return;
    }
    manager->m_onBusy = [this] { m_pump->Start(); };
    if (manager->GetStatus() == AnimationStatus::Busy || behavior == IdleBehavior::Continue) m_pump->Start();
}

bool AnimationTimer::IsTicking() const { return m_pump->Running(); }

void AnimationTimer::Tick() {
    if (!m_manager) {
        m_pump->Stop();
        return;
    }
    const AnimationStatus status = m_manager->Update(GetTime());
    if (status == AnimationStatus::Idle && m_behavior == IdleBehavior::Disable) m_pump->Stop();
}

}  // namespace ui
