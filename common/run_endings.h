// The ways a run ends besides returning from main, the console pause and the completion marker.
//
//   ending                        standard error                          exit status
//   stop_run (after a message)    nothing                                 1
//   stop_on_input_error           one line: severe (n): text, file path   n (24, 59, 64, 22, 38)
//   integer divide by zero        the same kind of line, number 164       164
//   stop_on_math_error            empty line and two lines (checked_math)  3
// Every ending closes the open files first; nothing more is written to them.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/text_file.h"

namespace common {

// Input-error numbers of the text layer.
inline constexpr int END_OF_FILE_ERROR = 24;
inline constexpr int RECORD_TOO_LONG_ERROR = 22;
inline constexpr int SYNTAX_ERROR = 59;
inline constexpr int CONVERSION_ERROR = 64;
inline constexpr int WRITE_ERROR = 38;
inline constexpr int INTEGER_DIVIDE_BY_ZERO = 164;

// Ends the run after a console message and its pause: no output, no marker, exit status 1
// (such a run wrote none of its results, so it does not report success).
[[noreturn]] void stop_run();

// Refuses input outside a program's limits before any output is written: one console record
// " <program>: <reason>" and the stop_run ending (status 1, no pause, no marker).
[[noreturn]] void stop_on_refused_input(std::string_view program, std::string_view reason);

// Writes the input-error line for the file to standard error and ends the run with the error
// number as exit status. The end of a file that could not be opened for reading is reported
// with the system's reason instead of as an empty file.
[[noreturn]] void stop_on_input_error(int number, const TextFile& file);

// Writes the text to standard error as it stands, closes every open file and ends the run with
// the status: the common tail of the endings that report on standard error.
[[noreturn]] void stop_with_error_text(std::string_view text, int status);

// Ends the run with the integer-divide-by-zero ending.
[[noreturn]] void stop_on_integer_divide_by_zero();

// Integer division (truncating toward zero) that ends the run on a zero divisor.
std::int32_t checked_divide(std::int32_t dividend, std::int32_t divisor);

// Writes the text and a line feed to standard output, then reads lines from standard input until
// an empty line or the end of input; any other line writes the text again. Without a text it
// writes a prompt for the Enter key.
void pause_for_enter(std::string_view text);
void pause_for_enter();

// The two forms of the completion marker "fin": one empty record (whatever it held before), or
// left as it is when it exists and created empty when it does not. A "fin" that can be neither
// opened nor created ends the run with the write error.
enum class MarkerForm { empty_record, touch };
void write_completion_marker(MarkerForm form);

}  // namespace common
