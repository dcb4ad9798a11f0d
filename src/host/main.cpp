/*
 * Hands control to process_main and returns its exit status.
 */
#include "src/host/process_entry.h"

int main(int argc, char** argv) {
    return kt::host::process_main(argc, argv);
}
