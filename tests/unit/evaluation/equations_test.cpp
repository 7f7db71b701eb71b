// The equation set-up of the evaluation builds on a pedigree small enough to check by hand:
// animals 1 and 2 with unknown parents, 3 from 1 and 2, 4 from 1 and an unknown dam. With one
// fixed factor of two levels, animal a is equation 2 + a and the unknown parents equation 7.
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "evaluation/nombrax/mixed_model_equations.h"

namespace {

using evaluation::builds::MixedModelEquations;

constexpr std::int32_t FIXED = 2;
constexpr std::int32_t UNKNOWN = FIXED + 5;
constexpr std::int32_t EQUATIONS = UNKNOWN;
constexpr std::int32_t eq(std::int32_t animal) { return FIXED + animal; }

MixedModelEquations equations;

float coefficient(std::int32_t row, std::int32_t col) {
    const auto& s = equations.off_diagonal;
    for (std::int32_t e = s.first[row]; e > 0; e = s.next[e]) {
        if (s.column[e] == col) return s.value[e];
    }
    return std::numeric_limits<float>::quiet_NaN();
}

std::vector<std::int32_t> columns(std::int32_t row) {
    const auto& s = equations.off_diagonal;
    std::vector<std::int32_t> result;
    for (std::int32_t e = s.first[row]; e > 0; e = s.next[e]) result.push_back(s.column[e]);
    return result;
}

class EquationSetUp : public testing::Test {
protected:
    void SetUp() override {
        equations.diagonal.fill(0.0f);
        equations.right_hand_side.fill(0.0f);
        equations.records.fill(0);
        evaluation::clear_sparse_rows(equations.off_diagonal, EQUATIONS);
        using evaluation::builds::add_pedigree_terms;
        add_pedigree_terms(equations, eq(1), UNKNOWN, UNKNOWN, 2);
        add_pedigree_terms(equations, eq(2), UNKNOWN, UNKNOWN, 2);
        add_pedigree_terms(equations, eq(3), eq(1), eq(2), 0);
        add_pedigree_terms(equations, eq(4), eq(1), UNKNOWN, 1);
    }
};

TEST_F(EquationSetUp, HendersonCoefficientsGoBelowTheDiagonal) {
    // Own diagonals: 1 with two unknown parents, 2 with two known, 4/3 with one.
    EXPECT_EQ(equations.diagonal[eq(2)], 1.0f + 0.5f);  // plus 1/4 of b = 2 as parent of 3
    EXPECT_EQ(equations.diagonal[eq(3)], 2.0f);
    EXPECT_EQ(equations.diagonal[eq(4)], 4.0f / 3.0f);
    // Animal 1: 1, plus 1/2 as a parent of 3, plus 1/3 as the known parent of 4.
    EXPECT_FLOAT_EQ(equations.diagonal[eq(1)], 1.0f + 0.5f + 1.0f / 3.0f);
    // The unknown-parent equation: 1 from each of animals 1 and 2 (2t for the two unknown
    // parents of one animal), 1/3 from animal 4.
    EXPECT_FLOAT_EQ(equations.diagonal[UNKNOWN], 2.0f + 1.0f / 3.0f);

    // Two known parents: -1 to each animal-parent pair, 1/2 to the sire-dam pair.
    EXPECT_EQ(coefficient(eq(3), eq(1)), -1.0f);
    EXPECT_EQ(coefficient(eq(3), eq(2)), -1.0f);
    EXPECT_EQ(coefficient(eq(2), eq(1)), 0.5f);
    // One known parent: -2/3 to the animal-parent pair and to the animal-unknown pair, 1/3 to
    // the parent-unknown pair.
    EXPECT_EQ(coefficient(eq(4), eq(1)), -2.0f / 3.0f);
    EXPECT_EQ(coefficient(UNKNOWN, eq(4)), -2.0f / 3.0f);
    // Animal 1 with both parents unknown: -1/2 twice into one entry, then 1/3 from animal 4.
    EXPECT_FLOAT_EQ(coefficient(UNKNOWN, eq(1)), -1.0f + 1.0f / 3.0f);
    EXPECT_EQ(coefficient(UNKNOWN, eq(2)), -1.0f);

    // Every entry lies below the diagonal, in the row of the larger equation.
    EXPECT_EQ(columns(eq(1)), std::vector<std::int32_t>{});
    EXPECT_EQ(columns(eq(2)), std::vector<std::int32_t>{eq(1)});
    EXPECT_EQ(columns(eq(3)), (std::vector<std::int32_t>{eq(1), eq(2)}));
    EXPECT_EQ(columns(eq(4)), std::vector<std::int32_t>{eq(1)});
    EXPECT_EQ(columns(UNKNOWN), (std::vector<std::int32_t>{eq(1), eq(2), eq(4)}));
    EXPECT_EQ(equations.off_diagonal.count, 7);
}

TEST_F(EquationSetUp, RecordsCountPerAnimalAndMirrorIntoBothTriangles) {
    using evaluation::builds::add_record_terms;
    // Records of one fixed factor: animal 3 twice (levels 1 and 2), animal 1 once (level 2).
    const std::int32_t level1[] = {1};
    const std::int32_t level2[] = {2};
    add_record_terms(equations, eq(3), level1, 10.5f);
    add_record_terms(equations, eq(3), level2, 2.0f);
    add_record_terms(equations, eq(1), level2, 4.0f);
    EXPECT_EQ(equations.diagonal[1], 1.0f);
    EXPECT_EQ(equations.diagonal[2], 2.0f);
    EXPECT_EQ(equations.right_hand_side[1], 10.5f);
    EXPECT_EQ(equations.right_hand_side[2], 6.0f);
    EXPECT_EQ(equations.right_hand_side[eq(3)], 12.5f);
    EXPECT_EQ(equations.right_hand_side[eq(1)], 4.0f);
    EXPECT_EQ(equations.diagonal[eq(3)], 2.0f);  // records do not touch the animal diagonal
    EXPECT_EQ(coefficient(eq(3), 1), 1.0f);
    EXPECT_EQ(coefficient(eq(3), 2), 1.0f);

    evaluation::builds::count_records_per_animal(equations, FIXED, EQUATIONS, 2);
    const std::vector<std::int32_t> records(equations.records.begin() + 1,
                                            equations.records.begin() + EQUATIONS + 1);
    EXPECT_EQ(records, (std::vector<std::int32_t>{0, 0, 1, 0, 2, 0, 0}));

    const std::int32_t before = equations.off_diagonal.count;
    evaluation::builds::mirror_lower_triangle(equations, EQUATIONS);
    EXPECT_EQ(equations.off_diagonal.count, 2 * before);
    for (std::int32_t row = 1; row <= EQUATIONS; ++row) {
        for (const std::int32_t col : columns(row)) {
            EXPECT_EQ(coefficient(row, col), coefficient(col, row)) << row << ", " << col;
        }
    }
    EXPECT_EQ(columns(eq(1)), (std::vector<std::int32_t>{2, eq(2), eq(3), eq(4), UNKNOWN}));
    EXPECT_EQ(columns(1), std::vector<std::int32_t>{eq(3)});
}

// A sire-dam pair in either order and the same animal as both parents.
TEST(HendersonParentPair, GoesToTheRowOfTheLaterParentOrToItsDiagonal) {
    struct Case {
        std::int32_t sire, dam;
    };
    for (const Case c : {Case{eq(1), eq(2)}, Case{eq(2), eq(1)}}) {
        evaluation::clear_sparse_rows(equations.off_diagonal, EQUATIONS);
        equations.diagonal.fill(0.0f);
        evaluation::builds::add_pedigree_terms(equations, eq(3), c.sire, c.dam, 0);
        EXPECT_EQ(coefficient(eq(2), eq(1)), 0.5f);
        EXPECT_EQ(columns(eq(1)), std::vector<std::int32_t>{});
    }
    evaluation::clear_sparse_rows(equations.off_diagonal, EQUATIONS);
    equations.diagonal.fill(0.0f);
    evaluation::builds::add_pedigree_terms(equations, eq(3), eq(1), eq(1), 0);
    EXPECT_EQ(equations.diagonal[eq(1)], 2.0f);  // 1/2 + 1/2 + 2 x 1/2
    EXPECT_EQ(coefficient(eq(3), eq(1)), -2.0f);
    EXPECT_EQ(equations.off_diagonal.count, 1);
}

}  // namespace
