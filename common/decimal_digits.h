// Decimal digits of integers and of the exact values of binary reals, rounded half away from
// zero, and the padding of output fields: shared by the free-format and fixed-format writers.
//
// printf-style conversions round half to even on the binary value; the writers round the exact
// decimal expansion instead, so that a tie such as 0.125 to two decimals gives 0.13 and a value
// just below a tie in binary (1.005) rounds down.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// A finite real as |value| = 0.d1 d2 d3 ... x 10^exponent, with d1 nonzero and no trailing zero
// digits; zero has no digits and exponent 0. For a nonzero value the exponent X satisfies
// 10^(X-1) <= |value| < 10^X.
struct Decimal {
    bool negative = false;  // the sign bit (minus zero included)
    std::string digits;
    int exponent = 0;
};

// The exact decimal expansion of a finite double (a float widens to it exactly).
Decimal exact_decimal(double value);

// Rounds half away from zero to a number of decimals after the point, or to a number of
// significant digits. A carry may raise the exponent (9.96 to one decimal gives 10.0).
Decimal round_to_decimals(const Decimal& value, int decimals);
Decimal round_to_significant(const Decimal& value, int digits);

// The digit at a position counted from the first significant digit (negative positions are the
// zeros between the point and it, positions past the last digit are zeros).
char digit_at(const Decimal& value, int position);

// The integer digits, the point and the given number of decimals: "12.50", ".05" (an empty
// integer part gives no digit before the point), "3.".
std::string fixed_point_digits(const Decimal& value, int decimals);

// Whether the value shows a minus sign: negative and not zero after rounding.
inline bool shows_minus(const Decimal& value) { return value.negative && !value.digits.empty(); }

// Appends the text right-aligned in a field of width columns, or width asterisks when the text
// is longer than the field. Every field of both writers goes through it.
void append_field(std::string& record, std::string_view text, int width);

// Appends an integer right-aligned in width columns: its digits, a minus sign before a negative
// value, asterisks when it is too wide.
void append_integer_field(std::string& record, std::int32_t value, int width);

// Appends an infinity or NaN in a field of width columns: "Infinity", "-Infinity" or "NaN" from
// the field's second column, blanks after it, or asterisks when the field is too narrow.
void append_non_finite_field(std::string& record, double value, int width);

}  // namespace common
