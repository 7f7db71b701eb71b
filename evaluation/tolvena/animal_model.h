// Within-experiment animal-model evaluation of tolvena: the diagonal of the numerator
// relationship matrix (1 + F of every animal) and BLUP breeding values from an animal model with
// an overall mean. Both work on the replicate's pedigree, rows 1..n, row i holding animal i.
#pragma once

#include <array>
#include <cstdint>

namespace tolvena {

inline constexpr std::int32_t EXPERIMENT_ANIMAL_CAPACITY = 5000;

// A vector by animal number 1..EXPERIMENT_ANIMAL_CAPACITY; entry 0 is unused and stays 0.
template <typename T>
using AnimalVector = std::array<T, EXPERIMENT_ANIMAL_CAPACITY + 1>;

// The replicate's pedigree: own number, sire and dam of every animal (0 = unknown). Base animals
// have both parents unknown, later animals both known; parents carry lower numbers.
struct PedigreeTable {
    AnimalVector<std::int32_t> animal{};
    AnimalVector<std::int32_t> sire{};
    AnimalVector<std::int32_t> dam{};
};

// Quaas's method, column by column: on return D(i) = A(i,i) = 1 + F(i) for i = 1..n and 0 beyond;
// L holds the last column of the factor of A worked. Whether an animal's parents are known is
// decided by its sire alone.
void relationship_diagonal(const PedigreeTable& pedigree, std::int32_t n, AnimalVector<double>& L,
                           AnimalVector<double>& D);

// Breeding values of animals 1..n (0.0 everywhere else) from the animal model y = mean + a + e
// with heritability h2, the inverse relationship by Henderson's rules without inbreeding, and 50
// Gauss-Seidel rounds in single precision. An entry of records above 0.001 is a record. With no
// record at all every breeding value is 0.0. n + 1 equations must fit the capacity.
void solve_animal_model(const PedigreeTable& pedigree, float h2, const AnimalVector<float>& records,
                        std::int32_t n, AnimalVector<float>& breeding_values);

}  // namespace tolvena
