/*
 * Compiles a layout text into a tree of items and walks that tree to place values in text records.
 * The lexer makes tokens, the parser nests them into items, and the constructor keeps the tree so
 * that it can be used for many writes. For each write a fresh walk takes the values in order,
 * going over the layout again while values remain, and the finished records are then handed to the
 * file. Errors in a layout or in the kind of a value end the program through one routine.
 */
#include "common/fixed_format_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "common/decimal_digits.h"

namespace common {

namespace {

constexpr std::size_t NO_POSITION = std::string_view::npos;

// A malformed layout, or values it cannot take, is a programming error: say so and abort.
[[noreturn]] void layout_error(std::string_view layout, std::string_view what,
                               std::size_t position = NO_POSITION) {
    // The views carry no terminating null, so their lengths are passed along with them. Positions
    // count from 0 inside the code and from 1 in the message.
    std::fprintf(stderr, "fixed-format layout %.*s: %.*s", static_cast<int>(layout.size()),
                 layout.data(), static_cast<int>(what.size()), what.data());
    if (position != NO_POSITION) {
        std::fprintf(stderr, " (at character %zu)", position + 1);
    }
    std::fputc('\n', stderr);
    std::abort();
}

// Lexer: the layout text as a list of tokens.

struct Token {
    enum class Kind { open, close, comma, slash, count, descriptor, text, end };
    Token(Kind k, std::size_t p) : kind(k), position(p) {}
    Kind kind;
    std::size_t position;
    int number = 0;     // count, or the descriptor's width (0 when it has none)
    int decimals = -1;  // the d of Fw.d (-1 when there is none)
    char letter = 0;    // descriptor: I, F, A or X
    std::string text;   // text: its bytes
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Leaves the position on the first character that is not a digit. Without any digits the result is
// 0, which is how a descriptor with no width comes to have width 0.
int lex_number(std::string_view layout, std::size_t& position) {
    const std::size_t start = position;
    int number = 0;
    while (position < layout.size() && is_digit(layout[position])) {
        // A seventh digit is refused, so the largest number is 999999 and the multiplication below
        // cannot overflow an int.
        if (position - start == 6) {
            layout_error(layout, "number too large", start);
        }
        number = number * 10 + (layout[position++] - '0');
    }
    return number;
}

// The bytes of a quoted text; a UTF-8 character of the Latin-1 range becomes its single
// Windows-1252 byte (the sources are UTF-8, the files single bytes).
std::string lex_text(std::string_view layout, std::size_t& position) {
    // Steps over the opening quote but remembers it, so that an unclosed text is reported where it
    // began.
    const std::size_t start = position++;
    std::string bytes;
    while (position < layout.size() && layout[position] != '"') {
        const auto lead = static_cast<unsigned char>(layout[position]);
        const auto next = position + 1 < layout.size()
                              ? static_cast<unsigned char>(layout[position + 1]) : 0;
        if (lead < 0x80) {
            bytes.push_back(layout[position++]);
        } else if ((lead == 0xC2 || lead == 0xC3) && (next & 0xC0) == 0x80) {
            // The low two bits of the lead byte become the top two bits of the result: C3 A2 gives
            // C0 + 22 = E2, and C2 B1 gives 80 + 31 = B1 (hexadecimal).
            bytes.push_back(static_cast<char>(((lead & 0x03) << 6) | (next & 0x3F)));
            position += 2;
        } else {
            layout_error(layout, "text holds a character outside the Latin-1 range", position);
        }
    }
    if (position == layout.size()) {
        layout_error(layout, "text without its closing quote", start);
    }
    ++position;
    return bytes;
}

Token lex_descriptor(std::string_view layout, std::size_t& position) {
    Token token(Token::Kind::descriptor, position);
    token.letter = layout[position++];
    token.number = lex_number(layout, position);
    if (position < layout.size() && layout[position] == '.') {
        ++position;
        // A point must be followed by a digit. Otherwise "F8." would read as zero decimals, which
        // is written F8.0.
        if (position == layout.size() || !is_digit(layout[position])) {
            layout_error(layout, "decimals missing after the point", position);
        }
        token.decimals = lex_number(layout, position);
    }
    return token;
}

std::vector<Token> lex_layout(std::string_view layout) {
    std::vector<Token> tokens;
    std::size_t position = 0;
    while (position < layout.size()) {
        const char c = layout[position];
        if (c == ' ') {
            ++position;
        } else if (c == '(' || c == ')' || c == ',' || c == '/') {
            const auto kind = c == '(' ? Token::Kind::open : c == ')' ? Token::Kind::close
                              : c == ',' ? Token::Kind::comma : Token::Kind::slash;
            tokens.emplace_back(kind, position++);
        } else if (c == '"') {
            Token token(Token::Kind::text, position);
            token.text = lex_text(layout, position);
            tokens.push_back(std::move(token));
        } else if (is_digit(c)) {
            // Digits met here stand before an item. Those of a width or of decimals have already
            // been consumed with their letter, so "3F8.2" gives a count of 3 and one descriptor.
            Token token(Token::Kind::count, position);
            token.number = lex_number(layout, position);
            tokens.push_back(std::move(token));
        } else if (c == 'I' || c == 'F' || c == 'A' || c == 'X') {
            tokens.push_back(lex_descriptor(layout, position));
        } else {
            layout_error(layout, "unexpected character", position);
        }
    }
    // The end token means the parser can look at the next token without a bounds check. Its
    // position is one past the last character, where an error about an unfinished layout points.
    tokens.emplace_back(Token::Kind::end, layout.size());
    return tokens;
}

// Tree: the items of the layout, groups holding their own items.

struct Item {
    enum class Kind { integer, real, text, skip, literal, record_break, group };
    explicit Item(Kind k, int r = 1) : kind(k), repeat(r) {}
    Kind kind;
    int repeat = 1;  // times a descriptor or group is repeated; columns of a skip
    int width = 0;
    int decimals = 0;
    std::string text;  // literal
    std::vector<Item> children;
};

// Recursive descent over the tokens: parse_list calls parse_item for each item, and a group calls
// parse_list again for its contents. The layout is held as a view, so its text must outlive the
// parser.
class Parser {
public:
    explicit Parser(std::string_view layout) : layout_(layout), tokens_(lex_layout(layout)) {}

