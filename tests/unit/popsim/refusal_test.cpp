// Input outside the programs' limits is refused right after it is read: a console message,
// status 1, no marker, and the report of an earlier run left as it was.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

// Feeds parameter files to vescalo, quemaro and lirvano through the test runner and judges each
// run by its status, console text and files. Small builders turn a few varied values into a
// complete input, so a table row shows only what matters to its case. The refusal tables pass
// through one shared check, which plants an old report beforehand and compares it afterwards. A
// last table holds values on or just inside the limits and expects a normal finish.
const std::string OLD_REPORT = "report of an earlier run\r\n";

// One value per record, as the front end writes the parameter files.
std::string records(const std::vector<std::string>& values) {
    std::string text;
    // The last record gets its line end too, so two values give two complete lines.
    for (const std::string& v : values) text += v + "\r\n";
    return text;
}

// One table row. The label appears only in failure messages, where it identifies the case, since
// gtest reports the line inside the shared check.
struct Refusal {
    std::string label;
    std::string program;
    std::string input_name;
    std::string input;
    std::string report_name;
};

// Counts a last line without a line end as well, while a final line end adds nothing: "a\nb" and
// "a\nb\n" both give 2, and empty text gives 0.
int line_count(const std::string& text) {
    std::istringstream in(text);
    int count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
}

// The console holds the records echoed before the refusal, then its one-record message.
void expect_refused(const Refusal& c, int echoed_records = 0) {
    test_support::RunOptions options;
    options.files[c.input_name] = c.input;
    // Planted under the name the program writes to, so that even opening the report and truncating
    // it before the refusal would show up in the comparison below.
    options.files[c.report_name] = OLD_REPORT;
    options.clock = "2026-03-10 10:00:00";
    const test_support::RunResult run = test_support::run_program(c.program, options);
    EXPECT_EQ(run.status, 1) << c.label;
    EXPECT_NE(run.standard_output.find(c.program + ":"), std::string::npos) << c.label << "\n" << run.standard_output;
    // An exact count, so a message spread over two lines or an echo cut short fails as well.
    EXPECT_EQ(line_count(run.standard_output), echoed_records + 1) << c.label << "\n" << run.standard_output;
    EXPECT_FALSE(run.has_file("fin")) << c.label;
    EXPECT_EQ(run.file(c.report_name), OLD_REPORT) << c.label;
    EXPECT_EQ(run.file(c.input_name), c.input) << c.label;
}

// N, p1, p2, Va, Vd, Ve, nprog, proportion, ngen
std::string vescalo_input(const std::string& n, const std::string& p1, const std::string& nprog,
                          const std::string& proportion) {
    // p2, the variances and ngen stay fixed at accepted values, which leaves the varied argument
    // as the reason for a refusal.
    return records({n, p1, "0.5", "50", "25", "25", nprog, proportion, "2"});
}

TEST(Refusal, VescaloOutsideItsLimits) {
    // The proportion is judged through the number of parents it gives: 100 x 0.005 = 0.5 is less
    // than one parent, and 100 x 1.02 = 102 is more than N.
    const Refusal cases[] = {
        {"N of 0", "vescalo", "Datos_SRR", vescalo_input("0", "0.5", "2", "0.5"), "Salida_SRR"},
        {"N above 5000", "vescalo", "Datos_SRR", vescalo_input("5001", "0.5", "2", "0.5"), "Salida_SRR"},
        {"no parent selected", "vescalo", "Datos_SRR", vescalo_input("100", "0.5", "2", "0.005"), "Salida_SRR"},
        {"more parents than N", "vescalo", "Datos_SRR", vescalo_input("100", "0.5", "2", "1.02"), "Salida_SRR"},
        {"p1 of 0", "vescalo", "Datos_SRR", vescalo_input("100", "0", "2", "0.5"), "Salida_SRR"},
        {"p1 of 1", "vescalo", "Datos_SRR", vescalo_input("100", "1", "2", "0.5"), "Salida_SRR"},
        {"p1 negative", "vescalo", "Datos_SRR", vescalo_input("100", "-0.2", "2", "0.5"), "Salida_SRR"},
        {"p1 not a number", "vescalo", "Datos_SRR", vescalo_input("100", "NaN", "2", "0.5"), "Salida_SRR"},
        {"nprog of 0", "vescalo", "Datos_SRR", vescalo_input("100", "0.5", "0", "0.5"), "Salida_SRR"},
        {"progeny count overflow", "vescalo", "Datos_SRR", vescalo_input("5000", "0.5", "4295", "0.5"), "Salida_SRR"},
    };
    for (const Refusal& c : cases) expect_refused(c);
}

