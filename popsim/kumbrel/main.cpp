// kumbrel: inbreeding depression under repeated parent-offspring mating. Two unrelated base
// populations at allele frequency 0.5 are paired one to one into 10000 lineages; each generation
// every lineage has one offspring of its two latest members. Reads "Datos_Depre", writes
// "Salida_Depre" and the marker "fin".
#include <array>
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

struct CloseMatingInput {
    double va = 0.0;
    double vd = 0.0;
    std::int32_t generations = 0;
};

// Individual i of every slot belongs to lineage i. Slot 1 the older parent, slot 2 the younger
// parent, slot 3 the offspring of the latest mating.
popsim::GenotypeArray<std::int16_t, 3, POPULATION_SIZE> genotypes;
popsim::IndividualValues<POPULATION_SIZE> individual_values;
std::uint32_t state = 0;

CloseMatingInput read_input(common::TextFile& file) {
    CloseMatingInput in;
    common::read_values(file, {in.va});
    common::read_values(file, {in.vd});
    common::read_values(file, {in.generations});
    return in;
}

// Expected inbreeding of the next offspring from those of the two previous generations.
double close_mating_inbreeding(double previous, double before_previous) {
    return (2.0 * previous + 1.0 + before_previous) / 4.0;
}

void write_summary_row(common::TextFile& report, std::int32_t generation, const popsim::PopulationStatistics& s,
                       double inbreeding) {
    common::write_fixed(report, "(I3, 2F10.2, 2F10.3)",
                        {generation, s.mean, s.variance, s.heterozygosity, inbreeding});
}

}  // namespace

int main() {
    state = common::clock_seed_centisecond_state();

    common::TextFile& input = common::open_or_create("Datos_Depre");
    common::TextFile& report = common::open_or_create("Salida_Depre");
    const CloseMatingInput in = read_input(input);
    common::close_file(input);

    const double p = 0.5;
    const popsim::LocusEffects<double> effects = popsim::effects_from_variances<double>(p, in.va, in.vd, LOCUS_COUNT);
    const popsim::GenotypicValueTable<double> value_table = effects.table();
    common::write_free(report, {effects.a});
    common::write_free(report, {effects.d});

    // Sampling and mating keep each individual's genotypic value in IndividualValues.
    popsim::IndividualValueSums<double> work{value_table, individual_values};

    popsim::sample_line_genotypes<double>(genotypes, 1, p, N, state, work);
    const popsim::PopulationStatistics base1 = popsim::population_statistics(genotypes, 1, N, individual_values);
    common::write_free(report, {" G      Mean       Vg         H         f"});
    write_summary_row(report, 0, base1, 0.0);

    popsim::sample_line_genotypes<double>(genotypes, 2, p, N, state, work);
    write_summary_row(report, 0, popsim::population_statistics(genotypes, 2, N, individual_values), 0.0);

    double before_previous = -1.0;
    double previous = 0.0;
    for (std::int64_t g = 1; g <= in.generations; ++g) {
        popsim::mate_line_pairs(genotypes, 1, 2, 3, N, state, work);
        const popsim::PopulationStatistics offspring = popsim::population_statistics(genotypes, 3, N, individual_values);
        const double f = close_mating_inbreeding(previous, before_previous);
        write_summary_row(report, std::int32_t(g), offspring, f);
        before_previous = previous;
        previous = f;
        // The younger parent becomes the older one, the offspring the younger one.
        genotypes.copy_slot(1, 2, N);
        genotypes.copy_slot(2, 3, N);
    }

    common::close_file(report);
    common::write_completion_marker(common::MarkerForm::empty_record);
    return 0;
}
