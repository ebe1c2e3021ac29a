// The search for h and k, end to end: the built module loaded by the
// stand-in host and called through its argument block.  The designed
// schemes are checked with the module's own run-length evaluation.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "binding/host_services.h"
#include "host/call.h"
#include "host/module_loader.h"
#include "host/service_vector.h"
#include "numeric/fp_control.h"
#include "runlength/run_length_eval.h"
#include "tests/support/loaded_module.h"

namespace {

using namespace mobrelva_host;

constexpr int32_t failure = 120836;

class Search : public mobrelva::testing::LoadedModuleTest {
protected:

    CallResult design(const std::string& type, double m1, double m2, double a1, double a2,
                      std::optional<double> h0 = std::nullopt) {
        XcusumhkInputs in{type, m1, m2, a1, a2, h0};
        return call_xcusumhk(module_, in);
    }

    // The run length of the scheme (k, h) at `mean`, by the module's
    // evaluation linked into this test.
    double arl(bool two_sided, double mean, double k, double h) {
        mobrelva::set_service_vector(services_.vector());
        std::vector<double> work(mobrelva::rl_work_doubles);
        mobrelva::rl_record r{};
        r.work = work.data();
        r.two_sided = two_sided ? 1 : 0;
        r.skip_dh = 1;
        mobrelva::fp::set_module_mode();
        EXPECT_EQ(mobrelva::run_length_eval(mean, k, h, &r), 0);
        return r.arl;
    }

};

struct DesignCase {
    std::string type;
    double m1, m2, a1, a2;
    std::optional<double> h0;
    double k_approx;  // which of the two schemes the start h leads to
};

// Each design meets both requirements: the search stops when ln(L/A1) is
// below 1e-5 at mu1, after which h moves once more by the last small
// Newton step while k stays; both run lengths then agree with the
// requirements to well under 1e-4.
TEST_F(Search, DesignsMeetTheRequirements) {
    const std::vector<DesignCase> cases = {
        {"ONESIDED", 0, 1, 500, 10, std::nullopt, 0.7563},
        {"onesided", 0, 1, 500, 10, 8.0, 0.2885},
        {"O", 0.5, 1.5, 200, 8, std::nullopt, 0},
        {"O", -1, 0, 1000, 20, std::nullopt, 0},
        {"TWOSIDED", 0, 1, 370, 12, std::nullopt, 0},
        {"t", 0, 2, 370, 10, std::nullopt, 0},
        {"T", 0, 1, 370, 12, 10.0, 0},
    };
    for (const DesignCase& c : cases) {
        SCOPED_TRACE(c.type + " " + std::to_string(c.m1) + " " + std::to_string(c.m2) + " " + std::to_string(c.a1) +
                     " " + std::to_string(c.a2));
        const CallResult r = design(c.type, c.m1, c.m2, c.a1, c.a2, c.h0);
        ASSERT_TRUE(r.designed()) << "status " << r.status;
        EXPECT_TRUE(r.messages.empty());
        EXPECT_GT(r.h, 0.0);
        if (c.k_approx != 0) {
            EXPECT_NEAR(r.k, c.k_approx, 1e-4);
        }
        const bool two = c.type[0] == 'T' || c.type[0] == 't';
        const double mu0 = std::min(c.m1, c.m2), mu1 = std::max(c.m1, c.m2);
        const double a0 = std::max(c.a1, c.a2), a1 = std::min(c.a1, c.a2);
        EXPECT_NEAR(arl(two, mu0, r.k, r.h) / a0, 1.0, 1e-4);
        EXPECT_NEAR(arl(two, mu1, r.k, r.h) / a1, 1.0, 1e-4);
    }
}

// The means and the requirements may come in either order; 7 arguments
// start at h = 4, 8 at argument 8.
TEST_F(Search, ArgumentOrderAndStartingH) {
    struct Case {
        const char* type;
        double a0, a1, far_start;
    };
    for (const Case& c : {Case{"O", 500, 10, 8.0}, Case{"T", 370, 12, 10.0}}) {
        SCOPED_TRACE(c.type);
        const CallResult base = design(c.type, 0, 1, c.a0, c.a1);
        ASSERT_TRUE(base.designed());
        for (const CallResult& other : {design(c.type, 1, 0, c.a0, c.a1), design(c.type, 0, 1, c.a1, c.a0),
                                        design(c.type, 1, 0, c.a1, c.a0), design(c.type, 0, 1, c.a0, c.a1, 4.0)}) {
            ASSERT_TRUE(other.designed());
            EXPECT_EQ(std::bit_cast<uint64_t>(other.h), std::bit_cast<uint64_t>(base.h));
            EXPECT_EQ(std::bit_cast<uint64_t>(other.k), std::bit_cast<uint64_t>(base.k));
        }
        // A large start h leads to the other scheme of the pair.
        const CallResult far = design(c.type, 0, 1, c.a0, c.a1, c.far_start);
        ASSERT_TRUE(far.designed());
        EXPECT_GT(far.h, base.h + 1.0);
        EXPECT_LT(far.k, base.k);
    }
}

// Failures of the search: status 120836, both outputs missing, one line
// that says what failed.
TEST_F(Search, FailuresSayWhatFailed) {
    // The first evaluation fails (N(0) < 0 at h = 52, mean 0.5): the line
    // names the first k, the midpoint 0.75 of the means (not half the
    // larger mean, 0.5).
    CallResult r = design("O", 0.5, 1, 500, 10, 52.0);
    EXPECT_EQ(r.status, failure);
    EXPECT_TRUE(r.h_missing && r.k_missing);
    ASSERT_EQ(r.messages.size(), 2u);  // the evaluation's diagnostic line, then the failure
    EXPECT_EQ(r.messages[1], "XCUSUMHK: the run-length computation failed at k = 0.75, h = 52.");

    // A Newton step on h of 3.5 is clamped to 1: from 0.3 the decision
    // interval falls to exactly 0.3 - 1, below 0.
    r = design("O", 0, 3, 1000, 3, 0.3);
    EXPECT_EQ(r.status, failure);
    EXPECT_TRUE(r.h_missing && r.k_missing);
    ASSERT_EQ(r.messages.size(), 1u);
    double h = 0;
    ASSERT_EQ(std::sscanf(r.messages[0].c_str(), "XCUSUMHK: the decision interval fell below 0 (h = %lf)", &h), 1)
        << r.messages[0];
    EXPECT_EQ(h, 0.3 - 1.0);

    // Landing on h = 0 exactly is not a failure: from 1 the first step on h
    // is clamped to 1, and the search goes on from h = 0 to its usual end
    // here, no scheme meeting the requirements.
    r = design("O", 0, 3, 370, 3, 1.0);
    EXPECT_EQ(r.fault, FaultKind::none);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.h_missing && r.k_missing);
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[0], "The value specified for the rejection level is low.");
}

