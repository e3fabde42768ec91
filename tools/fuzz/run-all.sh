#!/bin/sh
# Builds every tools/fuzz/*_fuzz.cpp with clang's libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer against the portable engine sources, and runs
# each for SECONDS (default 60), seeded with the real camera files when the
# corpus folder exists. Fails when a fuzzer finds a crash.
#
#   tools/fuzz/run-all.sh [SECONDS]
set -eu
cd "$(dirname "$0")/../.."
seconds=${1:-60}
out=build/fuzz
mkdir -p "$out"
sources=$(ls common/*.cpp app/*.cpp jpeg/*.cpp imaging/*.cpp files/*.cpp uninstall/*.cpp 2>/dev/null | grep -v '_win\.cpp$')
corpus=${VISTARIUM_CORPUS:-../shared/corpus}
[ -d "$corpus" ] || corpus=/work/shared/corpus
[ -d "$corpus" ] && corpus=$(cd "$corpus" && pwd)
for target in tools/fuzz/*_fuzz.cpp; do
    name=$(basename "$target" .cpp)
    echo "== $name"
    # shellcheck disable=SC2086
    clang++ -std=c++20 -g -O1 -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        -o "$out/$name" "$target" $sources
    mkdir -p "$out/$name-corpus"
    seeds=""
    [ -d "$corpus" ] && seeds="$corpus"
    # shellcheck disable=SC2086
    (cd "$out" && ./"$name" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$name-corpus" $seeds)
done
