// tolvena: a replicated selection experiment on one trait made of a population mean, one biallelic
// major gene of additive effect, polygenes and an environmental deviation. Every replicate starts
// from an unrelated base generation, selects the best males and females of the last generation by
// one of five criteria, mates them at random and breeds the next generation with Mendelian
// sampling and inbreeding. "salida12.txt" reports, for every generation, the mean over replicates
// and the standard deviation among them of the mean phenotype, the mean polygenic value, the
// favourable-allele frequency and the mean inbreeding (in percent).
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/checked_math.h"
#include "common/clock_seeds.h"
#include "common/fixed_format_writer.h"
#include "common/free_format_reader.h"
#include "common/generators.h"
#include "common/run_endings.h"
#include "common/text_file.h"
#include "evaluation/tolvena/animal_model.h"

namespace tolvena {
namespace {

using common::math_sqrt;
using common::to_single;

inline constexpr std::int32_t EXPERIMENT_GENERATION_CAPACITY = 6;
inline constexpr float BASE_RECORD_THRESHOLD = 1.0f;
inline constexpr float OFFSPRING_RECORD_THRESHOLD = 0.01f;
inline constexpr float CODE_3_RECORD_THRESHOLD = 1.0f;
inline constexpr float PICKED_CRITERION = -100.0f;
inline constexpr double POPULATION_MEAN = 100.0;
inline constexpr double PHENOTYPIC_VARIANCE = 100.0;

struct MajorGeneSelectionInput {
    float h2 = 0.0f;     // heritability (major gene and polygenes together)
    float share = 0.0f;  // share of the genetic variance due to the major gene
    float p = 0.0f;      // base frequency of the favourable allele (allele 2)
    float dep = 0.0f;    // inbreeding depression: a female record loses F x dep x 10
    std::int32_t own = 0;       // 1: the candidates' own records take part in selection
    std::int32_t male_rec = 0;  // 1: males have records
    std::int32_t NM = 0;        // males born per generation
    std::int32_t NF = 0;        // females born per generation
    std::int32_t SM = 0;        // males selected per generation
    std::int32_t SF = 0;        // females selected per generation
    std::int32_t NG = 0;        // generations of selection
    std::int32_t R = 0;         // replicates
    std::int32_t method = 0;    // SelectionMethod code
};

enum SelectionMethod : std::int32_t {
    OWN_PHENOTYPE = 1,
    MAJOR_GENE = 2,
    PHENOTYPE_AND_MAJOR_GENE = 3,
    ANIMAL_MODEL = 4,
    ANIMAL_MODEL_AND_MAJOR_GENE = 5,
};

struct ModelVariances {
    float Vmaj = 0.0f;  // major-gene variance
    float a = 0.0f;     // major-gene effect
    float Vpoly = 0.0f; // polygenic variance
    float Ve = 0.0f;    // environmental variance
};

// Every field by animal number.
struct ExperimentAnimal {
    AnimalVector<float> polygenic_value{};
    AnimalVector<float> phenotype{};  // exactly 0.0 for a male without a record
    AnimalVector<float> allele_1{};   // from the sire; 1.0 or 2.0 (favourable)
    AnimalVector<float> allele_2{};   // from the dam
    AnimalVector<float> major_gene_value{};
    AnimalVector<float> criterion{};
    AnimalVector<std::int32_t> selected{};
};

struct GenerationAccumulators {
    float phenotype_sum = 0.0f;
    float record_count = 0.0f;
    float polygenic_sum = 0.0f;
    float favourable_alleles = 0.0f;
    float inbreeding_sum = 0.0f;
};

// Sum over replicates of each generation mean and of its square, for the four quantities in the
// order they are written.
inline constexpr int QUANTITY_COUNT = 4;
struct ReplicateStatistics {
    std::array<std::array<double, EXPERIMENT_GENERATION_CAPACITY + 1>, QUANTITY_COUNT> sum{};
    std::array<std::array<double, EXPERIMENT_GENERATION_CAPACITY + 1>, QUANTITY_COUNT> squares{};
};

struct Experiment {
    MajorGeneSelectionInput input;
    ModelVariances model;
    ExperimentAnimal animals;
    PedigreeTable pedigree;
    AnimalVector<double> L{};
    AnimalVector<double> D{};                    // 1 + F of every animal
    AnimalVector<float> record_vector{};         // records without the candidates' generation
    AnimalVector<float> breeding_values{};
    GenerationAccumulators generation;
    ReplicateStatistics statistics;
    double seed = 0.0;
    std::int32_t n = 0;  // animals created so far in the replicate
};

Experiment experiment;

std::int32_t generation_size() { return experiment.input.NM + experiment.input.NF; }

// Each value is the first of its own record. The major-gene effect is formed as soon as the
// first three values are in, so a negative variance ends the run before the rest is read.
void read_input(common::TextFile& in) {
    MajorGeneSelectionInput& x = experiment.input;
    ModelVariances& v = experiment.model;
    common::read_values(in, {x.h2});
    common::read_values(in, {x.share});
    common::read_values(in, {x.p});
    v.Vmaj = to_single(double(x.h2) * x.share * PHENOTYPIC_VARIANCE);
    v.a = to_single(math_sqrt(v.Vmaj / ((1.0 - x.p) * (2.0 * x.p))));
    v.Vpoly = to_single((x.h2 - double(x.h2) * x.share) * PHENOTYPIC_VARIANCE);
    v.Ve = to_single(PHENOTYPIC_VARIANCE - double(x.h2) * PHENOTYPIC_VARIANCE);
    common::read_values(in, {x.dep});
    for (std::int32_t* item : {&x.own, &x.male_rec, &x.NM, &x.NF, &x.SM, &x.SF, &x.NG, &x.R,
                               &x.method}) {
        common::read_values(in, {*item});
    }
}

// Input outside the data model would run past the animal or generation tables, never end its
// mating draws (no selected parent of one sex) or divide by R - 1 = 0.
void refuse_input_outside_limits() {
    const MajorGeneSelectionInput& x = experiment.input;
    const auto refuse = [](const char* what) {
        common::stop_on_refused_input(
            "tolvena", std::string("input outside the data model limits: ") + what);
    };
    if (x.NG > EXPERIMENT_GENERATION_CAPACITY) refuse("NG above 6");
    if (x.NG < 0) refuse("NG below 0");
    if (x.NM < 1) refuse("NM below 1");
    if (x.NF < 1) refuse("NF below 1");
    if (x.SM < 1) refuse("SM below 1");
    if (x.SF < 1) refuse("SF below 1");
    if ((std::int64_t{x.NM} + x.NF) * (std::int64_t{x.NG} + 1) > EXPERIMENT_ANIMAL_CAPACITY) {
        refuse("(NM + NF) x (NG + 1) above 5000");
    }
    if (x.R < 2) refuse("R below 2");
}

void reset_replicate() {
    ExperimentAnimal& x = experiment.animals;
    for (AnimalVector<float>* field : {&x.polygenic_value, &x.phenotype, &x.allele_1, &x.allele_2,
                                       &x.major_gene_value, &x.criterion}) {
        field->fill(0.0f);
    }
    x.selected.fill(0);
    PedigreeTable& pedigree = experiment.pedigree;
    for (AnimalVector<std::int32_t>* column : {&pedigree.animal, &pedigree.sire, &pedigree.dam}) {
        column->fill(0);
    }
    experiment.n = 0;
}

bool is_male(std::int32_t animal) {
    return (animal - 1) % generation_size() < experiment.input.NM;
}

float major_gene_value(float allele_1, float allele_2) {
    return to_single((double(allele_1) + allele_2 - 3.0) * experiment.model.a);
}

// The genotypic part of a record: polygenic value + mean + major-gene value.
float genotypic_value(std::int32_t animal) {
    const ExperimentAnimal& x = experiment.animals;
    return to_single(double(x.polygenic_value[animal]) + POPULATION_MEAN +
                     x.major_gene_value[animal]);
}

// Adds one animal to the generation's accumulators; a phenotype above the threshold counts as a
// record.
void accumulate(std::int32_t animal, float record_threshold, float F) {
    const ExperimentAnimal& x = experiment.animals;
    GenerationAccumulators& acc = experiment.generation;
    if (x.phenotype[animal] > record_threshold) {
        acc.phenotype_sum = to_single(double(acc.phenotype_sum) + x.phenotype[animal]);
        acc.record_count = to_single(double(acc.record_count) + 1.0);
    }
    acc.polygenic_sum = to_single(double(acc.polygenic_sum) + x.polygenic_value[animal]);
    acc.favourable_alleles = to_single(
        double(acc.favourable_alleles) + (double(x.allele_1[animal]) + x.allele_2[animal] - 2.0));
    acc.inbreeding_sum = to_single(double(acc.inbreeding_sum) + F);
}

// Draws per animal: N (polygenic value), U, U (alleles), N (environment).
void create_base_generation() {
    const MajorGeneSelectionInput& in = experiment.input;
    const ModelVariances& v = experiment.model;
    ExperimentAnimal& x = experiment.animals;
    double& seed = experiment.seed;
    for (std::int32_t k = 0; k < generation_size(); ++k) {
        const std::int32_t i = ++experiment.n;
        experiment.pedigree.animal[i] = i;
        x.polygenic_value[i] = to_single(math_sqrt(v.Vpoly) * common::box_muller_normal(seed));
        x.allele_1[i] = !(common::lehmer_uniform(seed) > in.p) ? 2.0f : 1.0f;
        x.allele_2[i] = !(common::lehmer_uniform(seed) > in.p) ? 2.0f : 1.0f;
        x.major_gene_value[i] = major_gene_value(x.allele_1[i], x.allele_2[i]);
        const double deviate = common::box_muller_normal(seed);
        if (is_male(i) && in.male_rec != 1) {
            x.phenotype[i] = 0.0f;
        } else {
            x.phenotype[i] = to_single(genotypic_value(i) + math_sqrt(v.Ve) * deviate);
        }
        accumulate(i, BASE_RECORD_THRESHOLD, 0.0f);
    }
}

// The phenotypes of animals 1 to (g - 1) x (NM + NF), so the candidates' generation g - 1
// contributes no record.
const AnimalVector<float>& records_before_candidates(std::int32_t g) {
    AnimalVector<float>& records = experiment.record_vector;
    records.fill(0.0f);
    const std::int32_t last = (g - 1) * generation_size();
    for (std::int32_t i = 1; i <= last; ++i) records[i] = experiment.animals.phenotype[i];
    return records;
}

// The records an animal-model criterion evaluates, for the candidates of generation g - 1.
const AnimalVector<float>& evaluated_records(std::int32_t g) {
    if (experiment.input.own == 1) return experiment.animals.phenotype;
    return records_before_candidates(g);
}

void compute_selection_criteria(std::int32_t g) {
    const MajorGeneSelectionInput& in = experiment.input;
    ExperimentAnimal& x = experiment.animals;
    const std::int32_t n = experiment.n;
    x.criterion.fill(0.0f);
    switch (in.method) {
    case OWN_PHENOTYPE:
        if (in.own == 1) x.criterion = x.phenotype;
        break;
    case MAJOR_GENE:
        x.criterion = x.major_gene_value;
        break;
    case PHENOTYPE_AND_MAJOR_GENE:
        for (std::int32_t i = 1; i <= n; ++i) {
            if (in.own == 1 && x.phenotype[i] > CODE_3_RECORD_THRESHOLD) {
                x.criterion[i] = to_single((x.phenotype[i] - POPULATION_MEAN) *
                                               ((1.0 - in.share) * in.h2) +
                                           x.major_gene_value[i]);
            } else {
                x.criterion[i] = x.major_gene_value[i];
            }
        }
        break;
    case ANIMAL_MODEL:
        solve_animal_model(experiment.pedigree, in.h2, evaluated_records(g), n,
                           experiment.breeding_values);
        x.criterion = experiment.breeding_values;
        break;
    case ANIMAL_MODEL_AND_MAJOR_GENE: {
        const float polygenic_h2 = to_single(in.h2 - double(in.h2) * in.share);
        solve_animal_model(experiment.pedigree, polygenic_h2, evaluated_records(g), n,
                           experiment.breeding_values);
        for (std::int32_t i = 1; i <= n; ++i) {
            x.criterion[i] = to_single(double(experiment.breeding_values[i]) +
                                       x.major_gene_value[i]);
        }
        break;
    }
    default:
        break;
    }
}

// Picks the candidate with the largest criterion, the lowest number among equals, `picks` times;
// a picked animal's criterion drops to -100.0.
void select_by_truncation(std::int32_t first, std::int32_t count, std::int32_t picks) {
    ExperimentAnimal& x = experiment.animals;
    for (std::int32_t pick = 0; pick < picks; ++pick) {
        std::int32_t best = first;
        for (std::int32_t i = first + 1; i < first + count; ++i) {
            if (x.criterion[i] > x.criterion[best]) best = i;
        }
        x.selected[best] = 1;
        x.criterion[best] = PICKED_CRITERION;
    }
}

// A selected parent among `count` candidates after `offset`, drawn with replacement: one uniform
// per attempt, repeated until the animal so found is selected. The generator is a bijection on
// its states, so its stream is periodic: once it is back at the state it had before the first
// attempt, the attempts repeat for ever, and the run is refused without changing any draw.
std::int32_t draw_selected_parent(std::int32_t offset, std::int32_t count) {
    double& seed = experiment.seed;
    const double start = seed;
    for (;;) {
        const std::int32_t parent =
            offset + static_cast<std::int32_t>(count * common::lehmer_uniform(seed)) + 1;
        if (experiment.animals.selected[parent] == 1) return parent;
        if (seed == start) {
            common::stop_on_refused_input(
                "tolvena", "this clock's random draws never reach a selected parent; run again");
        }
    }
}

// Gives every animal of generation g its sire and dam before any of them gets a value.
void mate_selected_parents(std::int32_t offM, std::int32_t offF) {
    const MajorGeneSelectionInput& in = experiment.input;
    PedigreeTable& pedigree = experiment.pedigree;
    for (std::int32_t k = 0; k < generation_size(); ++k) {
        const std::int32_t i = ++experiment.n;
        pedigree.animal[i] = i;
        pedigree.sire[i] = draw_selected_parent(offM, in.NM);
        pedigree.dam[i] = draw_selected_parent(offF, in.NF);
    }
}

// Draws per animal: N (Mendelian sampling), U (allele from the sire), U (allele from the dam),
// N (environment). Inbreeding depression enters female records only.
void create_offspring_generation(std::int32_t g) {
    const MajorGeneSelectionInput& in = experiment.input;
    const ModelVariances& v = experiment.model;
    ExperimentAnimal& x = experiment.animals;
    const PedigreeTable& pedigree = experiment.pedigree;
    double& seed = experiment.seed;
    const std::int32_t first = g * generation_size() + 1;
    for (std::int32_t i = first; i < first + generation_size(); ++i) {
        const std::int32_t s = pedigree.sire[i];
        const std::int32_t d = pedigree.dam[i];
        const double sampling = common::box_muller_normal(seed);
        const float F = to_single(experiment.D[i] - 1.0);
        const float m = to_single((double(x.polygenic_value[s]) + x.polygenic_value[d]) / 2.0);
        x.polygenic_value[i] =
            to_single(m + math_sqrt((1.0 - F) * v.Vpoly / 2.0) * sampling);
        x.allele_1[i] = common::lehmer_uniform(seed) < 0.5 ? x.allele_1[s] : x.allele_2[s];
        x.allele_2[i] = common::lehmer_uniform(seed) < 0.5 ? x.allele_1[d] : x.allele_2[d];
        x.major_gene_value[i] = major_gene_value(x.allele_1[i], x.allele_2[i]);
        const double deviate = common::box_muller_normal(seed);
        if (is_male(i)) {
            x.phenotype[i] = in.male_rec != 1
                                 ? 0.0f
                                 : to_single(genotypic_value(i) + math_sqrt(v.Ve) * deviate);
        } else {
            x.phenotype[i] = to_single((genotypic_value(i) + math_sqrt(v.Ve) * deviate) -
                                       double(F) * in.dep * 10.0);
        }
        accumulate(i, OFFSPRING_RECORD_THRESHOLD, F);
    }
}

// Adds the generation's four means to the statistics and clears the accumulators.
void summarize_generation(std::int32_t g) {
    GenerationAccumulators& acc = experiment.generation;
    const double size = generation_size();
    const std::array<float, QUANTITY_COUNT> means = {
        to_single(double(acc.phenotype_sum) / acc.record_count),
        to_single(acc.polygenic_sum / size),
        to_single(acc.favourable_alleles / (2.0 * size)),
        to_single(acc.inbreeding_sum / size),
    };
    for (int q = 0; q < QUANTITY_COUNT; ++q) {
        experiment.statistics.sum[q][g] += means[q];
        experiment.statistics.squares[q][g] += double(means[q]) * means[q];
    }
    acc = GenerationAccumulators{};
}

void run_replicate() {
    const MajorGeneSelectionInput& in = experiment.input;
    reset_replicate();
    create_base_generation();
    summarize_generation(0);
    for (std::int32_t g = 1; g <= in.NG; ++g) {
        const std::int32_t offM = (g - 1) * generation_size();
        const std::int32_t offF = offM + in.NM;
        compute_selection_criteria(g);
        select_by_truncation(offM + 1, in.NM, in.SM);
        select_by_truncation(offF + 1, in.NF, in.SF);
        mate_selected_parents(offM, offF);
        relationship_diagonal(experiment.pedigree, experiment.n, experiment.L, experiment.D);
        create_offspring_generation(g);
        summarize_generation(g);
    }
}

// Four blocks (mean phenotype, mean polygenic value, favourable-allele frequency, mean
// inbreeding in percent), one row per generation: mean over replicates and standard deviation
// among them.
void write_generation_summaries(common::TextFile& out) {
    const MajorGeneSelectionInput& in = experiment.input;
    const ReplicateStatistics& st = experiment.statistics;
    const double R = in.R;
    for (int q = 0; q < QUANTITY_COUNT; ++q) {
        const double scale = q == QUANTITY_COUNT - 1 ? 100.0 : 1.0;
        for (std::int32_t g = 0; g <= in.NG; ++g) {
            const double S1 = st.sum[q][g];
            const double S2 = st.squares[q][g];
            const double mean = S1 / R;
            // A generation without records in some replicate has a mean phenotype that is not a
            // number, and so has its deviation; a negative argument is still a math error.
            const double variance = (S2 - S1 * S1 / R) / (R - 1.0);
            const double deviation = std::isnan(variance) ? variance : math_sqrt(variance);
            common::write_fixed(out, R"((I3, ",", F12.5, ",", F12.5))",
                                {g, mean * scale, deviation * scale});
        }
    }
}

}  // namespace
}  // namespace tolvena

int main() {
    using namespace tolvena;
    common::TextFile& in = common::open_or_create("datos12.txt");
    common::TextFile& out = common::open_or_create("salida12.txt");
    read_input(in);
    refuse_input_outside_limits();
    experiment.statistics = ReplicateStatistics{};
    experiment.seed = common::clock_seed_epoch_seconds();
    // Counted from 0 so that R = 2^31 - 1 ends without the counter overflowing.
    for (std::int32_t r = 0; r < experiment.input.R; ++r) run_replicate();
    write_generation_summaries(out);
    common::close_file(in);
    common::close_file(out);
    common::write_completion_marker(common::MarkerForm::empty_record);
    return 0;
}
