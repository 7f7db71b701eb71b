// grumalt: simulates a population of sires, dams and full-sib families and lists it animal by
// animal (additive value, dominance deviation, common and special environment, phenotype), with
// the mean of each family and of each sire's progeny, then a nested analysis of variance of the
// offspring phenotypes. Populations of more than 200 offspring are not listed. Reads
// "Datos_listado", writes "Salida_Listado" and the marker "fin".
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

constexpr std::int32_t OFFSPRING_CAPACITY = 50;
constexpr std::size_t TABLE_ORDER = relatives::dominance_table_order(OFFSPRING_CAPACITY);
constexpr std::int32_t LISTING_LIMIT = 200;  // offspring in the largest listed population

// One animal's values; the listing's columns are A, D, EC, ES, then P.
struct ComponentValues {
    float a = 0.0f, d = 0.0f, ec = 0.0f, es = 0.0f, p = 0.0f;
};

struct StandardDeviations {
    float additive, dominance, common_environment, special_environment, mendelian;
};

// Totals of the current family (T) or sire (R) per component.
using ComponentTotals = ComponentValues;

void add_to(ComponentTotals& total, const ComponentValues& v) {
    total.a = to_single(double(total.a) + v.a);
    total.d = to_single(double(total.d) + v.d);
    total.ec = to_single(double(total.ec) + v.ec);
    total.es = to_single(double(total.es) + v.es);
    total.p = to_single(double(total.p) + v.p);
}

// The fixed tables of the run.
relatives::SquareTable<TABLE_ORDER> dominance_matrix;
relatives::SquareTable<TABLE_ORDER> dominance_factor;
std::array<float, OFFSPRING_CAPACITY> dominance_draws;  // Z(1..N3) of the current family

// Sums of the analysis of variance of the offspring phenotypes.
struct Sums {
    ComponentTotals family{};  // T
    ComponentTotals sire{};    // R
    double grand_total = 0.0;  // GT
    double squares = 0.0;      // SSQ
    double family_squares = 0.0;  // SSF
    double sire_squares = 0.0;    // SSR
};
Sums sums;

// Every component is drawn, whatever its standard deviation: z x sigma, stored in single.
float draw_component(double& state, float sd) {
    return to_single(double(common::normal_deviate<float>(state)) * sd);
}

// A sire's or a dam's components, drawn in the order A, D, ES, EC.
ComponentValues draw_parent(double& state, float mean, const StandardDeviations& sd) {
    ComponentValues v;
    v.p = mean;
    v.a = draw_component(state, sd.additive);
    v.p = to_single(double(v.p) + v.a);
    v.d = draw_component(state, sd.dominance);
    v.p = to_single(double(v.p) + v.d);
    v.es = draw_component(state, sd.special_environment);
    v.p = to_single(double(v.p) + v.es);
    v.ec = draw_component(state, sd.common_environment);
    v.p = to_single(double(v.p) + v.ec);
    return v;
}

// Offspring l (from 0) of the current family: Mendelian sampling around the mid-parent value,
// a dominance deviation correlated with the elder sibs' through the Cholesky factor, its own
// special environment, and the family's common environment added last.
ComponentValues draw_offspring(double& state, int l, float mean, float mid_parent,
                               float family_environment, const StandardDeviations& sd) {
    ComponentValues v;
    v.p = mean;
    v.a = to_single(double(common::normal_deviate<float>(state)) * sd.mendelian + mid_parent);
    v.p = to_single(double(v.p) + v.a);
    dominance_draws[l] = draw_component(state, sd.dominance);
    for (int k = 0; k <= l; ++k)
        v.d = to_single(double(v.d) + double(dominance_draws[k]) * dominance_factor[k + 2][l + 2]);
    v.p = to_single(double(v.p) + v.d);
    v.es = draw_component(state, sd.special_environment);
    v.p = to_single(double(v.p) + v.es);
    v.ec = family_environment;
    v.p = to_single(double(v.p) + v.ec);
    return v;
}

// Listing rows: the component columns A, D, EC, ES and P of one animal or one mean.
constexpr std::string_view SIRE_ROW = R"(("0Sire ", I3, 15X, 4F10.4, F15.4 / "0"))";
constexpr std::string_view DAM_ROW = R"(("1", 5X, "Dam  ", I3, 10X, 4F10.4, F15.4 / "2"))";
constexpr std::string_view OFFSPRING_ROW = R"(("2", 4X, "Offspring ", I3, 6X, 4F10.4, F15.4))";
constexpr std::string_view FAMILY_MEAN_ROWS =
    R"(("1", 4X, 76("-") / "1", 4X, "Mean of offspring  ", 4F10.4, F15.4 / "1"))";
