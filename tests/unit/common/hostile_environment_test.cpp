// Runs of the suite's programs in hostile surroundings: closed standard streams, a folder the
// program may not write, a file-size limit, a pipe with no reader, an endless input record and
// an input the program may not read. Each must end in one of the text layer's own endings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/run_endings.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::case_expected;
using test_support::case_inputs;
using test_support::RunOptions;
using test_support::RunResult;
using test_support::run_program;

// The input-error line for a file of the run's folder.
std::string error_line(int number, const std::string& text, const RunResult& run,
                       const std::string& file) {
    return "textio: severe (" + std::to_string(number) + "): " + text + ", file " +
           (run.folder / file).string() + "\n";
}

// Every file the run's folder holds, by name.
std::map<std::string, std::string> folder_files(const RunResult& run) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(run.folder)) {
        files[entry.path().filename().string()] = run.file(entry.path().filename().string());
    }
    return files;
}

// A program, one of its cases and the file of the case that a test is about.
struct CaseFile {
    const char* program;
    const char* case_name;
    const char* file;
};

struct Scenario {
    const char* label;
    const char* program;
    RunOptions options;
};

// A run with console output and a normal end, a console message with its pause and a stop,
// and an input error; the jalvina input has a letter in its first number.
std::vector<Scenario> console_scenarios() {
    RunOptions bad_number = case_inputs("jalvina/typical");
    bad_number.files["Datos_Hetero"].insert(3, "x");
    return {{"lirvano echo", "lirvano", case_inputs("lirvano/five-animals")},
            {"tembaro message and pause", "tembaro", case_inputs("tembaro/own-sire")},
            {"jalvina syntax error", "jalvina", bad_number}};
}

// With standard streams closed, no file the run opens takes their place: the inputs keep their
// bytes and every file, the status and the text of the streams left open are a normal run's.
TEST(HostileEnvironment, ClosedStandardStreamsChangeNoFile) {
    const std::vector<std::vector<int>> closed_sets = {{0}, {1}, {2}, {0, 1, 2}};
    for (const Scenario& scenario : console_scenarios()) {
        const RunResult usual = run_program(scenario.program, scenario.options);
        ASSERT_FALSE(usual.standard_output.empty() && usual.standard_error.empty())
            << scenario.label;
        for (const std::vector<int>& closed : closed_sets) {
            RunOptions options = scenario.options;
            options.closed_streams = closed;
            const RunResult run = run_program(scenario.program, options);
            const std::string where = std::string(scenario.label) + ", closed " +
                                      std::to_string(closed.front()) +
                                      (closed.size() > 1 ? " to 2" : "");
            EXPECT_EQ(run.status, usual.status) << where;
            const auto files = folder_files(run);
            EXPECT_EQ(files, folder_files(usual)) << where;
            for (const auto& [name, bytes] : scenario.options.files) {
                EXPECT_EQ(files.at(name), bytes) << where << ": input " << name;
            }
            const bool output_closed = closed.size() > 1 || closed.front() == 1;
            const bool error_closed = closed.size() > 1 || closed.front() == 2;
            EXPECT_EQ(run.standard_output, output_closed ? "" : usual.standard_output) << where;
            std::string usual_error = usual.standard_error;
            if (const auto at = usual_error.find(usual.folder.string()); at != std::string::npos) {
                usual_error.replace(at, usual.folder.string().size(), run.folder.string());
            }
            EXPECT_EQ(run.standard_error, error_closed ? "" : usual_error) << where;
        }
    }
}

// A folder the program may not write, with its report there and writable: the report is
// written in full, but a "fin" that cannot be created ends the run with the write error.
TEST(HostileEnvironment, TouchMarkerThatCannotBeCreatedIsAWriteError) {
    if (!test_support::can_run_unprivileged()) GTEST_SKIP() << "no unprivileged user to run as";
    const CaseFile cases[] = {
        {"marduno", "marduno/textbook-eight-animals", "Salida_marduno"},
        {"sarvelo", "sarvelo/typical", "Salida_BLUP"},
        {"ulvesta", "ulvesta/five-traits", "Salida_Objetivo"},
        {"dorniva", "dorniva/typical", "Salida_Practica"},
        {"grumalt", "grumalt/two-by-two-by-two", "Salida_Listado"},
        {"hestoro", "hestoro/full-sibs", "Salida_Blp"},
    };
    const fs::perms read_only = fs::perms::owner_read | fs::perms::group_read |
                                fs::perms::others_read;
    for (const CaseFile& c : cases) {
        RunOptions options = case_inputs(c.case_name);
        options.unprivileged = true;
        options.files[c.file] = "an older report\r\n";
        options.modes[c.file] = fs::perms::all;
        for (const auto& [name, bytes] : case_inputs(c.case_name).files) {
            options.modes[name] = read_only;
        }
        options.folder_mode = read_only | fs::perms::owner_exec | fs::perms::group_exec |
                              fs::perms::others_exec;
        const RunResult run = run_program(c.program, options);
        EXPECT_EQ(run.status, common::WRITE_ERROR) << c.program;
        EXPECT_EQ(run.standard_error, error_line(38, "error during write", run, "fin"))
            << c.program;
        EXPECT_FALSE(run.has_file("fin")) << c.program;
        EXPECT_EQ(run.file(c.file), case_expected(c.case_name, c.file)) << c.program;
    }
}

