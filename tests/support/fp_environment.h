// Test support for code that changes or depends on the thread's
// floating-point environment.
#pragma once

#include <cfenv>
#include <csignal>
#include <functional>

#include <gtest/gtest.h>

namespace mobrelva::testing {

// Saves the thread's floating-point environment (x87 and MXCSR) before each
// test and restores it afterwards, so one test's mode cannot leak into the next.
class FpEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override { std::fegetenv(&saved_); }
    void TearDown() override { std::fesetenv(&saved_); }

private:
    std::fenv_t saved_{};
};

// Exit code of a child process whose body ended in a SIGFPE with the given
// si_code (FPE_FLTDIV, FPE_FLTOVF, FPE_FLTINV, ...).
constexpr int exit_code_for_fpe(int si_code) { return 100 + si_code; }

// Runs `body` with a SIGFPE handler that ends the process with
// exit_code_for_fpe(si_code); exits 0 if the body returns.  Use inside
// EXPECT_EXIT(..., ::testing::ExitedWithCode(exit_code_for_fpe(FPE_FLTOVF)), "").
// `on_fault`, if given, runs in the handler first (the process is ending; it
// may write what the body captured to standard error for EXPECT_EXIT to match).
[[noreturn]] void run_expecting_fpe(const std::function<void()>& body,
                                    const std::function<void()>& on_fault = {});

}  // namespace mobrelva::testing
