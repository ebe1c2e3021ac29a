// The worker pool on a trivial work function: the results come in the
// items' order for any number of jobs, a worker that dies is replaced and
// its item reported through on_crash, and a consumer that stops ends every
// worker, reaped, and reads no more items.
#include "cli/io/worker_pool.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>

#include "tests/support/scratch_folder.h"

namespace {

using namespace mobrelva_cli;

// The work function's result: the item and the process that computed it.
std::string computed(const std::string& item) { return item + " by " + std::to_string(getpid()); }

// What on_crash makes of a dead worker: its item and how it ended.
std::string crash_report(const std::string& item, int wait_status) {
    if (WIFSIGNALED(wait_status)) return item + " died of signal " + std::to_string(WTERMSIG(wait_status));
    return item + " died with code " + std::to_string(WEXITSTATUS(wait_status));
}

// A result with its process told as here (this process) or in a worker.
std::string placed(const std::string& result) {
    const std::size_t by = result.find(" by ");
    if (by == std::string::npos) return result;
    const bool here = std::stoi(result.substr(by + 4)) == getpid();
    return result.substr(0, by) + (here ? " here" : " in a worker");
}

// The results of the items "0" to count - 1, computed where said.
std::vector<std::string> placed_items(int count, const char* where) {
    std::vector<std::string> results;
    for (int i = 0; i < count; ++i) results.push_back(std::to_string(i) + where);
    return results;
}

// No child of this process is left, running or a zombie.
bool no_child_left() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// One run of a pool over the items "0" to items - 1.
struct Trial {
    Trial(int jobs_, int items_) : jobs(jobs_), items(items_) {}

    int jobs, items;
    std::function<std::string(const std::string&)> compute = computed;
    int refused = -1;  // the item whose result emit refuses; -1: none
    std::function<void()> on_result = [] {};  // in emit, before the result is kept

    std::vector<std::string> emitted;  // placed
    int reads_after_stop = 0;          // next() called after emit refused

    bool run() {
        int given = 0;
        bool stopped = false;
        WorkerTasks tasks;
        tasks.jobs = jobs;
        tasks.next = [&]() -> std::optional<std::string> {
            reads_after_stop += stopped;
            if (given == items) return std::nullopt;
            return std::to_string(given++);
        };
        tasks.compute = compute;
        tasks.emit = [&](const std::string& result) {
            on_result();
            emitted.push_back(placed(result));
            stopped = static_cast<int>(emitted.size()) == refused + 1;
            return !stopped;
        };
        tasks.on_crash = crash_report;
        return WorkerPool(tasks).run();
    }
};

// A folder for the marks by which the workers' items wait for one another.
class WorkerPoolTest : public mobrelva::testing::ScratchFolderTest {
public:
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN);  // as the command line does: a write to a dead worker fails with EPIPE
        ScratchFolderTest::SetUp();
    }

    void put_mark(const std::string& mark) const { close(open(path(mark).c_str(), O_CREAT | O_WRONLY, 0600)); }
    bool has_mark(const std::string& mark) const { return access(path(mark).c_str(), F_OK) == 0; }
    // Until the mark is there (at most a minute, should the pool never hand
    // out the item that puts it: then the test fails on its results).
    void await_mark(const std::string& mark) const {
        for (int wait = 0; wait < 60000 && !has_mark(mark); ++wait) usleep(1000);
    }
};

