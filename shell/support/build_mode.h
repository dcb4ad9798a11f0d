#pragma once

namespace kt::shell {

// Whether this executable is a development build, which loads its pages
// from the development location.  Each executable links one of the two
// definitions (build_mode_release.cpp, build_mode_development.cpp).
bool is_development_build() noexcept;

}  // namespace kt::shell
