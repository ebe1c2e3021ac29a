// What a caller of XCUSUMHK relies on beyond the search itself: the same
// fault kinds in every build type, no design returned that misses its
// requirements, one-sided designs that shift with the means, a clear
// refusal of numbers that describe no scheme, and the caller's
// floating-point control given back.
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "binding/host_services.h"
#include "host/host_argument_block.h"
#include "host/call.h"
#include "host/service_vector.h"
#include "numeric/fp_control.h"
#include "routine/argument_block.h"
#include "routine/xcusumhk.h"
#include "tests/support/fp_environment.h"
#include "tests/support/loaded_module.h"

namespace {

using namespace mobrelva_host;
namespace fp = mobrelva::fp;

constexpr int32_t failure = 120836;

struct Request {
    const char* type;
    double m1, m2, a1, a2;
    std::optional<double> h0;

    std::string text() const {
        std::string s = std::string(type) + " " + std::to_string(m1) + " " + std::to_string(m2) + " " + std::to_string(a1) + " " +
                        std::to_string(a2);
        return h0 ? s + " " + std::to_string(*h0) : s;
    }
};

class Trust : public mobrelva::testing::LoadedModuleTest {
protected:
    CallResult design(const Request& r) { return call_xcusumhk(module_, {r.type, r.m1, r.m2, r.a1, r.a2, r.h0}); }
};

// A fault ends the call with the kind of the first faulting operation in
// the code's order, whatever the build type: P(0) rounds to 1 on the upper
// side, the "bad" line is written, and N / (1 - P) divides by zero (its
// vector twin with dP / (1 - P), 0/0, would report invalid operation).
TEST_F(Trust, FaultKindsAreTheSameInEveryBuild) {
    struct Case {
        Request request;
        FaultKind fault;
    };
    const Case cases[] = {
        {{"O", 0, 3.197, 5676.6, 4.81, 29.39}, FaultKind::divide_by_zero},
        {{"O", 0, 2.614, 314.3, 27.218, 27.04}, FaultKind::divide_by_zero},
        {{"T", -2.275, -0.877, 10597.3, 35.99, std::nullopt}, FaultKind::divide_by_zero},
    };
    for (const Case& c : cases) {
        const CallResult r = design(c.request);
        EXPECT_EQ(r.fault, c.fault) << c.request.text();
        ASSERT_FALSE(r.messages.empty()) << c.request.text();
        EXPECT_EQ(r.messages.back().rfind("bad ", 0), 0u) << r.messages.back();
    }
}

// A design is returned only when its run lengths, evaluated accurately at
// the h and k returned, meet both requirements to 1e-3.  The refused ones:
// wide decision intervals, where the search's 24 nodes miss the kernel,
// and the tangent request, where the last Newton step on h moves off the
// curve ARL(mu0) = A0.
TEST_F(Trust, DesignsThatMissTheirRequirementsAreRefused) {
    struct Case {
        Request request;
        const char* message;
    };
    const Case cases[] = {
        {{"T", 0, 2.922, 10630, 8.812, std::nullopt},
         "XCUSUMHK: the design h = 23.0511, k = 0.126938 gives ARL 7145.45 at mu0, not 10630 (32.8% off); "
         "no scheme reported."},
        {{"O", 2.4864864433268883, -2.397283357611911, 9.3279769077037535, 113.85293940686479, 1.304005},
         "XCUSUMHK: the design h = 42.3687, k = -3.01503 gives ARL 69.2133 at mu0, not 113.853 (39.2% off); "
         "no scheme reported."},
        {{"O", 0, 0.9449094, 500, 10, std::nullopt},
         "XCUSUMHK: the design h = 4.5888, k = 0.473896 gives ARL 502.626 at mu0, not 500 (0.525% off); "
         "no scheme reported."},
        // A two-sided design with k < 0: its run lengths are not the sides'
        // combination that the module evaluates (here 100 by the formula,
        // 100.36 by the joint chain of the two sums).
        {{"T", 0, 1.5, 100, 10, std::nullopt},
         "XCUSUMHK: the two-sided design h = 14.1402, k = -0.0161442 has k below 0, where the run lengths of its "
         "sides do not give the scheme's; no scheme reported."},
        {{"T", 2.2381, 4.415, 22.021, 9.064, std::nullopt},
         "XCUSUMHK: the design h = 30.3454, k = 0.82191 gives ARL 8.98417 at mu1, not 9.064 (0.881% off); "
         "no scheme reported."},
        // Beyond 48 no evaluation of the module is trusted.
        {{"O", -1.649, 1.217, 521.2, 27.47, 33.15},
         "XCUSUMHK: the design h = 51.7585, k = -2.42349 lies beyond h = 48, where its run lengths cannot be "
         "verified; no scheme reported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.text());
        const CallResult r = design(c.request);
        ASSERT_EQ(r.fault, FaultKind::none);
        EXPECT_EQ(r.status, failure);
        EXPECT_TRUE(r.h_missing && r.k_missing);
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0], c.message);
    }
}

