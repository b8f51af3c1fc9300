#!/usr/bin/env bash
# Runs the libFuzzer targets built in BUILD/fuzz/ (the Makefile's `fuzz` and
# `fuzz-long` call it, with the sanitizer options in the environment).
#
#   run.sh BUILD time SECONDS TARGET...         each target for SECONDS
#   run.sh BUILD runs RUNS WORKERS TARGET...    each target with WORKERS
#                                               processes until together they
#                                               made RUNS executions
#
# Each target starts from the committed seeds of fuzz/corpus/TARGET and the
# generated seeds of BUILD/seeds/TARGET, and keeps what it finds new in
# BUILD/corpus/TARGET. A finding leaves its input in BUILD/artifacts/ and
# makes the run fail: a timed run stops at once, a long run goes on with the
# other targets and fails at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$1 mode=$2
shift 2

# Requests up to 64 KiB; tables long enough to cross several of the reader's
# 4096-byte blocks (a sample table is up to 18 KB); generated rules need few.
max_len() {
  case $1 in
    request) echo 65536 ;;
    tables | prepare) echo 32768 ;;
    *) echo 4096 ;;
  esac
}

# The seeds of the preparation target: each sample table as plain CSV after
# the byte that chooses it ('0' to '5', which are 0 to 5 modulo 6).
make_seeds() {
  local dir=$build/seeds/prepare index=0
  mkdir -p "$dir"
  for table in ValidationLists Lists RuleDefs TriggerAndRulesToHrg Combination Code; do
    { printf '%s' "$index"; cat "data/sample/$table.csv"; } >"$dir/$index-$table"
    index=$((index + 1))
  done
}

# The fuzzer's command line for one target, without the run length.
fuzzer_command() {
  local target=$1 dir
  printf '%s\n' "$build/fuzz/fuzz_$target" "$build/corpus/$target"
  for dir in "fuzz/corpus/$target" "$build/seeds/$target"; do
    if [ -d "$dir" ]; then printf '%s\n' "$dir"; fi
  done
  if [ -f "fuzz/$target.dict" ]; then printf '%s\n' "-dict=fuzz/$target.dict"; fi
  printf '%s\n' "-max_len=$(max_len "$target")" -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 "-artifact_prefix=$build/artifacts/$target-"
}

run_timed() {
  local seconds=$1 target
  shift
  for target in "$@"; do
    mkdir -p "$build/corpus/$target"
    mapfile -t command < <(fuzzer_command "$target")
    echo "fuzz_$target: $seconds s"
    if ! "${command[@]}" "-max_total_time=$seconds" 2>"$build/fuzz_$target.log"; then
      tail -n 60 "$build/fuzz_$target.log"
      exit 1
    fi
    grep -E "^stat::number_of_executed_units|^Done" "$build/fuzz_$target.log"
  done
  echo "fuzz: $# passed, 0 failed"
}

# The sum of the latest execution counts in the logs of one target's workers.
executions_so_far() {
  local log total=0 latest
  for log in "$@"; do
    latest=$(grep -aoE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#' || true)
    total=$((total + ${latest:-0}))
  done
  echo "$total"
}

any_alive() {
  local pid
  for pid in "$@"; do
    if kill -0 "$pid" 2>/dev/null; then return 0; fi
  done
  return 1
}

run_long() {
  local runs=$1 workers=$2 target found=0
  shift 2
  local per_worker=$(((runs + workers - 1) / workers))
  for target in "$@"; do
    mkdir -p "$build/corpus/$target" "$build/long"
    mapfile -t command < <(fuzzer_command "$target")
    echo "fuzz_$target: $runs executions by $workers workers"
    local logs=() pids=() worker start=$SECONDS
    for ((worker = 1; worker <= workers; worker++)); do
      logs+=("$build/long/$target-$worker.log")
      "${command[@]}" "-runs=$per_worker" "-seed=$worker" >"${logs[-1]}" 2>&1 &
      pids+=($!)
    done
    local failed=0 pid next_report=$((SECONDS + 600))
    while any_alive "${pids[@]}"; do
      sleep 10
      if [ "$SECONDS" -ge "$next_report" ]; then
        echo "  $(executions_so_far "${logs[@]}") executions after $(((SECONDS - start) / 60)) min"
        next_report=$((SECONDS + 600))
      fi
    done
    # libFuzzer exits with 72 when it is interrupted (a worker stopped by
    # SIGINT): its figures stand, but it found nothing.
    local interrupted=0 status
    for pid in "${pids[@]}"; do
      status=0
      wait "$pid" || status=$?
      if [ "$status" -eq 72 ]; then
        interrupted=1
      elif [ "$status" -ne 0 ]; then
        failed=1
      fi
    done
    local executed=0 log units
    for log in "${logs[@]}"; do
      units=$(grep -aE '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
      executed=$((executed + ${units:-0}))
    done
    # The coverage of everything the workers kept, measured on its own.
    local coverage
    coverage=$("${command[0]}" "$build/corpus/$target" "-max_len=$(max_len "$target")" -runs=0 \
      2>&1 | grep -aoE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' | tail -n 1 || true)
    echo "  $executed executions in $(((SECONDS - start) / 60)) min; corpus $coverage"
    if [ "$failed" -ne 0 ]; then
      found=1
      echo "  FOUND: see ${logs[*]} and $build/artifacts/"
    elif [ "$interrupted" -ne 0 ]; then
      echo "  interrupted before the end; nothing found"
    else
      echo "  nothing found"
    fi
  done
  [ "$found" -eq 0 ]
}

mkdir -p "$build/artifacts"
make_seeds
case $mode in
  time) run_timed "$@" ;;
  runs) run_long "$@" ;;
  *)
    echo "usage: $0 BUILD time SECONDS TARGET... | $0 BUILD runs RUNS WORKERS TARGET..." >&2
    exit 2
    ;;
esac
