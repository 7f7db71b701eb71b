// The mixed-model equations of the evaluation builds and the routines that fill them: Henderson's
// inverse-relationship terms of one pedigree line, the terms of one record, the record count of
// each animal, and the mirroring of the lower triangle into the upper one. Equation numbers are
// 1-based; fixed levels come first, then the animals, then the unknown-parent equation.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/checked_math.h"
#include "evaluation/sparse_store.h"

namespace evaluation::builds {

inline constexpr std::int32_t FACTOR_CAPACITY = 7;
inline constexpr std::int32_t EQUATION_CAPACITY = 55000;
inline constexpr std::int32_t FIXED_LEVEL_CAPACITY = 5000;
inline constexpr std::int32_t ANIMAL_CAPACITY = 55000;
inline constexpr std::int32_t RECORD_CAPACITY = 50000;
inline constexpr std::int32_t SPARSE_CAPACITY = 500000;
inline constexpr std::int32_t ROW_CAPACITY = 55000;

struct MixedModelEquations {
    // X'X diagonal of the fixed levels; inverse-relationship diagonal (before alpha) of animals.
    std::array<float, EQUATION_CAPACITY + 1> diagonal{};
    std::array<float, EQUATION_CAPACITY + 1> right_hand_side{};
    // Records of each animal equation (0 for the others).
    std::array<std::int32_t, EQUATION_CAPACITY + 1> records{};
    // Record counts of fixed-fixed and fixed-animal pairs; inverse-relationship coefficients
    // (before alpha) of animal pairs.
    SparseRowMatrix<ROW_CAPACITY, SPARSE_CAPACITY> off_diagonal{};
    std::array<double, EQUATION_CAPACITY + 1> solution{};
};

inline void add_to(float& coefficient, float value) {
    coefficient = common::to_single(double(coefficient) + value);
}

// Henderson's rules without inbreeding for one animal, its sire and its dam, given as equation
// numbers (an unknown parent is the unknown-parent equation); unknown_parents is how many of the
// two are unknown. Every off-diagonal coefficient goes to the row of the larger equation number.
inline void add_pedigree_terms(MixedModelEquations& eq, std::int32_t animal, std::int32_t sire,
                               std::int32_t dam, std::int32_t unknown_parents) {
    const float u = common::to_single(unknown_parents);
    const float b = common::to_single(4.0 / (double(u) + 2.0));
    add_to(eq.diagonal[animal], b);

    const float half = common::to_single(double(b) / 2.0);
    const std::int32_t sire_high = sire > animal ? sire : animal;
    const std::int32_t sire_low = sire > animal ? animal : sire;
    sparse_add(eq.off_diagonal, sire_high, sire_low, -half);
    const std::int32_t dam_high = dam > animal ? dam : animal;
    const std::int32_t dam_low = dam > animal ? animal : dam;
    sparse_add(eq.off_diagonal, dam_high, dam_low, -half);

    const float quarter = common::to_single(double(b) / 4.0);
    add_to(eq.diagonal[sire], quarter);
    add_to(eq.diagonal[dam], quarter);
    if (dam > sire) {
        sparse_add(eq.off_diagonal, dam, sire, quarter);
    } else if (dam == sire) {
        add_to(eq.diagonal[sire], common::to_single(2.0 * quarter));
    } else {
        sparse_add(eq.off_diagonal, sire, dam, quarter);
    }
}

// The terms of one record y of the animal equation, in the equations of its fixed levels (one
// per fixed factor, in factor order): the animal-level and level-level counts, the level
// diagonals and the right-hand sides. The animal's own diagonal is left to
// count_records_per_animal.
inline void add_record_terms(MixedModelEquations& eq, std::int32_t animal,
                             std::span<const std::int32_t> levels, float y) {
    for (const std::int32_t level : levels) {
        sparse_add(eq.off_diagonal, animal, level, 1.0f);
        add_to(eq.diagonal[level], 1.0f);
        add_to(eq.right_hand_side[level], y);
    }
    add_to(eq.right_hand_side[animal], y);
    for (std::size_t f = 1; f < levels.size(); ++f) {
        for (std::size_t g = 0; g < f; ++g) sparse_add(eq.off_diagonal, levels[f], levels[g], 1.0f);
    }
}

// Each animal's number of records: the sum of its row's coefficients with the equations of the
// first fixed factor (1 to last_first_factor), where every record added one count. Runs before
// mirroring, when a row holds only columns below its own equation.
inline void count_records_per_animal(MixedModelEquations& eq, std::int32_t fixed_count,
                                     std::int32_t equation_count,
                                     std::int32_t last_first_factor) {
    const auto& store = eq.off_diagonal;
    for (std::int32_t i = 1; i <= equation_count; ++i) eq.records[i] = 0;
    for (std::int32_t i = fixed_count + 1; i <= equation_count; ++i) {
        for (std::int32_t e = store.first[i]; e > 0 && store.column[e] <= last_first_factor;
             e = store.next[e]) {
            eq.records[i] = static_cast<std::int32_t>(double(eq.records[i]) + store.value[e]);
        }
    }
}

// Copies every stored coefficient (i, c) with c < i to (c, i), rows in ascending order, so that
// each row then holds all of its off-diagonal coefficients. The copies land in rows already
// walked, so each coefficient is copied once.
inline void mirror_lower_triangle(MixedModelEquations& eq, std::int32_t equation_count) {
    auto& store = eq.off_diagonal;
    for (std::int32_t i = 1; i <= equation_count; ++i) {
        for (std::int32_t e = store.first[i]; e > 0; e = store.next[e]) {
            sparse_add(store, store.column[e], i, store.value[e]);
        }
    }
}

}  // namespace evaluation::builds
