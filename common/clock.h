// The one source of "now" for the whole program, replaceable in tests.
#pragma once

#include <chrono>
#include <memory>

#include "common/date_time.h"

namespace quenbal {

class Clock {
  public:
    virtual ~Clock() = default;

    // Wall-clock time; tests replace it with setInstance().
    virtual std::chrono::system_clock::time_point currentTime() const;

    static std::chrono::system_clock::time_point now();
    // Local calendar date and time of now().
    static DateTime localNow();
    // Monotonic time for time-outs and waits; never replaced, never jumps.
    static std::chrono::steady_clock::time_point monotonic();

    // nullptr restores the system clock.
    static void setInstance(std::shared_ptr<Clock> clock);
    static std::shared_ptr<Clock> instance();
};

// A clock that stands still until told to move; for tests and demos.
class FixedClock : public Clock {
  public:
    explicit FixedClock(std::chrono::system_clock::time_point at) : at_(at) {}
    explicit FixedClock(const DateTime& localAt) : at_(localAt.toTimePoint()) {}
    std::chrono::system_clock::time_point currentTime() const override { return at_; }
    void set(std::chrono::system_clock::time_point at) { at_ = at; }
    void advance(std::chrono::system_clock::duration by) { at_ += by; }

  private:
    std::chrono::system_clock::time_point at_;
};

}  // namespace quenbal
