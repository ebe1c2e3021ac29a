// Work items computed in worker processes, their results handed back in
// the items' order.
//
// The module's host service vector is one per process and its calls are
// guarded by process-wide signal handlers, so parallel work goes to worker
// processes forked from this one (each inherits the loaded module and has
// its own copy of every host structure), not to threads.  The parent hands
// out one item at a time to whichever worker is free, so slow items do not
// hold the others up, and passes each result on as soon as every item
// before it is done.  A worker that dies (a crash of the module's code) is
// replaced; its item's result is what `on_crash` makes of its wait status.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace mobrelva_host {

// The number of processors this process may run on (at least 1).
int available_cores();

struct WorkerTasks {
    std::size_t count = 0;
    int jobs = 1;                                                    // 1: computed in this process
    std::function<std::string(std::size_t item)> compute;            // runs in a worker
    std::function<void(std::size_t item, const std::string&)> emit;  // in item order, in this process
    std::function<std::string(std::size_t item, int wait_status)> on_crash;
};

// False (with errno) when the worker processes cannot be started.
bool run_in_workers(const WorkerTasks& tasks);

}  // namespace mobrelva_host
