#include "calculators/packed_inverse.h"

#include <cstdlib>

namespace calculators {

void invert_packed_symmetric(PackedSymmetricMatrix& matrix, std::int32_t work_length,
                             std::int32_t n) {
    if (work_length > PACKED_ORDER_CAPACITY || n > work_length) std::abort();
    std::array<double, PACKED_ORDER_CAPACITY + 1> w{};
    PackedSymmetricMatrix& m = matrix;

    // Before row i, the leading block of order i-1 holds the inverse B of the input's leading
    // block; row i still holds the input values a(i,1..i).
    for (std::int32_t i = 1; i <= n; ++i) {
        // W = B a for the row vector a = a(i,1..i-1); a(i,i) becomes the pivot d.
        for (std::int32_t j = 1; j <= i - 1; ++j) {
            w[j] = 0.0;
            for (std::int32_t l = 1; l <= j; ++l) w[j] = m(i, l) * m(j, l) + w[j];
            for (std::int32_t l = j + 1; l <= i - 1; ++l) w[j] = m(i, l) * m(l, j) + w[j];
            m(i, i) = m(i, i) - w[j] * m(i, j);
        }
        m(i, i) = 1.0 / m(i, i);
        for (std::int32_t j = 1; j <= i - 1; ++j) m(i, j) = -(m(i, i) * w[j]);
        // Border the old inverse: B(j,l) + W(j) W(l) / d.
        for (std::int32_t j = 1; j <= i - 1; ++j) {
            for (std::int32_t l = 1; l <= j; ++l) m(j, l) = m(j, l) - w[j] * m(i, l);
        }
    }
}

}  // namespace calculators
