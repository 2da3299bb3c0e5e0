#!/usr/bin/env bash
# Runs one fuzz target for a fixed time on its seed corpus: run_fuzz.sh TARGET SEEDS RUNDIR SECONDS.
# New inputs go to RUNDIR/corpus (the seeds in the source tree stay as they are); a crashing,
# leaking or hanging input is saved in RUNDIR and fails the run.
set -euo pipefail
target=$1 seeds=$2 rundir=$3 seconds=$4
rm -rf "$rundir"
mkdir -p "$rundir/corpus"
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks=1 \
  -print_final_stats=1 -artifact_prefix="$rundir/" "$rundir/corpus" "$seeds"
