/*
 * The development definition: is_development_build always answers true.
 */
#include "shell/support/build_mode.h"

bool kt::shell::is_development_build() noexcept {
    return true;
}
