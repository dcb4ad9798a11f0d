# shellcheck shell=bash
# The Windows form of the build: every source of the shell's core and of the
# program (not the GTK back end) compiled into objects for 64-bit Windows
# with mingw-w64, against the build machine's headers of libcurl, RE2 and
# nlohmann/json.  Nothing is linked or run: a Windows build still needs a
# WebView2 back end beside shell/gtk.  Sourced, not run.

[[ -n "${KESTRIN_ROOT:-}" ]] || source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

KESTRIN_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix)

# kestrin_windows_compile <build dir>: fails on any compile error.
kestrin_windows_compile() {
    local dir="$1"
    # No optimisation and no debug information: only whether it compiles.
    kestrin_configure "$dir" -DCMAKE_BUILD_TYPE= \
        -DCMAKE_TOOLCHAIN_FILE="$KESTRIN_ROOT/cmake/mingw-w64-x86_64.cmake"
    kestrin_compile "$dir"
    local count
    count="$(find "$dir" -name '*.obj' ! -name 'cmake_pch*' | wc -l)"
    kestrin_log "compiled the core and the program for x86_64 Windows into $count objects (unity batches)"
}
