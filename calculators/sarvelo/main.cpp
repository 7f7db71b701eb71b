// sarvelo: sire-model BLUP worked through on simulated data. From the variances, the mean, two
// fixed-level effects and eleven progeny counts it draws the true values of 11 related sires and
// one record per progeny in one of two fixed levels, sets up the mixed-model equations (two
// levels and eleven sires, with the inverse of the sires' relationship matrix), solves them by
// dense inversion and writes every step to "Salida_BLUP".

#include <array>
#include <cstdint>
#include <string_view>

#include "calculators/ldu_inverse.h"
#include "common/checked_math.h"
#include "common/clock_seeds.h"
#include "common/fixed_format_writer.h"
#include "common/free_format_reader.h"
#include "common/free_format_writer.h"
#include "common/generators.h"
#include "common/run_endings.h"
#include "common/text_file.h"

namespace {

using common::math_sqrt;
using common::TextFile;
using common::write_fixed;

constexpr std::int32_t SIRE_COUNT = 11;
constexpr std::int32_t EQUATION_COUNT = 13;  // level 1, level 2, then sire i as equation 2 + i
constexpr std::int32_t MATRIX_CAPACITY = 15;
using Matrix = calculators::DenseMatrix<MATRIX_CAPACITY>;

// Sire of each sire (0 = unknown): 1 is the founder, 2 and 3 its sons, 4-7 sons of 2, 8-11 of 3.
constexpr std::array<std::int32_t, SIRE_COUNT + 1> SIRE_PEDIGREE = {0, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};

struct SireModel {
    double va = 0.0, ve = 0.0, mu = 0.0;
    std::array<double, 3> fixed_effect{};  // F(1), F(2)
    std::array<std::int32_t, SIRE_COUNT + 1> np{};  // progeny records of each sire, as read
    double vs = 0.0, vr = 0.0, alfa = 0.0, h2 = 0.0;
    double seed = 0.0;
    std::array<double, SIRE_COUNT + 1> g{};                      // true breeding values
    std::array<std::array<double, 3>, SIRE_COUNT + 1> ysum{};   // record sums per sire and level
    Matrix ra, rai, c, ci;
    std::array<double, MATRIX_CAPACITY + 1> rhs{};
    std::array<double, MATRIX_CAPACITY + 1> sol{};
};

SireModel model;

double ratio_or_zero(double numerator, double denominator) {
    return denominator > 0.0 ? numerator / denominator : 0.0;
}

// Level 1 with probability p, else level 2, from one uniform draw.
std::int32_t draw_fixed_level(double& seed, double p) {
    return common::lehmer_uniform(seed) < p ? 1 : 2;
}

void build_sire_relationships() {
    auto& ra = model.ra;
    for (std::int32_t i = 1; i <= SIRE_COUNT; ++i) {
        ra(i, i) = 1.0;
        for (std::int32_t j = i + 1; j <= SIRE_COUNT; ++j) {
            ra(i, j) = ra(i, SIRE_PEDIGREE[j]) / 2.0;
            ra(j, i) = ra(i, j);
        }
    }
}

void read_variances(TextFile& in, TextFile& out) {
    common::read_values(in, {model.va});
    common::read_values(in, {model.ve});
    model.vs = model.va / 4.0;
    model.vr = model.vs * 3.0 + model.ve;
    model.alfa = (model.vs * 3.0 + model.ve) / model.vs;
    model.h2 = model.va / (model.ve + model.va);
    write_fixed(out, "(\"Heritability =\", F5.2, \"         Alfa =\", F7.1)", {model.h2, model.alfa});
    write_fixed(out, "(\"Variances in model:         Vs =\", F7.2, \"    Ve =\", F7.2, /)",
                {model.vs, model.vr});
}

// One normal deviate per sire, in the order 1, 2, 3, 4, 8, 5, 9, 6, 10, 7, 11.
void draw_sire_values() {
    auto& g = model.g;
    const double z1 = common::box_muller_normal(model.seed);
    g[1] = math_sqrt(model.va) * z1;
    auto son_of = [](std::int32_t sire) {
        const double z = common::box_muller_normal(model.seed);
        return model.g[sire] / 2.0 + math_sqrt(model.vs * 3.0) * z;
    };
    g[2] = son_of(1);
    g[3] = son_of(1);
    for (std::int32_t i = 4; i <= 7; ++i) {
        g[i] = son_of(2);
        g[i + 4] = son_of(3);
    }
}

void write_sire_tree(TextFile& out) {
    const auto& g = model.g;
    write_fixed(out, "(\"GENETIC VALUE OF SIRES\")", {});
    write_fixed(out, "(18X, 20(\"_\"), \" 1:\", F5.1, 1X, 19(\"_\"))", {g[1]});
    write_fixed(out, "(2(3X, 14(\"_\"), I2, \":\", F5.1, 1X, 14(\"_\"), 1X))", {2, g[2], 3, g[3]});
    write_fixed(out, "(2(4(I4, \":\", F5.1), 1X))",
                {4, g[4], 5, g[5], 6, g[6], 7, g[7], 8, g[8], 9, g[9], 10, g[10], 11, g[11]});
}

// Reads each sire's progeny count and draws its records: one uniform draw for the sire's share
// of level 1, then per progeny one draw for the level and two normal deviates.
void simulate_records(TextFile& in) {
    auto& c = model.c;
    auto& rhs = model.rhs;
    for (std::int32_t i = 1; i <= SIRE_COUNT; ++i) {
        common::read_values(in, {model.np[i]});
        const std::int32_t np = model.np[i];
        c(2 + i, 2 + i) = np;
        model.ysum[i] = {0.0, 0.0, 0.0};
        const double p = common::lehmer_uniform(model.seed);
        for (std::int64_t progeny = 1; progeny <= np; ++progeny) {
            const std::int32_t k = draw_fixed_level(model.seed, p);
            c(k, k) = c(k, k) + 1.0;
            c(k, 2 + i) = c(k, 2 + i) + 1.0;
            c(2 + i, k) = c(2 + i, k) + 1.0;
            const double z1 = common::box_muller_normal(model.seed);
            double y = (model.g[i] / 2.0 + model.fixed_effect[k]) + math_sqrt(model.ve) * z1;
            const double z2 = common::box_muller_normal(model.seed);
            y = math_sqrt(model.vs * 3.0) * z2 + y;
            y = model.mu + y;
            rhs[2 + i] = rhs[2 + i] + y;
            rhs[k] = rhs[k] + y;
            model.ysum[i][k] = model.ysum[i][k] + y;
        }
    }
}

double sire_record_count(std::int32_t i) { return model.c(2 + i, 1) + model.c(2 + i, 2); }

double sire_mean(std::int32_t i) { return ratio_or_zero(model.rhs[2 + i], sire_record_count(i)); }

void write_record_distribution(TextFile& out) {
    const auto& c = model.c;
    const auto& rhs = model.rhs;
    common::write_free(out, {});
    write_fixed(out, "(\"DISTRIBUTION OF FIXED EFFECTS\")", {});
    common::write_free(out, {});
    write_fixed(out, "(16X, \"Fix  1                  Fix  2                   \", \"TOTAL\")", {});
    write_fixed(out, "(\"Sire       Progeny      Mean      Progent       Mean \", \"     Progeny       Mean\")", {});
    write_fixed(out, "(79(\"-\"))", {});
    for (std::int32_t i = 1; i <= SIRE_COUNT; ++i) {
        write_fixed(out, "(I5, 3(F11.0, F13.2))",
                    {i, c(2 + i, 1), ratio_or_zero(model.ysum[i][1], c(2 + i, 1)), c(2 + i, 2),
                     ratio_or_zero(model.ysum[i][2], c(2 + i, 2)), sire_record_count(i), sire_mean(i)});
    }
    write_fixed(out, "(79(\"-\"))", {});
    const double total = c(2, 2) + c(1, 1);
    write_fixed(out, "(\"TOTAL\", 3(F11.0, F13.2))",
                {c(1, 1), ratio_or_zero(rhs[1], c(1, 1)), c(2, 2), ratio_or_zero(rhs[2], c(2, 2)), total,
                 ratio_or_zero(rhs[2] + rhs[1], total)});
}

void write_matrix(TextFile& out, std::string_view title_layout, std::string_view row_layout,
                  const Matrix& m, std::int32_t order) {
    write_fixed(out, title_layout, {});
    for (std::int32_t i = 1; i <= order; ++i) write_fixed(out, row_layout, {m.row(i, order)});
}

void add_sire_block() {
    for (std::int32_t i = 1; i <= SIRE_COUNT; ++i) {
        for (std::int32_t j = 1; j <= SIRE_COUNT; ++j) {
            model.c(2 + i, 2 + j) = model.alfa * model.rai(i, j) + model.c(2 + i, 2 + j);
        }
    }
}

void solve_equations() {
    for (std::int32_t e = 1; e <= EQUATION_COUNT; ++e) {
        model.sol[e] = 0.0;
        for (std::int32_t j = 1; j <= EQUATION_COUNT; ++j) model.sol[e] = model.ci(e, j) * model.rhs[j] + model.sol[e];
    }
}

// Every value of a row is computed before the row is written, so a square root that stops the
// run leaves the rows before it complete and nothing of its own row.
void write_results(TextFile& out) {
    const auto& c = model.c;
    const auto& ci = model.ci;
    const auto& rhs = model.rhs;
    write_fixed(out, "(/, \"RESULTS\")", {});
    write_fixed(out,
                "(\"   RHS       N.     Mean              \", \"Solution (h\", \"'\", \",s\", \"'\", "
                "\")   h,s      S(s\", \"'\", \")  R(s,s\", \"'\", \")\")",
                {});
    write_fixed(out, "(79(\"-\"))", {});
    for (std::int32_t k = 1; k <= 2; ++k) {
        const double standard_error = math_sqrt(model.vr * ci(k, k));
        write_fixed(out, "(F9.2, F7.0, F9.2, 4X, \"Fix \", I3, F9.2, \"+-\", F5.2, F9.2)",
                    {rhs[k], c(k, k), ratio_or_zero(rhs[k], c(k, k)), k, model.sol[k], standard_error,
                     model.mu + model.fixed_effect[k]});
    }
    for (std::int32_t i = 1; i <= SIRE_COUNT; ++i) {
        const double pev = model.vr * ci(2 + i, 2 + i);
        // PEV can exceed Vs: by rounding for a sire with almost no information, and clearly for
        // a negative progeny count; D is then taken as 0.
        double d = model.vs - pev;
        if (d < 0.0) d = 0.0;
        const double accuracy = math_sqrt(d / model.vs);
        write_fixed(out, "(F9.2, F7.0, F9.2, 4X, \"Sire \", I2, F9.2, \"+-\", F5.2, F9.2, F9.2, F9.4)",
                    {rhs[2 + i], sire_record_count(i), sire_mean(i), i, model.sol[2 + i], math_sqrt(pev),
                     model.g[i] / 2.0, math_sqrt(d), accuracy});
    }
    write_fixed(out, "(79(\"-\"))", {});
}

}  // namespace

