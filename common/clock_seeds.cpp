#include "common/clock_seeds.h"

#include <cmath>
#include <ctime>

#include "common/checked_math.h"

namespace common {

namespace {

timespec read_clock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// The seed factor of the centisecond seeds, a single-precision constant.
constexpr float SEED_FACTOR = 100.0f;

// Whole hundredths of a second since local midnight (0 in the first hundredth).
std::int32_t centiseconds_since_midnight() {
    return static_cast<std::int32_t>(
        std::trunc(double(seconds_since_midnight(0.0f)) * double(SEED_FACTOR)));
}

}  // namespace

std::int64_t seconds_since_epoch() { return static_cast<std::int64_t>(read_clock().tv_sec); }

float seconds_since_midnight(float t0) {
    const timespec now = read_clock();
    tm local{};
    tzset();
    localtime_r(&now.tv_sec, &local);
    const long milliseconds = now.tv_nsec / 1000000;
    const double time_of_day = double(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) +
                               double(milliseconds) * 0.001;
    // Truncate toward zero to single precision: step down when rounding went up.
    float t = to_single(time_of_day);
    if (double(t) > time_of_day) t = std::nextafter(t, 0.0f);
    double elapsed = double(t) - double(t0);
    if (elapsed < 0.0) elapsed += 86400.0;
    return to_single(elapsed);
}

double clock_seed_epoch_seconds() { return double(seconds_since_epoch()); }

double clock_seed_centiseconds() {
    const std::int32_t centiseconds = centiseconds_since_midnight();
    return centiseconds == 0 ? 1.0 : double(centiseconds);
}

std::uint32_t clock_seed_centisecond_state() {
    return static_cast<std::uint32_t>(centiseconds_since_midnight());
}

std::int32_t clock_seed_seconds_of_day() {
    return static_cast<std::int32_t>(std::trunc(seconds_since_midnight(0.0f)));
}

}  // namespace common
