#include "cli/io/batch_csv.h"

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "cli/io/strict_number.h"
#include "cli/io/text_util.h"

namespace mobrelva_cli {

namespace {

constexpr std::size_t shown_field_length = 40;

// A field for an error text: bytes outside printable ASCII as \xHH, long
// fields cut short, so that a message stays one readable line.
std::string shown(std::string_view field) {
    const bool cut = field.size() > shown_field_length;
    return fmt::format("'{}{}'", printable(field.substr(0, shown_field_length)), cut ? "..." : "");
}

// The note of a field that is no usable number, after `separator`.
std::string note(std::string_view field, const char* separator = "; ") {
    const std::string why = number_fault_note(field);
    return why.empty() ? why : separator + why;
}

std::string invalid_field(std::string_view field) { return "invalid number " + shown(field) + note(field, ": "); }

std::string_view without_cr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string number_field(const std::optional<double>& value, int digits) {
    return value ? fmt::format("{:.{}g}", *value, digits) : std::string();
}

// Why a header lacks a column, where its bytes show it: a NUL byte (a
// file that is no text, or one in UTF-16), columns separated by tabs or
// semicolons (as spreadsheets write in some locales); otherwise the header
// it must be.
std::string why_missing(std::string_view line) {
    if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos)
        return fmt::format(": the header holds a NUL byte (at byte {}); a CSV file is text, in UTF-8 or ASCII",
                           nul + 1);
    for (const auto& [separator, name] : {std::pair{'\t', "tabs"}, std::pair{';', "semicolons"}})
        if (line.find(separator) != std::string_view::npos)
            return fmt::format(": the header's columns seem separated by {}; batch separates them by commas", name);
    return " (the header is sides,mu0,mu1,arl0,arl1[,h0])";
}

}  // namespace

std::variant<std::vector<std::string>, std::string> split_csv_line(std::string_view line) {
    line = without_cr(line);
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (true) {
        std::string field;
        if (i < line.size() && line[i] == '"') {
            const std::size_t opened = i++;
            while (true) {
                if (i >= line.size())
                    return "unterminated quote in field " + std::to_string(fields.size() + 1) + " (opened at column " +
                           std::to_string(opened + 1) + ")";
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            if (i < line.size() && line[i] != ',')
                return "text after the closing quote of field " + std::to_string(fields.size() + 1);
        } else {
            while (i < line.size() && line[i] != ',') {
                if (line[i] == '"')
                    return "a quote inside the unquoted field " + std::to_string(fields.size() + 1) +
                           " (quote the whole field and double the quote)";
                field += line[i++];
            }
        }
        fields.push_back(std::move(field));
        if (i >= line.size()) return fields;
        ++i;  // the comma
    }
}

std::variant<BatchHeader, std::string> parse_batch_header(std::string_view line) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (line.substr(0, bom.size()) == bom) line.remove_prefix(bom.size());
    // A CR inside the first line: the file's lines end in CR alone (as on
    // classic Mac OS), so the whole file reads as one line.
    if (without_cr(line).find('\r') != std::string_view::npos)
        return "header: the line holds a CR: the file's lines seem to end in CR alone; end them in LF or CR LF";
    auto split = split_csv_line(line);
    if (const std::string* error = std::get_if<std::string>(&split)) return "header: " + *error;
    const std::vector<std::string>& names = std::get<std::vector<std::string>>(split);
    BatchHeader header;
    header.position.fill(-1);
    header.field_count = static_cast<int>(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        header.names.emplace_back(trimmed(names[i]));
        const std::string name = ascii_upper(header.names.back());
        if (name.empty()) return "header: column " + std::to_string(i + 1) + " has no name ('')";
        for (const char* added : batch_added_columns)
            if (name == ascii_upper(added))
                return "header: column " + shown(names[i]) + " has the name of a result column; rename it";
        int column = -1;
        for (int c = 0; c < batch_column_count; ++c)
            if (name == ascii_upper(batch_column_names[c])) column = c;
        if (column < 0) continue;  // the user's own column, carried along
        if (header.position[column] >= 0)
            return "header: column " + std::string(batch_column_names[column]) + " appears twice";
        header.position[column] = static_cast<int>(i);
    }
    std::string missing;
    for (int c = 0; c < column_h0; ++c)
        if (header.position[c] < 0) {
            if (!missing.empty()) missing += ',';
            missing += batch_column_names[c];
        }
    if (!missing.empty()) return "header: missing column " + missing + why_missing(line);
    return header;
}

std::variant<ModuleRequest, std::string> parse_batch_request(std::string_view line, const BatchHeader& header) {
    if (without_cr(line).empty()) return std::string("empty row");
    auto split = split_csv_line(line);
    if (const std::string* error = std::get_if<std::string>(&split)) return *error;
    const std::vector<std::string>& fields = std::get<std::vector<std::string>>(split);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].find('\n') != std::string::npos)
            return "field " + std::to_string(i + 1) +
                   " holds a line break inside its quotes; a request must stay on one line";
    if (static_cast<int>(fields.size()) != header.field_count)
        return "the row has " + std::to_string(fields.size()) + " fields, the header " +
               std::to_string(header.field_count);
    auto field = [&](int column) { return trimmed(fields[header.position[column]]); };

    ModuleRequest request;
    const std::optional<Sides> sides = parse_sides(field(column_sides));
    if (!sides) return "sides: " + shown(field(column_sides)) + " is neither one nor two";
    // Two requirements are designed for one- and two-sided schemes only.
    if (*sides == Sides::crosier) return "sides: batch designs one- and two-sided schemes, not Crosier's";
    request.sides = *sides;
    double* targets[] = {&request.mu0, &request.mu1, &request.arl0, &request.arl1};
    for (int c = column_mu0; c <= column_arl1; ++c)
        if (!parse_number(field(c), *targets[c - column_mu0]))
            return std::string(batch_column_names[c]) + ": " + invalid_field(field(c));
    if (header.position[column_h0] >= 0 && !field(column_h0).empty()) {
        double h0 = 0;
        if (!parse_number(field(column_h0), h0)) return "h0: " + invalid_field(field(column_h0));
        request.h0 = h0;
    }
    if (std::string error = check_design_request(request, ""); !error.empty()) return error;
    const auto phase1 = parse_batch_phase1(line, header);
    if (const std::string* error = std::get_if<std::string>(&phase1)) return *error;
    return request;
}

