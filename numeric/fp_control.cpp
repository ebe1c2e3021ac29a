#include "numeric/fp_control.h"

namespace mobrelva::fp {

uint32_t read_control() {
    uint32_t control;
    asm volatile("stmxcsr %0" : "=m"(control));
    return control;
}

void write_control(uint32_t control) { asm volatile("ldmxcsr %0" : : "m"(control) : "memory"); }

void set_module_mode() { write_control(module_mode_of(read_control())); }

namespace {

// Unmask only `mask`, clear the flags, and execute a * b (or a / b); the
// operands are volatile so that the compiler can neither fold the operation
// nor move it out of the window in which the exception is unmasked.
void trap_with(uint32_t mask, double a, double b, bool divide) {
    const uint32_t saved = read_control();
    write_control((saved & ~(all_flags | all_masks)) | (all_masks & ~mask));
    volatile double x = a, y = b;
    volatile double r = divide ? x / y : x * y;
    (void)r;
    write_control(saved);
}

}  // namespace

void raise_overflow() { trap_with(mask_overflow, 1.7976931348623157e308, 1.7976931348623157e308, false); }
void raise_divide_by_zero() { trap_with(mask_divide_by_zero, 1.0, 0.0, true); }
void raise_invalid() { trap_with(mask_invalid, 0.0, 0.0, true); }

}  // namespace mobrelva::fp
