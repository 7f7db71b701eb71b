// The locus model driven with fixed generator states and hand-derived numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "common/generators.h"
#include "popsim/locus_model.h"

namespace {

using popsim::LOCUS_COUNT;

// The generator's recurrence, written out independently.
std::uint32_t next_state(std::uint32_t s) { return 69069u * s + 1u; }
// Replays the recurrence without producing values, so a test can state how many draws a routine
// must have consumed by comparing end states. Zero draws return the state unchanged.
std::uint32_t advance(std::uint32_t s, long draws) {
    for (long k = 0; k < draws; ++k) s = next_state(s);
    return s;
}
// The top 24 bits fit a float's significand, so neither the conversion nor the division by 2^24
// rounds. The result lies in [0, 1), with 0xFFFFFF / 2^24 as its largest value.
float uniform_of(std::uint32_t s) { return float(s >> 8) / 16777216.0f; }

// The state whose next draw is exactly the fraction top24 x 2^-24.
std::uint32_t state_before_draw(std::uint32_t top24) {
    // An odd number is its own inverse mod 8, so the starting guess has 3 correct bits. Each step
    // doubles them: 3, 6, 12, 24, 48, so four steps cover the 32 bits.
    std::uint32_t inverse = 69069u;  // Newton's iteration for the inverse of 69069 mod 2^32
    for (int k = 0; k < 4; ++k) inverse *= 2u - 69069u * inverse;
    // Solves 69069 s + 1 = top24 x 2^8 for s, so the low byte of the next state is zero. For top24
    // = 0 the subtraction wraps to 0xFFFFFFFF, which unsigned arithmetic defines. The argument
    // must stay below 2^24, or the shift loses its high bits.
    return ((top24 << 8) - 1u) * inverse;
}

// The state advances first and the fraction is taken from the new state. From 0 the new state is
// 1, whose top 24 bits are 0; from 1 it is 69070, and 69070 / 256 truncates to 269.
TEST(MixedLcgUniform, FirstDrawsFromStatesZeroAndOne) {
    std::uint32_t state = 0;
    EXPECT_EQ(common::mixed_lcg_uniform(state), 0.0f);
    EXPECT_EQ(state, 1u);
    state = 1;
    EXPECT_EQ(common::mixed_lcg_uniform(state), 269.0f / 16777216.0f);
    EXPECT_EQ(state, 69070u);
}

// The fractions are 1/4, 3/4, 1/2, one step below 1/2 and the largest possible draw. The threshold
// tests below rely on hitting such values exactly, so this also checks state_before_draw.
TEST(MixedLcgUniform, CraftedStatesGiveTheExactFractions) {
    for (const std::uint32_t top24 : {0x400000u, 0xC00000u, 0x800000u, 0x7FFFFFu, 0xFFFFFFu}) {
        std::uint32_t state = state_before_draw(top24);
        EXPECT_EQ(common::mixed_lcg_uniform(state), float(top24) / 16777216.0f) << top24;
    }
}

TEST(SampleLineGenotypes, FirstIndividualFromStateOneAtHalf) {
    static popsim::GenotypeArray<std::int32_t, 1, 3> genotypes;
    std::uint32_t state = 1;
    popsim::CodesOnly work;
    popsim::sample_line_genotypes<float>(genotypes, 1, 0.5f, 3, state, work);
    // At f = 0.5 the code changes at u = 0.25 and u = 0.75. The first three draws from state 1 are
    // about 0.00002, 0.111 and 0.763, which give codes 1, 1 and 3.
    const std::vector<int> first(genotypes.row(1, 1), genotypes.row(1, 1) + 5);
    EXPECT_EQ(first, (std::vector<int>{1, 1, 3, 1, 3}));
    EXPECT_EQ(state, advance(1, 3L * LOCUS_COUNT));  // one draw per individual and locus
}

TEST(SampleLineGenotypes, FixedFrequenciesAndThresholdDraws) {
    static popsim::GenotypeArray<std::int16_t, 1, 2> genotypes;
    popsim::CodesOnly work;
    struct Case {
        double f;
        std::uint32_t top24;  // the first draw
        int first_code;
    };
    // u = t1 gives 2 and u = t2 gives 3 (strict comparisons); f = 0 gives 3 and f = 1 gives 1.
    for (const Case c : {Case{0.5, 0x400000u, 2}, Case{0.5, 0x3FFFFFu, 1}, Case{0.5, 0xC00000u, 3},
                         Case{0.5, 0xBFFFFFu, 2}, Case{0.0, 0x000000u, 3}, Case{1.0, 0xFFFFFFu, 1}}) {
        // The crafted state fixes just the first draw, which decides locus 1 of individual 1; the
        // draws after it follow from the recurrence.
        std::uint32_t state = state_before_draw(c.top24);
        popsim::sample_line_genotypes<double>(genotypes, 1, c.f, 2, state, work);
        EXPECT_EQ(genotypes.at(1, 1, 1), c.first_code) << c.f << " " << c.top24;
        // At the two fixed frequencies no draw in [0, 1) can change the outcome, so the codes of
        // both individuals can be checked. The range runs across two rows, which relies on
        // individuals of a slot lying next to each other in memory.
        if (c.f == 0.0 || c.f == 1.0) {
            const auto* codes = genotypes.row(1, 1);
            EXPECT_TRUE(std::all_of(codes, codes + 2 * LOCUS_COUNT, [&](int code) { return code == c.first_code; }));
        }
    }
}

// A key holds one parent's code in the tens and the other's in the units. Homozygous pairs have a
// certain outcome, one heterozygous parent splits at 1/2, and two split at 1/4 and 3/4. Each
// threshold is probed with the draw one step below it and with the draw equal to it.
TEST(OffspringGenotype, EveryKeyWithItsDrawsAndThresholds) {
    struct Case {
        int key;
        std::uint32_t top24;  // the draw offered (taken only by segregating keys)
        popsim::LocusGenotypeCode code;
        bool draws;
    };
    const std::uint32_t half = 0x800000u;
    const std::uint32_t quarter = 0x400000u;
    const std::uint32_t three_quarters = 0xC00000u;
    const Case cases[] = {
        {11, 0, popsim::REFERENCE_HOMOZYGOTE, false},  {13, 0, popsim::HETEROZYGOTE, false},
        {31, 0, popsim::HETEROZYGOTE, false},          {33, 0, popsim::OTHER_HOMOZYGOTE, false},
        {12, half - 1, popsim::REFERENCE_HOMOZYGOTE, true}, {12, half, popsim::HETEROZYGOTE, true},
        {21, half - 1, popsim::REFERENCE_HOMOZYGOTE, true}, {21, half, popsim::HETEROZYGOTE, true},
        {23, half - 1, popsim::HETEROZYGOTE, true},    {23, half, popsim::OTHER_HOMOZYGOTE, true},
        {32, half - 1, popsim::HETEROZYGOTE, true},    {32, half, popsim::OTHER_HOMOZYGOTE, true},
        {22, quarter - 1, popsim::REFERENCE_HOMOZYGOTE, true}, {22, quarter, popsim::HETEROZYGOTE, true},
        {22, three_quarters - 1, popsim::HETEROZYGOTE, true},  {22, three_quarters, popsim::OTHER_HOMOZYGOTE, true},
        {0, half, popsim::NO_CODE, false},             {10, half, popsim::NO_CODE, false},
        {14, half, popsim::NO_CODE, false},            {34, half, popsim::NO_CODE, false},
        {44, half, popsim::NO_CODE, false},
    };
    for (const Case& c : cases) {
        const std::uint32_t start = state_before_draw(c.top24);
        std::uint32_t state = start;
        EXPECT_EQ(popsim::offspring_genotype(c.key, state), c.code) << c.key << " " << c.top24;
        // The state is compared as well as the code, because an extra or missing draw would shift
        // the random numbers of all later loci. Invalid keys must leave the state as it was, just
        // like homozygous pairs.
        EXPECT_EQ(state, c.draws ? next_state(start) : start) << c.key;
    }
}

TEST(EffectsFromVariances, ExamplesInBothPrecisions) {
    // Per locus VA is 0.5 and VD is 0.25. Then d = sqrt(0.25) / (2 x 0.5 x 0.5) = 1 and alpha =
    // sqrt(0.5 / 0.5) = 1. The dominance correction d (g - f) vanishes at f = 0.5, so a = alpha.
    const popsim::LocusEffects<float> single = popsim::effects_from_variances<float>(0.5f, 50.0f, 25.0f, 100);
    EXPECT_EQ(single.a, 1.0f);
    EXPECT_EQ(single.d, 1.0f);
    // The table is indexed by genotype code: a, d and -a for codes 1 to 3. The zero at NO_CODE
    // means that a locus without a genotype adds nothing to a sum.
    const popsim::GenotypicValueTable<float> table = single.table();
    EXPECT_EQ(table[1], 1.0f);
    EXPECT_EQ(table[2], 1.0f);
    EXPECT_EQ(table[3], -1.0f);
    EXPECT_EQ(table[popsim::NO_CODE], 0.0f);

    // In single precision the square root stays double inside sqrt(vd) / (2 f g): only d is
    // rounded. At f = 0.3, VD = 1 a rounded root would give 0x1.e79e7ap-3 instead.
    EXPECT_EQ(popsim::effects_from_variances<float>(0.3f, 50.0f, 1.0f, 100).d, 0x1.e79e78p-3f);

    const popsim::LocusEffects<double> dbl = popsim::effects_from_variances<double>(0.5, 50.0, 25.0, 100);
    EXPECT_EQ(dbl.a, 1.0);
    EXPECT_EQ(dbl.d, 1.0);

    // Without dominance a = alpha = sqrt(VA / (2 f g L)).
    const popsim::LocusEffects<double> additive = popsim::effects_from_variances<double>(0.2, 32.0, 0.0, 100);
    EXPECT_EQ(additive.d, 0.0);
    EXPECT_DOUBLE_EQ(additive.a, std::sqrt(32.0 / (2 * 0.2 * 0.8 * 100)));

    // With a correction term (f != 0.5) the effects still give back the variances.
    const popsim::LocusEffects<double> skewed = popsim::effects_from_variances<double>(0.8, 50.0, 25.0, 100);
    // Here 2 f g = 0.32, so d = 0.5 / 0.32 = 1.5625 and alpha = sqrt(0.5 / 0.32) = 1.25. With g -
    // f = -0.6, a = 1.25 + 0.6 x 1.5625 = 2.1875.
    EXPECT_DOUBLE_EQ(skewed.a, 2.1875);
    EXPECT_DOUBLE_EQ(skewed.d, 1.5625);
    // The way back gives variances of one locus, not of the whole genome, so the expected values
    // are 50 / 100 and 25 / 100.
    const popsim::LocusVariances<double> back = popsim::variances_at_frequency<double>(0.8, skewed.a, skewed.d);
    EXPECT_DOUBLE_EQ(back.additive, 0.5);
    EXPECT_DOUBLE_EQ(back.dominance, 0.25);
}

TEST(VariancesAtFrequency, AnotherFrequencyOfTheSameEffects) {
    const popsim::LocusVariances<float> v = popsim::variances_at_frequency<float>(0.2f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(v.additive, 0.8192f);   // 2 x 0.2 x 0.8 x (1 + 0.6)^2
    EXPECT_FLOAT_EQ(v.dominance, 0.1024f);  // (2 x 0.2 x 0.8)^2
    const popsim::LocusVariances<double> same = popsim::variances_at_frequency<double>(0.5, 1.0, 1.0);
    EXPECT_EQ(same.additive, 0.5);
    EXPECT_EQ(same.dominance, 0.25);
}

// Records what the filling routines report.
struct RecordingWork {
    // The counters add up over the life of the object, so each test makes its own. last_key starts
    // at -1 because 0 is itself a possible invalid key and could not then be told from no report.
    int invalid_keys = 0;
    int last_key = -1;
    int loci_added = 0;
    void start_individual(int) {}
    void add_locus(int, int) { ++loci_added; }
    // This hook receives the generator state by reference, so a work object may draw here. Leaving
    // it untouched keeps the draw counts of the tests down to those of the filling routine itself.
    void finish_individual(int, std::uint32_t&) {}
    // The code type is a template parameter because the genotype arrays in these tests use both
    // 16-bit and 32-bit codes.
    template <typename Code>
    void invalid_key(int key, Code, Code) {
        ++invalid_keys;
        last_key = key;
    }
};

TEST(BreedLine, ParentDrawsComeFirstAndHomozygotesDrawNothingElse) {
    // Parent 1 homozygous for code 1, parent 2 for code 3: the offspring shows which parents
    // were drawn, and no locus needs a Mendelian draw.
    static popsim::GenotypeArray<std::int32_t, 2, 50> genotypes;
    std::fill(genotypes.row(1, 1), genotypes.row(1, 1) + LOCUS_COUNT, 1);
    std::fill(genotypes.row(1, 2), genotypes.row(1, 2) + LOCUS_COUNT, 3);
    const std::uint32_t start = 12345;
    std::uint32_t state = start;
    popsim::CodesOnly work;
    popsim::breed_line(genotypes, 1, 2, 2, 50, state, work);

    // Repeats the parent choice beside the tested routine: two draws per offspring, each mapped to
    // 1 for u < 0.5 and to 2 otherwise. Both draws come before the loci of that offspring.
    std::uint32_t reference = start;
    for (int j = 1; j <= 50; ++j) {
        reference = next_state(reference);
        const int s = int(2.0 * uniform_of(reference)) + 1;
        reference = next_state(reference);
        const int t = int(2.0 * uniform_of(reference)) + 1;
        // The same parent drawn twice is a selfing and keeps that parent's code. Two different
        // parents give key 13 or 31, both heterozygous.
        const int expected = s == t ? (s == 1 ? 1 : 3) : 2;
        const auto* codes = genotypes.row(2, j);
        ASSERT_TRUE(std::all_of(codes, codes + LOCUS_COUNT, [&](int c) { return c == expected; })) << j;
    }
    // Equal end states show that 50 offspring took 100 draws, with none spent on the loci.
    EXPECT_EQ(state, reference);
}

TEST(BreedLine, SingleParentIsSelfed) {
    // One heterozygous parent: every offspring is its selfing, with key 22 at every locus.
    static popsim::GenotypeArray<std::int16_t, 2, 200> genotypes;
    std::fill(genotypes.row(1, 1), genotypes.row(1, 1) + LOCUS_COUNT, std::int16_t{2});
    std::uint32_t state = 99;
    RecordingWork work;
    popsim::breed_line(genotypes, 1, 2, 1, 200, state, work);
    // Two parent draws are taken per offspring even when there is a single parent to choose,
    // followed by one draw per locus for key 22: 200 x (2 + 100) = 20400 draws.
    EXPECT_EQ(state, advance(99, 200L * (2 + LOCUS_COUNT)));
    EXPECT_EQ(work.invalid_keys, 0);
    // Index 0 is kept so that a locus left without a code would still be counted inside the array.
    std::array<int, 4> counts{};
    for (int j = 1; j <= 200; ++j) {
        for (int l = 1; l <= LOCUS_COUNT; ++l) ++counts[std::size_t(genotypes.at(2, j, l))];
    }
    // 20000 loci: 1/4, 1/2, 1/4 within five standard errors.
    EXPECT_NEAR(counts[1], 5000, 5 * 61);
    // The binomial standard errors for 20000 loci are sqrt(20000 x 1/4 x 3/4), about 61, and
    // sqrt(20000 x 1/2 x 1/2), about 71. The starting state is fixed, so the counts repeat from
    // run to run.
    EXPECT_NEAR(counts[2], 10000, 5 * 71);
    EXPECT_NEAR(counts[3], 5000, 5 * 61);
}

TEST(BreedLine, InvalidKeyLeavesNoCodeAndNoDraw) {
    static popsim::GenotypeArray<std::int32_t, 2, 1> genotypes;  // parent codes all 0
    // The target row is filled with a valid code first, so finding NO_CODE afterwards proves that
    // it was written and not left over from the zeroed static array.
    std::fill(genotypes.row(2, 1), genotypes.row(2, 1) + LOCUS_COUNT, 3);
    std::uint32_t state = 7;
    RecordingWork work;
    popsim::breed_line(genotypes, 1, 2, 1, 1, state, work);
    // Just the two parent draws are used. Key 0, from two parent codes of 0, is reported once per
    // locus and never reaches add_locus, so a sum kept by the work object would skip it.
    EXPECT_EQ(state, advance(7, 2));
    EXPECT_EQ(work.invalid_keys, LOCUS_COUNT);
    EXPECT_EQ(work.last_key, 0);
    EXPECT_EQ(work.loci_added, 0);
    EXPECT_EQ(genotypes.at(2, 1, 1), popsim::NO_CODE);
}

TEST(CrossLines, ParentsComeFromTheHalvesOfTheirSex) {
    // Slot 1: the first half code 1, the second half code 3. A cross of sex 1 with sex 2 of the
    // same slot gives only heterozygotes (keys 13); sex 2 with sex 2 only code 3.
    static popsim::GenotypeArray<std::int32_t, 2, 10> genotypes;
    // Of ten individuals, 1 to 5 are sex 1 and 6 to 10 are sex 2. Filling each half with its own
    // homozygote makes the offspring code reveal which half a parent came from.
    for (int i = 1; i <= 10; ++i) std::fill(genotypes.row(1, i), genotypes.row(1, i) + LOCUS_COUNT, i <= 5 ? 1 : 3);
    popsim::CodesOnly work;
    std::uint32_t state = 4242;
    popsim::cross_lines(genotypes, 1, 1, 2, 1, 2, 10, state, work);
    EXPECT_TRUE(std::all_of(genotypes.row(2, 1), genotypes.row(2, 1) + 10 * LOCUS_COUNT, [](int c) { return c == 2; }));
    EXPECT_EQ(state, advance(4242, 20));
    // The second cross overwrites slot 2, which held all 2s, so the check for 3s cannot pass on
    // old contents. Slot 1 is still as it was filled.
    popsim::cross_lines(genotypes, 2, 1, 2, 1, 2, 10, state, work);
    EXPECT_TRUE(std::all_of(genotypes.row(2, 1), genotypes.row(2, 1) + 10 * LOCUS_COUNT, [](int c) { return c == 3; }));
}

// Individual i of the first slot is mated with individual i of the second, without any parent
// draw. The keys are therefore 11, 33 and 13, and with 100 loci the sums are 100 x 1, 100 x -1 and
// 100 x 0.
TEST(MateLinePairs, PairsIndividualsOfTheSameRow) {
    static popsim::GenotypeArray<std::int16_t, 3, 3> genotypes;
    const std::int16_t first[] = {1, 3, 1};
    const std::int16_t second[] = {1, 3, 3};
    const float expected_values[] = {100.0f, -100.0f, 0.0f};  // table (1, 0, -1): all 1, all 3, all 2
    for (int i = 1; i <= 3; ++i) {
        std::fill(genotypes.row(1, i), genotypes.row(1, i) + LOCUS_COUNT, first[i - 1]);
        std::fill(genotypes.row(2, i), genotypes.row(2, i) + LOCUS_COUNT, second[i - 1]);
    }
    const popsim::GenotypicValueTable<double> table{{0.0, 1.0, 0.0, -1.0}};
    std::array<float, 3> values{};
    popsim::IndividualValueSums<double> work{table, values};
    std::uint32_t state = 5;
    popsim::mate_line_pairs(genotypes, 1, 2, 3, 3, state, work);
    EXPECT_EQ(state, 5u);  // keys 11, 33 and 13 draw nothing
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(values[std::size_t(i - 1)], expected_values[i - 1]) << i;
    EXPECT_EQ(genotypes.at(3, 3, 50), 2);
}

TEST(IndividualValues, AlternatingSignAndPhenotypeDraw) {
    // Codes 1 at the odd loci and 3 at the even ones: with the alternating sign every locus adds -a.
    static popsim::GenotypeArray<std::int16_t, 2, 1> genotypes;
    // Under the alternating sign the odd loci count negatively: -(+1.5) at odd loci and +(-1.5) at
    // even ones, so 100 loci give -150.
    for (int l = 1; l <= LOCUS_COUNT; ++l) genotypes.at(1, 1, l) = std::int16_t(l % 2 == 1 ? 1 : 3);
    const popsim::GenotypicValueTable<double> table{{0.0, 1.5, 0.5, -1.5}};
    std::array<float, 1> values{};
    std::array<float, 1> phenotypes{};
    popsim::SignedValuesAndPhenotypes<double> work(table, values, phenotypes, 0.0);
    std::uint32_t state = 31;
    // Passing slot 1 as both parents selfs the individual and copies its codes, since keys 11 and
    // 33 are certain. The one draw seen below thus belongs to the phenotype and is taken even when
    // the environmental variance is 0.
    popsim::mate_line_pairs(genotypes, 1, 1, 2, 1, state, work);  // selfing of homozygotes
    EXPECT_EQ(values[0], -150.0f);
    EXPECT_EQ(phenotypes[0], -150.0f);  // Ve = 0: the phenotype is the value
    EXPECT_EQ(state, next_state(31));   // one draw for the environmental deviation

    // This reuses the array that still holds -150, so the expected 0 also shows that the sum
    // starts afresh and is not added to the old value.
    popsim::IndividualValueSums<double> unsigned_sums{table, values};
    popsim::mate_line_pairs(genotypes, 1, 1, 2, 1, state, unsigned_sums);
    EXPECT_EQ(values[0], 0.0f);  // +a and -a alternate
}

TEST(PopulationStatistics, MeanVarianceAndHeterozygosity) {
    static popsim::GenotypeArray<std::int16_t, 2, 4> genotypes;
    std::fill(genotypes.row(1, 1), genotypes.row(1, 1) + 4 * LOCUS_COUNT, std::int16_t{2});
    std::fill(genotypes.row(2, 1), genotypes.row(2, 1) + 4 * LOCUS_COUNT, std::int16_t{1});
    // A single heterozygous locus in individual 3 gives 1 in 4 x 100 loci. Limiting the count to
    // two individuals leaves it out, which is why the last check below expects 0.
    genotypes.at(2, 3, 7) = 2;
    const std::array<float, 4> values{1.0f, 3.0f, 5.0f, 7.0f};
    const popsim::PopulationStatistics all_het = popsim::population_statistics(genotypes, 1, 4, values);
    EXPECT_EQ(all_het.mean, 4.0);
    // The deviations from 4 are -3, -1, 1 and 3, so the squares sum to 20; dividing by N gives 5,
    // where N - 1 would give 6.67.
    EXPECT_EQ(all_het.variance, 5.0);  // divisor N
    EXPECT_EQ(all_het.heterozygosity, 1.0);
    EXPECT_EQ(popsim::population_statistics(genotypes, 2, 4, values).heterozygosity, 1.0 / 400.0);
    EXPECT_EQ(popsim::population_statistics(genotypes, 2, 2, values).heterozygosity, 0.0);

    // jalvina's form takes the values from the codes: 100 a for all code 1, 100 d for all code 2.
    const popsim::GenotypicValueTable<double> table{{0.0, 2.0, 0.5, -2.0}};
    const popsim::PopulationStatistics from_codes = popsim::population_statistics_from_codes(genotypes, 1, 4, table);
    EXPECT_EQ(from_codes.mean, 50.0);
    EXPECT_EQ(from_codes.variance, 0.0);
    // Individuals 3 and 4 become code 3 and are worth -200 each, beside two of 50. Each value then
    // lies 125 from the mean of -75, and 125 squared is 15625.
    std::fill(genotypes.row(1, 3), genotypes.row(1, 3) + 2 * LOCUS_COUNT, std::int16_t{3});
    const popsim::PopulationStatistics mixed = popsim::population_statistics_from_codes(genotypes, 1, 4, table);
    EXPECT_EQ(mixed.mean, -75.0);  // (50 + 50 - 200 - 200) / 4
    EXPECT_EQ(mixed.variance, 15625.0);
    EXPECT_EQ(mixed.heterozygosity, 0.5);
}

// A plain C++ cast is undefined for a double whose truncated value does not fit, so the result for
// such input is pinned to INT32_MIN. The limit applies after truncation: 2147483647.5 still fits,
// 2147483648.0 does not.
TEST(TruncateToInt32, TowardZeroAndIndefiniteOutsideTheRange) {
    EXPECT_EQ(popsim::truncate_to_int32(12.7), 12);
    EXPECT_EQ(popsim::truncate_to_int32(-3.9), -3);
    EXPECT_EQ(popsim::truncate_to_int32(2147483647.5), 2147483647);
    EXPECT_EQ(popsim::truncate_to_int32(2147483648.0), INT32_MIN);
    EXPECT_EQ(popsim::truncate_to_int32(-1e30), INT32_MIN);
    EXPECT_EQ(popsim::truncate_to_int32(std::nan("")), INT32_MIN);
}

// Returns 1-based positions into x in ascending order of value. The index vector must have its
// full size before the call, because the sort fills it in place.
std::vector<std::int32_t> sorted_indexes(const std::vector<float>& x) {
    std::vector<std::int32_t> idx(x.size());
    popsim::index_sort_ascending(int(x.size()), x, idx);
    return idx;
}

TEST(IndexSortAscending, EqualValuesAndTheTenValueExample) {
    // Equal values keep their input order up to n = 9, but from n = 10 on they come out in a
    // fixed, rearranged order. These exact sequences are pinned, so replacing the routine with a
    // stable sort would fail here.
    EXPECT_EQ(sorted_indexes(std::vector<float>(10, 4.0f)), (std::vector<std::int32_t>{1, 9, 8, 7, 6, 5, 4, 3, 2, 10}));
    EXPECT_EQ(sorted_indexes(std::vector<float>(11, 4.0f)),
              (std::vector<std::int32_t>{1, 10, 9, 8, 7, 6, 5, 4, 3, 2, 11}));
    for (int n = 1; n <= 9; ++n) {
        std::vector<std::int32_t> identity(static_cast<std::size_t>(n));
        std::iota(identity.begin(), identity.end(), 1);
        EXPECT_EQ(sorted_indexes(std::vector<float>(std::size_t(n), -1.0f)), identity) << n;
    }
    // Positions 5, 2, 8 hold the 1s, positions 3, 9, 6 the 2s and positions 7, 1, 4, 10 the 3s:
    // sorted by value, with ties out of input order.
    EXPECT_EQ(sorted_indexes({3, 1, 2, 3, 1, 2, 3, 1, 2, 3}), (std::vector<std::int32_t>{5, 2, 8, 3, 9, 6, 7, 1, 4, 10}));
    // x itself is left unchanged.
    const std::vector<float> x{3, 1, 2, 3, 1, 2, 3, 1, 2, 3};
    std::vector<std::int32_t> idx(10);
    popsim::index_sort_ascending(10, x, idx);
    EXPECT_EQ(x, (std::vector<float>{3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
}

// A NaN compares false both ways: the insertion pass carries an entry past it (it stops only on a
// value <= its own), and an entry after a NaN never starts a move.
TEST(IndexSortAscending, NaNAndInfinities) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        std::vector<float> x;
        std::vector<std::int32_t> idx;
    };
    // In {0.5, nan, 2, 1} the 2 stays put because it follows the NaN. The 1 is below the 2, so it
    // moves past the 2 and the NaN and stops at 0.5, giving 1, 4, 2, 3. With a NaN present the
    // result need not be sorted, so the exact permutation is expected.
    const std::vector<Row> rows{
        {{nan, 2, 1}, {3, 1, 2}},
        {{3, nan, 2, 1}, {4, 1, 2, 3}},
        {{0.5f, nan, 2, 1}, {1, 4, 2, 3}},
        {{1, nan, 0}, {1, 2, 3}},
        {{inf, nan, -inf, 2, 1}, {1, 2, 3, 5, 4}},
        {{5, nan, 4, 3, nan, 2, 1, 0, -1, -2}, {9, 8, 7, 6, 1, 5, 4, 3, 2, 10}},
        {std::vector<float>(10, nan), {1, 9, 8, 7, 6, 5, 4, 3, 2, 10}},
        {{inf, -inf, inf, nan, 0, -inf, nan, 1, inf, -1, 2}, {6, 2, 10, 5, 8, 7, 11, 4, 9, 3, 1}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(sorted_indexes(row.x), row.idx) << testing::PrintToString(row.x);
    }
}

TEST(IndexSortAscending, RandomVectorsAgainstASortedReference) {
    // The seed is fixed, but the standard leaves the distributions' algorithms to the library, so
    // the vectors may differ between platforms. The checks below hold for whatever values come
    // out.
    std::mt19937 random(20260301);
    struct Shape {
        int n;
        int distinct;  // 0: continuous values
    };
    for (const Shape shape : {Shape{2, 0}, Shape{9, 0}, Shape{10, 0}, Shape{11, 3}, Shape{37, 0}, Shape{100, 2},
                              Shape{1000, 0}, Shape{5000, 7}, Shape{10000, 0}, Shape{100000, 1}, Shape{100000, 50}}) {
        std::vector<float> x(std::size_t(shape.n));
        for (float& v : x) {
            v = shape.distinct == 0 ? std::uniform_real_distribution<float>(-50.0f, 50.0f)(random)
                                    : float(std::uniform_int_distribution<int>(1, shape.distinct)(random));
        }
        const std::vector<std::int32_t> idx = sorted_indexes(x);
        // Comparing values alone would miss a repeated index among ties: for two equal values,
        // positions 1, 1 would look sorted. The indexes are therefore first checked to be a
        // permutation of 1..n.
        std::vector<std::int32_t> seen = idx;
        std::sort(seen.begin(), seen.end());
        std::vector<std::int32_t> identity(x.size());
        std::iota(identity.begin(), identity.end(), 1);
        ASSERT_EQ(seen, identity) << "not a permutation, n = " << shape.n;
        std::vector<float> reference = x;
        std::sort(reference.begin(), reference.end());
        std::vector<float> ranked;
        // Values are compared rather than indexes, because the order of equal values is not that
        // of a stable sort. The subtraction turns the 1-based positions into vector offsets.
        for (const std::int32_t k : idx) ranked.push_back(x[std::size_t(k - 1)]);
        ASSERT_EQ(ranked, reference) << "n = " << shape.n << ", distinct = " << shape.distinct;
    }
    // Already ordered and reversed inputs.
    for (const bool reversed : {false, true}) {
        std::vector<float> x(20000);
        // Integers up to 20000 are exact in a float, so the values are all distinct and the strict
        // comparison below is justified.
        for (std::size_t k = 0; k < x.size(); ++k) x[k] = float(reversed ? x.size() - k : k);
        const std::vector<std::int32_t> idx = sorted_indexes(x);
        for (std::size_t k = 1; k < idx.size(); ++k) ASSERT_LT(x[std::size_t(idx[k - 1] - 1)], x[std::size_t(idx[k] - 1)]);
    }
}

}  // namespace
