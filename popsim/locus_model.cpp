#include "popsim/locus_model.h"

#include <array>
#include <utility>

namespace popsim {

void index_sort_ascending(int n, std::span<const float> x, std::span<std::int32_t> idx) {
    constexpr int STACK_DEPTH = 31;
    constexpr int SMALL_PART = 9;  // parts of at most this many entries wait for the insertion pass

    // One-based views of the two vectors.
    const auto id = [&](int k) -> std::int32_t& { return idx[std::size_t(k - 1)]; };
    const auto value = [&](std::int32_t k) { return x[std::size_t(k - 1)]; };

    for (int k = 1; k <= n; ++k) id(k) = k;

    if (n >= 10) {
        std::array<int, STACK_DEPTH> left_ends{};
        std::array<int, STACK_DEPTH> right_ends{};
        int depth = 0;
        int l = 1;
        int r = n;
        for (;;) {
            // Median of three: idx(l), idx(m), idx(r) ordered, the pivot the middle one.
            int i = l;
            int j = r;
            const int m = (l + r) / 2;
            std::int32_t v = id(m);
            float pivot = value(v);
            if (value(id(l)) > pivot) {
                id(m) = id(l);
                id(l) = v;
                v = id(m);
                pivot = value(v);
            }
            if (pivot > value(id(r))) {
                if (value(id(l)) > value(id(r))) {
                    id(m) = id(l);
                    id(l) = id(r);
                } else {
                    id(m) = id(r);
                }
                id(r) = v;
                v = id(m);
                pivot = value(v);
            }
            // Partition: the scans stop on values equal to the pivot.
            for (;;) {
                ++i;
                while (value(id(i)) < pivot) ++i;
                --j;
                while (value(id(j)) > pivot) --j;
                if (i >= j) break;
                std::swap(id(i), id(j));
            }
            const int left = i - l;
            const int right = r - j;
            if (left > SMALL_PART && right >= left) {
                left_ends[std::size_t(depth)] = j + 1;
                right_ends[std::size_t(depth)] = r;
                ++depth;
                r = i - 1;
            } else if (right > SMALL_PART && left > right) {
                left_ends[std::size_t(depth)] = l;
                right_ends[std::size_t(depth)] = i - 1;
                ++depth;
                l = j + 1;
            } else if (right > SMALL_PART) {
                l = j + 1;
            } else if (left > SMALL_PART) {
                r = i - 1;
            } else if (depth > 0) {
                --depth;
                l = left_ends[std::size_t(depth)];
                r = right_ends[std::size_t(depth)];
            } else {
                break;
            }
        }
    }

    // Straight insertion over the whole vector: an entry moves until it meets a value that is
    // not greater (a NaN is passed over, since NaN <= key is false).
    for (int k = 2; k <= n; ++k) {
        if (value(id(k - 1)) > value(id(k))) {
            const std::int32_t v = id(k);
            const float key = value(v);
            int p = k - 1;
            do {
                id(p + 1) = id(p);
                --p;
            } while (!(p == 0 || value(id(p)) <= key));
            id(p + 1) = v;
        }
    }
}

}  // namespace popsim
