/*
 * Carries output from put to a checked finish, and keeps a temporary file from outliving a failed
 * or interrupted command. put notes a stream's first errno in a shared map, which check_written
 * consumes when it flushes. OutputFile::open registers its temporary path in globals that the
 * signal handler reads; commit or discard withdraws it. There is one such slot, so a later open
 * replaces the path registered before.
 */
#include "cli/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>

namespace mobrelva_host {

namespace {

// The temporary file that a signal must remove, and the process that owns
// it (worker processes forked meanwhile inherit the handler, not the file).
char g_pending[PATH_MAX];
volatile sig_atomic_t g_pending_set = 0;
volatile pid_t g_owner = 0;
constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The errno of the first write that failed on each stream since it was last
// checked.
std::map<std::FILE*, int> g_first_errors;

// Makes only async-signal-safe calls. Restoring the default action and raising the signal again
// lets the process end with that signal as its status.
void remove_pending_and_end(int signal_number) {
    if (g_pending_set && getpid() == g_owner) unlink(g_pending);
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void set_pending(const std::string& path) {
    // The terminating NUL needs room too, so a length equal to the buffer size is already too
    // long.
    if (path.size() >= sizeof g_pending) return;
    std::memcpy(g_pending, path.c_str(), path.size() + 1);
    g_owner = getpid();
    // Raised last, because the handler takes the flag as the sign that path and owner are filled
    // in.
    g_pending_set = 1;
    for (int s : cleanup_signals) {
        struct sigaction action {};
        action.sa_handler = remove_pending_and_end;
        sigemptyset(&action.sa_mask);
        sigaction(s, &action, nullptr);
    }
}

void clear_pending() { g_pending_set = 0; }

// "out/a.csv" gives "out", "/a.csv" gives "/" and "a.csv" gives ".".
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string write_failure_message(const WriteFailure& failure) {
    if (!failure || failure.error == EPIPE) return {};
    return "cannot write " + failure.name + ": " + std::strerror(failure.error);
}

void put(std::FILE* file, std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size() && g_first_errors.count(file) == 0)
        g_first_errors[file] = errno;
}

WriteFailure check_written(std::FILE* file, const std::string& name) {
    // Zeroed so that a flush failing without setting errno is told apart from one that does.
    errno = 0;
    const bool flushed = std::fflush(file) == 0;
    const int flush_error = errno;
    const auto first = g_first_errors.find(file);
    const int earlier = first == g_first_errors.end() ? 0 : first->second;
    // Erased whatever the result, since a stream opened later may reuse the same FILE address.
    if (first != g_first_errors.end()) g_first_errors.erase(first);
    // The stream's error flag is sticky, so an earlier lost write is caught even when this flush
    // succeeds.
    if (flushed && std::ferror(file) == 0) return {};
    // EIO stands in when the failed write's errno is not known.
    if (earlier != 0) return {earlier, name};
    return {!flushed && flush_error != 0 ? flush_error : EIO, name};
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path, WriteFailure& failure) {
    path_ = path;
    if (path == "-") {
        file_ = stdout;
        return true;
    }
    // For "out/a.csv" this is "out/.a.csv.XXXXXX"; staying in the target's folder lets rename
    // replace the file in one step. mkstemp fills in the X's in place.
    std::string pattern = folder_of(path) + "/." + base_name(path) + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        failure = {errno, path};
        return false;
    }
    // mkstemp creates the file for its owner only; give it the mode a new
    // file gets from fopen.
    const mode_t mask = umask(0);
    // The mask can be read only by setting it, so the old value goes straight back. With 022 the
    // mode below becomes 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    file_ = fdopen(fd, "w");
    if (file_ == nullptr) {
        // errno is saved before close and unlink can change it.
        failure = {errno, path};
        close(fd);
        unlink(pattern.c_str());
        return false;
    }
    temporary_ = pattern;
    set_pending(temporary_);
    return true;
}

WriteFailure OutputFile::commit() {
    if (file_ == nullptr) return {};
    if (file_ == stdout) {
        file_ = nullptr;
        return check_written(stdout, "the standard output");
    }
    WriteFailure failure = check_written(file_, path_);
    if (std::fclose(file_) != 0 && !failure) failure = {errno, path_};
    file_ = nullptr;
    // Reached with no failure only after the flush and close succeeded, so a failed write leaves
    // the old file untouched.
    if (!failure && std::rename(temporary_.c_str(), path_.c_str()) != 0) failure = {errno, path_};
    if (failure) unlink(temporary_.c_str());
    // Withdrawn only after the rename or unlink, so a signal before then still finds the path
    // registered.
    clear_pending();
    temporary_.clear();
    return failure;
}

// Does nothing after commit, which leaves file_ null and temporary_ empty; standard output is let
// go without being closed.
void OutputFile::discard() {
    if (file_ != nullptr && file_ != stdout) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        clear_pending();
        temporary_.clear();
    }
}

}  // namespace mobrelva_host
