#!/usr/bin/env bash
# Measures the decoder's first-candidate accuracy on the development set:
# joins each clause's syllables into one composition, decodes them all with
# vorn-decode over the system dictionary and scores the first candidates.
#
# Usage: data/devset/measure.sh [BUILD_DIR] [--errors]
#   BUILD_DIR  the build holding tools/dev/vorn-decode/vorn-decode and
#              system.vdict (default: build/gcc); VORN_SYSTEM_DICT overrides
#              the dictionary's path.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$root/build/gcc"
extra=()
for arg in "$@"; do
  case "$arg" in
    --errors) extra+=(--errors) ;;
    *) build="$arg" ;;
  esac
done

decode="$build/tools/dev/vorn-decode/vorn-decode"
dict="${VORN_SYSTEM_DICT:-$build/system.vdict}"
[[ -x "$decode" ]] || { echo "measure.sh: no $decode (build the vorn-decode target)" >&2; exit 1; }
[[ -f "$dict" ]] || { echo "measure.sh: no $dict (build the system_dict target)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cut -f2 "$here/clauses.tsv" | tr -d ' ' > "$work/compositions.txt"
"$decode" --dict "$dict" "$work/compositions.txt" > "$work/first_candidates.txt"
python3 "$here/score.py" "$here/clauses.tsv" "$work/first_candidates.txt" "${extra[@]}"
