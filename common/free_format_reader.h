// Free-format (list-directed) input.
//
// One read statement fills a list of variables from the file, starting at the record after the
// last one the previous statement of that file touched. Values are separated by blanks, tabs,
// commas and line ends; two commas give a null value (the item keeps its value); a slash ends
// the statement; r*c stands for r copies of c and r* for r null values; a real value read into
// an integer item is truncated toward zero. Items are the caller's own variables, filled in
// place, so a null value leaves whatever the variable held before the statement.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "common/text_file.h"

namespace common {

// One item of a read statement, or a run of consecutive items held in an array.
class ReadTarget {
public:
    enum class Kind { integer, single, double_ };

    ReadTarget(std::int32_t& value) : kind_(Kind::integer), data_(&value), count_(1) {}
    ReadTarget(float& value) : kind_(Kind::single), data_(&value), count_(1) {}
    ReadTarget(double& value) : kind_(Kind::double_), data_(&value), count_(1) {}
    ReadTarget(std::span<std::int32_t> values)
        : kind_(Kind::integer), data_(values.data()), count_(values.size()) {}
    ReadTarget(std::span<float> values)
        : kind_(Kind::single), data_(values.data()), count_(values.size()) {}
    ReadTarget(std::span<double> values)
        : kind_(Kind::double_), data_(values.data()), count_(values.size()) {}

    Kind kind() const { return kind_; }
    void* data() const { return data_; }
    std::size_t count() const { return count_; }

private:
    Kind kind_;
    void* data_;
    std::size_t count_;
};

// A read statement without an end branch: reaching the end of the file before every item has
// its value ends the run with input error 24. Errors 59 and 64 end it on a bad value.
void read_values(TextFile& file, std::initializer_list<ReadTarget> items);

// A read statement with an end branch: returns false when the file ended before every item had
// its value (the items filled so far keep their new values, the others their old ones).
[[nodiscard]] bool read_values_or_end(TextFile& file, std::initializer_list<ReadTarget> items);

}  // namespace common
