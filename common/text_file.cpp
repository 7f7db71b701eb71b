#include "common/text_file.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/run_endings.h"

namespace common {

namespace {

// The suite's programs open at most a handful of files; a run that needs more is a
// programming error.
constexpr std::size_t MAX_OPEN_FILES = 32;

std::array<TextFile, MAX_OPEN_FILES> open_files;
std::array<bool, MAX_OPEN_FILES> slot_in_use{};

constexpr std::size_t READ_CHUNK = 65536;

// Drops the leading and trailing blanks and the trailing zero bytes of a stored name.
std::string_view trimmed_name(std::string_view name) {
    const auto first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = name.find_last_not_of(std::string_view(" \0", 2));
    return name.substr(first, last - first + 1);
}

// The name resolved against the working directory; the name itself when the working directory
// has no path (it was removed), so that it is still opened there and never at the root.
std::string full_path(std::string_view name) {
    if (!name.empty() && name.front() == '/') return std::string(name);
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return std::string(name);
    std::string path = cwd;
    std::free(cwd);
    if (path.back() != '/') path += '/';
    path += name;
    return path;
}

// Opens for reading and writing, else for reading only, else for writing only.
void open_descriptor(TextFile& file) {
    const char* path = file.path.c_str();
    if ((file.fd = open(path, O_RDWR | O_CREAT, 0666)) >= 0) {
        file.can_read = file.can_write = true;
    } else if ((file.fd = open(path, O_RDONLY)) >= 0) {
        file.can_read = true;
    } else {
        file.read_open_error = errno;
        if ((file.fd = open(path, O_WRONLY)) >= 0) file.can_write = true;
    }
}

TextFile make_standard_output() {
    TextFile file;
    file.path = "/dev/stdout";
    file.fd = STDOUT_FILENO;
    file.can_write = true;
    file.console = true;
    return file;
}

// Hands all the bytes to the operating system; one call unless it takes them in parts.
bool write_all(TextFile& file, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = file.console
            ? write(file.fd, bytes.data() + done, bytes.size() - done)
            : pwrite(file.fd, bytes.data() + done, bytes.size() - done,
                     static_cast<off_t>(file.write_offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Cuts the file after its first bytes; a device or a pipe has nothing to cut.
void cut_after(TextFile& file, std::int64_t length) {
    if (file.console) return;
    if (ftruncate(file.fd, static_cast<off_t>(length)) != 0 && errno != EINVAL) {
        stop_on_input_error(WRITE_ERROR, file);
    }
}

// Before main, and before any file is opened: descriptors 0, 1 and 2 stay reserved for the
// console, so that a file the run opens never takes one of them and console text never lands
// in a data file; each one found closed is opened on the null device (0 for reading, 1 and 2
// for writing). With no null device to open, the run ends at once, before it touches a file.
// A write that the system refuses (a file-size limit, a pipe whose reader has gone) then
// returns its error instead of killing the process, and the run ends with the write error.
__attribute__((constructor(101))) void prepare_process() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) _exit(WRITE_ERROR);
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

// Reads more bytes of the file into its buffer, dropping the bytes already taken.
// Returns false once the file has no more bytes (or cannot be read).
bool fill_buffer(TextFile& file) {
    FreeFormatReader& reader = file.reader;
    if (reader.at_end) return false;
    reader.buffer.erase(0, reader.buffer_pos);
    reader.buffer_pos = 0;
    const std::size_t old_size = reader.buffer.size();
    reader.buffer.resize(old_size + READ_CHUNK);
    ssize_t n;
    do {
        n = file.can_read ? read(file.fd, reader.buffer.data() + old_size, READ_CHUNK) : 0;
    } while (n < 0 && errno == EINTR);
    reader.buffer.resize(old_size + static_cast<std::size_t>(n > 0 ? n : 0));
    if (n <= 0) reader.at_end = true;
    return n > 0;
}

}  // namespace

TextFile& open_or_create(std::string_view name) {
    std::size_t slot = 0;
    while (slot < MAX_OPEN_FILES && slot_in_use[slot]) ++slot;
    if (slot == MAX_OPEN_FILES) std::abort();
    slot_in_use[slot] = true;
    TextFile& file = open_files[slot];
    file = TextFile{};
    file.path = full_path(trimmed_name(name));
    open_descriptor(file);
    file.cut_pending = file.can_write;
    return file;
}

bool file_exists(std::string_view name) {
    struct stat info;
    return stat(full_path(trimmed_name(name)).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

void close_file(TextFile& file) {
    if (file.console) return;
    for (std::size_t slot = 0; slot < MAX_OPEN_FILES; ++slot) {
        if (&open_files[slot] != &file || !slot_in_use[slot]) continue;
        if (file.fd >= 0) close(file.fd);
        file.fd = -1;
        file.can_read = file.can_write = file.cut_pending = false;
        file.reader = FreeFormatReader{};
        slot_in_use[slot] = false;
    }
}

void close_all_files() {
    for (TextFile& file : open_files) close_file(file);
}

TextFile& standard_output() {
    static TextFile console = make_standard_output();
    return console;
}

void write_to_standard_output(std::string_view bytes) {
    TextFile& console = standard_output();
    if (!write_all(console, bytes)) stop_on_input_error(WRITE_ERROR, console);
}

void write_record(TextFile& file, std::string_view bytes) {
    std::string record;
    record.reserve(bytes.size() + 2);
    record.append(bytes).append("\r\n");
    if (!file.can_write || !write_all(file, record)) stop_on_input_error(WRITE_ERROR, file);
    file.write_offset += static_cast<std::int64_t>(record.size());
    if (file.cut_pending) cut_after(file, file.write_offset);
    file.cut_pending = false;
}

void empty_file(TextFile& file) {
    if (!file.can_write) stop_on_input_error(WRITE_ERROR, file);
    cut_after(file, 0);
    file.write_offset = 0;
    file.cut_pending = false;
}

bool next_record(TextFile& file) {
    FreeFormatReader& reader = file.reader;
    std::size_t searched = reader.buffer_pos;
    std::size_t line_end;
    while ((line_end = reader.buffer.find('\n', searched)) == std::string::npos) {
        searched = reader.buffer.size() - reader.buffer_pos;
        if (!fill_buffer(file)) {
            reader.record.clear();
            reader.record_pos = 0;
            return false;
        }
    }
    std::size_t length = line_end - reader.buffer_pos;
    if (length > 0 && reader.buffer[line_end - 1] == '\r') --length;
    reader.record.assign(reader.buffer, reader.buffer_pos, length);
    reader.record_pos = 0;
    reader.buffer_pos = line_end + 1;
    return true;
}

}  // namespace common
