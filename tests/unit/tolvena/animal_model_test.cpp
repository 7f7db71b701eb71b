#include "evaluation/tolvena/animal_model.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using tolvena::AnimalVector;
using tolvena::EXPERIMENT_ANIMAL_CAPACITY;
using tolvena::PedigreeTable;

// Rows 1..n from (sire, dam) pairs; row i holds animal i.
PedigreeTable pedigree_of(const std::vector<std::pair<int, int>>& parents) {
    PedigreeTable table;
    for (std::size_t k = 0; k < parents.size(); ++k) {
        const auto i = static_cast<std::int32_t>(k + 1);
        table.animal[i] = i;
        table.sire[i] = parents[k].first;
        table.dam[i] = parents[k].second;
    }
    return table;
}

struct DiagonalCase {
    const char* name;
    std::vector<std::pair<int, int>> parents;
    std::vector<double> diagonal;  // A(i,i) by the tabular method
};

TEST(RelationshipDiagonal, GivesOnePlusInbreedingOfEveryAnimal) {
    const std::vector<DiagonalCase> cases = {
        {"base animals", {{0, 0}, {0, 0}, {0, 0}}, {1.0, 1.0, 1.0}},
        {"offspring of unrelated parents", {{0, 0}, {0, 0}, {1, 2}, {1, 2}}, {1, 1, 1, 1}},
        {"parent-offspring mating", {{0, 0}, {0, 0}, {1, 2}, {1, 3}}, {1, 1, 1, 1.25}},
        {"full-sib mating", {{0, 0}, {0, 0}, {1, 2}, {1, 2}, {3, 4}}, {1, 1, 1, 1, 1.25}},
        // a(3,4) = 0.75, so animal 5 has F = 0.375.
        {"two generations of close mating",
         {{0, 0}, {0, 0}, {1, 2}, {1, 3}, {4, 3}},
         {1, 1, 1, 1.25, 1.375}},
        // Both parents are inbred full sibs: F = (1 + 2 x 0.25 + 0) / 4 = 0.375 two
        // generations after the first full-sib mating.
        {"repeated full-sib mating",
         {{0, 0}, {0, 0}, {1, 2}, {1, 2}, {3, 4}, {3, 4}, {5, 6}},
         {1, 1, 1, 1, 1.25, 1.25, 1.375}},
    };
    for (const DiagonalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PedigreeTable pedigree = pedigree_of(c.parents);
        AnimalVector<double> L;
        AnimalVector<double> D;
        L.fill(7.0);  // stale values of an earlier call must not matter
        D.fill(7.0);
        const auto n = static_cast<std::int32_t>(c.parents.size());
        tolvena::relationship_diagonal(pedigree, n, L, D);
        for (std::int32_t i = 1; i <= n; ++i) {
            EXPECT_NEAR(D[i], c.diagonal[i - 1], 1e-12) << "animal " << i;
        }
        for (std::int32_t i = n + 1; i <= EXPERIMENT_ANIMAL_CAPACITY; ++i) ASSERT_EQ(D[i], 0.0);
    }
}

TEST(RelationshipDiagonal, NoInbreedingIsExactlyOne) {
    // The program prints F = D - 1 for the first generations; it must be exactly zero there.
    const PedigreeTable pedigree = pedigree_of({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 2}, {3, 4},
                                                {1, 4}, {3, 2}});
    AnimalVector<double> L;
    AnimalVector<double> D;
    tolvena::relationship_diagonal(pedigree, 8, L, D);
    for (std::int32_t i = 1; i <= 8; ++i) EXPECT_EQ(D[i], 1.0) << "animal " << i;
}

TEST(RelationshipDiagonal, UsesOnlyTheFirstNRows) {
    const PedigreeTable pedigree = pedigree_of({{0, 0}, {0, 0}, {1, 2}, {1, 3}, {4, 3}});
    AnimalVector<double> L;
    AnimalVector<double> D;
    tolvena::relationship_diagonal(pedigree, 3, L, D);
    EXPECT_EQ(D[3], 1.0);
    EXPECT_EQ(D[4], 0.0);
    EXPECT_EQ(D[5], 0.0);
}

