#include "cli/commands/batch.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "cli/app/exit_codes.h"
#include "cli/bridge/arl_comparison.h"
#include "cli/bridge/call_outcome.h"
#include "cli/bridge/module_design.h"
#include "cli/commands/design.h"
#include "cli/io/json_number.h"
#include "cli/io/output_file.h"
#include "cli/io/text_util.h"
#include "cli/io/worker_pool.h"

namespace mobrelva_cli {

namespace {

std::string joined_messages(const mobrelva_host::CallResult& c) {
    std::string text;
    for (const std::string& m : message_lines(c.messages)) text += (text.empty() ? "" : " ") + m;
    return text;
}

// A row's exit code follows the engine: 0 with a scheme, 1 without, 2 for
// an invalid row, 3 when the engine could not design it.
int row_code(const BatchResult& result) {
    if (!result.engine) return exit_usage;
    const auto* d = std::get_if<mobrelva_designer::DesignResult>(&*result.engine);
    if (d == nullptr) return exit_failure_status;
    return d->met() ? exit_designed : exit_no_scheme;
}

// The input read as a stream of records: a record is a line (its LF
// dropped; a CR before it is the split function's to drop), or several when
// a quoted field goes on past a line end, as RFC 4180 allows (the request's
// check then refuses it).  No record may pass batch_line_limit bytes, so
// that an input without line ends (/dev/zero) ends with an error instead of
// filling the memory.
class InputRecords {
public:
    explicit InputRecords(int fd) : fd_(fd) {}

    enum class Read { record, end, too_long, error };
    // The next record and the number of its first line.
    Read next(std::string& record, std::size_t& line_number) {
        record.clear();
        line_number = line_ + 1;
        QuoteState quotes;
        bool any = false;
        while (true) {
            if (at_ == size_ && !fill()) {
                if (failed_) return Read::error;
                if (!any) return Read::end;
                ++line_;
                return Read::record;  // the last line, without its LF
            }
            any = true;
            const char* begin = buffer_ + at_;
            const void* lf = std::memchr(begin, '\n', size_ - at_);
            const std::size_t n = lf ? static_cast<const char*>(lf) - begin : size_ - at_;
            if (record.size() + n > batch_line_limit) return Read::too_long;
            record.append(begin, n);
            quotes.take(std::string_view(begin, n));
            at_ += n;
            consumed_ += n;
            if (lf == nullptr) continue;
            ++at_;
            ++consumed_;
            ++line_;
            if (!quotes.open()) return Read::record;
            record += '\n';
            quotes.take("\n");
        }
    }

    std::size_t bytes_read() const { return consumed_; }

    // Whether next() answers without waiting: a line is at hand, or the
    // input has bytes (or its end) to read.
    bool ready() const {
        if (std::memchr(buffer_ + at_, '\n', size_ - at_) != nullptr) return true;
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    }

private:
    bool fill() {
        ssize_t n = 0;
        while ((n = read(fd_, buffer_, sizeof buffer_)) < 0 && errno == EINTR) {
        }
        failed_ = n < 0;
        size_ = n > 0 ? static_cast<std::size_t>(n) : 0;
        at_ = 0;
        return size_ > 0;
    }

    // Follows the quotes of a record's text as it grows: inside a quoted
    // field or not, at the start of a field or not.  A quote opens a field
    // only at its start (quotes elsewhere are errors of the row).
    struct QuoteState {
        bool quoted = false, field_start = true, quote_pending = false;
        void take(std::string_view text) {
            for (const char c : text) {
                if (quote_pending) {  // a quote inside a quoted field: closing, or the first of ""
                    quote_pending = false;
                    if (c == '"') continue;
                    quoted = false;
                }
                if (quoted) {
                    quote_pending = c == '"';
                } else {
                    if (c == '"' && field_start) quoted = true;
                    field_start = c == ',';
                }
            }
        }
        // At the end of a line: still inside a quoted field.
        bool open() const { return quoted && !quote_pending; }
    };

