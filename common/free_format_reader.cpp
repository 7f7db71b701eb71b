#include "common/free_format_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "common/checked_math.h"
#include "common/run_endings.h"

namespace common {

namespace {

// ---- Tokenizer: the values of one statement, record after record.

enum class TokenKind { value, null, slash, end };

struct Token {
    TokenKind kind;
    std::string_view text;  // the value's characters (valid until the next token is taken)
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }

class ValueScanner {
public:
    explicit ValueScanner(TextFile& file) : file_(file) {}

    Token next() {
        for (;;) {
            if (!skip_blanks()) return {TokenKind::end, {}};
            const char c = current();
            if (c == '/') return {TokenKind::slash, {}};
            if (c == ',') {
                ++pos();
                // A comma right after a value and its blanks only separates; any other
                // comma (also the first one of the statement) stands for a null value.
                if (comma_closes_value_) {
                    comma_closes_value_ = false;
                    continue;
                }
                return {TokenKind::null, {}};
            }
            return take_value();
        }
    }

private:
    std::string& record() { return file_.reader.record; }
    std::size_t& pos() { return file_.reader.record_pos; }
    char current() { return record()[pos()]; }

    // Skips blanks, tabs and record ends; false when the file ends first.
    bool skip_blanks() {
        for (;;) {
            while (pos() < record().size() && is_blank(current())) ++pos();
            if (pos() < record().size()) return true;
            if (!next_record(file_)) return false;
        }
    }

    Token take_value() {
        const std::size_t start = pos();
        while (pos() < record().size() && !ends_value(current())) ++pos();
        const std::string_view text(record().data() + start, pos() - start);
        // A comma that ends the value is its separator; a slash is left for the next token.
        comma_closes_value_ = true;
        if (pos() < record().size() && current() == ',') {
            ++pos();
            comma_closes_value_ = false;
        }
        return {TokenKind::value, text};
    }

    TextFile& file_;
    bool comma_closes_value_ = false;
};

// ---- Value conversion: one value text into one item.

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lower[i]) return false;
    }
    return true;
}

bool is_exponent_letter(char c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }

// A number holds digits, signs, at most one point and at most one exponent letter.
bool has_number_characters(std::string_view text) {
    int points = 0;
    int letters = 0;
    for (const char c : text) {
        if (c == '.') ++points;
        else if (is_exponent_letter(c)) ++letters;
        else if (!is_digit(c) && !is_sign(c)) return false;
    }
    return points <= 1 && letters <= 1;
}

// A number that passed the character test, rewritten as [sign]digits[.digits][e[sign]digits]
// for the C conversions; empty when it is not a well-formed number (a lone sign, no digits
// before the exponent or none after it, a sign after a digit without an exponent letter).
std::string normalized_number(std::string_view value) {
    std::string number;
    std::size_t i = 0;
    const auto take_sign = [&] {
        if (i < value.size() && is_sign(value[i])) number += value[i++];
    };
    const auto take_digits = [&] {
        const std::size_t start = i;
        while (i < value.size() && is_digit(value[i])) number += value[i++];
        return i - start;
    };
    take_sign();
    std::size_t digits = take_digits();
    if (i < value.size() && value[i] == '.') {
        number += value[i++];
        digits += take_digits();
    }
    bool well_formed = digits > 0;
    if (i < value.size() && is_exponent_letter(value[i])) {
        number += 'e';
        ++i;
        take_sign();
        well_formed = well_formed && take_digits() > 0;
    }
    if (!well_formed || i != value.size()) return {};
    return number;
}

bool is_non_finite_text(std::string_view value) {
    return equals_ignoring_case(value, "nan") || equals_ignoring_case(value, "infinity") ||
           equals_ignoring_case(value, "+infinity") || equals_ignoring_case(value, "-infinity");
}

double non_finite_value(std::string_view value) {
    if (equals_ignoring_case(value, "nan")) return std::numeric_limits<double>::quiet_NaN();
    return value.front() == '-' ? -HUGE_VAL : HUGE_VAL;
}

// The three store forms return 0 or the input-error number. Overflow is an error; an
// underflow keeps its zero or denormal result.
int store_integer(const std::string& number, std::int32_t& item) {
    constexpr double LOWEST = std::numeric_limits<std::int32_t>::min();
    constexpr double HIGHEST = std::numeric_limits<std::int32_t>::max();
    // Taken as a double and truncated toward zero: exact for every 4-byte integer text, and
    // an integer text outside that range stays outside it as a double.
    const double value = std::trunc(std::strtod(number.c_str(), nullptr));
    if (!(value >= LOWEST && value <= HIGHEST)) return CONVERSION_ERROR;
    item = static_cast<std::int32_t>(value);
    return 0;
}

