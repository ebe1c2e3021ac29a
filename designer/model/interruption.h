// Stopping a long engine call on its caller's request (Ctrl-C in an
// interpreter).
//
// A caller installs a check for its thread for the length of a call; the
// engine's longest loops (the squarings of the run-length distribution)
// call check_interruption() between steps, and a check that answers true
// makes it throw Interrupted (errors.h).  The engine's calls keep no state of their own
// across the throw: what they have built lives in their frames, and the
// thread's kernel tables (difference_table.h) stay valid.  Without a check,
// check_interruption() costs one thread-local load.
#pragma once

#include "designer/model/errors.h"

namespace mobrelva_designer {

using InterruptionCheck = bool (*)();

// Installs `check` for this thread while it lives; the previous one after.
class InterruptionScope {
public:
    explicit InterruptionScope(InterruptionCheck check);
    ~InterruptionScope();
    InterruptionScope(const InterruptionScope&) = delete;
    InterruptionScope& operator=(const InterruptionScope&) = delete;

private:
    InterruptionCheck previous_;
};

// Throws Interrupted when this thread's check asks to stop.
void check_interruption();

}  // namespace mobrelva_designer
