/*
 * Produces uniform random numbers from three integer recurrences and turns them into normal
 * deviates, either by the Box-Muller formula or through an approximate normal quantile. Each draw
 * advances the caller's state in place, so the order and number of calls determine the sequence.
 * The quantile functions share one template whose parameters select the stored precision, the tail
 * floor and the warning. The selection intensity uses the same quantile but draws nothing.
 */
#include "common/generators.h"

#include <cmath>
#include <type_traits>

#include "common/checked_math.h"
#include "common/free_format_writer.h"
#include "common/text_file.h"

namespace common {

namespace {

constexpr double MULTIPLIER = 16807.0;
constexpr double LEHMER_MODULUS = 2147483648.0;      // 2^31
constexpr double PARK_MILLER_MODULUS = 2147483647.0; // 2^31 - 1

// The Box-Muller angle factor, held in single precision (not 2 pi).
constexpr float ANGLE_FACTOR = 6.2832f;
// Stops the build if the constant does not have exactly this single-precision value, since another
// value would change the deviates.
static_assert(double(ANGLE_FACTOR) == 6.283199787139892578125);

// Coefficients of the rational approximation, single-precision numbers in every instance.
constexpr double C0 = double(2.515517f);
constexpr double C1 = double(0.802853f);
constexpr double C2 = double(0.010328f);
constexpr double D1 = double(1.432788f);
constexpr double D2 = double(0.189269f);
constexpr double D3 = double(0.001308f);

// The smallest tail probability the clamped quantiles accept.
constexpr float TAIL_FLOOR = 1e-8f;

// 1 / sqrt(2 pi) rounded to single precision.
constexpr float NORMAL_DENSITY_CONSTANT = 0.3989422804014327f;
static_assert(double(NORMAL_DENSITY_CONSTANT) == 0.398942291736602783203125);

// Stores a double-precision result in a variable of precision Real.
template <typename Real>
Real store(double value) {
    // Lets one set of formulas round after each stored step in the float instance and keep full
    // double values in the other.
    if constexpr (std::is_same_v<Real, float>) {
        return to_single(value);
    } else {
        return value;
    }
}

enum class TailFloor { none, held };

// The quantile steps, every intermediate stored in precision Real. With the floor, a tail
// probability below it is raised to it, after the console warning when there is one.
template <typename Real, TailFloor floor, TailFloorWarning warning = TailFloorWarning::none>
Real quantile_steps(Real p) {
    if (p == Real(0.5)) return Real(0);
    // Works on the smaller tail and restores the sign at the end: p = 0.975 gives q = 0.025, t of
    // about 2.716 and a result of about 1.96.
    Real q = p < Real(0.5) ? p : store<Real>(1.0 - double(p));
    if constexpr (floor == TailFloor::held) {
        // A draw can be 0 or round to 1, which makes q zero and the division below infinite. The
        // floor limits t to about 6.07.
        if (double(q) < double(TAIL_FLOOR)) {
            if constexpr (warning == TailFloorWarning::console) {
                // Must run before q is raised, so that the record shows the original tail
                // probability.
                write_free(standard_output(), {"XNORmal", q, "---> 1.e-8"});
            }
            q = Real(TAIL_FLOOR);
        }
    }
    const Real t = store<Real>(math_sqrt(math_log(1.0 / (double(q) * double(q)))));
    const double td = double(t);
    const Real x = store<Real>(td - ((C2 * td + C1) * td + C0) /
                                        (((D3 * td + D2) * td + D1) * td + 1.0));
    return p < Real(0.5) ? -x : x;
}

}  // namespace

double lehmer_uniform(double& seed) {
    // For a whole seed in 0..2^31 - 1 the product stays below 2^46, so a double holds it exactly
    // and the remainder has no rounding error. A seed of 1 becomes 16807; a seed of 0 stays 0.
    const double x = MULTIPLIER * seed;
    const double k = std::trunc(x / LEHMER_MODULUS);
    seed = x - k * LEHMER_MODULUS;
    return seed / LEHMER_MODULUS;
}

double box_muller_normal(double& seed) {
    // Separate statements fix the order of the two draws; inside one expression the order of
    // evaluation would be unspecified.
    const double u1 = lehmer_uniform(seed);
    const double u2 = lehmer_uniform(seed);
    return math_sqrt(-(math_log(u1) * 2.0)) * math_cos(u2 * double(ANGLE_FACTOR));
}

float park_miller_uniform(double& state) {
    // This quotient is rounded, but it stays below 16807 and its distance to the next whole number
    // is at least 1 / (2^31 - 1), far more than the rounding error, so trunc still finds the right
    // k. A state of 0 stays 0.
    const double k = std::trunc(MULTIPLIER * state / PARK_MILLER_MODULUS);
    state = MULTIPLIER * state - k * PARK_MILLER_MODULUS;
    return to_single(state / PARK_MILLER_MODULUS);
}

float mixed_lcg_uniform(std::uint32_t& state) {
    // Unsigned arithmetic wraps, which performs the reduction modulo 2^32.
    state = 69069u * state + 1u;
    // A float holds 24 bits exactly, so the largest result is 1 - 2^-24 and 1 is not reached. Zero
    // is possible.
    return to_single(double(state >> 8) * 0x1p-24);
}

template <>
float normal_quantile<float>(float p) {
    return quantile_steps<float, TailFloor::held>(p);
}

template <>
double normal_quantile<double>(double p) {
    // Without a floor, p must lie strictly between 0 and 1.
    return quantile_steps<double, TailFloor::none>(p);
}

template <>
float normal_deviate<float, TailFloorWarning::none>(double& state) {
    return normal_quantile<float>(park_miller_uniform(state));
}

template <>
float normal_deviate<float, TailFloorWarning::console>(double& state) {
    return quantile_steps<float, TailFloor::held, TailFloorWarning::console>(
        park_miller_uniform(state));
}

template <>
double normal_deviate<double, TailFloorWarning::none>(double& state) {
    // Bypasses normal_quantile<double>, which has no floor, because the single-precision draw can
    // be exactly 1 before it is widened.
    return quantile_steps<double, TailFloor::held>(double(park_miller_uniform(state)));
}

float mixed_lcg_normal(std::uint32_t& state) {
    return normal_quantile<float>(mixed_lcg_uniform(state));
}

double selection_intensity(double p) {
    // x is the point that leaves the fraction p above it. For p = 0.5 it is 0, the density is
    // about 0.3989 and the result about 0.798.
    const double x = normal_quantile<double>(1.0 - p);
    const double density = double(NORMAL_DENSITY_CONSTANT) * math_exp(-(x * x / 2.0));
    return density / p;
}

}  // namespace common