// Designs that pass the check come back exactly as the search found them,
// on both sides of h = 12, where the check moves from the 24-point rule to
// the composite rule.  Exact bits with the reference BLAS and this
// machine's logarithm; any BLAS agrees to far better than 1e-12.
TEST_F(Trust, DesignsThatPassAreReturnedAsFound) {
    struct Case {
        Request request;
        double h, k;
    };
    const Case cases[] = {
        {{"ONESIDED", 0, 1, 500, 10, std::nullopt}, 3.0559531996095446, 0.75630560685003756},
        // Started at 30 the search shrinks h by 0.7 before it settles on the
        // other scheme of the pair.
        {{"O", 0, 1, 500, 10, 30}, 6.6105097498862797, 0.28852950758356116},
        {{"T", 0, 1, 370, 12, std::nullopt}, 2.879167375336984, 0.87464906319453251},
        {{"T", 0, 0.27, 11794.1, 188.42, 24.1}, 16.220149132728746, 0.22342265405878467},
        {{"O", 0, 0.493, 247.7, 37.6, 10.8}, 20.198989084089281, -0.051383565998062437},
        {{"O", 0, 1.331, 19815.2, 15.89, 17.1}, 17.106240077014775, 0.2024543108188761},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.text());
        const CallResult r = design(c.request);
        ASSERT_TRUE(r.designed()) << r.status << " " << (r.messages.empty() ? "" : r.messages[0]);
        EXPECT_TRUE(r.messages.empty());
        EXPECT_NEAR(r.h, c.h, 1e-12 * c.h);
        EXPECT_NEAR(r.k, c.k, 1e-12 * std::fabs(c.k));
    }
}

// A one-sided scheme for means mu0 + c, mu1 + c is the one for mu0, mu1
// with k shifted by c: the search starts k at the midpoint of the means.
TEST_F(Trust, ShiftedOneSidedDesignsEqualTheirTwins) {
    const CallResult twin = design({"O", 0, 1, 500, 10, std::nullopt});
    ASSERT_TRUE(twin.designed());
    for (double c : {-40.0, -8.0, 3.5, 10.0, 50.0}) {
        const CallResult r = design({"O", c, c + 1, 500, 10, std::nullopt});
        ASSERT_TRUE(r.designed()) << "shift " << c;
        EXPECT_NEAR(r.h, twin.h, 1e-5) << "shift " << c;
        EXPECT_NEAR(r.k - c, twin.k, 1e-5) << "shift " << c;
    }
}

// ---- calls in-process, under a floating-point control chosen by the test ----

class Direct : public mobrelva::testing::FpEnvironmentTest {
protected:
    void SetUp() override {
        FpEnvironmentTest::SetUp();
        services_.capture_messages(true);
        mobrelva::set_service_vector(services_.vector());
    }

    struct Outcome {
        int32_t status;
        bool h_missing, k_missing;
        std::vector<std::string> messages;
    };

    // XCUSUMHK with the thread's control set to `control` on entry.
    Outcome call(const Request& r, uint32_t control) {
        ArgumentBlock block(r.h0 ? 8 : 7);
        block.set_text(1, r.type);
        block.set_number(2, r.m1);
        block.set_number(3, r.m2);
        block.set_number(4, r.a1);
        block.set_number(5, r.a2);
        block.set_number(6, 0.0);
        block.set_number(7, 0.0);
        if (r.h0) block.set_number(8, *r.h0);
        services_.clear_messages();
        fp::write_control(control);
        const int32_t status = mobrelva::xcusumhk_routine(block.data());
        after_ = fp::read_control();
        fp::write_control(fp::control_all_masked);
        auto missing = [&](int i) {
            return std::bit_cast<uint64_t>(block.number(i)) == mobrelva::argument_block::missing_value_bits;
        };
        return {status, missing(6), missing(7), services_.messages()};
    }

    ServiceVector services_;
    uint32_t after_ = 0;
};

constexpr double inf = HUGE_VAL;
const double nan = std::nan("");

