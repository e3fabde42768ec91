#!/bin/sh
# Builds the fuzz preset and runs every libFuzzer target of tests/fuzz for
# SECONDS each, all targets at the same time, with its dictionary and its
# corpus in a fresh build/fuzz/corpus/<target> (seeded with the real camera files,
# the generated pictures and the committed damaged files). Fails when any
# target reports a crash, a sanitizer finding, a leak, a hang of more than a
# second or more than 1 GB of memory; the input is left in
# build/fuzz/findings/<target>/. Afterwards tools/fuzz/replay.sh runs every
# camera file and corpus file once through the targets (skipped with
# VISTARIUM_FUZZ_NO_REPLAY set).
#
#   tools/fuzz/run-all.sh [SECONDS] [WORKERS]
#   tools/fuzz/run-all.sh --fixed
#
# A run of SECONDS explores: each run draws a new random seed and goes as far
# as the machine's speed takes it, so two runs of one tree can differ widely.
# With --fixed (the test run's form) every target starts from seed 1 and
# executes a set number of inputs, about a minute's worth on one core when
# all targets run side by side, however loaded the machine is. Runs of one
# tree then take nearly the same path (what the targets' own timing and the
# files' times feed back into coverage still moves it a little), so that a
# finding in a test run points at the change more than at the draw.
# Exploring is left to the long runs, whose findings become regressions.
#
# WORKERS (default 1) is the number of processes per target (-fork); a long
# run gives each target several cores, e.g. run-all.sh 900 2 for 30
# CPU-minutes per target. With VISTARIUM_FUZZ_KEEP_GOING set, a forked run
# goes on after a finding and collects them all (the script still fails).
set -eu
cd "$(dirname "$0")/../.."
fixed=false
if [ "${1:-}" = --fixed ]; then
    fixed=true
    shift
fi
seconds=${1:-60}
workers=${2:-1}
# Inputs of a --fixed run per target: about 0.9 of what each executed in
# 60 s with every target running at once.
fixed_runs() {
    case $1 in
        date_taken) echo 140000 ;;
        exif_transfer) echo 12000 ;;
        export) echo 110000 ;;
        huffman) echo 110000 ;;
        info) echo 75000 ;;
        install_log) echo 110000 ;;
        marker) echo 400000 ;;
        photo_edit) echo 60000 ;;
        photo) echo 24000 ;;
        preview) echo 13000 ;;
        rating) echo 430000 ;;
        readers) echo 90000 ;;
        replace) echo 45000 ;;
        thumbnail) echo 15000 ;;
        transform) echo 8000 ;;
        *) echo 20000 ;;
    esac
}
root=$PWD
out=$root/build/fuzz
# The targets' scratch files, including those of workers a limit ends, stay in
# the build folder.
mkdir -p "$out/tmp"
export TMPDIR="$out/tmp"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

# Seeds: the real camera files (when the folder is there), the generated
# pictures and the committed hand-made files.
corpus_dir=${VISTARIUM_CORPUS:-$root/../shared/corpus}
generated=$out/seeds
if command -v cjpeg >/dev/null 2>&1 && [ ! -f "$generated/.done" ]; then
    rm -rf "$generated"
    # With a gain-map photo and an uncompressed thumbnail made from the first picture.
    python3 tools/fuzz/make_seeds.py "$generated" &&
        first=$(find "$generated" -maxdepth 1 -name '*.jpg' | sort | head -n 1) &&
        python3 tools/make_transform_samples.py ultrahdr "$first" "$generated/ultrahdr.jpg" \
            --padding 40 --gainmap-exif 6 --video 64 &&
        python3 tools/make_transform_samples.py thumbnail "$first" "$generated/rgb-thumbnail.jpg" \
            --kind rgb --orientation 6 &&
        touch "$generated/.done"
fi

