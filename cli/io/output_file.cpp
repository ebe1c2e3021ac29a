#include "cli/io/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "cli/io/text_util.h"

namespace mobrelva_cli {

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

void remove_pending_and_end(int signal_number) {
    if (g_pending_set && getpid() == g_owner) unlink(g_pending);
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void set_pending(const std::string& path) {
    if (path.size() >= sizeof g_pending) return;
    std::memcpy(g_pending, path.c_str(), path.size() + 1);
    g_owner = getpid();
    g_pending_set = 1;
    for (int s : cleanup_signals) {
        // A signal ignored by the parent (nohup, a shell's background job)
        // stays ignored: the user asked for the run to go on through it.
        struct sigaction current {};
        if (sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = remove_pending_and_end;
        sigemptyset(&action.sa_mask);
        sigaction(s, &action, nullptr);
    }
}

void clear_pending() { g_pending_set = 0; }

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary file of NAME is NAME.incomplete-XXXXXX, NAME cut short
// where the whole would pass NAME_MAX bytes.
constexpr char incomplete_marker[] = ".incomplete-";
constexpr std::size_t mkstemp_letters = 6;

// The temporary files' names of `final` but their last six letters: its
// folder as given, its name cut (at the start of a UTF-8 character) to
// leave room for the marker and the letters, and the marker.
std::string temporary_prefix(const std::string& final) {
    const std::string base = base_name(final);
    constexpr std::size_t room = NAME_MAX - (sizeof incomplete_marker - 1) - mkstemp_letters;
    std::size_t keep = std::min(base.size(), room);
    while (keep > 0 && keep < base.size() && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
    return final.substr(0, final.size() - base.size()) + base.substr(0, keep) + incomplete_marker;
}

// The descriptor that the link `path` is when it is an entry of this
// process's descriptor folder (/proc/self/fd/N, /dev/fd/N,
// /proc/thread-self/fd/N, however reached); -1 otherwise.
int own_descriptor(const std::string& path) {
    char folder[PATH_MAX];
    if (realpath(folder_of(path).c_str(), folder) == nullptr) return -1;
    const std::string mine = "/proc/" + std::to_string(getpid()) + "/";
    const std::string_view found = folder;
    if (found != mine + "fd" && !(found.starts_with(mine + "task/") && found.ends_with("/fd"))) return -1;
    const std::string number = base_name(path);
    int fd = -1;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
    return error == std::errc() && end == number.data() + number.size() ? fd : -1;
}

// Where a chain of symbolic links ends (the name itself when it is not a
// link; a relative link is read from the link's folder): at a descriptor
// of this process's, such as /dev/stdout's /proc/self/fd/1, which is
// written through; or at a file, and whether the chain passes through
// another process's link in /proc: a file already open, written into, not
// replaced.
struct LinkEnd {
    std::string path;
    int descriptor = -1;  // this process's descriptor that the chain ends at; -1: none
    bool through_proc = false;
};
LinkEnd after_links(std::string path) {
    LinkEnd end;
    constexpr int max_links = 40;  // as the kernel's limit on a chain
    for (int depth = 0; depth < max_links; ++depth) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        if ((end.descriptor = own_descriptor(path)) >= 0) break;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n <= 0) break;
        target.resize(static_cast<std::size_t>(n));
        if (path.rfind("/proc/", 0) == 0) end.through_proc = true;
        path = target.front() == '/' ? target : folder_of(path) + "/" + target;
    }
    end.path = path;
    return end;
}

// Removes the temporary files of `prefix` that earlier runs left (killed by
// SIGKILL, or by a power cut): those that no writer holds locked.
void remove_leftovers(const std::string& prefix) {
    const std::string folder = folder_of(prefix), start = base_name(prefix);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != start.size() + mkstemp_letters || name.compare(0, start.size(), start) != 0) continue;
        const std::string leftover = folder + "/" + name;
        const int fd = ::open(leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(leftover.c_str());
        close(fd);
    }
    closedir(dir);
}

// A new temporary file of `prefix`, locked (held while this process and
// its workers live: the mark of a file in use, which remove_leftovers
// leaves alone), its name in `name`; -1 with errno when none can be made.
// Another run's remove_leftovers may take the file between its creation
// and its lock; a file found without a name once locked is given up for
// a new one.
int create_held(const std::string& prefix, std::string& name) {
    constexpr int attempts = 100;  // each lost only to another run's clean-up in that instant
    for (int attempt = 0; attempt < attempts; ++attempt) {
        name = prefix + std::string(mkstemp_letters, 'X');
        const int fd = mkstemp(name.data());
        if (fd < 0) return -1;
        flock(fd, LOCK_EX);
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

}  // namespace

std::string write_failure_message(const WriteFailure& failure) {
    if (!failure || failure.error == EPIPE) return {};
    return "cannot write " + shown_name(failure.name) + ": " +
           (failure.reason.empty() ? std::strerror(failure.error) : failure.reason);
}

void put(std::FILE* file, std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size() && g_first_errors.count(file) == 0)
        g_first_errors[file] = errno;
}

bool flush_kept(std::FILE* file) {
    if (std::fflush(file) != 0 && g_first_errors.count(file) == 0) g_first_errors[file] = errno;
    return std::ferror(file) == 0;
}

WriteFailure check_written(std::FILE* file, const std::string& name) {
    errno = 0;
    const bool flushed = std::fflush(file) == 0;
    const int flush_error = errno;
    const auto first = g_first_errors.find(file);
    const int earlier = first == g_first_errors.end() ? 0 : first->second;
    if (first != g_first_errors.end()) g_first_errors.erase(first);
    if (flushed && std::ferror(file) == 0) return {};
    // EIO stands in when the failed write's errno is not known.
    if (earlier != 0) return {earlier, name, {}};
    return {!flushed && flush_error != 0 ? flush_error : EIO, name, {}};
}

void open_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open gives the lowest free number: this one, as the lower ones are open.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) close(opened);
    }
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path, WriteFailure& failure) {
    path_ = path;
    if (path == "-") return open_descriptor(STDOUT_FILENO, failure);
    const LinkEnd end = after_links(path);
    if (end.descriptor >= 0) return open_descriptor(end.descriptor, failure);
    struct stat existing {};
    const bool exists = stat(path.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) {
        failure = {errno, path, {}};
        return false;
    }
    if (exists && S_ISDIR(existing.st_mode)) {
        failure = {EISDIR, path, "it is a folder; name a file in it"};
        return false;
    }
    if (exists && S_ISFIFO(existing.st_mode)) return open_pipe(failure);
    // A device, a socket, or a file another process has open: written into
    // as it is (appended to, for an open file).
    if (exists && (!S_ISREG(existing.st_mode) || end.through_proc)) return open_in_place(end.through_proc, failure);
    if (exists && existing.st_nlink > 1) {
        failure = {EMLINK, path,
                   fmt::format("it has {} hard links, and a new file under this name would part it from the others; "
                               "write the results elsewhere and copy them in",
                               existing.st_nlink)};
        return false;
    }
    return open_beside(end.path, exists ? &existing : nullptr, failure);
}

