/*
 * Each wrapper tests for the inputs its function cannot take, then hands over to the standard
 * library. Failures meet in one routine that builds the message and ends the run, so no error
 * value comes back to a caller.
 */
#include "common/checked_math.h"

#include <cmath>
#include <string>

#include "common/run_endings.h"

namespace common {

void stop_on_math_error(std::string_view function, MathErrorKind kind) {
    // The domain texts are the starting values, so a domain error needs no branch below.
    std::string_view number = "6201";
    std::string_view name = "DOMAIN";
    if (kind == MathErrorKind::singularity) {
        number = "6202";
        name = "SING";
    } else if (kind == MathErrorKind::overflow) {
        number = "6203";
        name = "OVERFLOW";
    }
    std::string message = "\nrun-time error M";
    message.append(number).append(": MATH\n- ").append(function).append(": ");
    message.append(name).append(" error\n");
    stop_with_error_text(message, 3);
}

double math_sqrt(double x) {
    if (x < 0.0 || std::isnan(x)) stop_on_math_error("sqrt", MathErrorKind::domain);
    return std::sqrt(x);
}

double math_log(double x) {
    if (x == 0.0) stop_on_math_error("log", MathErrorKind::singularity);
    if (x < 0.0 || std::isnan(x)) stop_on_math_error("log", MathErrorKind::domain);
    return std::log(x);
}

double math_exp(double x) {
    if (std::isnan(x)) stop_on_math_error("exp", MathErrorKind::domain);
    const double result = std::exp(x);
    // Only a finite argument can overflow: 710 stops the run, while infinity returns infinity.
    if (std::isinf(result) && !std::isinf(x)) stop_on_math_error("exp", MathErrorKind::overflow);
    return result;
}

double math_cos(double x) {
    if (!std::isfinite(x)) stop_on_math_error("cos", MathErrorKind::domain);
    return std::cos(x);
}

}  // namespace common
