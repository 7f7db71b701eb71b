// The simulations against population-genetics theory, on fixed clocks: the heterozygosity under
// repeated parent-offspring mating falls as 0.5 (1 - f), and the heterosis of a two-line cross is
// 100 d (p1 - p2)^2 in the F1 and half of it in the F2.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

// The report's records, each split into its blank-separated fields.
std::vector<std::vector<std::string>> fields_of(const std::string& report) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;) row.push_back(w);
        rows.push_back(row);
    }
    return rows;
}

double number(const std::string& field) { return std::stod(field); }

TEST(Theory, KumbrelHeterozygosityFollowsTheInbreedingCoefficient) {
    for (const char* clock : {"2026-04-01 06:00:00", "2026-04-01 18:45:10"}) {
        test_support::RunOptions options;
        options.files["Datos_Depre"] = "50\r\n25\r\n10\r\n";
        options.clock = clock;
        const test_support::RunResult run = test_support::run_program("kumbrel", options);
        ASSERT_EQ(run.status, 0) << run.standard_error;
        const auto rows = fields_of(run.file("Salida_Depre"));
        ASSERT_EQ(rows.size(), 15u);  // a, d, heading, two base rows, ten generations

        // The recurrence f = (2 f(t-1) + 1 + f(t-2)) / 4 from f(-1) = -1 and f(0) = 0, by hand.
        const double f_expected[] = {0.0, 0.25, 0.375, 0.5, 0.59375, 0.671875, 0.734375, 0.78515625,
                                     0.826171875, 0.859375};
        for (int g = 1; g <= 10; ++g) {
            const std::vector<std::string>& row = rows[std::size_t(4 + g)];
            ASSERT_EQ(row.size(), 5u);
            EXPECT_EQ(std::stoi(row[0]), g);
            const double f = number(row[4]);
            EXPECT_NEAR(f, f_expected[g - 1], 0.0005 + 1e-9) << clock << " generation " << g;
            // 10000 lineages x 100 loci: the standard error of H is about 0.0005.
            EXPECT_NEAR(number(row[3]), 0.5 * (1.0 - f_expected[g - 1]), 0.004) << clock << " generation " << g;
        }
        EXPECT_NEAR(number(rows[3][3]), 0.5, 0.004);
        EXPECT_NEAR(number(rows[4][3]), 0.5, 0.004);
    }
}

TEST(Theory, JalvinaHeterosisOfTheF1AndTheF2) {
    struct Cross {
        const char* input;  // p1, p2, VA, VD
        const char* clock;
    };
    for (const Cross c : {Cross{"0.8\r\n0.2\r\n50\r\n25\r\n", "2026-04-02 07:00:00"},
                          Cross{"0.8\r\n0.2\r\n50\r\n25\r\n", "2026-04-02 21:13:08"},
                          Cross{"0.3\r\n0.9\r\n30\r\n40\r\n", "2026-04-02 12:00:00"}}) {
        test_support::RunOptions options;
        options.files["Datos_Hetero"] = c.input;
        options.clock = c.clock;
        const test_support::RunResult run = test_support::run_program("jalvina", options);
        ASSERT_EQ(run.status, 0) << run.standard_error;
        const auto rows = fields_of(run.file("Salida_Hetero"));
        ASSERT_EQ(rows.size(), 15u);
        const double d = number(rows[3][0]);
        const double p_difference = number(rows[4][0]);
        const double expected = number(rows[5][0]);
        EXPECT_NEAR(expected, 100.0 * d * p_difference * p_difference, 1e-9 * expected);

        ASSERT_EQ(rows[9][0], "F1");
        ASSERT_EQ(rows[10][0], "F2");
        // A mean of 10000 individuals and a mid-parent of two such means: a few tenths of sampling
        // error, and somewhat more in the F2, whose parents are a sample of the F1.
        const double tolerance = 0.02 * expected + 0.5;
        EXPECT_NEAR(number(rows[9][4]), expected, tolerance) << c.clock;
        EXPECT_NEAR(number(rows[10][4]), expected / 2.0, tolerance) << c.clock;
        // From the F2 on, random mating keeps the heterosis at half the F1's.
        for (std::size_t r = 11; r <= 14; ++r) EXPECT_NEAR(number(rows[r][4]), expected / 2.0, tolerance) << r;
    }
}

}  // namespace
