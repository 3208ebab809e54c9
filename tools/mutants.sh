#!/usr/bin/env bash
# The proof that the tests notice when a safety step is taken out: each mutant of the table in
# tools/mutants.txt is applied in turn to a copy of the source, built, and run against the tests
# that should catch it. A mutant is caught when one of those tests fails (or runs past the time
# allowed, which is said); one that passes them all survives, and the run ends non-zero naming it.
#
#   tools/mutants.sh [--work DIR] [--check] [ID...]
#
# --work DIR  the scratch directory (default build/mutants): DIR/source is the copy of the source,
#             DIR/build its build directory, kept from run to run so that each mutant is rebuilt
#             incrementally, and DIR/logs the tests' output for each mutant.
# --check     only checks that the table matches the source: every snippet found exactly once.
# ID...       only these mutants.
#
# MUTANT_TIMEOUT (seconds, default 900) bounds each mutant's tests.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
table="$root/tools/mutants.txt"
work="$root/build/mutants"
check_only=0
wanted=()
while (($# > 0)); do
  case "$1" in
    --work)
      work=$2
      shift 2
      ;;
    --check)
      check_only=1
      shift
      ;;
    -h | --help)
      sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    -*)
      echo "mutants: unknown option $1" >&2
      exit 2
      ;;
    *)
      wanted+=("$1")
      shift
      ;;
  esac
done
per_mutant=${MUTANT_TIMEOUT:-900}

# --- the table -------------------------------------------------------------------------------

ids=() whats=() files=() finds=() replaces=() tests=()
table_errors=()

add_entry() {
  [[ -z ${entry[id]:-} ]] && return
  local key
  for key in what file find tests; do
    [[ -n ${entry[$key]:-} ]] || table_errors+=("mutant ${entry[id]}: no '$key:' line")
  done
  [[ -v entry[replace] ]] || table_errors+=("mutant ${entry[id]}: no 'replace:' line")
  ids+=("${entry[id]}")
  whats+=("${entry[what]:-}")
  files+=("${entry[file]:-}")
  finds+=("${entry[find]:-}")
  replaces+=("${entry[replace]:-}")
  tests+=("${entry[tests]:-}")
}

