// Precision helpers and the four checked elementary functions.
//
// Every expression is evaluated in double precision and a value takes the precision of its
// variable only when it is stored: to_single marks each place where a double is rounded to a
// single-precision variable. The elementary functions compute in double precision for single
// and double arguments alike (a float argument widens exactly); their result stays double inside
// a larger expression and is rounded only where it is stored in a float.
//
//   math_sqrt  negative (not -0), -infinity or NaN         DOMAIN    M6201
//   math_log   zero of either sign                          SING      M6202
//   math_log   negative, -infinity or NaN                   DOMAIN    M6201
//   math_exp   result too large for double precision        OVERFLOW  M6203
//   math_exp   NaN                                          DOMAIN    M6201
//   math_cos   +-infinity or NaN                            DOMAIN    M6201
// These end the run: an empty line, "run-time error M<number>: MATH" and "- <name>: <KIND> error"
// on standard error, exit status 3.
#pragma once

#include <string_view>

namespace common {

// Rounds a double-precision result to the single-precision variable it is stored in.
constexpr float to_single(double value) { return static_cast<float>(value); }

enum class MathErrorKind { domain, singularity, overflow };

[[noreturn]] void stop_on_math_error(std::string_view function, MathErrorKind kind);

double math_sqrt(double x);
double math_log(double x);
double math_exp(double x);
double math_cos(double x);

}  // namespace common
