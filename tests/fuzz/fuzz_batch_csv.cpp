// The batch command's CSV reading and writing on any bytes.
//
// Input: a header line, a line feed, then a request line; without a line
// feed the whole input is the request line, read under the header
// sides,mu0,mu1,arl0,arl1,h0.  Each line is a heap block of exactly its
// length.  Checked:
//  - split_csv_line never crashes, and fields it returns come back the same
//    when written with csv_field and joined with commas;
//  - a header it accepts places every column it names at a distinct field
//    within its field count, the five required ones always;
//  - a request it accepts has finite numbers and passes check_design_request;
//  - a result row (the request line as its message, h and k from the first
//    bytes) splits into six fields: the status name, h and k reading back as
//    the same doubles, and the message unchanged.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/io/batch_csv.h"

namespace {

using namespace mobrelva_cli;

[[noreturn]] void fail(const char* what, std::string_view line) {
    std::fprintf(stderr, "fuzz_batch_csv: %s (line of %zu bytes)\n", what, line.size());
    std::abort();
}

struct Line {
    std::unique_ptr<char[]> bytes;
    std::size_t size;
    std::string_view view() const { return {bytes.get(), size}; }
};

Line exact_copy(const uint8_t* data, std::size_t size) {
    Line line{std::unique_ptr<char[]>(new char[size]), size};
    if (size > 0) std::memcpy(line.bytes.get(), data, size);
    return line;
}

void check_split(std::string_view line) {
    const Outcome<CsvFields> split = split_csv_line(line);
    if (!split) return;
    const CsvFields& fields = split.value();
    std::string joined;
    for (std::size_t i = 0; i < fields.size(); ++i) joined += (i ? "," : "") + csv_field(fields[i]);
    const Outcome<CsvFields> again = split_csv_line(joined);
    if (!again || again.value() != fields) fail("fields written with csv_field do not read back the same", line);
}

void check_header(const BatchHeader& header, std::string_view line) {
    std::vector<bool> taken(static_cast<std::size_t>(header.field_count > 0 ? header.field_count : 0), false);
    for (int c = 0; c < batch_column_count; ++c) {
        const int p = header.position[c];
        if (p < 0) {
            if (c < column_h0) fail("accepted header without a required column", line);
            continue;
        }
        if (p >= header.field_count || taken[static_cast<std::size_t>(p)])
            fail("header positions out of range or shared", line);
        taken[static_cast<std::size_t>(p)] = true;
    }
}

void check_request(const ModuleRequest& r, std::string_view line) {
    if (!std::isfinite(r.mu0) || !std::isfinite(r.mu1) || !std::isfinite(r.arl0) || !std::isfinite(r.arl1) ||
        (r.h0 && !std::isfinite(*r.h0)))
        fail("accepted request with a number that is not finite", line);
    if (!check_design_request(r, "")) fail("accepted request that check_design_request refuses", line);
}

void check_result_row(const uint8_t* data, std::size_t size, std::string_view message) {
    double h = 0, k = 0;
    if (size >= 16) {
        std::memcpy(&h, data, 8);
        std::memcpy(&k, data + 8, 8);
    }
    BatchResult result;
    result.status = static_cast<BatchStatus>(size % 5);
    if (std::isfinite(h)) result.h = h;
    if (std::isfinite(k)) result.k = k;
    result.arl_mu0 = 370.0;
    result.message = std::string(message);
    const std::string row = format_batch_result(result);
    const Outcome<CsvFields> split = split_csv_line(row);
    const CsvFields* fields = split ? &split.value() : nullptr;
    if (fields == nullptr || fields->size() != 6) fail("result row does not split into six fields", message);
    if ((*fields)[0] != batch_status_name(result.status)) fail("result row: status field changed", message);
    if ((*fields)[5] != result.message) fail("result row: message does not read back", message);
    for (int i : {1, 2}) {
        const std::optional<double>& v = i == 1 ? result.h : result.k;
        const std::string& f = (*fields)[static_cast<std::size_t>(i)];
        if (!v) {
            if (!f.empty()) fail("result row: absent number written", message);
            continue;
        }
        char* end = nullptr;
        const double back = std::strtod(f.c_str(), &end);
        if (*end != '\0' || std::bit_cast<uint64_t>(back) != std::bit_cast<uint64_t>(*v))
            fail("result row: h or k does not read back as the same double", message);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const void* feed = std::memchr(data, '\n', size);
    const std::size_t header_size = feed ? static_cast<std::size_t>(static_cast<const uint8_t*>(feed) - data) : 0;
    const Line header_line = feed ? exact_copy(data, header_size) : Line{nullptr, 0};
    const std::size_t request_at = feed ? header_size + 1 : 0;
    const Line request_line = exact_copy(data + request_at, size - request_at);

    check_split(request_line.view());
    if (feed) check_split(header_line.view());

    static const std::string default_header = "sides,mu0,mu1,arl0,arl1,h0";
    const std::string_view header_text = feed ? header_line.view() : std::string_view(default_header);
    const Outcome<BatchHeader> header = parse_batch_header(header_text);
    if (header) {
        check_header(header.value(), header_text);
        const Outcome<BatchRequest> request = parse_batch_request(request_line.view(), header.value());
        if (request) check_request(request.value().design, request_line.view());
    } else if (!feed) {
        fail("the default header is refused", header_text);
    }

    check_result_row(data, size, request_line.view());
    return 0;
}
