#!/usr/bin/env bash
# Lists what the last ctest run in a build directory skipped, each with its reason, from the log
# ctest keeps (Testing/Temporary/LastTest.log): the tests GoogleTest skipped (GTEST_SKIP), the
# shell checks that exited 77 after a line "skipped: REASON", and the cases a test left out,
# printed as "[ SKIPPED  ] CASE: REASON". One line each, "TEST: REASON".
#
# Usage: skipped-tests.sh BUILD_DIR [--only-these PATTERN...]
# With --only-these, a skip whose line matches none of the patterns (shell patterns, matched against
# the whole "TEST: REASON" line) fails the run: CI allows only the skips it knows cannot run there.
set -euo pipefail

build=$1
shift
log="$build/Testing/Temporary/LastTest.log"
[[ -f $log ]] || { echo "skipped-tests: no $log: run ctest first" >&2; exit 1; }
check=false
if [[ ${1:-} == --only-these ]]; then
  check=true
  shift
fi

mapfile -t skips < <(awk '
  /^[0-9]+\/[0-9]+ Test: / { test = $3; reason = ""; inReason = 0; next }
  /^\[  SKIPPED \] / && inReason { print test ": " reason; inReason = 0; next }
  inReason { reason = reason (reason == "" ? "" : " ") $0; next }
  /: Skipped$/ && test != "" { inReason = 1; next }
  /^\[ SKIPPED  \] / { sub(/^\[ SKIPPED  \] /, ""); print test ": " $0; next }
  /^skipped: / && test != "" { sub(/^skipped: /, ""); print test ": " $0; next }
' "$log")

if ((${#skips[@]} == 0)); then
  echo "Nothing was skipped."
  exit 0
fi
echo "Skipped, with the reasons (${#skips[@]}):"
unexpected=0
for skip in "${skips[@]}"; do
  known=false
  for pattern in "$@"; do
    # shellcheck disable=SC2053 # the pattern is meant as a pattern
    [[ $skip == $pattern ]] && known=true
  done
  if $check && ! $known; then
    echo "  $skip   <- not among the skips allowed here"
    unexpected=$((unexpected + 1))
  else
    echo "  $skip"
  fi
done
if ((unexpected > 0)); then
  echo "skipped-tests: $unexpected skip(s) not allowed here: each test must run" >&2
  exit 1
fi