// For jobs > 1 the first item waits until the last has started, so that
// every other result is done before it, waiting behind it.
TEST_F(WorkerPoolTest, ResultsComeInTheItemsOrder) {
    struct Case {
        int jobs, items;
    };
    for (const Case& c : {Case{1, 13}, Case{2, 13}, Case{8, 13}, Case{20, 5}, Case{3, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.jobs << " jobs, " << c.items << " items");
        const std::string last = std::to_string(c.jobs) + " jobs, last started";
        Trial t(c.jobs, c.items);
        t.compute = [&](const std::string& item) {
            if (std::stoi(item) == c.items - 1) put_mark(last);
            if (c.jobs > 1 && item == "0") await_mark(last);
            return computed(item);
        };
        EXPECT_TRUE(t.run());
        EXPECT_EQ(t.emitted, placed_items(c.items, c.jobs == 1 ? " here" : " in a worker"));
        EXPECT_TRUE(no_child_left());
    }
}

// A worker that dies on an item (an exit, a signal, an exception) is
// replaced: the items after it are computed by the workers that are left
// and the new ones, and the dead worker's item has on_crash's result, in
// its place.
TEST_F(WorkerPoolTest, ADeadWorkerIsReplacedAndItsItemReported) {
    enum class End { exit_3, sigkill, exception };
    struct Case {
        const char* what;
        int jobs, items;
        std::set<int> dying;
        End end;
    };
    const Case cases[] = {
        {"one worker killed", 2, 10, {4}, End::sigkill},
        {"more deaths than workers, the first item's among them", 2, 10, {0, 1, 2, 7}, End::exit_3},
        {"more jobs than items, the last one's worker killed", 8, 5, {4}, End::sigkill},
        {"every item's worker dies", 3, 6, {0, 1, 2, 3, 4, 5}, End::exit_3},
        {"an exception ends its worker (std::terminate), not the parent's code", 2, 4, {1}, End::exception},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Trial t(c.jobs, c.items);
        t.compute = [&c](const std::string& item) {
            if (c.dying.count(std::stoi(item)) == 0) return computed(item);
            if (c.end == End::exception) throw std::runtime_error("the work function failed");
            if (c.end == End::sigkill) raise(SIGKILL);
            _exit(3);
        };
        const char* said = c.end == End::exit_3 ? " died with code 3"
                           : c.end == End::sigkill ? " died of signal 9"
                                                   : " died of signal 6";
        std::vector<std::string> expected = placed_items(c.items, " in a worker");
        for (int i : c.dying) expected[i] = std::to_string(i) + said;
        EXPECT_TRUE(t.run());
        EXPECT_EQ(t.emitted, expected);
        EXPECT_TRUE(no_child_left());
    }
}

// When no worker can be started in a dead one's place (here: no descriptor
// is left for its pipes) and none is left, run() fails with errno, instead
// of ending as if the input were done; what came before is emitted in order.
TEST_F(WorkerPoolTest, NoWorkerLeftFailsTheRun) {
    Trial t(2, 10);
    t.compute = [](const std::string& item) {
        if (item != "0") _exit(3);
        return computed(item);
    };
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    bool limited = false;
    t.on_result = [&] {
        if (limited) return;
        // From the first result on, no descriptor but those in use: a new
        // worker's pipes cannot be made.
        const int lowest_free = dup(0);
        close(lowest_free);
        rlimit fewer = files;
        fewer.rlim_cur = static_cast<rlim_t>(lowest_free);
        limited = setrlimit(RLIMIT_NOFILE, &fewer) == 0;
    };
    errno = 0;
    const bool ran = t.run();
    const int error = errno;
    setrlimit(RLIMIT_NOFILE, &files);
    ASSERT_TRUE(limited);
    EXPECT_FALSE(ran);
    EXPECT_EQ(error, EMFILE) << std::strerror(error);
    ASSERT_FALSE(t.emitted.empty());
    EXPECT_EQ(t.emitted[0], "0 in a worker");
    EXPECT_LT(t.emitted.size(), 10u) << "the input was not read to its end";
    for (std::size_t i = 1; i < t.emitted.size(); ++i)
        EXPECT_EQ(t.emitted[i], std::to_string(i) + " died with code 3");
    EXPECT_TRUE(no_child_left());
}

// When emit refuses a result (the output is lost), the pool emits no more,
// reads no more items and ends every worker at once: those still busy on
// an item that would take a minute are killed, and all are reaped.
TEST_F(WorkerPoolTest, AConsumerThatStopsEndsEveryWorker) {
    struct Case {
        int jobs, refused;
        bool behind;  // the next item's result is done before the refused one, and waits behind it
    };
    for (const Case& c : {Case{1, 3, false}, Case{3, 3, false}, Case{8, 0, false}, Case{2, 0, true}}) {
        SCOPED_TRACE(::testing::Message() << c.jobs << " jobs, refused at item " << c.refused);
        const std::string blocked = std::to_string(c.jobs) + " jobs, blocked";
        Trial t(c.jobs, 20);
        t.refused = c.refused;
        t.compute = [&](const std::string& item) {
            const int i = std::stoi(item);
            // With 2 jobs, the result after the refused one has been
            // received when the item after it goes to the free worker.
            if (c.behind && i == c.refused) await_mark(blocked);
            if (i <= c.refused + (c.behind ? 1 : 0)) return computed(item);
            put_mark(blocked);
            sleep(60);  // never over in a worker that the stop kills
            put_mark("left running");
            return item;
        };
        EXPECT_TRUE(t.run());
        EXPECT_EQ(t.emitted, placed_items(c.refused + 1, c.jobs == 1 ? " here" : " in a worker"));
        EXPECT_EQ(t.reads_after_stop, 0);
        EXPECT_TRUE(no_child_left());
        EXPECT_FALSE(has_mark("left running")) << "a worker was left running after the stop";
    }
}

}  // namespace
