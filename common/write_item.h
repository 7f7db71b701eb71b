// The values a write statement hands to the free-format and fixed-format writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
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

// Whether a WriteItem alternative is an array of values.
template <typename T> inline constexpr bool is_write_array = false;
template <typename T> inline constexpr bool is_write_array<std::span<const T>> = true;

// One value of a write statement, arrays handed out element by element.
using WriteValue = std::variant<std::int32_t, std::int16_t, float, double, std::string_view>;

// Steps through the values of a write statement in order, over the elements of its arrays and
// past its empty arrays.
class WriteValues {
public:
    explicit WriteValues(std::span<const WriteItem> items)
        : item_(items.data()), end_(items.data() + items.size()) {
        skip_empty();
    }

    bool done() const { return item_ == end_; }

    // The next value; call only when not done().
    WriteValue next() {
        WriteValue value = std::visit(
            [this](const auto& v) -> WriteValue {
                if constexpr (is_write_array<std::decay_t<decltype(v)>>) {
                    return v[element_];
                } else {
                    return v;
                }
            },
            item_->value());
        ++element_;
        skip_empty();
        return value;
    }

private:
    // Moves to the next item once the current one has handed out all its values.
    void skip_empty() {
        while (item_ != end_ && element_ >= count(*item_)) {
            ++item_;
            element_ = 0;
        }
    }

    static std::size_t count(const WriteItem& item) {
        return std::visit(
            [](const auto& v) -> std::size_t {
                if constexpr (is_write_array<std::decay_t<decltype(v)>>) {
                    return v.size();
                } else {
                    return 1;
                }
            },
            item.value());
    }

    const WriteItem* item_;
    const WriteItem* end_;
    std::size_t element_ = 0;
};

}  // namespace common