    int fd_;
    char buffer_[65536];
    std::size_t size_ = 0, at_ = 0, consumed_ = 0, line_ = 0;
    bool failed_ = false;
};

// Progress about once a second: rows done, rows per second and, when the
// input's size is known, the part done and the time left; then, if any
// progress was shown, a count of the rows by status.
class Progress {
public:
    Progress(std::FILE* stream, double interval_seconds, std::size_t input_bytes)
        : stream_(stream), interval_(interval_seconds), total_bytes_(input_bytes),
          tty_(stream_ != nullptr && isatty(fileno(stream_))), start_(std::chrono::steady_clock::now()),
          last_(start_) {}

    // True when a report is due (about once per interval).
    bool due() const {
        return stream_ != nullptr &&
               std::chrono::duration<double>(std::chrono::steady_clock::now() - last_).count() >= interval_;
    }

    void report(std::size_t rows, std::size_t bytes_done) {
        last_ = std::chrono::steady_clock::now();
        shown_ = true;
        const double seconds = std::chrono::duration<double>(last_ - start_).count();
        const double rate = seconds > 0 ? static_cast<double>(rows) / seconds : 0;
        std::string left = "time left unknown";
        if (total_bytes_ > 0 && bytes_done > 0) {
            const double part = std::min(1.0, static_cast<double>(bytes_done) / static_cast<double>(total_bytes_));
            left = fmt::format("{:.0f}% of the input, {:.0f} s left", 100 * part, seconds * (1 - part) / part);
        }
        fmt::print(stream_, "{}batch: {} rows, {:.1f} rows/s, {}{}", tty_ ? "\r" : "", rows, rate, left,
                   tty_ ? "\033[K" : "\n");
        std::fflush(stream_);
    }

