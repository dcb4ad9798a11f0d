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
KESTRIN_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev python3 openssl xdotool x11-utils libx11-dev
                       nodejs xclip openbox)

kestrin_log() { printf '==> %s\n' "$*" >&2; }

# How many compile jobs a build runs (and CTest how many tests at once).
KESTRIN_JOBS="${KESTRIN_JOBS:-$(nproc)}"

# ---- phase times ------------------------------------------------------------
#
# kestrin_timed <phase> <command...> runs the command and prints how long it
# took.  kestrin_time_phases, called once at the start, makes the script
# print every phase's time and the total when it ends, also when a phase
# fails.  Phases run in the background (kestrin_side_by_side) keep their
# times in the same list.

# Microseconds since the epoch.
kestrin_now() { local t="${EPOCHREALTIME/[.,]/}"; echo "$((10#$t))"; }

# kestrin_duration <microseconds>: "42.3 s" or "12 min 05 s".
kestrin_duration() {
    local tenths=$(($1 / 100000))
    if ((tenths < 600)); then
        printf '%d.%d s' $((tenths / 10)) $((tenths % 10))
    else
        local seconds=$((tenths / 10))
        printf '%d min %02d s' $((seconds / 60)) $((seconds % 60))
    fi
}

kestrin_timed() {
    local phase="$1"
    shift
    local start
    start="$(kestrin_now)"
    KESTRIN_PHASE="$phase"
    "$@"
    KESTRIN_PHASE=""
    local took
    took="$(kestrin_duration $(($(kestrin_now) - start)))"
    kestrin_log "$phase: $took"
    [[ -z "${KESTRIN_TIMES_FILE:-}" ]] || printf '%-48s %s\n' "$phase" "$took" >>"$KESTRIN_TIMES_FILE"
}

kestrin_time_phases() {
    KESTRIN_STARTED="$(kestrin_now)"
    KESTRIN_TIMES_FILE="$(mktemp)"
    export KESTRIN_TIMES_FILE
    trap kestrin_print_times EXIT
}

kestrin_print_times() {
    local status=$?
    [[ -n "${KESTRIN_PHASE:-}" ]] && printf '%-48s %s\n' "$KESTRIN_PHASE" "failed" >>"$KESTRIN_TIMES_FILE"
    kestrin_log "times"
    cat "$KESTRIN_TIMES_FILE" >&2
    printf '%-48s %s\n' "total" "$(kestrin_duration $(($(kestrin_now) - KESTRIN_STARTED)))" >&2
    rm -f "$KESTRIN_TIMES_FILE"
    return "$status"
}

# kestrin_side_by_side <function>...
# Runs the functions at once, each in the background with its output in
# build/logs/<function>.log and an equal share of KESTRIN_JOBS, and waits
# for all of them.  A failure shows the end of its log; fails if any failed.
kestrin_side_by_side() {
    local logs="$KESTRIN_ROOT/build/logs" functions=("$@") pids=() failed=0 i
    local share=$(((KESTRIN_JOBS + $# - 1) / $#))
    ((share > 0)) || share=1
    mkdir -p "$logs"
    kestrin_log "side by side, $share jobs each: ${functions[*]} (logs in build/logs/)"
    for i in "${!functions[@]}"; do
        KESTRIN_JOBS="$share" "${functions[$i]}" >"$logs/${functions[$i]}.log" 2>&1 &
        pids+=($!)
    done
    for i in "${!pids[@]}"; do
        if wait "${pids[$i]}"; then
            kestrin_log "${functions[$i]}: done"
        else
            failed=$((failed + 1))
            kestrin_log "${functions[$i]}: FAILED; the end of build/logs/${functions[$i]}.log:"
            [[ -z "${KESTRIN_TIMES_FILE:-}" ]] ||
                printf '%-48s %s\n' "${functions[$i]}" "failed" >>"$KESTRIN_TIMES_FILE"
            tail -n 40 "$logs/${functions[$i]}.log" >&2
        fi
    done
    ((failed == 0))
}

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
# Configures a build folder once; later runs reuse it.  The scripts' builds
# are unity builds: each target compiles its sources in batches of eight,
# which parses the shared headers and instantiates the shared templates
# once a batch instead of once a file, and takes about half the time.
kestrin_configure() {
    local dir="$1"
    shift
    if [[ ! -f "$dir/build.ninja" ]]; then
        kestrin_log "configuring $dir"
        cmake -S "$KESTRIN_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8 "$@" >&2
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
    cmake --build "$dir" -j "$KESTRIN_JOBS" "${targets[@]}" >&2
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
