#pragma once

namespace mobrelva {

// The natural logarithm as the module takes it.  log(0) raises division by
// zero and log(x < 0) invalid operation; when that exception is masked, the
// mathematical library's exception record is filled and handed to the host's
// math-error service instead, and its default result returned.
double module_log(double x);

}  // namespace mobrelva
