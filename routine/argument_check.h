#pragma once

#include <cstdint>

namespace mobrelva {

// The numeric arguments of XCUSUMHK as the caller gave them.
struct xcusumhk_numbers {
    double mean_2, mean_3;  // arguments 2 and 3
    double arl_4, arl_5;    // arguments 4 and 5
    double start_h;         // argument 8, or the default start
    bool start_h_given;
};

// True when the numbers can describe a scheme: all finite, both run-length
// requirements greater than 1 and different, the means different, the
// starting h greater than 0.  Otherwise prints one message through the host
// naming the argument and what is wrong, and returns false.  No arithmetic
// here can raise a floating-point exception, whatever the numbers are.
bool check_xcusumhk_numbers(const xcusumhk_numbers& numbers);

}  // namespace mobrelva
