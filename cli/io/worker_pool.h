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
//
// Parent and worker talk through a pipe each way, a message being two
// 64-bit words (the item's number and the size of its bytes) and the
// bytes.  A worker keeps no descriptor but its two pipe ends and the
// standard streams, and ends with _exit, so that nothing of the parent's
// (buffered output, atexit handlers, an output file's lock) is run or held
// twice.  The caller ignores SIGPIPE: a write to a worker that has died
// then fails with EPIPE, and counts as the worker's death.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// Runs `tasks` once: run() starts the workers, hands out every item, emits
// the results in order and ends the workers.  An exception out of compute
// ends its worker (std::terminate), as a crash does.
class WorkerPool {
public:
    explicit WorkerPool(WorkerTasks tasks);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Kills and reaps the workers still running (when next or emit threw).
    ~WorkerPool();

    // False (with errno) when the worker processes cannot be started, or
    // the pool cannot go on before the end of the input: no worker is left
    // (none could be started in a dead one's place) or poll failed.
    bool run();

private:
    struct Worker {
        pid_t pid = -1;
        int tasks = -1;    // the parent writes items to it
        int results = -1;  // and reads their results from it
        std::optional<uint64_t> item;
        std::string received;  // bytes of a result still incomplete

        void close_pipes();
        int reap();  // waits for the process to end: its wait status
    };
    // An item out with a worker or done, until its result is emitted.
    struct Pending {
        std::string item;
        std::optional<std::string> result;
    };

    void run_here();
    bool start_all();
    bool start(Worker& worker);
    bool step();
    bool may_hand_out() const;
    bool any_free() const;
    void hand_out(Worker& worker);
    bool receive();
    void read_from(Worker& worker);
    void take_results(Worker& worker);
    void crashed(Worker& worker);
    void emit_ready();
    void end_workers(bool kill_them);

    WorkerTasks tasks_;
    std::vector<Worker> workers_;
    std::map<uint64_t, Pending> pending_;
    uint64_t next_ = 0;
    std::size_t buffered_ = 0;
    bool input_done_ = false, stopped_ = false;
    int failure_ = 0;  // the errno of the failure that ended the pool
};

}  // namespace mobrelva_cli
