// A symmetric matrix kept as its packed lower triangle, and its inversion in place by bordering.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace calculators {

inline constexpr std::int32_t PACKED_ORDER_CAPACITY = 35;
inline constexpr std::int32_t PACKED_VALUE_CAPACITY =
    PACKED_ORDER_CAPACITY * (PACKED_ORDER_CAPACITY + 1) / 2;

// Position (from 1) of element (i,j) in the packed lower triangle, stored row by row:
// (1,1), (2,1), (2,2), (3,1), ... With m the larger and l the smaller index, m(m-1)/2 + l.
constexpr std::int32_t packed_index(std::int32_t i, std::int32_t j) {
    const std::int32_t m = i > j ? i : j;
    const std::int32_t l = i > j ? j : i;
    return m * (m - 1) / 2 + l;
}

// One store reused for matrices of different orders up to PACKED_ORDER_CAPACITY; values beyond
// the current triangle keep whatever an earlier use left. Element (i,j) and (j,i) share a place.
struct PackedSymmetricMatrix {
    std::array<double, PACKED_VALUE_CAPACITY + 1> value{};  // position 0 unused

    double& operator()(std::int32_t i, std::int32_t j) { return value[std::size_t(packed_index(i, j))]; }
    double operator()(std::int32_t i, std::int32_t j) const {
        return value[std::size_t(packed_index(i, j))];
    }

    // Elements (i, first) to (i, first + count - 1) with first + count - 1 <= i: a run of the
    // packed row i, which lies contiguously in the store.
    std::span<const double> row_part(std::int32_t i, std::int32_t first, std::int32_t count) const {
        return {value.data() + packed_index(i, first), std::size_t(count)};
    }
    // Elements (i,1) to (i,i).
    std::span<const double> lower_row(std::int32_t i) const { return row_part(i, 1, i); }
};

// Replaces the matrix of order n held in the store by its inverse, in place, row by row without
// pivoting. work_length is the length of the work vector (n must not exceed it, nor it the
// capacity). A zero leading block divides by zero: infinities and NaNs follow, with no message.
void invert_packed_symmetric(PackedSymmetricMatrix& matrix, std::int32_t work_length,
                             std::int32_t n);

}  // namespace calculators
