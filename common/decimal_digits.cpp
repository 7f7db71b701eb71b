/*
 * Turns binary reals into decimal digit strings, rounds those strings and pads them into output
 * columns. A value is expanded exactly once, and rounding then works on characters, so no second
 * binary error can creep in. The digits and the exponent together carry the value, and each step
 * that shortens the digits restores the form without trailing zeros that the later steps rely on.
 */
#include "common/decimal_digits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace common {

namespace {

// Drops trailing zero digits; zero gets exponent 0.
void drop_trailing_zeros(Decimal& value) {
    while (!value.digits.empty() && value.digits.back() == '0') {
        value.digits.pop_back();
    }
    if (value.digits.empty()) {
        value.exponent = 0;
    }
}

// Keeps the first `keep` significant digits, rounding half away from zero on the digits that
// follow (a next digit of 5 or more rounds the magnitude up, since the expansion is exact).
Decimal round_to_leading_digits(Decimal value, int keep) {
    // With no digit beyond the kept ones there is nothing to round, and the missing places read as
    // zeros later.
    if (keep >= static_cast<int>(value.digits.size())) {
        return value;
    }
    // With keep at 0 the first digit alone decides: 0.06 to one decimal has exponent -1, so keep
    // is 0 and the 6 rounds up to 0.1. A negative keep lies further out and gives zero.
    const bool up = keep >= 0 && value.digits[static_cast<std::size_t>(keep)] >= '5';
    value.digits.resize(static_cast<std::size_t>(std::max(keep, 0)));
    if (up) {
        // Nines that carry become trailing zeros, so they are removed instead of rewritten: 1996
        // kept to three digits goes from 199 to 1 and then to 2.
        while (!value.digits.empty() && value.digits.back() == '9') {
            value.digits.pop_back();
        }
        if (value.digits.empty()) {
            value.digits.push_back('1');
            ++value.exponent;
        } else {
            ++value.digits.back();
        }
    }
    drop_trailing_zeros(value);
    return value;
}

}  // namespace

Decimal exact_decimal(double value) {
    Decimal result;
    result.negative = std::signbit(value);
    int binary_exponent = 0;
    std::frexp(value, &binary_exponent);
    // |value| = m x 2^(binary_exponent - 53) with a whole m, so this many decimals hold it exactly.
    const int decimals = std::max(0, 53 - binary_exponent);
    // At most 309 integer digits, or "0." and 1126 decimals for the smallest denormal.
    std::array<char, 1200> text;
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(),
                                            std::fabs(value), std::chars_format::fixed, decimals);
    if (error != std::errc()) {
        std::fputs("exact_decimal: expansion does not fit its buffer\n", stderr);
        std::abort();
    }
    // The exponent is the count of integer digits less the count of leading zeros on both sides of
    // the point: 12.5 gives 2 - 0 = 2, and 0.05 gives 1 - 2 = -1.
    int integer_digits = 0;
    int leading_zeros = 0;
    bool after_point = false;
    for (const char* c = text.data(); c != end; ++c) {
        if (*c == '.') {
            after_point = true;
            continue;
        }
        integer_digits += after_point ? 0 : 1;
        if (result.digits.empty() && *c == '0') {
            ++leading_zeros;
        } else {
            result.digits.push_back(*c);
        }
    }
    result.exponent = integer_digits - leading_zeros;
    drop_trailing_zeros(result);
    return result;
}

Decimal round_to_decimals(const Decimal& value, int decimals) {
    // The exponent counts the digits before the point, so 12.345 to two decimals keeps 2 + 2 = 4
    // digits.
    return round_to_leading_digits(value, value.exponent + decimals);
}

Decimal round_to_significant(const Decimal& value, int digits) {
    return round_to_leading_digits(value, digits);
}

char digit_at(const Decimal& value, int position) {
    return position >= 0 && position < static_cast<int>(value.digits.size())
               ? value.digits[static_cast<std::size_t>(position)]
               : '0';
}

std::string fixed_point_digits(const Decimal& value, int decimals) {
    std::string text;
    for (int position = 0; position < value.exponent; ++position) {
        text.push_back(digit_at(value, position));
    }
    text.push_back('.');
    // A negative exponent starts this loop at negative positions, which yield the zeros after the
    // point: 0.05 has exponent -1, so positions -1 and 0 give ".05".
    for (int position = value.exponent; position < value.exponent + decimals; ++position) {
        text.push_back(digit_at(value, position));
    }
    return text;
}

void append_field(std::string& record, std::string_view text, int width) {
    const auto columns = static_cast<std::size_t>(width);
    if (text.size() > columns) {
        record.append(columns, '*');
    } else {
        record.append(columns - text.size(), ' ');
        record.append(text);
    }
}

void append_integer_field(std::string& record, std::int32_t value, int width) {
    std::array<char, 12> digits;  // "-2147483648" at the most
    const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    append_field(record, std::string_view(digits.data(), end), width);
}

void append_non_finite_field(std::string& record, double value, int width) {
    const std::string_view text = std::isnan(value) ? "NaN" : value < 0 ? "-Infinity" : "Infinity";
    std::string field = " ";
    field.append(text);
    // The longer of the two sizes is used so that the text is never cut; append_field then sees
    // that it is too long and writes asterisks. With the leading blank, "Infinity" needs 9
    // columns.
    field.resize(std::max(field.size(), static_cast<std::size_t>(width)), ' ');
    append_field(record, field, width);
}

}  // namespace common
