/*
 * Designs a CSV of requests row by row and writes a result line for each. run_batch_command reads
 * the whole input, opens the output and calls run_batch, which parses the header and gives
 * run_in_workers its compute, on_crash and emit steps. compute packs a row's status, exit code and
 * line into one string, which emit unpacks, counts and prints. For a parsed row the status comes
 * from the module's call and the exit code from the engine's answer, so the two can disagree. The
 * output is committed only when run_batch leaves error empty.
 */
#include "cli/batch.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "cli/arl_comparison.h"
#include "cli/call_outcome.h"
#include "cli/exit_codes.h"
#include "cli/json_report.h"
#include "cli/module_design.h"
#include "cli/output_file.h"
#include "cli/text_util.h"
#include "cli/worker_pool.h"

namespace mobrelva_host {

namespace {

std::string joined_messages(const CallResult& c) {
    std::string text;
    for (const std::string& m : message_lines(c.messages)) text += (text.empty() ? "" : " ") + m;
    return text;
}

// A row's exit code follows the engine: 0 with a scheme, 1 without, 2 for
// an invalid row, 3 when the engine could not design it.
int row_code(const BatchResult& result) {
    // No engine answer at all means the row did not parse: compute then skips design_batch_row,
    // which would have filled the field.
    if (!result.engine) return exit_usage;
    const auto* d = std::get_if<mobrelva_designer::DesignResult>(&*result.engine);
    if (d == nullptr) return exit_failure_status;
    return d->schemes.empty() ? exit_no_scheme : exit_designed;
}

// The input's lines, split at LF (a CR before it is the split function's
// to drop), each with its line number.
struct InputLine {
    std::size_t number;
    std::string_view text;
};
// Blank lines are kept, since a line's number is its position in the vector: a header, a blank
// line and a request get 1, 2 and 3, and run_batch drops the blank one afterwards. The views point
// into input, which has to outlive them. A final LF adds no extra line.
std::vector<InputLine> input_lines(std::string_view input) {
    std::vector<InputLine> lines;
    std::size_t start = 0;
    while (start < input.size()) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        lines.push_back({lines.size() + 1, input.substr(start, end - start)});
        start = end + 1;
    }
    return lines;
}

// Reports about twenty times over a run, and stays silent without a stream or when the input has
// no more than batch_progress_rows rows. With 1000 rows every_ is 50. Members are initialized in
// the order they are declared, so stream_ has to stay ahead of tty_, which reads it.
class Progress {
public:
    Progress(std::FILE* stream, std::size_t total)
        : stream_(total > batch_progress_rows ? stream : nullptr), total_(total),
          every_(std::max<std::size_t>(1, total / 20)), tty_(stream_ != nullptr && isatty(fileno(stream_))),
          start_(std::chrono::steady_clock::now()) {}

    // Rows done, the rate so far and the time the rest will take at it.
    void row_done(std::size_t done) {
        // The last row is reported even when it is off the step: 230 rows step by 11, so the
        // reports fall at 11, 22 and on to 220, then at 230.
        if (stream_ == nullptr || (done % every_ != 0 && done != total_)) return;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        // The guards avoid a division by zero while the clock has not advanced. 100 of 400 rows in
        // 50 s give 2 rows/s and 150 s left.
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
        const std::string left =
            rate > 0 ? fmt::format("{:.0f} s left", static_cast<double>(total_ - done) / rate) : "time left unknown";
        // On a terminal the line rewrites itself: the carriage return goes back to its start and
        // the escape clears what a longer earlier line left behind. Elsewhere each report is a
        // line of its own.
        fmt::print(stream_, "{}batch: {} of {} rows, {:.1f} rows/s, {}{}", tty_ ? "\r" : "", done, total_, rate, left,
                   tty_ ? "\033[K" : "\n");
        std::fflush(stream_);
    }

