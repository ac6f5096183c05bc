#!/bin/sh
# Regenerates tests/data/statmath/golden.csv with Gnumeric's ssconvert (apt-get install gnumeric).
# CI never runs this; the tests read the stored table.
set -e
cd "$(dirname "$0")/.."
exec python3 tools/statmath_golden.py "$@"
