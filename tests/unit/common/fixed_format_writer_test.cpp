/*
 * Checks how a layout string and a list of values become text records. FixedFormatWriter parses
 * the layout when it is constructed, and records() then walks through it, giving values to data
 * items and returning one string per record, so most tests need no file. The field tests send
 * single values through expect_fields, while the layout tests compare whole record lists to pin
 * down repetition, record breaks and where output stops. One test writes through a real file, and
 * the death tests cover layouts and values that must abort.
 */
#include "common/fixed_format_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "common/free_format_writer.h"
#include "tests/support/program_run.h"

namespace {

using common::FixedFormatWriter;
using common::WriteItem;
using Records = std::vector<std::string>;

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

struct FieldCase {
    const char* layout;
    WriteItem value;
    const char* expected;
};

// Each case builds its own writer and compares a whole record list, so a surplus empty record
// fails as surely as a wrong field. The layout is added to the failure text because the cases
// share one source line.
void expect_fields(const std::vector<FieldCase>& cases) {
    for (const FieldCase& c : cases) {
        EXPECT_EQ(FixedFormatWriter(c.layout).records({c.value}), Records{c.expected})
            << c.layout << " expected \"" << c.expected << '"';
    }
}

// Rounding looks at the exact binary value, not at the decimal literal. 0.125 is exactly
// representable, so two decimals is a true tie and gives 0.13, where rounding half to even would
// give 0.12; 1.005 is stored slightly below the tie and gives 1.00.
TEST(FixedFormatFields, RealsRoundHalfAwayFromZeroOnTheExactValue) {
    expect_fields({
        {"(F5.2)", 0.125, " 0.13"},          // exact tie
        {"(F7.4)", 1.03125, " 1.0313"},      // exact tie
        {"(F4.0)", -2.5, " -3."},
        {"(F3.0)", 2.5, " 3."},
        {"(F4.2)", 1.005, "1.00"},           // just below the tie in binary
        {"(F4.2)", 0.995, "0.99"},           // likewise
        {"(F5.2)", 9.996, "10.00"},          // the carry adds a digit
        {"(F10.2)", 1234567.89, "1234567.89"},
        {"(F7.0)", 12.0, "    12."},
        {"(F12.10)", 0.1f, "0.1000000015"},  // the float's own value, widened exactly
        {"(F8.6)", 1e-5, "0.000010"},
        {"(F10.2)", 5e-324, "      0.00"},
        {"(F10.2)", -5e-324, "      0.00"},
        {"(F6.3)", -0.0004, " 0.000"},       // no minus sign on a value rounding to zero
        {"(F6.3)", -0.0, " 0.000"},
        {"(F3.0)", -0.4, " 0."},
    });
}

// The zero before the point is the first thing given up when columns run short. -0.5 with three
// decimals needs five columns as "-.500", so F5.3 just holds it without the zero and F4.3 turns
// into asterisks.
TEST(FixedFormatFields, ZeroBeforeThePointOnlyWhenThereIsRoom) {
    expect_fields({
        {"(F5.3)", 0.5, "0.500"},
        {"(F4.3)", 0.5, ".500"},
        {"(F6.3)", -0.5, "-0.500"},
        {"(F5.3)", -0.5, "-.500"},  // the minus sign takes the one free column
        {"(F4.3)", -0.5, "****"},
        {"(F2.0)", 0.4, "0."},
        {"(F1.0)", 0.4, "."},
    });
}

// The width is judged after rounding: 99.5 under F3.0 becomes "100.", four characters, and
// overflows, although the unrounded integer part has two digits. A minus sign takes a column too,
// so -100 does not fit I3 but -99 does.
TEST(FixedFormatFields, TooWideValuesGiveAsterisks) {
    expect_fields({
        {"(F10.2)", 12345678.9, "**********"},
        {"(F10.2)", -1234567.8, "**********"},
        {"(F10.2)", -123456.78, "-123456.78"},
        {"(F3.0)", 99.5, "***"},
        {"(F4.0)", 99.5, "100."},
        {"(F10.2)", 1e300, "**********"},
        {"(I3)", 1000, "***"},
        {"(I3)", -100, "***"},
        {"(I3)", -99, "-99"},
        {"(I3)", 0, "  0"},
        {"(I4)", std::int16_t{-5}, "  -5"},
        {"(I11)", std::numeric_limits<std::int32_t>::min(), "-2147483648"},
        {"(I10)", std::numeric_limits<std::int32_t>::min(), "**********"},
    });
    // The fields after an overflow are written normally.
    EXPECT_EQ(FixedFormatWriter("(F10.2, I4)").records({12345678.9, 7}),
              Records{"**********   7"});
}

// The first column stays blank and the text is padded on its right. The width must therefore be at
// least 9 for Infinity, 10 for -Infinity and 4 for NaN, whose sign is dropped; the number of
// decimals plays no part.
TEST(FixedFormatFields, InfinitiesAndNaNFromTheSecondColumn) {
    expect_fields({
        {"(F10.3)", INF, " Infinity "},
        {"(F10.3)", -INF, " -Infinity"},
        {"(F9.3)", INF, " Infinity"},
        {"(F9.3)", -INF, "*********"},
        {"(F7.3)", INF, "*******"},
        {"(F7.3)", NOT_A_NUMBER, " NaN   "},
        {"(F7.3)", -NOT_A_NUMBER, " NaN   "},
        {"(F4.1)", NOT_A_NUMBER, " NaN"},
        {"(F3.1)", NOT_A_NUMBER, "***"},
        {"(F10.3)", -std::numeric_limits<float>::infinity(), " -Infinity"},
    });
}

// A short text is padded on the left, while a long one keeps its leading characters, so A18 shows
// the first 18.
TEST(FixedFormatFields, TextsRightAlignedOrCut) {
    const std::string long_text(72, 'x');
    expect_fields({
        {"(A3)", "P1", " P1"},
        {"(A2)", "P1", "P1"},
        {"(A18)", "Sire  Name of it   and more text that is cut", "Sire  Name of it  "},
        {"(A4)", "ab  ", "ab  "},  // trailing blanks are part of the text
    });
    EXPECT_EQ(FixedFormatWriter("(A18)").records({long_text.c_str()}), Records{long_text.substr(0, 18)});
}

// Values left over at the closing parenthesis start a new record, and a layout without an inner
// group is used again from its beginning, literal texts included.
TEST(FixedFormatLayouts, ReversionToTheStartWithoutAGroup) {
    EXPECT_EQ(FixedFormatWriter("(F10.2, \",\")").records({1.0, 2.5, -3.25}),
              (Records{"      1.00,", "      2.50,", "     -3.25,"}));
    EXPECT_EQ(FixedFormatWriter("(I3, \",\", F12.5, \",\", F12.5)")
                  .records({1, 0.5, -0.25, 2, 1.0, 2.0}),
              (Records{"  1,     0.50000,    -0.25000", "  2,     1.00000,     2.00000"}));
}

TEST(FixedFormatLayouts, ReversionToTheLastTopLevelGroupWithItsCount) {
    // One pass through the group takes three values, so the leading I2 and four passes use 1 + 4 *
    // 3 = 13. With 19 values the remaining 6 make two passes in a second record, which has no I2
    // field.
    const FixedFormatWriter writer("(I2, 4(2I5, F6.2, 2X))");
    const std::string unit = "   10   20  1.50";  // 2I5, F6.2
    // 13 values: the record ends after the last F6.2, its 2X not written.
    EXPECT_EQ(writer.records({1, 10, 20, 1.5, 10, 20, 1.5, 10, 20, 1.5, 10, 20, 1.5}),
              Records{" 1" + unit + "  " + unit + "  " + unit + "  " + unit});
    // 6 more values go on from the group, twice through it; the 2X before the next I5 is dropped.
    EXPECT_EQ(writer.records({1, 10, 20, 1.5, 10, 20, 1.5, 10, 20, 1.5, 10, 20, 1.5,
                              10, 20, 1.5, 10, 20, 1.5}),
              (Records{" 1" + unit + "  " + unit + "  " + unit + "  " + unit, unit + "  " + unit}));
    // Reversion repeats the group, not the text before it.
    EXPECT_EQ(FixedFormatWriter("(\"TOTAL\", 2(F4.0, F5.1), \"|\")")
                  .records({1.0, 2.0, 3.0, 4.0, 5.0, 6.0}),
              (Records{"TOTAL  1.  2.0  3.  4.0|", "  5.  6.0"}));
}

TEST(FixedFormatLayouts, NestedGroupsAndRepeatedDescriptors) {
    // The counts multiply: 2 * 4 pairs take 16 values. The 1X between the two outer passes gives
    // the extra blank before 5, while the one after the last pass has no character behind it and
    // leaves no trace.
    EXPECT_EQ(FixedFormatWriter("(2(4(I4, \":\", F5.1), 1X))")
                  .records({1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6, 6.5, 7, 7.5, 8, 8.5}),
              Records{"   1:  1.5   2:  2.5   3:  3.5   4:  4.5    5:  5.5   6:  6.5   7:  7.5   8:  8.5"});
    EXPECT_EQ(FixedFormatWriter("(4I3, F5.1)").records({1, 2, 3, 4, 0.25}),
              Records{"  1  2  3  4  0.3"});
    EXPECT_EQ(FixedFormatWriter("(\"+\", 3(\"-\"), \"+\", 2(2(\"=\"), \"+\"))").records({}),
              Records{"+---+==+==+"});
}

TEST(FixedFormatLayouts, TheWriteEndsAtADataItemWithNoValueLeft) {
    // Texts after the last value are written up to the next data item.
    EXPECT_EQ(FixedFormatWriter("(I3, \" equacions. Error\")").records({5}),
              Records{"  5 equacions. Error"});
    // The third comma appears because the write stops at the next F5.1, not at the last value.
    // With six values, the sixth comes from the final F5.1, which has no comma after it.
    EXPECT_EQ(FixedFormatWriter("(5(F5.1, \",\"), F5.1)").records({1.0, 2.0, 3.0}),
              Records{"  1.0,  2.0,  3.0,"});
    EXPECT_EQ(FixedFormatWriter("(5(F5.1, \",\"), F5.1)").records({1.0, 2.0, 3.0, 4.0, 5.0, 6.0}),
              Records{"  1.0,  2.0,  3.0,  4.0,  5.0,  6.0"});
    // Without values: the leading texts and record breaks only.
    EXPECT_EQ(FixedFormatWriter("(\" F\", I1, 2F10.2)").records({}), Records{" F"});
    EXPECT_EQ(FixedFormatWriter("(I5)").records({}), Records{""});
}

// A slash closes the current record even if it is empty, so a leading slash gives an empty first
// record and a trailing one an empty last record.
TEST(FixedFormatLayouts, RecordBreaksAndSkips) {
    EXPECT_EQ(FixedFormatWriter("(\"0\", 5(\"-\") / \"0\")").records({}),
              (Records{"0-----", "0"}));
    EXPECT_EQ(FixedFormatWriter("(/, \"C-22\")").records({}), (Records{"", "C-22"}));
    EXPECT_EQ(FixedFormatWriter("(\"0\" / \"0With\", \" more\")").records({}),
              (Records{"0", "0With more"}));
    EXPECT_EQ(FixedFormatWriter("(\"Vs =\", F5.1, /)").records({2.0}), (Records{"Vs =  2.0", ""}));
    EXPECT_EQ(FixedFormatWriter("(I2 / I2)").records({1, 2}), (Records{" 1", " 2"}));
    // Skipped columns before a later character are blanks; after the last one, not written.
    EXPECT_EQ(FixedFormatWriter("(4X, \"RHS\", 3X)").records({}), Records{"    RHS"});
    EXPECT_EQ(FixedFormatWriter("(I2, 3X, / 2X, I2)").records({1, 2}), (Records{" 1", "   2"}));
}

TEST(FixedFormatLayouts, ArraysGiveTheirValuesInOrder) {
    const float row[] = {1.0f, 2.0f, 3.0f};
    const std::int16_t codes[] = {7, -8};
    const std::span<const double> none;
    EXPECT_EQ(FixedFormatWriter("(2F4.1)").records({std::span<const float>(row), none, 4.0}),
              (Records{" 1.0 2.0", " 3.0 4.0"}));
    EXPECT_EQ(FixedFormatWriter("(I2, 2I3)").records({1, std::span<const std::int16_t>(codes)}),
              Records{" 1  7 -8"});
}

TEST(FixedFormatLayouts, LatinOneTextsBecomeSingleBytes) {
    // Each accented or special character fills one byte in the record. The expected literal is
    // split after \xB1 because the hexadecimal escape would otherwise swallow the digits that
    // follow.
    EXPECT_EQ(FixedFormatWriter("(\"h2 ± s(h2)\", F6.3, \" ±\", F5.3)").records({0.25, 0.05}),
              Records{"h2 \xB1 s(h2) 0.250 \xB1" "0.050"});
    EXPECT_EQ(FixedFormatWriter("(3X, \"Var(a-â)/Ve\")").records({}), Records{"   Var(a-\xE2)/Ve"});
}

TEST(FixedFormatWrite, RecordsGoToTheFileAndEachLayoutTextKeepsItsOwnParse) {
    const test_support::TemporaryFolder folder;
    // The file is opened by a relative name, so the test moves into its temporary folder and has
    // to move back at the end; the current directory is shared by the whole process.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    common::TextFile& out = common::open_or_create("Salida");
    std::string layout = "(I3, \",\")";
    common::write_fixed(out, layout, {1, 2});
    // Both layouts have the same length, so the string can reuse its buffer. A parse remembered by
    // address alone would write 3 with the old I3 and comma.
    layout = "(I4, \";\")";  // another text in the same storage
    common::write_fixed(out, layout, {3});
    common::write_free(out, {});
    // The file is closed before it is read back, so that no record is still waiting in a buffer.
    common::close_file(out);
    std::ifstream in(folder.path() / "Salida", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "  1,\r\n  2,\r\n   3;\r\n\r\n");
    std::filesystem::current_path(previous);
}

// Among the rejected forms are a missing comma between items, a zero repeat count, a trailing
// comma, text after the closing parenthesis, and the euro sign, which has no Latin-1 byte.
TEST(FixedFormatLayoutsDeathTest, MalformedLayoutsAbort) {
    for (const char* layout : {"I5", "(I5", "(I5 F5.2)", "(Q5)", "(F5)", "(I5.2)", "(A)", "(X)",
                               "(0I5)", "(3)", "(\"open)", "(I5),", "()", "(I5,)", "(\"€\")"}) {
        // Construction alone must abort, before records() is called. The braces matter: with
        // parentheses the statement would declare a new variable named layout.
        EXPECT_DEATH(FixedFormatWriter{layout}, "fixed-format layout") << layout;
    }
}

// Values are not converted to suit an item: 1.5 under I5 and the integer 3 under A5 both abort.
TEST(FixedFormatLayoutsDeathTest, ValuesTheLayoutCannotTakeAbort) {
    EXPECT_DEATH(FixedFormatWriter("(I5)").records({1.5}), "wrong kind");
    EXPECT_DEATH(FixedFormatWriter("(F5.1)").records({"text"}), "wrong kind");
    EXPECT_DEATH(FixedFormatWriter("(A5)").records({3}), "wrong kind");
    EXPECT_DEATH(FixedFormatWriter("(\"no data\")").records({3}), "no data item");
    // The leftover 2 would send the layout back to the group 2("x"), which takes no value, so
    // repeating it could never use the value up.
    EXPECT_DEATH(FixedFormatWriter("(I2, 2(\"x\"))").records({1, 2}), "no data item");
}

}  // namespace
