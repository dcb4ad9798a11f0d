#pragma once

namespace kt::host {

// The process's entry: names the main thread "main", runs the program and
// turns a fatal error that leaves it into the exit status 101.  The
// program reads no command-line argument.
int process_main(int argc, char** argv);

struct StartupSeams;

// The same with start-up seams in place (for tests): the exit status.
int run_process(StartupSeams seams);

}  // namespace kt::host
