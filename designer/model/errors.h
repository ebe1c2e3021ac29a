// The errors of the engine: one type for each way a call can end without
// its value, so that callers (the commands, Python) tell them apart by type
// and never by a message's words.
//
//   ArgumentError   an argument the function does not accept (the caller's
//                   mistake: the command line's exit 2, Python's ValueError)
//   NoSolution      a search that found nothing: no h, k or Phase I size
//                   gives what was asked (exit 1, "no scheme")
//   Unresolved      a value beyond what the method resolves: too fine a
//                   structure for the grids it may build, a process that
//                   does not settle, or a result beyond the double range
//                   (exit 3, null in JSON; Python's mobrelva.UnresolvedError)
//   Interrupted     the caller's interruption check asked to stop
//                   (interruption.h; Python's KeyboardInterrupt)
//   InternalError   a broken invariant of the engine itself: never a
//                   statement about the scheme (exit 3, "internal error")
//
// Each carries the name of the engine function that threw (function()), for
// a programmer's log, and the user's text without that name (what()).  An
// ArgumentError or NoSolution names the public function (design.h,
// run_length.h, ...) whose argument or search it is, which Python shows
// before the text.  The name is a string literal: errors hold the pointer,
// and copying an error never throws.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace mobrelva_designer {

class EngineError : public std::exception {
public:
    // `function` has static storage duration (a string literal).
    EngineError(const char* function, const std::string& message) : function_(function), message_(message) {}
    const char* what() const noexcept override { return message_.what(); }
    const char* function() const noexcept { return function_; }

private:
    const char* function_;
    // std::runtime_error holds its text in a reference-counted buffer,
    // whose copy does not throw.
    std::runtime_error message_;
};

class ArgumentError : public EngineError {
public:
    using EngineError::EngineError;
};

class NoSolution : public EngineError {
public:
    using EngineError::EngineError;
};

class Unresolved : public EngineError {
public:
    using EngineError::EngineError;
};

class Interrupted : public EngineError {
public:
    Interrupted() : EngineError("check_interruption", "interrupted") {}
};

class InternalError : public EngineError {
public:
    using EngineError::EngineError;
};

}  // namespace mobrelva_designer