    std::vector<Item> parse() {
        expect(Token::Kind::open, "a layout starts with a parenthesis");
        std::vector<Item> items = parse_list();
        expect(Token::Kind::end, "text after the closing parenthesis");
        return items;
    }

private:
    const Token& peek() const { return tokens_[next_]; }
    // The reference stays good after further calls because the token list does not change once it
    // is built.
    const Token& take() { return tokens_[next_++]; }

    void expect(Token::Kind kind, std::string_view what) {
        if (peek().kind != kind) {
            error(what);
        }
        take();
    }

    [[noreturn]] void error(std::string_view what) const {
        layout_error(layout_, what, peek().position);
    }

    // Items up to and including the closing parenthesis. Items are separated by commas; a
    // slash needs no comma on either side.
    std::vector<Item> parse_list() {
        std::vector<Item> items;
        for (;;) {
            // An item is required on entry and after each comma, so "()" and "(I5,)" are errors.
            items.push_back(parse_item());
            const Token::Kind next = peek().kind;
            if (next == Token::Kind::close) {
                take();
                return items;
            }
            if (next == Token::Kind::comma) {
                take();
            } else if (next != Token::Kind::slash && items.back().kind != Item::Kind::record_break) {
                error("a comma or a closing parenthesis expected");
            }
        }
    }

    Item parse_item() {
        const Token& token = take();
        switch (token.kind) {
        case Token::Kind::text: {
            Item literal(Item::Kind::literal);
            literal.text = token.text;
            return literal;
        }
        case Token::Kind::slash:
            return Item(Item::Kind::record_break);
        case Token::Kind::open:
            return parse_group(1);
        case Token::Kind::count:
            return parse_repeated(token.number);
        case Token::Kind::descriptor:
            return descriptor(token, std::nullopt);
        default:
            // Steps back to the refused token, since error reports the position of the next token
            // to be read.
            --next_;
            error("an item expected");
        }
    }

    // A count goes with a descriptor or a group only, so a repeated slash or quoted text has to be
    // written as a group, such as 2(/).
    Item parse_repeated(int count) {
        if (count == 0) {
            --next_;
            error("a count of 0");
        }
        const Token& token = take();
        if (token.kind == Token::Kind::open) {
            return parse_group(count);
        }
        if (token.kind == Token::Kind::descriptor) {
            return descriptor(token, count);
        }
        --next_;
        error("a count stands before a descriptor or a group");
    }

    Item parse_group(int count) {
        Item group(Item::Kind::group, count);
        // The opening parenthesis has been taken already, and parse_list takes the closing one.
        group.children = parse_list();
        return group;
    }

