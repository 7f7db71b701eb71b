/*
 * Turns a list of values into text records of at most 80 columns. Values are taken in list order:
 * a text goes to the record builder as it stands, while a number is first made into a complete
 * fixed-width field. The builder keeps one open record and closes it when the next value does not
 * fit, so a number is not split but a long text can be. Reals are rounded first and then put in
 * fixed or exponent form according to the rounded exponent. All records exist before the first one
 * is written to the file.
 */
#include "common/free_format_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include <variant>

#include "common/decimal_digits.h"

namespace common {

namespace {

// The two real forms: significant digits of the fixed form, exponent digits, the columns the
// fixed form is right-aligned in and the whole field.
struct RealForm {
    int digits;
    int exponent_digits;
    int fixed_columns;
    // The columns beyond fixed_columns stay blank in the fixed form. They are as wide as the
    // exponent part: 15 - 11 = 4 for E+xx and 24 - 19 = 5 for E+xxx.
    int field_columns;
};
constexpr RealForm SINGLE_FORM{7, 2, 11, 15};
constexpr RealForm DOUBLE_FORM{15, 3, 19, 24};

// d.ddddddd E+xx with form.digits decimals; zero has exponent 0 and no sign.
std::string exponent_text(const Decimal& value, const RealForm& form) {
    std::string text = shows_minus(value) ? "-" : "";
    text.push_back(digit_at(value, 0));
    text.push_back('.');
    for (int position = 1; position <= form.digits; ++position) {
        text.push_back(digit_at(value, position));
    }
    // A Decimal has its point before the first digit, so 0.5 has exponent 0, while this form has
    // one digit before the point and needs one less. Zero has no digits and gets 0 here.
    const int exponent = value.digits.empty() ? 0 : value.exponent - 1;
    text.push_back('E');
    text.push_back(exponent < 0 ? '-' : '+');
    const std::string magnitude = std::to_string(std::abs(exponent));
    const auto width = static_cast<std::size_t>(form.exponent_digits);
    // The min keeps the unsigned subtraction from wrapping when the magnitude has more digits than
    // the width. Exponent 5 becomes 05 in single and 005 in double form.
    text.append(width - std::min(width, magnitude.size()), '0');
    text.append(magnitude);
    return text;
}

std::string real_field(double value, const RealForm& form) {
    std::string field;
    if (!std::isfinite(value)) {
        append_non_finite_field(field, value, form.field_columns);
        return field;
    }
    const Decimal exact = exact_decimal(value);
    // The form is chosen after rounding because rounding can raise the exponent:
    // 0.9999999999999999 at 15 digits becomes 1, so x is 1 and not 0, and 14 decimals follow.
    const Decimal rounded = round_to_significant(exact, form.digits);
    const int x = rounded.exponent;  // denormals have x < 0: exponent form
    // Significant digits are shared between both sides of the point: 123.5 in single form has x =
    // 3 and gets 7 - 3 = 4 decimals. Zero has no digits and goes to the exponent form.
    if (!rounded.digits.empty() && x >= 0 && x <= form.digits) {
        std::string text = shows_minus(rounded) ? "-" : "";
        text.append(x == 0 ? "0" : "");
        text.append(fixed_point_digits(rounded, form.digits - x));
        append_field(field, text, form.fixed_columns);
        field.append(static_cast<std::size_t>(form.field_columns - form.fixed_columns), ' ');
    } else {
        // Starts again from the exact digits, since this form shows one digit more than the fixed
        // form and rounding an already rounded value could change the last one.
        append_field(field, exponent_text(round_to_significant(exact, form.digits + 1), form),
                     form.field_columns);
    }
    return field;
}

std::string integer_field(std::int32_t value, int width) {
    std::string field;
    append_integer_field(field, value, width);
    return field;
}

// Records of at most RECORD_WIDTH columns, filled value after value.
class FreeRecords {
public:
    void put_number(const std::string& field) {
        // A field that fills the record exactly still fits. Three double fields take 72 columns,
        // so a fourth opens a new record.
        if (record_.size() + field.size() > RECORD_WIDTH) {
            end_record();
        }
        record_ += field;
    }

    // A text gets one blank before it when it is the first text of its record; a text longer
    // than a record goes on over the next ones.
    void put_text(std::string_view text) {
        const std::size_t blank = has_text_ ? 0 : 1;
        // An empty record is not closed here, otherwise a text longer than a record would leave an
        // empty record before it.
        if (!record_.empty() && record_.size() + blank + text.size() > RECORD_WIDTH) {
            end_record();
        }
        // Tested again because end_record clears has_text_, so a text moved to a new record gets
        // its blank there.
        if (!has_text_) {
            record_ += ' ';
        }
        // Continuation records get no blank: a text of 200 characters in an empty record is split
        // into 79, 80 and 41.
        while (record_.size() + text.size() > RECORD_WIDTH) {
            const std::size_t room = RECORD_WIDTH - record_.size();
            record_.append(text.substr(0, room));
            text.remove_prefix(room);
            end_record();
        }
        record_.append(text);
        has_text_ = true;
    }

    // Closes the open record even when it is empty, which gives a write without values its one
    // empty record. The records are moved out, so this is the last call on the object.
    std::vector<std::string> finish() {
        end_record();
        return std::move(records_);
    }

private:
    static constexpr std::size_t RECORD_WIDTH = FreeFormatWriter::RECORD_WIDTH;

    void end_record() {
        records_.push_back(std::move(record_));
        // A moved-from string has an unspecified value, so it is cleared before it is filled
        // again.
        record_.clear();
        has_text_ = false;
    }

    std::vector<std::string> records_;
    std::string record_;
    // Describes the open record only. Numbers leave it unchanged, so the first text after them
    // still gets a blank.
    bool has_text_ = false;
};

}  // namespace

std::string FreeFormatWriter::single_field(float value) {
    return real_field(static_cast<double>(value), SINGLE_FORM);
}

std::string FreeFormatWriter::double_field(double value) {
    return real_field(value, DOUBLE_FORM);
}

std::vector<std::string> FreeFormatWriter::records(std::initializer_list<WriteItem> items) {
    FreeRecords records;
    for (WriteValues values({items.begin(), items.size()}); !values.done();) {
        const WriteValue value = values.next();
        if (const auto* text = std::get_if<std::string_view>(&value)) {
            records.put_text(*text);
            continue;
        }
        // The lambda must compile for every alternative of the variant, so it ends in an empty
        // return for types without a number field. Texts were handled above.
        records.put_number(std::visit(
            [](auto v) -> std::string {
                using T = decltype(v);
                if constexpr (std::is_same_v<T, std::int32_t>) return integer_field(v, 12);
                if constexpr (std::is_same_v<T, std::int16_t>) return integer_field(v, 7);
                if constexpr (std::is_same_v<T, float>) return single_field(v);
                if constexpr (std::is_same_v<T, double>) return double_field(v);
                return {};
            },
            value));
    }
    return records.finish();
}

void FreeFormatWriter::write(TextFile& out, std::initializer_list<WriteItem> items) {
    for (const std::string& record : records(items)) {
        write_record(out, record);
    }
}

}  // namespace common
