/*
 * Keeps one replaceable Clock per process behind a mutex. instance() creates the system clock
 * lazily, including again after setInstance(nullptr). now() and localNow() read the current
 * instance on each call, while monotonic() bypasses it.
 */
#include "common/clock.h"

#include <mutex>

namespace quenbal {

namespace {
std::mutex gMutex;
std::shared_ptr<Clock> gInstance;
}  // namespace

std::chrono::system_clock::time_point Clock::currentTime() const {
    return std::chrono::system_clock::now();
}

std::shared_ptr<Clock> Clock::instance() {
    std::lock_guard lock(gMutex);
    if (!gInstance) {
        gInstance = std::make_shared<Clock>();
    }
    return gInstance;
}

void Clock::setInstance(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(gMutex);
    gInstance = std::move(clock);
}

std::chrono::system_clock::time_point Clock::now() {
    return instance()->currentTime();
}

DateTime Clock::localNow() {
    return DateTime::FromTimePoint(now());
}

std::chrono::steady_clock::time_point Clock::monotonic() {
    return std::chrono::steady_clock::now();
}

}  // namespace quenbal
