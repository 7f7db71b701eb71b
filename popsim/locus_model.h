// Locus model of the population simulations: one trait of LOCUS_COUNT unlinked biallelic loci
// with additive and dominance effects. Genotype codes live in static GenotypeArray instances;
// the routines below sample, breed and summarise them, drawing from the program's one
// mixed_lcg_uniform state in a fixed order (the order is part of each program's behaviour).
//
// What a program does besides storing codes while it fills a slot (summing genotypic values,
// drawing phenotypes, reporting an invalid parental key) is handed to the routines as a "work"
// object with four members:
//   start_individual(i)                  before the first locus of individual i
//   add_locus(locus, code)               after each locus that received a code
//   finish_individual(i, state)          after the last locus (may draw)
//   invalid_key(key, first, second)      a parental key outside the nine valid ones
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/checked_math.h"
#include "common/free_format_writer.h"
#include "common/generators.h"
#include "common/run_endings.h"
#include "common/text_file.h"

namespace popsim {

inline constexpr int LOCUS_COUNT = 100;
inline constexpr int POPULATION_SIZE = 10000;

// Genotype at one locus: 1 homozygote of the reference allele (value a), 2 heterozygote (d),
// 3 the other homozygote (-a). NO_CODE marks a locus that an invalid parental key left without
// a genotype: it has no value and is not counted.
enum LocusGenotypeCode : int {
    NO_CODE = 0,
    REFERENCE_HOMOZYGOTE = 1,
    HETEROZYGOTE = 2,
    OTHER_HOMOZYGOTE = 3,
};

// Rounds a double-precision result to the precision of the place that holds it.
template <typename Real>
constexpr Real hold(double value) {
    return static_cast<Real>(value);
}

// Codes by slot (1..Slots), individual (1..Rows) and locus (1..LOCUS_COUNT), one row of loci
// after the other.
template <typename Code, int Slots, int Rows>
struct GenotypeArray {
    using CodeType = Code;
    static constexpr int SLOTS = Slots;
    static constexpr int ROWS = Rows;

    std::array<Code, std::size_t(Slots) * Rows * LOCUS_COUNT> codes{};

    Code* row(int slot, int individual) {
        return codes.data() + (std::size_t(slot - 1) * Rows + std::size_t(individual - 1)) * LOCUS_COUNT;
    }
    const Code* row(int slot, int individual) const {
        return codes.data() + (std::size_t(slot - 1) * Rows + std::size_t(individual - 1)) * LOCUS_COUNT;
    }
    Code& at(int slot, int individual, int locus) { return row(slot, individual)[locus - 1]; }
    Code at(int slot, int individual, int locus) const { return row(slot, individual)[locus - 1]; }

