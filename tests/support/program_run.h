// Runs a built program of the suite as a real process in a fresh folder, the way the front end
// does (no arguments, its files in the working directory), for tests that check what a run
// leaves behind: files, console text and exit status.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct RunOptions {
    std::map<std::string, std::string> files;  // name -> bytes, placed in the folder first
    std::optional<std::string> clock;           // "YYYY-MM-DD HH:MM:SS" UTC, fixed by faketime
    std::string standard_input;                 // what standard input holds
};

class TemporaryFolder;

struct RunResult {
    int status = -1;                 // exit status (128 + signal when killed)
    std::string standard_output;
    std::string standard_error;
    std::filesystem::path folder;    // the run's folder, kept while the result lives

    bool has_file(const std::string& name) const;
    std::string file(const std::string& name) const;  // bytes of a file of the folder

    std::shared_ptr<TemporaryFolder> owner;
};

// Path of a built program of the suite.
std::filesystem::path program_path(const std::string& program);

// Runs the program with no arguments in a fresh folder holding options.files, under faketime
// with TZ=UTC when a clock is given, and returns what it left.
RunResult run_program(const std::string& program, const RunOptions& options);

// Runs several programs one after the other in the same fresh folder, stopping at the first
// nonzero status; the result is the last program's.
RunResult run_programs(const std::vector<std::string>& programs, const RunOptions& options);

// A fresh empty folder under the system's temporary folder, removed by the destructor.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace test_support
