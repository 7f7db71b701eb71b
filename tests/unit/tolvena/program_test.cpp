// Runs of tolvena with a fixed clock (so a fixed seed), checked against properties that every run
// of the experiment has, and against each other where two inputs must give the same draws and
// the same selections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/program_run.h"

namespace {

using test_support::RunOptions;
using test_support::RunResult;

const char* const CLOCK = "2026-03-01 12:34:56";

struct Design {
    double h2 = 0.3;
    double share = 0.4;
    double p = 0.3;
    double dep = 0.5;
    int own = 1;
    int male_rec = 1;
    long long NM = 20;
    long long NF = 20;
    long long SM = 4;
    long long SF = 8;
    long long NG = 3;
    long long R = 3;
    int method = 1;
};

std::string input_file(const Design& d) {
    std::ostringstream text;
    text << d.h2 << "\r\n" << d.share << "\r\n" << d.p << "\r\n" << d.dep << "\r\n"
         << d.own << "\r\n" << d.male_rec << "\r\n" << d.NM << "\r\n" << d.NF << "\r\n"
         << d.SM << "\r\n" << d.SF << "\r\n" << d.NG << "\r\n" << d.R << "\r\n"
         << d.method << "\r\n";
    return text.str();
}

RunResult run(const Design& d, std::map<std::string, std::string> extra_files = {}) {
    RunOptions options;
    options.files = std::move(extra_files);
    options.files["datos12.txt"] = input_file(d);
    options.clock = CLOCK;
    return test_support::run_program("tolvena", options);
}

struct Row {
    int generation;
    std::string mean;       // the two fields as written
    std::string deviation;
};

// The records of "salida12.txt", each checked against the layout (I3, ",", F12.5, ",", F12.5).
std::vector<Row> rows_of(const std::string& file) {
    std::vector<Row> rows;
    std::size_t start = 0;
    while (start < file.size()) {
        const std::size_t end = file.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "record without CR LF at byte " << start;
            break;
        }
        const std::string record = file.substr(start, end - start);
        EXPECT_EQ(record.size(), 29u) << record;
        EXPECT_EQ(record.substr(3, 1), ",") << record;
        EXPECT_EQ(record.substr(16, 1), ",") << record;
        if (record.size() == 29) {
            rows.push_back({std::atoi(record.substr(0, 3).c_str()), record.substr(4, 12),
                            record.substr(17, 12)});
        }
        start = end + 2;
    }
    return rows;
}

double value(const std::string& field) { return std::strtod(field.c_str(), nullptr); }

// The four blocks of a completed run, each one row per generation 0..NG.
std::vector<std::vector<Row>> blocks_of(const RunResult& result, long long NG) {
    EXPECT_EQ(result.status, 0) << result.standard_error;
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(result.file("fin"), "\r\n");
    const std::vector<Row> rows = rows_of(result.file("salida12.txt"));
    const auto per_block = static_cast<std::size_t>(NG + 1);
    EXPECT_EQ(rows.size(), 4 * per_block);
    std::vector<std::vector<Row>> blocks(4);
    for (std::size_t k = 0; k < rows.size() && k < 4 * per_block; ++k) {
        EXPECT_EQ(rows[k].generation, static_cast<int>(k % per_block));
        blocks[k / per_block].push_back(rows[k]);
    }
    return blocks;
}

const std::string ZERO = "     0.00000";

// Every selection criterion, with and without own records and male records: the shape of the
// report, frequencies between 0 and 1, no inbreeding in generations 0 and 1.
TEST(TolvenaRun, EveryMethodGivesACompleteReport) {
    for (int method : {1, 2, 3, 4, 5, 0}) {
        for (int own : {1, 0}) {
            // Both switches off together in half of the runs.
            const Design d{.own = own, .male_rec = own, .method = method};
            SCOPED_TRACE("method " + std::to_string(method) + " own " + std::to_string(own));
            const auto blocks = blocks_of(run(d), d.NG);
            if (blocks[3].size() != 4) continue;
            for (const auto& block : blocks) {
                for (const Row& row : block) EXPECT_GE(value(row.deviation), 0.0);
            }
            for (const Row& row : blocks[2]) {
                EXPECT_GE(value(row.mean), 0.0);
                EXPECT_LE(value(row.mean), 1.0);
            }
            for (int g : {0, 1}) {
                EXPECT_EQ(blocks[3][g].mean, ZERO);
                EXPECT_EQ(blocks[3][g].deviation, ZERO);
            }
            // The means count records only: male phenotypes of 0.0 never pull them down.
            for (const Row& row : blocks[0]) EXPECT_GT(value(row.mean), 90.0);
        }
    }
}

