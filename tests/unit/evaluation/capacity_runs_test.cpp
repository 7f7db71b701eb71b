// The capacity edges of the evaluation builds, on inputs made here: 50000 records are accepted
// and a 50001st stops the run with "DATO FUERA DE RANGO"; 500000 stored coefficients are
// accepted and one more stops it with "MAX NO NULOS EXCEDIDO". A stopped run writes no output.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/program_run.h"

namespace {

std::string parameters(std::int32_t animals, std::int32_t factors,
                       const std::string& level_counts) {
    return std::to_string(animals) + "    NUMERO DE INVIDIVUDOS\r\n" + std::to_string(factors) +
           "    NUMERO DE EFECTOS\r\n" + level_counts + " NIVELES DE EFECTOS\r\n" +
           "0.4 0.1\r\n";
}

// Every animal with unknown parents.
std::string founders(std::int32_t animals) {
    std::string text;
    for (std::int32_t a = 1; a <= animals; ++a) text += std::to_string(a) + " 0 0\r\n";
    return text;
}

// One record per animal 1..count, every fixed level 1, phenotype 10.
std::string records(std::int32_t count, std::int32_t fixed_factors) {
    std::string levels;
    for (std::int32_t f = 1; f <= fixed_factors; ++f) levels += " 1";
    std::string text;
    for (std::int32_t a = 1; a <= count; ++a) text += std::to_string(a) + levels + " 2 10.0\r\n";
    return text;
}

std::string folded(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\r' || c == '\n';
        if (blank) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::int32_t record_count(const std::string& text) {
    std::int32_t lines = 0;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
}

// oskaven reads three unused integers per record; with equal phenotypes every animal's
// solution is exactly 0 (the mean takes the whole phenotype in the first iteration).
TEST(RecordCapacity, AcceptsFiftyThousandRecordsAndStopsAtTheNext) {
    constexpr std::int32_t animals = 50001;
    test_support::RunOptions options;
    options.files = {{"Parametros.dat", parameters(animals, 3, "2 1 " + std::to_string(animals))},
                     {"Genea.dat", founders(animals)},
                     {"Datos.dat", records(50000, 3)}};
    const auto accepted = test_support::run_program("oskaven", options);
    ASSERT_EQ(accepted.status, 0) << accepted.standard_output << accepted.standard_error;
    const std::string output = accepted.file("Salida_oskaven.dat");
    std::string zeros;
    for (std::int32_t a = 1; a <= animals; ++a) {
        const std::string number = std::to_string(a);
        zeros += std::string(12 - number.size(), ' ') + number + "  0.000000000000000E+000\r\n";
    }
    EXPECT_TRUE(output == zeros) << output.substr(0, 200);

    options.files["Datos.dat"] = records(50001, 3);
    const auto stopped = test_support::run_program("oskaven", options);
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(folded(stopped.standard_output), "DATO FUERA DE RANGO 50001 50000 FIN");
    EXPECT_FALSE(stopped.has_file("Salida_oskaven.dat"));
}

// ruxenda with six fixed factors of one level: before mirroring the store holds one
// unknown-parent coefficient per animal, six animal-level counts per record and the 15
// level-level pairs; mirroring doubles them. 39985 animals and 35000 records make exactly
// 2 x (39985 + 6 x 35000 + 15) = 500000 entries; one animal more needs 500002.
TEST(SparseCapacity, AcceptsFiveHundredThousandEntriesAndStopsAtTheNext) {
    constexpr std::int32_t recorded = 35000;
    for (const std::int32_t animals : {39985, 39986}) {
        test_support::RunOptions options;
        options.files = {
            {"Parametros.dat",
             parameters(animals, 7, "1 1 1 1 1 1 " + std::to_string(animals))},
            {"Genea.dat", founders(animals)},
            {"Datos.dat", records(recorded, 6)}};
        const auto run = test_support::run_program("ruxenda", options);
        if (animals == 39985) {
            EXPECT_EQ(run.status, 0) << run.standard_output << run.standard_error;
            EXPECT_EQ(record_count(run.file("Salida_ruxenda.dat")), animals);
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(folded(run.standard_output), "MAX NO NULOS EXCEDIDO 500000 500001 FIN");
            EXPECT_FALSE(run.has_file("Salida_ruxenda.dat"));
        }
    }
}

}  // namespace
