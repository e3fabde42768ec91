#!/bin/sh
# Builds every preset and runs every test: native, native-asan and the
# Windows programs' tests under Wine. Fails when any test fails or when the
# Windows tests did not run.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=$(nproc)
for preset in native native-asan windows; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done
ctest --preset native -j "$jobs"
ctest --preset native-asan -j "$jobs"
# Keep one wineserver and Wine's services alive for the whole Windows run
# instead of starting them for every test. They are started with their output
# detached, so that no test's output pipe stays open behind them.
export WINEPREFIX="$PWD/build/windows/wineprefix"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineserver -p 60 >/dev/null 2>&1 </dev/null || true
build/windows/wine-run.sh cmd /c exit >/dev/null 2>&1 </dev/null || true
log=build/windows/ctest.log
ctest --preset windows -j 4 --timeout 300 | tee "$log"
grep -Eq "tests passed, 0 tests failed out of [1-9]" "$log" || { echo "The Windows tests did not all run." >&2; exit 1; }
if [ -x tools/fuzz/run-all.sh ] && [ -z "${VISTARIUM_SKIP_FUZZ:-}" ]; then
    tools/fuzz/run-all.sh 60
fi
echo "All tests passed."
