#!/bin/sh
# Runs every file of the camera corpus and of the fuzz corpora once through
# the info, transform and replace targets (and the preview and marker ones),
# whole, with the fuzz build's sanitizers, and then reports each target's
# coverage over its own corpus. Fails on any finding.
#
#   tools/fuzz/replay.sh [BUILD]     (default build/fuzz, built by run-all.sh)
set -eu
cd "$(dirname "$0")/../.."
out=${1:-build/fuzz}
corpus_dir=${VISTARIUM_CORPUS:-$PWD/../shared/corpus}
list=$(mktemp)
trap 'rm -f "$list"' EXIT
{
    [ -d "$corpus_dir" ] && find "$corpus_dir" -type f \( -iname '*.jpg' -o -iname '*.jpeg' \)
    for target in info marker transform replace preview exif_transfer readers thumbnail; do
        [ -d "$out/corpus/${target}_fuzz" ] && find "$out/corpus/${target}_fuzz" -type f
    done
    find tests/fuzz/seeds/jpeg tests/fuzz/regressions -type f
} | sort -u | xargs -d '\n' md5sum | sort -k1,1 -u | cut -c35- | sort >"$list"
# Each content once: the camera files stand in every target's corpus too.
echo "$(wc -l <"$list") files"
# Coverage of each target over its corpus, measured alike for every target,
# beside the replay; reported at the end.
for binary in "$out"/*_fuzz; do
    name=$(basename "$binary")
    rm -f "$out/coverage-$name.log"
    [ -d "$out/corpus/$name" ] || continue
    "$binary" -runs=0 -rss_limit_mb=2048 -timeout=90 -artifact_prefix="$out/coverage-$name-" "$out/corpus/$name" >"$out/coverage-$name.log" 2>&1 &
done
failed=0
pids=""
for target in info transform replace preview marker readers; do
    # Files given by name run once each, whole (no length limit); the
    # targets run side by side.
    # Whole camera files through the sanitizer build: the ten transforms of a
    # camera photo take seconds there (the fuzz build codes the stripes on
    # the calling thread, since the comparison tracing's shared tables made
    # coder threads contend at every compare), and the transform target's
    # files are shared among a process per core.
    processes=1 files=200
    [ "$target" = transform ] && processes=$(nproc) files=8
    xargs -a "$list" -d '\n' -P "$processes" -n "$files" "$out/${target}_fuzz" -timeout=90 -rss_limit_mb=2048 -artifact_prefix="$out/replay-$target-" \
        >"$out/replay-$target.log" 2>&1 &
    pids="$pids $!:$target"
done
for entry in $pids; do
    target=${entry#*:}
    if ! wait "${entry%%:*}"; then
        echo "$target: finding, see $out/replay-$target.log" >&2
        grep -E 'ERROR|invariant|SUMMARY|Running:' "$out/replay-$target.log" | tail -n 5 >&2
        failed=1
    else
        echo "$target: $(grep -o 'Executed ' "$out/replay-$target.log" | wc -l) runs, clean"
    fi
done
# Every coverage measurement has ended.
wait
for binary in "$out"/*_fuzz; do
    name=$(basename "$binary")
    [ -f "$out/coverage-$name.log" ] || continue
    line=$(grep -E 'INITED|DONE' "$out/coverage-$name.log" | tail -1)
    echo "$name: corpus $(find "$out/corpus/$name" -type f | wc -l) files, $(echo "$line" | grep -Eo 'cov: [0-9]+ ft: [0-9]+')"
    rm -f "$out/coverage-$name.log"
done
exit $failed
