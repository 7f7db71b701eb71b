// Animal-model evaluation of the pipeline's records: reads "Parametros.dat", "Genea.dat" and
// "Datos.dat", builds the mixed-model equations of the build's model, solves them by exactly 100
// Gauss-Seidel iterations and writes one predicted breeding value per animal. One source gives
// five builds; the EvaluationVariant chosen at compile time decides the model and the output.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/checked_math.h"
#include "common/free_format_reader.h"
#include "common/free_format_writer.h"
#include "common/run_endings.h"
#include "common/text_file.h"
#include "evaluation/console_stop.h"
#include "evaluation/nombrax/mixed_model_equations.h"
#include "evaluation/pipeline_files.h"

namespace {

using namespace evaluation::builds;
using evaluation::stop_with_message;

struct EvaluationVariant {
    std::string_view program;
    bool use_marker_factor;     // sex + level + major-gene genotype, polygenic heritability
    bool use_pedigree;          // off: every parent unknown
    bool use_recorded_factors;  // off: one fixed level, the overall mean
    std::string_view output_file;
};

#if defined(EVALUATION_BUILD_NOMBRAX)
constexpr EvaluationVariant VARIANT{"nombrax", true, true, true, "Salida_nombrax.dat"};
#elif defined(EVALUATION_BUILD_OSKAVEN)
constexpr EvaluationVariant VARIANT{"oskaven", false, false, false, "Salida_oskaven.dat"};
#elif defined(EVALUATION_BUILD_PARVOLI)
constexpr EvaluationVariant VARIANT{"parvoli", false, true, true, "Salida_parvoli.dat"};
#elif defined(EVALUATION_BUILD_RUXENDA)
constexpr EvaluationVariant VARIANT{"ruxenda", false, false, true, "Salida_ruxenda.dat"};
#elif defined(EVALUATION_BUILD_TEMBARO)
constexpr EvaluationVariant VARIANT{"tembaro", false, true, false, "Salida_tembaro.dat"};
#else
#error "define one of EVALUATION_BUILD_NOMBRAX, _OSKAVEN, _PARVOLI, _RUXENDA, _TEMBARO"
#endif

// A build with the recorded factors needs at least one of them and the animal (two factors); the
// others read only the last level count, the animal count (one factor).
constexpr std::int32_t MINIMUM_FACTOR_COUNT = VARIANT.use_recorded_factors ? 2 : 1;
constexpr std::int32_t ITERATION_COUNT = 100;

MixedModelEquations equations;

// Level counts nlev(1..nfac), which become the offsets off(1..nfac), and the total at nfac + 1.
std::array<std::int32_t, FACTOR_CAPACITY + 2> level_table{};
std::int32_t animal_count = 0;    // N
std::int32_t factor_count = 0;    // nfac, the animal included
std::int32_t equation_count = 0;  // neq
std::int32_t fixed_count = 0;     // nfix
float heritability = 0.0f;
float major_gene_share = 0.0f;

// Items of the pedigree read statement, changed in place into equation numbers.
std::int32_t pedigree_animal = 0;
std::int32_t pedigree_sire = 0;
std::int32_t pedigree_dam = 0;

// Items of the record read statement, changed in place into equation numbers.
std::int32_t record_animal = 0;
std::array<std::int32_t, FACTOR_CAPACITY> record_level{};  // fixed factors 1..nfac-1 at 0..
std::array<std::int32_t, 3> unused_fields{};
float record_phenotype = 0.0f;

// RecordTable: each record's animal number and raw fixed levels, and its phenotype.
std::int32_t record_count = 0;
std::array<std::array<std::int32_t, FACTOR_CAPACITY>, RECORD_CAPACITY + 1> record_table{};
std::array<float, RECORD_CAPACITY + 1> phenotype{};

std::array<std::int32_t, ANIMAL_CAPACITY + 1> genotype_of_animal{};

[[noreturn]] void refuse(const std::string& reason) {
    common::stop_on_refused_input(VARIANT.program, reason);
}

std::int32_t offset(std::int32_t factor) { return level_table[factor]; }
std::int32_t level_count(std::int32_t factor) { return offset(factor + 1) - offset(factor); }

void read_evaluation_parameters() {
    common::TextFile& file = common::open_or_create(evaluation::POPULATION_PARAMETER_FILE);
    common::read_values(file, {animal_count});
    common::read_values(file, {factor_count});
    if (factor_count > FACTOR_CAPACITY) {
        stop_with_message({"NUMERO MAXIMO DE FACTORES EXCEDIDO", FACTOR_CAPACITY, factor_count});
    }
    if (factor_count < MINIMUM_FACTOR_COUNT) {
        refuse("the number of factors must be at least " + std::to_string(MINIMUM_FACTOR_COUNT) +
               ", not " + std::to_string(factor_count));
    }
    common::read_values(
        file, {std::span<std::int32_t>(level_table.data() + 1, std::size_t(factor_count))});
    if constexpr (VARIANT.use_marker_factor) {
        common::read_values(file, {heritability, major_gene_share});
        heritability = common::to_single(double(heritability) - major_gene_share);
    } else {
        common::read_values(file, {heritability});
    }
    common::close_file(file);

    if constexpr (VARIANT.use_marker_factor) {
        factor_count = 4;
        level_table[3] = 3;
        level_table[4] = animal_count;
    } else if constexpr (!VARIANT.use_recorded_factors) {
        animal_count = level_table[factor_count];
        factor_count = 2;
        level_table[1] = 1;
        level_table[2] = animal_count;
    } else if (animal_count != level_table[factor_count]) {
        refuse("the animal count " + std::to_string(animal_count) +
               " differs from the last level count " + std::to_string(level_table[factor_count]));
    }
}

void assign_equation_offsets() {
    // Summed in 64 bits, so that no count can wrap the total before the tests below.
    std::int64_t total = 0;
    std::int32_t empty_factor = 0;
    for (std::int32_t f = 1; f <= factor_count; ++f) {
        const std::int32_t levels = level_table[f];
        if (levels < 1 && empty_factor == 0) empty_factor = f;
        level_table[f] = static_cast<std::int32_t>(total);
        total += levels;
    }
    level_table[factor_count + 1] = static_cast<std::int32_t>(total);
    const std::int64_t neq = total + 1;
    const std::int64_t nfix = level_table[factor_count];
    if (neq > EQUATION_CAPACITY) {
        stop_with_message({"NUMERO MAXIMO DE ECUACIONES EXCEDIDO", EQUATION_CAPACITY,
                           static_cast<std::int32_t>(neq)});
    }
    if (nfix > FIXED_LEVEL_CAPACITY) {
        stop_with_message({"MAXIMO NIVELES FIJOS EXCEDIDO", static_cast<std::int32_t>(nfix),
                           FIXED_LEVEL_CAPACITY});
    }
    if (animal_count > ANIMAL_CAPACITY) {
        stop_with_message({"NUMERO MAXIMO DE ANIMALES EXCEDIDO", animal_count, ANIMAL_CAPACITY});
    }
    if (empty_factor != 0) {
        refuse("the level count of factor " + std::to_string(empty_factor) +
               " must be at least 1");
    }
    equation_count = static_cast<std::int32_t>(neq);
    fixed_count = static_cast<std::int32_t>(nfix);

    for (std::int32_t i = 1; i <= equation_count; ++i) {
        equations.diagonal[i] = 0.0f;
        equations.right_hand_side[i] = 0.0f;
    }
    evaluation::clear_sparse_rows(equations.off_diagonal, equation_count);
}

void add_pedigree_to_equations() {
    common::TextFile& file = common::open_or_create(evaluation::PEDIGREE_FILE);
    const std::int32_t unknown_parent_id = animal_count + 1;
    std::int32_t line_count = 0;
    while (common::read_values_or_end(file, {pedigree_animal, pedigree_sire, pedigree_dam})) {
        if constexpr (!VARIANT.use_pedigree) {
            pedigree_sire = 0;
            pedigree_dam = 0;
        }
        if (pedigree_sire == 0) pedigree_sire = unknown_parent_id;
        if (pedigree_dam == 0) pedigree_dam = unknown_parent_id;
        ++line_count;
        // An animal that is its own parent would put a coefficient on its own diagonal.
        if (pedigree_dam < 1 || pedigree_sire < 1 || pedigree_animal != line_count ||
            pedigree_dam > unknown_parent_id || pedigree_animal > animal_count ||
            pedigree_sire > unknown_parent_id || pedigree_sire == pedigree_animal ||
            pedigree_dam == pedigree_animal) {
            stop_with_message({"GENEALOGIA INCORRECTA", pedigree_animal, pedigree_sire,
                               pedigree_dam});
        }
        const std::int32_t unknown_parents = (pedigree_sire == unknown_parent_id ? 1 : 0) +
                                             (pedigree_dam == unknown_parent_id ? 1 : 0);
        pedigree_animal += offset(factor_count);
        pedigree_sire += offset(factor_count);
        pedigree_dam += offset(factor_count);
        add_pedigree_terms(equations, pedigree_animal, pedigree_sire, pedigree_dam,
                           unknown_parents);
    }
    common::close_file(file);
    if (line_count != animal_count) {
        stop_with_message({"NO. ANIMALES EN FICHERO DISTINTO", line_count, animal_count});
    }
}

std::size_t fixed_levels_size() { return std::size_t(factor_count - 1); }

bool read_phenotype_record(common::TextFile& file) {
    const std::span<std::int32_t> levels(record_level.data(), fixed_levels_size());
    if constexpr (VARIANT.use_marker_factor) {
        return common::read_values_or_end(file, {record_animal, levels, record_phenotype});
    } else if constexpr (VARIANT.use_recorded_factors) {
        return common::read_values_or_end(
            file, {record_animal, levels, unused_fields[0], record_phenotype});
    } else {
        return common::read_values_or_end(
            file, {record_animal, std::span<std::int32_t>(unused_fields), record_phenotype});
    }
}

void add_records_to_equations() {
    common::TextFile& file = common::open_or_create(evaluation::PHENOTYPE_FILE);
    const std::int32_t fixed_factors = factor_count - 1;
    record_count = 0;
    while (read_phenotype_record(file)) {
        if constexpr (!VARIANT.use_recorded_factors) record_level[0] = 1;
        ++record_count;
        if (record_count > RECORD_CAPACITY) {
            stop_with_message({"DATO FUERA DE RANGO", record_count, RECORD_CAPACITY});
        }
        if (record_animal < 1 || record_animal > animal_count || record_phenotype == 0.0f) {
            stop_with_message(
                {"ANIMAL FUERA DE RANGO U OTRAS COSAS", record_animal, animal_count});
        }
        for (std::int32_t f = 1; f <= fixed_factors; ++f) {
            const std::int32_t level = record_level[f - 1];
            if (level < 1 || level > level_count(f)) {
                stop_with_message({"LIMITES DEL FIJO", f, " SOBREPASADO EN REGISTRO",
                                   record_animal, " : ", level_count(f), " --->", level});
            }
        }
        auto& row = record_table[record_count];
        row[0] = record_animal;
        for (std::int32_t f = 1; f <= fixed_factors; ++f) row[f] = record_level[f - 1];
        phenotype[record_count] = record_phenotype;

        record_animal += offset(factor_count);
        for (std::int32_t f = 1; f <= fixed_factors; ++f) record_level[f - 1] += offset(f);
        add_record_terms(equations, record_animal,
                         std::span<const std::int32_t>(record_level.data(), fixed_levels_size()),
                         record_phenotype);
    }
    common::close_file(file);
}

// Zero constraints on the fixed levels, applied once the whole fixed block is solved: nombrax the
// last genotype (code 3) and the last level of the level effect, parvoli and ruxenda the last
// level of the last fixed factor; the overall mean of oskaven and tembaro is free.
void apply_constraints() {
    if constexpr (VARIANT.use_marker_factor) {
        equations.solution[fixed_count] = 0.0;
        equations.solution[fixed_count - 3] = 0.0;
    } else if constexpr (VARIANT.use_recorded_factors) {
        equations.solution[fixed_count] = 0.0;
    }
}

void solve_gauss_seidel() {
    auto& store = equations.off_diagonal;
    auto& solution = equations.solution;
    for (std::int32_t i = 1; i <= equation_count; ++i) solution[i] = 0.0;
    const float alpha = common::to_single((1.0 - heritability) / heritability);
    for (std::int32_t iteration = 1; iteration <= ITERATION_COUNT; ++iteration) {
        for (std::int32_t i = 1; i <= fixed_count; ++i) {
            double s = equations.right_hand_side[i];
            for (std::int32_t e = store.first[i]; e > 0; e = store.next[e]) {
                s = s - double(store.value[e]) * solution[store.column[e]];
            }
            solution[i] = s / equations.diagonal[i];
        }
        apply_constraints();
        // Animal block; the unknown-parent equation (neq) is never solved and stays 0.
        for (std::int32_t i = fixed_count + 1; i <= fixed_count + animal_count; ++i) {
            double s = equations.right_hand_side[i];
            for (std::int32_t e = store.first[i]; e > 0; e = store.next[e]) {
                const std::int32_t c = store.column[e];
                if (c > fixed_count) {
                    s = s - double(store.value[e]) * solution[c] * alpha;
                } else {
                    s = s - double(store.value[e]) * solution[c];
                }
            }
            solution[i] = s / (double(alpha) * equations.diagonal[i] + equations.records[i]);
        }
    }
}

// nombrax adds the estimated effect of the animal's genotype relative to the heterozygote, the
// genotype looked up by animal number (the last record of an animal wins); an animal without a
// record is taken as the heterozygote.
void write_breeding_values() {
    if constexpr (VARIANT.use_marker_factor) {
        for (std::int32_t i = 1; i <= animal_count; ++i) genotype_of_animal[i] = 2;
        for (std::int32_t r = 1; r <= record_count; ++r) {
            genotype_of_animal[record_table[r][0]] = record_table[r][3];
        }
    }
    common::TextFile& out = common::open_or_create(VARIANT.output_file);
    for (std::int32_t i = 1; i <= animal_count; ++i) {
        double prediction = equations.solution[fixed_count + i];
        if constexpr (VARIANT.use_marker_factor) {
            const std::int32_t genotypes = offset(3);
            prediction = prediction + equations.solution[genotypes + genotype_of_animal[i]] -
                         equations.solution[genotypes + 2];
        }
        common::write_free(out, {i, prediction});
    }
    common::close_file(out);
}

}  // namespace

int main() {
    read_evaluation_parameters();
    assign_equation_offsets();
    add_pedigree_to_equations();
    add_records_to_equations();
    count_records_per_animal(equations, fixed_count, equation_count, offset(2));
    mirror_lower_triangle(equations, equation_count);
    solve_gauss_seidel();
    write_breeding_values();
    return 0;
}
