#!/usr/bin/env bash
# Writes a working database of LINES transaction lines (100000 or 1000000,
# default 1000000) as XAF 2.0, then times expat alone (xmlwf -r, Debian
# package expat) over the written file. The databases and the file stay in
# $TMPDIR/sorvex-xaf2-write, so a second run only writes.
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-1000000}
dir=${TMPDIR:-/tmp}/sorvex-xaf2-write
export SORVEX_XAF2_WRITE_DIR=$dir
/usr/bin/time -f "write: %e s (with start-up), peak RSS %M KB" \
  ./build/bench/xaf2_write_bench --benchmark_filter="BM_WriteXaf20/$lines/"
file=$dir/out$lines.xaf
ls -l "$file"
cat "$file" >/dev/null
/usr/bin/time -f "xmlwf -r (plain reads): %e s, peak RSS %M KB" xmlwf -r "$file"
