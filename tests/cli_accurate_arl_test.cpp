// The independent run-length evaluation that checks the module's: the
// Gauss-Legendre rules it computes, reference values, convergence in the
// number of nodes, and agreement with the module's 24-node evaluation where
// that one is accurate.
#include "cli/accurate_arl.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cli/legendre_rule.h"
#include "cli/module_arl.h"
#include "host/service_vector.h"
#include "tests/support/fp_environment.h"

namespace {

using namespace mobrelva_host;

class LegendreRule : public mobrelva::testing::FpEnvironmentTest {};
class AccurateArl : public mobrelva::testing::FpEnvironmentTest {};

// An n-point rule integrates every polynomial of degree 2n - 1 exactly:
// the even monomial x^(2n-2) to long double precision, and x^(2n-1) to 0.
TEST_F(LegendreRule, IntegratesPolynomialsOfDegreeUpTo2nMinus1) {
    for (int n : {1, 2, 5, 24, 48, 96}) {
        const mobrelva_host::LegendreRule rule = legendre_rule(n);
        ASSERT_EQ(rule.nodes.size(), static_cast<std::size_t>(n));
        long double even = 0, odd = 0;
        for (int i = 0; i < n; ++i) {
            if (i > 0) {
                EXPECT_LT(rule.nodes[i - 1], rule.nodes[i]) << "n " << n;
            }
            even += rule.weights[i] * std::pow(rule.nodes[i], 2 * n - 2);
            odd += rule.weights[i] * std::pow(rule.nodes[i], 2 * n - 1);
        }
        const long double exact = 2.0L / (2 * n - 1);
        EXPECT_NEAR(static_cast<double>(even / exact), 1.0, 1e-17 * n) << "n " << n;
        EXPECT_NEAR(static_cast<double>(odd), 0.0, 1e-18) << "n " << n;
    }
}

// k = 0.5 against an independent 30-node computation, to the digits given.
TEST_F(AccurateArl, StandardSchemeReferenceValues) {
    struct Case {
        Sides sides;
        double h, mean, arl, half_unit;
    };
    const Case cases[] = {
        {Sides::one, 4, 0, 335.3676, 0.5e-4}, {Sides::one, 4, 1, 8.38320, 0.5e-5}, {Sides::one, 5, 0, 930.887, 0.5e-3},
        {Sides::one, 5, 1, 10.3760, 0.5e-4},  {Sides::two, 4, 0, 167.684, 0.5e-3}, {Sides::two, 5, 0, 465.444, 0.5e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << sides_name(c.sides) << " h " << c.h << " mean " << c.mean);
        EXPECT_NEAR(accurate_arl({c.sides, 0.5, c.h}, c.mean), c.arl, c.half_unit);
        EXPECT_NEAR(accurate_arl({c.sides, 0.5, c.h}, c.mean, 48), c.arl, c.half_unit);
    }
}

// The node count chosen for h is already converged: doubling it changes
// the ARL by no more than rounding, even where 24 nodes are far off.
TEST_F(AccurateArl, ChosenNodeCountIsConverged) {
    for (double h : {4.0, 12.0, 20.0, 30.0, 44.0})
        for (double mean : {0.0, 1.0, 2.0}) {
            const Scheme scheme{Sides::one, 0.25, h};
            const double chosen = accurate_arl(scheme, mean);
            const double doubled = accurate_arl(scheme, mean, 2 * accurate_node_count(h));
            EXPECT_LT(relative_difference(chosen, doubled), 1e-13) << "h " << h << " mean " << mean;
        }
    EXPECT_EQ(accurate_node_count(10), 64);
    EXPECT_GT(accurate_node_count(44), 64);
}

class AccurateAgainstModule : public mobrelva::testing::FpEnvironmentTest {
protected:
    void SetUp() override {
        FpEnvironmentTest::SetUp();
        services_.capture_messages(true);
    }
    ServiceVector services_;
};

// Where the module's 24 nodes suffice (moderate h), the two evaluations
// agree to 1e-9, one- and two-sided, on both sides of k, up to what the
// module loses in 1 - P: about ARL * 1e-15 of relative accuracy (1e-9 at
// an ARL of 1e6, 1e-5 at 1e10).
TEST_F(AccurateAgainstModule, AgreesWithTheModuleAtModerateH) {
    ModuleArlEvaluator module(services_, 0);
    for (Sides sides : {Sides::one, Sides::two})
        for (double k : {0.25, 0.5, 1.0})
            for (double h : {1.0, 4.0, 5.0, 8.0})
                for (double mean : {-0.5, 0.0, 0.5, 1.0, 2.0}) {
                    const Scheme scheme{sides, k, h};
                    const ModuleArl m = module.evaluate(scheme, mean);
                    ASSERT_TRUE(m.ok());
                    const double accurate = accurate_arl(scheme, mean);
                    EXPECT_LT(relative_difference(m.arl, accurate), 1e-9 + 1e-14 * accurate)
                        << sides_name(sides) << " k " << k << " h " << h << " mean " << mean;
                }
}

}  // namespace