// Single precision is rounded from the decimal text directly, not through a double.
int store_single(const std::string& number, float& item) {
    const float value = std::strtof(number.c_str(), nullptr);
    if (std::isinf(value)) return CONVERSION_ERROR;
    item = value;
    return 0;
}

int store_double(const std::string& number, double& item) {
    const double value = std::strtod(number.c_str(), nullptr);
    if (std::isinf(value)) return CONVERSION_ERROR;
    item = value;
    return 0;
}

int store_value(std::string_view value, ReadTarget::Kind kind, void* slot) {
    using Kind = ReadTarget::Kind;
    if (kind != Kind::integer && is_non_finite_text(value)) {
        const double special = non_finite_value(value);
        if (kind == Kind::single) *static_cast<float*>(slot) = to_single(special);
        else *static_cast<double*>(slot) = special;
        return 0;
    }
    if (!has_number_characters(value)) return SYNTAX_ERROR;
    const std::string number = normalized_number(value);
    if (number.empty()) return CONVERSION_ERROR;
    switch (kind) {
        case Kind::integer: return store_integer(number, *static_cast<std::int32_t*>(slot));
        case Kind::single: return store_single(number, *static_cast<float*>(slot));
        case Kind::double_: return store_double(number, *static_cast<double*>(slot));
    }
    return 0;
}

// ---- Statement loop.

void* element(const ReadTarget& target, std::size_t index) {
    switch (target.kind()) {
        case ReadTarget::Kind::integer: return static_cast<std::int32_t*>(target.data()) + index;
        case ReadTarget::Kind::single: return static_cast<float*>(target.data()) + index;
        case ReadTarget::Kind::double_: return static_cast<double*>(target.data()) + index;
    }
    return nullptr;
}

// r*c or r* (r unsigned digits before the first asterisk); value empty for r null values.
struct Repeat {
    std::size_t count = 0;
    std::string_view value;
};

std::optional<Repeat> repeat_of(std::string_view text) {
    // Counts beyond any statement's length all mean "every remaining item".
    constexpr std::size_t COUNT_CAP = std::size_t{1} << 40;
    const std::size_t star = text.find('*');
    if (star == std::string_view::npos || star == 0) return std::nullopt;
    Repeat repeat;
    for (const char c : text.substr(0, star)) {
        if (!is_digit(c)) return std::nullopt;
        repeat.count = std::min(repeat.count * 10 + static_cast<std::size_t>(c - '0'), COUNT_CAP);
    }
    repeat.value = text.substr(star + 1);
    return repeat;
}

void store_or_stop(TextFile& file, std::string_view value, const ReadTarget& target,
                   std::size_t index) {
    if (const int error = store_value(value, target.kind(), element(target, index))) {
        stop_on_input_error(error, file);
    }
}

// Runs one read statement; false when the file ended before every item had its value.
bool run_statement(TextFile& file, std::initializer_list<ReadTarget> items) {
    if (!next_record(file)) return false;
    ValueScanner scanner(file);
    Repeat repeat;  // the copies still to hand out
    for (const ReadTarget& target : items) {
        for (std::size_t index = 0; index < target.count(); ++index) {
            if (repeat.count == 0) {
                const Token token = scanner.next();
                if (token.kind == TokenKind::end) return false;
                if (token.kind == TokenKind::slash) return true;
                if (token.kind == TokenKind::null) continue;
                const std::optional<Repeat> found = repeat_of(token.text);
                if (!found) {
                    store_or_stop(file, token.text, target, index);
                    continue;
                }
                if (found->count == 0) stop_on_input_error(SYNTAX_ERROR, file);
                repeat = *found;
            }
            --repeat.count;
            if (!repeat.value.empty()) store_or_stop(file, repeat.value, target, index);
        }
    }
    return true;
}

// A statement holds its record in memory and copies a value of it once more to convert it; an
// allocation for either that the process cannot get means the record is too long to hold. What
// the reader holds is released before the error line is made.
bool run_statement_held(TextFile& file, std::initializer_list<ReadTarget> items) {
    try {
        return run_statement(file, items);
    } catch (const std::bad_alloc&) {
        file.reader = FreeFormatReader{};
        stop_on_input_error(RECORD_TOO_LONG_ERROR, file);
    }
}

}  // namespace

void read_values(TextFile& file, std::initializer_list<ReadTarget> items) {
    if (!run_statement_held(file, items)) stop_on_input_error(END_OF_FILE_ERROR, file);
}

bool read_values_or_end(TextFile& file, std::initializer_list<ReadTarget> items) {
    return run_statement_held(file, items);
}

}  // namespace common
