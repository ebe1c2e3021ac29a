#include "host/batch.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/arl_check.h"
#include "host/design_search.h"
#include "host/exit_codes.h"
#include "host/fault_report.h"
#include "host/no_scheme_advice.h"
#include "host/text_util.h"

namespace mobrelva_host {

namespace {

std::string joined_messages(const CallResult& c) {
    std::string text;
    for (const std::string& m : message_lines(c.messages)) text += (text.empty() ? "" : " ") + m;
    return text;
}

int row_code(BatchStatus status) {
    switch (status) {
    case BatchStatus::designed: return exit_designed;
    case BatchStatus::no_scheme: return exit_no_scheme;
    case BatchStatus::invalid: return exit_usage;
    case BatchStatus::failure: return exit_failure_status;
    case BatchStatus::fault: return exit_fault;
    }
    return exit_usage;
}

// The lines of the input: split at LF (a CR before it is the split
// function's to drop), without the empty lines at the very end.
std::vector<std::string_view> input_lines(std::string_view input) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < input.size()) {
        const std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(input.substr(start));
            break;
        }
        lines.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    while (!lines.empty() && (lines.back().empty() || lines.back() == "\r")) lines.pop_back();
    return lines;
}

class Progress {
public:
    Progress(std::FILE* stream, std::size_t total)
        : stream_(total > batch_progress_rows ? stream : nullptr), total_(total),
          every_(std::max<std::size_t>(1, total / 20)), tty_(stream_ != nullptr && isatty(fileno(stream_))) {}

    void row_done(std::size_t done) {
        if (stream_ == nullptr || (done % every_ != 0 && done != total_)) return;
        std::fprintf(stream_, "%sbatch: %zu of %zu rows%s", tty_ ? "\r" : "", done, total_, tty_ ? "" : "\n");
        std::fflush(stream_);
    }

    void finish(const std::size_t (&counts)[5]) {
        if (stream_ == nullptr) return;
        std::fprintf(stream_, "%sbatch: %zu rows: %zu designed, %zu no_scheme, %zu invalid, %zu failure, %zu fault\n",
                     tty_ ? "\n" : "", total_, counts[0], counts[1], counts[2], counts[3], counts[4]);
    }

private:
    std::FILE* stream_;
    std::size_t total_, every_;
    bool tty_;
};

}  // namespace

BatchResult design_batch_row(const Module& module, ModuleArlEvaluator& evaluator, const DesignRequest& request,
                             const CallOptions& options) {
    BatchResult result;
    const DesignAttempt attempt = attempt_design(module, request, options);
    const CallResult& c = attempt.call;
    const std::string messages = joined_messages(c);
    if (!c.called) {
        result.status = BatchStatus::failure;
        result.message = c.error;
    } else if (c.fault != FaultKind::none) {
        result.status = BatchStatus::fault;
        std::string report = fault_report(c.fault, xcusumhk_name, options.timeout_seconds);
        if (report.rfind("ERROR: ", 0) == 0) report.erase(0, 7);
        result.message = report + (messages.empty() ? "" : " The module printed: " + messages);
    } else if (c.status != 0) {
        result.status = BatchStatus::failure;
        result.message =
            formatted("XCUSUMHK returned the failure status %d.", c.status) + (messages.empty() ? "" : " " + messages);
    } else if (!c.designed()) {
        result.status = BatchStatus::no_scheme;
        result.message = messages;
        const std::optional<double> critical = critical_arl(c.messages);
        if (critical && *critical >= request.arl1)
            result.message += formatted(
                " (with ARL %g at mu0 the ARL at mu1 stays above about %.3g: ask for a "
                "larger arl1, a smaller arl0, or means further apart)",
                request.arl0, *critical);
        else
            result.message += " (a scheme may exist: try another h0, or design --both)";
    } else {
        result.status = BatchStatus::designed;
        result.h = c.h;
        result.k = c.k;
        const Scheme scheme = attempt.scheme(request.sides);
        std::string notes;
        const ArlCheck checks[] = {check_arl(evaluator, scheme, request.mu0),
                                   check_arl(evaluator, scheme, request.mu1)};
        for (int i = 0; i < 2; ++i) {
            if (!checks[i].module.ok()) {
                notes += formatted("%sthe ARL at mu%d could not be evaluated: %s", notes.empty() ? "" : "; ", i,
                                   evaluation_problem(checks[i].module).c_str());
                continue;
            }
            (i == 0 ? result.arl_mu0 : result.arl_mu1) = checks[i].module.arl;
            if (const std::string w = accuracy_warning(checks[i], scheme); !w.empty())
                notes += (notes.empty() ? "" : "; ") + w;
        }
        result.message = notes;
    }
    return result;
}