// One male and one female selected: every generation is one full-sib family, so every animal of
// generation g has the inbreeding of repeated full-sib mating, F(g) = (1 + 2 F(g-1) + F(g-2)) / 4:
// 0, 0, 0.25, 0.375, 0.5, 0.59375, 0.671875, the same in every replicate (standard deviation 0;
// with 4 animals and 4 replicates every sum is exact).
TEST(TolvenaRun, FullSibMatingGivesTheInbreedingOfEveryGeneration) {
    const char* const percent[] = {"     0.00000", "     0.00000", "    25.00000", "    37.50000",
                                   "    50.00000", "    59.37500", "    67.18750"};
    for (int method : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE("method " + std::to_string(method));
        const Design d{.dep = 0.0, .NM = 2, .NF = 2, .SM = 1, .SF = 1, .NG = 6, .R = 4,
                       .method = method};
        const auto blocks = blocks_of(run(d), d.NG);
        if (blocks[3].size() != 7) continue;
        for (int g = 0; g <= 6; ++g) {
            EXPECT_EQ(blocks[3][g].mean, percent[g]) << "generation " << g;
            EXPECT_EQ(blocks[3][g].deviation, ZERO) << "generation " << g;
        }
    }
}

// NG = 0: no selection, so the criterion does not matter; one row per block.
TEST(TolvenaRun, GenerationZeroOnlyIsTheSameForEveryMethod) {
    Design d{.NG = 0, .method = 1};
    const RunResult reference = run(d);
    const auto blocks = blocks_of(reference, 0);
    ASSERT_EQ(blocks[3].size(), 1u);
    EXPECT_EQ(blocks[3][0].mean, ZERO);
    EXPECT_EQ(blocks[3][0].deviation, ZERO);
    for (int method : {2, 3, 4, 5, 9}) {
        d.method = method;
        EXPECT_EQ(run(d).file("salida12.txt"), reference.file("salida12.txt")) << method;
    }
}

// Pairs of inputs that give every criterion the same ranking, and so the same draws and the same
// report byte for byte.
TEST(TolvenaRun, EquivalentCriteriaGiveTheSameReport) {
    struct Pair {
        const char* name;
        Design a;
        Design b;
    };
    const Pair pairs[] = {
        {"code 1 without own records and an unknown code select by number",
         {.own = 0, .method = 1}, {.method = 7}},
        {"code 3 without own records selects on the major gene like code 2",
         {.own = 0, .method = 3}, {.method = 2}},
        {"code 2 ignores the own-record switch", {.own = 0, .method = 2}, {.own = 1, .method = 2}},
        {"without a major gene code 5 is code 4", {.share = 0.0, .method = 5},
         {.share = 0.0, .method = 4}},
        {"without a major gene code 5 is code 4, no own records",
         {.share = 0.0, .own = 0, .method = 5}, {.share = 0.0, .own = 0, .method = 4}},
        {"picks beyond the candidates fall on chosen animals again", {.SM = 20, .SF = 20},
         {.SM = 27, .SF = 45}},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.name);
        const RunResult a = run(pair.a);
        const RunResult b = run(pair.b);
        blocks_of(a, pair.a.NG);
        EXPECT_EQ(a.file("salida12.txt"), b.file("salida12.txt"));
    }
}

// Male records change only the mean phenotype: every draw is made either way, and selection on
// the major gene does not look at records.
TEST(TolvenaRun, MaleRecordsChangeOnlyTheMeanPhenotype) {
    const Design with{.method = 2};
    const Design without{.male_rec = 0, .method = 2};
    const auto a = blocks_of(run(with), with.NG);
    const auto b = blocks_of(run(without), without.NG);
    ASSERT_EQ(a[0].size(), b[0].size());
    EXPECT_NE(a[0][0].mean, b[0][0].mean);
    for (int block = 1; block < 4; ++block) {
        for (std::size_t g = 0; g < a[block].size(); ++g) {
            EXPECT_EQ(a[block][g].mean, b[block][g].mean) << block << " " << g;
            EXPECT_EQ(a[block][g].deviation, b[block][g].deviation) << block << " " << g;
        }
    }
}

// The largest designs within the limits run to the end: 5000 animals in a replicate, and an
// evaluation of 4000 animals within the sparse store.
TEST(TolvenaRun, LargestDesignsRunToTheEnd) {
    const Design full{.NM = 500, .NF = 500, .SM = 50, .SF = 250, .NG = 4, .R = 2, .method = 4};
    blocks_of(run(full), full.NG);
    const Design deepest{
        .own = 0, .NM = 357, .NF = 357, .SM = 50, .SF = 250, .NG = 6, .R = 2, .method = 5};
    blocks_of(run(deepest), deepest.NG);
}