seed_jpeg() {
    if [ -d "$corpus_dir" ]; then
        find "$corpus_dir" -type f \( -iname '*.jpg' -o -iname '*.jpeg' \) -exec cp -n {} "$1/" \;
    fi
    [ -d "$generated" ] && find "$generated" -maxdepth 1 -name '*.jpg' -exec cp -n {} "$1/" \;
    cp -n tests/fuzz/seeds/jpeg/* "$1/"
}

# Every run starts from the committed and generated seeds in a fresh corpus
# folder, so that one run's findings do not carry into the next.
rm -rf "$out/corpus" "$out/findings"
mkdir -p "$out/findings" "$out/logs"
timer=""
[ -x /usr/bin/time ] && timer="/usr/bin/time -f cpu_seconds:%U:%S"
pids=""
for source in tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    target=${name%_fuzz}
    corpus=$out/corpus/$name
    findings=$out/findings/$name
    mkdir -p "$corpus" "$findings"
    case $target in
        install_log) cp -n tests/fuzz/seeds/install_log/* "$corpus/"; dict=tests/fuzz/install_log.dict; max_len=8192 ;;
        export) cp -n tests/fuzz/seeds/export/* "$corpus/"; dict=tests/fuzz/export.dict; max_len=8192 ;;
        replace)
            seed_jpeg "$corpus"
            [ -d "$generated/replace" ] && cp -n "$generated"/replace/* "$corpus/"
            dict=tests/fuzz/jpeg.dict; max_len=65536 ;;
        *) seed_jpeg "$corpus"; dict=tests/fuzz/jpeg.dict; max_len=65536 ;;
    esac
    [ -d "tests/fuzz/regressions/$name" ] && cp -n "tests/fuzz/regressions/$name"/* "$corpus/"
    fork=""
    if [ "$workers" -gt 1 ]; then
        fork="-fork=$workers"
        [ -n "${VISTARIUM_FUZZ_KEEP_GOING:-}" ] && fork="$fork -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1"
    fi
    limit="-max_total_time=$seconds"
    if $fixed; then
        # The time limit only guards against a run that never ends.
        limit="-seed=1 -runs=$(fixed_runs "$target") -max_total_time=900"
        fork=""
        echo "== $name: $(fixed_runs "$target") inputs from seed 1"
    else
        echo "== $name: ${seconds}s, $workers worker(s)"
    fi
    # The CPU time of the target and its workers goes to the log's last line.
    # shellcheck disable=SC2086
    (cd "$findings" && exec $timer "$out/$name" $fork $limit \
        -timeout=1 -rss_limit_mb=1024 -max_len="$max_len" -dict="$root/$dict" -artifact_prefix="$findings/" \
        -print_final_stats=1 "$corpus" >"$out/logs/$name.log" 2>&1) &
    pids="$pids $!:$name"
done

failed=0
for entry in $pids; do
    pid=${entry%%:*}
    name=${entry#*:}
    if wait "$pid"; then status=0; else status=$?; fi
    log=$out/logs/$name.log
    # Executions: the final statistics of a single process, or the running
    # total of the last status line of a forked run.
    runs=$(grep -E 'stat::number_of_executed_units' "$log" | awk '{s += $2} END {print s + 0}')
    if [ "$workers" -gt 1 ]; then
        runs=$(grep -Eo '^#[0-9]+' "$log" | tail -1 | tr -d '#')
    fi
    cov=$(grep -Eo 'cov: [0-9]+' "$log" | tail -1 | awk '{print $2}')
    ft=$(grep -Eo 'ft: [0-9]+' "$log" | tail -1 | awk '{print $2}')
    corp=$(grep -Eo 'corp: [0-9]+' "$log" | tail -1 | awk '{print $2}')
    cpu=$(grep -E '^cpu_seconds:' "$log" | tail -1 | awk -F: '{printf "%d", $2 + $3}')
    echo "$name: exit $status, executions ${runs:-?}, coverage ${cov:-?} edges ${ft:-?} features, corpus ${corp:-?}, cpu ${cpu:-?}s"
    if [ "$status" -ne 0 ] || ls "$out/findings/$name" | grep -Eq '^(crash|leak|timeout|oom|slow-unit)-'; then
        echo "$name reported a finding; see $log and $out/findings/$name" >&2
        tail -n 40 "$log" >&2
        failed=1
    fi
done
# Then every corpus file once through the targets, whole.
if [ -z "${VISTARIUM_FUZZ_NO_REPLAY:-}" ]; then
    tools/fuzz/replay.sh "$out" || failed=1
fi
exit $failed
