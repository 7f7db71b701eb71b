// lirvano: gene dropping of founder alleles through a pedigree of at most 20 animals. In each
// replicate every animal receives from each parent one of the parent's two labels at random (a
// founder-gamete parent passes its own label); the run counts which founder alleles reach the
// last animal and how often the labels of every pair of animals agree. Reads "lirvano.dat",
// echoes it on the console, writes "lirvano.sal" and the marker "fin".
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "common/checked_math.h"
#include "common/clock_seeds.h"
#include "common/fixed_format_writer.h"
#include "common/free_format_reader.h"
#include "common/free_format_writer.h"
#include "common/generators.h"
#include "common/run_endings.h"
#include "common/text_file.h"

namespace {

using common::to_single;

constexpr int ANIMAL_CAPACITY = 20;
constexpr int FOUNDER_CAPACITY = 20;

using PairCounts = std::array<float, std::size_t(ANIMAL_CAPACITY) * ANIMAL_CAPACITY>;

// GeneDropPedigree: the two parent numbers of each animal (a founder label above the animal
// count, otherwise an earlier animal).
std::array<std::array<float, 2>, ANIMAL_CAPACITY> pedigree{};
std::array<float, FOUNDER_CAPACITY> founder_labels{};
// AlleleLabelTable: the labels each animal received from parent 1 and parent 2 this replicate.
std::array<std::array<float, 2>, ANIMAL_CAPACITY> labels{};

// GeneDropTallies.
std::array<float, FOUNDER_CAPACITY> founder_allele_counts{};
PairCounts founder_pair_counts{};
std::array<float, FOUNDER_CAPACITY> autozygosity_counts{};
PairCounts allele_match_counts{};
PairCounts genotype_match_counts{};

std::int32_t animal_count = 0;
std::int32_t replicate_count = 0;
std::uint32_t state = 0;

void count_one(float& counter) { counter = to_single(double(counter) + 1.0); }

float& pair_entry(PairCounts& counts, int i, int k) {
    return counts[std::size_t(i - 1) * ANIMAL_CAPACITY + std::size_t(k - 1)];
}

// The 41 reads, each echoed on the console right after it.
void read_and_echo_input(common::TextFile& file) {
    common::TextFile& console = common::standard_output();
    common::read_values(file, {animal_count, replicate_count});
    common::write_free(console, {animal_count, replicate_count});
    for (std::array<float, 2>& parents : pedigree) {
        common::read_values(file, {parents[0], parents[1]});
        common::write_free(console, {parents[0], parents[1]});
    }
    for (int k = 0; k < FOUNDER_CAPACITY; ++k) {
        common::read_values(file, {founder_labels[std::size_t(k)], founder_allele_counts[std::size_t(k)]});
        common::write_free(console, {founder_labels[std::size_t(k)], founder_allele_counts[std::size_t(k)]});
    }
}

// A pedigree that would reach outside the tables or use labels not yet dropped. Every parent
// number must be a founder label (above A) or an earlier animal; only the labels that can reach
// the target animal, those of the target and of its ancestors, must lie in A + 1 to A + 20.
void refuse_outside_limits() {
    if (animal_count < 1 || animal_count > ANIMAL_CAPACITY) {
        common::stop_on_refused_input("lirvano", "the animal count must be from 1 to 20");
    }
    const double a = animal_count;
    const auto earlier_animal = [](float t, int i) { return t >= 1.0f && double(t) < double(i); };
    std::array<bool, ANIMAL_CAPACITY> passes_to_target{};
    passes_to_target[std::size_t(animal_count - 1)] = true;
    for (int i = animal_count; i >= 1; --i) {
        if (!passes_to_target[std::size_t(i - 1)]) continue;
        for (const float t : pedigree[std::size_t(i - 1)]) {
            if (earlier_animal(t, i)) passes_to_target[std::size_t(int(t) - 1)] = true;
        }
    }
    for (int i = 1; i <= animal_count; ++i) {
        for (const float t : pedigree[std::size_t(i - 1)]) {
            const bool label = a < double(t);
            const bool founder_allele = t >= a + 1.0 && t < a + 21.0;
            const bool refused = label ? passes_to_target[std::size_t(i - 1)] && !founder_allele
                                       : !earlier_animal(t, i);
            if (refused) {
                const std::string reason = "animal " + std::to_string(i) + ": a parent is neither a label " +
                                           std::to_string(animal_count + 1) + " to " +
                                           std::to_string(animal_count + 20) + " nor an earlier animal";
                common::stop_on_refused_input("lirvano", reason);
            }
        }
    }
}

// One replicate: animal by animal, side 1 then side 2, one draw for each side whose parent is an
// animal.
void drop_genes() {
    for (int i = 1; i <= animal_count; ++i) {
        for (int j = 0; j < 2; ++j) {
            const float t = pedigree[std::size_t(i - 1)][std::size_t(j)];
            if (double(animal_count) < t) {
                labels[std::size_t(i - 1)][std::size_t(j)] = t;
            } else {
                const int side = common::mixed_lcg_uniform(state) < 0.5f ? 0 : 1;
                labels[std::size_t(i - 1)][std::size_t(j)] = labels[std::size_t(int(t) - 1)][std::size_t(side)];
            }
        }
    }
}

// The founder alleles of the target animal (the last one), their pair and its autozygosity.
void tally_target_alleles() {
    const std::array<float, 2>& target = labels[std::size_t(animal_count - 1)];
    int k1 = int(double(target[0]) - animal_count);
    int k2 = int(double(target[1]) - animal_count);
    count_one(founder_allele_counts[std::size_t(k1 - 1)]);
    count_one(founder_allele_counts[std::size_t(k2 - 1)]);
    if (k1 > k2) std::swap(k1, k2);
    if (k1 == k2) count_one(autozygosity_counts[std::size_t(k1 - 1)]);
    count_one(pair_entry(founder_pair_counts, k1, k2));
}

// Equal labels between the alleles of every pair of animals (an animal with itself included),
// and equal genotypes in either order.
void tally_pair_identity() {
    for (int i = 1; i <= animal_count; ++i) {
        for (int j = 0; j < 2; ++j) {
            for (int k = i; k <= animal_count; ++k) {
                for (int m = 0; m < 2; ++m) {
                    if (labels[std::size_t(i - 1)][std::size_t(j)] == labels[std::size_t(k - 1)][std::size_t(m)]) {
                        count_one(pair_entry(allele_match_counts, i, k));
                    }
                }
            }
        }
    }
    for (int i = 1; i <= animal_count; ++i) {
        const std::array<float, 2>& first = labels[std::size_t(i - 1)];
        for (int k = i; k <= animal_count; ++k) {
            const std::array<float, 2>& second = labels[std::size_t(k - 1)];
            if ((first[0] == second[0] && first[1] == second[1]) || (first[0] == second[1] && first[1] == second[0])) {
                count_one(pair_entry(genotype_match_counts, i, k));
            }
        }
    }
}

void write_counts(common::TextFile& out, std::span<const float> counts) {
    common::write_fixed(out, "(F10.0)", {counts});
}

}  // namespace

int main() {
    common::TextFile& input = common::open_or_create("lirvano.dat");
    read_and_echo_input(input);
    common::close_file(input);
    refuse_outside_limits();
    state = std::uint32_t(common::clock_seed_seconds_of_day());

    for (std::int64_t replicate = 1; replicate <= replicate_count; ++replicate) {
        drop_genes();
        tally_target_alleles();
        tally_pair_identity();
    }

    common::TextFile& out = common::open_or_create("lirvano.sal");
    for (int k = 0; k < FOUNDER_CAPACITY; ++k) {
        common::write_fixed(out, R"((F10.0, ",", F10.0))",
                            {founder_labels[std::size_t(k)], founder_allele_counts[std::size_t(k)]});
    }
    write_counts(out, founder_pair_counts);
    write_counts(out, autozygosity_counts);
    write_counts(out, allele_match_counts);
    write_counts(out, genotype_match_counts);
    common::close_file(out);
    common::write_completion_marker(common::MarkerForm::empty_record);
    return 0;
}
