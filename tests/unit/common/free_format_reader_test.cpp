/*
 * Checks how free-format text fills a list of typed items. A table case holds the bytes of a file
 * and the read statements run on it in turn; InputFile writes and opens the file, Items supplies
 * preset storage of the wanted kinds, and read_statement makes the call. Because the statements of
 * a case share one open file, the table also shows which record the next statement starts from. A
 * second table covers input that must end the run, matched by exit status and message in a death
 * test.
 */
#include "common/free_format_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

using common::ReadTarget;

// One read statement of a case: the kinds of its items ('i' 4-byte integer, 'f' single,
// 'd' double), the values they hold after it, and whether it completes (false: end branch).
// Item k holds 7 + k before its statement, so an item left unchanged reads 7 + k.
struct Statement {
    // One letter per item; expected needs an entry for each of them, since both are indexed
    // together.
    std::string kinds;
    std::vector<double> expected;
    bool completes = true;
};

struct ReaderCase {
    const char* name;
    std::string input;
    std::vector<Statement> statements;
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

const double INF = std::numeric_limits<double>::infinity();

// An item whose value is null keeps its preset: "1,,3" into three integers leaves 8 in the second.
// A comma that ends a record only separates, so "1,2," followed by 3 has no null, but "1,"
// followed by ",3" has one. What is left of a record when the items are full is dropped, including
// unused repeats: after "3*1 5" fills two items, the next statement reads 6. A last line without a
// line end is not read at all.
const ReaderCase READER_CASES[] = {
    {"rest_of_record_skipped", "0.30 0.50\n0.70\n", {{"d", {0.30}}, {"d", {0.70}}}},
    {"values_over_records_with_empty_ones", "\n1\n\n   \n\t\n2\n\n3\n", {{"ddd", {1, 2, 3}}}},
    {"blanks_tabs_and_commas", " 1\t2 ,3,\t4 \n", {{"iiii", {1, 2, 3, 4}}}},
    {"crlf_and_lf_alike", "1\r\n2 3\r\n4\n", {{"i", {1}}, {"ii", {2, 3}}, {"i", {4}}}},
    {"null_between_commas", "1,,3\n", {{"iii", {1, 8, 3}}}},
    {"null_between_blank_commas", "1 , , 3\n", {{"iii", {1, 8, 3}}}},
    {"comma_after_blanks_only_separates", "1 ,2\n", {{"ii", {1, 2}}}},
    {"leading_comma_is_null", ",5\n", {{"ii", {7, 5}}}},
    {"leading_comma_after_empty_records", "\n\n  ,5\n", {{"ii", {7, 5}}}},
    {"trailing_comma_then_next_record", "1,2,\n3\n", {{"iii", {1, 2, 3}}}},
    {"comma_ending_record_then_comma", "1,\n,3\n", {{"iii", {1, 8, 3}}}},
    {"slash_leaves_the_rest", "1 / 5\n6\n", {{"iii", {1, 8, 9}}, {"i", {6}}}},
    {"slash_right_after_value", "1/5\n", {{"ii", {1, 8}}}},
    {"slash_first", "/\n4\n", {{"i", {7}}, {"i", {4}}}},
    {"repeat_value", "3*2.5\n", {{"fff", {2.5, 2.5, 2.5}}}},
    {"repeat_nulls", "2* 4\n", {{"iii", {7, 8, 4}}}},
    {"repeat_nulls_before_comma", "2*,4\n", {{"iii", {7, 8, 4}}}},
    {"repeat_nulls_at_record_end", "1 2*\n", {{"iii", {1, 8, 9}}}},
    {"repeat_over_kinds", "3*2\n", {{"ifd", {2, 2, 2}}}},
    {"repeat_past_last_item", "3*1 5\n6\n", {{"ii", {1, 1}}, {"i", {6}}}},
    {"repeat_then_more_values", "2*1.5 3\n", {{"ddd", {1.5, 1.5, 3}}}},
    {"reals_into_integers_truncate", "12.7 -0.5 2E2 -3.9 1e3 -0.0\n",
     {{"iiiiii", {12, 0, 200, -3, 1000, 0}}}},
    {"exponent_letters", "1d2 1Q1 2.5e-1 +.5 5. -1D+1\n", {{"dddddd", {100, 10, 0.25, 0.5, 5, -10}}}},
    {"integer_limits", "2147483647 -2147483648 +12 2147483647.9\n",
     {{"iiii", {2147483647, -2147483648.0, 12, 2147483647}}}},
    {"non_finite_reals", "nan NaN Infinity -INFINITY +infinity -inFinity\n",
     {{"fddfdd", {NAN, NAN, INF, -INF, INF, -INF}}}},
    {"underflow_gives_zero", "1e-400 -1e-400\n", {{"dd", {0, -0.0}}}},
    {"end_branch_keeps_filled_items", "1 2\n", {{"iii", {1, 2, 9}, false}}},
    {"last_line_without_line_end", "1\n2 3", {{"i", {1}}, {"ii", {7, 8}, false}}},
    {"empty_file", "", {{"i", {7}, false}}},
    {"statement_without_items_takes_a_record", "1\n2\n", {{"", {}}, {"i", {2}}}},
    {"statement_without_items_at_end", "", {{"", {}, false}}},
    {"long_record", std::string(100000, ' ') + "42\n", {{"i", {42}}}},
};

template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

class FreeFormatReaderTest : public ::testing::TestWithParam<ReaderCase> {};

// Item storage for one statement: every kind in its own vector, preset to 7 + k.
struct Items {
    // Every vector gets an element for each item whatever its kind, so that the same index k works
    // in all of them.
    explicit Items(const std::string& kinds) {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            ints.push_back(static_cast<std::int32_t>(7 + k));
            singles.push_back(static_cast<float>(7 + k));
            doubles.push_back(static_cast<double>(7 + k));
        }
        // This needs a second loop: the targets refer to the vector elements, and a later
        // push_back could move these and leave the targets dangling. For the same reason a copy of
        // an Items object would still have targets into the original.
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            if (kinds[k] == 'i') targets.emplace_back(ints[k]);
            if (kinds[k] == 'f') targets.emplace_back(singles[k]);
            if (kinds[k] == 'd') targets.emplace_back(doubles[k]);
        }
    }
    // Both 4-byte integers and singles convert to double without loss, so the caller can compare
    // exactly.
    double value(char kind, std::size_t k) const {
        return kind == 'i' ? ints[k] : kind == 'f' ? static_cast<double>(singles[k]) : doubles[k];
    }
    std::vector<std::int32_t> ints;
    std::vector<float> singles;
    std::vector<double> doubles;
    std::vector<ReadTarget> targets;
};

