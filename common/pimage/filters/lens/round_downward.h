// The lens warps sample in round-toward-negative-infinity: nearest pixels,
// table indices and the samplers' integer conversions are floors. An object
// of this class switches the thread's rounding mode for its lifetime.
#pragma once

#include <cfenv>

class RoundDownward {
public:
    RoundDownward() : m_saved(std::fegetround()) { std::fesetround(FE_DOWNWARD); }
    ~RoundDownward() { std::fesetround(m_saved); }
    RoundDownward(const RoundDownward&) = delete;
    RoundDownward& operator=(const RoundDownward&) = delete;

private:
    int m_saved;
};
