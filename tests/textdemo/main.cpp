// Test-only program of the text layer, driven by its input file "Demo_in":
//   record 1   the mode: 0 ends normally with the empty-record marker, 1 with the touch
//              marker, 2 stops after a console message and its pause; any other is refused
//   record 2   two integers i and j
//   record 3   a single-precision x and a double-precision d
//   then       one value a record, summed to the end of the file
// It reads everything first, then writes to "Demo_out": i, j, x and d in free format; i / j
// and sqrt(d) in fixed format; the count and the sum of the trailing values in free format.
// So a zero j ends the run with the integer divide by zero and a negative d with a math error,
// each after the first record of "Demo_out".
#include <cstdint>
#include <string>

#include "common/checked_math.h"
#include "common/fixed_format_writer.h"
#include "common/free_format_reader.h"
#include "common/free_format_writer.h"
#include "common/run_endings.h"
#include "common/text_file.h"

int main() {
    using namespace common;
    TextFile& in = open_or_create("Demo_in");
    TextFile& out = open_or_create("Demo_out");

    std::int32_t mode = 0;
    std::int32_t i = 0;
    std::int32_t j = 0;
    float x = 0;
    double d = 0;
    read_values(in, {mode});
    read_values(in, {i, j});
    read_values(in, {x, d});
    std::int32_t count = 0;
    double sum = 0;
    double value = 0;
    while (read_values_or_end(in, {value})) {
        ++count;
        sum += value;
    }

    if (mode < 0 || mode > 2) {
        stop_on_refused_input("textdemo", "mode must be 0, 1 or 2, not " + std::to_string(mode));
    }
    if (mode == 2) {
        write_free(standard_output(), {"textdemo: stopped after a console message"});
        pause_for_enter("FIN");
        stop_run();
    }

    write_free(out, {"valores", i, j, x, d});
    write_fixed(out, "(I6, F12.4)", {checked_divide(i, j), math_sqrt(d)});
    write_free(out, {count, sum});
    close_file(out);
    write_completion_marker(mode == 0 ? MarkerForm::empty_record : MarkerForm::touch);
    return 0;
}
