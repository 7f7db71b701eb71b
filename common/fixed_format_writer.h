// Fixed-format output, laid out by a list of edit descriptors:
//   Iw      integer right-aligned in w columns
//   Fw.d    real with d decimals right-aligned in w columns (rounded half away from zero)
//   Aw      text in w columns (right-aligned when shorter, cut to w when longer)
//   nX      n columns skipped;  "text"  written as it stands;  /  record break
//   r(...)  group repeated r times;  rIw, rFw.d, rAw  descriptor repeated r times
// e.g. "(I5, 3(F11.0, F13.2))". When values remain at the end of the layout, a new record is
// laid out again from the last top-level group (or from the start when there is none). A value
// that does not fit its field gives asterisks. Columns skipped after the last character of a
// record are not written.
//
// Texts in a layout may hold characters of the Latin-1 range written in UTF-8 in the source
// ("±", "â"); they are written as their single Windows-1252 bytes.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_file.h"
#include "common/write_item.h"

namespace common {

class FixedFormatWriter {
public:
    // Parses the layout once. A malformed layout is a programming error and aborts.
    explicit FixedFormatWriter(std::string_view layout);
    ~FixedFormatWriter();
    FixedFormatWriter(FixedFormatWriter&&) noexcept;
    FixedFormatWriter& operator=(FixedFormatWriter&&) noexcept;

    // Writes the values as one or more records laid out by the layout.
    void write(TextFile& out, std::initializer_list<WriteItem> items) const;

    // The records that write hands to the file, without their line ends.
    std::vector<std::string> records(std::initializer_list<WriteItem> items) const;

    struct Layout;  // the parsed tree

private:
    std::unique_ptr<Layout> layout_;
};

// Writes the values by the layout, parsing each distinct layout text once and keeping it.
void write_fixed(TextFile& out, std::string_view layout, std::initializer_list<WriteItem> items);

}  // namespace common
