// marduno: animal-model BLUP on a small data set, every step written to "Salida_marduno": the
// relationship matrix A by the tabular method, its inverse, the records, the mixed-model
// equations, the animals' block of their inverse, the solutions, and per animal its prediction,
// its prediction error variance over Ve and its accuracy. One packed store holds in turn A, its
// inverse, the coefficient matrix C and C's inverse. Every message goes into the report, and the
// run always ends with the marker "fin".

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "calculators/packed_inverse.h"
#include "common/checked_math.h"
#include "common/fixed_format_writer.h"
#include "common/free_format_reader.h"
#include "common/free_format_writer.h"
#include "common/run_endings.h"
#include "common/text_file.h"

namespace {

using calculators::PACKED_ORDER_CAPACITY;
using common::TextFile;
using common::write_fixed;
using common::write_free;

constexpr std::int32_t MODEL_FACTOR_CAPACITY = 3;
constexpr std::int32_t EQUATION_CAPACITY = PACKED_ORDER_CAPACITY;

// Column labels of the "System" footer: 1, 2, ..., EQUATION_CAPACITY - 1.
constexpr std::array<std::int32_t, EQUATION_CAPACITY> COLUMN_LABELS = [] {
    std::array<std::int32_t, EQUATION_CAPACITY> labels{};
    for (std::int32_t i = 0; i < EQUATION_CAPACITY; ++i) labels[std::size_t(i)] = i + 1;
    return labels;
}();

struct AnimalModel {
    std::int32_t nf = 0;    // factors, the animal last
    float alfa = 0.0f;      // Ve / Va
    std::int32_t n = 0;     // animals = levels of the last factor
    std::int32_t neq = 0;   // the mean, every fixed level, every animal
    std::int32_t nfix = 0;  // equations of the mean and the fixed levels
    std::array<std::int32_t, EQUATION_CAPACITY + 1> levels{};         // per factor, from 1
    // Items of the pedigree and record reads: a null value or a slash leaves the previous
    // line's value.
    std::int32_t i = 0, s = 0, d = 0;                                 // animal, sire, dam
    std::array<std::int32_t, EQUATION_CAPACITY + 1> record_levels{};  // current record
    float y = 0.0f;                                                   // its observation
    calculators::PackedSymmetricMatrix store;
    std::array<double, EQUATION_CAPACITY + 1> rhs{};
    std::array<double, EQUATION_CAPACITY + 1> sol{};
    std::array<double, EQUATION_CAPACITY + 1> diagonal{};  // A(i,i), later r2(i)
};

AnimalModel model;

// Writes rows 1..order of the packed store under a title.
void write_lower_rows(TextFile& out, std::string_view title_layout, std::int32_t order) {
    write_fixed(out, title_layout, {});
    for (std::int32_t i = 1; i <= order; ++i) write_fixed(out, "(40F7.3)", {model.store.lower_row(i)});
}

// Reads the factor count, alfa and the level counts; false after a message for a model outside
// the limits.
bool read_model(TextFile& in, TextFile& out) {
    common::read_values(in, {model.nf, model.alfa});
    if (model.nf < 1 || model.nf > MODEL_FACTOR_CAPACITY) {
        write_fixed(out, "(I3, \" factors. Error\")", {model.nf});
        return false;
    }
    common::read_values(in, {std::span<std::int32_t>(model.levels.data() + 1, std::size_t(model.nf))});
    for (std::int32_t f = 1; f <= model.nf; ++f) {
        if (model.levels[f] < 1) {
            write_fixed(out, "(\"Factor\", I3, \" with\", I3, \" levels. Error\")", {f, model.levels[f]});
            return false;
        }
    }
    std::int64_t neq = 1;
    for (std::int32_t f = 1; f <= model.nf; ++f) neq += model.levels[f];
    if (neq > EQUATION_CAPACITY) {
        write_fixed(out, "(I3, \" equacions. Error\")", {std::int32_t(neq > INT32_MAX ? INT32_MAX : neq)});
        return false;
    }
    model.neq = std::int32_t(neq);
    model.n = model.levels[model.nf];
    model.nfix = model.neq - model.n;
    return true;
}

// Reads the pedigree in animal order and fills A row by row by the tabular method; false after
// the message for a rejected line.
bool build_tabular_relationship(TextFile& in, TextFile& out) {
    auto& a = model.store;
    const std::int32_t n = model.n;
    write_fixed(out, "(/, \"Genealogies\")", {});
    std::int32_t &i = model.i, &s = model.s, &d = model.d;
    for (std::int32_t k = 1; k <= n; ++k) {
        common::read_values(in, {i, s, d});
        if (i != k || s >= i || d >= i || s < 0 || s > n || d < 0 || d > n || i < 0 || i > n) {
            write_fixed(out, "(\"Genealogy\", 3I3, \" .Error\")", {i, s, d});
            return false;
        }
        write_free(out, {i, s, d});
        a(i, i) = 1.0;
        if (s > 0 && d > 0) {
            for (std::int32_t j = 1; j <= i - 1; ++j) a(i, j) = (a(s, j) + a(d, j)) / 2.0;
            a(i, i) = a(i, i) + a(s, d) / 2.0;
        } else if (s > 0) {
            for (std::int32_t j = 1; j <= i - 1; ++j) a(i, j) = a(s, j) / 2.0;
        } else if (d > 0) {
            for (std::int32_t j = 1; j <= i - 1; ++j) a(i, j) = a(d, j) / 2.0;
        }
    }
    return true;
}

// Moves alfa times the inverse of A into the animals' block of C and clears the columns of the
// mean and the fixed levels. Descending order never overwrites an element still to be moved.
void place_animal_block() {
    auto& c = model.store;
    const double alfa = model.alfa;
    for (std::int32_t i = model.n; i >= 1; --i) {
        for (std::int32_t j = i; j >= 1; --j) c(model.nfix + i, model.nfix + j) = alfa * c(i, j);
    }
    for (std::int32_t i = 1; i <= model.neq; ++i) {
        for (std::int32_t j = 1; j <= model.nfix; ++j) c(i, j) = 0.0;
    }
}

// Echoes a record (the animal last), checks its levels, replacing each by its equation number,
// and adds it to the equations; false after the message for a level out of range.
bool add_data_record(TextFile& out) {
    const std::int32_t nf = model.nf;
    const float y = model.y;
    auto& e = model.record_levels;
    auto& c = model.store;
    write_free(out, {std::span<const std::int32_t>(e.data() + 1, std::size_t(nf)), y});
    std::int32_t first_equation = 1;  // equations before the factor's first level
    for (std::int32_t f = 1; f <= nf; ++f) {
        if (e[f] < 1 || e[f] > model.levels[f]) {
            write_fixed(out, "(\"Record with factor\", I3, \" nivel\", I3, \" .Error\")", {f, e[f]});
            return false;
        }
        e[f] = first_equation + e[f];
        first_equation += model.levels[f];
    }
    c(1, 1) = c(1, 1) + 1.0;
    model.rhs[1] = model.rhs[1] + double(y);
    for (std::int32_t f = 1; f <= nf; ++f) {
        c(e[f], 1) = c(e[f], 1) + 1.0;
        model.rhs[e[f]] = model.rhs[e[f]] + double(y);
        for (std::int32_t g = 1; g <= f; ++g) c(e[f], e[g]) = c(e[f], e[g]) + 1.0;
    }
    return true;
}

// Fixes the first level of every fixed factor at zero: an identity row and column.
void constrain_first_levels() {
    auto& c = model.store;
    std::int32_t e = 2;
    for (std::int32_t f = 1; f <= model.nf - 1; ++f) {
        for (std::int32_t j = 1; j <= model.neq; ++j) {
            if (j != e) c(e, j) = 0.0;
        }
        c(e, e) = 1.0;
        model.rhs[e] = 0.0;
        e += model.levels[f];
    }
}

void write_system(TextFile& out) {
    write_fixed(out, "(/, \"System\")", {});
    for (std::int32_t i = 1; i <= model.neq; ++i) {
        write_fixed(out, "(F7.1, 40F7.3)", {model.rhs[i], model.store.lower_row(i)});
    }
    write_fixed(out, "(4X, \"RHS   Mean\", 45(I5, 2X))",
                {std::span<const std::int32_t>(COLUMN_LABELS.data(), std::size_t(model.neq - 1))});
}

// Writes the animals' block of C's inverse and turns each diagonal of A into the squared
// accuracy r2 = 1 - alfa PEV / A(i,i), taken as 0 when negative or undefined.
void write_animal_block_of_inverse(TextFile& out) {
    const auto& ci = model.store;
    const std::int32_t nfix = model.nfix;
    write_fixed(out, "(/, \"C-22\")", {});
    for (std::int32_t i = 1; i <= model.n; ++i) {
        write_fixed(out, "(40F7.3)", {ci.row_part(nfix + i, nfix + 1, i)});
        const double r2 = 1.0 - double(model.alfa) * ci(nfix + i, nfix + i) / model.diagonal[i];
        model.diagonal[i] = r2 >= 0.0 ? r2 : 0.0;
    }
}

void solve_equations() {
    const auto& ci = model.store;
    for (std::int32_t i = 1; i <= model.neq; ++i) {
        double s = 0.0;
        for (std::int32_t j = 1; j <= model.neq; ++j) s = s + ci(i, j) * model.rhs[j];
        model.sol[i] = s;
    }
}

void write_animal_results(TextFile& out) {
    const auto& ci = model.store;
    const std::int32_t nfix = model.nfix;
    write_fixed(out, "(/, \"Solutions\")", {});
    for (std::int32_t i = 1; i <= nfix; ++i) write_fixed(out, "(I6, F15.4)", {i - 1, model.sol[i]});
    write_free(out, {});
    write_fixed(out, "(13X, \"Predictor      Var(a-â)/Ve     Accuracy\")", {});
    for (std::int32_t a = 1; a <= model.n; ++a) {
        write_fixed(out, "(I6, 3F15.4)",
                    {a, model.sol[nfix + a], ci(nfix + a, nfix + a), common::math_sqrt(model.diagonal[a])});
    }
}

// The whole calculation; returning early is the "go to the end" after a message.
void run_calculation(TextFile& out, TextFile*& in) {
    if (!common::file_exists("Datos_marduno")) {
        write_fixed(out, "(\"The data file no exists\")", {});
        return;
    }
    in = &common::open_or_create("Datos_marduno");
    if (!read_model(*in, out)) return;

    std::span<const std::int32_t> level_counts(model.levels.data() + 1, std::size_t(model.nf));
    write_fixed(out, "(\"Factors in the model =\", I3, 10X, \"Alfa=\", F5.2, 10X, \"Levels =\", 20I3)",
                {model.nf, model.alfa, level_counts});
    for (std::int32_t p = 1; p <= model.n * (model.n + 1) / 2; ++p) model.store.value[p] = 0.0;
    for (std::int32_t i = 1; i <= model.neq; ++i) model.rhs[i] = 0.0;

    if (!build_tabular_relationship(*in, out)) return;
    write_lower_rows(out, "(/, \"Matrix A\")", model.n);
    for (std::int32_t i = 1; i <= model.n; ++i) model.diagonal[i] = model.store(i, i);
    calculators::invert_packed_symmetric(model.store, PACKED_ORDER_CAPACITY, model.n);
    write_lower_rows(out, "(/, \"Inverse of A\")", model.n);
    place_animal_block();

    // Records to the end of the file: the animal first, then the fixed levels, then y.
    write_fixed(out, "(/, \"Data\")", {});
    auto& levels = model.record_levels;
    while (common::read_values_or_end(
        *in, {levels[model.nf], std::span<std::int32_t>(levels.data() + 1, std::size_t(model.nf - 1)), model.y})) {
        if (!add_data_record(out)) return;
    }
    constrain_first_levels();
    write_system(out);

    calculators::invert_packed_symmetric(model.store, PACKED_ORDER_CAPACITY, model.neq);
    write_animal_block_of_inverse(out);
    solve_equations();
    write_animal_results(out);
}

}  // namespace

int main() {
    TextFile& out = common::open_or_create("Salida_marduno");
    TextFile* in = nullptr;
    run_calculation(out, in);
    if (in != nullptr) common::close_file(*in);
    common::close_file(out);
    common::write_completion_marker(common::MarkerForm::touch);
    return 0;
}
