/*
 * Computes relationship-matrix diagonals and breeding values from a pedigree table; the two
 * calculations share no state. The first accumulates squared factor elements in double precision,
 * keeping a single column in memory. The second clears a file-level equation store, adds record
 * terms, then pedigree terms, and iterates on the result. Both rely on parents or equations being
 * indexed from 1, with 0 meaning an unknown parent.
 */
#include "evaluation/tolvena/animal_model.h"

#include "common/checked_math.h"
#include "evaluation/sparse_store.h"

namespace tolvena {

using common::to_single;

void relationship_diagonal(const PedigreeTable& pedigree, std::int32_t n, AnimalVector<double>& L,
                           AnimalVector<double>& D) {
    L.fill(0.0);
    D.fill(0.0);
    const std::int32_t* const sire = pedigree.sire.data();
    const std::int32_t* const dam = pedigree.dam.data();
    double* const l = L.data();
    double* const d = D.data();
    for (std::int32_t j = 1; j <= n; ++j) {
        if (sire[j] == 0) {
            l[j] = 1.0;
            d[j] = d[j] + 1.0;
        } else {
            // D of both parents is already final here, because their rows end at columns below j.
            // With unrelated base parents, 1 - (1 + 1) * 0.25 = 0.5; adding the 0.25 + 0.25 left
            // by the parents' columns gives D = 1.
            l[j] = common::math_sqrt(1.0 - (d[sire[j]] + d[dam[j]]) * 0.25);
            d[j] = l[j] * l[j] + d[j];
        }
        // Column j below its diagonal: only descendants of j get a nonzero entry, each from the
        // entries of its parents in this column, which come before it.
        for (std::int32_t i = j + 1; i <= n; ++i) {
            double li = 0.0;
            // L is reused for every column, so entries below j are leftovers from earlier columns;
            // this test keeps them out, and also excludes an unknown parent 0.
            if (sire[i] >= j) li = l[sire[i]] * 0.5;
            if (dam[i] >= j) li = l[dam[i]] * 0.5 + li;
            l[i] = li;
            d[i] = li * li + d[i];
        }
    }
}

namespace {

// An animal creates at most 2 entries through its record and 6 through its parents, so 4999
// animals need under 40000.
inline constexpr std::int32_t SPARSE_CAPACITY = 50000;
inline constexpr int GAUSS_SEIDEL_ROUNDS = 50;
inline constexpr float RECORD_THRESHOLD = 0.001f;
inline constexpr float NO_RECORD_THRESHOLD = 0.01f;

// The mixed-model equations: equation 1 is the overall mean, equation i + 1 animal i.
struct EquationStore {
    AnimalVector<float> diagonal{};
    AnimalVector<float> right_hand_side{};
    AnimalVector<float> solution{};
    evaluation::SparseRowMatrix<EXPERIMENT_ANIMAL_CAPACITY, SPARSE_CAPACITY> coefficients{};
};

// One shared workspace, so calls must not overlap; each call clears it first.
EquationStore equations;

void add_to(float& target, double value) { target = to_single(target + value); }

}  // namespace

void solve_animal_model(const PedigreeTable& pedigree, float h2, const AnimalVector<float>& records,
                        std::int32_t n, AnimalVector<float>& breeding_values) {
    EquationStore& eq = equations;
    breeding_values.fill(0.0f);
    eq.diagonal.fill(0.0f);
    eq.right_hand_side.fill(0.0f);
    eq.solution.fill(0.0f);
    evaluation::clear_whole_store(eq.coefficients);

    for (std::int32_t i = 1; i <= n; ++i) {
        if (records[i] > RECORD_THRESHOLD) {
            add_to(eq.diagonal[1], 1.0);
            evaluation::sparse_add(eq.coefficients, 1, i + 1, 1.0f);
            evaluation::sparse_add(eq.coefficients, i + 1, 1, 1.0f);
            add_to(eq.diagonal[i + 1], 1.0);
            add_to(eq.right_hand_side[1], records[i]);
            add_to(eq.right_hand_side[i + 1], records[i]);
        }
    }
    // The mean's diagonal is the record count so far, 0 or at least 1. Going on with 0 would
    // divide by zero in equation 1.
    if (eq.diagonal[1] < NO_RECORD_THRESHOLD) return;

    // For example, h2 = 0.25 gives alpha = 3.
    const float alpha = to_single((1.0 - h2) / h2);
    const float half_alpha = to_single(alpha / 2.0);
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::int32_t e = pedigree.animal[i] + 1;
        if (pedigree.sire[i] == 0) {
            add_to(eq.diagonal[e], alpha);
            continue;
        }
        const std::int32_t es = pedigree.sire[i] + 1;
        const std::int32_t ed = pedigree.dam[i] + 1;
        add_to(eq.diagonal[e], 2.0 * alpha);
        // Both triangles are stored because the solver reads whole rows.
        evaluation::sparse_add(eq.coefficients, e, es, -alpha);
        evaluation::sparse_add(eq.coefficients, es, e, -alpha);
        evaluation::sparse_add(eq.coefficients, e, ed, -alpha);
        evaluation::sparse_add(eq.coefficients, ed, e, -alpha);
        evaluation::sparse_add(eq.coefficients, es, ed, half_alpha);
        evaluation::sparse_add(eq.coefficients, ed, es, half_alpha);
        add_to(eq.diagonal[es], half_alpha);
        add_to(eq.diagonal[ed], half_alpha);
    }

    // Gauss-Seidel in place from zero, a fixed number of rounds, every intermediate result (each
    // product as well as each difference) rounded to single precision.
    const auto& store = eq.coefficients;
    for (int round = 0; round < GAUSS_SEIDEL_ROUNDS; ++round) {
        for (std::int32_t k = 1; k <= n + 1; ++k) {
            float s = eq.right_hand_side[k];
            // Columns below k already hold this round's solutions, later ones the previous
            // round's.
            for (std::int32_t entry = store.first[k]; entry > 0; entry = store.next[entry]) {
                const float term =
                    to_single(double(eq.solution[store.column[entry]]) * store.value[entry]);
                s = to_single(double(s) - term);
            }
            eq.solution[k] = to_single(double(s) / eq.diagonal[k]);
        }
    }
    // Skips equation 1, the mean.
    for (std::int32_t i = 1; i <= n; ++i) breeding_values[i] = eq.solution[i + 1];
}

}  // namespace tolvena
