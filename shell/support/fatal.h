#pragma once

// Fatal errors: the one way the program stops on a failure that it cannot
// turn into a value (start-up failures, a broken built-in constant).
//
// `raise_fatal` writes the report (thread name, place, message) to standard
// error at once and then unwinds with `FatalError`; the outermost frame of
// the thread (process entry, or the context-creation thread's body) turns it
// into the exit status 101 or the thread's abnormal end.

#include <exception>
#include <expected>
#include <source_location>
#include <string>
#include <string_view>

namespace kt::shell {

// Exit status of a process that ends with a fatal error.
inline constexpr int kFatalExitCode = 101;

// Fixed text for a fatal error raised because a value that had to be a
// success was an error; the error's description follows after ": ".
inline constexpr std::string_view kUnexpectedErrorText = "unexpected error value";

class FatalError : public std::exception {
public:
    explicit FatalError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

// Writes the fatal-error report for this thread and throws FatalError.
[[noreturn]] void raise_fatal(std::string message,
                              std::source_location where = std::source_location::current());

// The same with the message "<what>: <detail>".
[[noreturn]] void raise_fatal(std::string_view what, std::string_view detail,
                              std::source_location where = std::source_location::current());

// The report that raise_fatal writes, without the trailing line feed.
std::string fatal_report(std::string_view thread_name, std::string_view message,
                         const std::source_location& where);

// Names the calling thread.  Linux keeps at most 15 bytes of a thread's
// name; the whole name is kept for the fatal-error report.  With
// `system_name` false the name is only kept for the report (naming the
// main thread on Linux would rename the whole process).
void set_current_thread_name(std::string name, bool system_name = true);
const std::string& current_thread_name();

}  // namespace kt::shell

namespace kt::shell {

// The value of a result that must be a success: an error raises the fatal
// error "unexpected error value: <description>".  For the program's own
// constants, which always parse.
template <class T>
T expect_value(std::expected<T, std::string> result,
               std::source_location where = std::source_location::current()) {
    if (!result) raise_fatal(kUnexpectedErrorText, result.error(), where);
    return std::move(*result);
}

}  // namespace kt::shell
