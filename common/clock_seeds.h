// Clock readings and the random seeds taken from them, once per run.
#pragma once

#include <cstdint>

namespace common {

// Whole seconds since 1970-01-01 00:00:00 UTC (kept in 64 bits: no wrap in 2038).
std::int64_t seconds_since_epoch();

// Local time of day in seconds with milliseconds, truncated (not rounded) to single precision,
// minus t0, plus 86400 when the difference is negative.
float seconds_since_midnight(float t0);

// The four seed forms.
// Epoch seconds as a double: the lehmer_uniform seed of tolvena and fenolda.
double clock_seed_epoch_seconds();
// Whole hundredths of a second since local midnight, as a double: the lehmer_uniform seed of
// sarvelo and the park_miller_uniform seed of dorniva, grumalt and hestoro. A reading of 0 (the
// first hundredth after midnight) gives 1, since a zero state makes every draw 0.
double clock_seed_centiseconds();
// The same hundredths as the 32-bit state of mixed_lcg_uniform (vescalo, quemaro, jalvina,
// kumbrel); 0 is a valid state there and is kept.
std::uint32_t clock_seed_centisecond_state();
// Whole seconds since local midnight (lirvano).
std::int32_t clock_seed_seconds_of_day();

}  // namespace common
