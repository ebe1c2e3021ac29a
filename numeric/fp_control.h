// The floating-point control of the calling thread (x86-64 SSE: the MXCSR).
//
// The module computes with invalid operation, division by zero and overflow
// trapping and with denormal, underflow and inexact masked.  A trapped
// exception reaches the host as SIGFPE with si_code FPE_FLTINV, FPE_FLTDIV or
// FPE_FLTOVF.
#pragma once

#include <cstdint>

namespace mobrelva::fp {

// MXCSR bits.
inline constexpr uint32_t flag_invalid = 0x0001;
inline constexpr uint32_t flag_denormal = 0x0002;
inline constexpr uint32_t flag_divide_by_zero = 0x0004;
inline constexpr uint32_t flag_overflow = 0x0008;
inline constexpr uint32_t flag_underflow = 0x0010;
inline constexpr uint32_t flag_inexact = 0x0020;
inline constexpr uint32_t all_flags = 0x003F;
// The flags of the exceptions the module traps.
inline constexpr uint32_t fault_flags = flag_invalid | flag_divide_by_zero | flag_overflow;
inline constexpr uint32_t mask_invalid = 0x0080;
inline constexpr uint32_t mask_divide_by_zero = 0x0200;
inline constexpr uint32_t mask_overflow = 0x0400;
inline constexpr uint32_t all_masks = 0x1F80;

// All exceptions masked, flags clear, round to nearest, no flush to zero.
inline constexpr uint32_t control_all_masked = 0x1F80;
// Mask bits of the module's mode: denormal, underflow and inexact.
inline constexpr uint32_t module_masks = 0x1900;

uint32_t read_control();
void write_control(uint32_t control);

// The module's mode: the current control with its six mask bits replaced by
// module_masks; rounding, flush settings and status flags stay as they stand.
// Twin of module_mxcsr in host/fault_guard.h (the host's own MXCSR access),
// kept separate because the module sets its mode itself whatever host calls
// it; the host's differs in clearing the status flags before a call.
inline constexpr uint32_t module_mode_of(uint32_t control) { return (control & ~all_masks) | module_masks; }
void set_module_mode();

// The module's mode for the lifetime of the object: the constructor saves
// the caller's control and sets the module's mode; the destructor gives the
// caller back its exception masks, rounding and flush settings, keeping the
// status flags the caller had and those raised since (they are sticky, as
// IEEE 754 has them).  A trapped exception leaves without the destructor;
// the host, which catches it, restores its own control.
class module_mode_scope {
public:
    module_mode_scope() : entry_(read_control()) { write_control(module_mode_of(entry_)); }
    ~module_mode_scope() { write_control((entry_ & ~all_flags) | ((entry_ | read_control()) & all_flags)); }
    module_mode_scope(const module_mode_scope&) = delete;
    module_mode_scope& operator=(const module_mode_scope&) = delete;

private:
    uint32_t entry_;
};

// Raise a genuine floating-point exception of the given kind: only that
// exception is unmasked and one operation that produces it is executed.  If
// the host resumes, the previous control is restored and the call returns.
void raise_overflow();
void raise_divide_by_zero();
void raise_invalid();

}  // namespace mobrelva::fp
