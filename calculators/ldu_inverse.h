// Inverse of a small dense square matrix by Gaussian elimination without pivoting, with the
// capacity (rows and columns of every matrix) fixed at compile time: 15 for sarvelo, 5 for
// ulvesta.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace calculators {

// A square table of doubles indexed from 1, stored row by row.
template <std::int32_t CAPACITY>
struct DenseMatrix {
    static constexpr std::int32_t capacity = CAPACITY;
    std::array<double, std::size_t(CAPACITY) * std::size_t(CAPACITY)> value{};

    double& operator()(std::int32_t r, std::int32_t c) { return value[offset(r, c)]; }
    double operator()(std::int32_t r, std::int32_t c) const { return value[offset(r, c)]; }

    // Elements (r,1) to (r,count).
    std::span<const double> row(std::int32_t r, std::int32_t count) const {
        return {value.data() + offset(r, 1), std::size_t(count)};
    }

private:
    static constexpr std::size_t offset(std::int32_t r, std::int32_t c) {
        return std::size_t(r - 1) * std::size_t(CAPACITY) + std::size_t(c - 1);
    }
};

namespace ldu_detail {
// The elimination skips exactly-zero elements; a NaN counts as zero there.
inline bool is_nonzero(double x) { return x < 0.0 || x > 0.0; }
}  // namespace ldu_detail

// On return B(c,j) holds element j of the solution x of A x = e_c, for c, j = 1..n: B is the
// transpose of A's inverse, the inverse itself for a symmetric A. Only the leading n x n blocks
// are read (A) and written (B); 1 <= n <= CAPACITY. A and B are distinct. A zero pivot divides by
// zero and leaves infinities or NaNs in B, with no message.
template <std::int32_t CAPACITY>
void invert_dense_ldu(const DenseMatrix<CAPACITY>& a, std::int32_t n, DenseMatrix<CAPACITY>& b) {
    using ldu_detail::is_nonzero;
    DenseMatrix<CAPACITY> w;
    std::array<double, CAPACITY + 1> v{};
    std::array<double, CAPACITY + 1> x{};

    for (std::int32_t r = 1; r <= n; ++r) {
        for (std::int32_t c = 1; c <= n; ++c) w(r, c) = a(r, c);
    }

    // Forward elimination: the multiplier takes the place of the element it eliminates.
    for (std::int32_t k = 1; k <= n - 1; ++k) {
        for (std::int32_t i = k + 1; i <= n; ++i) {
            if (is_nonzero(w(i, k))) {
                const double f = w(i, k) / w(k, k);
                for (std::int32_t j = k; j <= n; ++j) w(i, j) = w(i, j) - f * w(k, j);
                w(i, k) = f;
            } else {
                w(i, k) = 0.0;
            }
        }
    }

    // Upper factor scaled by the pivot of its column, so that A = L U1 D.
    for (std::int32_t k = n; k >= 2; --k) {
        for (std::int32_t i = k - 1; i >= 1; --i) {
            if (is_nonzero(w(i, k))) w(i, k) = w(i, k) / w(k, k);
        }
    }

    // Solve for each unit vector: L y = e_c, U1 z = y (column by column), then x = z / D.
    for (std::int32_t c = 1; c <= n; ++c) {
        for (std::int32_t r = 1; r <= n; ++r) v[r] = 0.0;
        v[c] = 1.0;
        for (std::int32_t i = 1; i <= n - 1; ++i) {
            for (std::int32_t j = i + 1; j <= n; ++j) v[j] = v[j] - w(j, i) * v[i];
        }
        for (std::int32_t i = n; i >= 1; --i) {
            for (std::int32_t j = i - 1; j >= 1; --j) v[j] = v[j] - w(j, i) * v[i];
        }
        for (std::int32_t j = 1; j <= n; ++j) {
            x[j] = v[j] / w(j, j);
            b(c, j) = x[j];
        }
    }
}

}  // namespace calculators