std::variant<std::optional<BatchPhase1>, std::string> parse_batch_phase1(std::string_view line,
                                                                         const BatchHeader& header) {
    if (!header.has_phase1()) return std::optional<BatchPhase1>();
    auto split = split_csv_line(line);
    if (const std::string* error = std::get_if<std::string>(&split)) return *error;
    const std::vector<std::string>& fields = std::get<std::vector<std::string>>(split);
    auto field = [&](int column) {
        const int at = header.position[column];
        return at >= 0 && at < static_cast<int>(fields.size()) ? trimmed(fields[at]) : std::string_view();
    };
    auto whole = [&](int column, double least, double& value) {
        if (field(column).empty()) return std::string();
        if (!parse_number(field(column), value) || value != std::floor(value) || value < least || value > 1e9)
            return std::string(batch_column_names[column]) + ": " + shown(field(column)) +
                   fmt::format(" is not a whole number from {:g} to 1e9", least) + note(field(column));
        return std::string();
    };
    double m = 0, n = 1;
    if (std::string e = whole(column_phase1_m, 2, m); !e.empty()) return e;
    if (std::string e = whole(column_subgroup_size, 1, n); !e.empty()) return e;
    const bool has_p = !field(column_guarantee).empty();
    if (m == 0) {
        if (has_p) return std::string("guarantee: goes with phase1_m");
        return std::optional<BatchPhase1>();
    }
    if (!has_p) return std::string("phase1_m: needs the guarantee column");
    BatchPhase1 phase1{static_cast<long long>(m), static_cast<int>(n), 0};
    if (!parse_number(field(column_guarantee), phase1.p) || !(phase1.p > 0 && phase1.p < 1))
        return "guarantee: " + shown(field(column_guarantee)) + " is not a probability above 0 and below 1" +
               note(field(column_guarantee));
    return std::optional<BatchPhase1>(phase1);
}

const char* batch_status_name(BatchStatus status) {
    switch (status) {
    case BatchStatus::designed: return "designed";
    case BatchStatus::no_scheme: return "no_scheme";
    case BatchStatus::invalid: return "invalid";
    case BatchStatus::failure: return "failure";
    case BatchStatus::fault: return "fault";
    case BatchStatus::timeout: return "timeout";
    }
    return "invalid";
}

std::string csv_field(std::string_view text) {
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string format_batch_result(const BatchResult& r) {
    return fmt::format("{},{},{},{},{},{}", batch_status_name(r.status), number_field(r.h, 17), number_field(r.k, 17),
                       number_field(r.arl_mu0, 12), number_field(r.arl_mu1, 12), csv_field(r.message));
}

std::string format_engine_result(const BatchResult& r) {
    const auto* d = r.engine ? std::get_if<mobrelva_designer::DesignResult>(&*r.engine) : nullptr;
    if (d == nullptr) return ",,,,,,,";
    // {} is the shortest text that reads back as the same double.
    std::string text = std::to_string(d->schemes.size());
    for (std::size_t i = 0; i < 2; ++i)
        text += i < d->schemes.size() ? fmt::format(",{},{}", d->schemes[i].h, d->schemes[i].k) : std::string(",,");
    return text + fmt::format(",{},{},{}", d->minimum.arl_mu1, d->minimum.h, d->minimum.k);
}

std::string format_guarantee_result(const BatchResult& r) {
    const auto* g = r.guaranteed ? std::get_if<mobrelva_designer::GuaranteedDesign>(&*r.guaranteed) : nullptr;
    if (g == nullptr) return ",";
    return fmt::format("{},{}", g->h, g->prob_at_least.value);
}

std::string format_batch_header(const BatchHeader& header) {
    std::string text = "row,";
    for (const std::string& name : header.names) text += csv_field(name) + ",";
    text += batch_result_header;
    text += ',';
    text += batch_engine_header;
    if (header.has_phase1()) {
        text += ',';
        text += batch_guarantee_header;
    }
    return text;
}

std::vector<std::string> echoed_fields(std::string_view line, const BatchHeader& header) {
    auto split = split_csv_line(line);
    std::vector<std::string>* fields = std::get_if<std::vector<std::string>>(&split);
    std::vector<std::string> echoed;
    for (int i = 0; i < header.field_count; ++i)
        echoed.push_back(fields != nullptr && i < static_cast<int>(fields->size()) ? (*fields)[i] : "");
    return echoed;
}

std::string format_batch_row(std::size_t line_number, std::string_view line, const BatchHeader& header,
                             const BatchResult& result) {
    std::string text = std::to_string(line_number) + ",";
    for (const std::string& field : echoed_fields(line, header)) text += csv_field(field) + ",";
    text += format_batch_result(result);
    text += ',';
    text += format_engine_result(result);
    if (header.has_phase1()) {
        text += ',';
        text += format_guarantee_result(result);
    }
    return text;
}

bool is_blank_line(std::string_view line) { return trimmed(without_cr(line)).empty(); }

}  // namespace mobrelva_cli
