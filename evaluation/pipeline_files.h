// Names and record layouts of the files that the pipeline programs exchange: fenolda writes the
// parameters, records, pedigree and true values; the five evaluation builds write one prediction
// file each; wandrel merges them into the prediction table. Records of different files are
// matched by position only: record k of every per-animal file belongs to animal k.
#pragma once

#include <string_view>

namespace evaluation {

inline constexpr std::string_view TRUE_PARAMETER_FILE = "Originales.dat";
inline constexpr std::string_view POPULATION_PARAMETER_FILE = "Parametros.dat";
inline constexpr std::string_view PHENOTYPE_FILE = "Datos.dat";
inline constexpr std::string_view PEDIGREE_FILE = "Genea.dat";
inline constexpr std::string_view TRUE_VALUE_FILE = "Valores.dat";
inline constexpr std::string_view PREDICTION_FILE = "Prediccion.txt";

// PhenotypeRecord: animal, sex, level, major-gene genotype code, phenotype.
inline constexpr std::string_view PHENOTYPE_LAYOUT = "(4I10, F10.3)";
// PedigreeRecord: animal, sire, dam (0 = unknown).
inline constexpr std::string_view PEDIGREE_LAYOUT = "(3I10)";
// TrueValueRecord: animal, sex mean, level effect, major-gene value, polygenic value,
// environment, phenotype.
inline constexpr std::string_view TRUE_VALUE_LAYOUT = "(I10, 6F10.3)";
// PredictionRow: true breeding value, then the predictions of oskaven, tembaro, ruxenda,
// parvoli and nombrax.
inline constexpr std::string_view PREDICTION_LAYOUT = "(5(F10.2, \",\"), F10.2)";

// The labels of "Parametros.dat", for a human reader only.
inline constexpr std::string_view ANIMAL_COUNT_LABEL = "    NUMERO DE INVIDIVUDOS";
inline constexpr std::string_view EFFECT_COUNT_LABEL = "    NUMERO DE EFECTOS";
inline constexpr std::string_view LEVEL_COUNT_LABEL = " NIVELES DE EFECTOS";

}  // namespace evaluation
