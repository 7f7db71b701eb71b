// Prints the clock readings and the seed forms, one "name value" line each, exactly.
#include <cstdio>

#include "common/clock_seeds.h"

// The output must stay one name and one value without blanks per line, because its reader extracts
// alternating words into a map and compares the values as text.
int main() {
    std::printf("seconds_since_epoch %lld\n",
                static_cast<long long>(common::seconds_since_epoch()));
    std::printf("seconds_since_midnight %.17g\n", double(common::seconds_since_midnight(0.0f)));
    // The argument is taken off the reading and a negative difference gains a day: at midnight, 0
    // - 3600 prints as 82800.
    std::printf("seconds_since_midnight_after_3600 %.17g\n",
                double(common::seconds_since_midnight(3600.0f)));
    std::printf("clock_seed_epoch_seconds %.17g\n", common::clock_seed_epoch_seconds());
    std::printf("clock_seed_centiseconds %.17g\n", common::clock_seed_centiseconds());
    std::printf("clock_seed_centisecond_state %u\n",
                static_cast<unsigned>(common::clock_seed_centisecond_state()));
    std::printf("clock_seed_seconds_of_day %d\n",
                static_cast<int>(common::clock_seed_seconds_of_day()));
    return 0;
}
