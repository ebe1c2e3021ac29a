// carl_prob_at_least, carl_quantiles, carl_moments, guaranteed_h and
// phase1_size: run lengths and designs of schemes whose in-control mean and
// standard deviation are estimated from a Phase I sample (the commands' arl
// --phase1 with --at-least and --carl-quantiles, design --phase1 with
// --coverage or --guarantee, and design --phase1-size).  Scalar arguments: each call is
// one evaluation.
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <pybind11/stl.h>

#include "designer/model/errors.h"
#include "designer/phase1/estimated_parameters.h"
#include "designer/phase1/shortfall_share.h"
#include "python/functions.h"
#include "python/result_class.h"
#include "python/scheme_arguments.h"

namespace mobrelva_python {

namespace {

namespace py = pybind11;

using mobrelva_designer::Estimate;
using mobrelva_designer::PhaseOne;
using mobrelva_designer::Scheme;

py::object estimate_object(const Estimate& e) {
    return result_class("Estimate")(py::arg("value") = e.value, py::arg("error_estimate") = e.error_estimate);
}

Scheme scheme(const char* function, const std::string& sides, double k, double h) {
    return {parse_sides(function, sides), k, h};
}

py::object carl_prob_at_least(double k, double h, double mean, double at_least, long long phase1, int subgroup_size,
                              const std::string& sigma, const std::string& sides, double start) {
    const char* f = "carl_prob_at_least";
    const Scheme s = scheme(f, sides, k, h);
    const PhaseOne p = phase_one(f, phase1, subgroup_size, sigma);
    Estimate e{};
    {
        const py::gil_scoped_release release;
        e = mobrelva_designer::carl_prob_at_least(s, mean, start, p, at_least);
    }
    return estimate_object(e);
}

py::list carl_quantiles(double k, double h, double mean, const std::vector<double>& ps, long long phase1,
                        int subgroup_size, const std::string& sigma, const std::string& sides, double start) {
    const char* f = "carl_quantiles";
    const Scheme s = scheme(f, sides, k, h);
    const PhaseOne p = phase_one(f, phase1, subgroup_size, sigma);
    std::vector<Estimate> q;
    {
        const py::gil_scoped_release release;
        q = mobrelva_designer::carl_quantiles(s, mean, start, p, ps);
    }
    py::list out;
    for (const Estimate& e : q) out.append(estimate_object(e));
    return out;
}

py::object carl_moments(double k, double h, double mean, long long phase1, int subgroup_size,
                        const std::string& sigma, const std::string& sides, double start) {
    const char* f = "carl_moments";
    const Scheme s = scheme(f, sides, k, h);
    const PhaseOne p = phase_one(f, phase1, subgroup_size, sigma);
    mobrelva_designer::CarlMoments m;
    {
        const py::gil_scoped_release release;
        m = mobrelva_designer::carl_moments(s, mean, start, p);
    }
    // A moment that is given has no note; one that is absent has its note.
    const auto value = [](const std::optional<Estimate>& e) { return e ? estimate_object(*e) : py::none(); };
    const auto note = [](const std::optional<Estimate>& e, const std::string& why) {
        return e ? py::object(py::none()) : py::object(py::str(why));
    };
    return result_class("CarlMoments")(py::arg("mean") = value(m.mean), py::arg("sd") = value(m.sd),
                                       py::arg("mean_note") = note(m.mean, m.mean_note),
                                       py::arg("sd_note") = note(m.sd, m.sd_note));
}

// The share p allowed to fall short from the keywords coverage (p = 1 -
// coverage) or guarantee (p, at most 0.5), as the commands' --coverage and
// --guarantee take them.
double shortfall_p(const char* function, std::optional<double> guarantee, std::optional<double> coverage) {
    using mobrelva_designer::ShareFault;
    mobrelva_designer::ShortfallShare share;
    switch (mobrelva_designer::shortfall_share(guarantee, coverage, share)) {
    case ShareFault::none: break;
    case ShareFault::both:
        throw mobrelva_designer::ArgumentError(function, "coverage and guarantee give the same probability "
                                                         "(guarantee = 1 - coverage): pass one of them");
    case ShareFault::neither:
        throw mobrelva_designer::ArgumentError(function, "needs coverage, the probability P(CARL0 >= arl0)");
    case ShareFault::not_probability:
        throw mobrelva_designer::ArgumentError(
            function, std::string(guarantee ? "guarantee" : "coverage") + " must lie above 0 and below 1");
    case ShareFault::guarantee_above_half: {
        std::ostringstream text;  // the numbers as %g writes them
        text << "guarantee=" << *guarantee << " is the probability allowed to fall short (at most "
             << mobrelva_designer::max_guarantee << "); did you mean coverage=" << *guarantee << "?";
        throw mobrelva_designer::ArgumentError(function, text.str());
    }
    }
    return share.p;
}

py::object guaranteed_h(double k, double arl0, long long phase1, std::optional<double> guarantee,
                        std::optional<double> coverage, int subgroup_size, const std::string& sigma,
                        const std::string& sides, double start) {
    const char* f = "guaranteed_h";
    const mobrelva_designer::Sides s = parse_sides(f, sides);
    const PhaseOne p = phase_one(f, phase1, subgroup_size, sigma);
    const double share = shortfall_p(f, guarantee, coverage);
    mobrelva_designer::GuaranteedDesign g{};
    {
        const py::gil_scoped_release release;
        g = mobrelva_designer::guaranteed_h(s, k, arl0, p, share, start);
    }
    return result_class("GuaranteedDesign")(py::arg("h") = g.h, py::arg("h_error_estimate") = g.h_error_estimate,
                                            py::arg("prob_at_least") = estimate_object(g.prob_at_least));
}

py::object phase1_size(double k, double h, double arl0, std::optional<double> guarantee,
                       std::optional<double> coverage, double shortfall, int subgroup_size, const std::string& sigma,
                       const std::string& sides) {
    const char* f = "phase1_size";
    const Scheme s = scheme(f, sides, k, h);
    const double share = shortfall_p(f, guarantee, coverage);
    // The engine takes the sample's size n and sigma alone; m is what it finds.
    const bool sigma_known = phase_one(f, 2, subgroup_size, sigma).sigma_known;
    mobrelva_designer::PhaseOneSize size{};
    {
        const py::gil_scoped_release release;
        size = mobrelva_designer::phase1_size(s, arl0, shortfall, share, subgroup_size, sigma_known);
    }
    return result_class("PhaseOneSize")(py::arg("m") = size.m,
                                        py::arg("prob_at_least") = estimate_object(size.prob_at_least));
}

constexpr const char* carl_prob_at_least_doc = R"(P(CARL >= at_least) over Phase I samples.

The conditional ARL (CARL) is the ARL given the Phase I sample.  The
chart of N(mean, 1) data (mean in units of sigma / sqrt(subgroup_size))
runs with mu0 and sigma estimated from phase1 = m subgroups of
subgroup_size observations (sigma="known": mu0 alone), as arl --phase1 M
--subgroup-size N --sigma S --at-least A.  One- and two-sided schemes
(two-sided with k >= 0); at_least above 1.  Scalar arguments.  Returns an
Estimate(value, error_estimate), the estimate absolute.  Invalid arguments
raise ValueError with the engine's message.

>>> import mobrelva
>>> round(mobrelva.carl_prob_at_least(0.5, 4, 0.0, 200, phase1=50).value, 6)
0.654397
)";

constexpr const char* carl_quantiles_doc = R"(The CARL's quantiles over Phase I samples: q with P(CARL <= q) = p.

p: a sequence of probabilities in (0, 1); the rest as in
carl_prob_at_least (arl --phase1 M --carl-quantiles P,...).  Scalar
arguments.  Returns a list of Estimate(value, error_estimate), one per p,
the estimates absolute.

>>> import mobrelva
>>> [round(q.value, 3) for q in mobrelva.carl_quantiles(0.5, 4, 0.0, [0.1, 0.5], phase1=50)]
[83.539, 314.108]
)";