int run_batch(const Module& module, ModuleArlEvaluator& evaluator, std::string_view input, const CallOptions& options,
              std::FILE* out, std::FILE* progress, std::string& error) {
    const std::vector<std::string_view> lines = input_lines(input);
    if (lines.empty()) {
        error = "the input is empty; its first line must be the header sides,mu0,mu1,arl0,arl1[,h0]";
        return exit_usage;
    }
    const auto header = parse_batch_header(lines.front());
    if (const std::string* e = std::get_if<std::string>(&header)) {
        error = "line 1: " + *e;
        return exit_usage;
    }
    const BatchHeader& columns = std::get<BatchHeader>(header);

    std::fprintf(out, "%s\n", batch_result_header);
    const std::size_t rows = lines.size() - 1;
    Progress report(progress, rows);
    std::size_t counts[5] = {};
    int code = exit_designed;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto request = parse_batch_request(lines[i], columns);
        BatchResult result;
        if (const std::string* e = std::get_if<std::string>(&request))
            result.message = *e;
        else
            result = design_batch_row(module, evaluator, std::get<DesignRequest>(request), options);
        std::fprintf(out, "%s\n", format_batch_result(result).c_str());
        ++counts[static_cast<int>(result.status)];
        code = std::max(code, row_code(result.status));
        report.row_done(i);
    }
    report.finish(counts);
    return code;
}

int run_batch_command(const Module& module, ModuleArlEvaluator& evaluator, const CommandLine& line, std::FILE* out) {
    const bool from_stdin = line.batch_input == "-";
    const std::string input_name = from_stdin ? "the standard input" : line.batch_input;
    std::FILE* in = from_stdin ? stdin : std::fopen(line.batch_input.c_str(), "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "mobrelva-host: cannot read %s: %s\n", line.batch_input.c_str(), std::strerror(errno));
        return exit_usage;
    }
    std::string input;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) input.append(buffer, n);
    const bool read_error = std::ferror(in) != 0;
    if (!from_stdin) std::fclose(in);
    if (read_error) {
        std::fprintf(stderr, "mobrelva-host: cannot read %s\n", input_name.c_str());
        return exit_usage;
    }

    std::FILE* target = out;
    if (!line.out_path.empty()) {
        target = std::fopen(line.out_path.c_str(), "w");
        if (target == nullptr) {
            std::fprintf(stderr, "mobrelva-host: cannot write %s: %s\n", line.out_path.c_str(), std::strerror(errno));
            return exit_usage;
        }
    }
    CallOptions options;
    options.timeout_seconds = line.timeout_seconds;
    std::string error;
    int code = run_batch(module, evaluator, input, options, target, stderr, error);
    bool write_failed = std::fflush(target) != 0 || std::ferror(target) != 0;
    if (target != out && std::fclose(target) != 0) write_failed = true;
    if (!error.empty()) std::fprintf(stderr, "mobrelva-host: %s: %s\n", input_name.c_str(), error.c_str());
    if (write_failed) {
        std::fprintf(stderr, "mobrelva-host: cannot write %s\n",
                     line.out_path.empty() ? "the output" : line.out_path.c_str());
        code = std::max(code, exit_usage);
    }
    return code;
}

}  // namespace mobrelva_host