// Requirements that no scheme meets: the slope changes sign first.
TEST_F(Search, NoSchemeMeetsTheRequirements) {
    const CallResult r = design("O", 0, 1, 500, 5);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.h_missing && r.k_missing);
    EXPECT_FALSE(r.error_flag());
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[0], "The value specified for the rejection level is low.");
    double minimum = 0;
    char check[64];
    ASSERT_EQ(std::sscanf(r.messages[1].c_str(), "A minimum value around %lf is critical.", &minimum), 1);
    std::snprintf(check, sizeof check, "A minimum value around %e is critical.", minimum);
    EXPECT_EQ(r.messages[1], check);
    EXPECT_GT(minimum, 5.0);  // the smallest run length at mu1 reachable is above the requirement
}

// The outer iteration cycles for ever under the plain rules here (h climbs
// to about 27, the run length at mu0 turns negative, h shrinks by 0.7 and
// climbs again); the bound of 1000 outer steps ends it.  What the cycling
// costs is bench/xcusumhk_bench.cpp's to measure.
TEST_F(Search, CyclingSearchEndsOnItsBound) {
    const CallResult r = design("ONESIDED", 0, 2, 1000, 20);
    EXPECT_EQ(r.fault, FaultKind::none);
    EXPECT_EQ(r.status, failure);
    EXPECT_TRUE(r.h_missing && r.k_missing);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].rfind("XCUSUMHK: the search did not settle within 1000 steps", 0), 0u) << r.messages[0];
}

// A floating-point fault in the search reaches the host as the exception of
// its kind, after the lines written so far; the host reports it and goes on.
TEST_F(Search, FaultReachesTheHostAndTheHostGoesOn) {
    // The search reaches k = 709.72 at h = 10.08, where the upper side's
    // P(0) rounds to 1 and N / (1 - P) divides by zero.
    CallResult r = design("O", 0, 3.197, 5676.6, 4.81, 29.39);
    EXPECT_EQ(r.fault, FaultKind::divide_by_zero);
    ASSERT_FALSE(r.messages.empty());
    double k = 0, h = 0;
    ASSERT_EQ(std::sscanf(r.messages.back().c_str(), "bad %lf %lf\n", &k, &h), 2) << r.messages.back();
    EXPECT_NEAR(k, 709.7212, 1e-4);
    EXPECT_NEAR(h, 10.08077, 1e-5);

    r = design("O", 0, 1, 500, 10);
    EXPECT_TRUE(r.designed());
}

}  // namespace
