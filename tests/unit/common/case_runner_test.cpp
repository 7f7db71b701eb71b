// The program-case runner on cases that must fail: it names the first record that differs, and
// it refuses a clocked case without the library that fixes the clock.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path RUNNER = fs::path(__FILE__).parent_path().parent_path().parent_path() / "run_case.sh";

void put_bytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the runner on the case folder; returns its exit status and what it printed.
int run_runner(const fs::path& case_folder, std::string& output,
               const std::string& faketime_library = SUITE_FAKETIME_LIBRARY) {
    const std::string command = "bash '" + RUNNER.string() + "' '" + case_folder.string() + "' '" +
                                SUITE_BIN_DIR + "' '" + faketime_library + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// textdemo stops at its first read: given "a\r\nb\r\n" it finds no number (error 59) and
// leaves the file unchanged; without it, it creates the file empty (error 24). Each case expects
// other bytes for that file.
TEST(CaseRunner, NamesTheFirstDifferingRecord) {
    struct Case {
        const char* name;
        bool has_input;
        const char* status;
        std::string expected_input;
        const char* record;
    };
    const Case cases[] = {
        {"second record differs", true, "59", "a\r\nc\r\n", "first differing record: 2"},
        {"actual file is longer", true, "59", "a\r\n", "first differing record: 2"},
        {"actual file is shorter", true, "59", "a\r\nb\r\nc\r\n", "first differing record: 3"},
        {"actual file is empty", false, "24", "a\r\nb\r\n", "first differing record: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test_support::TemporaryFolder folder;
        const fs::path case_folder = folder.path() / "case";
        put_bytes(case_folder / "program", "textdemo\n");
        put_bytes(case_folder / "status", std::string(c.status) + "\n");
        if (c.has_input) put_bytes(case_folder / "in" / "Demo_in", "a\r\nb\r\n");
        put_bytes(case_folder / "expected" / "Demo_in", c.expected_input);
        std::string output;
        EXPECT_EQ(run_runner(case_folder, output), 1) << output;
        EXPECT_NE(output.find("FAIL: file Demo_in differs"), std::string::npos) << output;
        EXPECT_NE(output.find(c.record), std::string::npos) << output;
    }
}

// A clocked case runs only with libfaketime preloaded: given no library, or a path that is no
// file, the runner fails before running anything rather than fall back to another clock.
TEST(CaseRunner, RefusesAClockedCaseWithoutTheLibrary) {
    const test_support::TemporaryFolder folder;
    const fs::path case_folder = folder.path() / "case";
    put_bytes(case_folder / "program", "textdemo\n");
    put_bytes(case_folder / "clock", "2026-03-01 12:34:56\n");
    put_bytes(case_folder / "status", "24\n");
    put_bytes(case_folder / "expected" / "Demo_in", "");
    put_bytes(case_folder / "expected" / "Demo_out", "");
    for (const std::string& library : {std::string(), (folder.path() / "none.so.1").string()}) {
        SCOPED_TRACE("library '" + library + "'");
        std::string output;
        EXPECT_EQ(run_runner(case_folder, output, library), 1) << output;
        EXPECT_NE(output.find("no libfaketime.so.1 was given"), std::string::npos) << output;
    }
    std::string output;
    EXPECT_EQ(run_runner(case_folder, output), 0) << output;
}

}  // namespace
