#pragma once

namespace mobrelva {

// A design about to be returned and the requirements it answers.
struct design_to_check {
    bool two_sided;
    double mu0, mu1;  // acceptable mean and mean to detect
    double a0, a1;    // run lengths required there
    double h, k;
    bool avx2;  // the processor has AVX2 (numeric/cpu_features.h)
};

// The widest panel on which the 24-point rule is trusted for the check, and
// the relative miss of a requirement that refuses a design.
inline constexpr double check_panel_width_max = 12.0;
inline constexpr double design_check_tolerance = 1e-3;

// True when the scheme's run lengths at mu0 and mu1, evaluated accurately at
// exactly the h and k to be returned, meet both requirements to
// design_check_tolerance.  Otherwise prints one message through the host
// saying which requirement is missed and by how much, and returns false.
bool design_meets_requirements(const design_to_check& design);

}  // namespace mobrelva
