#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "tests/support/program_run.h"

namespace {

// The probe's "name value" lines under the given UTC clock.
std::map<std::string, std::string> readings_at(const std::string& clock) {
    test_support::RunOptions options;
    options.clock = clock;
    const test_support::RunResult run = test_support::run_program("clockprobe", options);
    EXPECT_EQ(run.status, 0) << run.standard_error;
    std::map<std::string, std::string> readings;
    std::istringstream lines(run.standard_output);
    std::string name, value;
    while (lines >> name >> value) readings[name] = value;
    return readings;
}

TEST(ClockSeeds, ReadingsAndSeedsAtFixedClocks) {
    using Readings = std::map<std::string, std::string>;
    struct Case {
        const char* clock;
        Readings expected;
    };
    const Case cases[] = {
        {"2026-03-01 12:34:56",
         {{"seconds_since_epoch", "1772368496"},
          {"seconds_since_midnight", "45296"},
          {"seconds_since_midnight_after_3600", "41696"},
          {"clock_seed_epoch_seconds", "1772368496"},
          {"clock_seed_centiseconds", "4529600"},
          {"clock_seed_centisecond_state", "4529600"},
          {"clock_seed_seconds_of_day", "45296"}}},
        // A reading of 0: the double seed becomes 1, the 32-bit state keeps 0; the difference
        // with t0 wraps past midnight.
        {"2026-03-01 00:00:00",
         {{"seconds_since_epoch", "1772323200"},
          {"seconds_since_midnight", "0"},
          {"seconds_since_midnight_after_3600", "82800"},
          {"clock_seed_centiseconds", "1"},
          {"clock_seed_centisecond_state", "0"},
          {"clock_seed_seconds_of_day", "0"}}},
        // Resolution 1/128 s and truncation: 86399.999 stays below 86400 (rounding would give it).
        {"2026-03-01 23:59:59.999",
         {{"seconds_since_midnight", "86399.9921875"},
          {"clock_seed_centiseconds", "8639999"},
          {"clock_seed_centisecond_state", "8639999"},
          {"clock_seed_seconds_of_day", "86399"}}},
        // 72000.999 truncates to 72000 + 127/128, seed 7200099 (rounding would give 7200100).
        {"2026-03-01 20:00:00.999",
         {{"seconds_since_midnight", "72000.9921875"},
          {"clock_seed_centiseconds", "7200099"},
          {"clock_seed_centisecond_state", "7200099"},
          {"clock_seed_seconds_of_day", "72000"}}},
        // Past 2038 the epoch seconds keep their full value.
        {"2040-01-01 00:00:00",
         {{"seconds_since_epoch", "2208988800"}, {"clock_seed_epoch_seconds", "2208988800"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        const Readings readings = readings_at(c.clock);
        for (const auto& [name, value] : c.expected) EXPECT_EQ(readings.at(name), value) << name;
    }
}

}  // namespace
