// XCUSUMHK: design of a CUSUM scheme (h, k) from two run-length requirements.
//
// The search is a two-level Newton iteration.  Each outer step first solves,
// at the current h, for the k whose run length at the acceptable mean mu0 is
// the larger requirement A0 (Newton steps on ln ARL in k), then moves h by one
// Newton step on ln ARL at mu1 towards A1, along the curve on which the run
// length at mu0 stays A0 (dk/dh = -a_h / a_k).  Numbers that describe no
// scheme are refused before the search, and a design is returned only after
// its run lengths at both means, evaluated once more at the h and k found,
// meet the requirements (routine/design_check.cpp).
#include "routine/xcusumhk.h"

#include <algorithm>
#include <cmath>

#include "binding/compare_padded.h"
#include "binding/host_services.h"
#include "numeric/cpu_features.h"
#include "numeric/fp_control.h"
#include "numeric/module_log.h"
#include "routine/argument_block.h"
#include "routine/argument_check.h"
#include "routine/design_check.h"
#include "runlength/rl_record.h"
#include "runlength/run_length_eval.h"

namespace mobrelva {

namespace {

namespace ab = argument_block;

constexpr double tolerance = 0.00001;
constexpr int max_k_updates = 25;
constexpr double shrink_factor = 0.7;
constexpr double default_start_h = 4.0;
// The outer iteration has no natural bound: past h of about 27 the 24 nodes
// no longer resolve the kernel, the run length at mu0 turns negative, h is
// shrunk and climbs again, for ever.  A converging search takes a few dozen
// outer steps.
constexpr int max_outer_steps = 1000;

enum class scheme { invalid, one_sided, two_sided };

// Upper-cases the type text in the host's buffer, then matches it on equal
// lengths only: "O"/"T" or "ONESIDED"/"TWOSIDED".
scheme decode_type(ab::text_descriptor* type) {
    char* text = type->text;
    // A null text is the empty text, whatever length comes with it, as for
    // the comparison: there is nothing to upper-case.
    const int64_t length = text == nullptr ? 0 : type->length;
    if (length > 0) {
        if (host_offers_upcase()) {
            host_upcase(text, static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX)));
        } else {
            const unsigned char* table = host_upcase_table();
            for (int64_t i = 0; i < length; ++i) text[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
        }
    }
    auto is = [&](const char* word, int64_t word_length) {
        return length == word_length &&
               compare_padded(reinterpret_cast<const unsigned char*>(text), length,
                              reinterpret_cast<const unsigned char*>(word), word_length) == 0;
    };
    if (is("O", 1) || is("ONESIDED", 8)) return scheme::one_sided;
    if (is("T", 1) || is("TWOSIDED", 8)) return scheme::two_sided;
    return scheme::invalid;
}

enum class search_end { converged, slope_changed_sign, evaluation_failed, h_below_zero, step_limit };

struct search_state {
    double mu0, mu1, a0, a1;
    double h, k;
    double last_arl;  // run length at mu1 of the last outer step
};

search_end run_search(search_state& st, rl_record& record) {
    double previous_slope = 0.0;
    const double log_a0 = module_log(st.a0);

    for (int outer = 0; outer < max_outer_steps; ++outer) {
        // Inner iteration: k such that ARL(mu0) = A0 at the current h.
        record.skip_dh = 1;
        int updates = 0;
        for (;;) {
            if (run_length_eval(st.mu0, st.k, st.h, &record) != 0) return search_end::evaluation_failed;
            if (record.arl < 0) {
                st.h = shrink_factor * st.h;
                updates = 0;
                continue;
            }
            const double delta = (module_log(record.arl) - log_a0) / (record.arl_dk / record.arl);
            st.k = st.k - delta;
            if (std::fabs(delta) < tolerance) break;
            if (++updates >= max_k_updates) break;
        }

        // Derivatives at mu0 and the run length at mu1.
        record.skip_dh = 0;
        if (run_length_eval(st.mu0, st.k, st.h, &record) != 0) return search_end::evaluation_failed;
        const double a_k = record.arl_dk, a_h = record.arl_dh;
        if (run_length_eval(st.mu1, st.k, st.h, &record) != 0) return search_end::evaluation_failed;
        const double L = record.arl, b_k = record.arl_dk, b_h = record.arl_dh;
        st.last_arl = L;

        const double slope = b_h / L - (a_h / a_k) * (b_k / L);
        const double mismatch = module_log(L / st.a1);

        const bool go_on = !(previous_slope * slope < 0 || std::fabs(mismatch) < tolerance);
        double step = mismatch / slope;
        previous_slope = slope;
        if (std::fabs(step) >= 1) step = step > 0 ? 1.0 : -1.0;
        st.h = st.h - step;
        if (st.h < 0) return search_end::h_below_zero;
        if (!go_on) {
            record.caller_flag = std::fabs(mismatch) < tolerance ? 1 : 0;
            return record.caller_flag == 1 ? search_end::converged : search_end::slope_changed_sign;
        }
    }
    return search_end::step_limit;
}

}  // namespace

