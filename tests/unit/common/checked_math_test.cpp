/*
 * Checks square root, logarithm, exponential and cosine functions that end the program on a bad
 * argument instead of returning NaN or infinity. Arguments with a valid result are compared
 * directly in one test. Failing arguments sit in a table that feeds a parameterized death test,
 * which makes each call in a child process and matches its exit status and its standard error.
 */
#include "common/checked_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

const double INF = std::numeric_limits<double>::infinity();
const double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();

TEST(CheckedMath, ResultsWithoutError) {
    EXPECT_EQ(common::math_sqrt(2.25), 1.5);
    EXPECT_EQ(common::math_sqrt(-0.0), 0.0);
    // EXPECT_EQ holds -0.0 equal to 0.0, so the sign of the zero needs its own check.
    EXPECT_TRUE(std::signbit(common::math_sqrt(-0.0)));
    EXPECT_EQ(common::math_sqrt(INF), INF);
    EXPECT_EQ(common::math_log(1.0), 0.0);
    EXPECT_EQ(common::math_log(INF), INF);
    EXPECT_EQ(common::math_exp(0.0), 1.0);
    EXPECT_EQ(common::math_exp(INF), INF);
    EXPECT_EQ(common::math_exp(-INF), 0.0);
    EXPECT_EQ(common::math_exp(-1000.0), 0.0);  // underflow: zero, no error
    // exp(-740) is about 4.2e-322, between the smallest denormal (4.9e-324) and the smallest
    // normal double (2.2e-308), so the result must be neither flushed to zero nor reported as an
    // error.
    const double denormal = common::math_exp(-740.0);
    EXPECT_GT(denormal, 0.0);
    EXPECT_LT(denormal, std::numeric_limits<double>::min());
    EXPECT_EQ(common::math_cos(0.0), 1.0);
    // cos(1e22) after an exact reduction modulo 2 pi (a classic check of argument reduction).
    EXPECT_NEAR(common::math_cos(1e22), 0.5232147853951389, 1e-15);
    EXPECT_EQ(common::math_exp(709.0), std::exp(709.0));  // just below the overflow
    // A single-precision argument widens exactly and the result stays double.
    const float quarter = 0.25f;
    EXPECT_EQ(common::math_sqrt(quarter), 0.5);
    EXPECT_EQ(common::math_log(0.1f), std::log(static_cast<double>(0.1f)));
}

struct MathErrorCase {
    const char* name;
    double (*function)(double);
    double argument;
    // Goes into a regular expression unescaped, so a character such as a parenthesis or a point
    // would need a backslash here.
    const char* message;
};

// The exponential overflows above about 709.78, the logarithm of the largest double: 710 belongs
// here, while 709 is among the results without error.
const MathErrorCase MATH_ERRORS[] = {
    {"sqrt_negative", common::math_sqrt, -1.0, "M6201: MATH\n- sqrt: DOMAIN"},
    {"sqrt_tiny_negative", common::math_sqrt, -4.9e-324, "M6201: MATH\n- sqrt: DOMAIN"},
    {"sqrt_minus_infinity", common::math_sqrt, -INF, "M6201: MATH\n- sqrt: DOMAIN"},
    {"sqrt_nan", common::math_sqrt, NAN_VALUE, "M6201: MATH\n- sqrt: DOMAIN"},
    {"log_zero", common::math_log, 0.0, "M6202: MATH\n- log: SING"},
    {"log_minus_zero", common::math_log, -0.0, "M6202: MATH\n- log: SING"},
    {"log_negative", common::math_log, -2.0, "M6201: MATH\n- log: DOMAIN"},
    {"log_minus_infinity", common::math_log, -INF, "M6201: MATH\n- log: DOMAIN"},
    {"log_nan", common::math_log, NAN_VALUE, "M6201: MATH\n- log: DOMAIN"},
    {"exp_overflow", common::math_exp, 710.0, "M6203: MATH\n- exp: OVERFLOW"},
    {"exp_nan", common::math_exp, NAN_VALUE, "M6201: MATH\n- exp: DOMAIN"},
    {"cos_infinity", common::math_cos, INF, "M6201: MATH\n- cos: DOMAIN"},
    {"cos_minus_infinity", common::math_cos, -INF, "M6201: MATH\n- cos: DOMAIN"},
    {"cos_nan", common::math_cos, NAN_VALUE, "M6201: MATH\n- cos: DOMAIN"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MathErrorCase; without it, failures would show the raw bytes of the struct.
void PrintTo(const MathErrorCase& c, std::ostream* os) { *os << c.name; }

class CheckedMathErrorTest : public ::testing::TestWithParam<MathErrorCase> {};

TEST_P(CheckedMathErrorTest, EndsTheRunWithStatus3) {
    const MathErrorCase& c = GetParam();
    // Anchored at both ends: standard error must hold an empty line, the message line and nothing
    // else.
    const std::string message = std::string("^\nrun-time error ") + c.message + " error\n$";
    EXPECT_EXIT(c.function(c.argument), ::testing::ExitedWithCode(3), message);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckedMathErrorTest, ::testing::ValuesIn(MATH_ERRORS),
                         [](const ::testing::TestParamInfo<MathErrorCase>& param) {
                             // Test names may hold just letters, digits and underscores and must
                             // be unique, which is why the table's names are written that way.
                             return std::string(param.param.name);
                         });

}  // namespace
