// The two dense inverses of the calculators: the packed symmetric inverse by bordering and the
// LDU inverse without pivoting.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "calculators/ldu_inverse.h"
#include "calculators/packed_inverse.h"

namespace {

using calculators::DenseMatrix;
using calculators::invert_dense_ldu;
using calculators::invert_packed_symmetric;
using calculators::packed_index;
using calculators::PACKED_ORDER_CAPACITY;
using calculators::PackedSymmetricMatrix;

// A symmetric positive definite test matrix: a dominant diagonal over a smooth band.
double test_element(std::int32_t i, std::int32_t j) {
    const double band = 1.0 / (1.0 + std::abs(i - j));
    return i == j ? band + 2.0 + 0.1 * i : band;
}

// Element (i,j) of the product of two matrices of order n given as element functions.
template <typename Left, typename Right>
double product_element(const Left& left, const Right& right, std::int32_t i, std::int32_t j, std::int32_t n) {
    double s = 0.0;
    for (std::int32_t k = 1; k <= n; ++k) s += left(i, k) * right(k, j);
    return s;
}

TEST(PackedIndex, LowerTriangleRowByRow) {
    EXPECT_EQ(packed_index(1, 1), 1);
    EXPECT_EQ(packed_index(2, 1), 2);
    EXPECT_EQ(packed_index(3, 1), 4);
    EXPECT_EQ(packed_index(1, 3), 4);
    EXPECT_EQ(packed_index(35, 35), 630);
    for (std::int32_t i = 1; i <= PACKED_ORDER_CAPACITY; ++i) EXPECT_EQ(packed_index(i, i), i * (i + 1) / 2);
}

TEST(PackedInverse, SmallOrders) {
    PackedSymmetricMatrix m;
    m.value[1] = 4.0;
    m.value[2] = 2.0;
    m.value[3] = 3.0;
    invert_packed_symmetric(m, PACKED_ORDER_CAPACITY, 2);
    EXPECT_EQ(m.value[1], 0.375);
    EXPECT_EQ(m.value[2], -0.25);
    EXPECT_EQ(m.value[3], 0.5);

    invert_packed_symmetric(m, PACKED_ORDER_CAPACITY, 0);  // order 0 changes nothing
    EXPECT_EQ(m.value[1], 0.375);
    EXPECT_EQ(m.value[2], -0.25);

    invert_packed_symmetric(m, PACKED_ORDER_CAPACITY, 1);  // only element (1,1), inverted
    EXPECT_EQ(m.value[1], 1.0 / 0.375);
    EXPECT_EQ(m.value[2], -0.25);
    EXPECT_EQ(m.value[3], 0.5);
}

TEST(PackedInverse, ZeroLeadingPivotGivesUndefinedValuesWithoutStopping) {
    PackedSymmetricMatrix m;
    m(1, 1) = 0.0;
    m(2, 1) = 1.0;
    m(2, 2) = 0.0;
    invert_packed_symmetric(m, PACKED_ORDER_CAPACITY, 2);
    EXPECT_TRUE(std::isnan(m(1, 1)));
    EXPECT_TRUE(std::isnan(m(2, 1)));
    EXPECT_EQ(m(2, 2), 0.0);
}

// Inverting twice gives the matrix back; the product with the original is the identity; the
// store beyond the triangle of the order in use is left as it was.
TEST(PackedInverse, RoundTripOfPositiveDefiniteMatrices) {
    for (std::int32_t n : {13, PACKED_ORDER_CAPACITY}) {
        SCOPED_TRACE(n);
        PackedSymmetricMatrix m;
        for (auto& v : m.value) v = -7.0;
        for (std::int32_t i = 1; i <= n; ++i) {
            for (std::int32_t j = 1; j <= i; ++j) m(i, j) = test_element(i, j);
        }
        invert_packed_symmetric(m, PACKED_ORDER_CAPACITY, n);
        for (std::int32_t i = 1; i <= n; ++i) {
            for (std::int32_t j = 1; j <= n; ++j) {
                EXPECT_NEAR(product_element(m, test_element, i, j, n), i == j ? 1.0 : 0.0, 1e-13) << i << "," << j;
            }
        }
        invert_packed_symmetric(m, PACKED_ORDER_CAPACITY, n);
        for (std::int32_t i = 1; i <= n; ++i) {
            for (std::int32_t j = 1; j <= i; ++j) EXPECT_NEAR(m(i, j), test_element(i, j), 1e-13);
        }
        for (std::int32_t p = n * (n + 1) / 2 + 1; p < std::int32_t(m.value.size()); ++p) EXPECT_EQ(m.value[p], -7.0);
    }
}

using Matrix15 = DenseMatrix<15>;

TEST(LduInverse, DiagonalMatricesGiveReciprocals) {
    struct Case {
        std::int32_t n;
        double diagonal[3];
    };
    for (const Case& c : {Case{1, {4.0}}, Case{3, {1.0, 1.0, 1.0}}, Case{3, {2.0, -0.5, 8.0}}}) {
        Matrix15 a, b;
        for (std::int32_t i = 1; i <= c.n; ++i) a(i, i) = c.diagonal[i - 1];
        invert_dense_ldu(a, c.n, b);
        for (std::int32_t i = 1; i <= c.n; ++i) {
            for (std::int32_t j = 1; j <= c.n; ++j) EXPECT_EQ(b(i, j), i == j ? 1.0 / c.diagonal[i - 1] : 0.0);
        }
    }
}

TEST(LduInverse, NonSymmetricMatrixGivesTransposeOfInverse) {
    Matrix15 a, b;
    a(1, 1) = 1.0;
    a(1, 2) = 2.0;
    a(2, 1) = 0.0;
    a(2, 2) = 1.0;
    invert_dense_ldu(a, 2, b);
    EXPECT_EQ(b(1, 1), 1.0);
    EXPECT_EQ(b(1, 2), 0.0);
    EXPECT_EQ(b(2, 1), -2.0);
    EXPECT_EQ(b(2, 2), 1.0);
}

TEST(LduInverse, ZeroLeadingPivotGivesNaNsWithoutStopping) {
    Matrix15 a, b;
    a(1, 2) = 1.0;
    a(2, 1) = 1.0;
    invert_dense_ldu(a, 2, b);
    for (std::int32_t i = 1; i <= 2; ++i) {
        for (std::int32_t j = 1; j <= 2; ++j) EXPECT_TRUE(std::isnan(b(i, j))) << i << "," << j;
    }
}

// A NaN below the diagonal counts as zero in the elimination: it is replaced by zero and its row
// is left as it is, so it does not spread.
TEST(LduInverse, NaNBelowTheDiagonalIsTakenAsZero) {
    Matrix15 a, b;
    a(1, 1) = 2.0;
    a(2, 1) = std::nan("");
    a(2, 2) = 4.0;
    invert_dense_ldu(a, 2, b);
    EXPECT_EQ(b(1, 1), 0.5);
    EXPECT_EQ(b(1, 2), 0.0);
    EXPECT_EQ(b(2, 1), 0.0);
    EXPECT_EQ(b(2, 2), 0.25);
}

TEST(LduInverse, PositiveDefiniteOrder13WithinTheLeadingBlock) {
    constexpr std::int32_t n = 13;
    Matrix15 a, b, back;
    for (std::int32_t i = 1; i <= 15; ++i) {
        for (std::int32_t j = 1; j <= 15; ++j) {
            a(i, j) = i <= n && j <= n ? test_element(i, j) : std::nan("");  // never to be read
            b(i, j) = -7.0;
        }
    }
    invert_dense_ldu(a, n, b);
    for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t j = 1; j <= n; ++j) {
            EXPECT_NEAR(product_element(b, a, i, j, n), i == j ? 1.0 : 0.0, 1e-13) << i << "," << j;
        }
    }
    for (std::int32_t i = 1; i <= 15; ++i) {
        for (std::int32_t j = 1; j <= 15; ++j) {
            if (i > n || j > n) {
                EXPECT_EQ(b(i, j), -7.0) << i << "," << j;
            }
        }
    }
    invert_dense_ldu(b, n, back);
    for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t j = 1; j <= n; ++j) EXPECT_NEAR(back(i, j), a(i, j), 1e-13);
    }
}

// The capacity-5 instance of ulvesta, on a full matrix.
TEST(LduInverse, CapacityFiveInstance) {
    DenseMatrix<5> a, b;
    for (std::int32_t i = 1; i <= 5; ++i) {
        for (std::int32_t j = 1; j <= 5; ++j) a(i, j) = test_element(i, j);
    }
    invert_dense_ldu(a, 5, b);
    for (std::int32_t i = 1; i <= 5; ++i) {
        for (std::int32_t j = 1; j <= 5; ++j) {
            EXPECT_NEAR(product_element(a, b, i, j, 5), i == j ? 1.0 : 0.0, 1e-14);
        }
    }
}

}  // namespace