// A file-size limit refuses the write in the middle of a record: the run ends with the write
// error naming the file, which holds the run's usual bytes up to the limit, and no marker. The
// console of these runs is a file under the same limit: lirvano's echo of 1306 bytes reaches a
// limit of 1000 before its report does, and one of 4000 inside the report.
TEST(HostileEnvironment, FileSizeLimitIsAWriteError) {
    struct Case {
        const char* program;
        const char* case_name;
        const char* refused;  // the file whose write is refused; empty for standard output
        rlim_t limit;
    };
    const Case cases[] = {
        {"lirvano", "lirvano/five-animals", "lirvano.sal", 4000},
        {"lirvano", "lirvano/five-animals", "", 1000},
        {"marduno", "marduno/textbook-eight-animals", "Salida_marduno", 500},
    };
    for (const Case& c : cases) {
        RunOptions options = case_inputs(c.case_name);
        options.file_size_limit = c.limit;
        const RunResult run = run_program(c.program, options);
        const std::string refused = c.refused;
        EXPECT_EQ(run.status, common::WRITE_ERROR) << c.program;
        EXPECT_FALSE(run.has_file("fin")) << c.program;
        if (refused.empty()) {
            EXPECT_EQ(run.standard_error,
                      "textio: severe (38): error during write, file /dev/stdout\n");
            EXPECT_EQ(run.standard_output.size(), c.limit);
            continue;
        }
        EXPECT_EQ(run.standard_error, error_line(38, "error during write", run, refused))
            << c.program;
        EXPECT_EQ(run.file(refused), case_expected(c.case_name, refused).substr(0, c.limit))
            << c.program;
    }
}

// Standard output a pipe whose reader has gone: the console text is refused, and the run ends
// with the write error naming standard output. A refused error line is dropped; the status
// stays.
TEST(HostileEnvironment, PipeWithoutReaderIsAWriteError) {
    const std::string refused_output =
        "textio: severe (38): error during write, file /dev/stdout\n";
    for (const Scenario& scenario : console_scenarios()) {
        RunOptions options = scenario.options;
        options.closed_pipe_streams = {1};
        const RunResult run = run_program(scenario.program, options);
        if (std::string(scenario.program) == "jalvina") {
            EXPECT_EQ(run.status, common::SYNTAX_ERROR);  // it writes nothing on the console
        } else {
            EXPECT_EQ(run.status, common::WRITE_ERROR) << scenario.label;
            EXPECT_EQ(run.standard_error, refused_output) << scenario.label;
            EXPECT_FALSE(run.has_file("fin")) << scenario.label;
        }
        options.closed_pipe_streams = {1, 2};
        const RunResult silent = run_program(scenario.program, options);
        EXPECT_EQ(silent.status, run.status) << scenario.label;
    }
}

// The pause text goes through the same check: a refused pause prompt is a write error too.
TEST(HostileEnvironment, RefusedPauseTextIsAWriteError) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    EXPECT_EXIT(
        {
            dup2(ends[1], STDOUT_FILENO);
            common::pause_for_enter("FIN");
        },
        ::testing::ExitedWithCode(38),
        "^textio: severe \\(38\\): error during write, file /dev/stdout\n$");
    close(ends[1]);
}

// An input record with no line end that outgrows the memory the process may use ends the run
// as an input error naming the file, not as an abort. The address-space limit cannot be used
// with the address sanitizer, which reserves far more than any limit would allow.
TEST(HostileEnvironment, EndlessRecordIsTooLongToHold) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit does not work under the address sanitizer";
#else
    struct Case {
        const char* program;
        const char* input;
    };
    const Case cases[] = {
        {"fenolda", "Originales.dat"}, {"marduno", "Datos_marduno"}, {"jalvina", "Datos_Hetero"}};
    for (const Case& c : cases) {
        RunOptions options;
        options.links[c.input] = "/dev/zero";
        options.address_space_limit = rlim_t{512} << 20;
        const RunResult run = run_program(c.program, options);
        EXPECT_EQ(run.status, common::RECORD_TOO_LONG_ERROR) << c.program;
        EXPECT_EQ(run.standard_error, error_line(22, "input record too long", run, c.input))
            << c.program;
        EXPECT_FALSE(run.has_file("fin")) << c.program;
    }
#endif
}

// An input that exists but may not be read keeps error 24 and its status, and says why.
TEST(HostileEnvironment, UnreadableInputSaysWhy) {
    if (!test_support::can_run_unprivileged()) GTEST_SKIP() << "no unprivileged user to run as";
    const CaseFile cases[] = {{"fenolda", "pipeline/typical", "Originales.dat"},
                              {"marduno", "marduno/textbook-eight-animals", "Datos_marduno"},
                              {"jalvina", "jalvina/typical", "Datos_Hetero"}};
    for (const CaseFile& c : cases) {
        RunOptions options = case_inputs(c.case_name);
        options.unprivileged = true;
        options.modes[c.file] = fs::perms::none;
        const RunResult run = run_program(c.program, options);
        EXPECT_EQ(run.status, common::END_OF_FILE_ERROR) << c.program;
        EXPECT_EQ(run.standard_error,
                  error_line(24, "could not open the file for reading: Permission denied", run,
                             c.file))
            << c.program;
        EXPECT_EQ(fs::status(run.folder / c.file).permissions(), fs::perms::none) << c.program;
        fs::permissions(run.folder / c.file, fs::perms::owner_read);
        EXPECT_EQ(run.file(c.file), options.files.at(c.file)) << c.program;
        EXPECT_FALSE(run.has_file("fin")) << c.program;
    }
}

}  // namespace
