// Record simulator: from the true parameters of "Originales.dat", simulates four generations of
// 500 males and 500 females with a sex mean, a random level effect, a biallelic major gene, a
// polygenic value and an environmental deviation, and writes the population parameters, one
// phenotypic record, one pedigree line and one line of true values per animal. Parents are drawn
// at random from the previous generation; one random stream seeded from the clock.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/checked_math.h"
#include "common/clock_seeds.h"
#include "common/fixed_format_writer.h"
#include "common/free_format_reader.h"
#include "common/free_format_writer.h"
#include "common/generators.h"
#include "common/run_endings.h"
#include "common/text_file.h"
#include "evaluation/pipeline_files.h"

namespace {

constexpr std::int32_t MALES_PER_GENERATION = 500;
constexpr std::int32_t FEMALES_PER_GENERATION = 500;
constexpr std::int32_t GENERATION_COUNT = 4;
constexpr std::int32_t LEVEL_CAPACITY = 20;
constexpr double ALLELE_FREQUENCY = 0.5;
constexpr std::int32_t ANIMAL_COUNT =
    (MALES_PER_GENERATION + FEMALES_PER_GENERATION) * GENERATION_COUNT;
constexpr std::int32_t ANIMAL_TABLE_SIZE = 5000;

// TrueParameterInput.
std::array<double, 3> sex_mean{};  // males at 1, females at 2
std::int32_t level_count = 0;      // NL
std::array<double, LEVEL_CAPACITY + 1> level_effect{};
double genetic_variance = 0.0;     // Vg
double major_gene_share = 0.0;     // q
double environmental_variance = 0.0;

double major_gene_variance = 0.0;  // Vmaj
double polygenic_variance = 0.0;   // Vpoly
double homozygote_value = 0.0;     // a

// The animals simulated so far, by number.
std::array<std::int32_t, ANIMAL_TABLE_SIZE + 1> sire_of{};
std::array<std::int32_t, ANIMAL_TABLE_SIZE + 1> dam_of{};
std::array<std::int32_t, ANIMAL_TABLE_SIZE + 1> first_allele{};   // from the sire
std::array<std::int32_t, ANIMAL_TABLE_SIZE + 1> second_allele{};  // from the dam
std::array<double, ANIMAL_TABLE_SIZE + 1> polygenic_value{};
std::array<double, ANIMAL_TABLE_SIZE + 1> environment{};
std::array<double, ANIMAL_TABLE_SIZE + 1> phenotype_of{};

double seed = 0.0;
common::TextFile* parameter_file = nullptr;
common::TextFile* pedigree_file = nullptr;
common::TextFile* phenotype_file = nullptr;
common::TextFile* true_value_file = nullptr;

void read_true_parameters() {
    common::TextFile& file = common::open_or_create(evaluation::TRUE_PARAMETER_FILE);
    common::read_values(file, {sex_mean[1]});
    common::read_values(file, {sex_mean[2]});
    common::read_values(file, {level_count});
    // The level table holds 20 levels; refused before any other file is opened.
    if (level_count < 1 || level_count > LEVEL_CAPACITY) {
        common::stop_on_refused_input(
            "fenolda", "the number of levels must be 1 to " + std::to_string(LEVEL_CAPACITY) +
                           ", not " + std::to_string(level_count));
    }
    for (std::int32_t l = 1; l <= level_count; ++l) common::read_values(file, {level_effect[l]});
    common::read_values(file, {genetic_variance});
    common::read_values(file, {major_gene_share});
    common::read_values(file, {environmental_variance});
    common::close_file(file);
}

void write_population_parameters() {
    major_gene_variance = major_gene_share * genetic_variance;
    polygenic_variance = genetic_variance - major_gene_variance;
    homozygote_value = common::math_sqrt(
        major_gene_variance / ((1.0 - ALLELE_FREQUENCY) * (2.0 * ALLELE_FREQUENCY)));
    const double phenotypic_variance =
        major_gene_variance + polygenic_variance + environmental_variance;
    common::write_free(*parameter_file, {ANIMAL_COUNT, evaluation::ANIMAL_COUNT_LABEL});
    common::write_free(*parameter_file, {std::int32_t{3}, evaluation::EFFECT_COUNT_LABEL});
    common::write_free(*parameter_file, {std::int32_t{2}, level_count, ANIMAL_COUNT,
                                         evaluation::LEVEL_COUNT_LABEL});
    common::write_free(*parameter_file,
                       {(major_gene_variance + polygenic_variance) / phenotypic_variance,
                        major_gene_variance / phenotypic_variance});
}

// MajorGeneGenotypeCode from the two alleles: two copies of allele 1 give 3, one gives 2,
// none gives 1.
std::int32_t genotype_code(std::int32_t animal) {
    return 5 - (first_allele[animal] + second_allele[animal]);
}

// A value keeps a blank before it in its F10.3 field (and is read back as written) only from
// -9999.999 to 99999.999 after rounding; the check takes the digits of the exact value.
bool fits_its_column(double value) {
    if (!std::isfinite(value)) return false;
    std::array<char, 400> digits{};
    const auto result =
        std::to_chars(digits.data(), digits.data() + digits.size(), value,
                      std::chars_format::fixed, 3);
    return result.ec == std::errc() && result.ptr - digits.data() <= 9;
}

void write_animal_records(std::int32_t animal, std::int32_t sex, std::int32_t level) {
    const std::int32_t code = genotype_code(animal);
    const double major_gene_value = (code - 2) * homozygote_value;
    const std::array<double, 6> values{sex_mean[sex],         level_effect[level],
                                       major_gene_value,      polygenic_value[animal],
                                       environment[animal],   phenotype_of[animal]};
    for (const double value : values) {
        // Its readers would misread the records (or fall out of step with them): stop first.
        if (!fits_its_column(value)) {
            common::stop_on_refused_input(
                "fenolda", "a value of animal " + std::to_string(animal) +
                               " does not fit its column (-9999.999 to 99999.999)");
        }
    }
    common::write_fixed(*phenotype_file, evaluation::PHENOTYPE_LAYOUT,
                        {animal, sex, level, code, phenotype_of[animal]});
    common::write_fixed(*pedigree_file, evaluation::PEDIGREE_LAYOUT,
                        {animal, sire_of[animal], dam_of[animal]});
    common::write_fixed(*true_value_file, evaluation::TRUE_VALUE_LAYOUT,
                        {animal, sex_mean[sex], level_effect[level], major_gene_value,
                         polygenic_value[animal], environment[animal], phenotype_of[animal]});
}

std::int32_t draw_level() {
    return static_cast<std::int32_t>(level_count * common::lehmer_uniform(seed)) + 1;
}

void complete_animal(std::int32_t animal, std::int32_t sex, std::int32_t level) {
    const double major_gene_value = (genotype_code(animal) - 2) * homozygote_value;
    phenotype_of[animal] = ((sex_mean[sex] + level_effect[level]) + major_gene_value) +
                           polygenic_value[animal] + environment[animal];
    write_animal_records(animal, sex, level);
}

void draw_founder(std::int32_t animal, std::int32_t sex) {
    sire_of[animal] = 0;
    dam_of[animal] = 0;
    polygenic_value[animal] =
        common::math_sqrt(polygenic_variance) * common::box_muller_normal(seed);
    environment[animal] =
        common::math_sqrt(environmental_variance) * common::box_muller_normal(seed);
    const std::int32_t level = draw_level();
    first_allele[animal] = common::lehmer_uniform(seed) > ALLELE_FREQUENCY ? 2 : 1;
    second_allele[animal] = common::lehmer_uniform(seed) > ALLELE_FREQUENCY ? 2 : 1;
    complete_animal(animal, sex, level);
}

void draw_founder_generation() {
    std::int32_t animal = 0;
    for (std::int32_t i = 1; i <= MALES_PER_GENERATION; ++i) draw_founder(++animal, 1);
    for (std::int32_t i = 1; i <= FEMALES_PER_GENERATION; ++i) draw_founder(++animal, 2);
}

// An offspring of a random male and a random female of the previous generation, whose animals
// follow number last_before.
void draw_offspring(std::int32_t animal, std::int32_t sex, std::int32_t last_before) {
    const std::int32_t sire =
        last_before +
        static_cast<std::int32_t>(MALES_PER_GENERATION * common::lehmer_uniform(seed)) + 1;
    const std::int32_t dam =
        last_before + MALES_PER_GENERATION +
        static_cast<std::int32_t>(FEMALES_PER_GENERATION * common::lehmer_uniform(seed)) + 1;
    sire_of[animal] = sire;
    dam_of[animal] = dam;
    polygenic_value[animal] = (polygenic_value[sire] + polygenic_value[dam]) / 2.0 +
                              common::math_sqrt(polygenic_variance / 2.0) *
                                  common::box_muller_normal(seed);
    environment[animal] =
        common::math_sqrt(environmental_variance) * common::box_muller_normal(seed);
    const std::int32_t level = draw_level();
    first_allele[animal] =
        common::lehmer_uniform(seed) > 0.5 ? first_allele[sire] : second_allele[sire];
    second_allele[animal] =
        common::lehmer_uniform(seed) > ALLELE_FREQUENCY ? first_allele[dam] : second_allele[dam];
    complete_animal(animal, sex, level);
}

void draw_offspring_generation(std::int32_t generation) {
    const std::int32_t last_before =
        (generation - 2) * (MALES_PER_GENERATION + FEMALES_PER_GENERATION);
    std::int32_t animal = last_before + MALES_PER_GENERATION + FEMALES_PER_GENERATION;
    for (std::int32_t i = 1; i <= MALES_PER_GENERATION; ++i) {
        draw_offspring(++animal, 1, last_before);
    }
    for (std::int32_t i = 1; i <= FEMALES_PER_GENERATION; ++i) {
        draw_offspring(++animal, 2, last_before);
    }
}

}  // namespace

int main() {
    read_true_parameters();
    parameter_file = &common::open_or_create(evaluation::POPULATION_PARAMETER_FILE);
    pedigree_file = &common::open_or_create(evaluation::PEDIGREE_FILE);
    phenotype_file = &common::open_or_create(evaluation::PHENOTYPE_FILE);
    true_value_file = &common::open_or_create(evaluation::TRUE_VALUE_FILE);
    seed = common::clock_seed_epoch_seconds();
    write_population_parameters();
    draw_founder_generation();
    for (std::int32_t generation = 2; generation <= GENERATION_COUNT; ++generation) {
        draw_offspring_generation(generation);
    }
    return 0;
}
