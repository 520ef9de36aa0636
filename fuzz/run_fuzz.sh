#!/bin/sh
# Runs every fuzz target at once, each for the given number of seconds, and prints how many
# inputs each executed and what each found.
#   run_fuzz.sh FUZZ_BUILD_DIR SECONDS [READER...]
# Without readers named, every reader the target lists (fuzz-readers --readers).
# Each target keeps the inputs it learns from in FUZZ_BUILD_DIR/fuzz-corpus/<reader> (so a
# later run goes on from there), starts from the seeds in FUZZ_BUILD_DIR/fuzz-seeds/<reader>,
# and writes any input that breaks it to FUZZ_BUILD_DIR/fuzz-findings/<reader>/. Copy such an
# input to tests/fuzz-inputs/<reader>/ once it is mended, and `make test` reads it ever after.
set -u
build=$(cd "$1" && pwd) seconds=$2
shift 2
readers=${*:-$("$build/fuzz/fuzz-readers" --readers)}
mkdir -p "$build/fuzz-logs"
for r in $readers; do
  mkdir -p "$build/fuzz-corpus/$r" "$build/fuzz-findings/$r"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    "$build/fuzz/fuzz-$r" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-findings/$r/" "$build/fuzz-corpus/$r" "$build/fuzz-seeds/$r" \
    > "$build/fuzz-logs/$r.log" 2>&1 &
done
wait
status=0
printf '%-10s %12s %8s %8s %9s\n' reader executions exec/s corpus findings
for r in $readers; do
  log="$build/fuzz-logs/$r.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  corpus=$(ls "$build/fuzz-corpus/$r" | wc -l)
  found=$(ls "$build/fuzz-findings/$r" | wc -l)
  printf '%-10s %12s %8s %8s %9s\n' "$r" "${runs:-?}" "${rate:-?}" "$corpus" "$found"
  if [ "$found" -gt 0 ] || [ -z "$runs" ]; then status=1; fi
done
[ $status -eq 0 ] || echo "something was found or a target did not finish: see $build/fuzz-logs and $build/fuzz-findings"
exit $status
