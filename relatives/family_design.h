// The nested family design shared by dorniva and grumalt: N1 sires, each mated to N2 dams of its
// own, each dam with a family of N3 full sibs. Holds the input record, the correlation matrix of
// the full sibs' dominance deviations and its upper triangular Cholesky factor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/checked_math.h"
#include "common/text_file.h"

namespace relatives {

// Mean, the four variances and the design sizes, each on its own line of the input.
struct NestedDesignInput {
    float mean = 0.0f;
    float additive_variance = 0.0f;            // VA
    float dominance_variance = 0.0f;           // VD
    float common_environment_variance = 0.0f;  // VEC
    float special_environment_variance = 0.0f; // VES
    std::int32_t sires = 0;                    // N1
    std::int32_t dams_per_sire = 0;            // N2
    std::int32_t offspring_per_dam = 0;        // N3
};

// Reads the eight values, one read statement each, and closes the file.
NestedDesignInput read_nested_design_input(common::TextFile& file);

// Refuses a family larger than the program's fixed tables hold (nothing written, status 1).
void refuse_family_above_capacity(std::string_view program, std::int32_t offspring_per_dam,
                                  std::int32_t offspring_capacity);

// 1/sqrt(2) in single precision: the Mendelian sampling deviation is sigma_A times this.
inline constexpr float HALF_SQRT2 = 0.707106769084930419921875f;

// A fixed square table of single-precision values; row and column 1 of the design are index 0.
template <std::size_t ORDER>
using SquareTable = std::array<std::array<float, ORDER>, ORDER>;

// Order of the fixed tables for a program whose largest family holds `capacity` offspring: one
// row for the sire, one for the dam, one per offspring.
constexpr std::size_t dominance_table_order(std::size_t capacity) { return capacity + 2; }

// Correlations of the dominance deviations within one family of `offspring` full sibs, in the
// leading (offspring + 2) block: 1 on the diagonal, 0.25 between two offspring, 0 between a
// parent and any other animal.
template <std::size_t ORDER>
void build_full_sib_dominance_matrix(SquareTable<ORDER>& matrix, std::int32_t offspring) {
    constexpr int SIRE = 0;
    constexpr int DAM = 1;
    const int order = offspring + 2;
    matrix[DAM][SIRE] = 0.0f;
    for (int i = 2; i < order; ++i) {
        matrix[i][SIRE] = 0.0f;
        matrix[i][DAM] = 0.0f;
        for (int j = 2; j < order; ++j) matrix[i][j] = 0.25f;
    }
    for (int i = 0; i < order; ++i) {
        matrix[i][i] = 1.0f;
        for (int j = 0; j < i; ++j) matrix[j][i] = matrix[i][j];
    }
}

// Upper triangular U with U'U = the leading n x n block of `matrix`, column by column, every
// stored value in single precision. No pivoting: the matrix is positive definite. Entries below
// the diagonal of `factor` are never written.
template <std::size_t ORDER>
void cholesky_upper(int n, const SquareTable<ORDER>& matrix, SquareTable<ORDER>& factor) {
    for (int j = 0; j < n; ++j) {
        factor[j][j] = matrix[j][j];
        for (int i = 0; i < j; ++i) {
            factor[i][j] = matrix[i][j];
            for (int k = 0; k < i; ++k)
                factor[i][j] = common::to_single(double(factor[i][j]) - double(factor[k][j]) * factor[k][i]);
            factor[i][j] = common::to_single(double(factor[i][j]) / factor[i][i]);
            factor[j][j] = common::to_single(double(factor[j][j]) - double(factor[i][j]) * factor[i][j]);
        }
        factor[j][j] = common::to_single(common::math_sqrt(factor[j][j]));
    }
}

}  // namespace relatives