constexpr std::string_view SIRE_MEAN_ROWS =
    R"(("0", 80("-") / "0Mean offspri. sire", I3, 2X, 4F10.4, F15.4 / "0" / "0", 80("=")))";

void write_animal(common::TextFile& out, std::string_view layout, std::int32_t number,
                  const ComponentValues& v) {
    common::write_fixed(out, layout, {number, v.a, v.d, v.ec, v.es, v.p});
}

// A single-precision total divided by a count; the mean is written as the quotient stands.
double mean_of(float total, float count) { return double(total) / count; }

struct Design {
    relatives::NestedDesignInput in;
    float sires, dams_per_sire, offspring_per_dam;  // N1, N2, N3 in single precision
    bool listing;
};

// The family loop: every sire, each of its dams, each of her offspring, in the order of draws,
// with the listing written as it goes when it is on.
void simulate_population(common::TextFile& out, double& state, const Design& design,
                         const StandardDeviations& sd) {
    const relatives::NestedDesignInput& in = design.in;
    const float per_sire = to_single(double(design.dams_per_sire) * design.offspring_per_dam);
    std::int32_t dam_number = 0;
    std::int32_t offspring_number = 0;
    // 64-bit loop counters: a count of 2147483647 ends like any other.
    for (std::int64_t i = 1; i <= in.sires; ++i) {
        const auto sire_number = static_cast<std::int32_t>(i);
        const ComponentValues sire = draw_parent(state, in.mean, sd);
        sums.sire = {};
        if (design.listing) write_animal(out, SIRE_ROW, sire_number, sire);
        for (std::int64_t j = 1; j <= in.dams_per_sire; ++j) {
            const ComponentValues dam = draw_parent(state, in.mean, sd);
            sums.family = {};
            // The numbers run on over the whole population; they are only ever listed, and a
            // listed population has at most 200 offspring.
            if (design.listing) {
                ++dam_number;
                write_animal(out, DAM_ROW, dam_number, dam);
            }
            const float mid_parent = to_single((double(sire.a) + dam.a) / 2.0);
            const float family_environment = draw_component(state, sd.common_environment);
            for (std::int32_t l = 0; l < in.offspring_per_dam; ++l) {
                const ComponentValues child =
                    draw_offspring(state, l, in.mean, mid_parent, family_environment, sd);
                add_to(sums.family, child);
                sums.squares += double(child.p) * child.p;
                if (design.listing) {
                    ++offspring_number;
                    write_animal(out, OFFSPRING_ROW, offspring_number, child);
                }
            }
            sums.grand_total += sums.family.p;
            sums.family_squares += double(sums.family.p) * sums.family.p;
            add_to(sums.sire, sums.family);
            if (design.listing) {
                const ComponentTotals& t = sums.family;
                const float n3 = design.offspring_per_dam;
                common::write_fixed(out, FAMILY_MEAN_ROWS,
                                    {mean_of(t.a, n3), mean_of(t.d, n3), mean_of(t.ec, n3),
                                     mean_of(t.es, n3), mean_of(t.p, n3)});
            }
        }
        sums.sire_squares += double(sums.sire.p) * sums.sire.p;
        if (design.listing) {
            const ComponentTotals& r = sums.sire;
            common::write_fixed(out, SIRE_MEAN_ROWS,
                                {sire_number, mean_of(r.a, per_sire), mean_of(r.d, per_sire),
                                 mean_of(r.ec, per_sire), mean_of(r.es, per_sire),
                                 mean_of(r.p, per_sire)});
        }
    }
}

