/*
 * Ends a run with a message and an exit status, and holds the console pause, the guarded division
 * and the completion marker. Input, write and division errors are built into one line that goes to
 * standard error, and the error number doubles as the exit status. Refused input is reported on
 * standard output instead and ends with status 1. Both routes call close_all_files before
 * std::exit.
 */
#include "common/run_endings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "common/free_format_writer.h"

namespace common {

namespace {

// Hands the bytes to standard error; a refusal there cannot be reported, so they are dropped.
void write_standard_error(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(STDERR_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write may take only part of the bytes, so the loop drops what was accepted and sends
        // the rest.
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The one line of an input-style error on standard error; the text layer names itself
// "textio".
[[noreturn]] void stop_with_severe_error(int number, std::string_view text,
                                         std::string_view file_path) {
    std::string line = "textio: severe (" + std::to_string(number) + "): ";
    line.append(text);
    // With error 24 and path "a.dat" the line ends "severe (24): end-of-file during read, file
    // a.dat"; an empty path, as for a division, leaves the file part out.
    if (!file_path.empty()) line.append(", file ").append(file_path);
    line += '\n';
    stop_with_error_text(line, number);
}

std::string_view input_error_text(int number) {
    switch (number) {
        case END_OF_FILE_ERROR: return "end-of-file during read";
        case RECORD_TOO_LONG_ERROR: return "input record too long";
        case SYNTAX_ERROR: return "syntax error in free-format input";
        case CONVERSION_ERROR: return "input conversion error";
        case WRITE_ERROR: return "error during write";
        default: return "input error";
    }
}

// Reads one byte at a time, so nothing past the line end is taken from standard input. The newline
// stays in the line, and a true result means the line holds at least one character, which lets
// pause_for_enter call front().
bool read_line_from_standard_input(std::string& line) {
    line.clear();
    char c;
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return !line.empty();
        line += c;
        if (c == '\n') return true;
    }
}

}  // namespace

void stop_run() {
    close_all_files();
    std::exit(1);
}

void stop_with_error_text(std::string_view text, int status) {
    write_standard_error(text);
    close_all_files();
    std::exit(status);
}

void stop_on_refused_input(std::string_view program, std::string_view reason) {
    std::string message(program);
    message.append(": ").append(reason);
    write_free(standard_output(), {std::string_view(message)});
    stop_run();
}

void stop_on_input_error(int number, const TextFile& file) {
    // A failed open surfaces here as an end of file, so the saved open error replaces the text
    // while the number stays the same.
    if (number == END_OF_FILE_ERROR && file.read_open_error != 0) {
        const std::string text = std::string("could not open the file for reading: ") +
                                 std::strerror(file.read_open_error);
        stop_with_severe_error(number, text, file.path);
    }
    stop_with_severe_error(number, input_error_text(number), file.path);
}

void stop_on_integer_divide_by_zero() {
    stop_with_severe_error(INTEGER_DIVIDE_BY_ZERO, "Program Exception - integer divide by zero", {});
}

std::int32_t checked_divide(std::int32_t dividend, std::int32_t divisor) {
    // The quotient is taken in 64 bits because -2^31 / -1 overflows in 32; other results truncate
    // toward zero, so -7 / 2 gives -3.
    if (divisor == 0) stop_on_integer_divide_by_zero();
    // The one quotient outside the 4-byte range (-2^31 / -1) wraps to -2^31.
    return static_cast<std::int32_t>(std::int64_t{dividend} / divisor);
}

void pause_for_enter(std::string_view text) {
    std::string prompt(text);
    prompt += '\n';
    write_to_standard_output(prompt);
    std::string line;
    // Typed text such as "abc" brings the prompt again; an empty line or the end of input ends the
    // pause.
    while (read_line_from_standard_input(line) && line.front() != '\r' && line.front() != '\n') {
        write_to_standard_output(prompt);
    }
}

void pause_for_enter() { pause_for_enter("Press Enter to continue."); }

void write_completion_marker(MarkerForm form) {
    TextFile& marker = open_or_create("fin");
    if (marker.fd < 0) stop_on_input_error(WRITE_ERROR, marker);
    if (form == MarkerForm::empty_record) write_record(marker, "");
    close_file(marker);
}

}  // namespace common
