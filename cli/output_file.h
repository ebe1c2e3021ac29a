// Output that is written in full or not at all, and write errors that are
// noticed.
//
// An output file is written to a temporary file in the same folder and
// renamed to its name once complete, so that a command that fails, is
// interrupted or is killed never leaves a partial file under the name, and
// the file that was there before stays as it was until the new one replaces
// it whole.  SIGINT, SIGTERM and SIGHUP remove the temporary file before
// they end the program (SIGKILL cannot be caught: it leaves the temporary
// file, never a partial one under the final name).  The name "-" stands for
// the standard output, which is written directly.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace mobrelva_host {

// What went wrong with an output: errno of the failed write, and its name.
struct WriteFailure {
    int error = 0;  // 0: none
    std::string name;
    explicit operator bool() const { return error != 0; }
};

// A one-line message for the failure ("cannot write results.csv: No space
// left on device"); empty for a closed pipe (EPIPE), which ends the
// command quietly, as a reader such as `head` expects.
std::string write_failure_message(const WriteFailure& failure);

// Writes `text` to `file`; a write that fails keeps its errno for
// check_written (by the time the stream is checked, errno may tell of
// something else).
void put(std::FILE* file, std::string_view text);

// Flushes `file` and reports whether anything written to it was lost.
WriteFailure check_written(std::FILE* file, const std::string& name);

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the temporary file for `path` (or takes the standard output
    // for "-"); false with `failure` set when it cannot be created.
    bool open(const std::string& path, WriteFailure& failure);
    std::FILE* file() const { return file_; }
    bool is_standard_output() const { return file_ == stdout; }

    // Flushes, closes and renames the temporary file to the final name (or
    // flushes the standard output).  Any failure of the writes so far or of
    // the rename is reported, and the temporary file is removed.
    WriteFailure commit();

private:
    void discard();

    std::FILE* file_ = nullptr;
    std::string path_, temporary_;
};

}  // namespace mobrelva_host
