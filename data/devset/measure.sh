#!/usr/bin/env bash
# Measures the decoder's accuracy on the development sets: joins each clause's
# syllables into one composition, decodes them all with vorn-decode over the
# system dictionary and scores the first five candidates of each.
#
# Usage: data/devset/measure.sh [BUILD_DIR] [--errors] [--check] [SET.tsv ...]
#   BUILD_DIR  the build holding tools/dev/vorn-decode/vorn-decode and
#              system.vdict (default: build/gcc); VORN_SYSTEM_DICT overrides
#              the dictionary's path.
#   SET.tsv    the sets to measure (default: every *.tsv beside this script)
#   --errors   list the clauses whose first candidate is wrong
#   --check    fail when a set falls below its floor in floors.txt
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$root/build/gcc"
extra=()
sets=()
check=0
for arg in "$@"; do
  case "$arg" in
    --errors) extra+=(--errors) ;;
    --check) check=1 ;;
    *.tsv) sets+=("$arg") ;;
    *) build="$arg" ;;
  esac
done
[[ ${#sets[@]} -gt 0 ]] || sets=("$here"/*.tsv)

decode="$build/tools/dev/vorn-decode/vorn-decode"
dict="${VORN_SYSTEM_DICT:-$build/system.vdict}"
[[ -x "$decode" ]] || { echo "measure.sh: no $decode (build the vorn-decode target)" >&2; exit 1; }
[[ -f "$dict" ]] || { echo "measure.sh: no $dict (build the system_dict target)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for set in "${sets[@]}"; do
  name="$(basename "$set")"
  floors=()
  if [[ $check == 1 ]]; then
    # floors.txt: "SET_FILE_NAME MIN_CLAUSE_ACCURACY MIN_CHARACTER_ACCURACY"
    line="$(awk -v n="$name" '$1 == n { print $2, $3 }' "$here/floors.txt")"
    [[ -n "$line" ]] || { echo "measure.sh: no floor for $name in floors.txt" >&2; exit 1; }
    read -r min_clause min_char <<<"$line"
    floors=(--min-clause "$min_clause" --min-char "$min_char")
  fi
  echo "== $name"
  cut -f2 "$set" | tr -d ' ' > "$work/compositions.txt"
  "$decode" --dict "$dict" --show 5 "$work/compositions.txt" > "$work/candidates.txt"
  python3 "$here/score.py" "$set" "$work/candidates.txt" "${extra[@]}" "${floors[@]}" || status=1
done
exit $status