    // The count stays optional up to here because X must have one: "1X" is accepted and "X" is
    // not, while a missing count means 1 for the other letters.
    Item descriptor(const Token& token, std::optional<int> count) const {
        const bool has_width = token.number > 0;
        const bool has_decimals = token.decimals >= 0;
        if (token.letter == 'X') {
            if (!count || has_width || has_decimals) {
                layout_error(layout_, "X is written nX", token.position);
            }
            return Item(Item::Kind::skip, *count);
        }
        // One comparison covers both mistakes with decimals: F8 lacks them, and I5.2 has them
        // where they do not belong.
        if (!has_width || has_decimals != (token.letter == 'F')) {
            layout_error(layout_, "descriptors are written Iw, Fw.d and Aw (w > 0)", token.position);
        }
        const auto kind = token.letter == 'I' ? Item::Kind::integer
                          : token.letter == 'F' ? Item::Kind::real : Item::Kind::text;
        Item data(kind, count.value_or(1));
        data.width = token.number;
        data.decimals = std::max(token.decimals, 0);
        return data;
    }

    std::string_view layout_;
    std::vector<Token> tokens_;
    std::size_t next_ = 0;
};

// Walk: the values laid out into records.

void append_fixed_point_field(std::string& record, double value, int width, int decimals) {
    // This must come first, since the exact expansion exists for finite values only.
    if (!std::isfinite(value)) {
        append_non_finite_field(record, value, width);
        return;
    }
    const Decimal rounded = round_to_decimals(exact_decimal(value), decimals);
    const std::string digits = fixed_point_digits(rounded, decimals);
    // The sign is taken after rounding, so -0.04 to one decimal shows as 0.0 without a minus.
    std::string text = shows_minus(rounded) ? "-" : "";
    // A 0 before the point when the integer part is empty and a column is free for it; the
    // minus sign takes the last free column first.
    if (digits.front() == '.' && text.size() + digits.size() < static_cast<std::size_t>(width)) {
        text.push_back('0');
    }
    text.append(digits);
    append_field(record, text, width);
}

// Widens either integer type. A real gives no value instead of being converted, and put_value
// turns that into an error.
std::optional<std::int32_t> integer_value(const WriteValue& value) {
    if (const auto* v = std::get_if<std::int32_t>(&value)) return *v;
    if (const auto* v = std::get_if<std::int16_t>(&value)) return *v;
    return std::nullopt;
}

std::optional<double> real_value(const WriteValue& value) {
    if (const auto* v = std::get_if<float>(&value)) return static_cast<double>(*v);
    if (const auto* v = std::get_if<double>(&value)) return *v;
    return std::nullopt;
}

// Holds the state of one write: the values still to come, the record being built and the finished
// records. The column may run ahead of the record's length after a skip, and is brought level with
// it whenever characters are added.
class Walk {
public:
    Walk(std::string_view layout, std::initializer_list<WriteItem> items)
        : layout_(layout), values_({items.begin(), items.size()}) {}

    bool values_left() const { return !values_.done(); }

    // Starts a pass over the layout; a pass that takes no value while values are left would
    // never end.
    void start_pass() { took_value_ = false; }
    bool took_value() const { return took_value_; }

    // Walks the items from the given one; false when a data item found no value left.
    bool walk(const std::vector<Item>& items, std::size_t from) {
        for (std::size_t i = from; i < items.size(); ++i) {
            if (!walk_item(items[i])) {
                // The false passes up through enclosing groups and ends the whole walk, so nothing
                // after the first unfilled data item is written. Literals before that item are
                // already in the record.
                return false;
            }
        }
        return true;
    }

    void end_record() {
        records_.push_back(std::move(record_));
        // A moved-from string has unspecified contents, so it is cleared before the next record
        // starts.
        record_.clear();
        column_ = 0;
    }

    std::vector<std::string> take_records() { return std::move(records_); }

private:
    bool walk_item(const Item& item) {
        switch (item.kind) {
        case Item::Kind::literal:
            to_column().append(item.text);
            column_ = record_.size();
            return true;
        case Item::Kind::skip:
            // Only the column moves. Blanks are filled in by to_column when a character follows,
            // so a skip at the end of a record leaves none.
            column_ += static_cast<std::size_t>(item.repeat);
            return true;
        case Item::Kind::record_break:
            end_record();
            return true;
        case Item::Kind::group:
            for (int r = 0; r < item.repeat; ++r) {
                if (!walk(item.children, 0)) {
                    return false;
                }
            }
            return true;
        default:
            for (int r = 0; r < item.repeat; ++r) {
                // Tested before each repetition, so 3I5 with two values writes two fields and then
                // stops.
                if (values_.done()) {
                    return false;
                }
                put_value(item, values_.next());
            }
            return true;
        }
    }