// The length of a braced list is fixed at compile time, so each item count needs its own call. A
// new table case with another count, such as five, needs a new branch here, or it reports a
// failure.
bool read_statement(common::TextFile& file, const std::vector<ReadTarget>& t) {
    switch (t.size()) {
        case 0: return common::read_values_or_end(file, {});
        case 1: return common::read_values_or_end(file, {t[0]});
        case 2: return common::read_values_or_end(file, {t[0], t[1]});
        case 3: return common::read_values_or_end(file, {t[0], t[1], t[2]});
        case 4: return common::read_values_or_end(file, {t[0], t[1], t[2], t[3]});
        case 6: return common::read_values_or_end(file, {t[0], t[1], t[2], t[3], t[4], t[5]});
    }
    ADD_FAILURE() << "no statement of " << t.size() << " items";
    return false;
}

// A file of the given bytes in a fresh folder, opened for reading.
class InputFile {
public:
    explicit InputFile(const std::string& bytes) {
        const auto path = folder_.path() / "input";
        // The unnamed stream is destroyed at the end of this statement, which flushes the bytes
        // before the file is opened below. Binary mode keeps the line ends as the case gives them.
        std::ofstream(path, std::ios::binary) << bytes;
        file_ = &common::open_or_create(path.string());
    }
    // A destructor body runs before the members are destroyed, so the file is closed while folder_
    // still exists.
    ~InputFile() { common::close_file(*file_); }
    common::TextFile& file() { return *file_; }

private:
    test_support::TemporaryFolder folder_;
    common::TextFile* file_;
};

