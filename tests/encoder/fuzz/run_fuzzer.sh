#!/usr/bin/env bash
# run_fuzzer.sh FUZZER SEED_DIR WORK_DIR SECONDS
# Runs one libFuzzer target for SECONDS, starting from the checked-in seeds.
# Everything it writes (the growing corpus, crash artifacts, logs) goes under
# WORK_DIR in the build folder; the seed folder is only read. Fails when the
# fuzzer finds a crash, a sanitizer report or a timeout.
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4

mkdir -p "$work/corpus"
rm -rf "$work/artifacts"
mkdir -p "$work/artifacts"
cd "$work"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

# The first corpus folder receives new inputs; the seeds are read only.
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
  "$work/corpus" "$seeds" || status=$?

if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/artifacts")" ]; then
  echo "FAILED: $(basename "$fuzzer") exited with status $status; artifacts:" >&2
  ls -l "$work/artifacts" >&2 || true
  echo "reproduce with: $fuzzer $work/artifacts/<file>" >&2
  exit 1
fi
