// Runs a built program of the suite as a real process in a fresh folder, the way the front end
// does (no arguments, its files in the working directory), for tests that check what a run
// leaves behind: files, console text and exit status.
#pragma once

#include <sys/resource.h>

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

    // Hostile surroundings, for the tests of how a run ends in them.
    std::map<std::string, std::filesystem::path> links;      // name -> target of a symlink
    std::map<std::string, std::filesystem::perms> modes;     // name -> permissions, set last
    std::optional<std::filesystem::perms> folder_mode;      // permissions of the run's folder
    std::vector<int> closed_streams;       // of 0, 1, 2: closed when the program starts
    std::vector<int> closed_pipe_streams;  // of 1, 2: a pipe whose read end is already closed
    std::optional<rlim_t> file_size_limit;      // RLIMIT_FSIZE of the program, in bytes
    std::optional<rlim_t> address_space_limit;  // RLIMIT_AS of the program, in bytes
    bool unprivileged = false;  // run as user and group 65534 when the tests run as root
};

// True when a program can be run with options.unprivileged: the tests run as an ordinary user,
// or as root able to switch to user 65534, who can then reach the temporary folder.
bool can_run_unprivileged();

// The inputs of a program case of tests/cases ("lirvano/five-animals"): its in/ files, its
// clock and its standard input; and one of the files the case expects.
RunOptions case_inputs(const std::string& case_name);
std::string case_expected(const std::string& case_name, const std::string& file);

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
