// Free-format (list-directed) output.
//
// Values back to back in records of at most 80 columns: 4-byte integers in 12 columns, 2-byte
// integers in 7, single reals in 15 and double reals in 24 (fixed form when the decimal
// exponent of the value rounded to 7 or 15 significant digits lies in 0..7 or 0..15, exponent
// form otherwise and for zero), texts as stored with one blank before the first text of a record.
// A value that does not fit in what is left of a record starts the next one; a write with no
// values writes an empty record.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "common/text_file.h"
#include "common/write_item.h"

namespace common {

struct FreeFormatWriter {
    static constexpr int RECORD_WIDTH = 80;

    // Writes the values to the file (or to standard_output()) as one or more records.
    static void write(TextFile& out, std::initializer_list<WriteItem> items);

    // The records that write hands to the file, without their line ends.
    static std::vector<std::string> records(std::initializer_list<WriteItem> items);

    // The field of one real value: 15 columns for single, 24 for double precision.
    static std::string single_field(float value);
    static std::string double_field(double value);
};

// Shorthand for FreeFormatWriter::write.
inline void write_free(TextFile& out, std::initializer_list<WriteItem> items) {
    FreeFormatWriter::write(out, items);
}

}  // namespace common