    // Copies all loci of one individual.
    void copy_row(int to_slot, int to_individual, int from_slot, int from_individual) {
        const Code* from = row(from_slot, from_individual);
        std::copy(from, from + LOCUS_COUNT, row(to_slot, to_individual));
    }
    // Copies rows 1..n of one slot into another.
    void copy_slot(int to_slot, int from_slot, int n) {
        const Code* from = row(from_slot, 1);
        std::copy(from, from + std::size_t(n) * LOCUS_COUNT, row(to_slot, 1));
    }
};

// The genotypic values (a, d, -a) indexed by LocusGenotypeCode; the entry of NO_CODE is 0.
template <typename Real>
struct GenotypicValueTable {
    std::array<Real, 4> entries{};
    Real operator[](int code) const { return entries[std::size_t(code)]; }
};

// The single-precision genotypic value of each individual of the slot last sampled or bred.
template <int Rows>
using IndividualValues = std::array<float, std::size_t(Rows)>;

template <typename Real>
struct LocusEffects {
    Real a = 0;
    Real d = 0;
    GenotypicValueTable<Real> table() const { return {{Real(0), a, d, hold<Real>(-double(a))}}; }
};

// Whether a = alpha - (g - f) d, or a = alpha where the program drops the term (it vanishes at
// f = 0.5).
enum class DominanceCorrection { applied, omitted };

// Effects a and d that give, at frequency f of the reference allele, the additive and dominance
// variances va_total and vd_total summed over the loci. Every intermediate is held in Real.
template <typename Real>
LocusEffects<Real> effects_from_variances(Real f, Real va_total, Real vd_total, int locus_count,
                                          DominanceCorrection correction = DominanceCorrection::applied) {
    const Real g = hold<Real>(1.0 - f);
    const Real va = hold<Real>(double(va_total) / locus_count);
    const Real vd = hold<Real>(double(vd_total) / locus_count);
    const Real d = hold<Real>(common::math_sqrt(vd) / (2.0 * f * g));
    const Real alpha = hold<Real>(common::math_sqrt(double(va) / (2.0 * f * g)));
    const Real a = correction == DominanceCorrection::applied
                       ? hold<Real>(double(alpha) - (double(g) - f) * d)
                       : alpha;
    return {a, d};
}

template <typename Real>
struct LocusVariances {
    Real additive = 0;
    Real dominance = 0;
};

// Per-locus additive and dominance variances of the effects a, d at frequency f2 of the reference
// allele. Only the two variances are held in Real; g2 = 1 - f2 stays an intermediate.
template <typename Real>
LocusVariances<Real> variances_at_frequency(Real f2, Real a, Real d) {
    const double g2 = 1.0 - f2;
    const double substitution = double(a) + (g2 - f2) * d;
    const double dominance_term = 2.0 * f2 * g2 * d;
    return {hold<Real>(2.0 * f2 * g2 * (substitution * substitution)),
            hold<Real>(dominance_term * dominance_term)};
}

// Truncation toward zero of a value that may not fit a 4-byte integer: one that does not (or a
// NaN) gives the integer indefinite -2147483648, as the processor's conversion does; written
// in a narrow field it shows as asterisks.
inline std::int32_t truncate_to_int32(double value) {
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<std::int32_t>(value);
    return INT32_MIN;
}

// A row number 1..n drawn uniformly: trunc(n x u) + 1 (the product exact in double precision).
inline int draw_row(int n, std::uint32_t& state) {
    return int(double(n) * common::mixed_lcg_uniform(state)) + 1;
}

inline int parental_key(int first, int second) { return 10 * first + second; }

// Mendelian transmission at one locus: the offspring code for a parental key, drawing only for
// the segregating keys. A key outside the nine valid ones gives NO_CODE without a draw.
inline LocusGenotypeCode offspring_genotype(int key, std::uint32_t& state) {
    switch (key) {
        case 11: return REFERENCE_HOMOZYGOTE;
        case 13:
        case 31: return HETEROZYGOTE;
        case 33: return OTHER_HOMOZYGOTE;
        case 12:
        case 21: return common::mixed_lcg_uniform(state) < 0.5f ? REFERENCE_HOMOZYGOTE : HETEROZYGOTE;
        case 23:
        case 32: return common::mixed_lcg_uniform(state) < 0.5f ? HETEROZYGOTE : OTHER_HOMOZYGOTE;
        case 22: {
            const float u = common::mixed_lcg_uniform(state);
            if (u < 0.25f) return REFERENCE_HOMOZYGOTE;
            return u < 0.75f ? HETEROZYGOTE : OTHER_HOMOZYGOTE;
        }
        default: return NO_CODE;
    }
}

// The console diagnostic of an invalid parental key: one free-format record (the text, the key
// and the two parental codes in their stored width), then the pause.
template <typename Code>
void report_invalid_key(std::string_view text, int key, Code first, Code second) {
    common::write_free(common::standard_output(), {text, std::int32_t(key), first, second});
    common::pause_for_enter();
}

// ---- What the filling routines do besides storing codes ----

// Codes only (vescalo, jalvina).
struct CodesOnly {
    void start_individual(int) {}
    void add_locus(int, int) {}
    void finish_individual(int, std::uint32_t&) {}
    template <typename Code>
    void invalid_key(int, Code, Code) {}
};

// Sign of a locus in the genotypic value: every locus +1, or -1 at the odd loci and +1 at the
// even ones (quemaro).
enum class LocusSign { plus, alternating };

// Sums each individual's genotypic value into IndividualValues, in single precision after every
// locus (kumbrel with LocusSign::plus).
template <typename Real, LocusSign sign = LocusSign::plus>
struct IndividualValueSums {
    const GenotypicValueTable<Real>& table;
    std::span<float> values;  // IndividualValues, individual i at values[i - 1]
    float current = 0.0f;

