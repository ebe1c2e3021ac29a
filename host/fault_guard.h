// Running module code in the module's floating-point mode, surviving its
// floating-point faults and calls that do not return.
//
// The module computes with invalid operation, division by zero and overflow
// unmasked (MXCSR mask bits 0x1900: denormal, underflow and inexact masked).
// A trapped exception arrives as SIGFPE; run_guarded catches it with a
// SA_SIGINFO handler, jumps back to its call site with siglongjmp, restores
// the host's own floating-point environment (fesetenv) and reports the kind
// from si_code.  A per-thread timer (SIGALRM to the calling thread) ends a
// call that has not returned in time the same way.  Abandoning a call is safe
// because the module keeps no state of its own between calls; the frames
// skipped by the jump must not own resources, which holds for the module.
//
// One guarded call at a time per thread; guarded calls do not nest.
#pragma once

#include <cstdint>
#include <csignal>
#include <type_traits>

namespace mobrelva_host {

enum class FaultKind {
    none,
    overflow,        // SIGFPE, FPE_FLTOVF
    divide_by_zero,  // SIGFPE, FPE_FLTDIV
    invalid,         // SIGFPE, FPE_FLTINV
    other,           // SIGFPE of another kind (integer division, ...)
    timeout,         // the call did not return within its time limit
};

// MXCSR of the module's mode derived from `mxcsr`: all six mask bits
// replaced by 0x1900 and the six status flags cleared; rounding and the
// flush-to-zero/denormals-are-zero bits stay.
// Twin of numeric/fp_control.h (the module's own MXCSR access), kept
// separate because the host sets the module's mode as any host would,
// without the module's code.
inline constexpr uint32_t module_mxcsr(uint32_t mxcsr) { return (mxcsr & ~uint32_t{0x1FBF}) | 0x1900u; }
uint32_t read_mxcsr();
void write_mxcsr(uint32_t mxcsr);

// Calls body(context) in the module's floating-point mode.  Returns
// FaultKind::none when it returned, otherwise the fault that ended it.  In
// both cases the caller's floating-point environment, signal mask and signal
// dispositions are as they were before.  timeout_seconds <= 0: no limit.
// Throws std::logic_error when called inside another guarded call, and
// std::system_error when the timer cannot be created.
FaultKind run_guarded_call(void (*body)(void*), void* context, double timeout_seconds);

template <class F>
FaultKind run_guarded(F&& body, double timeout_seconds) {
    using Body = std::remove_reference_t<F>;
    return run_guarded_call([](void* p) { (*static_cast<Body*>(p))(); },
                            const_cast<void*>(static_cast<const void*>(&body)), timeout_seconds);
}

// True on the thread while a guarded call is running.
bool in_guarded_call();

// Brackets host code that the module calls back (the host services): the
// host's code runs with all floating-point exceptions masked, and the time
// limit is held off until it has finished, so that a call is never abandoned
// inside the C library (e.g. with the stdout lock taken).  On leaving, the
// module's MXCSR is put back exactly, and a timer signal that came meanwhile
// is delivered.
class HostCodeScope {
public:
    HostCodeScope();
    ~HostCodeScope();
    HostCodeScope(const HostCodeScope&) = delete;
    HostCodeScope& operator=(const HostCodeScope&) = delete;

private:
    uint32_t saved_mxcsr_;
    bool blocked_ = false;
    sigset_t saved_mask_{};
};

}  // namespace mobrelva_host
