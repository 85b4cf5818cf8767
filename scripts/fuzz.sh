#!/usr/bin/env bash
# Runs the readers' libFuzzer targets of a fuzz build: scripts/fuzz.sh BUILD SECONDS [TARGET...]
#
# Each target starts from its committed corpus (tests/fuzz/corpus/<target>) and the seeds it
# makes from the sample folder, in a working corpus under BUILD/fuzz-corpus/<target> (kept
# between runs, never committed), and runs SECONDS seconds. A crash, sanitizer report, hang
# (25 s on one input) or leak ends that target; its input is saved under BUILD/fuzz-findings/.
# At the end a table gives each target's executions and result; the exit code is 1 when any
# target found something.
set -uo pipefail

build=${1:?usage: scripts/fuzz.sh BUILD SECONDS [TARGET...]}
seconds=${2:-60}
shift 2 || true
root=$(cd "$(dirname "$0")/.." && pwd)
programs="$build/tests/fuzz"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

mkdir -p "$build/fuzz-findings" "$build/fuzz-logs"
failed=0
summary=()
for t in "${targets[@]}"; do
  program="$programs/$t"
  if [ ! -x "$program" ]; then
    summary+=("$(printf '%-22s %12s  %s' "$t" "-" "not built")")
    failed=1
    continue
  fi
  corpus="$build/fuzz-corpus/$t"
  mkdir -p "$corpus"
  if [ -d "$root/tests/fuzz/corpus/$t" ]; then cp -n "$root/tests/fuzz/corpus/$t"/* "$corpus"/ 2>/dev/null; fi
  GRIM_FUZZ_SEEDS_TO="$corpus" "$program" > /dev/null 2>&1 < /dev/null
  log="$build/fuzz-logs/$t.log"
  echo "== $t: $seconds s"
  GRIM_HEADLESS=1 "$program" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$build/fuzz-findings/$t-" \
    "$corpus" > "$log" 2>&1 < /dev/null
  status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  if [ -z "$runs" ]; then runs=$(grep -o '#[0-9]*' "$log" | tail -1 | tr -d '#'); fi
  if [ $status -eq 0 ]; then
    result="ok"
  else
    result="FOUND (exit $status): see $log"
    failed=1
    grep -E "ERROR:|SUMMARY:|==[0-9]+==|Test unit written to" "$log" | head -5
  fi
  summary+=("$(printf '%-22s %12s  %s' "$t" "${runs:-?}" "$result")")
done

echo
printf '%-22s %12s  %s\n' "target" "executions" "result"
for line in "${summary[@]}"; do echo "$line"; done
exit $failed
