// The XCUSUMHK regression table: requests through the stand-in host and
// what the module gave back for each, one line of tab-separated fields:
//
//   type  mean_2  mean_3  arl_4  arl_5  h0  count  fault  status  error_flag
//   h_bits  k_bits  message_count  message...
//
// Numbers of the request in %.17g (each reads back to the same double), h0
// "-" when the call has seven arguments, count the argument count written
// into the block (a count other than the slots' exercises the refusal of
// the count), fault one of none, overflow, divide_by_zero, invalid, other,
// timeout, h and k as the 16 hexadecimal digits of their bits (the missing
// value included), and each message with backslash, tab, newline and
// carriage return escaped as \\ \t \n \r.  Lines that start with '#' are
// comments.
//
// The generator (gen_xcusumhk_regression) writes the table with the module
// as built; the regression test replays every request and compares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/fault_guard.h"
#include "host/module_loader.h"

namespace mobrelva_regression {

struct Request {
    std::string type;
    double mean_2 = 0, mean_3 = 0, arl_4 = 0, arl_5 = 0;
    std::optional<double> h0;
    int32_t count = 7;  // argument count in the block; the slots are 7, or 8 with h0
};

struct Outcome {
    mobrelva_host::FaultKind fault = mobrelva_host::FaultKind::none;
    int32_t status = 0;
    bool error_flag = false;
    uint64_t h_bits = 0, k_bits = 0;
    std::vector<std::string> messages;
};

struct Row {
    Request request;
    Outcome outcome;
};

// The request's count for its slots: 8 with h0, 7 without.
inline int32_t slot_count(const Request& r) { return r.h0 ? 8 : 7; }

// Calls XCUSUMHK of `module` (whose services capture messages) with the
// request, with no time limit.
Outcome run(const mobrelva_host::Module& module, const Request& request);

std::string format_row(const Row& row);
// The row of one table line; false (with the reason) when it is malformed.
bool parse_row(const std::string& line, Row& row, std::string& error);

// The rows of a table file; false (with the reason) when it cannot be read.
bool read_table(const std::string& path, std::vector<Row>& rows, std::string& error);

const char* fault_word(mobrelva_host::FaultKind kind);

// A message with every number in it (a run of digits, points, signs and
// exponent letters holding at least one digit) replaced by '#': what the
// message says, apart from the figures.
std::string message_kind(const std::string& message);

}  // namespace mobrelva_regression
