#include "tests/support/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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

constexpr uid_t UNPRIVILEGED_ID = 65534;

// Switches the process to user and group 65534; false when the system refuses.
bool become_unprivileged() {
    return setgroups(0, nullptr) == 0 && setgid(UNPRIVILEGED_ID) == 0 &&
           setuid(UNPRIVILEGED_ID) == 0;
}

void set_limit(int resource, const std::optional<rlim_t>& limit) {
    if (!limit) return;
    const rlimit both{*limit, *limit};
    if (setrlimit(resource, &both) != 0) _exit(125);
}

// In the child: standard input, output and error from the files (or the closed pipes), the
// streams asked for closed, the limits set, the signal dispositions the test process may have
// changed reset to their defaults, and the user switched.
void prepare_child(const fs::path& folder, const RunOptions& options,
                   const std::map<int, int>& pipe_ends) {
    if (chdir(folder.c_str()) != 0) _exit(125);
    const fs::path streams[] = {folder.parent_path() / "stdin", folder.parent_path() / "stdout",
                                folder.parent_path() / "stderr"};
    for (int stream = 0; stream <= 2; ++stream) {
        const auto pipe_end = pipe_ends.find(stream);
        const int fd = pipe_end != pipe_ends.end()
            ? pipe_end->second
            : open(streams[stream].c_str(), stream == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC,
                   0644);
        if (fd < 0 || dup2(fd, stream) < 0) _exit(125);
        if (fd > 2) close(fd);
    }
    for (const int stream : options.closed_streams) close(stream);
    set_limit(RLIMIT_FSIZE, options.file_size_limit);
    set_limit(RLIMIT_AS, options.address_space_limit);
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    if (options.unprivileged && geteuid() == 0 && !become_unprivileged()) _exit(125);
}

// Runs one program in the folder with standard input, output and error redirected to files,
// and returns its exit status.
int run_one(const std::string& program, const fs::path& folder, const RunOptions& options) {
    if (options.clock && !fs::is_regular_file(SUITE_FAKETIME_LIBRARY)) {
        throw std::runtime_error("a fixed clock needs libfaketime.so.1 preloaded, and \"" +
                                 std::string(SUITE_FAKETIME_LIBRARY) + "\" is no such file");
    }
    write_whole_file(folder.parent_path() / "stdin", options.standard_input);
    write_whole_file(folder.parent_path() / "stdout", "");
    write_whole_file(folder.parent_path() / "stderr", "");
    // Each pipe loses its reader before the program starts, so its first write is refused.
    std::map<int, int> pipe_ends;
    for (const int stream : options.closed_pipe_streams) {
        int ends[2];
        if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
        close(ends[0]);
        pipe_ends[stream] = ends[1];
    }

    // An unprivileged run starts a copy beside its folder, which it can reach wherever the
    // build lies.
    fs::path executable = program_path(program);
    if (options.unprivileged && geteuid() == 0) {
        const fs::path copy = folder.parent_path() / program;
        fs::copy_file(executable, copy, fs::copy_options::overwrite_existing);
        executable = copy;
    }
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        prepare_child(folder, options, pipe_ends);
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
    for (const auto& [stream, fd] : pipe_ends) close(fd);
    int wait_status = 0;
    if (waitpid(pid, &wait_status, 0) < 0) throw std::runtime_error("waitpid failed");
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    return 128 + WTERMSIG(wait_status);
}

// Places the files, links and modes of the options in the folder, then sets its own mode; a
// folder for an unprivileged run is open to all unless a mode is given, and so is the way to it.
void prepare_folder(const fs::path& folder, const RunOptions& options) {
    for (const auto& [name, bytes] : options.files) write_whole_file(folder / name, bytes);
    for (const auto& [name, target] : options.links) fs::create_symlink(target, folder / name);
    for (const auto& [name, mode] : options.modes) fs::permissions(folder / name, mode);
    if (options.unprivileged) {
        fs::permissions(folder.parent_path(), fs::perms::owner_all | fs::perms::group_exec |
                                                  fs::perms::others_exec);
    }
    if (options.folder_mode) {
        fs::permissions(folder, *options.folder_mode);
    } else if (options.unprivileged) {
        fs::permissions(folder, fs::perms::all);
    }
}

}  // namespace

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "suite-run-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the string must be writable and holds the
    // real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // Folders a test made read-only are opened up again, so that they can be emptied.
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto entry = fs::recursive_directory_iterator(path_, ignored);
         entry != fs::recursive_directory_iterator(); entry.increment(ignored)) {
        if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
            fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(path_, ignored);
}

bool RunResult::has_file(const std::string& name) const { return fs::exists(folder / name); }

std::string RunResult::file(const std::string& name) const {
    return read_whole_file(folder / name);
}

fs::path program_path(const std::string& program) { return fs::path(SUITE_BIN_DIR) / program; }

bool can_run_unprivileged() {
    if (geteuid() != 0) return true;
    const std::string temporary = fs::temp_directory_path().string();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const bool reachable = become_unprivileged() && access(temporary.c_str(), X_OK) == 0;
        _exit(reachable ? 0 : 1);
    }
    int wait_status = 0;
    return waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status) &&
           WEXITSTATUS(wait_status) == 0;
}

RunOptions case_inputs(const std::string& case_name) {
    const fs::path folder = fs::path(SUITE_CASES_DIR) / case_name;
    RunOptions options;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "in")) {
        options.files[entry.path().filename().string()] = read_whole_file(entry.path());
    }
    if (fs::exists(folder / "clock")) {
        std::string clock = read_whole_file(folder / "clock");
        clock.erase(clock.find_last_not_of(" \r\n") + 1);
        options.clock = clock;
    }
    if (fs::exists(folder / "stdin")) options.standard_input = read_whole_file(folder / "stdin");
    return options;
}

std::string case_expected(const std::string& case_name, const std::string& file) {
    return read_whole_file(fs::path(SUITE_CASES_DIR) / case_name / "expected" / file);
}

RunResult run_program(const std::string& program, const RunOptions& options) {
    return run_programs({program}, options);
}

RunResult run_programs(const std::vector<std::string>& programs, const RunOptions& options) {
    RunResult result;
    result.owner = std::make_shared<TemporaryFolder>();
    result.folder = result.owner->path() / "run";
    fs::create_directory(result.folder);
    prepare_folder(result.folder, options);

    for (const std::string& program : programs) {
        result.status = run_one(program, result.folder, options);
        if (result.status != 0) break;
    }
    result.standard_output = read_whole_file(result.owner->path() / "stdout");
    result.standard_error = read_whole_file(result.owner->path() / "stderr");
    return result;
}

}  // namespace test_support
