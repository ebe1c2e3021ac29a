// Output that is written in full or not at all, and write errors that are
// noticed.
//
// A regular output file (or a name that does not exist yet) is written to a
// temporary file in the same folder and renamed to its name once complete,
// so that a command that fails, is interrupted or is killed never leaves a
// partial file under the name, and the file that was there before stays as
// it was until the new one replaces it whole.  What the name stood for is
// kept:
//   - a symbolic link is followed, and the file it leads to is replaced (a
//     link to a name that does not exist creates it), the link stays;
//   - the new file takes the old one's permission bits, and its owner and
//     group where the process may give them, once written (the kernel
//     clears the set-id bits of a file that an unprivileged process
//     writes);
//   - a file with more than one hard link is refused: a new file under one
//     name would part it from the others;
//   - a descriptor this process has open (/dev/stdout, /dev/fd/N,
//     /proc/self/fd/N, or a link to one) is written through, at the offset
//     it shares with the shell: `{ echo A; CMD --out /dev/stdout; echo B; }
//     > f` keeps A, and `>> f` appends; /dev/stdout is the standard output;
//   - anything else that is not a directory (a device such as /dev/null or
//     /dev/full, a pipe) is written straight into, as a device cannot be
//     replaced and a pipe's reader waits for the text; a pipe without a
//     reader is waited for, with a line on standard error after a second
//     ("waiting for a reader of NAME").
// SIGINT, SIGTERM and SIGHUP remove the temporary file before they end the
// program; one that the program was started with ignored (nohup, a shell's
// background job) stays ignored, and the output is completed.  SIGKILL
// cannot be caught: it leaves the temporary file, named
// "NAME.incomplete-XXXXXX" so that a user can tell what it is (NAME cut
// short where the whole would pass NAME_MAX), and never a partial one
// under the final name.  The next output to the same name removes such
// leftovers: each writer holds a lock on its temporary file from its
// creation until it has its name, so a leftover is one that nobody holds
// (a file taken in the instant before its lock is given up for a new one).
// The name "-" stands for the standard output, which is written directly.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace mobrelva_cli {

// What went wrong with an output: errno of the failed write, and its name.
struct WriteFailure {
    int error = 0;  // 0: none
    std::string name;
    std::string reason;  // instead of errno's text, when set
    explicit operator bool() const { return error != 0; }
};

// A one-line message for the failure ("cannot write results.csv: No space
// left on device", the name shown as shown_name does); empty for a closed pipe (EPIPE), which ends the
// command quietly, as a reader such as `head` expects.
std::string write_failure_message(const WriteFailure& failure);

// Writes `text` to `file`; a write that fails keeps its errno for
// check_written (by the time the stream is checked, errno may tell of
// something else).
void put(std::FILE* file, std::string_view text);

// Flushes `file` on the way, keeping a failure's errno as put does; false
// when anything written to it so far is lost.
bool flush_kept(std::FILE* file);

// Flushes `file` and reports whether anything written to it was lost.
WriteFailure check_written(std::FILE* file, const std::string& name);

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file the program opens later takes its number: an input opened
// as descriptor 1 would be written over by the output to /dev/stdout.  Call
// first thing in main.
void open_standard_descriptors();

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the temporary file for `path` (or the device or pipe itself,
    // or the standard output for "-"); false with `failure` set when it
    // cannot be created or `path` is a directory or a hard-linked file.
    bool open(const std::string& path, WriteFailure& failure);
    std::FILE* file() const { return file_; }
    bool is_standard_output() const { return file_ == stdout; }

    // Flushes, closes and renames the temporary file to the final name (or
    // flushes and closes the device, or flushes the standard output).  Any failure of the writes so far or of
    // the rename is reported, and the temporary file is removed.
    WriteFailure commit();

private:
    // A descriptor this process has open (/dev/stdout, /dev/fd/N), written
    // through a copy of it, so at the offset its other users share: after
    // what a shell's group of commands wrote before, at the end for >>;
    // descriptor 1 through stdout itself.
    bool open_descriptor(int fd, WriteFailure& failure);
    // A pipe, opened once it has a reader; one that has none after a second
    // is said on standard error to be waited for.
    bool open_pipe(WriteFailure& failure);
    // A device, a socket or a file another process has open, written
    // into as it is (appended to for an open file).
    bool open_in_place(bool append, WriteFailure& failure);
    // A temporary file beside `final`, renamed to it by commit(); with the
    // mode (and owner) of the file it replaces, `existing` (null: none).
    bool open_beside(const std::string& final, const struct stat* existing, WriteFailure& failure);
    // A stream on `fd`, which it then owns (-1: the failure of what gave
    // it, errno); false with `failure` set when there is none.
    bool stream_on(int fd, WriteFailure& failure);
    // Gives the temporary file the mode (and owner) it is to have, once
    // written.
    void give_mode() const;
    void discard();

    std::FILE* file_ = nullptr;
    int hold_ = -1;              // the temporary file's locked descriptor; -1: none
    bool replaces_ = false;      // an old file is replaced: it keeps replaced_'s mode and owner
    struct stat replaced_ {};
    std::string path_, final_, temporary_;  // as given; after the links; empty: written directly
};

}  // namespace mobrelva_cli