// Nested analysis of variance of the offspring phenotypes, by sire and by dam within sire.
void write_analysis_of_variance(common::TextFile& out, const Design& design) {
    const double n1 = design.sires, n2 = design.dams_per_sire, n3 = design.offspring_per_dam;
    const double correction = sums.grand_total * sums.grand_total / (n2 * n1 * n3);
    const double families = sums.family_squares / n3;
    const double sires = sums.sire_squares / (n3 * n2);

    const float sire_df = to_single(n1 - 1.0);
    const double sire_ss = sires - correction;
    const float sire_ms = to_single(sire_ss / (n1 - 1.0));
    const float dam_df = to_single((n2 - 1.0) * n1);
    const double dam_ss = families - sires;
    const float dam_ms = to_single(dam_ss / ((n2 - 1.0) * n1));
    const float residual_df = to_single((n3 - 1.0) * (n2 * n1));
    const double residual_ss = sums.squares - families;
    const float residual_ms = to_single(residual_ss / ((n3 - 1.0) * (n2 * n1)));
    const float total_df = to_single(n2 * n1 * n3 - 1.0);
    const double total_ss = sums.squares - correction;
    const float total_ms = to_single(total_ss / (n2 * n1 * n3 - 1.0));

    const float sire_variance = to_single((double(sire_ms) - dam_ms) / (n2 * n3));
    const float dam_variance = to_single((double(dam_ms) - residual_ms) / n3);
    const float total_variance = to_single(double(dam_variance) + sire_variance + residual_ms);

    common::write_fixed(out, R"(("0"))", {});
    common::write_fixed(out, R"(("0", 30X, "ANOVA from progeny"))", {});
    common::write_fixed(out, R"(("0"))", {});
    common::write_fixed(out, R"(("0F. Variation     Df           SS               MS", "        Estimated variances"))", {});
    common::write_fixed(out, R"(("0", 79("-") / "0"))", {});
    common::write_fixed(out, R"(("0AMONG SIRES ", F8.0, F15.3, F16.3, F20.3 / "0"))",
                        {sire_df, sire_ss, sire_ms, sire_variance});
    common::write_fixed(out, R"(("0AMONG DAMS  ", F8.0, F15.3, F16.3, F20.3 / "0"))",
                        {dam_df, dam_ss, dam_ms, dam_variance});
    common::write_fixed(out, R"(("0RESIDUAL    ", F8.0, F15.3, F16.3, F20.3 / "0"))",
                        {residual_df, residual_ss, residual_ms, residual_ms});
    common::write_fixed(out, R"(("0", 79("-") / "0"))", {});
    common::write_fixed(out, R"(("0TOTAL       ", F8.0, F15.3, F16.3, F20.3))",
                        {total_df, total_ss, total_ms, total_variance});
    common::write_free(out, {});
}

// The population size as the 4-byte integer product N1 x N2 x N3, wrapping as such a product
// does.
std::int32_t population_size(const relatives::NestedDesignInput& in) {
    const std::uint32_t product = static_cast<std::uint32_t>(in.sires) *
                                  static_cast<std::uint32_t>(in.dams_per_sire) *
                                  static_cast<std::uint32_t>(in.offspring_per_dam);
    return static_cast<std::int32_t>(product);
}

}  // namespace

int main() {
    double state = common::clock_seed_centiseconds();

    common::TextFile& report = common::open_or_create("Salida_Listado");
    common::TextFile& input_file = common::open_or_create("Datos_listado");
    Design design{};
    design.in = relatives::read_nested_design_input(input_file);
    const relatives::NestedDesignInput& in = design.in;
    relatives::refuse_family_above_capacity("grumalt", in.offspring_per_dam, OFFSPRING_CAPACITY);

    relatives::build_full_sib_dominance_matrix(dominance_matrix, in.offspring_per_dam);
    relatives::cholesky_upper(in.offspring_per_dam + 2, dominance_matrix, dominance_factor);

    design.sires = to_single(double(in.sires));
    design.dams_per_sire = to_single(double(in.dams_per_sire));
    design.offspring_per_dam = to_single(double(in.offspring_per_dam));
    StandardDeviations sd{};
    sd.additive = to_single(common::math_sqrt(in.additive_variance));
    sd.dominance = to_single(common::math_sqrt(in.dominance_variance));
    sd.common_environment = to_single(common::math_sqrt(in.common_environment_variance));
    sd.special_environment = to_single(common::math_sqrt(in.special_environment_variance));
    sd.mendelian = to_single(double(sd.additive) * relatives::HALF_SQRT2);
    const float total_variance =
        to_single(double(in.additive_variance) + in.dominance_variance +
                  in.common_environment_variance + in.special_environment_variance);
    common::write_fixed(report, R"(("0Variance Total :", F10.3, 20X, "h2 :", F7.3))",
                        {total_variance, to_single(double(in.additive_variance) / total_variance)});

    design.listing = population_size(in) <= LISTING_LIMIT;
    if (!design.listing)
        common::write_fixed(report, R"(("0" / "0With more than 200 descendants the values are", " not listed"))", {});
    common::write_fixed(report, R"(("0"))", {});
    if (design.listing)
        common::write_fixed(report, R"(("0Components", 19X, "A         D         EC        ES", "             P" / "0", 80("=")))", {});

    simulate_population(report, state, design, sd);
    write_analysis_of_variance(report, design);

    common::close_file(report);
    common::write_completion_marker(common::MarkerForm::touch);
    return 0;
}
