// marduno against the animal model worked in teaching: eight animals, five records, sex as the
// fixed factor, alfa = 2. The predictions of animals 1 to 8 are the textbook's, given to three
// decimals; they do not depend on which sex is the constrained first level.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

constexpr std::array<double, 8> TEXTBOOK_PREDICTIONS = {0.098, -0.019, -0.041, -0.009,
                                                        -0.186, 0.177,  -0.249, 0.183};

// The input with the given level numbers for males and females.
std::string textbook_input(int male, int female) {
    std::ostringstream s;
    s << "2 2.0\r\n2 8\r\n"
      << "1 0 0\r\n2 0 0\r\n3 0 0\r\n4 1 0\r\n5 3 2\r\n6 1 2\r\n7 4 5\r\n8 3 6\r\n"
      << "4 " << male << " 4.5\r\n5 " << female << " 2.9\r\n6 " << female << " 3.9\r\n"
      << "7 " << male << " 3.5\r\n8 " << male << " 5.0\r\n";
    return s.str();
}

// The predictions of the animal rows that follow the "Predictor" heading of the report.
std::vector<double> reported_predictions(const std::string& report) {
    std::vector<double> predictions;
    std::istringstream lines(report);
    std::string line;
    bool in_animal_rows = false;
    while (std::getline(lines, line)) {
        if (line.find("Predictor") != std::string::npos) {
            in_animal_rows = true;
            continue;
        }
        int animal = 0;
        double prediction = 0.0;
        if (in_animal_rows && std::sscanf(line.c_str(), "%d %lf", &animal, &prediction) == 2) {
            predictions.push_back(prediction);
        }
    }
    return predictions;
}

TEST(MardunoTextbook, PredictionsAgreeToThreeDecimalsWhicheverSexIsConstrained) {
    for (const auto& [male, female] : {std::pair{1, 2}, std::pair{2, 1}}) {
        SCOPED_TRACE("male level " + std::to_string(male));
        test_support::RunOptions options;
        options.files["Datos_marduno"] = textbook_input(male, female);
        const test_support::RunResult run = test_support::run_program("marduno", options);
        ASSERT_EQ(run.status, 0);
        ASSERT_TRUE(run.has_file("fin"));
        const std::vector<double> predictions = reported_predictions(run.file("Salida_marduno"));
        ASSERT_EQ(predictions.size(), TEXTBOOK_PREDICTIONS.size());
        // The textbook rounds to 3 decimals and the report to 4: half a unit of each.
        for (std::size_t a = 0; a < predictions.size(); ++a) {
            EXPECT_NEAR(predictions[a], TEXTBOOK_PREDICTIONS[a], 0.0005 + 0.00005) << "animal " << a + 1;
        }
    }
}

}  // namespace