TEST_P(FreeFormatReaderTest, FillsTheItems) {
    const ReaderCase& c = GetParam();
    InputFile input(c.input);
    for (std::size_t s = 0; s < c.statements.size(); ++s) {
        const Statement& statement = c.statements[s];
        // Fresh items for each statement bring the presets back, so an untouched item is not
        // mistaken for one filled by the statement before.
        Items items(statement.kinds);
        EXPECT_EQ(read_statement(input.file(), items.targets), statement.completes)
            << "statement " << s;
        for (std::size_t k = 0; k < statement.kinds.size(); ++k) {
            const double got = items.value(statement.kinds[k], k);
            const double want = statement.expected[k];
            // NaN equals nothing, itself included, so it is tested apart and its sign is ignored.
            // For other values the sign bit is compared as well, because == cannot tell -0.0, the
            // result of "-1e-400", from 0.0.
            const bool same = std::isnan(want) ? std::isnan(got)
                                               : got == want && std::signbit(got) == std::signbit(want);
            EXPECT_TRUE(same)
                << "statement " << s << " item " << k << ": " << got << " instead of " << want;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FreeFormatReaderTest, ::testing::ValuesIn(READER_CASES),
                         case_name<ReaderCase>);

// Just above the midpoint of 1 and the next float: a detour through double lands exactly on
// the midpoint and rounds down to 1; the correct rounding is up.
TEST(FreeFormatReader, SingleItemsRoundFromTheDecimalText) {
    // The first number is 1 + 2^-24 plus 1e-25, an excess far below the spacing of doubles near 1
    // (about 2.2e-16). The result expected below is the next float, 1 + 2^-23.
    InputFile input("1.0000000596046447753906251 0.1 1e-40\n");
    float values[3] = {};
    ASSERT_TRUE(common::read_values_or_end(input.file(), {std::span<float>(values)}));
    EXPECT_EQ(values[0], 1.00000011920928955078125f);
    EXPECT_EQ(values[1], 0.1f);
    EXPECT_EQ(values[2], 1e-40f);  // denormal, no error
    EXPECT_GT(values[2], 0.0f);
}

// One statement runs over three records: 5 goes to count, 2*1.5 fills the pair, 3*4 from the
// second record fills the integers, and the comma ending that record only separates, so last takes
// 9 rather than a null.
TEST(FreeFormatReader, ArraysAndScalarsInOneStatement) {
    InputFile input("5 2*1.5\n3*4,\n9\n");
    std::int32_t count = 0;
    double pair[2] = {};
    std::int32_t ints[3] = {1, 1, 1};
    std::int32_t last = 0;
    ASSERT_TRUE(common::read_values_or_end(
        input.file(), {count, std::span<double>(pair), std::span<std::int32_t>(ints), last}));
    EXPECT_EQ(count, 5);
    EXPECT_EQ(pair[0], 1.5);
    EXPECT_EQ(pair[1], 1.5);
    EXPECT_EQ(ints[2], 4);
    EXPECT_EQ(last, 9);
}

// Bad values end the run with the input error of their number, naming the file.
struct ErrorCase {
    const char* name;
    std::string input;
    char kind;
    int number;
};

// The range limits depend on the kind of the item: 3.5e38 fits a double but exceeds the largest
// single, about 3.4e38. For integers the limit applies after truncation, so 2147483648 fails here
// although 2147483647.9 is accepted in the other table. The input "1 2" holds enough values but
// has no line end, so it counts as end of file.
const ErrorCase ERROR_CASES[] = {
    {"letter_after_digits", "1.5x\n", 'd', 59},
    {"second_point", "1..5\n", 'd', 59},
    {"second_exponent_letter", "1e2e3\n", 'd', 59},
    {"quote", "'1'\n", 'i', 59},
    {"parenthesis", "(1.0,2.0)\n", 'd', 59},
    {"logical_true", "T\n", 'i', 59},
    {"logical_false", "F\n", 'f', 59},
    {"point_logical", ".T\n", 'd', 59},
    {"nan_into_integer", "NaN\n", 'i', 59},
    {"infinity_into_integer", "Infinity\n", 'i', 59},
    {"abbreviated_infinity", "inf\n", 'd', 59},
    {"carriage_return_inside_record", "1\r2\n", 'i', 59},
    {"zero_repeat", "0*5\n", 'i', 59},
    {"bad_repeated_value", "2*x\n", 'd', 59},
    {"sign_after_digits_real", "1.5+3\n", 'd', 64},
    {"sign_after_digits_integer", "12-3\n", 'i', 64},
    {"lone_sign", "-\n", 'd', 64},
    {"lone_point", ".\n", 'f', 64},
    {"exponent_without_digits", "1e+\n", 'd', 64},
    {"exponent_without_mantissa", "e5\n", 'd', 64},
    {"point_in_exponent", "1e2.5\n", 'd', 64},
    {"integer_too_large", "2147483648\n", 'i', 64},
    {"integer_too_small", "-2147483649\n", 'i', 64},
    {"real_too_large_for_integer", "1e10\n", 'i', 64},
    {"real_too_large_for_single", "3.5e38\n", 'f', 64},
    {"real_too_large_for_double", "1e309\n", 'd', 64},
    {"missing_values", "1\n", 'i', 24},
    {"unread_last_line", "1 2", 'i', 24},
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class FreeFormatReaderErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FreeFormatReaderErrorTest, EndsTheRun) {
    const ErrorCase& c = GetParam();
    InputFile input(c.input);
    std::int32_t integer = 0, second = 0;
    float single = 0;
    double real = 0;
    // The parentheses around the number are escaped because the message is matched as a regular
    // expression.
    const std::string message = "severe \\(" + std::to_string(c.number) + "\\): .*, file " +
                                input.file().path + "\n";
    // Two integers for the end-of-file cases, which hold one value.
    EXPECT_EXIT(c.kind == 'i'   ? common::read_values(input.file(), {integer, second})
                : c.kind == 'f' ? common::read_values(input.file(), {single})
                                : common::read_values(input.file(), {real}),
                ::testing::ExitedWithCode(c.number), message);
}

INSTANTIATE_TEST_SUITE_P(Cases, FreeFormatReaderErrorTest, ::testing::ValuesIn(ERROR_CASES),
                         case_name<ErrorCase>);

TEST(FreeFormatReader, ErrorTexts) {
    // Both values are bad, each with a different error; the run ends at the first, so 59 is
    // expected and not 64.
    InputFile input("1.5x 1.5+3\n");
    double real = 0;
    EXPECT_EXIT(common::read_values(input.file(), {real}), ::testing::ExitedWithCode(59),
                "^textio: severe \\(59\\): syntax error in free-format input, file /.*/input\n$");
    InputFile second("1.5+3\n");
    EXPECT_EXIT(common::read_values(second.file(), {real}), ::testing::ExitedWithCode(64),
                "^textio: severe \\(64\\): input conversion error, file /.*/input\n$");
    InputFile empty("");
    // Even a statement without items has to take a record, so an empty file gives the end-of-file
    // error.
    EXPECT_EXIT(common::read_values(empty.file(), {}), ::testing::ExitedWithCode(24),
                "^textio: severe \\(24\\): end-of-file during read, file /.*/input\n$");
}

}  // namespace
