// Statistical check of dorniva: on a population large enough for tight estimates, the heritability
// from the sire component and from the regression of the offspring family means on the
// mid-parent lie within three of their reported standard errors of the input VA / VTOT. The
// common-environment variance is 0, since the family shares the dam's own common environment,
// which would bias the parent-offspring regressions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "report_text.h"
#include "tests/support/program_run.h"

namespace {

using relatives_test::records;
using relatives_test::words;

// The numbers of a record "h2 ± s(h2)  v1 ±e1  v2 ±e2 ...", the "±" being the byte 0xB1.
std::vector<double> estimates(std::string record) {
    std::replace(record.begin(), record.end(), '\xB1', ' ');
    const std::vector<std::string> w = words(record);
    std::vector<double> values;
    for (std::size_t i = 2; i < w.size(); ++i) values.push_back(std::stod(w[i]));
    return values;
}

class DornivaEstimates : public ::testing::TestWithParam<const char*> {};

TEST_P(DornivaEstimates, HeritabilitiesWithinThreeStandardErrors) {
    constexpr double VA = 30, VD = 10, VEC = 0, VES = 60;
    constexpr double H2 = VA / (VA + VD + VEC + VES);
    test_support::RunOptions options;
    options.clock = GetParam();
    options.files["Datos_Practica"] = relatives_test::design_input(100, VA, VD, VEC, VES, 400, 10, 20);
    const test_support::RunResult run = test_support::run_program("dorniva", options);
    ASSERT_EQ(run.status, 0) << run.standard_error;

    std::vector<std::vector<double>> rows;
    for (const std::string& record : records(run.file("Salida_Practica")))
        if (record.rfind("h2 \xB1 s(h2)", 0) == 0) rows.push_back(estimates(record));
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), 6u);  // sires, dams, sires + dams, each with its error
    ASSERT_EQ(rows[1].size(), 8u);  // dam within and total, mid-parent within and total

    const double sire_h2 = rows[0][0], sire_error = rows[0][1];
    const double mid_parent_h2 = rows[1][6], mid_parent_error = rows[1][7];
    ASSERT_GT(sire_error, 0.0);
    ASSERT_GT(mid_parent_error, 0.0);
    EXPECT_LT(sire_error, 0.05) << "the design is meant to be tight";
    EXPECT_LT(mid_parent_error, 0.05) << "the design is meant to be tight";
    EXPECT_NEAR(sire_h2, H2, 3 * sire_error);
    EXPECT_NEAR(mid_parent_h2, H2, 3 * mid_parent_error);
}

INSTANTIATE_TEST_SUITE_P(Clocks, DornivaEstimates,
                         ::testing::Values("2026-02-02 08:00:00", "2026-02-02 13:45:17",
                                           "2026-02-02 21:09:58"),
                         [](const auto& param_info) { return "clock_" + std::to_string(param_info.index); });

}  // namespace
