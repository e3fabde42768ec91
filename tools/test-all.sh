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
# Keep one wineserver alive for the whole Windows run instead of one per test.
WINEPREFIX="$PWD/build/windows/wineprefix" wineserver -p 60 || true
log=build/windows/ctest.log
ctest --preset windows -j 4 --timeout 300 | tee "$log"
grep -Eq "tests passed, 0 tests failed out of [1-9]" "$log" || { echo "The Windows tests did not all run." >&2; exit 1; }
if [ -x tools/fuzz/run-all.sh ] && [ -z "${VISTARIUM_SKIP_FUZZ:-}" ]; then
    tools/fuzz/run-all.sh 60
fi
echo "All tests passed."
