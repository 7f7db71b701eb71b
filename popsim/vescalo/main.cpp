// vescalo: reciprocal recurrent selection of two lines on crossbred progeny tests. Each
// generation every individual of each line gets nprog progeny with the other line; within each
// line the nsel individuals with the best progeny-test means are mated at random. Reads
// "Datos_SRR", writes "Salida_SRR" and the marker "fin".
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "common/checked_math.h"
#include "common/clock_seeds.h"
#include "common/fixed_format_writer.h"
#include "common/free_format_reader.h"
#include "common/generators.h"
#include "common/run_endings.h"
#include "common/text_file.h"
#include "popsim/locus_model.h"

namespace {

using common::to_single;
using popsim::LOCUS_COUNT;

constexpr int LINE_CAPACITY = 5000;

struct ReciprocalSelectionInput {
    std::int32_t n = 0;
    float p1 = 0.0f;
    float p2 = 0.0f;
    float va = 0.0f;
    float vd = 0.0f;
    float ve = 0.0f;
    std::int32_t nprog = 0;
    float proportion = 0.0f;
    std::int32_t ngen = 0;
};

// Mean, variance and heterozygosity of a line or a cross, in single precision.
struct LineStatistics {
    float mean = 0.0f;
    float variance = 0.0f;
    float heterozygosity = 0.0f;
};

// Slot 1 line 1, slot 2 line 2, slot 3 the parents selected for the line being bred.
popsim::GenotypeArray<std::int32_t, 3, LINE_CAPACITY> genotypes;
// ProgenyTestMeans: entry [A - 1][i - 1] for individual i of line A.
std::array<std::array<float, LINE_CAPACITY>, 2> progeny_test_means;
std::array<std::array<std::int32_t, LINE_CAPACITY>, 2> ranking;
popsim::GenotypicValueTable<float> value_table;
std::uint32_t state = 0;

ReciprocalSelectionInput read_input(common::TextFile& file) {
    ReciprocalSelectionInput in;
    common::read_values(file, {in.n});
    common::read_values(file, {in.p1});
    common::read_values(file, {in.p2});
    common::read_values(file, {in.va});
    common::read_values(file, {in.vd});
    common::read_values(file, {in.ve});
    common::read_values(file, {in.nprog});
    common::read_values(file, {in.proportion});
    common::read_values(file, {in.ngen});
    return in;
}

// Input that would reach outside the tables, breed from no parent or overflow the progeny counts.
void refuse_outside_limits(const ReciprocalSelectionInput& in) {
    if (in.n < 1 || in.n > LINE_CAPACITY) {
        common::stop_on_refused_input("vescalo", "N must be from 1 to 5000");
    }
    const double selected = double(in.n) * in.proportion;
    if (!(selected >= 1.0 && selected < double(in.n) + 1.0)) {
        common::stop_on_refused_input("vescalo", "N x proportion must select from 1 to N parents");
    }
    if (!(in.p1 > 0.0f && in.p1 < 1.0f)) {
        common::stop_on_refused_input("vescalo", "p1 must lie strictly between 0 and 1");
    }
    if (in.nprog < 1) common::stop_on_refused_input("vescalo", "nprog must be 1 or more");
    if (std::int64_t(in.n) * in.nprog * LOCUS_COUNT > INT32_MAX) {
        common::stop_on_refused_input("vescalo", "N x nprog x 100 must not exceed 2147483647");
    }
}

LineStatistics to_line_statistics(const popsim::PopulationStatistics& s) {
    return {to_single(s.mean), to_single(s.variance), to_single(s.heterozygosity)};
}

// A phenotype: the genotypic value plus one environmental deviation, drawn now.
float with_environment(float genotypic, float sigma_e) {
    const float z = common::mixed_lcg_normal(state);
    return to_single(double(genotypic) + double(z) * sigma_e);
}

// Phenotypic statistics of rows 1..n of a line: genotypic value plus one environmental deviation
// drawn after the individual's loci.
LineStatistics evaluate_line(int slot, int n, float sigma_e) {
    return to_line_statistics(popsim::summarise_slot(genotypes, slot, n, [&](int, const std::int32_t* codes) {
        float y = 0.0f;
        for (int l = 0; l < LOCUS_COUNT; ++l) y = to_single(double(y) + value_table[codes[l]]);
        return double(with_environment(y, sigma_e));
    }));
}

// Progeny test of line A on line B: nprog progeny per individual of A, each locus taking its
// other gamete from a partner of B drawn anew. Leaves the progeny means in ProgenyTestMeans(A).
LineStatistics progeny_test_cross(int a, int b, int nprog, int n, float sigma_e) {
    std::array<float, LINE_CAPACITY>& means = progeny_test_means[std::size_t(a - 1)];
    double s = 0.0;
    double ss = 0.0;
    std::int32_t count = 0;
    for (int i = 1; i <= n; ++i) {
        const std::int32_t* tested = genotypes.row(a, i);
        float mean = 0.0f;
        for (int j = 1; j <= nprog; ++j) {
            float y = 0.0f;
            for (int l = 1; l <= LOCUS_COUNT; ++l) {
                const int k = popsim::draw_row(n, state);
                const std::int32_t own = tested[l - 1];
                const std::int32_t partner = genotypes.at(b, k, l);
                const int key = popsim::parental_key(own, partner);
                const popsim::LocusGenotypeCode code = popsim::offspring_genotype(key, state);
                if (code == popsim::NO_CODE) {
                    popsim::report_invalid_key("Esto falla", key, own, partner);
                    continue;
                }
                y = to_single(double(y) + value_table[code]);
                count += code == popsim::HETEROZYGOTE;
            }
            y = with_environment(y, sigma_e);
            s += y;
            ss += double(y) * y;
            mean = to_single(double(mean) + y);
        }
        means[std::size_t(i - 1)] = to_single(double(mean) / nprog);
    }
    const std::int32_t progeny = nprog * n;
    return to_line_statistics(popsim::finish_statistics(s, ss, progeny, count, LOCUS_COUNT * n * nprog));
}

// The nsel individuals of the line with the highest progeny-test means become the parents
// (slot 3, ascending in their mean), and the line is replaced by their offspring.
void select_and_breed(int line, int n, int nsel) {
    const std::array<std::int32_t, LINE_CAPACITY>& idx = ranking[std::size_t(line - 1)];
    for (int i = 1; i <= nsel; ++i) genotypes.copy_row(3, i, line, idx[std::size_t(n - nsel + i - 1)]);
    popsim::CodesOnly codes_only;
    popsim::breed_line(genotypes, 3, line, nsel, n, state, codes_only);
}

void write_generation_row(common::TextFile& report, std::int32_t g, const LineStatistics& line1,
                          const LineStatistics& line2, const LineStatistics& cross12,
                          const LineStatistics& cross21) {
    const auto trunc = [](float v) { return popsim::truncate_to_int32(v); };
    common::write_fixed(report, "(I2, 4(2I5, F6.2, 2X))",
                        {g, trunc(line1.mean), trunc(line1.variance), line1.heterozygosity,
                         trunc(line2.mean), trunc(line2.variance), line2.heterozygosity,
                         trunc(cross12.mean), trunc(cross12.variance), cross12.heterozygosity,
                         trunc(cross21.mean), trunc(cross21.variance), cross21.heterozygosity});
}

}  // namespace