int main() {
    TextFile& out = common::open_or_create("Salida_BLUP");
    TextFile& in = common::open_or_create("Datos_BLUP");
    model.seed = common::clock_seed_centiseconds();

    build_sire_relationships();
    read_variances(in, out);
    common::read_values(in, {model.mu});
    common::read_values(in, {model.fixed_effect[1]});
    common::read_values(in, {model.fixed_effect[2]});
    draw_sire_values();
    write_sire_tree(out);
    simulate_records(in);
    write_record_distribution(out);

    write_matrix(out, "(/, \"RELATIONSHIP MATRIX\")", "(20F7.4)", model.ra, SIRE_COUNT);
    calculators::invert_dense_ldu(model.ra, SIRE_COUNT, model.rai);
    write_matrix(out, "(/, \"INVERSE OF RELATIONSHIP MATRIX\")", "(20F7.4)", model.rai, SIRE_COUNT);
    add_sire_block();
    write_matrix(out, "(/, \"COEFFICIENTS MATRIX\")", "(13F6.1)", model.c, EQUATION_COUNT);

    calculators::invert_dense_ldu(model.c, EQUATION_COUNT, model.ci);
    solve_equations();
    write_results(out);

    common::close_file(out);
    common::write_completion_marker(common::MarkerForm::touch);
    return 0;
}
