// Sparse store of the off-diagonal coefficients of the mixed-model equations: for each row
// (equation) a chain of entries linked in ascending column order, in fixed tables. Entries are
// numbered from 1 in the order they are created and never move; index 0 ends a chain.
// One implementation serves tolvena (5000 rows, 50000 entries) and the evaluation builds
// (55000 rows, 500000 entries).
#pragma once

#include <array>
#include <cstdint>

#include "common/checked_math.h"
#include "evaluation/console_stop.h"

namespace evaluation {

template <std::int32_t ROWS, std::int32_t ENTRIES>
struct SparseRowMatrix {
    static constexpr std::int32_t ROW_CAPACITY = ROWS;
    static constexpr std::int32_t SPARSE_CAPACITY = ENTRIES;

    std::array<std::int32_t, ROWS + 1> first{};     // first entry of each row, 0 = empty row
    std::array<std::int32_t, ENTRIES + 1> column{};  // column of each entry
    std::array<float, ENTRIES + 1> value{};          // coefficient of each entry
    std::array<std::int32_t, ENTRIES + 1> next{};    // next entry of the same row, 0 = last
    std::int32_t count = 0;                          // entries in use
    // Last entry (highest column) of each row, valid while the row is not empty. It lets an
    // addition at or beyond a row's highest column skip the walk: rows filled in ascending
    // column order (the unknown-parent row, the fixed rows while mirroring) stay linear.
    std::array<std::int32_t, ROWS + 1> last{};
};

// Empties rows 1..rows and sets the entry count to 0. Entry tables need no clearing, since an
// entry is always written before it is linked.
template <std::int32_t R, std::int32_t E>
void clear_sparse_rows(SparseRowMatrix<R, E>& store, std::int32_t rows) {
    for (std::int32_t i = 1; i <= rows; ++i) store.first[i] = 0;
    store.count = 0;
}

// Empties every row and zeroes the entry tables as well.
template <std::int32_t R, std::int32_t E>
void clear_whole_store(SparseRowMatrix<R, E>& store) {
    store.first.fill(0);
    store.column.fill(0);
    store.value.fill(0.0f);
    store.next.fill(0);
    store.last.fill(0);
    store.count = 0;
}

// Takes the next free entry; past the capacity, writes the console message and stops the run
// (the count then stays one above the capacity and no table is written past its end).
template <std::int32_t R, std::int32_t E>
std::int32_t take_sparse_entry(SparseRowMatrix<R, E>& store) {
    ++store.count;
    if (store.count > E) {
        stop_with_message({"MAX NO NULOS EXCEDIDO", std::int32_t{E}, store.count});
    }
    return store.count;
}

// Adds value to the coefficient at (row, col), in single precision, creating the entry in its
// place in the row's chain when the row has none for col. 1 <= row <= ROWS and col >= 1.
// Adding to an existing coefficient succeeds even when the store is full.
template <std::int32_t R, std::int32_t E>
void sparse_add(SparseRowMatrix<R, E>& store, std::int32_t row, std::int32_t col, float value) {
    std::int32_t prev = 0;
    std::int32_t cur = store.first[row];
    if (cur > 0) {
        const std::int32_t tail = store.last[row];
        if (store.column[tail] < col) {
            prev = tail;
            cur = 0;
        } else if (store.column[tail] == col) {
            cur = tail;
        }
    }
    while (cur > 0 && store.column[cur] < col) {
        prev = cur;
        cur = store.next[cur];
    }
    if (cur > 0 && store.column[cur] == col) {
        store.value[cur] = common::to_single(double(store.value[cur]) + value);
        return;
    }
    const std::int32_t entry = take_sparse_entry(store);
    store.column[entry] = col;
    store.value[entry] = value;
    store.next[entry] = cur;
    if (prev == 0) {
        store.first[row] = entry;
    } else {
        store.next[prev] = entry;
    }
    if (cur == 0) store.last[row] = entry;
}

}  // namespace evaluation
