#include "cli/io/worker_pool.h"

#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace mobrelva_cli {

namespace {

// Moves all `size` bytes through read or write, across partial transfers
// and interruptions; false at the end of the stream or on an error.
template <class Byte, class Transfer>
bool whole(int fd, Byte* p, std::size_t size, Transfer transfer) {
    while (size > 0) {
        const ssize_t n = transfer(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool write_all(int fd, const void* data, std::size_t size) {
    return whole(fd, static_cast<const char*>(data), size, ::write);
}

bool read_all(int fd, void* data, std::size_t size) { return whole(fd, static_cast<char*>(data), size, ::read); }

constexpr std::size_t header_size = 2 * sizeof(uint64_t);

bool send(int fd, uint64_t item, const std::string& bytes) {
    const uint64_t header[2] = {item, bytes.size()};
    return write_all(fd, header, sizeof header) && write_all(fd, bytes.data(), bytes.size());
}

// The worker's loop: an item in, its result out, until the parent closes
// the task pipe.  noexcept: an exception out of compute ends the worker
// here, instead of unwinding into the parent's code that it was forked in.
[[noreturn]] void serve(const WorkerTasks& tasks, int in, int out) noexcept {
    uint64_t header[2] = {};
    std::string item;
    while (read_all(in, header, sizeof header)) {
        item.resize(header[1]);
        if (!read_all(in, item.data(), item.size())) break;
        if (!send(out, header[0], tasks.compute(item))) _exit(1);
    }
    _exit(0);
}

// A pipe to the worker and one from it; false (with errno) when either
// cannot be made.
bool open_pipes(int (&to_worker)[2], int (&from_worker)[2]) {
    if (pipe(to_worker) != 0) return false;
    if (pipe(from_worker) == 0) return true;
    close(to_worker[0]);
    close(to_worker[1]);
    return false;
}

// In a new worker: every descriptor above the standard streams is closed
// but its two pipe ends.  The other workers' pipes would hide their ends of
// stream, and the output file's lock must end with the parent.
void keep_only(int one, int other) {
    const unsigned a = static_cast<unsigned>(std::min(one, other));
    const unsigned b = static_cast<unsigned>(std::max(one, other));
    if (a > 3) close_range(3, a - 1, 0);
    if (b > a + 1) close_range(a + 1, b - 1, 0);
    close_range(b + 1, ~0U, 0);
}

}  // namespace

int available_cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

void WorkerPool::Worker::close_pipes() {
    if (tasks >= 0) close(tasks);
    if (results >= 0) close(results);
    tasks = results = -1;
}

int WorkerPool::Worker::reap() {
    int status = 0;
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    return status;
}

WorkerPool::WorkerPool(WorkerTasks tasks) : tasks_(std::move(tasks)) {}

WorkerPool::~WorkerPool() { end_workers(true); }

bool WorkerPool::run() {
    if (tasks_.jobs <= 1) {
        run_here();
        return true;
    }
    if (!start_all()) return false;
    while (!stopped_ && step()) {
    }
    end_workers(stopped_);
    if (stopped_ || (input_done_ && pending_.empty())) return true;
    errno = failure_;
    return false;
}

// Free workers get items, then what the busy ones wrote is read and the
// results due are emitted; false when every item is done, no worker is
// left to take the next, or poll failed.
bool WorkerPool::step() {
    for (Worker& w : workers_)
        if (!w.item) hand_out(w);
    if (pending_.empty()) return false;  // the input is done, and so is every item
    if (!receive()) return false;
    emit_ready();
    return true;
}

// One job: each item computed and emitted in turn, in this process.
void WorkerPool::run_here() {
    while (std::optional<std::string> item = tasks_.next())
        if (!tasks_.emit(tasks_.compute(*item))) break;
}

// False (with errno) when a worker cannot be started; those that were
// are ended.
bool WorkerPool::start_all() {
    workers_.resize(static_cast<std::size_t>(tasks_.jobs));
    for (Worker& w : workers_) {
        if (start(w)) continue;
        const int error = errno;
        end_workers(false);
        errno = error;
        return false;
    }
    return true;
}

bool WorkerPool::start(Worker& worker) {
    int to_worker[2], from_worker[2];
    if (!open_pipes(to_worker, from_worker)) return false;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {to_worker[0], to_worker[1], from_worker[0], from_worker[1]}) close(fd);
        return false;
    }
    if (pid == 0) {
        keep_only(to_worker[0], from_worker[1]);
        serve(tasks_, to_worker[0], from_worker[1]);
    }
    close(to_worker[0]);
    close(from_worker[1]);
    worker = Worker{pid, to_worker[1], from_worker[0], std::nullopt, {}};
    return true;
}

bool WorkerPool::may_hand_out() const { return !input_done_ && !stopped_ && buffered_ <= pool_buffer_bytes; }

bool WorkerPool::any_free() const {
    return std::any_of(workers_.begin(), workers_.end(), [](const Worker& w) { return !w.item && w.tasks >= 0; });
}

void WorkerPool::hand_out(Worker& w) {
    if (!may_hand_out() || w.tasks < 0) return;
    // With items out, waiting for the input would hold their results.
    if (!pending_.empty() && tasks_.ready && !tasks_.ready()) return;
    std::optional<std::string> item = tasks_.next();
    if (!item) {
        input_done_ = true;
        return;
    }
    const uint64_t number = next_++;
    buffered_ += item->size();
    Pending& p = pending_[number];
    p.item = std::move(*item);
    w.item = number;
    if (!send(w.tasks, number, p.item)) crashed(w);
}

// Reads what the busy workers have written, or waits for the input to
// have a line for a free worker; false when poll fails.
bool WorkerPool::receive() {
    std::vector<pollfd> polled;
    std::vector<Worker*> busy;
    for (Worker& w : workers_) {
        if (w.results < 0 || !w.item) continue;
        polled.push_back({w.results, POLLIN, 0});
        busy.push_back(&w);
    }
    if (busy.empty()) return true;  // every item out is done: its result is next
    if (tasks_.input_fd >= 0 && may_hand_out() && any_free()) polled.push_back({tasks_.input_fd, POLLIN, 0});
    if (poll(polled.data(), polled.size(), -1) < 0) {
        if (errno == EINTR) return true;
        failure_ = errno;
        return false;
    }
    for (std::size_t i = 0; i < busy.size(); ++i)
        if (polled[i].revents != 0) read_from(*busy[i]);
    return true;
}

// What the worker has written; its end of stream is its death.
void WorkerPool::read_from(Worker& w) {
    char buffer[65536];
    const ssize_t n = read(w.results, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return;
    if (n <= 0) {
        crashed(w);
        return;
    }
    w.received.append(buffer, static_cast<std::size_t>(n));
    take_results(w);
}

// The results complete in the worker's bytes.
void WorkerPool::take_results(Worker& w) {
    while (w.received.size() >= header_size) {
        uint64_t header[2];
        std::memcpy(header, w.received.data(), header_size);
        if (w.received.size() < header_size + header[1]) return;
        buffered_ += header[1];
        pending_[header[0]].result = w.received.substr(header_size, header[1]);
        w.received.erase(0, header_size + header[1]);
        w.item.reset();
    }
}

// The worker ended with its item unfinished: record that, and carry on
// with a new worker.
void WorkerPool::crashed(Worker& w) {
    const uint64_t item = *w.item;
    w.close_pipes();
    Pending& p = pending_[item];
    p.result = tasks_.on_crash(p.item, w.reap());
    buffered_ += p.result->size();
    w.item.reset();
    if (!start(w)) failure_ = errno;  // the others go on; with none left, run() fails
}

void WorkerPool::emit_ready() {
    while (!pending_.empty() && pending_.begin()->second.result) {
        auto first = pending_.begin();
        const bool kept = tasks_.emit(*first->second.result);
        buffered_ -= first->second.item.size() + first->second.result->size();
        pending_.erase(first);
        if (!kept) {
            stopped_ = true;
            return;
        }
    }
}

// Stopped: the workers are killed where they are; otherwise each has
// finished and ends at the end of its task pipe.
void WorkerPool::end_workers(bool kill_them) {
    for (Worker& w : workers_) {
        if (kill_them && w.pid > 0) kill(w.pid, SIGKILL);
        w.close_pipes();
        w.reap();
    }
}

}  // namespace mobrelva_cli
