// jalvina: heterosis over the generations of a two-line cross. Two lines that differ in allele
// frequency are crossed into an F1, and the crossbreds are mated among themselves up to the F6;
// each crossbred generation is measured against the mean of the two lines. Reads
// "Datos_Hetero", writes "Salida_Hetero" and the marker "fin".
#include <cmath>
#include <cstdint>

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
constexpr int LAST_GENERATION = 6;

struct TwoLineCrossInput {
    double p1 = 0.0;
    double p2 = 0.0;
    double va = 0.0;
    double vd = 0.0;
};

// Slot 1 line 1, later the parents of the next cross; slot 2 line 2; slot 3 the latest offspring.
popsim::GenotypeArray<std::int32_t, 3, POPULATION_SIZE> genotypes;
std::uint32_t state = 0;

TwoLineCrossInput read_input(common::TextFile& file) {
    TwoLineCrossInput in;
    common::read_values(file, {in.p1});
    common::read_values(file, {in.p2});
    common::read_values(file, {in.va});
    common::read_values(file, {in.vd});
    return in;
}

}  // namespace

int main() {
    state = common::clock_seed_centisecond_state();

    common::TextFile& input = common::open_or_create("Datos_Hetero");
    common::TextFile& report = common::open_or_create("Salida_Hetero");
    const TwoLineCrossInput in = read_input(input);
    common::close_file(input);

    // Effects fixed from line 1, and the variances they give in line 2.
    const popsim::LocusEffects<double> effects =
        popsim::effects_from_variances<double>(in.p1, in.va, in.vd, LOCUS_COUNT);
    const popsim::GenotypicValueTable<double> value_table = effects.table();
    const popsim::LocusVariances<double> line2 = popsim::variances_at_frequency<double>(in.p2, effects.a, effects.d);
    const double difference = in.p1 - in.p2;
    common::write_free(report, {LOCUS_COUNT * line2.additive});
    common::write_free(report, {LOCUS_COUNT * line2.dominance});
    common::write_free(report, {effects.a});
    common::write_free(report, {effects.d});
    common::write_free(report, {std::fabs(difference)});
    common::write_free(report, {100.0 * effects.d * (difference * difference)});

    popsim::CodesOnly codes_only;
    popsim::sample_line_genotypes<double>(genotypes, 1, in.p1, N, state, codes_only);
    popsim::sample_line_genotypes<double>(genotypes, 2, in.p2, N, state, codes_only);
    popsim::cross_lines(genotypes, 1, 1, 2, 2, 3, N, state, codes_only);

    common::write_free(report, {" G      Mean       Vg         H       Het"});
    const popsim::PopulationStatistics line1_stats = popsim::population_statistics_from_codes(genotypes, 1, N, value_table);
    common::write_fixed(report, "(A3, 2F10.2, F10.3, F10.2)",
                        {"P1", line1_stats.mean, line1_stats.variance, line1_stats.heterozygosity});
    const popsim::PopulationStatistics line2_stats = popsim::population_statistics_from_codes(genotypes, 2, N, value_table);
    common::write_fixed(report, "(A3, 2F10.2, F10.3, F10.2)",
                        {"P2", line2_stats.mean, line2_stats.variance, line2_stats.heterozygosity});
    const double mid_parent = (line2_stats.mean + line1_stats.mean) / 2.0;

    const popsim::PopulationStatistics f1 = popsim::population_statistics_from_codes(genotypes, 3, N, value_table);
    common::write_fixed(report, "(A3, 2F10.2, F10.3, F10.2)",
                        {"F1", f1.mean, f1.variance, f1.heterozygosity, f1.mean - mid_parent});

    // The crossbreds of each generation are the parents of the next.
    for (std::int32_t generation = 2; generation <= LAST_GENERATION; ++generation) {
        genotypes.copy_slot(1, 3, N);
        popsim::cross_lines(genotypes, 1, 1, 2, 1, 3, N, state, codes_only);
        const popsim::PopulationStatistics s = popsim::population_statistics_from_codes(genotypes, 3, N, value_table);
        common::write_fixed(report, R"((" F", I1, 2F10.2, F10.3, F10.2))",
                            {generation, s.mean, s.variance, s.heterozygosity, s.mean - mid_parent});
    }

    common::close_file(report);
    common::write_completion_marker(common::MarkerForm::empty_record);
    return 0;
}