constexpr const char* carl_moments_doc = R"(The mean and standard deviation of the CARL over Phase I samples.

The unconditional ARL and the SDARL; arguments as in carl_prob_at_least
(arl --phase1 M gives them as mean_carl and sdarl).  Scalar arguments.
Returns CarlMoments(mean, sd, mean_note, sd_note): each moment an
Estimate(value, error_estimate), or None with its note saying why
(infinite, or not computable to 1e-6 relative, as for small Phase I
samples).

>>> import mobrelva
>>> m = mobrelva.carl_moments(0.5, 4, 0.0, phase1=50)
>>> round(m.mean.value, 3), m.mean_note
(901.569, None)
)";

constexpr const char* guaranteed_h_doc = R"(The decision interval h with P(CARL0 >= arl0) = coverage in control.

For reference value k and Phase I samples of phase1 = m subgroups of
subgroup_size (sigma "estimated" or "known"): the in-control ARL is at
least arl0 for a share `coverage` of Phase I samples, as design --k K
--arl0 A0 --phase1 M --coverage Q.  Instead of coverage, guarantee =
1 - coverage (at most 0.5) gives the share allowed to fall short, as
--guarantee P; one of the two.  From the head start `start`.  Scalar arguments.  Returns GuaranteedDesign(h, h_error_estimate,
prob_at_least), the last an Estimate.  NoSolutionError (a ValueError) when
no h up to the engine's limit serves.

