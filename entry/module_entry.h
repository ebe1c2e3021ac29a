// The module's exported entry points, as the host calls them.
#pragma once

#include <cstdint>

extern "C" {
const void* mcn_main(void* const* services, int64_t unused);
int qxvercn1(void* buffer);
}
