// The stop of the evaluation programs after a console message: one free-format record of the
// message items on standard output, the pause "FIN", and the stop ending (no output written).
#pragma once

#include <initializer_list>

#include "common/free_format_writer.h"
#include "common/run_endings.h"

namespace evaluation {

[[noreturn]] inline void stop_with_message(std::initializer_list<common::WriteItem> items) {
    common::write_free(common::standard_output(), items);
    common::pause_for_enter("FIN");
    common::stop_run();
}

}  // namespace evaluation
