/*
 * Checks how a list of values becomes list-directed text output. The tests work from the inside
 * out: first one real number turned into its fixed-width field, then a whole write, where fields
 * and texts are joined and broken into records of at most 80 columns. Expected strings are spelled
 * out with their blanks, because the column positions are what is being tested.
 */
#include "common/free_format_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using common::FreeFormatWriter;
using Records = std::vector<std::string>;

template <typename Real>
struct FieldCase {
    Real value;
    // Holds the whole field with its padding: 15 columns in the float table, 24 in the double one.
    const char* expected;
};

TEST(FreeFormatReals, SinglePrecisionFixedOrExponentForm) {
    // X counts the digits before the point. Fixed form keeps seven significant digits and leaves
    // four blanks where an exponent would stand, so 1234567 uses all seven before the point. The
    // exponent form carries eight digits, so 12345678 loses none. Zero takes the exponent form and
    // drops its sign.
    const FieldCase<float> cases[] = {
        {1.0f, "   1.000000    "},
        {0.5f, "  0.5000000    "},
        {-2.0f, "  -2.000000    "},
        {1234567.0f, "   1234567.    "},
        {9999999.0f, "   9999999.    "},         // X = 7: fixed form
        {10000000.0f, "  1.0000000E+07"},        // X = 8: exponent form
        {12345678.0f, "  1.2345678E+07"},
        {0.05f, "  5.0000001E-02"},              // 0.0500000007450580... to 8 digits
        {std::nextafter(0.1f, 0.0f), "  9.9999994E-02"},  // 0.0999999940... is below 0.1
        {0.1f, "  0.1000000    "},
        {std::nextafter(1.0f, 0.0f), "  0.9999999    "},  // 0.99999994 to 7 digits
        {-0.0009765625f, " -9.7656250E-04"},
        {0.0f, "  0.0000000E+00"},
        {-0.0f, "  0.0000000E+00"},
        {std::numeric_limits<float>::denorm_min(), "  1.4012985E-45"},
        {std::numeric_limits<float>::max(), "  3.4028235E+38"},
        {std::numeric_limits<float>::infinity(), " Infinity      "},
        {-std::numeric_limits<float>::infinity(), " -Infinity     "},
        {std::numeric_limits<float>::quiet_NaN(), " NaN           "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FreeFormatWriter::single_field(c.value), c.expected) << c.value;
    }
}

TEST(FreeFormatReals, DoublePrecisionFixedOrExponentForm) {
    // Fixed form has 15 digits here, exponent form 16. The form follows the rounded value: the
    // double just below 0.1 rounds to 0.100000000000000 and stays fixed, while the float just
    // below 0.1 is still 0.09999999 at seven digits and needs an exponent.
    const FieldCase<double> cases[] = {
        {0.4, "  0.400000000000000     "},
        {-123.456, "  -123.456000000000     "},
        {999999999999999.0, "   999999999999999.     "},   // X = 15
        {1e15, "  1.000000000000000E+015"},                 // X = 16
        {std::nextafter(0.1, 0.0), "  0.100000000000000     "},  // rounds up to X = 0
        {std::nextafter(1.0, 0.0), "   1.00000000000000     "},  // rounds up to X = 1
        {0.05, "  5.000000000000000E-002"},
        {-0.0625, " -6.250000000000000E-002"},
        {0.0, "  0.000000000000000E+000"},
        {-0.0, "  0.000000000000000E+000"},
        {std::numeric_limits<double>::denorm_min(), "  4.940656458412465E-324"},
        {-std::numeric_limits<double>::max(), " -1.797693134862316E+308"},
        {std::numeric_limits<double>::infinity(), " Infinity               "},
        {std::numeric_limits<double>::quiet_NaN(), " NaN                    "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FreeFormatWriter::double_field(c.value), c.expected) << c.value;
    }
}

TEST(FreeFormatRecords, IntegersAndTheBlankBeforeTheFirstText) {
    // The integer fills 12 columns, then comes one added blank and the four blanks of the text
    // itself, which makes five.
    EXPECT_EQ(FreeFormatWriter::records({4000, "    NUMERO DE INVIDIVUDOS"}),
              Records{"        4000     NUMERO DE INVIDIVUDOS"});
    // Only the first text gets an added blank; the one before SOBREPASADO is its own.
    EXPECT_EQ(FreeFormatWriter::records({"LIMITES DEL FIJO", 2, " SOBREPASADO EN REGISTRO", 7}),
              Records{" LIMITES DEL FIJO           2 SOBREPASADO EN REGISTRO           7"});
    // A 16-bit integer takes 7 columns, an int 12. The smallest int is written as a subtraction
    // because 2147483648 does not fit in an int.
    EXPECT_EQ(FreeFormatWriter::records({"AB", "CD", std::int16_t{-5}, -2147483647 - 1}),
              Records{" ABCD     -5 -2147483648"});
}

TEST(FreeFormatRecords, EightyColumnRecords) {
    // Five single values fill 75 columns; the sixth starts a record.
    const std::string one = "   1.000000    ";
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma.
    EXPECT_EQ(FreeFormatWriter::records({1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}),
              (Records{one + one + one + one + one, one}));
    // A text that does not fit starts a record with its leading blank.
    const std::string twelve = "           1";
    // 72 + 1 + 8 = 81 columns, one too many.
    EXPECT_EQ(FreeFormatWriter::records({1, 1, 1, 1, 1, 1, "ABCDEFGH"}),
              (Records{twelve + twelve + twelve + twelve + twelve + twelve, " ABCDEFGH"}));
    // 72 + 1 + 7 columns fit exactly.
    EXPECT_EQ(FreeFormatWriter::records({1, 1, 1, 1, 1, 1, "ABCDEFG"}),
              Records{twelve + twelve + twelve + twelve + twelve + twelve + " ABCDEFG"});
    // A number that does not fit after a text.
    const std::string seventy(70, 't');
    EXPECT_EQ(FreeFormatWriter::records({seventy.c_str(), 1}), (Records{" " + seventy, twelve}));
    // A text longer than a record goes on over the next ones; a later text touches it.
    const std::string long_text = std::string(79, 'a') + std::string(80, 'b') + "cc";
    // The blank and 79 letters fill the first record and 80 letters the second, so "cc" is left
    // for "D" to follow.
    EXPECT_EQ(FreeFormatWriter::records({long_text.c_str(), "D"}),
              (Records{" " + std::string(79, 'a'), std::string(80, 'b'), "ccD"}));
    // 12 + 68 would fit exactly, but the added blank makes 81, so the text moves on.
    EXPECT_EQ(FreeFormatWriter::records({1, std::string(68, 'a').c_str()}),
              (Records{twelve, " " + std::string(68, 'a')}));
}

TEST(FreeFormatRecords, EmptyWritesAndArrays) {
    // A write without values still gives one record, an empty one, and so does an empty array
    // below.
    EXPECT_EQ(FreeFormatWriter::records({}), Records{""});
    const std::span<const double> none;
    EXPECT_EQ(FreeFormatWriter::records({none}), Records{""});
    const double pair[] = {0.4, 0.1};
    EXPECT_EQ(FreeFormatWriter::records({std::span<const double>(pair)}),
              Records{"  0.400000000000000       0.100000000000000     "});
}

}  // namespace
