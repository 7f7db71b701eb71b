#include "tests/support/program_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {

namespace fs = std::filesystem;

namespace {

std::string read_whole_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_whole_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Runs one program in the folder with standard input, output and error redirected to files,
// and returns its exit status.
int run_one(const std::string& program, const fs::path& folder, const RunOptions& options) {
    const fs::path input = folder.parent_path() / "stdin";
    const fs::path output = folder.parent_path() / "stdout";
    const fs::path error = folder.parent_path() / "stderr";
    write_whole_file(input, options.standard_input);

    const std::string executable = program_path(program).string();
    if (options.clock && !fs::is_regular_file(SUITE_FAKETIME_LIBRARY)) {
        throw std::runtime_error("a fixed clock needs libfaketime.so.1 preloaded, and \"" +
                                 std::string(SUITE_FAKETIME_LIBRARY) + "\" is no such file");
    }
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(125);
        const int in_fd = open(input.c_str(), O_RDONLY);
        const int out_fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err_fd = open(error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in_fd < 0 || out_fd < 0 || err_fd < 0) _exit(125);
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=1:exitcode=86", 1);
        setenv("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1:exitcode=87", 1);
        if (options.clock) {
            // What the faketime wrapper does, without its shared semaphore.
            setenv("TZ", "UTC", 1);
            setenv("FAKETIME", options.clock->c_str(), 1);
            setenv("LD_PRELOAD", SUITE_FAKETIME_LIBRARY, 1);
        }
        execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int wait_status = 0;
    if (waitpid(pid, &wait_status, 0) < 0) throw std::runtime_error("waitpid failed");
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    return 128 + WTERMSIG(wait_status);
}

}  // namespace

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "suite-run-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

bool RunResult::has_file(const std::string& name) const { return fs::exists(folder / name); }

std::string RunResult::file(const std::string& name) const {
    return read_whole_file(folder / name);
}

fs::path program_path(const std::string& program) { return fs::path(SUITE_BIN_DIR) / program; }

RunResult run_program(const std::string& program, const RunOptions& options) {
    return run_programs({program}, options);
}

RunResult run_programs(const std::vector<std::string>& programs, const RunOptions& options) {
    RunResult result;
    result.owner = std::make_shared<TemporaryFolder>();
    result.folder = result.owner->path() / "run";
    fs::create_directory(result.folder);
    for (const auto& [name, bytes] : options.files) write_whole_file(result.folder / name, bytes);

    for (const std::string& program : programs) {
        result.status = run_one(program, result.folder, options);
        if (result.status != 0) break;
    }
    result.standard_output = read_whole_file(result.owner->path() / "stdout");
    result.standard_error = read_whole_file(result.owner->path() / "stderr");
    return result;
}

}  // namespace test_support
