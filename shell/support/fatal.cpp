/*
 * Writes fatal-error reports and keeps each thread's name for them in a thread-local string, which
 * set_current_thread_name fills and raise_fatal reads.
 */
#include "shell/support/fatal.h"

#include "shell/support/standard_error.h"
#include "shell/support/system_thread_name.h"

namespace kt::shell {
namespace {

thread_local std::string t_thread_name;

}  // namespace

std::string fatal_report(std::string_view thread_name, std::string_view message,
                         const std::source_location& where) {
    std::string report = "fatal error in thread '";
    // A thread that was never named reports as, for example, "fatal error in thread '<unnamed>' at
    // main.cpp:12:" followed by the message.
    report += thread_name.empty() ? std::string_view("<unnamed>") : thread_name;
    report += "' at ";
    report += where.file_name();
    report += ':';
    report += std::to_string(where.line());
    report += ":\n";
    report += message;
    return report;
}

void raise_fatal(std::string message, std::source_location where) {
    // A report that cannot be written has nowhere else to go.
    write_standard_error(fatal_report(current_thread_name(), message, where) + "\n");
    // The report is already on standard error before unwinding starts, so a frame that ends the
    // process on FatalError loses nothing.
    throw FatalError(std::move(message));
}

void raise_fatal(std::string_view what, std::string_view detail, std::source_location where) {
    std::string message;
    message.reserve(what.size() + 2 + detail.size());
    message.append(what).append(": ").append(detail);
    raise_fatal(std::move(message), where);
}

void set_current_thread_name(std::string name, bool system_name) {
    // The system may shorten the name; the full name is still kept below.
    if (system_name) set_system_thread_name(name);
    t_thread_name = std::move(name);
}

const std::string& current_thread_name() {
    return t_thread_name;
}

}  // namespace kt::shell