int main() {
    state = common::clock_seed_centisecond_state();

    common::TextFile& input = common::open_or_create("Datos_SRR");
    common::TextFile& report = common::open_or_create("Salida_SRR");
    const ReciprocalSelectionInput in = read_input(input);
    common::close_file(input);
    refuse_outside_limits(in);

    const int n = in.n;
    const int nsel = int(double(n) * in.proportion);
    const float sigma_e = to_single(common::math_sqrt(in.ve));

    // Effects fixed from line 1, and what they give at the frequency of line 2.
    const popsim::LocusEffects<float> effects =
        popsim::effects_from_variances<float>(in.p1, in.va, in.vd, LOCUS_COUNT);
    value_table = effects.table();
    const popsim::LocusVariances<float> line2_variances =
        popsim::variances_at_frequency<float>(in.p2, effects.a, effects.d);
    const float va2 = line2_variances.additive;
    const float vd2 = line2_variances.dominance;

    float h2_line1 = 0.0f;
    if ((double(in.vd) + in.va) + in.ve > 0.0) {
        h2_line1 = to_single(in.va / ((double(in.vd) + in.va) + in.ve));
    }
    float h2_line2 = 0.0f;
    if ((double(vd2) + va2) + in.ve > 0.0) {
        h2_line2 = to_single(100.0 * va2 / ((100.0 * vd2 + 100.0 * va2) + in.ve));
    }

    common::write_fixed(report, R"(("a     =", F7.3, "       d     =", F7.3))", {effects.a, effects.d});
    common::write_fixed(report, R"(("Va(2) =", F7.2, "       Vd(2) =", F7.2))",
                        {to_single(100.0 * va2), to_single(100.0 * vd2)});
    common::write_fixed(report, R"(("h2(1) =", F7.3, 7X, "h2(2) =", F7.3, "       |p1-p2| =", F6.3))",
                        {h2_line1, h2_line2, to_single(std::fabs(double(in.p1) - in.p2))});
    common::write_fixed(report,
                        R"((/, "        Line 1            Line 2           Cross 1x2", "         Cross 2x1"))",
                        {});
    common::write_fixed(report,
                        R"((" G   M   Var   Het     M   Var   Het     M   Var   Het", "     M   Var   Het"))",
                        {});

    popsim::CodesOnly codes_only;
    popsim::sample_line_genotypes<float>(genotypes, 1, in.p1, n, state, codes_only);
    popsim::sample_line_genotypes<float>(genotypes, 2, in.p2, n, state, codes_only);
    LineStatistics line1 = evaluate_line(1, n, sigma_e);
    LineStatistics line2 = evaluate_line(2, n, sigma_e);

    for (std::int64_t g = 0; g <= in.ngen; ++g) {
        const LineStatistics cross12 = progeny_test_cross(1, 2, in.nprog, n, sigma_e);
        const LineStatistics cross21 = progeny_test_cross(2, 1, in.nprog, n, sigma_e);
        write_generation_row(report, std::int32_t(g), line1, line2, cross12, cross21);

        // Both lines are ranked before either is replaced.
        popsim::index_sort_ascending(n, progeny_test_means[0], ranking[0]);
        popsim::index_sort_ascending(n, progeny_test_means[1], ranking[1]);
        select_and_breed(1, n, nsel);
        line1 = evaluate_line(1, n, sigma_e);
        select_and_breed(2, n, nsel);
        line2 = evaluate_line(2, n, sigma_e);
    }

    common::close_file(report);
    common::write_completion_marker(common::MarkerForm::empty_record);
    return 0;
}
