// What the commands are asked about a chart whose in-control mean and
// standard deviation come from a Phase I sample: the sample, and for arl
// the CARL quantiles and tail probabilities; for design the guarantee or
// the Phase I size.
#pragma once

#include <string>
#include <vector>

#include "cli/bridge/design_request.h"
#include "designer/phase1/shortfall_share.h"

namespace mobrelva_cli {

struct Phase1Options {
    long long m = 0;           // Phase I subgroups
    int n = 1;                 // subgroup size
    bool sigma_known = false;  // only mu0 estimated
    // arl: the CARL quantiles (p, as written) and P(CARL >= A) (A, as written).
    std::vector<double> quantiles{0.1, 0.5, 0.9};
    std::vector<std::string> quantile_texts{"0.1", "0.5", "0.9"};
    std::vector<double> at_least;
    std::vector<std::string> at_least_texts;
};

// design --k K --arl0 A0 --phase1 M --coverage Q (or --guarantee P = 1 - Q):
// the h with P(CARL0 >= A0) = 1 - P.
struct GuaranteeRequest {
    Sides sides = Sides::one;
    double k = 0, mu0 = 0, arl0 = 0, start = 0;
    mobrelva_designer::ShortfallShare share;  // p: the share allowed to fall short
    Phase1Options phase1;
};

// design --k K --h H --arl0 A0 --phase1-size --shortfall E --coverage Q (or
// --guarantee P = 1 - Q): the least m with P(CARL0 >= (1 - E) A0) >= 1 - P.
struct Phase1SizeRequest {
    Scheme scheme;
    double mu0 = 0, arl0 = 0, shortfall = 0;
    mobrelva_designer::ShortfallShare share;  // p: the share allowed to fall short
    int n = 1;
    bool sigma_known = false;
};

// "sigma estimated from m = 100 subgroups of 5" and the like.
std::string phase1_words(long long m, int n, bool sigma_known);

}  // namespace mobrelva_cli
