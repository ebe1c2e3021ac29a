// Guarded calls: module floating-point mode inside, the host's environment
// back afterwards, floating-point faults and calls that do not return
// reported by kind, and the host able to go on.
#include <csignal>
#include <cfloat>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/call.h"
#include "host/fault_guard.h"
#include "host/fault_report.h"
#include "host/module_loader.h"
#include "host/service_vector.h"
#include "tests/support/fp_environment.h"

namespace {

using namespace mobrelva_host;

class FaultGuard : public mobrelva::testing::FpEnvironmentTest {};

volatile double g_zero = 0.0, g_one = 1.0, g_huge = DBL_MAX;
volatile double g_sink = 0.0;

struct FaultCase {
    const char* name;
    void (*body)();
    FaultKind kind;
    const char* report;
};

TEST_F(FaultGuard, FaultsAreCaughtAndReportedByKind) {
    const std::vector<FaultCase> cases = {
        {"division by zero", [] { g_sink = g_one / g_zero; }, FaultKind::divide_by_zero,
         "ERROR: floating-point division by zero in XCUSUMHK."},
        {"overflow", [] { g_sink = g_huge * g_huge; }, FaultKind::overflow,
         "ERROR: floating-point overflow in XCUSUMHK."},
        {"invalid operation", [] { g_sink = g_zero / g_zero; }, FaultKind::invalid,
         "ERROR: floating-point invalid operation in XCUSUMHK."},
    };
    struct sigaction before {};
    sigaction(SIGFPE, nullptr, &before);
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t host_mxcsr = read_mxcsr();
        bool went_on = false;
        const FaultKind kind = run_guarded([&] {
            c.body();
            went_on = true;
        }, 10.0);
        EXPECT_EQ(kind, c.kind);
        EXPECT_FALSE(went_on) << "the call must end at the fault";
        EXPECT_EQ(fault_report(kind, "XCUSUMHK", 10.0), c.report);
        EXPECT_EQ(read_mxcsr(), host_mxcsr) << "the host's floating-point state is restored";
        EXPECT_FALSE(in_guarded_call());
        struct sigaction after {};
        sigaction(SIGFPE, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler) << "the host's SIGFPE disposition is restored";
        // The host goes on: the same arithmetic outside a guarded call does not trap.
        c.body();
    }
}

TEST_F(FaultGuard, CallRunsInTheModuleModeAndTheHostGoesOn) {
    const uint32_t host_mxcsr = read_mxcsr();
    EXPECT_EQ(run_guarded([] { g_sink = g_one / g_zero; }, 10.0), FaultKind::divide_by_zero);
    uint32_t inside = 0;
    EXPECT_EQ(run_guarded([&] {
        inside = read_mxcsr();
        g_sink = g_one / 3.0;
    }, 10.0), FaultKind::none);
    EXPECT_EQ(inside & 0x1F80u, 0x1900u) << "invalid, division by zero and overflow unmasked";
    EXPECT_EQ(inside & 0x3Fu, 0u) << "flags cleared";
    EXPECT_EQ(read_mxcsr(), host_mxcsr);
}

TEST_F(FaultGuard, CallThatDoesNotReturnIsAbandoned) {
    const FaultKind kind = run_guarded([] {
        for (;;) g_sink = g_sink + 1.0;
    }, 0.05);
    EXPECT_EQ(kind, FaultKind::timeout);
    EXPECT_EQ(fault_report(kind, "XCUSUMHK", 0.05), "ERROR: XCUSUMHK did not finish within 0.05 s.");
    EXPECT_EQ(run_guarded([] { g_sink = 2.0; }, 0.05), FaultKind::none);
    // A short call is not cut off by a timer left over from an earlier one.
    timespec pause{0, 100'000'000};
    nanosleep(&pause, nullptr);
    EXPECT_EQ(g_sink, 2.0);
}

// The host's own code, called back by the module, runs with exceptions
// masked and is never abandoned halfway: the time limit takes effect once
// it has returned to the module.
TEST_F(FaultGuard, HostCodeIsMaskedAndFinishesBeforeTheLimitTakesEffect) {
    bool host_code_finished = false;
    bool module_went_on = false;
    const FaultKind kind = run_guarded([&] {
        {
            HostCodeScope host;
            g_sink = g_one / g_zero;  // masked here
            const timespec pause{0, 200'000'000};
            timespec left = pause;
            while (nanosleep(&left, &left) != 0) {}
            host_code_finished = true;
        }
        module_went_on = true;
        for (;;) g_sink = g_sink + 1.0;
    }, 0.05);
    EXPECT_EQ(kind, FaultKind::timeout);
    EXPECT_TRUE(host_code_finished);
    EXPECT_FALSE(module_went_on);
}

TEST_F(FaultGuard, GuardedCallsDoNotNest) {
    bool threw = false;
    EXPECT_EQ(run_guarded([&] {
        try {
            run_guarded([] {}, 1.0);
        } catch (const std::logic_error&) {
            threw = true;
        }
    }, 10.0), FaultKind::none);
    EXPECT_TRUE(threw);
}

// A requirement of 0 makes the routine take the logarithm of 0, which traps
// in the module's mode; the same host then calls the module again.
TEST_F(FaultGuard, ModuleFaultIsReportedAndTheNextCallWorks) {
    ServiceVector services;
    services.capture_messages(true);
    Module module(services);
    const mobrelva_host::HostStatus loaded = module.load(MOBRELVA_MODULE_PATH);
    ASSERT_TRUE(loaded) << loaded.reason();
    const uint32_t host_mxcsr = read_mxcsr();

    const CallResult faulted = call_xcusumhk(module, {"ONESIDED", 0.0, 3.197, 5676.6, 4.81, 29.39});
    EXPECT_TRUE(faulted.called);
    EXPECT_EQ(faulted.fault, FaultKind::divide_by_zero);
    EXPECT_EQ(read_mxcsr(), host_mxcsr);

    const CallResult next = call_xcusumhk(module, {"sideways", 0.0, 1.0, 500.0, 10.0, std::nullopt});
    EXPECT_EQ(next.fault, FaultKind::none);
    EXPECT_EQ(next.status, 120836);
    EXPECT_TRUE(next.error_flag());
    EXPECT_EQ(next.type_after, "SIDEWAYS");
}

}  // namespace