// Va, Vd, Ve, generations, lower proportion, upper proportion, type
std::string quemaro_input(const std::string& lower, const std::string& upper, const std::string& type) {
    return records({"50", "25", "25", "2", lower, upper, type});
}

TEST(Refusal, QuemaroOutsideItsLimits) {
    // The type decides which proportions count: type 1 is tested through the lower one, type 3
    // through the upper one, and type 2 through both, where 0.5 + 0.5 leaves nobody between the
    // tails.
    const Refusal cases[] = {
        {"type 0", "quemaro", "Datos_Selec", quemaro_input("0.2", "0.2", "0"), "Salida_Selec"},
        {"type 4", "quemaro", "Datos_Selec", quemaro_input("0.2", "0.2", "4"), "Salida_Selec"},
        {"empty lower tail", "quemaro", "Datos_Selec", quemaro_input("0.00005", "0.2", "1"), "Salida_Selec"},
        {"lower tail above N", "quemaro", "Datos_Selec", quemaro_input("1.2", "0.2", "1"), "Salida_Selec"},
        {"empty upper tail", "quemaro", "Datos_Selec", quemaro_input("0.2", "0", "3"), "Salida_Selec"},
        {"upper tail beyond any count", "quemaro", "Datos_Selec", quemaro_input("0.2", "1e30", "3"), "Salida_Selec"},
        {"negative tail in the middle", "quemaro", "Datos_Selec", quemaro_input("-0.1", "0.2", "2"), "Salida_Selec"},
        {"tails leave no middle", "quemaro", "Datos_Selec", quemaro_input("0.5", "0.5", "2"), "Salida_Selec"},
    };
    for (const Refusal& c : cases) expect_refused(c);
}

// A, B; the 20 pedigree lines (the first ones given, the rest "0 0"); founder labels A+1..A+20.
std::string lirvano_input(int animals, const std::vector<std::string>& parents) {
    std::ostringstream text;
    text << animals << " 10\r\n";
    // Twenty lines are written whatever the number of animals, so the layout holds even for 0 or
    // 21. The cast keeps the comparison between signed integers.
    for (int i = 0; i < 20; ++i) text << (i < int(parents.size()) ? parents[std::size_t(i)] : "0 0") << "\r\n";
    for (int k = 1; k <= 20; ++k) text << animals + k << " 0\r\n";
    return text.str();
}

