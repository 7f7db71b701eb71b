#include "common/generators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace {

using common::TailFloorWarning;

constexpr double TWO_31 = 2147483648.0;
constexpr std::uint64_t PARK_MILLER_MODULUS = 2147483647;  // 2^31 - 1
constexpr std::uint64_t TWO_30 = std::uint64_t{1} << 30;
constexpr float FLOOR_DEVIATE = 5.6116796f;  // the single-precision quantile at q = 1e-8

TEST(LehmerUniform, AdvancesTheSeedBy16807Modulo2To31) {
    struct Case {
        double seed, next_seed;
    };
    const Case cases[] = {
        {1.0, 16807.0},
        {16807.0, 282475249.0},                // 16807^2 < 2^31: no reduction
        {2147483647.0, 2147483648.0 - 16807},  // k = 16806
        {123456789.0, 469048755.0},
        {0.0, 0.0},                            // a zero seed stays zero
    };
    for (const Case& c : cases) {
        double seed = c.seed;
        const double u = common::lehmer_uniform(seed);
        EXPECT_EQ(seed, c.next_seed) << "from " << c.seed;
        EXPECT_EQ(u, c.next_seed / TWO_31) << "from " << c.seed;
    }
}

TEST(BoxMullerNormal, UsesTheSinglePrecisionAngleFactor) {
    // From 2^29 the draws are u1 = 0.75 and u2 = 0.25. The angle 1.5707999... lies 3.62e-6 past
    // pi/2, so z = -sqrt(-2 ln 0.75) sin(3.62e-6), not 0.
    double seed = TWO_31 / 4;
    EXPECT_NEAR(common::box_muller_normal(seed), -2.7458624443e-06, 1e-15);
    EXPECT_EQ(seed, TWO_31 / 4);
}

TEST(BoxMullerNormalDeathTest, ZeroSeedEndsWithTheLogarithmError) {
    double seed = 0.0;
    EXPECT_EXIT(common::box_muller_normal(seed), testing::ExitedWithCode(3), "M6202");
}

// The state before the draw that leaves the Park-Miller generator at `target`
// (1407677000 is the inverse of 16807 modulo 2^31 - 1).
double park_miller_state_before(std::uint64_t target) {
    return double(target * 1407677000 % PARK_MILLER_MODULUS);
}

// One draw of `draw` from the state that it advances to `target`.
template <typename Draw>
auto draw_to(std::uint64_t target, Draw draw) {
    double state = park_miller_state_before(target);
    const auto value = draw(state);
    EXPECT_EQ(state, double(target));
    return value;
}

float park_miller_to(std::uint64_t target) {
    return draw_to(target, common::park_miller_uniform);
}

TEST(ParkMillerUniform, FirstDrawUsesTheAdvancedState) {
    double state = 1.0;
    EXPECT_EQ(common::park_miller_uniform(state), float(16807.0 / 2147483647.0));
    EXPECT_EQ(state, 16807.0);

    state = 0.0;
    EXPECT_EQ(common::park_miller_uniform(state), 0.0f);
    EXPECT_EQ(state, 0.0);
}

TEST(ParkMillerUniform, SinglePrecisionRoundingAtTheEdges) {
    // The 64 largest states round to exactly 1.0 (through the tie at 1 - 2^-25).
    for (std::uint64_t s = PARK_MILLER_MODULUS - 64; s <= PARK_MILLER_MODULUS - 1; ++s) {
        EXPECT_EQ(park_miller_to(s), 1.0f) << s;
    }
    EXPECT_LT(park_miller_to(PARK_MILLER_MODULUS - 65), 1.0f);

    // States 1 to 21 fall below the tail floor 1e-8.
    for (std::uint64_t s = 1; s <= 21; ++s) EXPECT_LT(park_miller_to(s), 1e-8f) << s;
    EXPECT_GT(park_miller_to(22), 1e-8f);

    // The 96 states 2^30 - 32 to 2^30 + 63 give exactly 0.5.
    for (std::uint64_t s = TWO_30 - 32; s <= TWO_30 + 63; ++s) {
        EXPECT_EQ(park_miller_to(s), 0.5f) << s;
    }
    EXPECT_LT(park_miller_to(TWO_30 - 33), 0.5f);
    EXPECT_GT(park_miller_to(TWO_30 + 64), 0.5f);
}

TEST(MixedLcgUniform, TopTwentyFourBitsOfTheNextState) {
    struct Case {
        std::uint32_t state, next_state;
        float u;
    };
    const Case cases[] = {
        {0, 1, 0.0f},
        {1, 69070, 269 * 0x1p-24f},
        {0xFFFFFFFFu, 4294898228u, 16776946 * 0x1p-24f},  // wraps modulo 2^32
    };
    for (const Case& c : cases) {
        std::uint32_t state = c.state;
        EXPECT_EQ(common::mixed_lcg_uniform(state), c.u) << "from " << c.state;
        EXPECT_EQ(state, c.next_state) << "from " << c.state;
    }
}

