// dorniva: simulates one population of sires, dams and full-sib families with additive,
// dominance, common-environment and special-environment components, and estimates heritability
// from it by a nested analysis of variance of the offspring (fraternal analysis) and by the
// regression of the offspring family means on the dam and on the mid-parent, with standard
// errors. Reads "Datos_Practica", writes "Salida_Practica" and the marker "fin".
#include <array>
#include <cstdint>
#include <string_view>

#include "common/checked_math.h"
#include "common/clock_seeds.h"
#include "common/fixed_format_writer.h"
#include "common/free_format_writer.h"
#include "common/generators.h"
#include "common/run_endings.h"
#include "common/text_file.h"
#include "relatives/family_design.h"

namespace {

using common::to_single;

constexpr std::int32_t OFFSPRING_CAPACITY = 20;
constexpr std::size_t TABLE_ORDER = relatives::dominance_table_order(OFFSPRING_CAPACITY);

// Components of an animal, in the order of the report's rows; P is the phenotype.
enum Component : int { A, D, EC, ES, P };
constexpr int COMPONENT_COUNT = 5;
using ComponentValues = std::array<double, COMPONENT_COUNT>;

struct StandardDeviations {
    double additive, dominance, common_environment, special_environment, mendelian;
};

// Sums over the population, one of each per component. S, Y and O are the values of the sire,
// dam and offspring; F, G and H the totals of the current family, of the current sire's
// offspring and of the current sire's dams; m the mid-parent value of a family, f its mean, M the
// mid-parent value of a sire's families, g the mean of its offspring per family.
struct Statistics {
    ComponentValues sire_sum{}, sire_squares{};          // sum S, sum S^2
    ComponentValues dam_sum{}, dam_squares{};            // sum Y, sum Y^2
    ComponentValues offspring_sum{}, offspring_squares{}; // sum O, sum O^2
    ComponentValues family_total{};                      // F
    ComponentValues sire_offspring_total{};              // G
    ComponentValues sire_dam_total{};                    // H
    ComponentValues family_total_squares{};              // sum F^2
    ComponentValues sire_offspring_squares{};            // sum G^2
    ComponentValues sire_dam_squares{};                  // sum H^2
    ComponentValues dam_by_family_total{};               // sum Y F
    ComponentValues sire_offspring_by_dams{};            // sum G H
    ComponentValues mid_parent_sum{}, mid_parent_squares{};             // sum m, sum m^2
    ComponentValues mid_parent_by_family_mean{}, family_mean_sum{};     // sum m f, sum f
    ComponentValues sire_mid_parent_squares{}, sire_mid_parent_by_mean{}; // sum M^2, sum M g
};

// The fixed tables of the run.
relatives::SquareTable<TABLE_ORDER> dominance_matrix;
relatives::SquareTable<TABLE_ORDER> dominance_factor;
std::array<float, OFFSPRING_CAPACITY> dominance_draws;  // Z(1..N3) of the current family
Statistics stats;

// A component drawn as z x sigma; a component without variance is 0 and consumes no draw.
double draw_component(double& state, double sd) {
    if (!(sd > 0.0)) return 0.0;
    return common::normal_deviate<double>(state) * sd;
}

// A sire's or a dam's components, drawn in the order A, D, EC, ES.
ComponentValues draw_parent(double& state, double mean, const StandardDeviations& sd) {
    ComponentValues v{};
    v[P] = mean;
    v[A] = draw_component(state, sd.additive);
    v[P] += v[A];
    v[D] = draw_component(state, sd.dominance);
    v[P] += v[D];
    v[EC] = draw_component(state, sd.common_environment);
    v[P] += v[EC];
    v[ES] = draw_component(state, sd.special_environment);
    v[P] += v[ES];
    return v;
}

// Offspring l (from 0) of the current family: Mendelian sampling around the mid-parent value,
// a dominance deviation correlated with the elder sibs' through the Cholesky factor, its own
// special environment and the family's common environment (the dam's own EC).
ComponentValues draw_offspring(double& state, int l, double mean, double mid_parent,
                               double family_environment, const StandardDeviations& sd) {
    ComponentValues v{};
    v[P] = family_environment + mean;
    v[A] = sd.mendelian > 0.0 ? common::normal_deviate<double>(state) * sd.mendelian + mid_parent
                              : 0.0;
    v[P] += v[A];
    if (sd.dominance > 0.0) {
        dominance_draws[l] = to_single(common::normal_deviate<double>(state) * sd.dominance);
        for (int k = 0; k <= l; ++k) v[D] += double(dominance_draws[k]) * dominance_factor[k + 2][l + 2];
    }
    v[P] += v[D];
    v[ES] = draw_component(state, sd.special_environment);
    v[P] += v[ES];
    v[EC] = family_environment;
    return v;
}

void at_sire_point(const ComponentValues& sire) {
    for (int k = 0; k < COMPONENT_COUNT; ++k) {
        stats.sire_sum[k] += sire[k];
        stats.sire_squares[k] += sire[k] * sire[k];
    }
    stats.sire_offspring_total = {};
    stats.sire_dam_total = {};
}

// The family's common environment enters the offspring's EC sums once for the whole family.
void at_dam_point(const ComponentValues& dam, double offspring, bool common_environment_drawn) {
    for (int k = 0; k < COMPONENT_COUNT; ++k) {
        stats.sire_dam_total[k] += dam[k];
        stats.dam_squares[k] += dam[k] * dam[k];
    }
    stats.family_total = {};
    if (common_environment_drawn) {
        stats.family_total[EC] += offspring * dam[EC];
        stats.offspring_squares[EC] += offspring * (dam[EC] * dam[EC]);
    }
}

void at_offspring_point(const ComponentValues& child) {
    for (int k : {A, D, ES, P}) {
        stats.family_total[k] += child[k];
        stats.offspring_squares[k] += child[k] * child[k];
    }
}

void at_family_end(const ComponentValues& sire, const ComponentValues& dam, double offspring) {
    for (int k = 0; k < COMPONENT_COUNT; ++k) {
        const double f = stats.family_total[k];
        stats.family_total_squares[k] += f * f;
        stats.sire_offspring_total[k] += f;
        stats.offspring_sum[k] += f;
        stats.dam_by_family_total[k] += f * dam[k];
        const double m = (sire[k] + dam[k]) / 2.0;
        stats.mid_parent_by_family_mean[k] += m * f / offspring;
        stats.family_mean_sum[k] += f / offspring;
        stats.mid_parent_squares[k] += m * m;
        stats.mid_parent_sum[k] += m;
    }
}

void at_sire_end(const ComponentValues& sire, double dams, double offspring) {
    for (int k = 0; k < COMPONENT_COUNT; ++k) {
        const double g = stats.sire_offspring_total[k];
        const double h = stats.sire_dam_total[k];
        stats.sire_offspring_squares[k] += g * g;
        stats.dam_sum[k] += h;
        stats.sire_offspring_by_dams[k] += g * h;
        stats.sire_dam_squares[k] += h * h;
        const double mid = (h / dams + sire[k]) / 2.0;
        stats.sire_mid_parent_by_mean[k] += mid * g / offspring;
        stats.sire_mid_parent_squares[k] += mid * mid;
    }
}

// The family loop: every sire, each of its dams, each of her offspring, in the order of draws.
void simulate_population(double& state, const relatives::NestedDesignInput& in,
                         const StandardDeviations& sd) {
    const double dams = in.dams_per_sire;
    const double offspring = in.offspring_per_dam;
    // 64-bit counters: a count of 2147483647 ends like any other.
    for (std::int64_t i = 1; i <= in.sires; ++i) {
        const ComponentValues sire = draw_parent(state, in.mean, sd);
        at_sire_point(sire);
        for (std::int64_t j = 1; j <= in.dams_per_sire; ++j) {
            const ComponentValues dam = draw_parent(state, in.mean, sd);
            at_dam_point(dam, offspring, sd.common_environment > 0.0);
            const double mid_parent = (sire[A] + dam[A]) / 2.0;
            for (std::int32_t l = 0; l < in.offspring_per_dam; ++l)
                at_offspring_point(draw_offspring(state, l, in.mean, mid_parent, dam[EC], sd));
            at_family_end(sire, dam, offspring);
        }
        at_sire_end(sire, dams, offspring);
    }
}

// Design sizes as double-precision values.
struct DesignSizes {
    double sires, dams_per_sire, offspring_per_dam;
    double dams;       // ND = N1 x N2, also the number of families
    double offspring;  // N = ND x N3
    bool one_dam_per_sire, one_offspring_per_dam;
};

// Fraternal analysis of one component.
struct FraternalAnalysis {
    double sire_mean, dam_mean, offspring_mean;
    double sire_variance, dam_variance, offspring_variance;
    double among_sires, among_dams, within_families;  // MS_S, MS_D, MS_W
    double sire_component, dam_component;             // sigma2_S, sigma2_D
};

FraternalAnalysis fraternal_analysis(int k, const DesignSizes& n) {
    FraternalAnalysis r{};
    const double s = stats.sire_sum[k], y = stats.dam_sum[k], o = stats.offspring_sum[k];
    r.sire_mean = s / n.sires;
    r.dam_mean = y / n.dams;
    r.offspring_mean = o / n.offspring;
    r.sire_variance = (stats.sire_squares[k] - s * s / n.sires) / (n.sires - 1.0);
    r.dam_variance = (stats.dam_squares[k] - y * y / n.dams) / (n.dams - 1.0);
    r.offspring_variance = (stats.offspring_squares[k] - o * o / n.offspring) / (n.offspring - 1.0);
    const double correction = o * o / n.offspring;
    const double families = stats.family_total_squares[k] / n.offspring_per_dam;
    const double sires = stats.sire_offspring_squares[k] / (n.dams_per_sire * n.offspring_per_dam);
    r.among_sires = (sires - correction) / (n.sires - 1.0);
    r.among_dams = n.one_dam_per_sire ? 0.0 : (families - sires) / (n.dams - n.sires);
    r.within_families = n.one_offspring_per_dam
                            ? 0.0
                            : (stats.offspring_squares[k] - families) /
                                  ((n.offspring_per_dam - 1.0) * n.dams);
    r.sire_component = (r.among_sires - r.among_dams) / (n.offspring_per_dam * n.dams_per_sire);
    r.dam_component = (r.among_dams - r.within_families) / n.offspring_per_dam;
    return r;
}

// Heritabilities from the phenotype's sire, dam and sire-plus-dam components, with their
// standard errors, and the intraclass correlation of paternal half sibs.
struct FraternalHeritabilities {
    float sire, sire_error, dam, dam_error, both, both_error;
    float half_sib_correlation;  // tS
};

// Standard error of a heritability from an intraclass correlation t among the K offspring of a
// sire: sqrt(factor (1 - t)^2 (1 + (K - 1) t)^2 / (K (K - 1) (N1 - 1))), numerator in single.
float fraternal_error(double factor, float t, const DesignSizes& n) {
    const double per_sire = n.dams_per_sire * n.offspring_per_dam;
    const double spread = 1.0 + (per_sire - 1.0) * t;
    const float numerator = to_single(factor * ((1.0 - t) * (1.0 - t)) * (spread * spread));
    return to_single(common::math_sqrt(numerator / (per_sire * (per_sire - 1.0) * (n.sires - 1.0))));
}

FraternalHeritabilities fraternal_heritabilities(const FraternalAnalysis& p, const DesignSizes& n) {
    FraternalHeritabilities h{};
    const float phenotypic = to_single(p.dam_component + p.sire_component + p.within_families);
    const bool positive = phenotypic > 0.0f;
    const float t_sire = positive ? to_single(p.sire_component / phenotypic) : 0.0f;
    const float t_dam = positive ? to_single(p.dam_component / phenotypic) : 0.0f;
    const float t_both = positive ? to_single((p.sire_component + p.dam_component) / phenotypic) : 0.0f;
    h.sire = to_single(4.0 * t_sire);
    h.dam = to_single(4.0 * t_dam);
    h.both = to_single(2.0 * t_both);
    h.sire_error = fraternal_error(32.0, t_sire, n);
    h.dam_error = fraternal_error(32.0, t_dam, n);
    h.both_error = fraternal_error(8.0, t_both, n);
    h.half_sib_correlation = t_sire;
    return h;
}

// x / (a - b), or 0 when the two terms of the denominator are equal.
double ratio_or_zero(double x, double a, double b) { return a == b ? 0.0 : x / (a - b); }

// Regression analysis of one component: covariances and regression coefficients of the
// offspring family means on the dam and on the mid-parent, between sires, within sires, total.
struct RegressionAnalysis {
    std::array<double, 3> dam_covariance, dam_slope;
    std::array<double, 3> mid_parent_covariance, mid_parent_slope;
};

RegressionAnalysis regression_analysis(int k, const DesignSizes& n) {
    RegressionAnalysis r{};
    const double y = stats.dam_sum[k];
    const double sum_m = stats.mid_parent_sum[k];
    const double sum_mf = stats.mid_parent_by_family_mean[k];
    const double sum_mg = stats.sire_mid_parent_by_mean[k];
    const double mid_correction = stats.family_mean_sum[k] * sum_m / n.dams;    // CFm
    const double mid_squares_correction = sum_m * sum_m / n.dams;               // CFm2
    const double dam_correction = y * stats.offspring_sum[k] / n.offspring;     // CFd
    const double dam_products = stats.dam_by_family_total[k] / n.offspring_per_dam;  // SPd
    const double sire_products =
        stats.sire_offspring_by_dams[k] / (n.dams_per_sire * n.offspring_per_dam);  // SPs
    const double sire_dam_squares = stats.sire_dam_squares[k] / n.dams_per_sire;    // SSH
    const double sire_mid_squares = n.dams_per_sire * stats.sire_mid_parent_squares[k];  // SSM
    const double dam_variance = (stats.dam_squares[k] - y * y / n.dams) / (n.dams - 1.0);

    r.dam_covariance[0] = (sire_products - dam_correction) / (n.sires - 1.0);
    r.dam_covariance[1] =
        n.one_dam_per_sire ? 0.0 : (dam_products - sire_products) / (n.dams - n.sires);
    r.dam_covariance[2] = (dam_products - dam_correction) / (n.dams - 1.0);

    r.mid_parent_covariance[0] = (sum_mg - mid_correction) / (n.sires - 1.0);
    if (!n.one_dam_per_sire) {
        r.mid_parent_covariance[1] =
            to_single((sum_mf - sum_mg) / ((n.dams_per_sire - 1.0) * n.sires));
        r.mid_parent_covariance[2] = to_single((sum_mf - mid_correction) / (n.dams - 1.0));
    }

    r.dam_slope[0] = ratio_or_zero(sire_products - dam_correction, sire_dam_squares, y * y / n.dams);
    r.dam_slope[1] = ratio_or_zero(dam_products - sire_products, stats.dam_squares[k], sire_dam_squares);
    const double total_denominator = (n.dams - 1.0) * dam_variance;
    r.dam_slope[2] = total_denominator == 0.0 ? 0.0 : (dam_products - dam_correction) / total_denominator;

    r.mid_parent_slope[0] =
        to_single(ratio_or_zero(sum_mg - mid_correction, sire_mid_squares, mid_squares_correction));
    r.mid_parent_slope[1] =
        to_single(ratio_or_zero(sum_mf - sum_mg, stats.mid_parent_squares[k], sire_mid_squares));
    r.mid_parent_slope[2] = to_single(
        ratio_or_zero(sum_mf - mid_correction, stats.mid_parent_squares[k], mid_squares_correction));
    return r;
}

constexpr std::string_view COMPONENT_LABELS = "A D ECESP ";
constexpr std::string_view SECOND_ROW_LABEL = "  ";
constexpr std::string_view EQ = R"((79("=")))";
constexpr std::string_view DASH = R"((79("-")))";
constexpr std::string_view COMPONENT_ROW = "(A2, 3F12.5, 5X, 3F12.5)";

std::string_view component_label(int k) { return COMPONENT_LABELS.substr(2 * k, 2); }

void write_empty(common::TextFile& out) { common::write_free(out, {}); }

void write_fraternal_report(common::TextFile& out,
                            const std::array<FraternalAnalysis, COMPONENT_COUNT>& analyses,
                            const FraternalHeritabilities* heritabilities) {
    write_empty(out);
    common::write_fixed(out, EQ, {});
    write_empty(out);
    common::write_fixed(out, R"((23X, "h2 estimation . Fraternal analysis"))", {});
    write_empty(out);
    common::write_fixed(out, R"((6X, "------- Mean / Variance --------    MC / Var ", "estimated by ANOVA offspring"))", {});
    common::write_fixed(out, R"(("       Sires        Dams     Offspring           ", "Sires        Dams    Offspring"))", {});
    common::write_fixed(out, DASH, {});
    for (int k = 0; k < COMPONENT_COUNT; ++k) {
        const FraternalAnalysis& a = analyses[k];
        common::write_fixed(out, COMPONENT_ROW,
                            {component_label(k), a.sire_mean, a.dam_mean, a.offspring_mean,
                             a.among_sires, a.among_dams, a.within_families});
        common::write_fixed(out, COMPONENT_ROW,
                            {SECOND_ROW_LABEL, a.sire_variance, a.dam_variance, a.offspring_variance,
                             a.sire_component, a.dam_component, a.within_families});
        common::write_fixed(out, DASH, {});
    }
    if (heritabilities == nullptr) {
        write_empty(out);
        common::write_fixed(out, R"(("It is not possible to carry out estimates for ANOVA"))", {});
        write_empty(out);
    } else {
        const FraternalHeritabilities& h = *heritabilities;
        common::write_fixed(out, R"((20X, "Sires", 18X, "Dams", 15X, "Sires+Dams"))", {});
        common::write_fixed(out, DASH, {});
        common::write_fixed(out, R"layout(("h2 ± s(h2)", 3(F13.5, " ±", F7.5)))layout",
                            {h.sire, h.sire_error, h.dam, h.dam_error, h.both, h.both_error});
        write_empty(out);
    }
    common::write_fixed(out, EQ, {});
}

// Heritabilities from the phenotype's regressions, with their standard errors from the
// intraclass correlation t.
void write_regression_report(common::TextFile& out, const DesignSizes& n,
                             const std::array<RegressionAnalysis, COMPONENT_COUNT>& analyses,
                             float t) {
    write_empty(out);
    common::write_fixed(out, R"((21X, "h2 estimation . Analysis by regression"))", {});
    write_empty(out);
    common::write_fixed(out, R"(("      ---- Cov / b Dam-Offspring -----       ", "----- Cov / b (S+M)-Offspring ----"))", {});
    common::write_fixed(out, R"(("       Between     Within       Total           ", "Between     Within       Total"))", {});
    common::write_fixed(out, DASH, {});
    for (int k = 0; k < COMPONENT_COUNT; ++k) {
        const RegressionAnalysis& r = analyses[k];
        common::write_fixed(out, COMPONENT_ROW,
                            {component_label(k), r.dam_covariance[0], r.dam_covariance[1],
                             r.dam_covariance[2], r.mid_parent_covariance[0],
                             r.mid_parent_covariance[1], r.mid_parent_covariance[2]});
        common::write_fixed(out, COMPONENT_ROW,
                            {SECOND_ROW_LABEL, r.dam_slope[0], r.dam_slope[1], r.dam_slope[2],
                             r.mid_parent_slope[0], r.mid_parent_slope[1], r.mid_parent_slope[2]});
        common::write_fixed(out, DASH, {});
    }
    const RegressionAnalysis& phenotype = analyses[P];
    const float dam_within = to_single(2.0 * phenotype.dam_slope[1]);
    const float dam_total = to_single(2.0 * phenotype.dam_slope[2]);
    const float mid_within = to_single(phenotype.mid_parent_slope[1]);
    const float mid_total = to_single(phenotype.mid_parent_slope[2]);
    float dam_error = 0.0f;
    float mid_error = 0.0f;
    if (t > 0.0f) {
        const double per_sire = n.dams_per_sire * n.offspring_per_dam;
        const double records = per_sire * n.sires;
        const double spread = 1.0 + (per_sire - 1.0) * t;
        dam_error = to_single(2.0 * common::math_sqrt(spread / records));
        mid_error = to_single(common::math_sqrt(2.0 * spread / records));
    }
    common::write_fixed(out, R"((14X, "Within", 11X, "Total", 18X, "Within", 10X, "Total"))", {});
    common::write_fixed(out, DASH, {});
    common::write_fixed(out, R"layout(("h2 ± s(h2)", 2(2(F8.3, " ±", F5.3), 9X)))layout",
                        {dam_within, dam_error, dam_total, dam_error, mid_within, mid_error,
                         mid_total, mid_error});
    write_empty(out);
    common::write_fixed(out, EQ, {});
}

}  // namespace

