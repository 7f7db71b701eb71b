// hestoro: expected accuracy of breeding values predicted from four sources of information (the
// animal's own records, its parents', its progeny's and its sibs'), the response to selection on
// each, a check of both by twelve samples of simulated true and predicted values, and the numbers
// of progeny and of sibs that equal the accuracy of the own records. Reads "Datos_Blp", writes
// "Salida_Blp" and the marker "fin".
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "common/checked_math.h"
#include "common/clock_seeds.h"
#include "common/fixed_format_writer.h"
#include "common/free_format_reader.h"
#include "common/free_format_writer.h"
#include "common/generators.h"
#include "common/run_endings.h"
#include "common/text_file.h"

namespace {

// Sources of information, in the order of the report's columns.
enum InformationSource : int { INDIVIDUAL, PARENTS, PROGENY, SIBS };
constexpr int SOURCE_COUNT = 4;
constexpr int SAMPLE_COUNT = 12;
constexpr double ADDITIVE_VARIANCE = 100.0;
constexpr double NEGLIGIBLE = 1e-7;
constexpr double UNREACHABLE = 9999999.0;  // no number of relatives reaches the accuracy
constexpr std::int32_t HALF_SIBS = 1;

struct SourceSettings {
    std::int32_t count = 0;       // records, parents, progeny or sibs
    double proportion = 0.0;      // proportion selected
};

struct SourceAccuracyInput {
    std::int32_t sample_size = 0;  // n
    double heritability = 0.0;     // h2
    double repeatability = 0.0;    // r
    std::array<SourceSettings, SOURCE_COUNT> sources{};
    std::int32_t sib_type = 0;
};

// Twelve values, one read statement each; the sib type stands between the progeny and the sibs.
SourceAccuracyInput read_input(common::TextFile& file) {
    SourceAccuracyInput in;
    common::read_values(file, {in.sample_size});
    common::read_values(file, {in.heritability});
    common::read_values(file, {in.repeatability});
    for (int i = 0; i < SOURCE_COUNT; ++i) {
        if (i == SIBS) common::read_values(file, {in.sib_type});
        common::read_values(file, {in.sources[i].count});
        common::read_values(file, {in.sources[i].proportion});
    }
    common::close_file(file);
    return in;
}

// A count less one, formed as an integer, as a double-precision value.
double count_less_one(std::int32_t count) { return double(std::int64_t{count} - 1); }

// Expected values of the prediction from each source.
struct Expectations {
    std::array<double, SOURCE_COUNT> reliability{};  // R2
    std::array<double, SOURCE_COUNT> variance{};     // VAS
    std::array<double, SOURCE_COUNT> residual_sd{};  // SDE
    std::array<double, SOURCE_COUNT> intensity{};    // SI
    std::array<double, SOURCE_COUNT> accuracy{};     // ACC
    std::array<double, SOURCE_COUNT> response{};     // RESP
    double sib_relationship = 0.0;                   // rs
    double progeny_needed = 0.0;                     // NPROG
    double sibs_needed = 0.0;                        // NSIB
};

Expectations expectations(const SourceAccuracyInput& in, double additive_sd) {
    Expectations e;
    const double h2 = in.heritability;
    const double r = in.repeatability;
    const double rs = in.sib_type == HALF_SIBS ? 0.25 : 0.5;
    e.sib_relationship = rs;
    const auto& s = in.sources;
    e.reliability[INDIVIDUAL] =
        double(s[INDIVIDUAL].count) * h2 / (count_less_one(s[INDIVIDUAL].count) * r + 1.0);
    e.reliability[PARENTS] = h2 / (4.0 / double(s[PARENTS].count));
    e.reliability[PROGENY] = double(s[PROGENY].count) * h2 * 0.25 /
                             (count_less_one(s[PROGENY].count) * 0.25 * h2 + 1.0);
    e.reliability[SIBS] =
        double(s[SIBS].count) * h2 * rs * rs / (count_less_one(s[SIBS].count) * rs * h2 + 1.0);

    const double own = e.reliability[INDIVIDUAL];
    const double progeny_gap = (1.0 - own) * (h2 * 0.25);
    e.progeny_needed = std::fabs(progeny_gap) < NEGLIGIBLE
                           ? UNREACHABLE
                           : ((1.0 - h2 * 0.25) * own) / progeny_gap;
    if (e.progeny_needed < 0.0) e.progeny_needed = UNREACHABLE;
    const double sib_gap = (rs - own) * (rs * h2);
    e.sibs_needed =
        std::fabs(sib_gap) <= NEGLIGIBLE ? UNREACHABLE : ((1.0 - h2 * rs) * own) / sib_gap;
    if (e.sibs_needed < 0.0) e.sibs_needed = UNREACHABLE;

    for (int i = 0; i < SOURCE_COUNT; ++i) {
        const double r2 = e.reliability[i];
        e.variance[i] = ADDITIVE_VARIANCE * r2;
        e.residual_sd[i] = common::math_sqrt((1.0 - r2) * e.variance[i]);
        e.intensity[i] = common::selection_intensity(s[i].proportion);
        e.accuracy[i] = common::math_sqrt(r2);
        e.response[i] = e.intensity[i] * e.accuracy[i] * additive_sd;
    }
    return e;
}

// Sums of the true values x and predictions y of one source over one sample.
struct SampleMoments {
    double x = 0.0, y = 0.0, xx = 0.0, yy = 0.0, xy = 0.0;
};

// One standard normal deviate; a tail probability below the floor is reported on the console.
double draw(double& state) {
    return common::normal_deviate<float, common::TailFloorWarning::console>(state);
}

constexpr std::string_view SEPARATOR = R"(("+", 9("-"), "+", 4(17("-"), "+")))";

}  // namespace

