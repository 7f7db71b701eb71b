// The three uniform generators of the suite and the normal deviates built on them.
// Every generator works on the caller's one state for the run, passed by reference.
#pragma once

#include <cstdint>

namespace common {

// seed = 16807 x seed mod 2^31 (exact in double precision); returns seed / 2^31 in [0, 1).
double lehmer_uniform(double& seed);

// sqrt(-2 ln u1) x cos(6.2832 u2) from two lehmer_uniform draws (u1 first), the angle factor
// held in single precision. u1 = 0 ends the run with the logarithm's math error.
double box_muller_normal(double& seed);

// s = 16807 x s mod (2^31 - 1) (exact in double precision); returns s / (2^31 - 1) rounded to
// single precision. dorniva widens the result to double.
float park_miller_uniform(double& state);

// state = 69069 x state + 1 mod 2^32; returns the top 24 bits of the state as a fraction.
float mixed_lcg_uniform(std::uint32_t& state);

// Lower-tail standard normal quantile by the rational approximation 26.2.23 of Abramowitz and
// Stegun, every intermediate stored in the precision of Real. The single-precision instance
// holds the tail probability at least 1e-8; the double-precision instance has no floor.
template <typename Real>
Real normal_quantile(Real p);
template <> float normal_quantile<float>(float p);
template <> double normal_quantile<double>(double p);

// Whether normal_deviate reports, on standard output, a tail probability below the floor.
enum class TailFloorWarning { none, console };

// One standard normal deviate: normal_quantile of one park_miller_uniform draw, with the tail
// floor, in the precision of Real (float: grumalt and hestoro, double: dorniva). hestoro's
// instance writes "XNORmal", q, "---> 1.e-8" to standard output before the floor is applied.
template <typename Real, TailFloorWarning warning = TailFloorWarning::none>
Real normal_deviate(double& state);
template <> float normal_deviate<float, TailFloorWarning::none>(double& state);
template <> float normal_deviate<float, TailFloorWarning::console>(double& state);
template <> double normal_deviate<double, TailFloorWarning::none>(double& state);

// The normal deviate of the locus-level simulations: the single-precision normal_quantile of one
// mixed_lcg_uniform draw.
float mixed_lcg_normal(std::uint32_t& state);

// Mean standardised deviation of the best fraction p of a normal population (0 < p < 1), all in
// double precision.
double selection_intensity(double p);

}  // namespace common
