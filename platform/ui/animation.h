// Animation service: variables whose values follow transitions over time,
// storyboards that start a set of transitions together, a manager that
// advances them and reports when it turns busy or idle, and a timer that
// tells the time and, when asked, keeps the manager going from the
// user-interface loop. Times are seconds on the clock of the message layer
// (ui::TickCount), so tests that replace that clock drive animations too.
//
// With animations switched off (SetAnimationsEnabled(false), or
// TOLVEX_NO_ANIMATIONS=1) a scheduled storyboard lands at once: its variables
// take their final values and the manager reports busy, then idle, in the
// same call.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace ui {

// The program-wide switch for animated transitions (pane slides, zooms).
void SetAnimationsEnabled(bool on);
bool AnimationsEnabled();

enum class AnimationStatus { Idle = 0, Busy = 1 };
enum class IdleBehavior { Continue = 0, Disable = 1 };

// How a variable moves from the value it has when its storyboard starts.
class AnimationTransition {
public:
    virtual ~AnimationTransition() = default;
    // Called when the storyboard starts: the variable's value and velocity
    // (units per second) at that moment.
    virtual void Begin(double value, double velocity) = 0;
    virtual double Duration() const = 0;
    // Value and velocity `t` seconds after the start (0 .. Duration()).
    virtual double ValueAt(double t) const = 0;
    virtual double VelocityAt(double t) const = 0;
    virtual double FinalValue() const = 0;
};
using AnimationTransitionPtr = std::shared_ptr<AnimationTransition>;

// Slows down to a stop at the final value: a cubic from the starting value
// and velocity to the final value with zero velocity, over the maximum
// duration.
AnimationTransitionPtr CreateSmoothStopTransition(double maximumDuration, double finalValue);
// Constant acceleration for the first accelerationRatio of the duration,
// constant deceleration to rest for the last decelerationRatio, constant
// speed between (the two ratios sum to at most 1).
AnimationTransitionPtr CreateAccelerateDecelerateTransition(double duration, double finalValue,
                                                            double accelerationRatio, double decelerationRatio);

class AnimationVariable {
public:
    explicit AnimationVariable(double initial) : m_value(initial), m_final(initial) {}
    double GetValue() const { return m_value; }
    // The value the variable ends at when its scheduled transitions finish.
    double GetFinalValue() const { return m_final; }
    double GetVelocity() const { return m_velocity; }

private:
    friend class AnimationManager;
    friend class Storyboard;
    double m_value;
    double m_final;
    double m_velocity = 0;
};
using AnimationVariablePtr = std::shared_ptr<AnimationVariable>;

class AnimationManager;

class Storyboard : public std::enable_shared_from_this<Storyboard> {
public:
    // One transition per variable and storyboard; false when the variable
    // has one here already or an argument is missing.
    bool AddTransition(const AnimationVariablePtr& variable, const AnimationTransitionPtr& transition);
    // Starts every transition at `time`; a variable animated by an earlier
    // storyboard is taken over from its current value and velocity. False
    // when the storyboard was scheduled before.
    bool Schedule(double time);
    void Abandon();
    bool IsRunning() const { return m_scheduled && !m_finished; }

private:
    friend class AnimationManager;
    explicit Storyboard(AnimationManager* manager) : m_manager(manager) {}
    // Moves the variables to `time`; true when every transition ended.
    bool Advance(double time);

    struct Entry {
        AnimationVariablePtr variable;
        AnimationTransitionPtr transition;
    };
    AnimationManager* m_manager;
    std::vector<Entry> m_entries;
    double m_start = 0;
    bool m_scheduled = false;
    bool m_finished = false;
};
using StoryboardPtr = std::shared_ptr<Storyboard>;

class AnimationManager {
public:
    using StatusHandler = std::function<void(AnimationStatus newStatus, AnimationStatus previousStatus)>;

    AnimationManager() = default;
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    AnimationVariablePtr CreateAnimationVariable(double initial) { return std::make_shared<AnimationVariable>(initial); }
    StoryboardPtr CreateStoryboard();
    // Moves every running storyboard to `time`; answers the status after.
    AnimationStatus Update(double time);
    AnimationStatus GetStatus() const { return m_status; }
    void AbandonAllStoryboards();
    // Called on every change of status (null removes it).
    void SetManagerEventHandler(StatusHandler handler) { m_handler = std::move(handler); }

private:
    friend class Storyboard;
    friend class AnimationTimer;
    void Started(const StoryboardPtr& storyboard);
    void SetStatus(AnimationStatus status);

    std::vector<StoryboardPtr> m_running;
    AnimationStatus m_status = AnimationStatus::Idle;
    StatusHandler m_handler;
    std::function<void()> m_onBusy;  // set by a timer that drives this manager
};

class AnimationTimer {
public:
    AnimationTimer();
    ~AnimationTimer();
    AnimationTimer(const AnimationTimer&) = delete;
    AnimationTimer& operator=(const AnimationTimer&) = delete;

    // Seconds on the message layer's clock.
    double GetTime() const;
    // While the manager is busy the timer advances it every frame from the
    // user-interface loop; with IdleBehavior::Disable it stops ticking once
    // the manager is idle. A null manager stops it.
    void SetTimerUpdateHandler(AnimationManager* manager, IdleBehavior behavior);
    bool IsTicking() const;
    // One tick now (what the loop's timer does every frame).
    void Tick();

    static constexpr unsigned kFrameMs = 16;

private:
    class Pump;
    std::unique_ptr<Pump> m_pump;
    AnimationManager* m_manager = nullptr;
    IdleBehavior m_behavior = IdleBehavior::Disable;
};

}  // namespace ui
