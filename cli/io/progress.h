// The progress of a long run on standard error, about once a second: rows
// done, rows per second and, when the input's size is known, the part done
// and the time left; at the end, if any progress was shown or when asked
// always, a count of the rows by status.  On a terminal each report overwrites the one before.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>

#include "cli/io/batch_csv.h"

namespace mobrelva_cli {

class Progress {
public:
    // `stream` may be null (no progress); `input_bytes` 0: the size is unknown.
    Progress(std::FILE* stream, double interval_seconds, std::size_t input_bytes);

    // True when a report is due (about once per interval).
    bool due() const;
    void report(std::size_t rows, std::size_t bytes_done);
    // The rows by status (counts[s] for BatchStatus s), after a report or
    // with `always`.
    void finish(std::size_t rows, const std::size_t (&counts)[batch_status_count], bool always = false);

private:
    std::FILE* stream_;
    double interval_;
    std::size_t total_bytes_;
    bool tty_, shown_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace mobrelva_cli
