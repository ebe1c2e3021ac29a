#include "host/fault_guard.h"

#include <pthread.h>
#include <setjmp.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <system_error>

namespace mobrelva_host {

namespace {

struct GuardState {
    sigjmp_buf jump;
    volatile sig_atomic_t active = 0;
    volatile sig_atomic_t fpe_code = 0;
    volatile sig_atomic_t timed_out = 0;
};

thread_local GuardState t_guard;

void on_fpe(int, siginfo_t* info, void*) {
    GuardState& g = t_guard;
    if (!g.active) {
        // Not a fault of a guarded call: let the faulting instruction run
        // again under the default action.
        signal(SIGFPE, SIG_DFL);
        return;
    }
    g.active = 0;
    g.fpe_code = info->si_code;
    siglongjmp(g.jump, 1);
}

void on_alarm(int, siginfo_t* info, void*) {
    GuardState& g = t_guard;
    if (!g.active || info->si_code != SI_TIMER) return;
    g.active = 0;
    g.timed_out = 1;
    siglongjmp(g.jump, 2);
}

FaultKind classify(int fpe_code, bool timed_out) {
    if (timed_out) return FaultKind::timeout;
    switch (fpe_code) {
    case 0: return FaultKind::none;
    case FPE_FLTOVF: return FaultKind::overflow;
    case FPE_FLTDIV: return FaultKind::divide_by_zero;
    case FPE_FLTINV: return FaultKind::invalid;
    default: return FaultKind::other;
    }
}

}  // namespace

uint32_t read_mxcsr() {
    uint32_t mxcsr;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    return mxcsr;
}

void write_mxcsr(uint32_t mxcsr) { asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory"); }

bool in_guarded_call() { return t_guard.active != 0; }

FaultKind run_guarded_call(void (*body)(void*), void* context, double timeout_seconds) {
    GuardState& g = t_guard;
    if (g.active) throw std::logic_error("guarded calls do not nest");

    const bool limited = timeout_seconds > 0;
    timer_t timer{};
    itimerspec limit{};
    if (limited) {
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGALRM;
        event._sigev_un._tid = gettid();
        if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
            throw std::system_error(errno, std::generic_category(), "timer_create");
        double whole = 0;
        const double fraction = std::modf(timeout_seconds, &whole);
        limit.it_value.tv_sec = static_cast<time_t>(whole);
        limit.it_value.tv_nsec = static_cast<long>(fraction * 1e9);
        if (limit.it_value.tv_sec == 0 && limit.it_value.tv_nsec == 0) limit.it_value.tv_nsec = 1;
    }

    fenv_t host_environment;
    std::fegetenv(&host_environment);

    struct sigaction fpe_action {}, alarm_action {}, old_fpe {}, old_alarm {};
    fpe_action.sa_sigaction = on_fpe;
    fpe_action.sa_flags = SA_SIGINFO;
    sigemptyset(&fpe_action.sa_mask);
    alarm_action = fpe_action;
    alarm_action.sa_sigaction = on_alarm;
    sigaction(SIGFPE, &fpe_action, &old_fpe);
    sigaction(SIGALRM, &alarm_action, &old_alarm);

    sigset_t wanted, old_mask;
    sigemptyset(&wanted);
    sigaddset(&wanted, SIGFPE);
    sigaddset(&wanted, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &wanted, &old_mask);

    g.fpe_code = 0;
    g.timed_out = 0;
    // sigsetjmp saves the signal mask, so the jump out of a handler leaves
    // SIGFPE and SIGALRM unblocked again.
    if (sigsetjmp(g.jump, 1) == 0) {
        g.active = 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (limited) timer_settime(timer, 0, &limit, nullptr);
        write_mxcsr(module_mxcsr(read_mxcsr()));
        body(context);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        g.active = 0;
    }
    // Once timer_delete has returned no further expiry can come, and one that
    // came before has been delivered to on_alarm (which ignores it now).
    if (limited) timer_delete(timer);
    std::fesetenv(&host_environment);
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(SIGALRM, &old_alarm, nullptr);
    sigaction(SIGFPE, &old_fpe, nullptr);
    return classify(g.fpe_code, g.timed_out != 0);
}

HostCodeScope::HostCodeScope() : saved_mxcsr_(read_mxcsr()) {
    // All exceptions masked, flags cleared, the module's rounding kept.
    write_mxcsr((saved_mxcsr_ & ~uint32_t{0x3F}) | 0x1F80u);
    if (t_guard.active) {
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &alarm, &saved_mask_);
        blocked_ = true;
    }
}

HostCodeScope::~HostCodeScope() {
    write_mxcsr(saved_mxcsr_);
    // A pending timer signal is delivered here and may leave by siglongjmp;
    // nothing of the host's is left to clean up at this point.
    if (blocked_) pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
}

}  // namespace mobrelva_host