    void finish(std::size_t rows, const std::size_t (&counts)[batch_status_count]) {
        if (!shown_) return;
        fmt::print(stream_, "{}batch: {} rows: {} designed, {} no_scheme, {} invalid, {} failure, {} fault, {} timeout\n",
                   tty_ ? "\n" : "", rows, counts[0], counts[1], counts[2], counts[3], counts[4], counts[5]);
    }

private:
    std::FILE* stream_;
    double interval_;
    std::size_t total_bytes_;
    bool tty_, shown_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

// A row's module status, its exit code and its output line travel between
// processes as one text: the status's number, the code's, then the line.
std::string encode(const BatchResult& result, const std::string& row) {
    return std::string{char('0' + static_cast<int>(result.status)), char('0' + row_code(result))} + row;
}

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

// With phase1_m: the h that guarantees P(CARL0 >= arl0) = 1 - guarantee
// for the k of the engine's first scheme, the chart centred on the
// estimated mu0 (a one-sided k counts from mu0; a two-sided scheme is
// centred on 0 and so needs mu0 = 0).
void add_guaranteed_h(const ModuleRequest& request, const BatchPhase1& phase1, BatchResult& result) {
    const auto* d = std::get_if<mobrelva_designer::DesignResult>(&*result.engine);
    if (d == nullptr || d->schemes.empty()) return;
    if (request.sides == Sides::two && request.mu0 != 0) {
        result.guaranteed =
            EngineFailure{"a two-sided scheme is centred on 0: give mu0 = 0", EngineFailure::Kind::none_exists};
    } else {
        const mobrelva_designer::PhaseOne p{phase1.m, phase1.n, false};
        const double k = d->schemes.front().k - request.mu0;
        result.guaranteed = engine_answer([&] {
            return mobrelva_designer::guaranteed_h(request.sides, k, request.arl0, p, phase1.p);
        });
    }
    if (const std::string* why = why_not(*result.guaranteed))
        result.message += "guarantee: " + *why + ". ";
}

// One row as a line of JSON (without the line end): {"row", "input":
// {column: field as read...}, "status", "message", "module", "schemes",
// "minimum", ["searched_to"], ["guaranteed"]}.
std::string batch_row_json(std::size_t line_number, std::string_view line, const BatchHeader& header,
                           const BatchResult& result) {
    using nlohmann::json;
    json input = json::object();
    const std::vector<std::string> fields = echoed_fields(line, header);
    for (std::size_t i = 0; i < fields.size() && i < header.names.size(); ++i) input[header.names[i]] = fields[i];
    json j = {{"row", line_number}, {"input", input}, {"status", batch_status_name(result.status)},
              {"message", result.message}};
    j["module"] = result.call ? module_call_json(*result.call, result.timeout_seconds, result.start_h) : json(nullptr);
    if (result.call) {
        j["module"]["arl_mu0"] = result.arl_mu0 ? json(*result.arl_mu0) : json(nullptr);
        j["module"]["arl_mu1"] = result.arl_mu1 ? json(*result.arl_mu1) : json(nullptr);
    }
    if (result.engine) {
        add_engine_design_json(j, *result.engine);
    } else {
        j["schemes"] = json::array();
        j["minimum"] = nullptr;
    }
    if (header.has_phase1()) {
        const auto* g = result.guaranteed ? std::get_if<mobrelva_designer::GuaranteedDesign>(&*result.guaranteed)
                                          : nullptr;
        j["guaranteed"] = g != nullptr ? json{{"h1", g->h}, {"prob_at_least", g->prob_at_least.value}} : json(nullptr);
    }
    return json_text(j);
}

}  // namespace

BatchResult design_batch_row(const mobrelva_host::Module& module, ModuleArlEvaluator& evaluator,
                             const ModuleRequest& request,
                             const mobrelva_host::CallOptions& options, const std::optional<BatchPhase1>& phase1) {
    BatchResult result;
    result.engine = engine_design(request);
    if (const std::string* why = why_not(*result.engine)) result.message = "engine: " + *why + ". ";
    if (phase1) add_guaranteed_h(request, *phase1, result);
    const DesignAttempt attempt = attempt_design(module, request, options);
    const mobrelva_host::CallResult& c = attempt.call;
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
        result.status = c.fault == mobrelva_host::FaultKind::timeout ? BatchStatus::timeout : BatchStatus::fault;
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

int run_batch(const mobrelva_host::Module& module, ModuleArlEvaluator& evaluator, std::FILE* input,
              std::size_t input_bytes,
              const BatchSettings& settings, std::FILE* out, std::FILE* progress, std::string& error) {
    InputRecords records(fileno(input));
    std::string record;
    std::size_t line_number = 0;
    // The next record that is not blank; false at the end or with `error`.
    auto next_record = [&] {
        while (true) {
            switch (records.next(record, line_number)) {
            case InputRecords::Read::record:
                if (is_blank_line(record)) continue;
                return true;
            case InputRecords::Read::end: return false;
            case InputRecords::Read::too_long:
                error = fmt::format("line {} is longer than {} bytes (1 MiB), far more than a request takes{}",
                                    line_number, batch_line_limit,
                                    record.find('\n') != std::string::npos
                                        ? ": a quoted field opened on it is not closed"
                                        : "");
                return false;
            case InputRecords::Read::error:
                error = fmt::format("reading stopped at line {}: {}", line_number, std::strerror(errno));
                return false;
            }
        }
    };
    if (!next_record()) {
        if (error.empty()) error = "the input is empty or blank; its first line must be the header sides,mu0,mu1,arl0,arl1[,h0]";
        return exit_usage;
    }
    const auto header = parse_batch_header(record);
    if (const std::string* e = std::get_if<std::string>(&header)) {
        error = fmt::format("line {}: {}", line_number, *e);
        return exit_usage;
    }
    const BatchHeader& columns = std::get<BatchHeader>(header);

    const bool json_lines = settings.format == OutputFormat::json;
    auto row_text = [&](std::size_t number, std::string_view line, const BatchResult& result) {
        return json_lines ? batch_row_json(number, line, columns, result)
                          : format_batch_row(number, line, columns, result);
    };
    // A pipe or a terminal gets each row as it is done; a file, in blocks.
    struct stat out_stat {};
    const bool row_by_row = fstat(fileno(out), &out_stat) != 0 || !S_ISREG(out_stat.st_mode);
    if (!json_lines) put(out, format_batch_header(columns) + "\n");
    if (row_by_row) flush_kept(out);
    if (std::ferror(out)) return exit_output;  // before any row is designed
    Progress report(progress, settings.progress_interval_seconds, input_bytes);
    std::size_t counts[batch_status_count] = {};
    std::size_t rows = 0;
    int code = exit_designed;

    // An item is the request's line number, a newline, then its record.
    auto item_line = [](const std::string& item, std::size_t& number) {
        const std::size_t newline = item.find('\n');
        number = std::stoull(item.substr(0, newline));
        return std::string_view(item).substr(newline + 1);
    };
    WorkerTasks tasks;
    tasks.jobs = settings.jobs;
    tasks.ready = [&] { return records.ready(); };
    tasks.input_fd = fileno(input);
    tasks.next = [&]() -> std::optional<std::string> {
        if (!error.empty() || !next_record()) return std::nullopt;
        return std::to_string(line_number) + "\n" + record;
    };
    tasks.compute = [&](const std::string& item) {
        std::size_t number = 0;
        const std::string_view line = item_line(item, number);
        const auto request = parse_batch_request(line, columns);
        BatchResult result;
        if (const std::string* e = std::get_if<std::string>(&request)) {
            result.message = *e;
        } else {
            // A valid request has valid Phase I fields (parse_batch_request checks them).
            const auto phase1 = std::get<std::optional<BatchPhase1>>(parse_batch_phase1(line, columns));
            result = design_batch_row(module, evaluator, std::get<ModuleRequest>(request), settings.options, phase1);
        }
        return encode(result, row_text(number, line, result));
    };
    tasks.on_crash = [&](const std::string& item, int wait_status) {
        std::size_t number = 0;
        const std::string_view line = item_line(item, number);
        BatchResult result;
        result.status = BatchStatus::fault;
        result.message = crash_text(wait_status);
        result.engine = EngineFailure{"not designed: " + result.message, EngineFailure::Kind::unresolved};
        return encode(result, row_text(number, line, result));
    };
    bool lost = false;
    tasks.emit = [&](const std::string& encoded) {
        ++counts[encoded[0] - '0'];
        code = std::max(code, encoded[1] - '0');
        ++rows;
        put(out, std::string_view(encoded).substr(2));
        put(out, "\n");
        const bool due = report.due();
        // Flushed at each report too, so that a lost output is noticed
        // within a second however slowly rows come.
        if (row_by_row || due) flush_kept(out);
        lost = std::ferror(out) != 0;
        if (!lost && due) report.report(rows, records.bytes_read());
        return !lost;
    };
    if (WorkerPool pool(tasks); !pool.run()) {
        error = fmt::format("the worker processes failed: {}", std::strerror(errno));
        return std::max(code, exit_usage);
    }
    if (lost) return exit_output;
    if (!error.empty()) return exit_usage;
    report.finish(rows, counts);
    return code;
}

CommandReport run_batch_command(const mobrelva_host::Module& module, ModuleArlEvaluator& evaluator,
                                const BatchOptions& line) {
    const bool from_stdin = line.batch_input == "-";
    const std::string input_name = from_stdin ? "the standard input" : shown_name(line.batch_input);
    const std::string out_path = line.out_path.empty() ? "-" : line.out_path;
    if (!from_stdin && out_path != "-" && same_file(line.batch_input, out_path))
        return {"", exit_usage,
                fmt::format("--out {} is the input file itself; write the results elsewhere", shown_name(out_path))};
    std::FILE* in = from_stdin ? stdin : std::fopen(line.batch_input.c_str(), "rb");
    if (in == nullptr) return {"", exit_usage, fmt::format("cannot read {}: {}", input_name, std::strerror(errno))};
    // Closes the input file on every way out.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(from_stdin ? nullptr : in, std::fclose);
    struct stat input_stat {};
    const bool known = fstat(fileno(in), &input_stat) == 0;
    if (known && S_ISDIR(input_stat.st_mode))
        return {"", exit_usage, fmt::format("cannot read {}: it is a folder; name a CSV file", input_name)};
    const std::size_t input_bytes = known && S_ISREG(input_stat.st_mode) ? static_cast<std::size_t>(input_stat.st_size) : 0;

    OutputFile output;
    WriteFailure failure;
    if (!output.open(out_path, failure)) return {"", exit_output, write_failure_message(failure)};
    BatchSettings settings;
    settings.options.timeout_seconds = line.timeout_seconds;
    settings.jobs = line.jobs;
    settings.format = line.format;
    std::string error;
    const int code = run_batch(module, evaluator, in, input_bytes, settings, output.file(), stderr, error);
    // On an error the output file is not created; an old one stays.
    if (!error.empty()) return {"", code, input_name + ": " + error};
    failure = output.commit();
    if (failure) return {"", exit_output, write_failure_message(failure)};
    return {"", code};
}

}  // namespace mobrelva_cli
