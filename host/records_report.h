// The `records` listing: the module's records as a loader sees them.
#pragma once

#include <cstdio>

#include "host/module_loader.h"

namespace mobrelva_host {

void print_records(const Module& module, std::FILE* out);

}  // namespace mobrelva_host