TEST(NormalQuantile, SinglePrecision) {
    // Exact single-precision results of an independent model of the steps (q, t and x each
    // rounded to single); to six places 1.960395, -1.960395, -1.645211, -1.281729. The tails
    // are not symmetric: 1 - 0.975f is rounded before the quantile is taken.
    struct Case {
        float p, x;
    };
    const Case cases[] = {
        {0.975f, 1.9603954553604126f}, {0.025f, -1.9603948593139648f},
        {0.05f, -1.6452113389968872f}, {0.1f, -1.2817288637161255f},
        {0.75f, 0.6741892099380493f},  {0.5f, 0.0f},
        {0.0f, -FLOOR_DEVIATE},        {1.0f, FLOOR_DEVIATE},
        {1e-10f, -FLOOR_DEVIATE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(common::normal_quantile<float>(c.p), c.x) << "p = " << c.p;
    }
}

TEST(NormalQuantile, DoublePrecisionHasNoFloor) {
    EXPECT_NEAR(common::normal_quantile<double>(0.975), 1.9603949321571539, 1e-15);
    EXPECT_NEAR(common::normal_quantile<double>(0.025), -1.9603949321571543, 1e-15);
    EXPECT_EQ(common::normal_quantile<double>(0.5), 0.0);
    EXPECT_NEAR(common::normal_quantile<double>(1e-10), -6.360938880568094, 1e-14);
    EXPECT_TRUE(std::isnan(common::normal_quantile<double>(0.0)));
    EXPECT_TRUE(std::isnan(common::normal_quantile<double>(1.0)));
}

struct DeviateInstance {
    const char* name;
    std::function<double(double&)> draw;
    double floor_deviate;  // the deviate at a tail probability below the floor
};

const DeviateInstance DEVIATE_INSTANCES[] = {
    {"single", [](double& s) { return double(common::normal_deviate<float>(s)); },
     double(FLOOR_DEVIATE)},
    {"single with warning",
     [](double& s) { return double(common::normal_deviate<float, TailFloorWarning::console>(s)); },
     double(FLOOR_DEVIATE)},
    // The floor 1e-8f widened, t and x held in double precision.
    {"double", [](double& s) { return common::normal_deviate<double>(s); }, 5.6116795486268565},
};

TEST(NormalDeviate, FloorAndMidpointInEveryInstance) {
    for (const DeviateInstance& instance : DEVIATE_INSTANCES) {
        SCOPED_TRACE(instance.name);
        testing::internal::CaptureStdout();
        double zero_state = 0.0;
        EXPECT_EQ(instance.draw(zero_state), -instance.floor_deviate);
        EXPECT_EQ(zero_state, 0.0);
        EXPECT_EQ(draw_to(21, instance.draw), -instance.floor_deviate);
        EXPECT_EQ(draw_to(PARK_MILLER_MODULUS - 1, instance.draw), instance.floor_deviate);
        EXPECT_EQ(draw_to(TWO_30, instance.draw), 0.0);
        EXPECT_GT(draw_to(22, instance.draw), -instance.floor_deviate);  // above the floor
        testing::internal::GetCapturedStdout();
    }
}

TEST(NormalDeviate, OnlyTheWarningInstanceWritesToTheConsole) {
    const auto console_of = [](std::uint64_t target, const DeviateInstance& instance) {
        testing::internal::CaptureStdout();
        draw_to(target, instance.draw);
        return testing::internal::GetCapturedStdout();
    };
    const DeviateInstance& warning = DEVIATE_INSTANCES[1];
    EXPECT_EQ(console_of(PARK_MILLER_MODULUS - 1, warning),
              " XNORmal  0.0000000E+00---> 1.e-8\r\n");
    EXPECT_EQ(console_of(21, warning), " XNORmal  9.7788870E-09---> 1.e-8\r\n");
    EXPECT_EQ(console_of(22, warning), "");
    EXPECT_EQ(console_of(TWO_30 + 12345, warning), "");
    for (const DeviateInstance* quiet : {&DEVIATE_INSTANCES[0], &DEVIATE_INSTANCES[2]}) {
        EXPECT_EQ(console_of(21, *quiet), "") << quiet->name;
        EXPECT_EQ(console_of(PARK_MILLER_MODULUS - 1, *quiet), "") << quiet->name;
    }
}

TEST(MixedLcgNormal, QuantileOfOneDraw) {
    std::uint32_t state = 0;  // u = 0: the floor
    EXPECT_EQ(common::mixed_lcg_normal(state), -FLOOR_DEVIATE);
    EXPECT_EQ(state, 1u);
    state = 3659356411u;  // 69069 * state + 1 = 2^31 (mod 2^32): u = 0.5
    EXPECT_EQ(common::mixed_lcg_normal(state), 0.0f);
    EXPECT_EQ(state, 0x80000000u);
}

TEST(SelectionIntensity, KnownProportions) {
    struct Case {
        double p, intensity, tolerance;
    };
    const Case cases[] = {
        {0.5, 0.7978845834732056, 0.0}, {0.2, 1.40000, 5e-6},  {0.1, 1.75458, 5e-6},
        {0.05, 2.06150, 5e-6},            {0.01, 2.66250, 5e-6},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(common::selection_intensity(c.p), c.intensity, c.tolerance) << "p = " << c.p;
    }
}

TEST(SelectionIntensityDeathTest, ProportionOfOneEndsWithTheExponentialError) {
    // The unfloored quantile of 0 is a NaN, which the exponential reports.
    EXPECT_EXIT(common::selection_intensity(1.0), testing::ExitedWithCode(3), "M6201");
}

}  // namespace