int main() {
    double state = common::clock_seed_centiseconds();

    common::TextFile& report = common::open_or_create("Salida_Practica");
    common::TextFile& input_file = common::open_or_create("Datos_Practica");
    const relatives::NestedDesignInput in = relatives::read_nested_design_input(input_file);
    relatives::refuse_family_above_capacity("dorniva", in.offspring_per_dam, OFFSPRING_CAPACITY);

    relatives::build_full_sib_dominance_matrix(dominance_matrix, in.offspring_per_dam);
    relatives::cholesky_upper(in.offspring_per_dam + 2, dominance_matrix, dominance_factor);

    StandardDeviations sd{};
    sd.additive = common::math_sqrt(in.additive_variance);
    sd.dominance = common::math_sqrt(in.dominance_variance);
    sd.common_environment = common::math_sqrt(in.common_environment_variance);
    sd.special_environment = common::math_sqrt(in.special_environment_variance);
    sd.mendelian = sd.additive * double(relatives::HALF_SQRT2);
    const float total_variance =
        to_single(double(in.additive_variance) + in.dominance_variance +
                  in.common_environment_variance + in.special_environment_variance);
    const float heritability =
        total_variance > 0.0f ? to_single(double(in.additive_variance) / total_variance) : 0.0f;
    common::write_fixed(report, R"(("Variance total :", F10.0, 20X, "h2 :", F7.3))",
                        {total_variance, heritability});

    simulate_population(state, in, sd);

    DesignSizes n{};
    n.sires = in.sires;
    n.dams_per_sire = in.dams_per_sire;
    n.offspring_per_dam = in.offspring_per_dam;
    n.dams = n.sires * n.dams_per_sire;
    n.offspring = n.dams * n.offspring_per_dam;
    n.one_dam_per_sire = in.dams_per_sire == 1;
    n.one_offspring_per_dam = in.offspring_per_dam == 1;

    std::array<FraternalAnalysis, COMPONENT_COUNT> fraternal{};
    for (int k = 0; k < COMPONENT_COUNT; ++k) fraternal[k] = fraternal_analysis(k, n);
    FraternalHeritabilities heritabilities{};
    float t = to_single(heritability / 2.0);
    const bool estimable = in.dams_per_sire >= 2;
    if (estimable) {
        heritabilities = fraternal_heritabilities(fraternal[P], n);
        t = heritabilities.half_sib_correlation;
    }
    write_fraternal_report(report, fraternal, estimable ? &heritabilities : nullptr);

    std::array<RegressionAnalysis, COMPONENT_COUNT> regression{};
    for (int k = 0; k < COMPONENT_COUNT; ++k) regression[k] = regression_analysis(k, n);
    write_regression_report(report, n, regression, t);

    common::close_file(report);
    common::write_completion_marker(common::MarkerForm::touch);
    return 0;
}