int main() {
    double state = common::clock_seed_centiseconds();
    const double additive_sd = common::math_sqrt(ADDITIVE_VARIANCE);

    common::TextFile& report = common::open_or_create("Salida_Blp");
    common::TextFile& input_file = common::open_or_create("Datos_Blp");
    const SourceAccuracyInput in = read_input(input_file);
    const auto& s = in.sources;

    const Expectations e = expectations(in, additive_sd);

    common::write_fixed(report, R"((" Va =", F5.0, 6X, "h2 =", F5.2, 5X, "N. sample =", I6, 5X, "Ro = ", F4.2, 6X, "SC r(ij) =", F5.2))",
                        {ADDITIVE_VARIANCE, in.heritability, in.sample_size, in.repeatability,
                         e.sib_relationship});
    common::write_free(report, {});
    common::write_fixed(report, R"((10X, "|", 4A18))",
                        {"    INDIVIDUAL   |", "   BY PARENTS    |", "     PROGENY     |",
                         "       SIBS      |"});
    common::write_fixed(report, SEPARATOR, {});
    common::write_fixed(report, R"(("| n, p, i |", 4(I3, F7.3, F7.3, "|")))",
                        {s[0].count, s[0].proportion, e.intensity[0], s[1].count, s[1].proportion,
                         e.intensity[1], s[2].count, s[2].proportion, e.intensity[2], s[3].count,
                         s[3].proportion, e.intensity[3]});
    common::write_fixed(report, SEPARATOR, {});
    common::write_fixed(report, R"(("|", 9X, "|", 4(" Vas   Accu   Res|")))", {});
    common::write_fixed(report, SEPARATOR, {});
    common::write_fixed(report, R"(("| E(  )   |", 4(F5.1, F6.3, F6.1, "|")))",
                        {e.variance[0], e.accuracy[0], e.response[0], e.variance[1], e.accuracy[1],
                         e.response[1], e.variance[2], e.accuracy[2], e.response[2], e.variance[3],
                         e.accuracy[3], e.response[3]});
    common::write_fixed(report, SEPARATOR, {});

    // Each source gets its own animal per draw pair: the true value first, then the prediction
    // with the expected variance and correlation.
    const double m = in.sample_size;
    for (std::int32_t k = 1; k <= SAMPLE_COUNT; ++k) {
        std::array<SampleMoments, SOURCE_COUNT> moments{};
        for (std::int64_t j = 1; j <= in.sample_size; ++j) {  // 64 bits: n = 2147483647 ends
            for (int i = 0; i < SOURCE_COUNT; ++i) {
                const double x = draw(state) * additive_sd;
                const double y = x * e.reliability[i] + draw(state) * e.residual_sd[i];
                SampleMoments& sm = moments[i];
                sm.x += x;
                sm.y += y;
                sm.xx += x * x;
                sm.yy += y * y;
                sm.xy += x * y;
            }
        }
        std::array<double, SOURCE_COUNT> variance{}, correlation{}, response{};
        for (int i = 0; i < SOURCE_COUNT; ++i) {
            const SampleMoments& sm = moments[i];
            const double var_x = (sm.xx - sm.x * sm.x / m) / (m - 1.0);
            const double var_y = (sm.yy - sm.y * sm.y / m) / (m - 1.0);
            const double cov = (sm.xy - sm.x * sm.y / m) / (m - 1.0);
            variance[i] = var_y;
            correlation[i] = cov / common::math_sqrt(var_x * var_y);
            response[i] = e.intensity[i] * correlation[i] * common::math_sqrt(var_x);
        }
        common::write_fixed(report, R"(("|Sample", I3, "|", 4(F5.1, F6.3, F6.1, "|")))",
                            {k, variance[0], correlation[0], response[0], variance[1],
                             correlation[1], response[1], variance[2], correlation[2], response[2],
                             variance[3], correlation[3], response[3]});
    }

    common::write_fixed(report, SEPARATOR, {});
    common::write_fixed(report, R"(("| Siblings to equal the accuracy of IS        |", 5X, F7.1, 5X, "|", 5X, F7.1, 5X, "|"))",
                        {e.progeny_needed, e.sibs_needed});
    common::write_fixed(report, SEPARATOR, {});
    common::write_free(report, {});
    common::write_completion_marker(common::MarkerForm::touch);
    return 0;
}
