// The full sibs' dominance correlations and their upper triangular Cholesky factor.
#include <gtest/gtest.h>

#include <cmath>

#include "common/free_format_writer.h"
#include "relatives/family_design.h"

namespace {

using relatives::SquareTable;

// Rows 0 and 1 stand for the parents and the offspring start at row 2, so a family of 20 uses rows
// 0 to 21 of its table.
constexpr std::size_t DORNIVA_ORDER = relatives::dominance_table_order(20);
constexpr std::size_t GRUMALT_ORDER = relatives::dominance_table_order(50);

// Both tables start zeroed and the matrix is built before it is factored. An entry that neither
// call writes therefore reads as 0, which the checks below the diagonal depend on.
template <std::size_t ORDER>
struct Factored {
    SquareTable<ORDER> matrix{};
    SquareTable<ORDER> factor{};
    explicit Factored(int offspring) {
        relatives::build_full_sib_dominance_matrix(matrix, offspring);
        relatives::cholesky_upper(offspring + 2, matrix, factor);
    }
};

TEST(FullSibDominanceMatrix, ParentsUncorrelatedOffspringAtOneQuarter) {
    const Factored<DORNIVA_ORDER> f(3);
    // 0, 0.25 and 1 are exact in binary, so the entries can be compared without a tolerance.
    const float expected[5][5] = {{1, 0, 0, 0, 0},
                                  {0, 1, 0, 0, 0},
                                  {0, 0, 1, 0.25f, 0.25f},
                                  {0, 0, 0.25f, 1, 0.25f},
                                  {0, 0, 0.25f, 0.25f, 1}};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) EXPECT_EQ(f.matrix[i][j], expected[i][j]) << i << "," << j;
}

TEST(CholeskyUpper, OneOffspringGivesTheIdentity) {
    const Factored<DORNIVA_ORDER> f(1);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(f.factor[i][j], i == j ? 1.0f : 0.0f);
}

TEST(CholeskyUpper, TwoOffspring) {
    const Factored<DORNIVA_ORDER> f(2);
    EXPECT_EQ(f.factor[0][0], 1.0f);
    EXPECT_EQ(f.factor[1][1], 1.0f);
    EXPECT_EQ(f.factor[2][2], 1.0f);
    EXPECT_EQ(f.factor[2][3], 0.25f);
    // The second offspring's pivot is what the first leaves over: 1 - 0.25 x 0.25 = 0.9375, also
    // exact in binary, so only the square root rounds.
    EXPECT_EQ(f.factor[3][3], float(std::sqrt(0.9375)));
    EXPECT_EQ(common::FreeFormatWriter::single_field(f.factor[3][3]), "  0.9682459    ");
    for (int j = 0; j < 4; ++j) {
        if (j != 2 && j != 3) {
            EXPECT_EQ(f.factor[j][2], 0.0f);
            EXPECT_EQ(f.factor[j][3], 0.0f);
        }
    }
}

// U'U gives the matrix back for every family size of both programs' tables; the matrix is
// left as it was and nothing below the diagonal is written.
template <std::size_t ORDER>
void expect_factor_of_matrix(int offspring) {
    const Factored<ORDER> f(offspring);
    const int n = offspring + 2;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double product = 0.0;
            // Entry (i, j) of U'U is the product of columns i and j of U. Summing in double adds
            // almost no error, so the tolerance below is there for the rounding of the float
            // factor.
            for (int k = 0; k < n; ++k) product += double(f.factor[k][i]) * f.factor[k][j];
            // Worked out again from the indices rather than read from the matrix, so a
            // factorisation that overwrote its input would be caught.
            const float original = i == j ? 1.0f : (i >= 2 && j >= 2 ? 0.25f : 0.0f);
            EXPECT_EQ(f.matrix[i][j], original);
            EXPECT_NEAR(product, original, 2e-6) << "n3 " << offspring << " at " << i << "," << j;
            if (i > j) {
                EXPECT_EQ(f.factor[i][j], 0.0f);
            }
        }
    }
    // The first offspring's row: U(3,3) = 1 and U(3,j) = 0.25.
    for (int j = 3; j < n; ++j) EXPECT_EQ(f.factor[2][j], 0.25f);
}

TEST(CholeskyUpper, FactorsEveryFamilySize) {
    for (int n3 = 1; n3 <= 20; ++n3) expect_factor_of_matrix<DORNIVA_ORDER>(n3);
    // The larger table is sampled at both ends and the middle; 50 offspring use 52 rows.
    for (int n3 : {1, 2, 25, 49, 50}) expect_factor_of_matrix<GRUMALT_ORDER>(n3);
}

}  // namespace