    void start_individual(int) { current = 0.0f; }
    void add_locus(int locus, int code) {
        double entry = table[code];
        if constexpr (sign == LocusSign::alternating) {
            if (locus % 2 == 1) entry = -entry;
        }
        current = common::to_single(double(current) + entry);
    }
    void finish_individual(int individual, std::uint32_t&) { values[std::size_t(individual - 1)] = current; }
    template <typename Code>
    void invalid_key(int, Code, Code) {}
};

// Signed values as above, then one phenotype per individual, z x sigma_e + value with one normal
// deviate drawn after its loci, and the console diagnostic "esto falla" for an invalid key
// (quemaro).
template <typename Real>
struct SignedValuesAndPhenotypes : IndividualValueSums<Real, LocusSign::alternating> {
    std::span<float> phenotypes;  // PhenotypeValues, individual i at phenotypes[i - 1]
    double sigma_e = 0.0;

    SignedValuesAndPhenotypes(const GenotypicValueTable<Real>& value_table, std::span<float> individual_values,
                              std::span<float> phenotype_values, double environmental_sd)
        : IndividualValueSums<Real, LocusSign::alternating>{value_table, individual_values},
          phenotypes(phenotype_values), sigma_e(environmental_sd) {}

    void finish_individual(int individual, std::uint32_t& state) {
        IndividualValueSums<Real, LocusSign::alternating>::finish_individual(individual, state);
        const float z = common::mixed_lcg_normal(state);
        phenotypes[std::size_t(individual - 1)] = common::to_single(double(z) * sigma_e + this->current);
    }
    template <typename Code>
    void invalid_key(int key, Code first, Code second) {
        report_invalid_key("esto falla", key, first, second);
    }
};

// ---- Sampling and breeding ----

// Hardy-Weinberg codes for rows 1..n of a slot at frequency f of the reference allele: one draw
// per individual and locus, individual by individual. The thresholds are held in the precision
// of f.
template <typename Real, typename Array, typename Work>
void sample_line_genotypes(Array& genotypes, int slot, Real f, int n, std::uint32_t& state, Work& work) {
    const Real t1 = hold<Real>(double(f) * f);
    const Real t2 = hold<Real>(double(t1) + (1.0 - f) * (2.0 * f));
    for (int i = 1; i <= n; ++i) {
        typename Array::CodeType* codes = genotypes.row(slot, i);
        work.start_individual(i);
        for (int l = 1; l <= LOCUS_COUNT; ++l) {
            const float u = common::mixed_lcg_uniform(state);
            const LocusGenotypeCode code =
                u < t1 ? REFERENCE_HOMOZYGOTE : (u < t2 ? HETEROZYGOTE : OTHER_HOMOZYGOTE);
            codes[l - 1] = static_cast<typename Array::CodeType>(code);
            work.add_locus(l, code);
        }
        work.finish_individual(i, state);
    }
}

// One offspring from two parent rows: locus by locus, the first parent giving the tens digit of
// the key.
template <typename Code, typename Work>
void transmit_loci(const Code* first, const Code* second, Code* offspring, std::uint32_t& state, Work& work) {
    for (int l = 1; l <= LOCUS_COUNT; ++l) {
        const int key = parental_key(first[l - 1], second[l - 1]);
        const LocusGenotypeCode code = offspring_genotype(key, state);
        offspring[l - 1] = static_cast<Code>(code);
        if (code == NO_CODE) {
            work.invalid_key(key, first[l - 1], second[l - 1]);
            continue;
        }
        work.add_locus(l, code);
    }
}

// Random mating: rows 1..n of the target slot receive offspring of two parents drawn with
// replacement from rows 1..parent_count of the parent slot (draws: s, t, then the loci).
template <typename Array, typename Work>
void breed_line(Array& genotypes, int parent_slot, int target_slot, int parent_count, int n,
                std::uint32_t& state, Work& work) {
    for (int j = 1; j <= n; ++j) {
        const int s = draw_row(parent_count, state);
        const int t = draw_row(parent_count, state);
        work.start_individual(j);
        transmit_loci(genotypes.row(parent_slot, s), genotypes.row(parent_slot, t),
                      genotypes.row(target_slot, j), state, work);
        work.finish_individual(j, state);
    }
}

// jalvina's crossing: rows 1..n/2 of a slot act as sex 1 and rows n/2+1..n as sex 2; each of the n
// offspring (into offspring_slot) has a first parent of first_sex from first_slot and a second
// parent of second_sex from second_slot, each drawn as trunc(n u / 2) + 1, plus n/2 for sex 2.
template <typename Array, typename Work>
void cross_lines(Array& genotypes, int first_sex, int first_slot, int second_sex, int second_slot,
                 int offspring_slot, int n, std::uint32_t& state, Work& work) {
    const auto draw_parent = [&](int sex) {
        const int parent = int(double(n) * common::mixed_lcg_uniform(state) / 2.0) + 1;
        return sex == 2 ? parent + n / 2 : parent;
    };
    for (int i = 1; i <= n; ++i) {
        const int first = draw_parent(first_sex);
        const int second = draw_parent(second_sex);
        work.start_individual(i);
        transmit_loci(genotypes.row(first_slot, first), genotypes.row(second_slot, second),
                      genotypes.row(offspring_slot, i), state, work);
        work.finish_individual(i, state);
    }
}

// kumbrel's mating of lineages: offspring i (into offspring_slot) of individual i of first_slot
// and individual i of second_slot; no parent draws.
template <typename Array, typename Work>
void mate_line_pairs(Array& genotypes, int first_slot, int second_slot, int offspring_slot, int n,
                     std::uint32_t& state, Work& work) {
    for (int i = 1; i <= n; ++i) {
        work.start_individual(i);
        transmit_loci(genotypes.row(first_slot, i), genotypes.row(second_slot, i),
                      genotypes.row(offspring_slot, i), state, work);
        work.finish_individual(i, state);
    }
}

// ---- Summaries ----

struct PopulationStatistics {
    double mean = 0.0;
    double variance = 0.0;        // divisor n
    double heterozygosity = 0.0;  // share of heterozygous loci
};

// Mean and variance (divisor n) from the sum s and the sum of squares ss of n values, and the
// share of heterozygous loci count / loci.
inline PopulationStatistics finish_statistics(double s, double ss, std::int32_t n, double count,
                                              std::int32_t loci) {
    return {s / n, (ss - s * s / n) / n, count / loci};
}

// Mean and variance of the values value_of(i, codes of i) of rows 1..n of a slot, and its
// heterozygosity.
template <typename Array, typename ValueOf>
PopulationStatistics summarise_slot(const Array& genotypes, int slot, int n, ValueOf value_of) {
    double s = 0.0;
    double ss = 0.0;
    std::int32_t count = 0;
    for (int i = 1; i <= n; ++i) {
        const auto* codes = genotypes.row(slot, i);
        for (int l = 0; l < LOCUS_COUNT; ++l) count += codes[l] == HETEROZYGOTE;
        const double v = value_of(i, codes);
        s += v;
        ss += v * v;
    }
    return finish_statistics(s, ss, n, count, n * LOCUS_COUNT);
}

// Mean and variance of IndividualValues(1..n), heterozygosity of rows 1..n of the slot.
template <typename Array>
PopulationStatistics population_statistics(const Array& genotypes, int slot, int n,
                                           std::span<const float> values) {
    return summarise_slot(genotypes, slot, n, [&](int i, const auto*) { return double(values[std::size_t(i - 1)]); });
}

// jalvina's form: each individual's value recomputed from its codes, summed in double precision.
template <typename Array>
PopulationStatistics population_statistics_from_codes(const Array& genotypes, int slot, int n,
                                                      const GenotypicValueTable<double>& table) {
    return summarise_slot(genotypes, slot, n, [&](int, const auto* codes) {
        double y = 0.0;
        for (int l = 0; l < LOCUS_COUNT; ++l) y += table[codes[l]];
        return y;
    });
}

// Ranks x(1..n) ascending: idx receives a permutation of 1..n with x(idx(1)) <= ... <= x(idx(n)),
// equal values in the order this quicksort (median of three, parts below 10 entries left to one
// insertion pass) gives them. x[k - 1] holds x(k), idx[k - 1] holds idx(k).
void index_sort_ascending(int n, std::span<const float> x, std::span<std::int32_t> idx);

}  // namespace popsim