bool OutputFile::open_descriptor(int fd, WriteFailure& failure) {
    if (fd == STDOUT_FILENO) {
        file_ = stdout;
        return true;
    }
    return stream_on(fcntl(fd, F_DUPFD_CLOEXEC, 3), failure);
}

bool OutputFile::open_in_place(bool append, WriteFailure& failure) {
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (append ? O_APPEND : 0);
    return stream_on(::open(path_.c_str(), flags), failure);
}

bool OutputFile::open_pipe(WriteFailure& failure) {
    constexpr auto look_interval = std::chrono::milliseconds(100);
    constexpr int looks_before_notice = 10;  // a second
    for (int looks = 0;; ++looks) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // its writes wait for room
            return stream_on(fd, failure);
        }
        if (errno != ENXIO) return stream_on(-1, failure);
        // A user who named a pipe and started no reader learns why nothing
        // happens.
        if (looks == looks_before_notice)
            fmt::print(stderr, "mobrelva-host: waiting for a reader of {}\n", shown_name(path_));
        std::this_thread::sleep_for(look_interval);
    }
}

bool OutputFile::stream_on(int fd, WriteFailure& failure) {
    file_ = fd < 0 ? nullptr : fdopen(fd, "w");
    if (file_ != nullptr) return true;
    failure = {errno, path_, {}};
    if (fd >= 0) close(fd);
    return false;
}

bool OutputFile::open_beside(const std::string& final, const struct stat* existing, WriteFailure& failure) {
    final_ = final;
    const std::string prefix = temporary_prefix(final_);
    remove_leftovers(prefix);
    std::string name;
    const int fd = create_held(prefix, name);
    if (fd < 0) {
        failure = {errno, path_, {}};
        return false;
    }
    replaces_ = existing != nullptr;
    if (replaces_) replaced_ = *existing;
    // The stream writes through a copy of the locked descriptor, so that
    // closing it keeps the lock until the file has its name.
    hold_ = fd;
    temporary_ = name;
    set_pending(temporary_);
    if (stream_on(fcntl(fd, F_DUPFD_CLOEXEC, 3), failure)) return true;
    discard();
    return false;
}

void OutputFile::give_mode() const {
    const int fd = hold_;
    if (replaces_) {
        // The old file's owner first (a change of owner clears the set-id
        // bits), then its permission bits; after the last write, as the
        // kernel clears the set-id bits of a file that an unprivileged
        // process writes.
        if (fchown(fd, replaced_.st_uid, replaced_.st_gid) != 0) {
            // Not the owner's to give: the file stays this process's.
        }
        fchmod(fd, replaced_.st_mode & 07777);
        return;
    }
    // mkstemp creates the file for its owner only; give it the mode a new
    // file gets from fopen.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

WriteFailure OutputFile::commit() {
    if (file_ == nullptr) return {};
    if (file_ == stdout) {
        file_ = nullptr;
        return check_written(stdout, "the standard output");
    }
    WriteFailure failure = check_written(file_, path_);
    if (!failure && !temporary_.empty()) give_mode();
    if (std::fclose(file_) != 0 && !failure) failure = {errno, path_, {}};
    file_ = nullptr;
    if (temporary_.empty()) return failure;  // written directly
    if (!failure && std::rename(temporary_.c_str(), final_.c_str()) != 0) failure = {errno, path_, {}};
    if (!failure) temporary_.clear();  // it has its name: nothing to remove
    discard();
    return failure;
}

void OutputFile::discard() {
    if (file_ != nullptr && file_ != stdout) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    if (hold_ >= 0) {
        clear_pending();
        close(hold_);  // the lock goes with the last copy of the descriptor
        hold_ = -1;
    }
}

}  // namespace mobrelva_cli
