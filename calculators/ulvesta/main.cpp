// ulvesta: selection index for a breeding objective of five traits from five index traits. It
// reads P (index traits), G (index by objective traits), C (objective traits) and the economic
// weights a, and writes to "Salida_Objetivo" one value a record: the index weights
// b = P^-1 G a, the variances of the index and of the objective, their correlation, and per trait
// the response, its economic value, the correlation of the index with the trait's breeding value
// and the relative loss of accuracy without the index trait.

#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "calculators/ldu_inverse.h"
#include "common/checked_math.h"
#include "common/free_format_reader.h"
#include "common/free_format_writer.h"
#include "common/run_endings.h"
#include "common/text_file.h"

namespace {

using common::math_sqrt;
using common::to_single;
using common::write_free;

constexpr std::int32_t TRAIT_COUNT = 5;
using Matrix = calculators::DenseMatrix<TRAIT_COUNT>;

struct IndexInputs {
    Matrix p;  // phenotypic covariances of the index traits
    Matrix g;  // genetic covariances, index trait (row) by objective trait (column)
    Matrix c;  // genetic covariances of the objective traits
    std::array<double, TRAIT_COUNT> a{};  // economic weights
};

struct TraitContribution {
    double response = 0.0;        // R(t), a single-precision value
    double economic_value = 0.0;  // R(t) a(t)
    double correlation = 0.0;     // r(t), a single-precision value
    double accuracy_loss = 0.0;   // L(t), a single-precision value
};

IndexInputs inputs;
Matrix pi, weights_column, index_column;  // P^-1; a and b as the first column of a matrix
Matrix t, u, e;
std::array<TraitContribution, TRAIT_COUNT + 1> contributions;

void transpose_matrix(const Matrix& x, Matrix& y) {
    for (std::int32_t i = 1; i <= TRAIT_COUNT; ++i) {
        for (std::int32_t j = 1; j <= TRAIT_COUNT; ++j) y(j, i) = x(i, j);
    }
}

// Z = X Y, each element summed in single precision in ascending order of k.
void multiply_matrices(const Matrix& x, const Matrix& y, Matrix& z) {
    for (std::int32_t i = 1; i <= TRAIT_COUNT; ++i) {
        for (std::int32_t j = 1; j <= TRAIT_COUNT; ++j) {
            float s = 0.0f;
            for (std::int32_t k = 1; k <= TRAIT_COUNT; ++k) s = to_single(x(i, k) * y(k, j) + double(s));
            z(i, j) = s;
        }
    }
}

// (first-column vector)' M (other first-column vector): the scalar in element (1,1).
float quadratic_form(const Matrix& left_column, const Matrix& m, const Matrix& right_column) {
    transpose_matrix(left_column, t);
    multiply_matrices(t, m, u);
    multiply_matrices(u, right_column, t);
    return to_single(t(1, 1));
}

void read_inputs() {
    common::TextFile& in = common::open_or_create("Datos_Objetivo");
    for (std::int32_t i = 1; i <= TRAIT_COUNT; ++i) {
        for (std::int32_t j = 1; j <= TRAIT_COUNT; ++j) {
            common::read_values(in, {inputs.p(i, j), inputs.g(i, j), inputs.c(i, j)});
        }
    }
    common::read_values(in, {std::span<double>(inputs.a)});
    common::close_file(in);
    for (std::int32_t k = 1; k <= TRAIT_COUNT; ++k) weights_column(k, 1) = inputs.a[std::size_t(k - 1)];
}

// R(t), R(t) a(t), r(t) and L(t) for objective trait t.
TraitContribution trait_contribution(std::int32_t trait, float var_i) {
    transpose_matrix(index_column, t);
    for (std::int32_t k = 1; k <= TRAIT_COUNT; ++k) e(k, 1) = inputs.g(k, trait);
    multiply_matrices(t, e, u);
    const double c_t = u(1, 1);

    TraitContribution result;
    const float response = to_single(c_t / math_sqrt(var_i));
    float correlation = 0.0f;
    if (inputs.c(trait, trait) > 0.0) correlation = to_single(c_t / math_sqrt(double(var_i) * inputs.c(trait, trait)));
    const double b_t = index_column(trait, 1);
    float x = to_single(1.0 - b_t * b_t / (double(var_i) * pi(trait, trait)));
    if (x < 0.0f || std::isnan(x)) x = 0.0f;  // negative through rounding, or undefined
    const float loss = to_single(1.0 - math_sqrt(x));

    result.response = response;
    result.economic_value = double(response) * inputs.a[std::size_t(trait - 1)];
    result.correlation = correlation;
    result.accuracy_loss = loss;
    return result;
}

}  // namespace

int main() {
    common::TextFile& out = common::open_or_create("Salida_Objetivo");
    read_inputs();

    calculators::invert_dense_ldu(inputs.p, TRAIT_COUNT, pi);
    multiply_matrices(pi, inputs.g, t);
    multiply_matrices(t, weights_column, index_column);
    for (std::int32_t k = 1; k <= TRAIT_COUNT; ++k) write_free(out, {index_column(k, 1)});

    const float cov_ih = quadratic_form(index_column, inputs.g, weights_column);
    const float var_h = quadratic_form(weights_column, inputs.c, weights_column);
    const float var_i = quadratic_form(index_column, inputs.p, index_column);
    write_free(out, {var_i});
    write_free(out, {var_h});
    write_free(out, {to_single(double(cov_ih) / math_sqrt(double(var_h) * var_i))});

    for (std::int32_t trait = 1; trait <= TRAIT_COUNT; ++trait) contributions[trait] = trait_contribution(trait, var_i);
    for (std::int32_t trait = 1; trait <= TRAIT_COUNT; ++trait) write_free(out, {contributions[trait].response});
    for (std::int32_t trait = 1; trait <= TRAIT_COUNT; ++trait) write_free(out, {contributions[trait].economic_value});
    for (std::int32_t trait = 1; trait <= TRAIT_COUNT; ++trait) write_free(out, {contributions[trait].correlation});
    for (std::int32_t trait = 1; trait <= TRAIT_COUNT; ++trait) write_free(out, {contributions[trait].accuracy_loss});

    common::close_file(out);
    common::write_completion_marker(common::MarkerForm::touch);
    return 0;
}
