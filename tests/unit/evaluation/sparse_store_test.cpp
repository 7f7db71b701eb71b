// The sparse store: chains in ascending column order whatever the order of the additions,
// repeated coefficients merged in single precision, and the stop one entry beyond capacity.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "evaluation/sparse_store.h"

namespace {

using Store = evaluation::SparseRowMatrix<4, 6>;
using Entry = std::pair<std::int32_t, float>;  // column, value

std::vector<Entry> walk(const Store& store, std::int32_t row) {
    std::vector<Entry> entries;
    for (std::int32_t e = store.first[row]; e > 0; e = store.next[e]) {
        entries.emplace_back(store.column[e], store.value[e]);
    }
    return entries;
}

Store store;

TEST(SparseAdd, ChainsColumnsInAscendingOrderWhateverTheOrderOfAdditions) {
    struct Case {
        std::vector<std::int32_t> columns;  // added in this order to one row
        std::vector<std::int32_t> walked;
    };
    const std::vector<Case> cases = {
        {{5, 2, 8, 3}, {2, 3, 5, 8}},  // before the first, between two, after the last
        {{1, 2, 3, 4}, {1, 2, 3, 4}},
        {{4, 3, 2, 1}, {1, 2, 3, 4}},
        {{7}, {7}},
    };
    for (const Case& c : cases) {
        evaluation::clear_whole_store(store);
        for (std::size_t k = 0; k < c.columns.size(); ++k) {
            evaluation::sparse_add(store, 2, c.columns[k], float(k + 1));
        }
        std::vector<std::int32_t> walked;
        for (const Entry& e : walk(store, 2)) walked.push_back(e.first);
        EXPECT_EQ(walked, c.walked);
        ASSERT_EQ(store.count, std::int32_t(c.columns.size()));
        // Entries are numbered in the order they were created and keep their column.
        for (std::size_t k = 0; k < c.columns.size(); ++k) {
            EXPECT_EQ(store.column[k + 1], c.columns[k]);
            EXPECT_EQ(store.value[k + 1], float(k + 1));
        }
        EXPECT_TRUE(walk(store, 1).empty());
        EXPECT_TRUE(walk(store, 3).empty());
    }
}

TEST(SparseAdd, MergesRepeatedCoefficientsInSinglePrecision) {
    evaluation::clear_whole_store(store);
    evaluation::sparse_add(store, 1, 3, 1.0f);
    evaluation::sparse_add(store, 1, 5, -0.5f);
    evaluation::sparse_add(store, 1, 3, 1.0e-8f);  // lost in single precision
    evaluation::sparse_add(store, 1, 5, 0.25f);
    evaluation::sparse_add(store, 4, 3, 2.0f);     // same column, another row: its own entry
    EXPECT_EQ(walk(store, 1), (std::vector<Entry>{{3, 1.0f}, {5, -0.25f}}));
    EXPECT_EQ(walk(store, 4), (std::vector<Entry>{{3, 2.0f}}));
    EXPECT_EQ(store.count, 3);
}

TEST(SparseAdd, ZeroStillCreatesAnEntry) {
    evaluation::clear_whole_store(store);
    evaluation::sparse_add(store, 3, 1, 0.0f);
    EXPECT_EQ(walk(store, 3), (std::vector<Entry>{{1, 0.0f}}));
    EXPECT_EQ(store.count, 1);
}

TEST(ClearSparseRows, EmptiesTheRowsAndReusesEntriesFromOne) {
    evaluation::clear_whole_store(store);
    evaluation::sparse_add(store, 1, 2, 1.0f);
    evaluation::sparse_add(store, 2, 1, 1.0f);
    evaluation::clear_sparse_rows(store, 2);
    EXPECT_EQ(store.count, 0);
    EXPECT_TRUE(walk(store, 1).empty());
    EXPECT_TRUE(walk(store, 2).empty());
    // Stale entry tables do not leak into the new chains.
    evaluation::sparse_add(store, 2, 4, 3.0f);
    EXPECT_EQ(walk(store, 2), (std::vector<Entry>{{4, 3.0f}}));
    EXPECT_TRUE(walk(store, 1).empty());
}

// The capacity edge: the last entry is accepted, adding to an existing coefficient of a full
// store succeeds, and the next new entry writes the message and stops with status 1.
TEST(SparseAddDeathTest, StopsOneEntryBeyondCapacity) {
    evaluation::clear_whole_store(store);
    for (std::int32_t col = 1; col <= Store::SPARSE_CAPACITY; ++col) {
        evaluation::sparse_add(store, 1, col, 1.0f);
    }
    evaluation::sparse_add(store, 1, 3, 1.0f);
    EXPECT_EQ(store.count, Store::SPARSE_CAPACITY);
    EXPECT_EQ(walk(store, 1)[2], (Entry{3, 2.0f}));
    EXPECT_EXIT(
        {
            // The message goes to standard output, which the death test does not see.
            dup2(STDERR_FILENO, STDOUT_FILENO);
            const int no_input = open("/dev/null", O_RDONLY);
            dup2(no_input, STDIN_FILENO);
            evaluation::sparse_add(store, 2, 1, 1.0f);
        },
        testing::ExitedWithCode(1), "MAX NO NULOS EXCEDIDO +6 +7\r?\nFIN");
}

}  // namespace