    void finish(const std::size_t (&counts)[batch_status_count]) {
        if (stream_ == nullptr) return;
        fmt::print(stream_, "{}batch: {} rows: {} designed, {} no_scheme, {} invalid, {} failure, {} fault, {} timeout\n",
                   tty_ ? "\n" : "", total_, counts[0], counts[1], counts[2], counts[3], counts[4], counts[5]);
    }

private:
    std::FILE* stream_;
    std::size_t total_, every_;
    bool tty_;
    std::chrono::steady_clock::time_point start_;
};

// A row's module status, its exit code and its output line travel between
// processes as one text: the status's number, the code's, then the line.
std::string encode(const BatchResult& result, const std::string& row) {
    // Both numbers have to stay below 10, since emit reads exactly one character for each and
    // takes the rest as the row.
    return std::string{char('0' + static_cast<int>(result.status)), char('0' + row_code(result))} + row;
}

// Compares device and inode, not names, so that a link or another spelling of the path is
// recognized. A path that cannot be examined, such as an output not created yet, counts as
// different.
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string crash_text(int wait_status) {
    if (WIFSIGNALED(wait_status))
        return fmt::format("the worker process designing this row was ended by signal {} ({})", WTERMSIG(wait_status),
                           strsignal(WTERMSIG(wait_status)));
    return fmt::format("the worker process designing this row ended with code {}", WEXITSTATUS(wait_status));
}

}  // namespace

BatchResult design_batch_row(const Module& module, ModuleArlEvaluator& evaluator, const DesignRequest& request,
                             const CallOptions& options) {
    BatchResult result;
    result.engine = engine_design(request);
    // An engine failure does not stop the module's call below. The final space parts this text
    // from the module's and is trimmed before the return when nothing follows it.
    if (const std::string* why = std::get_if<std::string>(&*result.engine)) result.message = "engine: " + *why + ". ";
    const DesignAttempt attempt = attempt_design(module, request, options);
    const CallResult& c = attempt.call;
    result.call = c;
    result.timeout_seconds = options.timeout_seconds;
    result.start_h = attempt.start_h;
    const std::string messages = joined_messages(c);
    const std::string printed = messages.empty() ? "" : " The module printed: " + messages;
    switch (outcome_of(c)) {
    case CallOutcome::not_called:
        result.status = BatchStatus::failure;
        result.message += c.error;
        break;
    case CallOutcome::fault:
    case CallOutcome::timeout:
        result.status = c.fault == FaultKind::timeout ? BatchStatus::timeout : BatchStatus::fault;
        result.message += "XCUSUMHK: " + fault_text(c.fault, options.timeout_seconds) + "." + printed;
        break;
    case CallOutcome::failure_status:
        result.status = BatchStatus::failure;
        result.message +=
            fmt::format("XCUSUMHK returned the failure status {}.", c.status) + (messages.empty() ? "" : " " + messages);
        break;
    case CallOutcome::no_scheme:
        result.status = BatchStatus::no_scheme;
        result.message += messages;
        break;
    case CallOutcome::designed: {
        result.status = BatchStatus::designed;
        result.h = c.h;
        result.k = c.k;
        // The module's ARLs of its scheme, flagged where the engine's differ.
        const Scheme scheme = attempt.scheme(request.sides);
        std::string notes;
        const ArlPoint points[] = {compare_arl(evaluator, scheme, request.mu0), compare_arl(evaluator, scheme, request.mu1)};
        for (int i = 0; i < 2; ++i) {
            const ModuleArl& m = *points[i].module;
            if (!m.ok()) {
                // An ARL that fails leaves its result field unset and adds a note; the other ARL
                // is still reported and the row stays designed.
                notes += fmt::format("{}the ARL at mu{} could not be evaluated: {}", notes.empty() ? "" : "; ", i,
                                     evaluation_problem(m));
                continue;
            }
            (i == 0 ? result.arl_mu0 : result.arl_mu1) = m.arl;
            if (const std::string note = module_flag_note(points[i], scheme); !note.empty())
                notes += (notes.empty() ? "" : "; ") + note;
        }
        result.message += notes;
        break;
    }
    }
    while (!result.message.empty() && result.message.back() == ' ') result.message.pop_back();
    return result;
}

