// The order and number of the random draws of dorniva and grumalt, read back from their reports
// on a fixed clock. With every standard deviation 1 (or 0) and a mean of 0, a drawn component is
// the deviate itself, so each value that the report shows can be matched with the deviate of the
// generator sequence at the position the draw order gives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/generators.h"
#include "report_text.h"
#include "tests/support/program_run.h"

namespace {

using relatives_test::design_input;
using relatives_test::records;
using relatives_test::words;

constexpr const char* CLOCK = "2026-05-05 10:20:30";
constexpr double CLOCK_SEED = 100.0 * (10 * 3600 + 20 * 60 + 30);

template <typename Real>
std::vector<double> deviates(int count) {
    double state = CLOCK_SEED;
    std::vector<double> z;
    for (int i = 0; i < count; ++i) z.push_back(common::normal_deviate<Real>(state));
    return z;
}

struct Variances {
    int va, vd, vec, ves;  // each 0 or 1
};

// Runs the program on the clock with a mean of 0 and the variances given.
test_support::RunResult run_design(const std::string& program, const std::string& input,
                                   const Variances& v, int sires, int dams, int offspring) {
    test_support::RunOptions options;
    options.clock = CLOCK;
    options.files[input] = design_input(0, v.va, v.vd, v.vec, v.ves, sires, dams, offspring);
    return test_support::run_program(program, options);
}

std::string name_of(const Variances& v) {
    return "VA" + std::to_string(v.va) + "_VD" + std::to_string(v.vd) + "_VEC" +
           std::to_string(v.vec) + "_VES" + std::to_string(v.ves);
}

// grumalt draws every component, zero variance or not: per sire 4 draws, per dam 4 and the
// family's common environment, per offspring 3; N1 x (4 + N2 x (5 + 3 x N3)) in all.
class GrumaltDraws : public ::testing::TestWithParam<Variances> {};

TEST_P(GrumaltDraws, EveryListedDrawStandsAtItsPosition) {
    const Variances v = GetParam();
    constexpr int N1 = 3, N2 = 2, N3 = 3;
    constexpr int PER_DAM = 5 + 3 * N3;
    constexpr int PER_SIRE = 4 + N2 * PER_DAM;
    const std::vector<double> z = deviates<float>(N1 * PER_SIRE);

    const test_support::RunResult run = run_design("grumalt", "Datos_listado", v, N1, N2, N3);
    ASSERT_EQ(run.status, 0) << run.standard_error;

    // Each listed animal's A, D, EC, ES columns, with the deviate index of each drawn value.
    int sire = 0, dam = 0, offspring = 0, checked = 0;
    int family = 0;  // draw index of the current dam's first draw
    double sire_a = 0, dam_a = 0;
    const auto near = [&](const std::string& text, int index, int sd, const std::string& what) {
        EXPECT_NEAR(std::stod(text), sd * z.at(index), 5.1e-5) << what << " at draw " << index;
        ++checked;
    };
    for (const std::string& record : records(run.file("Salida_Listado"))) {
        const std::vector<std::string> w = words(record);
        if (record.rfind("0Sire ", 0) == 0) {
            const int b = sire++ * PER_SIRE;
            dam = 0;
            near(w[2], b, v.va, "sire A");
            near(w[3], b + 1, v.vd, "sire D");
            near(w[5], b + 2, v.ves, "sire ES");
            near(w[4], b + 3, v.vec, "sire EC");
            sire_a = std::stod(w[2]);
        } else if (record.rfind("1     Dam", 0) == 0) {
            family = (sire - 1) * PER_SIRE + 4 + dam++ * PER_DAM;
            offspring = 0;
            near(w[3], family, v.va, "dam A");
            near(w[4], family + 1, v.vd, "dam D");
            near(w[6], family + 2, v.ves, "dam ES");
            near(w[5], family + 3, v.vec, "dam EC");
            dam_a = std::stod(w[3]);
        } else if (record.rfind("2    Offspring", 0) == 0) {
            const int o = family + 5 + 3 * offspring;
            near(w[5], family + 4, v.vec, "offspring EC (the family's)");
            near(w[6], o + 2, v.ves, "offspring ES");
            if (offspring == 0) near(w[4], o + 1, v.vd, "first offspring D");
            const double mendelian = v.va * z.at(o) * double(0.70710677f);
            EXPECT_NEAR(std::stod(w[3]), mendelian + (sire_a + dam_a) / 2, 2e-4) << "offspring A";
            ++offspring;
        }
    }
    EXPECT_EQ(sire, N1);
    EXPECT_EQ(checked, N1 * (4 + N2 * (4 + 2 * N3)) + N1 * N2);
}

INSTANTIATE_TEST_SUITE_P(Variances, GrumaltDraws,
                         ::testing::Values(Variances{1, 1, 1, 1}, Variances{1, 0, 0, 1},
                                           Variances{0, 1, 1, 0}),
                         [](const auto& param_info) { return name_of(param_info.param); });

// dorniva draws only the components with a positive standard deviation, in the order A, D, EC,
// ES for the parents and a, d, es for the offspring; the family's common environment is the
// dam's own. The sire, dam and offspring means of the report show where each sire's, dam's and
// offspring's draws stand, and so how many draws each sire's block takes.
struct DornivaDesign {
    Variances v;
    int parent_draws;     // positive components of a parent
    int offspring_draws;  // positive components of an offspring: a, d, es
};

class DornivaDraws : public ::testing::TestWithParam<DornivaDesign> {};

TEST_P(DornivaDraws, MeansTakeTheDrawsAtTheirPositions) {
    const DornivaDesign d = GetParam();
    const Variances v = d.v;
    constexpr int N1 = 2, N2 = 2, N3 = 3;
    const int per_dam = d.parent_draws + N3 * d.offspring_draws;
    const int per_sire = d.parent_draws + N2 * per_dam;
    const std::vector<double> z = deviates<double>(N1 * per_sire);

    const test_support::RunResult run = run_design("dorniva", "Datos_Practica", v, N1, N2, N3);
    ASSERT_EQ(run.status, 0) << run.standard_error;

    // Position of each parent component among a parent's draws (-1: not drawn).
    const int sds[4] = {v.va, v.vd, v.vec, v.ves};
    int position[4];
    for (int c = 0, next = 0; c < 4; ++c) position[c] = sds[c] ? next++ : -1;

    double sire_mean[4] = {}, dam_mean[4] = {};
    double offspring_es = 0;
    for (int i = 0; i < N1; ++i) {
        for (int c = 0; c < 4; ++c)
            if (position[c] >= 0) sire_mean[c] += z.at(i * per_sire + position[c]) / N1;
        for (int j = 0; j < N2; ++j) {
            const int dam = i * per_sire + d.parent_draws + j * per_dam;
            for (int c = 0; c < 4; ++c)
                if (position[c] >= 0) dam_mean[c] += z.at(dam + position[c]) / (N1 * N2);
            for (int l = 0; l < N3; ++l) {
                const int last = dam + d.parent_draws + (l + 1) * d.offspring_draws - 1;
                if (v.ves) offspring_es += z.at(last) / (N1 * N2 * N3);
            }
        }
    }

    // First row of each component: label, means of sires, dams, offspring, then mean squares.
    const std::vector<std::string> report = records(run.file("Salida_Practica"));
    const int first_row[4] = {9, 12, 15, 18};
    for (int c = 0; c < 4; ++c) {
        const std::vector<std::string> w = words(report.at(first_row[c]));
        EXPECT_NEAR(std::stod(w[1]), sire_mean[c], 6e-6) << "sire mean of component " << c;
        EXPECT_NEAR(std::stod(w[2]), dam_mean[c], 6e-6) << "dam mean of component " << c;
        if (c == 2) {
            EXPECT_EQ(w[3], w[2]) << "offspring share the dam's common environment";
        }
        if (c == 3) {
            EXPECT_NEAR(std::stod(w[3]), offspring_es, 6e-6) << "offspring ES mean";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variances, DornivaDraws,
                         ::testing::Values(DornivaDesign{{1, 1, 1, 1}, 4, 3},
                                           DornivaDesign{{1, 0, 0, 1}, 2, 2},
                                           DornivaDesign{{0, 1, 1, 1}, 3, 2}),
                         [](const auto& param_info) { return name_of(param_info.param.v); });

}  // namespace