    // The record with blanks up to the current column (columns skipped before a character).
    std::string& to_column() {
        if (record_.size() < column_) {
            record_.resize(column_, ' ');
        }
        return record_;
    }

    void put_value(const Item& item, const WriteValue& value) {
        took_value_ = true;
        std::string& record = to_column();
        if (item.kind == Item::Kind::integer) {
            const auto v = integer_value(value);
            check_kind(v.has_value(), "Iw takes an integer");
            append_integer_field(record, *v, item.width);
        } else if (item.kind == Item::Kind::real) {
            const auto v = real_value(value);
            check_kind(v.has_value(), "Fw.d takes a real");
            append_fixed_point_field(record, *v, item.width, item.decimals);
        } else {
            const auto* v = std::get_if<std::string_view>(&value);
            check_kind(v != nullptr, "Aw takes a text");
            // The text is cut to the width first, so a long text is never replaced by asterisks.
            append_field(record, v->substr(0, static_cast<std::size_t>(item.width)), item.width);
        }
        column_ = record_.size();
    }

    void check_kind(bool right_kind, std::string_view what) const {
        if (!right_kind) {
            layout_error(layout_, std::string("value of the wrong kind: ") + std::string(what));
        }
    }

    std::string_view layout_;
    WriteValues values_;
    std::string record_;
    std::size_t column_ = 0;
    std::vector<std::string> records_;
    bool took_value_ = false;
};

}  // namespace

struct FixedFormatWriter::Layout {
    // An owned copy of the layout text, since error messages may need it long after the
    // constructor's argument is gone.
    std::string source;
    std::vector<Item> items;
    std::size_t reversion = 0;  // where a new record starts when values remain at the end
};

FixedFormatWriter::FixedFormatWriter(std::string_view layout)
    : layout_(std::make_unique<Layout>()) {
    layout_->source = layout;
    layout_->items = Parser(layout).parse();
    // Each group found replaces the one before, so the last at the top level remains. In "(I5,
    // 3(F11.0, F13.2))" that is index 1. Nested groups are not looked at.
    for (std::size_t i = 0; i < layout_->items.size(); ++i) {
        if (layout_->items[i].kind == Item::Kind::group) {
            layout_->reversion = i;
        }
    }
}

// The destructor and the moves are defined here, where Layout is complete, because unique_ptr must
// be able to delete it.
FixedFormatWriter::~FixedFormatWriter() = default;
FixedFormatWriter::FixedFormatWriter(FixedFormatWriter&&) noexcept = default;
FixedFormatWriter& FixedFormatWriter::operator=(FixedFormatWriter&&) noexcept = default;

std::vector<std::string> FixedFormatWriter::records(std::initializer_list<WriteItem> items) const {
    Walk walk(layout_->source, items);
    std::size_t from = 0;
    walk.start_pass();
    // With "(I5, 3(F11.0, F13.2))" and nine values, the first pass takes 1 + 6. The second starts
    // at the group, takes the last two, then finds none left and stops the loop, which makes two
    // records.
    while (walk.walk(layout_->items, from) && walk.values_left()) {
        // Can also stop a later pass: the first may take values through items that stand before a
        // last group holding only literals.
        if (!walk.took_value()) {
            layout_error(layout_->source, "values left over that no data item takes");
        }
        walk.end_record();
        walk.start_pass();
        from = layout_->reversion;
    }
    // Closes the record in progress, so there is one record even when no values are given.
    walk.end_record();
    return walk.take_records();
}

void FixedFormatWriter::write(TextFile& out, std::initializer_list<WriteItem> items) const {
    // The records are complete before the first is written, so a value of the wrong kind aborts
    // without part of this output being handed over.
    for (const std::string& record : records(items)) {
        write_record(out, record);
    }
}

void write_fixed(TextFile& out, std::string_view layout, std::initializer_list<WriteItem> items) {
    // The transparent comparison lets find take the view directly, so a string is built only for a
    // layout not seen before. Entries stay until the program ends.
    static std::map<std::string, FixedFormatWriter, std::less<>> parsed;
    auto found = parsed.find(layout);
    if (found == parsed.end()) {
        found = parsed.emplace(std::string(layout), FixedFormatWriter(layout)).first;
    }
    found->second.write(out, items);
}

}  // namespace common