namespace {

// The arguments of a call: the seven-argument form searches from the
// default start h.  The outputs are set to the missing value first, so that
// every refusal leaves them missing.
struct xcusumhk_call {
    xcusumhk_numbers numbers{};
    double* h_out;
    double* k_out;
};

xcusumhk_call read_call(unsigned char* block, int32_t count) {
    xcusumhk_call call{};
    call.numbers.start_h_given = count == 8;
    call.numbers.start_h = call.numbers.start_h_given ? *ab::argument<double>(block, 8) : default_start_h;

    call.h_out = ab::argument<double>(block, 6);
    call.k_out = ab::argument<double>(block, 7);
    *call.h_out = ab::missing_value;
    *call.k_out = ab::missing_value;

    call.numbers.mean_2 = *ab::argument<double>(block, 2);
    call.numbers.mean_3 = *ab::argument<double>(block, 3);
    call.numbers.arl_4 = *ab::argument<double>(block, 4);
    call.numbers.arl_5 = *ab::argument<double>(block, 5);
    return call;
}

// The means and run lengths in either order: the larger run length is
// required at the smaller mean.
search_state initial_state(const xcusumhk_numbers& numbers) {
    search_state st{};
    st.h = numbers.start_h;
    st.mu0 = std::min(numbers.mean_2, numbers.mean_3);
    st.mu1 = std::max(numbers.mean_2, numbers.mean_3);
    st.a0 = std::max(numbers.arl_4, numbers.arl_5);
    st.a1 = std::min(numbers.arl_4, numbers.arl_5);
    // The midpoint of the two means, where the optimal k lies for a shift
    // from mu0 to mu1 (half of mu1 in the usual standardised case mu0 = 0,
    // bit for bit; each half is taken first, so that no sum can overflow).
    st.k = 0.5 * st.mu0 + 0.5 * st.mu1;
    return st;
}

// What the host sees of the search's end: the design, once its run lengths
// are checked again; no scheme (status 0 with the two messages and both
// outputs missing); or a failure with a line saying where it stopped.
int32_t report_search(search_end end, const search_state& st, const rl_record& record, scheme kind,
                      const xcusumhk_call& call) {
    switch (end) {
        case search_end::converged: {
            const design_to_check found{kind == scheme::two_sided, st.mu0, st.mu1, st.a0, st.a1, st.h, st.k,
                                        record.avx2 != 0};
            if (!design_meets_requirements(found)) return xcusumhk_failure;
            *call.k_out = st.k;
            *call.h_out = st.h;
            return 0;
        }
        case search_end::slope_changed_sign:
            host_print("The value specified for the rejection level is low.");
            host_print("A minimum value around %e is critical.", st.last_arl);
            return 0;
        case search_end::evaluation_failed:
            host_print("XCUSUMHK: the run-length computation failed at k = %.17g, h = %.17g.", st.k, st.h);
            return xcusumhk_failure;
        case search_end::h_below_zero:
            host_print("XCUSUMHK: the decision interval fell below 0 (h = %.17g); no scheme found.", st.h);
            return xcusumhk_failure;
        case search_end::step_limit:
            host_print("XCUSUMHK: the search did not settle within %d steps (k = %.17g, h = %.17g).",
                       max_outer_steps, st.k, st.h);
            return xcusumhk_failure;
    }
    return xcusumhk_failure;
}

int32_t design(unsigned char* block) {
    const int32_t count = ab::count(block);
    if (count != 7 && count != 8) return xcusumhk_failure;
    const xcusumhk_call call = read_call(block, count);

    const scheme kind = decode_type(ab::argument<ab::text_descriptor>(block, 1));
    if (kind == scheme::invalid) {
        ab::set_error_flag(block);
        return xcusumhk_failure;
    }
    if (!check_xcusumhk_numbers(call.numbers)) return xcusumhk_failure;

    search_state st = initial_state(call.numbers);
    // One record and one work area for every evaluation of this call.
    double work[rl_work_doubles];
    rl_record record{};
    record.two_sided = kind == scheme::two_sided ? 1 : 0;
    record.work = work;
    record.avx2 = cpu_has_avx2() ? 1 : 0;

    return report_search(run_search(st, record), st, record, kind, call);
}

}  // namespace

int32_t xcusumhk_routine(void* argument_block) {
    // The module computes in its own mode whatever the caller's, and gives
    // the caller its own back on every return with a status.
    const fp::module_mode_scope mode;
    return design(static_cast<unsigned char*>(argument_block));
}

}  // namespace mobrelva
