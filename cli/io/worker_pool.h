// Work items computed in worker processes, their results handed back in
// the items' order.
//
// The module's host service vector is one per process and its calls are
// guarded by process-wide signal handlers, so parallel work goes to worker
// processes forked from this one (each inherits the loaded module and has
// its own copy of every host structure), not to threads.  The items come
// one at a time from `next`, as a stream: the parent hands each to whichever
// worker is free, so slow items do not hold the others up, and passes each
// result on as soon as every item before it is done.  What the parent holds
// is the items out with the workers and the results that wait for an
// earlier one, at most pool_buffer_bytes of them (beyond that the free
// workers wait), so memory stays flat for any number of items.  A worker
// that dies (a crash of the module's code) is replaced; its item's result is
// what `on_crash` makes of its wait status.  When `emit` refuses a result
// (the output is lost), the workers are ended at once and nothing more is
// read.  A slow input (a pipe) is watched beside the workers, so each
// result is passed on while the next line is still to come.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace mobrelva_cli {

// The number of processors this process may run on (at least 1).
int available_cores();

// The items and results the parent may hold before free workers wait.
inline constexpr std::size_t pool_buffer_bytes = std::size_t{16} << 20;

struct WorkerTasks {
    int jobs = 1;                                                // 1: computed in this process
    std::function<std::optional<std::string>()> next;            // the next item; none at the end
    // Whether next() answers without waiting for its input (null: always),
    // and the descriptor it reads (-1: none), watched while items are out:
    // a result is passed on while the input waits for its next line.
    std::function<bool()> ready;
    int input_fd = -1;
    std::function<std::string(const std::string& item)> compute;  // runs in a worker
    std::function<bool(const std::string& result)> emit;         // in item order; false: stop
    std::function<std::string(const std::string& item, int wait_status)> on_crash;
};

// False (with errno) when the worker processes cannot be started.
bool run_in_workers(const WorkerTasks& tasks);

}  // namespace mobrelva_cli