int run_batch(const Module& module, ModuleArlEvaluator& evaluator, std::string_view input,
              const BatchSettings& settings, std::FILE* out, std::FILE* progress, std::string& error) {
    std::vector<InputLine> lines = input_lines(input);
    if (lines.empty() || is_blank_line(lines.front().text)) {
        error = "the input is empty; its first line must be the header sides,mu0,mu1,arl0,arl1[,h0]";
        return exit_usage;
    }
    const auto header = parse_batch_header(lines.front().text);
    if (const std::string* e = std::get_if<std::string>(&header)) {
        error = "line 1: " + *e;
        return exit_usage;
    }
    const BatchHeader& columns = std::get<BatchHeader>(header);
    std::vector<InputLine> requests;
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (!is_blank_line(lines[i].text)) requests.push_back(lines[i]);

    const bool json_lines = settings.format == OutputFormat::json;
    auto row_text = [&](const InputLine& line, const BatchResult& result) {
        return json_lines ? batch_row_json(line.number, line.text, columns, result)
                          : format_batch_row(line.number, line.text, columns, result);
    };
    if (!json_lines) put(out, format_batch_header(columns) + "\n");
    Progress report(progress, requests.size());
    std::size_t counts[batch_status_count] = {};
    int code = exit_designed;
    auto tally = [&](BatchStatus status, int row) {
        ++counts[static_cast<int>(status)];
        // Rows ending with 0, 3 and 1 make the batch return 3.
        code = std::max(code, row);
    };

    WorkerTasks tasks;
    tasks.count = requests.size();
    tasks.jobs = settings.jobs;
    // compute may run in a worker process, where changes to counts or code would not reach this
    // one. It therefore returns all it found as text and leaves the tally to emit.
    tasks.compute = [&](std::size_t i) {
        const auto request = parse_batch_request(requests[i].text, columns);
        BatchResult result;
        if (const std::string* e = std::get_if<std::string>(&request))
            result.message = *e;
        else
            result = design_batch_row(module, evaluator, std::get<DesignRequest>(request), settings.options);
        return encode(result, row_text(requests[i], result));
    };
    tasks.on_crash = [&](std::size_t i, int wait_status) {
        BatchResult result;
        result.status = BatchStatus::fault;
        result.message = crash_text(wait_status);
        // The reason is stored as the engine's answer too, so that row_code yields the failure
        // code and not the one for an invalid row.
        result.engine = std::string("not designed: ") + result.message;
        return encode(result, row_text(requests[i], result));
    };
    tasks.emit = [&](std::size_t i, const std::string& encoded) {
        tally(static_cast<BatchStatus>(encoded[0] - '0'), encoded[1] - '0');
        put(out, std::string_view(encoded).substr(2));
        put(out, "\n");
        report.row_done(i + 1);
    };
    if (!run_in_workers(tasks)) {
        error = fmt::format("the worker processes failed: {}", std::strerror(errno));
        // exit_usage is a floor here: if a row already emitted had code 3, the batch still returns
        // 3.
        return std::max(code, exit_usage);
    }
    report.finish(counts);
    return code;
}

int run_batch_command(const Module& module, ModuleArlEvaluator& evaluator, const CommandLine& line) {
    const bool from_stdin = line.batch_input == "-";
    const std::string input_name = from_stdin ? "the standard input" : line.batch_input;
    const std::string out_path = line.out_path.empty() ? "-" : line.out_path;
    // Committing onto the input's own path would replace the requests with the results, so this is
    // refused before the output is opened.
    if (!from_stdin && out_path != "-" && same_file(line.batch_input, out_path)) {
        fmt::print(stderr, "mobrelva-host: --out {} is the input file itself; write the results elsewhere\n",
                   out_path);
        return exit_usage;
    }
    std::FILE* in = from_stdin ? stdin : std::fopen(line.batch_input.c_str(), "rb");
    if (in == nullptr) {
        fmt::print(stderr, "mobrelva-host: cannot read {}: {}\n", line.batch_input, std::strerror(errno));
        return exit_usage;
    }
    std::string input;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) input.append(buffer, n);
    // fread returns 0 both at the end of the input and on an error, so the flag decides which it
    // was; it has to be read before fclose ends the stream.
    const bool read_error = std::ferror(in) != 0;
    if (!from_stdin) std::fclose(in);
    if (read_error) {
        fmt::print(stderr, "mobrelva-host: cannot read {}\n", input_name);
        return exit_usage;
    }

    OutputFile output;
    WriteFailure failure;
    if (!output.open(out_path, failure)) {
        fmt::print(stderr, "mobrelva-host: {}\n", write_failure_message(failure));
        return exit_output;
    }
    BatchSettings settings;
    settings.options.timeout_seconds = line.timeout_seconds;
    settings.jobs = line.jobs;
    settings.format = line.format;
    std::string error;
    const int code = run_batch(module, evaluator, input, settings, output.file(), stderr, error);
    if (!error.empty()) {
        fmt::print(stderr, "mobrelva-host: {}: {}\n", input_name, error);
        return code;  // the output file is not created; an old one stays
    }
    failure = output.commit();
    if (failure) {
        // A failure may come without a message; the exit code then is the one sign of it.
        if (const std::string message = write_failure_message(failure); !message.empty())
            fmt::print(stderr, "mobrelva-host: {}\n", message);
        return exit_output;
    }
    return code;
}

}  // namespace mobrelva_host
