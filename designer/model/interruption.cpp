#include "designer/model/interruption.h"

namespace mobrelva_designer {

namespace {

thread_local InterruptionCheck t_check = nullptr;

}  // namespace

InterruptionScope::InterruptionScope(InterruptionCheck check) : previous_(t_check) { t_check = check; }

InterruptionScope::~InterruptionScope() { t_check = previous_; }

void check_interruption() {
    if (t_check != nullptr && t_check()) throw Interrupted();
}

}  // namespace mobrelva_designer
