# shellcheck shell=bash
# The libFuzzer targets of tests/fuzz: building them into build/fuzz and
# running them.  Sourced (by scripts/test and scripts/fuzz), not run.
#
#   kestrin_fuzz <seconds per target>
#       builds, then runs every target for that long over a scratch copy of
#       its seed corpus; prints one line per target and fails if any target
#       found a crash, a sanitizer report, a failed property or a hang.

[[ -n "${KESTRIN_ROOT:-}" ]] || source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# What building and running the fuzz targets needs (llvm-16 for the
# symboliser that makes the sanitizers' stack traces readable).
KESTRIN_FUZZ_PACKAGES=(
    clang-16 libfuzzer-16-dev libclang-rt-16-dev llvm-16
    cmake ninja-build pkg-config nlohmann-json3-dev libcurl4-openssl-dev
)
KESTRIN_FUZZ_TARGETS=(page_message window_configuration semantic_version glob url_pattern)
KESTRIN_FUZZ_DIR="$KESTRIN_ROOT/build/fuzz"

# Configures once, then builds incrementally.
kestrin_fuzz_build() {
    if ! command -v clang++-16 >/dev/null; then
        kestrin_log "clang++-16 is missing: install KESTRIN_FUZZ_PACKAGES (scripts/fuzz does)"
        return 1
    fi
    if [[ ! -f "$KESTRIN_FUZZ_DIR/build.ninja" ]]; then
        kestrin_log "configuring $KESTRIN_FUZZ_DIR"
        cmake -S "$KESTRIN_ROOT/tests/fuzz" -B "$KESTRIN_FUZZ_DIR" -G Ninja \
            -DCMAKE_CXX_COMPILER=clang++-16 >&2
    fi
    kestrin_log "building $KESTRIN_FUZZ_DIR"
    cmake --build "$KESTRIN_FUZZ_DIR" -j "$KESTRIN_JOBS" >&2
}

# The last number that follows <label> in <log>, if any.
kestrin_fuzz_last_number() {
    grep -o "$1 *[0-9]*" "$2" | tail -n 1 | grep -o '[0-9]*$' || true
}

# kestrin_fuzz_target <target> <seconds> <corpus dir> [read-only corpus dir]
# Replays the target's saved regressions, then fuzzes: new inputs go to the
# corpus dir.  Writes build/fuzz/logs/<target>.{log,line}; the line is the
# one-line outcome.  Returns non-zero on a finding.
kestrin_fuzz_target() {
    local target="$1" seconds="$2" corpus="$3" seeds="${4:-}"
    local binary="$KESTRIN_FUZZ_DIR/fuzz_$target"
    local source_dir="$KESTRIN_ROOT/tests/fuzz/$target"
    local log="$KESTRIN_FUZZ_DIR/logs/$target.log" line="$KESTRIN_FUZZ_DIR/logs/$target.line"
    local artifacts="$KESTRIN_FUZZ_DIR/artifacts/$target/"
    mkdir -p "$corpus" "$artifacts"
    : >"$log"

    local regressions=()
    if [[ -d "$source_dir/regressions" ]]; then
        mapfile -t regressions < <(find "$source_dir/regressions" -type f | sort)
    fi
    if ((${#regressions[@]} > 0)) && ! "$binary" "${regressions[@]}" >>"$log" 2>&1; then
        echo "fuzz $target: FAILED on a saved regression input (see ${log#"$KESTRIN_ROOT"/})" >"$line"
        return 1
    fi

    local options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
                   -artifact_prefix="$artifacts")
    if [[ -f "$source_dir/$target.dict" ]]; then
        options+=(-dict="$source_dir/$target.dict")
    fi
    local status=0
    "$binary" "${options[@]}" "$corpus" ${seeds:+"$seeds"} >>"$log" 2>&1 || status=$?

    local runs rate coverage inputs
    runs="$(kestrin_fuzz_last_number 'stat::number_of_executed_units:' "$log")"
    rate="$(kestrin_fuzz_last_number 'stat::average_exec_per_sec:' "$log")"
    coverage="$(kestrin_fuzz_last_number 'cov:' "$log")"
    inputs="$(kestrin_fuzz_last_number 'corp:' "$log")"
    if ((status == 0)); then
        echo "fuzz $target: ok, ${seconds} s, ${runs:-?} runs, ${rate:-?} exec/s," \
            "coverage ${coverage:-?}, ${inputs:-?} corpus inputs" >"$line"
        return 0
    fi
    local why input
    why="$(grep -m 1 -E 'property failed:|Assertion .* failed|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' \
        "$log" || true)"
    input="$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)"
    input="${input#"$KESTRIN_ROOT"/}"
    echo "fuzz $target: FAILED (${why:-exit status $status}); input ${input:-none saved}," \
        "log ${log#"$KESTRIN_ROOT"/}" >"$line"
    return 1
}

# kestrin_fuzz_targets <scratch|keep> <seconds> <target...>
# Runs the targets side by side and prints their lines in order.  scratch:
# over a fresh copy of each seed corpus; keep: adding to build/fuzz/corpus/
# <target>, with the seed corpus read alongside.
kestrin_fuzz_targets() {
    local mode="$1" seconds="$2"
    shift 2
    local targets=("$@")
    export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-16/bin/llvm-symbolizer}"
    export UBSAN_SYMBOLIZER_PATH="$ASAN_SYMBOLIZER_PATH"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
    mkdir -p "$KESTRIN_FUZZ_DIR/logs"
    local target pids=() failed=0
    for target in "${targets[@]}"; do
        local seeds="$KESTRIN_ROOT/tests/fuzz/$target/corpus"
        if [[ "$mode" == keep ]]; then
            kestrin_fuzz_target "$target" "$seconds" "$KESTRIN_FUZZ_DIR/corpus/$target" "$seeds" &
        else
            local scratch="$KESTRIN_FUZZ_DIR/scratch/$target"
            rm -rf "$scratch"
            mkdir -p "$scratch"
            cp -r "$seeds/." "$scratch/"
            kestrin_fuzz_target "$target" "$seconds" "$scratch" &
        fi
        pids+=($!)
    done
    local i
    for i in "${!pids[@]}"; do
        wait "${pids[$i]}" || failed=$((failed + 1))
        cat "$KESTRIN_FUZZ_DIR/logs/${targets[$i]}.line" 2>/dev/null ||
            echo "fuzz ${targets[$i]}: FAILED (no outcome; see build/fuzz/logs/${targets[$i]}.log)"
    done
    if ((failed > 0)); then
        echo "fuzz: $failed of ${#targets[@]} targets failed"
        return 1
    fi
}

kestrin_fuzz() {
    local seconds="${1:?usage: kestrin_fuzz <seconds per target>}"
    kestrin_fuzz_build
    kestrin_fuzz_targets scratch "$seconds" "${KESTRIN_FUZZ_TARGETS[@]}"
}
