// quemaro: truncation selection in one closed population of 10000 individuals. From a base
// population at allele frequency 0.5, each generation keeps the lower tail, the middle or the
// upper tail of the phenotypic ranking as parents and breeds the next population by random
// mating. Reads "Datos_Selec", writes "Salida_Selec" and the marker "fin".
#include <array>
#include <cmath>
#include <cstdint>

#include "common/checked_math.h"
#include "common/clock_seeds.h"
#include "common/fixed_format_writer.h"
#include "common/free_format_reader.h"
#include "common/free_format_writer.h"
#include "common/run_endings.h"
#include "common/text_file.h"
#include "popsim/locus_model.h"

namespace {

using popsim::LOCUS_COUNT;
using popsim::POPULATION_SIZE;

constexpr int N = POPULATION_SIZE;

enum TruncationType : std::int32_t { LOWER_TAIL = 1, MIDDLE = 2, UPPER_TAIL = 3 };

struct TruncationSelectionInput {
    double va = 0.0;
    double vd = 0.0;
    double ve = 0.0;
    std::int32_t generations = 0;
    double lower_proportion = 0.0;
    double upper_proportion = 0.0;
    std::int32_t type = 0;
};

// Slot 1 the current population, slot 2 the parents of the last selection.
popsim::GenotypeArray<std::int16_t, 2, POPULATION_SIZE> genotypes;
popsim::IndividualValues<POPULATION_SIZE> individual_values;
std::array<float, POPULATION_SIZE> phenotype_values;
std::array<std::int32_t, POPULATION_SIZE> ranking;
std::uint32_t state = 0;

TruncationSelectionInput read_input(common::TextFile& file) {
    TruncationSelectionInput in;
    common::read_values(file, {in.va});
    common::read_values(file, {in.vd});
    common::read_values(file, {in.ve});
    common::read_values(file, {in.generations});
    common::read_values(file, {in.lower_proportion});
    common::read_values(file, {in.upper_proportion});
    common::read_values(file, {in.type});
    return in;
}

// Number of individuals in a tail: trunc(N x proportion), the product in double precision.
double tail_count(double proportion) { return std::trunc(double(N) * proportion); }

// Input that would select no parent, or reach outside the population.
void refuse_outside_limits(const TruncationSelectionInput& in) {
    const double lower = tail_count(in.lower_proportion);
    const double upper = tail_count(in.upper_proportion);
    switch (in.type) {
        case LOWER_TAIL:
            if (!(lower >= 1.0 && lower <= N)) {
                common::stop_on_refused_input("quemaro", "the lower tail must hold from 1 to 10000 individuals");
            }
            break;
        case MIDDLE:
            if (!(lower >= 0.0 && upper >= 0.0 && lower + upper <= N - 1)) {
                common::stop_on_refused_input("quemaro",
                                              "the tails must not be negative and must leave at least 1 individual");
            }
            break;
        case UPPER_TAIL:
            if (!(upper >= 1.0 && upper <= N)) {
                common::stop_on_refused_input("quemaro", "the upper tail must hold from 1 to 10000 individuals");
            }
            break;
        default:
            common::stop_on_refused_input("quemaro", "the truncation type must be 1, 2 or 3");
    }
}

// Copies the chosen individuals of slot 1 into slot 2, ranked as the type says; returns the
// parent count.
std::int32_t select_parents(std::int32_t type, std::int32_t lower_count, std::int32_t upper_count) {
    switch (type) {
        case LOWER_TAIL:
            for (int k = 1; k <= lower_count; ++k) genotypes.copy_row(2, k, 1, ranking[std::size_t(k - 1)]);
            return lower_count;
        case MIDDLE: {
            const std::int32_t count = N - lower_count - upper_count;
            for (int k = 1; k <= count; ++k) {
                genotypes.copy_row(2, k, 1, ranking[std::size_t(lower_count + k - 1)]);
            }
            return count;
        }
        default:  // UPPER_TAIL: row 1 holds the highest phenotype
            for (int k = 1; k <= upper_count; ++k) genotypes.copy_row(2, k, 1, ranking[std::size_t(N - k)]);
            return upper_count;
    }
}

void write_summary_row(common::TextFile& report, std::int32_t generation, const popsim::PopulationStatistics& s) {
    common::write_fixed(report, "(I3, 2F10.2, F10.3)", {generation, s.mean, s.variance, s.heterozygosity});
}

}  // namespace

int main() {
    state = common::clock_seed_centisecond_state();

    common::TextFile& input = common::open_or_create("Datos_Selec");
    common::TextFile& report = common::open_or_create("Salida_Selec");
    const TruncationSelectionInput in = read_input(input);
    refuse_outside_limits(in);

    // Effects at p = q = 0.5, where the dominance correction of a vanishes.
    const double p = 0.5;
    const double q = 1.0 - p;
    const popsim::LocusEffects<double> effects = popsim::effects_from_variances<double>(
        q, in.va, in.vd, LOCUS_COUNT, popsim::DominanceCorrection::omitted);
    const popsim::GenotypicValueTable<double> value_table = effects.table();
    common::write_free(report, {effects.a});
    common::write_free(report, {effects.d});

    // Only the counts that the type uses are certain to fit an integer.
    const std::int32_t upper_count = popsim::truncate_to_int32(tail_count(in.upper_proportion));
    const std::int32_t lower_count = popsim::truncate_to_int32(tail_count(in.lower_proportion));

    // The sampler and the breeder sum each individual's signed value and draw its phenotype.
    popsim::SignedValuesAndPhenotypes<double> work(value_table, individual_values, phenotype_values,
                                                    common::math_sqrt(in.ve));
    popsim::sample_line_genotypes<double>(genotypes, 1, q, N, state, work);
    const popsim::PopulationStatistics base = popsim::population_statistics(genotypes, 1, N, individual_values);
    common::write_free(report, {" G      Mean       Vg         H"});
    write_summary_row(report, 0, base);

    for (std::int64_t g = 1; g <= in.generations; ++g) {
        popsim::index_sort_ascending(N, phenotype_values, ranking);
        const std::int32_t parent_count = select_parents(in.type, lower_count, upper_count);
        popsim::breed_line(genotypes, 2, 1, parent_count, N, state, work);
        write_summary_row(report, std::int32_t(g),
                          popsim::population_statistics(genotypes, 1, N, individual_values));
    }

    common::close_file(report);
    common::write_completion_marker(common::MarkerForm::empty_record);
    return 0;
}
