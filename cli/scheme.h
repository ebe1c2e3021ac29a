// The vocabulary of the design commands: the kind of scheme, a scheme (k, h)
// and a design request (two means, two ARL requirements, a start h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mobrelva_host {

enum class Sides { one, two, crosier };

// "one", "two" or "crosier", and the module's own words ONESIDED,
// TWOSIDED, O and T, in any letter case.
std::optional<Sides> parse_sides(std::string_view text);
const char* sides_name(Sides sides);  // "one-sided" / "two-sided" / "Crosier"
const char* sides_word(Sides sides);  // "one" / "two" / "crosier", as --sides takes it
// "ONESIDED" / "TWOSIDED"; the module designs no Crosier schemes.
const char* module_type_text(Sides sides);

struct Scheme {
    Sides sides = Sides::one;
    double k = 0, h = 0;  // the upper side's, or both sides'
    // Two-sided schemes whose lower side has a k and h of its own
    // (--k-upper --h-upper --k-lower --h-lower).
    bool asymmetric = false;
    double k_lower = 0, h_lower = 0;
};

// "k = K, h = H", or for sides of their own "k+ = K, h+ = H, k- = K-, h- = H-".
std::string scheme_parameters(const Scheme& scheme);

// A design: the in-control mean mu0 with its (larger) ARL requirement arl0
// and the shifted mean mu1 with its (smaller) requirement arl1.
struct DesignRequest {
    Sides sides = Sides::one;
    double mu0 = 0, mu1 = 0, arl0 = 0, arl1 = 0;
    std::optional<double> h0;  // the search's start h; the module's default when absent
};

// Empty when the request makes sense, otherwise why not.  The module orders
// the two means and the two requirements itself and pairs the larger ARL
// with the smaller mean, so a request that pairs them the other way would
// silently be designed for something else; it is refused instead.  Option
// names in the reasons carry `name_prefix` ("--" on the command line).
std::string check_design_request(const DesignRequest& request, std::string_view name_prefix);

}  // namespace mobrelva_host
