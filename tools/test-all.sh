#!/bin/sh
# Builds every preset and runs every test: native, native-asan and the
# Windows programs' tests under Wine. Fails when any test fails or when the
# Windows tests did not run. Under CI (CI=true) the real camera files of
# ../shared/corpus (or $VISTARIUM_CORPUS) are required.
set -e
# An empty environment (as a service manager starts a program) has no PATH
# and no HOME; cmake finds its own files through PATH, Wine its prefix owner
# through HOME.
: "${PATH:=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin}"
: "${HOME:=$(getent passwd "$(id -u)" | cut -d: -f6)}"
export PATH HOME
cd "$(dirname "$0")/.."
# Wine maps Unicode file names to Linux names through the locale's character
# set: without a UTF-8 locale (an empty environment has none) a name such as
# "čebela.jpg" cannot be made.
case "$(locale charmap 2>/dev/null)" in
    UTF-8) ;;
    *) export LC_ALL=C.UTF-8 ;;
esac
if [ "${CI:-}" = true ]; then
    corpus=${VISTARIUM_CORPUS:-../shared/corpus}
    if ! find "$corpus" -type f -iname '*.jp*g' 2>/dev/null | grep -q .; then
        echo "CI=true but the camera corpus ($corpus) is missing or empty." >&2
        exit 1
    fi
fi
# Each stage's end and the seconds since the start, for the CI figures.
started=$(date +%s)
stage() { echo "== $1 done at $(( $(date +%s) - started )) s"; }
tools/install-deps.sh
stage "dependencies"
tools/check-layers.py
tools/check-texts.py
tools/check-format.sh
jobs=$(nproc)
# The presets build side by side (each one's linking and last files leave
# cores idle), each into a log of its own that is shown when it fails; the
# fuzz preset too when the fuzz stage is to run. They share one make job
# server of as many jobs as the machine has cores, so that together they use
# the cores once instead of once each.
presets="native native-asan windows"
[ -x tools/fuzz/run-all.sh ] && [ -z "${VISTARIUM_SKIP_FUZZ:-}" ] && presets="$presets fuzz"
mkdir -p build
for preset in $presets; do
    cmake --preset "$preset" >/dev/null
done
{
    echo ".PHONY: all $presets"
    echo "all: $presets"
    for preset in $presets; do
        # "+": the build is handed the job server.
        printf '%s:\n\t+@cmake --build --preset %s >build/%s.build.log 2>&1 && echo "== build %s done at $$(( $$(date +%%s) - %s )) s" || { cat build/%s.build.log >&2; echo "The %s build failed." >&2; exit 1; }\n' \
            "$preset" "$preset" "$preset" "$preset" "$started" "$preset" "$preset"
    done
} >build/presets.mk
# The builds' own -j would start a job server of their own: none is given.
unset CMAKE_BUILD_PARALLEL_LEVEL MAKEFLAGS MFLAGS
make --no-print-directory -k -j "$jobs" -f build/presets.mk
tools/check-tests.py $presets
# The tests run side by side, one per slot of build/windows/wine-slots.json,
# each slot with a Wine prefix of its own that wine-run.sh makes on first use
# from build/windows/wineprefix. The slot prefixes of this run carry its name
# (build/windows/wineprefix-run-PID-N): at the end this run ends their Wine
# servers and removes them, and leaves alone every other prefix, another
# run's among them.
export WINEPREFIX="$PWD/build/windows/wineprefix"
export VISTARIUM_WINE_RUN="run-$$"
native_pid=""
stop_wine() {
    [ -n "$native_pid" ] && kill "$native_pid" 2>/dev/null || true
    for prefix in "$WINEPREFIX-$VISTARIUM_WINE_RUN"-*; do
        [ -d "$prefix" ] || continue
        WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
        rm -rf "$prefix"
    done
    rm -rf "$PWD"/build/windows/slot-"$VISTARIUM_WINE_RUN"-* "$PWD"/build/windows/test-runs/*/slot-"$VISTARIUM_WINE_RUN"-*
}
trap stop_wine EXIT
# What runs that were killed before their end left behind goes now (their
# process is gone, so their servers are too).
for prefix in "$WINEPREFIX"-run-*-*; do
    [ -d "$prefix" ] || continue
    run=${prefix#"$WINEPREFIX"-run-}
    kill -0 "${run%%-*}" 2>/dev/null && continue
    rm -rf "$prefix"
done
# The test discovery runs in the shared prefix: its server is started with
# its output detached (no test's output pipe stays open behind it) and ends
# by itself a minute after its last program.
wineserver -p 60 >/dev/null 2>&1 </dev/null || true
build/windows/wine-run.sh cmd /c exit >/dev/null 2>&1 </dev/null || true
slots=$(grep -o '"id"' build/windows/wine-slots.json | wc -l)
# The native tests run beside the Windows tests, on the cores that the Wine
# slots leave, into a log of their own that is shown when they fail.
native_log=build/native-tests.log
native_jobs=$((jobs > slots ? jobs - slots : 1))
(ctest --preset native -j "$native_jobs" && ctest --preset native-asan -j "$native_jobs") >"$native_log" 2>&1 &
native_pid=$!
log=build/windows/ctest.log
# ctest's own exit status fails the run; the log is for the check below.
windows_passed=true
ctest --preset windows -j "$slots" --output-log "$log" || windows_passed=false
stage "Windows tests"
native_passed=true
wait "$native_pid" || native_passed=false
native_pid=""
if $native_passed; then
    grep -E "tests passed|Total Test time" "$native_log"
else
    cat "$native_log" >&2
    echo "The native tests failed." >&2
fi
stage "native tests"
if ! $native_passed || ! $windows_passed; then exit 1; fi
grep -Eq "tests passed, 0 tests failed out of [1-9]" "$log" || { echo "The Windows tests did not all run." >&2; exit 1; }
if [ -x tools/fuzz/run-all.sh ] && [ -z "${VISTARIUM_SKIP_FUZZ:-}" ]; then
    tools/fuzz/run-all.sh --fixed
    stage "fuzz"
fi
echo "All tests passed."