# Entries are blocks of "key: value" lines, separated by blank lines; # starts a comment line.
# A value is taken as it stands after "key: ", spaces inside it included.
declare -A entry=()
line_number=0
while IFS= read -r line || [[ -n $line ]]; do
  line_number=$((line_number + 1))
  [[ $line == \#* ]] && continue
  if [[ -z ${line//[[:space:]]/} ]]; then
    add_entry
    entry=()
    continue
  fi
  if [[ ! $line =~ ^(id|what|file|find|replace|tests):\ ?(.*)$ ]]; then
    table_errors+=("tools/mutants.txt:$line_number: not a 'key: value' line: $line")
    continue
  fi
  key=${BASH_REMATCH[1]}
  [[ $key == id && -n ${entry[id]:-} ]] &&
    table_errors+=("tools/mutants.txt:$line_number: mutant ${entry[id]} has no blank line after it")
  entry[$key]=${BASH_REMATCH[2]}
done <"$table"
add_entry

declare -A seen=()
for id in "${ids[@]}"; do
  [[ -n ${seen[$id]:-} ]] && table_errors+=("mutant $id: the id is used twice")
  seen[$id]=1
done
for id in "${wanted[@]}"; do
  [[ -n ${seen[$id]:-} ]] || table_errors+=("mutant $id: not in tools/mutants.txt")
done

selected=()
for i in "${!ids[@]}"; do
  if ((${#wanted[@]} == 0)) || [[ " ${wanted[*]} " == *" ${ids[$i]} "* ]]; then
    selected+=("$i")
  fi
done

# How often `find` stands in `file`, as it is, byte for byte (no pattern).
occurrences() {
  FIND=$2 perl -0777 -ne '$n = () = /\Q$ENV{FIND}\E/g; print $n' "$1"
}

for i in "${selected[@]}"; do
  file=${files[$i]}
  [[ -n $file ]] || continue
  if [[ ! -f $root/$file ]]; then
    table_errors+=("mutant ${ids[$i]}: file $file does not exist")
    continue
  fi
  count=$(occurrences "$root/$file" "${finds[$i]}")
  if ((count != 1)); then
    table_errors+=("mutant ${ids[$i]}: the snippet is found $count times in $file, not once: ${finds[$i]}")
  fi
done

if ((${#table_errors[@]} > 0)); then
  echo "mutants: tools/mutants.txt does not match the source; update the table:" >&2
  printf '  %s\n' "${table_errors[@]}" >&2
  exit 2
fi
if ((check_only)); then
  echo "the ${#selected[@]} mutants of tools/mutants.txt each find their snippet exactly once"
  exit 0
fi

if ((EUID != 0)); then
  echo "mutants: not run as root: the tests that need root (owners, inode flags, other users) skip," \
    "and the mutants only they catch survive; CI runs as root" >&2
fi

# --- the copy --------------------------------------------------------------------------------

mkdir -p "$work"
work=$(cd "$work" && pwd)

# The source as it stands in the working tree, tracked files and new ones alike (git ls-files). A file is copied
# only when it differs from the copy's, with a fresh modification time, so that the build redoes
# exactly what changed; a file the last mutant restored is newer than what it was built into.
copy="$work/source"
build="$work/build"
logs="$work/logs"
mkdir -p "$copy" "$logs"
start=$SECONDS
echo "== copying the source to $copy"
listed=$(mktemp)
trap 'rm -f "$listed"' EXIT
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard) >"$listed"
else
  # An unpacked source without git: everything but the build directories.
  (cd "$root" && find . -path './build*' -prune -o -path './.git' -prune -o -type f -print0 |
    sed -z 's|^\./||') >"$listed"
fi
while IFS= read -r -d '' path; do
  [[ -f $root/$path ]] || continue # deleted in the working tree
  if ! cmp -s "$root/$path" "$copy/$path"; then
    mkdir -p "$(dirname "$copy/$path")"
    cp "$root/$path" "$copy/$path"
  fi
done <"$listed"
# Files the source no longer has leave the copy too.
while IFS= read -r -d '' path; do
  path=${path#./}
  grep -qzxF -- "$path" "$listed" || rm -f "$copy/$path"
done < <(cd "$copy" && find . -type f -print0)

echo "== building the copy in $build"
# Warnings are not made errors: a mutant that only warns must still be run against the tests.
cmake -S "$copy" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
  -DGRTBOOK_BUILD_BENCHMARK=OFF >"$logs/configure.log" ||
  {
    cat "$logs/configure.log"
    exit 2
  }
build_copy() {
  cmake --build "$build" --parallel 2 --target grtbook_tests >"$1" 2>&1
}
build_copy "$logs/build.log" || {
  tail -40 "$logs/build.log"
  echo "mutants: the unmutated copy does not build (see $logs/build.log)" >&2
  exit 2
}

# Runs the tests matching regex $1, writing their output to $2; returns ctest's status, or 124
# when the time ran out.
run_tests() {
  local status=0
  timeout --kill-after=30 "$per_mutant" \
    ctest --test-dir "$build" -R "$1" --timeout "$per_mutant" --parallel 2 --output-on-failure \
    >"$2" 2>&1 || status=$?
  return "$status"
}

# Every mutant's tests must find some test, and pass on the copy as it is: a test that fails
# anyway would catch every mutant.
all_tests=""
for i in "${selected[@]}"; do
  count=$(ctest --test-dir "$build" -N -R "${tests[$i]}" | sed -n 's/^Total Tests: //p')
  if [[ ${count:-0} == 0 ]]; then
    table_errors+=("mutant ${ids[$i]}: no test matches its tests: ${tests[$i]}")
  fi
  all_tests+="${all_tests:+|}${tests[$i]}" # no parentheses: CMake allows few
done
if ((${#table_errors[@]} > 0)); then
  echo "mutants: tools/mutants.txt names tests that do not exist; update the table:" >&2
  printf '  %s\n' "${table_errors[@]}" >&2
  exit 2
fi
echo "== the tests the mutants run, on the unmutated copy"
if ! run_tests "$all_tests" "$logs/unmutated.log"; then
  tail -40 "$logs/unmutated.log"
  echo "mutants: the tests fail on the unmutated copy (see $logs/unmutated.log); fix them first" >&2
  exit 2
fi
echo "   passed ($((SECONDS - start)) s since the start)"

# --- the mutants -----------------------------------------------------------------------------

mutated="" # the copy's file that holds a mutant now, restored on every way out
saved="$work/unmutated"
restore() {
  if [[ -n $mutated ]]; then
    cat "$saved" >"$mutated" # a fresh modification time: the next build compiles it again
    mutated=""
  fi
}
trap 'restore; rm -f "$listed"' EXIT
trap 'exit 130' INT TERM

caught=0
survivors=()
n=0
for i in "${selected[@]}"; do
  n=$((n + 1))
  id=${ids[$i]}
  target="$copy/${files[$i]}"
  mutant_start=$SECONDS
  cp "$target" "$saved"
  mutated=$target
  FIND=${finds[$i]} REPLACE=${replaces[$i]} perl -0777 -pi -e 's/\Q$ENV{FIND}\E/$ENV{REPLACE}/' \
    "$target"
  if cmp -s "$target" "$saved"; then
    restore
    echo "[$n/${#selected[@]}] $id: MUTANT NOT APPLIED (${files[$i]} unchanged)" >&2
    survivors+=("$id (not applied)")
    continue
  fi
  log="$logs/$id.log"
  if ! build_copy "$log"; then
    restore
    echo "[$n/${#selected[@]}] $id: DOES NOT BUILD, see $log; fix its replacement in tools/mutants.txt" >&2
    survivors+=("$id (does not build)")
    continue
  fi
  status=0
  run_tests "${tests[$i]}" "$log.tests" || status=$?
  restore
  seconds=$((SECONDS - mutant_start))
  # "  207 - Suite.Name/Upgrade  # GetParam() = ... (Failed)" becomes "Suite.Name/Upgrade".
  failed=$(sed -n '/The following tests FAILED:/,$p' "$log.tests" |
    sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\).*$/\1/p' | paste -sd ' ')
  if ((status == 124 || status == 137)); then
    caught=$((caught + 1))
    echo "[$n/${#selected[@]}] $id: caught by the timeout of ${per_mutant} s ($seconds s): ${whats[$i]}"
  elif grep -q '(Timeout)' "$log.tests"; then
    caught=$((caught + 1))
    echo "[$n/${#selected[@]}] $id: caught by the timeout of ${per_mutant} s in $failed ($seconds s)"
  elif ((status != 0)); then
    caught=$((caught + 1))
    echo "[$n/${#selected[@]}] $id: caught by ${failed:-the tests (see $log.tests)} ($seconds s)"
  else
    survivors+=("$id")
    echo "[$n/${#selected[@]}] $id: SURVIVED every test matching ${tests[$i]} ($seconds s): ${whats[$i]}" >&2
  fi
done

echo "the whole run took $((SECONDS - start)) s; logs in $logs"
if ((${#survivors[@]} > 0)); then
  echo "surviving mutants: ${survivors[*]}" >&2
fi
echo "$caught of ${#selected[@]} mutants caught"
((caught == ${#selected[@]}))
