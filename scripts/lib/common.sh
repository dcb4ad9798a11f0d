# Shared by scripts/run, scripts/test and scripts/bench: package installation
# and the CMake build.  Sourced, not run.

set -euo pipefail

KESTRIN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# What building the program needs (glib-networking: the GIO modules that
# read the system's proxy settings, GNOME's and, through libproxy, the
# environment's).
KESTRIN_BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config ca-certificates
    libgtk-3-dev libwebkit2gtk-4.1-dev
    nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libre2-dev
    libglib2.0-dev glib-networking
)
# What running it without a display needs.
KESTRIN_DISPLAY_PACKAGES=(xvfb xauth)
# What the tests need on top.
KESTRIN_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev python3 openssl xdotool x11-utils nodejs
                       xclip)

kestrin_log() { printf '==> %s\n' "$*" >&2; }

# Installs whichever of the given Debian packages are missing; a second run
# finds them all and returns at once.
kestrin_ensure_packages() {
    local missing=() pkg status
    for pkg in "$@"; do
        status="$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)"
        [[ "$status" == "installed" ]] || missing+=("$pkg")
    done
    ((${#missing[@]} == 0)) && return 0
    kestrin_log "installing: ${missing[*]}"
    local sudo=()
    ((EUID == 0)) || sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# kestrin_configure <build dir> [cmake -D options...]
# Configures a build folder once; later runs reuse it.
kestrin_configure() {
    local dir="$1"
    shift
    if [[ ! -f "$dir/build.ninja" ]]; then
        kestrin_log "configuring $dir"
        cmake -S "$KESTRIN_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >&2
    fi
}

# kestrin_compile <build dir> [targets...]
# Builds incrementally (all targets when none is named).
kestrin_compile() {
    local dir="$1"
    shift
    local targets=()
    for target in "$@"; do targets+=(--target "$target"); done
    kestrin_log "building $dir${*:+ ($*)}"
    cmake --build "$dir" -j "$(nproc)" "${targets[@]}" >&2
}

# kestrin_build <build dir> [cmake -D options...]
kestrin_build() {
    kestrin_configure "$@"
    kestrin_compile "$1"
}

# Runs a command under a virtual X display when none is present.
kestrin_with_display() {
    if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
        "$@"
    else
        kestrin_log "no display found: running under a virtual X display (xvfb-run)"
        xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
    fi
}