AnimalVector<float> records_of(const std::vector<std::pair<int, float>>& records) {
    AnimalVector<float> vector{};
    for (const auto& [animal, value] : records) vector[animal] = value;
    return vector;
}

TEST(SolveAnimalModel, NoRecordGivesZeroBreedingValues) {
    const PedigreeTable pedigree = pedigree_of({{0, 0}, {0, 0}, {1, 2}, {1, 2}});
    // 0.001 itself, zero and negative values are not records.
    const AnimalVector<float> records = records_of({{1, 0.001f}, {2, 0.0f}, {3, -40.0f}});
    AnimalVector<float> breeding_values;
    breeding_values.fill(5.0f);
    tolvena::solve_animal_model(pedigree, 0.3f, records, 4, breeding_values);
    for (std::int32_t i = 0; i <= EXPERIMENT_ANIMAL_CAPACITY; ++i) {
        ASSERT_EQ(breeding_values[i], 0.0f) << "entry " << i;
    }
}

// Sire 1 and dam 2 (no record) with full sibs 3 and 4; records 12, 12 and 6 on animals 1, 3, 4;
// h2 = 0.5, so alpha = 1 and the shared coefficient of 1 and 2 is alpha / 2 from each offspring.
// The mixed-model equations solved by hand give mean 10 and breeding values 2/3, -2/3, 2/3, -4/3.
TEST(SolveAnimalModel, ConvergesToTheHandSolution) {
    const PedigreeTable pedigree = pedigree_of({{0, 0}, {0, 0}, {1, 2}, {1, 2}});
    // The record of animal 5 lies beyond n and must not count.
    const AnimalVector<float> records = records_of({{1, 12.0f}, {3, 12.0f}, {4, 6.0f}, {5, 50.0f}});
    AnimalVector<float> breeding_values;
    breeding_values.fill(5.0f);
    tolvena::solve_animal_model(pedigree, 0.5f, records, 4, breeding_values);
    const double expected[] = {2.0 / 3.0, -2.0 / 3.0, 2.0 / 3.0, -4.0 / 3.0};
    for (std::int32_t i = 1; i <= 4; ++i) {
        EXPECT_NEAR(breeding_values[i], expected[i - 1], 1e-4) << "animal " << i;
    }
    EXPECT_EQ(breeding_values[0], 0.0f);
    for (std::int32_t i = 5; i <= EXPERIMENT_ANIMAL_CAPACITY; ++i) {
        ASSERT_EQ(breeding_values[i], 0.0f) << "entry " << i;
    }
}

// A second call starts from a clean store: the same evaluation gives the same values after an
// evaluation of a different pedigree.
TEST(SolveAnimalModel, EveryCallStartsFromEmptyEquations) {
    const PedigreeTable small = pedigree_of({{0, 0}, {0, 0}, {1, 2}, {1, 2}});
    const AnimalVector<float> records = records_of({{1, 12.0f}, {3, 12.0f}, {4, 6.0f}});
    AnimalVector<float> first;
    tolvena::solve_animal_model(small, 0.5f, records, 4, first);

    const PedigreeTable other = pedigree_of({{0, 0}, {0, 0}, {0, 0}, {1, 2}, {1, 3}, {4, 5}});
    const AnimalVector<float> other_records = records_of({{2, 90.0f}, {5, 110.0f}, {6, 70.0f}});
    AnimalVector<float> scratch;
    tolvena::solve_animal_model(other, 0.25f, other_records, 6, scratch);

    AnimalVector<float> again;
    tolvena::solve_animal_model(small, 0.5f, records, 4, again);
    for (std::int32_t i = 1; i <= 4; ++i) EXPECT_EQ(again[i], first[i]) << "animal " << i;
}

}  // namespace
