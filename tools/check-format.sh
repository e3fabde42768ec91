#!/bin/sh
# Checks that every C++ file of the tree (those git knows) is formatted as
# the committed .clang-format says, with clang-format 14: prints each place
# that deviates and exits 1 when there is one. Changes nothing; to format a
# file, run clang-format-14 -i FILE (or "git clang-format" over a change).
#
# Usage: tools/check-format.sh [FILE...]   (every C++ file of the tree by default)
set -e
cd "$(dirname "$0")/.."
format=""
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null 2>&1 &&
        "$candidate" --version | grep -q "clang-format version 14\."; then
        format=$candidate
        break
    fi
done
if [ -z "$format" ]; then
    echo "clang-format 14 is missing (tools/install-deps.sh installs it)." >&2
    exit 1
fi
if [ "$#" -eq 0 ]; then
    set -- $(git ls-files '*.cpp' '*.h')
fi
# --dry-run -Werror: each deviation is an error naming its file and line.
if printf '%s\n' "$@" | xargs -n 40 "$format" --style=file --dry-run -Werror; then
    echo "format: $# C++ files as .clang-format says"
else
    echo "Files deviate from .clang-format (above)." >&2
    exit 1
fi
