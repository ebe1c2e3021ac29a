#include "cli/worker_pool.h"

#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace mobrelva_host {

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
    int tasks = -1;    // parent writes item numbers
    int results = -1;  // parent reads {item, size, bytes}
    std::optional<std::size_t> item;
    std::string received;
};

// The worker's loop: an item number in, its result out, until the parent
// closes the task pipe.  _exit, so that nothing of the parent's (buffered
// output, atexit handlers) runs twice.
[[noreturn]] void serve(const WorkerTasks& tasks, int in, int out) {
    uint64_t item = 0;
    while (read_all(in, &item, sizeof item)) {
        const std::string result = tasks.compute(static_cast<std::size_t>(item));
        const uint64_t header[2] = {item, result.size()};
        if (!write_all(out, header, sizeof header) || !write_all(out, result.data(), result.size())) _exit(1);
    }
    _exit(0);
}

bool start(Worker& worker, const WorkerTasks& tasks, const std::vector<Worker>& others) {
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
        // The other workers' pipes stay with the parent: a worker holding
        // them open would hide the others' ends of stream.
        for (const Worker& w : others)
            for (int fd : {w.tasks, w.results})
                if (fd >= 0) close(fd);
        close(to_worker[1]);
        close(from_worker[0]);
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

// The results complete in `received`, moved to `done`.
void take_results(Worker& worker, std::vector<std::optional<std::string>>& done) {
    constexpr std::size_t header_size = 2 * sizeof(uint64_t);
    while (worker.received.size() >= header_size) {
        uint64_t header[2];
        std::memcpy(header, worker.received.data(), header_size);
        if (worker.received.size() < header_size + header[1]) return;
        done[header[0]] = worker.received.substr(header_size, header[1]);
        worker.received.erase(0, header_size + header[1]);
        worker.item.reset();
    }
}

}  // namespace

int available_cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

bool run_in_workers(const WorkerTasks& tasks) {
    if (tasks.jobs <= 1 || tasks.count <= 1) {
        for (std::size_t i = 0; i < tasks.count; ++i) tasks.emit(i, tasks.compute(i));
        return true;
    }
    std::vector<Worker> workers(std::min<std::size_t>(static_cast<std::size_t>(tasks.jobs), tasks.count));
    for (Worker& w : workers)
        if (!start(w, tasks, workers)) {
            const int error = errno;
            for (Worker& started : workers) {
                stop(started);
                wait_for(started);
            }
            errno = error;
            return false;
        }

    std::vector<std::optional<std::string>> done(tasks.count);
    std::size_t next = 0, emitted = 0;
    auto hand_out = [&](Worker& w) {
        if (next >= tasks.count || w.tasks < 0) return;
        const uint64_t item = next;
        if (write_all(w.tasks, &item, sizeof item)) w.item = next++;
    };
    for (Worker& w : workers) hand_out(w);

    while (emitted < tasks.count) {
        std::vector<pollfd> polled;
        std::vector<Worker*> owners;
        for (Worker& w : workers)
            if (w.results >= 0 && w.item) {
                polled.push_back({w.results, POLLIN, 0});
                owners.push_back(&w);
            }
        if (polled.empty()) break;  // cannot happen: an item is out while results are missing
        if (poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (std::size_t i = 0; i < polled.size(); ++i) {
            if (polled[i].revents == 0) continue;
            Worker& w = *owners[i];
            char buffer[65536];
            const ssize_t n = read(w.results, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                w.received.append(buffer, static_cast<std::size_t>(n));
                take_results(w, done);
                if (!w.item) hand_out(w);
                continue;
            }
            // The worker ended with its item unfinished: record that, and
            // carry on with a new worker.
            const std::size_t item = *w.item;
            stop(w);
            done[item] = tasks.on_crash(item, wait_for(w));
            if (next < tasks.count && start(w, tasks, workers)) hand_out(w);
        }
        for (; emitted < tasks.count && done[emitted]; ++emitted) {
            tasks.emit(emitted, *done[emitted]);
            done[emitted].reset();
        }
    }
    for (Worker& w : workers) {
        stop(w);
        wait_for(w);
    }
    return emitted == tasks.count;
}

}  // namespace mobrelva_host
