// The values a write statement hands to the free-format and fixed-format writers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

namespace common {

// One value (4-byte or 2-byte integer, single or double real, text) or an array of values of one
// kind, written in order as consecutive values. Texts are bytes (Windows-1252), written as they
// stand, trailing blanks included.
class WriteItem {
public:
    using Value = std::variant<std::int32_t, std::int16_t, float, double, std::string_view,
                               std::span<const std::int32_t>, std::span<const std::int16_t>,
                               std::span<const float>, std::span<const double>>;

    WriteItem(std::int32_t v) : value_(v) {}
    WriteItem(std::int16_t v) : value_(v) {}
    WriteItem(float v) : value_(v) {}
    WriteItem(double v) : value_(v) {}
    WriteItem(std::string_view v) : value_(v) {}
    WriteItem(const char* v) : value_(std::string_view(v)) {}
    WriteItem(std::span<const std::int32_t> v) : value_(v) {}
    WriteItem(std::span<const std::int16_t> v) : value_(v) {}
    WriteItem(std::span<const float> v) : value_(v) {}
    WriteItem(std::span<const double> v) : value_(v) {}

    const Value& value() const { return value_; }

private:
    Value value_;
};

}  // namespace common