>>> import mobrelva
>>> round(mobrelva.guaranteed_h(0.5, arl0=370, phase1=100, coverage=0.9).h, 6)
5.493117
)";

constexpr const char* phase1_size_doc = R"(The least Phase I size m with P(CARL0 >= (1 - shortfall) arl0) >= coverage.

For the scheme (k, h), subgroups of subgroup_size (sigma "estimated" or
"known") and 0 <= shortfall < 1, as design --k K --h H --arl0 A0
--phase1-size --shortfall E --coverage Q; or with guarantee = 1 -
coverage (at most 0.5) instead, as --guarantee P.  Scalar arguments.
Returns PhaseOneSize(m, prob_at_least), the probability at that m an
Estimate.  NoSolutionError (a ValueError) when no m up to 1e9 serves.

>>> import mobrelva
>>> mobrelva.phase1_size(0.5, 5, arl0=370, coverage=0.9, shortfall=0.2).m
128
)";

}  // namespace

void add_phase1_functions(py::module_& m) {
    m.def("carl_prob_at_least", &carl_prob_at_least, py::arg("k"), py::arg("h"), py::arg("mean"),
          py::arg("at_least"), py::kw_only(), py::arg("phase1"), py::arg("subgroup_size") = 1,
          py::arg("sigma") = "estimated", py::arg("sides") = "one", py::arg("start") = 0.0, carl_prob_at_least_doc);
    m.def("carl_quantiles", &carl_quantiles, py::arg("k"), py::arg("h"), py::arg("mean"), py::arg("p"),
          py::kw_only(), py::arg("phase1"), py::arg("subgroup_size") = 1, py::arg("sigma") = "estimated",
          py::arg("sides") = "one", py::arg("start") = 0.0, carl_quantiles_doc);
    m.def("carl_moments", &carl_moments, py::arg("k"), py::arg("h"), py::arg("mean"), py::kw_only(),
          py::arg("phase1"), py::arg("subgroup_size") = 1, py::arg("sigma") = "estimated", py::arg("sides") = "one",
          py::arg("start") = 0.0, carl_moments_doc);
    m.def("guaranteed_h", &guaranteed_h, py::arg("k"), py::kw_only(), py::arg("arl0"), py::arg("phase1"),
          py::arg("guarantee") = py::none(), py::arg("coverage") = py::none(), py::arg("subgroup_size") = 1,
          py::arg("sigma") = "estimated", py::arg("sides") = "one", py::arg("start") = 0.0, guaranteed_h_doc);
    m.def("phase1_size", &phase1_size, py::arg("k"), py::arg("h"), py::kw_only(), py::arg("arl0"),
          py::arg("guarantee") = py::none(), py::arg("coverage") = py::none(), py::arg("shortfall") = 0.0,
          py::arg("subgroup_size") = 1,
          py::arg("sigma") = "estimated", py::arg("sides") = "one", phase1_size_doc);
}

}  // namespace mobrelva_python
