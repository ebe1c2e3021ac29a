#include "tests/support/fp_environment.h"

#include <unistd.h>

namespace mobrelva::testing {

namespace {
const std::function<void()>* g_on_fault = nullptr;

void exit_with_fpe_code(int, siginfo_t* info, void*) {
    if (g_on_fault != nullptr && *g_on_fault) (*g_on_fault)();
    _exit(exit_code_for_fpe(info->si_code));
}
}  // namespace

void run_expecting_fpe(const std::function<void()>& body, const std::function<void()>& on_fault) {
    g_on_fault = &on_fault;
    struct sigaction action {};
    action.sa_sigaction = exit_with_fpe_code;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
    body();
    _exit(0);
}

}  // namespace mobrelva::testing