// A generation without a record gives a mean phenotype that is not a number; its standard
// deviation is not a number either, and the run goes on to its normal end. One pair per
// generation: generation 2 are offspring of full sibs (F = 0.25), and a large depression puts
// every female record of it below zero; males have no records.
TEST(TolvenaRun, AGenerationWithoutRecordsReportsNaN) {
    const Design d{
        .dep = 1000.0, .male_rec = 0, .NM = 1, .NF = 1, .SM = 1, .SF = 1, .NG = 2, .R = 2};
    const auto blocks = blocks_of(run(d), d.NG);
    ASSERT_EQ(blocks[0].size(), 3u);
    ASSERT_EQ(blocks[3].size(), 3u);
    const std::string NOT_A_NUMBER = " NaN        ";
    for (int g : {0, 1}) {
        EXPECT_GT(value(blocks[0][g].mean), 90.0);
        EXPECT_NE(blocks[0][g].deviation, NOT_A_NUMBER);
    }
    EXPECT_EQ(blocks[0][2].mean, NOT_A_NUMBER);
    EXPECT_EQ(blocks[0][2].deviation, NOT_A_NUMBER);
    // The other quantities of that generation are numbers as usual.
    EXPECT_EQ(blocks[3][2].mean, "    25.00000");
    EXPECT_EQ(blocks[3][2].deviation, ZERO);
    for (int block : {1, 2}) EXPECT_NE(blocks[block][2].deviation, NOT_A_NUMBER);
}

// Every other argument of the deviation's square root keeps the math-error rule. Without polygenic
// and environmental variance and with p = 0.999999, every animal of these runs carries two
// favourable alleles, so every replicate has the same mean phenotype m = 100 + a = 7124.58545 and
// the exact deviation is 0. In double precision (S2 - S1 x S1 / R) / (R - 1) is then 0 for R = 18
// but -6.6e-9 for R = 19: the square root of the first row ends the run, nothing is written.
TEST(TolvenaRun, ANegativeDeviationArgumentStillEndsWithTheMathError) {
    Design d{.h2 = 1.0, .share = 1.0, .p = 0.999999, .dep = 0.0, .NM = 1, .NF = 1, .SM = 1,
             .SF = 1, .NG = 0, .R = 18};
    const auto blocks = blocks_of(run(d), d.NG);
    ASSERT_EQ(blocks[0].size(), 1u);
    EXPECT_EQ(blocks[0][0].mean, "  7124.58545");
    EXPECT_EQ(blocks[0][0].deviation, ZERO);

    d.R = 19;
    const RunResult result = run(d, {{"salida12.txt", "earlier results\r\n"}});
    EXPECT_EQ(result.status, 3);
    std::string error = result.standard_error;
    std::erase(error, '\r');
    EXPECT_EQ(error, "\nrun-time error M6201: MATH\n- sqrt: DOMAIN error\n");
    EXPECT_EQ(result.file("salida12.txt"), "earlier results\r\n");
    EXPECT_FALSE(result.has_file("fin"));
}

// Input outside the limits is refused before the first replicate: one console record, status 1,
// the earlier "salida12.txt" kept, no marker.
TEST(TolvenaRun, InputOutsideTheLimitsIsRefused) {
    struct Refused {
        const char* name;
        Design design;
    };
    const Refused cases[] = {
        {"NG above 6", {.NG = 7}},
        {"NG below 0", {.NG = -1}},
        {"NM below 1", {.NM = 0}},
        {"NF below 1", {.NF = -3}},
        {"SM below 1", {.SM = 0}},
        {"SF below 1", {.SF = 0}},
        {"R below 2", {.R = 1}},
        {"more than 5000 animals", {.NM = 417, .NF = 417, .NG = 5}},
        {"one animal beyond the table", {.NM = 833, .NF = 834, .NG = 2}},
        {"animal count beyond 32 bits", {.NM = 2147483647, .NF = 2147483647}},
    };
    const std::string earlier = "earlier results\r\n";
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult result = run(c.design, {{"salida12.txt", earlier}});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.standard_output.find("tolvena: "), std::string::npos);
        // One console record: the message fits the 80 columns of a free-format record.
        EXPECT_EQ(std::count(result.standard_output.begin(), result.standard_output.end(), '\n'), 1)
            << result.standard_output;
        EXPECT_EQ(result.standard_error, "");
        EXPECT_EQ(result.file("salida12.txt"), earlier);
        EXPECT_FALSE(result.has_file("fin"));
    }
}

}  // namespace
