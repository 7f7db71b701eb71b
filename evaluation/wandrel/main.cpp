// Prediction merger: puts each animal's true breeding value (major-gene value + polygenic value
// of "Valores.dat") beside the five predictions of it in "Prediccion.txt", matching the files
// record by record, and creates the completion marker.
#include <array>
#include <cstdint>

#include "common/checked_math.h"
#include "common/fixed_format_writer.h"
#include "common/free_format_reader.h"
#include "common/run_endings.h"
#include "common/text_file.h"
#include "evaluation/pipeline_files.h"

namespace {

// The five prediction files, in the order they are read for each animal.
enum Build { NOMBRAX, PARVOLI, RUXENDA, TEMBARO, OSKAVEN, BUILD_COUNT };

std::int32_t row_count = 0;  // N, the first value of "Parametros.dat"

// TrueValueRecord items.
std::int32_t animal = 0;
float sex_mean = 0.0f;
float level_effect = 0.0f;
float major_gene_value = 0.0f;
float polygenic_value = 0.0f;
float environment = 0.0f;
float phenotype = 0.0f;

std::int32_t prediction_number = 0;  // shared by the five files, never used
std::array<float, BUILD_COUNT> prediction{};

}  // namespace

int main() {
    common::TextFile& parameters = common::open_or_create(evaluation::POPULATION_PARAMETER_FILE);
    common::TextFile& true_values = common::open_or_create(evaluation::TRUE_VALUE_FILE);
    std::array<common::TextFile*, BUILD_COUNT> predictions{};
    predictions[PARVOLI] = &common::open_or_create("Salida_parvoli.dat");
    predictions[RUXENDA] = &common::open_or_create("Salida_ruxenda.dat");
    predictions[TEMBARO] = &common::open_or_create("Salida_tembaro.dat");
    predictions[OSKAVEN] = &common::open_or_create("Salida_oskaven.dat");
    predictions[NOMBRAX] = &common::open_or_create("Salida_nombrax.dat");
    common::TextFile& table = common::open_or_create(evaluation::PREDICTION_FILE);

    common::read_values(parameters, {row_count});
    // With no animal the table is left empty rather than holding a previous run's rows.
    if (row_count <= 0) common::empty_file(table);
    for (std::int32_t k = 1; k <= row_count; ++k) {
        common::read_values(true_values, {animal, sex_mean, level_effect, major_gene_value,
                                          polygenic_value, environment, phenotype});
        for (std::int32_t b = NOMBRAX; b < BUILD_COUNT; ++b) {
            common::read_values(*predictions[b], {prediction_number, prediction[b]});
        }
        const float true_breeding_value =
            common::to_single(double(polygenic_value) + major_gene_value);
        common::write_fixed(table, evaluation::PREDICTION_LAYOUT,
                            {true_breeding_value, prediction[OSKAVEN], prediction[TEMBARO],
                             prediction[RUXENDA], prediction[PARVOLI], prediction[NOMBRAX]});
    }
    common::close_file(table);
    common::write_completion_marker(common::MarkerForm::empty_record);
    return 0;
}
