#!/usr/bin/env bash
# Generates a XAF 3.2 file of LINES transaction lines (default 1,000,000),
# then times expat alone (xmlwf, Debian package expat) and the import on it,
# with the peak resident memory of each.
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-1000000}
dir=${TMPDIR:-/tmp}/sorvex-xaf3-bench
mkdir -p "$dir"
file=$dir/generated_$lines.xaf
[ -f "$file" ] || ./build/bench/gen_xaf32 "$file" "$lines"
ls -l "$file"
cat "$file" >/dev/null  # both runs start from the page cache
echo "== xmlwf"
/usr/bin/time -f "xmlwf: %e s, peak RSS %M KB" xmlwf "$file"
/usr/bin/time -f "xmlwf -r (plain reads): %e s, peak RSS %M KB" xmlwf -r "$file"
echo "== import"
SORVEX_XAF3_FILE=$file /usr/bin/time -f "import: %e s (with start-up), peak RSS %M KB" ./build/bench/xaf3_import_bench
