#!/usr/bin/env bash
# Loads FILE N times in a row with xlsx_load_bench (BENCH, a Release build of bench/) and counts the
# runs that end by a signal:
#   tools/load_repeatedly.sh build/release/bench/xlsx_load_bench book.xlsx 1000
BENCH=$1; FILE=$2; N=${3:-1000}
crashes=0; fails=0
for i in $(seq 1 $N); do
  "$BENCH" --load "$FILE" >/dev/null 2>&1; rc=$?
  if [ $rc -ge 128 ]; then crashes=$((crashes+1)); echo "run $i: signal $((rc-128))"; elif [ $rc -ne 0 ]; then fails=$((fails+1)); fi
done
echo "$N loads: $crashes ended by a signal, $fails other failures"