// Numbers that describe no scheme: status 120836, both outputs missing and
// one message naming what is wrong, with every exception masked on entry
// and in the module's own mode alike (no floating-point fault either way).
TEST_F(Direct, NumbersThatDescribeNoSchemeAreRefused) {
    struct Case {
        Request request;
        const char* message;
    };
    const Case cases[] = {
        {{"O", nan, 1, 500, 10, std::nullopt}, "XCUSUMHK: the mean in argument 2 must be a finite number (got nan)."},
        {{"O", 0, -inf, 500, 10, std::nullopt}, "XCUSUMHK: the mean in argument 3 must be a finite number (got -inf)."},
        {{"T", 0, 1, inf, 10, std::nullopt},
         "XCUSUMHK: the run-length requirement in argument 4 must be a finite number (got inf)."},
        {{"O", 0, 1, 500, nan, std::nullopt},
         "XCUSUMHK: the run-length requirement in argument 5 must be a finite number (got nan)."},
        {{"O", 0, 1, 500, 10, nan},
         "XCUSUMHK: the starting decision interval in argument 8 must be a finite number (got nan)."},
        {{"O", 0, 1, 0.5, 10, std::nullopt}, "XCUSUMHK: the run-length requirements must be greater than 1 (got 0.5)."},
        {{"O", 0, 1, 500, 0, std::nullopt}, "XCUSUMHK: the run-length requirements must be greater than 1 (got 0)."},
        {{"O", 0, 1, 0.99999999, 10, std::nullopt},
         "XCUSUMHK: the run-length requirements must be greater than 1 (got 0.99999999)."},
        {{"T", 0, 1, 1, 1, std::nullopt}, "XCUSUMHK: the run-length requirements must be greater than 1 (got 1)."},
        {{"T", 0, 1, 10, 10, std::nullopt}, "XCUSUMHK: the two run-length requirements must differ (both are 10)."},
        {{"O", 1, 1, 500, 10, std::nullopt}, "XCUSUMHK: the two means must differ (both are 1)."},
        {{"O", 0, 1, 500, 10, 0.0},
         "XCUSUMHK: the starting decision interval in argument 8 must be greater than 0 (got 0)."},
        {{"O", 0, 1, 500, 10, -2.0},
         "XCUSUMHK: the starting decision interval in argument 8 must be greater than 0 (got -2)."},
    };
    for (const uint32_t control : {fp::control_all_masked, fp::module_mode_of(fp::control_all_masked)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.request.text());
            const Outcome o = call(c.request, control);
            EXPECT_EQ(o.status, failure);
            EXPECT_TRUE(o.h_missing && o.k_missing);
            ASSERT_EQ(o.messages.size(), 1u);
            EXPECT_EQ(o.messages[0], c.message);
        }
    }
    // The type is decoded first: a bad type with bad numbers sets the error
    // flag and prints nothing.
    const Outcome o = call({"X", nan, 1, 0, 10, std::nullopt}, fp::control_all_masked);
    EXPECT_EQ(o.status, failure);
    EXPECT_TRUE(o.messages.empty());
}

// The caller gets its exception masks, rounding and flush settings back on
// every return with a status: a design, no scheme, a refusal.
TEST_F(Direct, CallerControlIsGivenBack) {
    const Request requests[] = {
        {"O", 0, 1, 500, 10, std::nullopt},  // a design
        {"O", 0, 1, 500, 5, std::nullopt},   // no scheme meets the requirements
        {"O", 0, 1, 0.5, 10, std::nullopt},  // refused numbers
        {"T", 0, 2.922, 10630, 8.812, std::nullopt},  // a design refused by the check
    };
    const uint32_t flush_to_zero = 0x8000, denormals_are_zero = 0x0040, round_up = 0x4000;
    const uint32_t controls[] = {fp::control_all_masked, fp::module_mode_of(fp::control_all_masked),
                                 fp::control_all_masked | flush_to_zero | denormals_are_zero | round_up};
    for (const uint32_t control : controls) {
        for (const Request& r : requests) {
            SCOPED_TRACE(r.text());
            call(r, control);
            EXPECT_EQ(after_ & ~fp::all_flags, control) << std::hex << "entry " << control << " after " << after_;
        }
    }
    // The exception flags raised during the call stay raised, as
    // feupdateenv leaves them: a design from clear flags raises inexact.
    call(requests[0], fp::control_all_masked);
    EXPECT_EQ(after_, fp::control_all_masked | fp::flag_inexact) << std::hex << after_;
}

}  // namespace