TEST(Refusal, LirvanoOutsideItsLimitsAfterTheEcho) {
    // With 3 animals the founder labels run from 4 to 23, so 24 is the first beyond them and 3.5
    // falls in the gap below. Line i holds the parents of animal i: "3 1" on the second line names
    // an animal that comes later. In the grandparent case the bad label 30 belongs to animal 1,
    // reached from animal 3 through animal 2.
    const Refusal cases[] = {
        {"no animal", "lirvano", "lirvano.dat", lirvano_input(0, {}), "lirvano.sal"},
        {"21 animals", "lirvano", "lirvano.dat", lirvano_input(21, {}), "lirvano.sal"},
        {"own parent", "lirvano", "lirvano.dat", lirvano_input(3, {"4 5", "2 1", "1 2"}), "lirvano.sal"},
        {"later parent", "lirvano", "lirvano.dat", lirvano_input(3, {"4 5", "3 1", "1 2"}), "lirvano.sal"},
        {"parent below 1", "lirvano", "lirvano.dat", lirvano_input(3, {"4 5", "0.5 1", "1 2"}), "lirvano.sal"},
        {"label between A and A + 1", "lirvano", "lirvano.dat", lirvano_input(3, {"4 3.5", "4 1", "1 2"}),
         "lirvano.sal"},
        {"label beyond the founders", "lirvano", "lirvano.dat", lirvano_input(3, {"4 24", "4 1", "1 2"}),
         "lirvano.sal"},
        {"label beyond the founders on a grandparent", "lirvano", "lirvano.dat",
         lirvano_input(3, {"4 30", "1 5", "2 6"}), "lirvano.sal"},
        {"label not a number", "lirvano", "lirvano.dat", lirvano_input(3, {"4 5", "4 1", "1 NaN"}), "lirvano.sal"},
    };
    for (const Refusal& c : cases) {
        // The whole input is echoed first: 1 header, 20 pedigree and 20 founder lines make 41, so
        // the console must hold 42 lines.
        expect_refused(c, 41);
        // Without an earlier report, none is created.
        test_support::RunOptions options;
        // Fresh options are needed because the shared check plants a report; here only the input
        // exists before the run.
        options.files[c.input_name] = c.input;
        EXPECT_FALSE(test_support::run_program("lirvano", options).has_file("lirvano.sal")) << c.label;
    }
}

TEST(Refusal, LimitsThemselvesAreAccepted) {
    struct Accepted {
        std::string label;
        std::string program;
        std::string input_name;
        std::string input;
    };
    // Proportions 0.5 and 0.4999 leave 0.0001, which is the single individual of the label when
    // the population is 10000. The upper value 7 passes because type 1 ignores it. In the first
    // lirvano case animals 3 and 4 descend only through animal 1, so the labels 30 and 4.5 of
    // animal 2, outside 5 to 24, do no harm. In the second, founders run from 21 to 40 and 40.9 is
    // still accepted.
    const Accepted cases[] = {
        {"one individual selfed", "vescalo", "Datos_SRR", records({"1", "0.5", "0.5", "50", "25", "25", "1", "1", "1"})},
        {"p1 just inside", "vescalo", "Datos_SRR", records({"10", "0.999", "0.5", "50", "25", "25", "1", "0.1", "0"})},
        {"every individual a parent", "quemaro", "Datos_Selec", quemaro_input("0", "0", "2")},
        {"a middle of one", "quemaro", "Datos_Selec", quemaro_input("0.5", "0.4999", "2")},
        {"the whole population as lower tail", "quemaro", "Datos_Selec", quemaro_input("1", "7", "1")},
        {"labels outside the founders on animals the target does not descend from", "lirvano", "lirvano.dat",
         lirvano_input(4, {"5 6", "30 4.5", "1 1", "1 1"})},
        {"labels at both ends", "lirvano", "lirvano.dat",
         lirvano_input(20, {"21 40.9", "1 1", "2 1.5", "3 2", "4 3", "5 4", "6 5", "7 6", "8 7", "9 8",
                            "10 9", "11 10", "12 11", "13 12", "14 13", "15 14", "16 15", "17 16", "18 17", "19 18"})},
    };
    for (const Accepted& c : cases) {
        test_support::RunOptions options;
        options.files[c.input_name] = c.input;
        options.clock = "2026-03-10 10:00:00";
        const test_support::RunResult run = test_support::run_program(c.program, options);
        EXPECT_EQ(run.status, 0) << c.label << "\n" << run.standard_output << run.standard_error;
        EXPECT_TRUE(run.has_file("fin")) << c.label;
    }
}

}  // namespace
