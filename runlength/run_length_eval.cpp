// Average run length N(0) / (1 - P(0)) of a CUSUM scheme started at 0, with
// its derivatives dL = L (dN/N + dP/(1 - P)).  A two-sided scheme signals
// when either of its one-sided schemes does, so their signal rates add:
// 1/L = 1/L+ + 1/L-.
#include "runlength/run_length_eval.h"

#include <bit>
#include <cstdint>

#include "binding/host_services.h"
#include "numeric/normal_cdf.h"
#include "runlength/normal_density.h"
#include "runlength/solve_node_equations.h"
#include "runlength/solve_sensitivity_equations.h"

namespace mobrelva {

namespace {

struct side_result {
    double run_length, run_length_dk, run_length_dh;
    bool never_signals;  // 1 - P(0) is exactly 0: the side's run length exceeds every double
};

enum class side { upper, lower };

// Evaluates one one-sided scheme with drift d; false on failure.  With
// `may_never_signal`, a side whose 1 - P(0) is exactly 0 is marked instead of
// divided by; otherwise that division raises the division-by-zero exception.
bool evaluate_side(side which, double d, double k, double h, double c, bool may_never_signal,
                   rl_record* record, side_result* out) {
    if (solve_node_equations(d, h, record) != 0) return false;

    double sum_p = 0.0, sum_n = 0.0;
    for (int j = 0; j < record->node_count; ++j) {
        sum_p += record->start_row[j] * record->return_at_nodes[j];
        sum_n += record->start_row[j] * record->cycle_at_nodes[j];
    }
    record->return_prob = normal_cdf(-d) + c * sum_p;
    record->cycle_length = c * sum_n + 1.0;

    solve_sensitivity_equations(d, h, record);

    const double P = record->return_prob;
    const double N = record->cycle_length;
    if (N < 0) {
        // A negative expected cycle length is no run length at all: the 24
        // nodes lie too far apart to resolve the kernel (from h of about 30
        // on, depending on the drift).  The caller refuses the evaluation
        // with its own message, which names k and h; this line shows the
        // user P(0) and N(0), the evidence that the quadrature, not the
        // requirements, failed.
        host_print("%25.17e %25.17e \n", P, N);
        return false;
    }
    // P(0) exactly 1: the upper side's run length exceeds every double.
    // For a one-sided scheme the division by 1 - P below then raises the
    // division-by-zero exception, and the host's report of that fault names
    // no scheme; this line, written first, tells the user at which k and h
    // the search got there.  (A two-sided scheme leaves such a side out,
    // and the line remains as the note that it never signals.)  The lower
    // side writes no line: the module's answers have always had this one
    // from the upper side only, and the recorded answers replay it.
    if (which == side::upper && P == 1.0) host_print("bad %25.17e %25.17e\n", k, h);

    out->never_signals = may_never_signal && 1.0 - P == 0.0;
    if (out->never_signals) return true;
    const double L = N / (1.0 - P);
    out->run_length = L;
    out->run_length_dk = L * (record->cycle_length_dk / N + record->return_prob_dk / (1.0 - P));
    if (record->skip_dh == 0)
        out->run_length_dh = L * (record->cycle_length_dh / N + record->return_prob_dh / (1.0 - P));
    return true;
}

}  // namespace

int32_t run_length_eval(double mean, double ref_value, double decision_interval, rl_record* record) {
    const double k = ref_value;
    const double h = decision_interval;
    const double c = half_inv_sqrt_2pi * h;
    const bool want_dh = record->skip_dh == 0;

    if (record->two_sided != 1) {
        side_result upper{};
        if (!evaluate_side(side::upper, mean - k, k, h, c, false, record, &upper)) return 1;
        record->arl = upper.run_length;
        record->arl_dk = upper.run_length_dk;
        if (want_dh) record->arl_dh = upper.run_length_dh;
        return 0;
    }

    side_result upper{}, lower{};
    const double d_upper = mean - k;
    if (!evaluate_side(side::upper, d_upper, k, h, c, true, record, &upper)) return 1;
    const double d_lower = -(mean + k);
    if (!upper.never_signals && std::bit_cast<uint64_t>(d_lower) == std::bit_cast<uint64_t>(d_upper)) {
        // At mean +-0 (or any mean too small to move k) the two drifts are
        // the same double, so the lower side's evaluation would repeat the
        // upper side's operation for operation: same results, same record,
        // no exception the upper side did not raise, and no line (only the
        // upper side writes one).
        lower = upper;
    } else if (!evaluate_side(side::lower, d_lower, k, h, c, !upper.never_signals, record, &lower)) {
        // When the upper side never signals, the lower side must: if its
        // 1 - P(0) is 0 as well, its division raises the division-by-zero
        // exception.
        return 1;
    }

    if (upper.never_signals || lower.never_signals) {
        const side_result& only = upper.never_signals ? lower : upper;
        record->arl = only.run_length;
        record->arl_dk = only.run_length_dk;
        if (want_dh) record->arl_dh = only.run_length_dh;
        return 0;
    }

    const double Lp = upper.run_length, Lm = lower.run_length;
    const double arl = 1.0 / (1.0 / Lp + 1.0 / Lm);
    record->arl = arl;
    record->arl_dk = (upper.run_length_dk / Lp / Lp + lower.run_length_dk / Lm / Lm) * arl * arl;
    if (want_dh) record->arl_dh = (upper.run_length_dh / Lp / Lp + lower.run_length_dh / Lm / Lm) * arl * arl;
    return 0;
}

}  // namespace mobrelva
