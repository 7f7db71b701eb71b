#include "common/decimal_digits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using common::Decimal;

TEST(DecimalDigits, ExactExpansionOfBinaryValues) {
    // 0.1 in double precision is 3602879701896397 / 2^55.
    const Decimal tenth = common::exact_decimal(0.1);
    EXPECT_EQ(tenth.digits, "1000000000000000055511151231257827021181583404541015625");
    EXPECT_EQ(tenth.exponent, 0);
    EXPECT_FALSE(tenth.negative);

    // 0.05 in single precision is 13421773 / 2^28, widened exactly.
    const Decimal twentieth = common::exact_decimal(static_cast<double>(0.05f));
    EXPECT_EQ(twentieth.digits, "500000007450580596923828125");
    EXPECT_EQ(twentieth.exponent, -1);

    const Decimal big = common::exact_decimal(-1234500.0);
    EXPECT_EQ(big.digits, "12345");
    EXPECT_EQ(big.exponent, 7);
    EXPECT_TRUE(big.negative);

    EXPECT_TRUE(common::exact_decimal(-0.0).negative);
    EXPECT_EQ(common::exact_decimal(-0.0).digits, "");

    // The smallest denormal, 2^-1074: 323 zeros after the point, then 751 digits ending in 5.
    const Decimal smallest = common::exact_decimal(4.9406564584124654e-324);
    EXPECT_EQ(smallest.exponent, -323);
    EXPECT_EQ(smallest.digits.size(), 751u);
    EXPECT_EQ(smallest.digits.substr(0, 12), "494065645841");
    EXPECT_EQ(smallest.digits.back(), '5');

    // 2^70 has no fraction: 22 digits.
    EXPECT_EQ(common::exact_decimal(1180591620717411303424.0).digits, "1180591620717411303424");
}

TEST(DecimalDigits, RoundingHalfAwayFromZeroOnTheDigits) {
    // Digits of the rounded value; an empty integer part gives no digit before the point.
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    const Case cases[] = {
        {0.125, 2, ".13"},    // an exact tie rounds away from zero
        {-0.125, 2, ".13"},   // on the magnitude (the sign is kept apart)
        {1.005, 2, "1.00"},   // 1.00499999999999989... in binary
        {9.96, 1, "10.0"},    // the carry adds an integer digit
        {999.5, 0, "1000."},
        {0.0004, 3, ".000"},  // rounds to zero
        {0.0005, 3, ".001"},  // 0.000500000000000000010... rounds up
        {0.04, 1, ".0"},
        {0.06, 1, ".1"},
    };
    for (const Case& c : cases) {
        const Decimal rounded = common::round_to_decimals(common::exact_decimal(c.value), c.decimals);
        EXPECT_EQ(common::fixed_point_digits(rounded, c.decimals), c.expected) << c.value;
    }
    const Decimal nines = common::round_to_significant(common::exact_decimal(0.99999996), 7);
    EXPECT_EQ(nines.digits, "1");
    EXPECT_EQ(nines.exponent, 1);
    EXPECT_FALSE(common::shows_minus(common::round_to_decimals(common::exact_decimal(-0.0004), 3)));
}

TEST(DecimalDigits, FieldsPadOrFillWithAsterisks) {
    std::string record = "|";
    common::append_field(record, "12.5", 6);
    common::append_field(record, "12.5", 4);
    common::append_field(record, "12.5", 3);
    EXPECT_EQ(record, "|  12.512.5***");
}

}  // namespace
