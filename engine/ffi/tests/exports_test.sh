#!/usr/bin/env bash
# The shared library's defined dynamic symbols must be exactly the functions
# the header declares: nothing of the C++ engine may leak out.
# Usage: exports_test.sh NM LIBRARY HEADER
set -euo pipefail
nm=$1 lib=$2 header=$3
declared=$(grep -oE '\bvorn_[a-z0-9_]+\(' "$header" | tr -d '(' | sort -u)
exported=$("$nm" -D --defined-only "$lib" | awk '{print $NF}' | sort -u)
if [ "$declared" != "$exported" ]; then
  echo "declared but not exported:"; comm -23 <(echo "$declared") <(echo "$exported")
  echo "exported but not declared:"; comm -13 <(echo "$declared") <(echo "$exported")
  exit 1
fi
count=$(echo "$exported" | wc -l)
[ "$count" -eq 32 ] || { echo "expected 32 functions, found $count"; exit 1; }
echo "ffi_exports: $count vorn_* symbols, nothing else"
