#include "tools/xcusumhk_regression.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "host/call.h"

namespace mobrelva_regression {

namespace {

using mobrelva_host::FaultKind;

constexpr int fixed_fields = 13;  // before the messages

constexpr FaultKind all_faults[] = {FaultKind::none,    FaultKind::overflow, FaultKind::divide_by_zero,
                                    FaultKind::invalid, FaultKind::other,    FaultKind::timeout};

std::string escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

bool unescape(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return false;
        }
    }
    return true;
}

std::string number_text(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

std::string bits_text(uint64_t bits) {
    char buffer[20];
    std::snprintf(buffer, sizeof buffer, "%016" PRIX64, bits);
    return buffer;
}

bool parse_number(const std::string& text, double& v) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(text.c_str(), &end);
    return *end == '\0';
}

bool parse_integer(const std::string& text, int64_t& v) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0' && errno == 0;
}

bool parse_bits(const std::string& text, uint64_t& v) {
    if (text.size() != 16) return false;
    char* end = nullptr;
    v = std::strtoull(text.c_str(), &end, 16);
    return *end == '\0';
}

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == '\t') fields.emplace_back();
        else fields.back() += c;
    }
    return fields;
}

bool is_number_char(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' || c == 'e' ||
           c == 'E';
}

}  // namespace

const char* fault_word(FaultKind kind) {
    switch (kind) {
        case FaultKind::none: return "none";
        case FaultKind::overflow: return "overflow";
        case FaultKind::divide_by_zero: return "divide_by_zero";
        case FaultKind::invalid: return "invalid";
        case FaultKind::other: return "other";
        case FaultKind::timeout: return "timeout";
    }
    return "?";
}

Outcome run(const mobrelva_host::Module& module, const Request& request) {
    mobrelva_host::CallResult r;
    mobrelva_host::CallOptions options;
    options.timeout_seconds = 0;
    module.services().clear_messages();
    if (request.count == slot_count(request)) {
        r = mobrelva_host::call_xcusumhk(
            module, {request.type, request.mean_2, request.mean_3, request.arl_4, request.arl_5, request.h0}, options);
    } else {
        mobrelva_host::RawCall raw;
        raw.count = request.count;
        raw.options = options;
        raw.arguments = {request.type, request.mean_2, request.mean_3, request.arl_4, request.arl_5, 0.0, 0.0};
        if (request.h0) raw.arguments.emplace_back(*request.h0);
        r = mobrelva_host::call_xcusumhk_raw(module, raw);
    }
    Outcome o;
    o.fault = r.fault;
    o.status = r.status;
    o.error_flag = r.error_flag();
    o.h_bits = std::bit_cast<uint64_t>(r.h);
    o.k_bits = std::bit_cast<uint64_t>(r.k);
    o.messages = r.messages;
    return o;
}

std::string format_row(const Row& row) {
    const Request& q = row.request;
    const Outcome& o = row.outcome;
    std::string line = escape(q.type);
    for (const double v : {q.mean_2, q.mean_3, q.arl_4, q.arl_5}) line += '\t' + number_text(v);
    line += '\t' + (q.h0 ? number_text(*q.h0) : std::string("-"));
    line += '\t' + std::to_string(q.count);
    line += '\t' + std::string(fault_word(o.fault));
    line += '\t' + std::to_string(o.status);
    line += o.error_flag ? "\t1" : "\t0";
    line += '\t' + bits_text(o.h_bits) + '\t' + bits_text(o.k_bits);
    line += '\t' + std::to_string(o.messages.size());
    for (const std::string& m : o.messages) line += '\t' + escape(m);
    return line;
}

bool parse_row(const std::string& line, Row& row, std::string& error) {
    const std::vector<std::string> f = split_tabs(line);
    if (f.size() < fixed_fields) {
        error = "fewer than " + std::to_string(fixed_fields) + " fields";
        return false;
    }
    Request& q = row.request;
    Outcome& o = row.outcome;
    int64_t count = 0, status = 0, messages = 0;
    double h0 = 0;
    bool ok = unescape(f[0], q.type) && parse_number(f[1], q.mean_2) && parse_number(f[2], q.mean_3) &&
              parse_number(f[3], q.arl_4) && parse_number(f[4], q.arl_5) &&
              (f[5] == "-" || parse_number(f[5], h0)) && parse_integer(f[6], count) &&
              parse_integer(f[8], status) && (f[9] == "0" || f[9] == "1") && parse_bits(f[10], o.h_bits) &&
              parse_bits(f[11], o.k_bits) && parse_integer(f[12], messages);
    if (!ok) {
        error = "a malformed field";
        return false;
    }
    q.h0 = f[5] == "-" ? std::nullopt : std::optional<double>(h0);
    q.count = static_cast<int32_t>(count);
    o.status = static_cast<int32_t>(status);
    o.error_flag = f[9] == "1";
    bool known_fault = false;
    for (const FaultKind kind : all_faults) {
        if (f[7] == fault_word(kind)) {
            o.fault = kind;
            known_fault = true;
        }
    }
    if (!known_fault) {
        error = "unknown fault '" + f[7] + "'";
        return false;
    }
    if (static_cast<int64_t>(f.size()) != fixed_fields + messages) {
        error = "the message count does not match the messages";
        return false;
    }
    o.messages.assign(f.size() - fixed_fields, std::string());
    for (std::size_t i = fixed_fields; i < f.size(); ++i) {
        if (!unescape(f[i], o.messages[i - fixed_fields])) {
            error = "a malformed escape in a message";
            return false;
        }
    }
    return true;
}

bool read_table(const std::string& path, std::vector<Row>& rows, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        Row row;
        if (!parse_row(line, row, error)) {
            error = path + ":" + std::to_string(number) + ": " + error;
            return false;
        }
        rows.push_back(std::move(row));
    }
    return true;
}

std::string message_kind(const std::string& message) {
    std::string out;
    std::size_t i = 0;
    while (i < message.size()) {
        if (!is_number_char(message[i])) {
            out += message[i++];
            continue;
        }
        std::size_t j = i;
        bool digit = false;
        while (j < message.size() && is_number_char(message[j])) digit |= std::isdigit(static_cast<unsigned char>(message[j++])) != 0;
        out += digit ? std::string("#") : message.substr(i, j - i);
        i = j;
    }
    return out;
}

}  // namespace mobrelva_regression
