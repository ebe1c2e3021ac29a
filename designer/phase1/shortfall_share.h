// The share p of Phase I samples whose CARL0 may fall short of A0, as a
// Phase I design takes it (guaranteed_h, phase1_size: P(CARL0 >= A0) =
// 1 - p), from what the user gives: the guarantee p itself, or the
// coverage Q = P(CARL0 >= A0), p = 1 - Q.
//
// A user who asks for "a 90% guarantee" means Q = 0.9; given as the
// guarantee, 0.9 would design a chart whose CARL0 falls short in 90% of
// samples.  So a guarantee above one half, which no one asks for on
// purpose, is refused, and the callers' messages point to the coverage.
// The callers (the commands, batch's columns, Python's keywords) word the
// fault with their own names for the two.
#pragma once

#include <optional>

namespace mobrelva_designer {

// The largest guarantee taken.
inline constexpr double max_guarantee = 0.5;

struct ShortfallShare {
    double p = 0;                // P(CARL0 < A0) allowed
    double coverage = 1;         // P(CARL0 >= A0) asked for: 1 - p, as given
    bool from_coverage = false;  // given as the coverage
};

enum class ShareFault {
    none,
    both,                  // guarantee and coverage
    neither,               // none of them
    not_probability,       // not above 0 and below 1
    guarantee_above_half,  // a guarantee above max_guarantee
};

// The share from the guarantee or the coverage (exactly one of them; a
// NaN is no probability), or why there is none.
inline ShareFault shortfall_share(std::optional<double> guarantee, std::optional<double> coverage,
                                  ShortfallShare& share) {
    if (guarantee && coverage) return ShareFault::both;
    if (!guarantee && !coverage) return ShareFault::neither;
    const double given = guarantee ? *guarantee : *coverage;
    if (!(given > 0 && given < 1)) return ShareFault::not_probability;
    if (guarantee && *guarantee > max_guarantee) return ShareFault::guarantee_above_half;
    share = guarantee ? ShortfallShare{given, 1 - given, false} : ShortfallShare{1 - given, given, true};
    return ShareFault::none;
}

}  // namespace mobrelva_designer
