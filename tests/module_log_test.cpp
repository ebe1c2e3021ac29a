/*
 * Checks that the module's logarithm sends zero and negative arguments down one of two paths,
 * chosen by the thread's floating-point control: a masked exception is reported to the host's
 * math-error service, an unmasked one arrives as a floating-point exception in a child process.
 * The fixture installs a fake host's service vector before each test and puts the old one back
 * afterwards. The fake's handler leaves what it saw in static members, which the tests read after
 * the call, so a loop over cases has to reset them first. Ordinary arguments must match std::log
 * and leave the host uncalled.
 */
#include "numeric/module_log.h"

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "binding/host_services.h"
#include "numeric/fp_control.h"
#include "tests/support/fp_environment.h"

namespace mobrelva {
namespace {

using testing::exit_code_for_fpe;
using testing::run_expecting_fpe;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Unlike ==, this tells 0.0 from -0.0 and accepts a NaN that matches bit for bit.
bool same_bits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// A minimal host: a service vector whose math-error entry (group 1, entry 2)
// records what it receives and may replace the default result.
struct math_error_host {
    // Static because math_error is installed as a plain function pointer and gets no pointer to
    // the host object.
    static inline int calls = 0;
    static inline math_exception_record received{};
    static inline std::string name;
    static inline bool replace = false;
    static inline double replacement = 0.0;

    static int math_error(math_exception_record* record) {
        ++calls;
        // Copied before retval is overwritten, so received.retval still holds the default result,
        // such as -inf for zero, even when the host replaces it with -123.5.
        received = *record;
        name = record->name != nullptr ? record->name : "";
        if (replace) record->retval = replacement;
        return 1;
    }

    void* entries[3] = {nullptr, nullptr, reinterpret_cast<void*>(&math_error)};
    void* groups[2] = {nullptr, entries};
    unsigned char flags[2] = {0, 0};
    // Slot 0 leads through groups[1] to entries[2], the handler; slot 1 leads to the flag bytes,
    // where flags[1] must read 1 after a report. The remaining slots are null.
    void* vector[14] = {groups, flags};

    // Each test gets a new fixture and so a new host, which clears what the previous test left in
    // the statics. A leftover replacement has no effect while replace is false.
    math_error_host() {
        calls = 0;
        received = {};
        name.clear();
        replace = false;
    }
};

class ModuleLogTest : public testing::FpEnvironmentTest {
protected:
    void SetUp() override {
        FpEnvironmentTest::SetUp();
        saved_vector_ = service_vector();
        set_service_vector(host_.vector);
    }
    void TearDown() override {
        // The old vector goes back while host_ still exists, since the installed one points into
        // it.
        set_service_vector(saved_vector_);
        FpEnvironmentTest::TearDown();
    }

    math_error_host host_;

private:
    void* const* saved_vector_ = nullptr;
};

struct masked_case {
    std::string name;
    double x;
    uint32_t control;  // the thread's control when the logarithm is taken
    int32_t kind;
    double default_result;
};

TEST_F(ModuleLogTest, MaskedFaultsAreReportedToTheHost) {
    const uint32_t module = fp::module_mode_of(0x1F80);
    const std::vector<masked_case> cases = {
        {"zero, all masked", 0.0, fp::control_all_masked, math_error_singularity, -inf},
        {"negative zero", -0.0, fp::control_all_masked, math_error_singularity, -inf},
        // Only the exception that the logarithm would raise decides.
        {"zero, division by zero masked", 0.0, module | fp::mask_divide_by_zero, math_error_singularity, -inf},
        {"negative, all masked", -2.0, fp::control_all_masked, math_error_domain, nan},
        {"negative, invalid masked", -1e-300, module | fp::mask_invalid, math_error_domain, nan},
        {"negative subnormal", -4.9e-324, fp::control_all_masked, math_error_domain, nan},
        {"negative infinity", -inf, fp::control_all_masked, math_error_domain, nan},
    };
    for (const auto& c : cases) {
        for (bool replace : {false, true}) {
            SCOPED_TRACE(c.name + (replace ? ", host replaces the result" : ""));
            math_error_host::calls = 0;
            math_error_host::replace = replace;
            math_error_host::replacement = -123.5;
            // Cleared on each pass, so a 1 found afterwards comes from this call.
            host_.flags[1] = 0;

            fp::write_control(c.control);
            const double result = module_log(c.x);
            // Everything is masked again before the checks, so their own floating-point work
            // cannot trap.
            fp::write_control(fp::control_all_masked);

            ASSERT_EQ(math_error_host::calls, 1);
            EXPECT_EQ(host_.flags[1], 1);
            const math_exception_record& r = math_error_host::received;
            EXPECT_EQ(r.type, c.kind);
            EXPECT_EQ(math_error_host::name, "log");
            // Compared as bits so that -0.0 has to reach the host with its sign.
            EXPECT_TRUE(same_bits(r.arg1, c.x));
            EXPECT_TRUE(same_bits(r.arg2, 0.0));
            EXPECT_TRUE(std::isnan(c.default_result) ? std::isnan(r.retval) : r.retval == c.default_result);
            if (replace) {
                EXPECT_EQ(result, -123.5);
            } else {
                EXPECT_TRUE(std::isnan(c.default_result) ? std::isnan(result) : result == c.default_result);
            }
        }
    }
}

TEST_F(ModuleLogTest, OrdinaryArgumentsAreTheLibraryLogarithm) {
    // In the module's mode, so a logarithm that raised anything would trap;
    // a NaN argument passes through quietly.
    fp::set_module_mode();
    for (double x : {1.0, 2.0, 0.5, 1e-300, 4.9e-324, 1e308, 17.5, inf}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(module_log(x), std::log(x));
    }
    EXPECT_EQ(module_log(1.0), 0.0);
    EXPECT_TRUE(std::isnan(module_log(nan)));
    EXPECT_TRUE(std::isnan(module_log(-nan)));
    EXPECT_EQ(math_error_host::calls, 0);
}

struct unmasked_case {
    std::string name;
    double x;
    uint32_t control;
    // FPE_FLTDIV for either zero, FPE_FLTINV for a negative argument; it determines the exit code
    // expected of the child.
    int si_code;
};

using ModuleLogDeathTest = ModuleLogTest;

TEST_F(ModuleLogDeathTest, UnmaskedFaultsReachTheHostAsExceptions) {
    // The threadsafe style starts the test program afresh for each child, which runs this test
    // from its beginning, so SetUp installs the host there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const uint32_t module = fp::module_mode_of(0x1F80);
    const std::vector<unmasked_case> cases = {
        {"zero", 0.0, module, FPE_FLTDIV},
        {"negative zero", -0.0, module, FPE_FLTDIV},
        {"negative", -2.0, module, FPE_FLTINV},
        {"negative infinity", -inf, module, FPE_FLTINV},
        // Only the logarithm's own exception needs to be unmasked.
        {"zero, only division by zero unmasked", 0.0, fp::control_all_masked & ~fp::mask_divide_by_zero, FPE_FLTDIV},
        {"negative, only invalid unmasked", -1.0, fp::control_all_masked & ~fp::mask_invalid, FPE_FLTINV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The host's math-error service must not be called as well: if it
        // was, the child ends with exit code 1 instead.
        EXPECT_EXIT(run_expecting_fpe(
                        [&] {
                            fp::write_control(c.control);
                            (void)module_log(c.x);
                        },
                        [] {
                            if (math_error_host::calls != 0) _exit(1);
                        }),
                    ::testing::ExitedWithCode(exit_code_for_fpe(c.si_code)), "");
    }
}

}  // namespace
}  // namespace mobrelva
