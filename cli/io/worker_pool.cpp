#include "cli/io/worker_pool.h"

#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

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

struct Worker {
    pid_t pid = -1;
    int tasks = -1;    // parent writes {item, size, bytes}
    int results = -1;  // parent reads {item, size, bytes}
    std::optional<uint64_t> item;
    std::string received;
};

constexpr std::size_t header_size = 2 * sizeof(uint64_t);

bool send(int fd, uint64_t item, const std::string& bytes) {
    const uint64_t header[2] = {item, bytes.size()};
    return write_all(fd, header, sizeof header) && write_all(fd, bytes.data(), bytes.size());
}

// The worker's loop: an item in, its result out, until the parent closes
// the task pipe.  _exit, so that nothing of the parent's (buffered output,
// atexit handlers) runs twice.
[[noreturn]] void serve(const WorkerTasks& tasks, int in, int out) {
    uint64_t header[2] = {};
    std::string item;
    while (read_all(in, header, sizeof header)) {
        item.resize(header[1]);
        if (!read_all(in, item.data(), item.size())) break;
        if (!send(out, header[0], tasks.compute(item))) _exit(1);
    }
    _exit(0);
}

bool start(Worker& worker, const WorkerTasks& tasks) {
    int to_worker[2], from_worker[2];
    if (pipe(to_worker) != 0) return false;
    if (pipe(from_worker) != 0) {
        close(to_worker[0]);
        close(to_worker[1]);
        return false;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {to_worker[0], to_worker[1], from_worker[0], from_worker[1]}) close(fd);
        return false;
    }
    if (pid == 0) {
        // The worker keeps its two pipe ends and the standard streams only:
        // the other workers' pipes would hide their ends of stream, and the
        // output file's lock must end with the parent.
        const unsigned a = static_cast<unsigned>(std::min(to_worker[0], from_worker[1]));
        const unsigned b = static_cast<unsigned>(std::max(to_worker[0], from_worker[1]));
        if (a > 3) close_range(3, a - 1, 0);
        if (b > a + 1) close_range(a + 1, b - 1, 0);
        close_range(b + 1, ~0U, 0);
        serve(tasks, to_worker[0], from_worker[1]);
    }
    close(to_worker[0]);
    close(from_worker[1]);
    worker = Worker{pid, to_worker[1], from_worker[0], std::nullopt, {}};
    return true;
}

void stop(Worker& worker) {
    if (worker.tasks >= 0) close(worker.tasks);
    if (worker.results >= 0) close(worker.results);
    worker.tasks = worker.results = -1;
}

int wait_for(Worker& worker) {
    int status = 0;
    while (worker.pid > 0 && waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    worker.pid = -1;
    return status;
}

// An item out with a worker or done, until its result is emitted.
struct Pending {
    std::string item;
    std::optional<std::string> result;
};

class Pool {
public:
    explicit Pool(const WorkerTasks& tasks)
        : tasks_(tasks), workers_(static_cast<std::size_t>(std::max(1, tasks.jobs))) {}

    bool run() {
        for (Worker& w : workers_)
            if (!start(w, tasks_)) {
                const int error = errno;
                end_workers(false);
                errno = error;
                return false;
            }
        while (!stopped_) {
            for (Worker& w : workers_)
                if (!w.item) hand_out(w);
            if (pending_.empty()) break;  // the input is done, and so is every item
            if (!receive()) break;
            emit_ready();
        }
        end_workers(stopped_);
        return true;
    }

private:
    bool may_hand_out() const { return !input_done_ && !stopped_ && buffered_ <= pool_buffer_bytes; }

    void hand_out(Worker& w) {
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
    bool receive() {
        std::vector<pollfd> polled;
        std::vector<Worker*> owners;
        bool any_free = false;
        for (Worker& w : workers_) {
            if (w.results >= 0 && w.item) {
                polled.push_back({w.results, POLLIN, 0});
                owners.push_back(&w);
            }
            any_free = any_free || (!w.item && w.tasks >= 0);
        }
        if (polled.empty()) return true;  // every item out is done: its result is next
        if (any_free && tasks_.input_fd >= 0 && may_hand_out()) polled.push_back({tasks_.input_fd, POLLIN, 0});
        if (poll(polled.data(), polled.size(), -1) < 0) return errno == EINTR;
        for (std::size_t i = 0; i < owners.size(); ++i) {
            if (polled[i].revents == 0) continue;
            Worker& w = *owners[i];
            char buffer[65536];
            const ssize_t n = read(w.results, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                w.received.append(buffer, static_cast<std::size_t>(n));
                take_results(w);
            } else {
                crashed(w);
            }
        }
        return true;
    }

    // The results complete in the worker's bytes.
    void take_results(Worker& w) {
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
    void crashed(Worker& w) {
        const uint64_t item = *w.item;
        stop(w);
        Pending& p = pending_[item];
        p.result = tasks_.on_crash(p.item, wait_for(w));
        buffered_ += p.result->size();
        w.item.reset();
        start(w, tasks_);
    }

    void emit_ready() {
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
    void end_workers(bool kill_them) {
        for (Worker& w : workers_) {
            if (kill_them && w.pid > 0) kill(w.pid, SIGKILL);
            stop(w);
            wait_for(w);
        }
    }

    const WorkerTasks& tasks_;
    std::vector<Worker> workers_;
    std::map<uint64_t, Pending> pending_;
    uint64_t next_ = 0;
    std::size_t buffered_ = 0;
    bool input_done_ = false, stopped_ = false;
};

}  // namespace

int available_cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

bool run_in_workers(const WorkerTasks& tasks) {
    if (tasks.jobs <= 1) {
        while (std::optional<std::string> item = tasks.next())
            if (!tasks.emit(tasks.compute(*item))) break;
        return true;
    }
    return Pool(tasks).run();
}

}  // namespace mobrelva_cli
