#!/usr/bin/env bash
# Times expat alone (xmlwf, Debian package expat) and an import benchmark on
# the same generated file, with the peak resident memory of each:
#   bench/import_vs_xmlwf.sh GENERATOR BENCHMARK FILE_VARIABLE LINES [GENERATOR OPTIONS...]
# The file is generated once per size and options under $TMPDIR.
set -euo pipefail
cd "$(dirname "$0")/.."
generator=$1 benchmark=$2 variable=$3 lines=$4
shift 4
dir=${TMPDIR:-/tmp}/sorvex-$generator
mkdir -p "$dir"
suffix=$(printf '%s' "$*" | tr -cs 'A-Za-z0-9' '_' | sed 's/^_*//')
file=$dir/generated_${lines}${suffix:+_$suffix}.xaf
[ -f "$file" ] || "./build/bench/$generator" "$file" "$lines" "$@"
ls -l "$file"
cat "$file" >/dev/null  # both runs start from the page cache
echo "== xmlwf"
/usr/bin/time -f "xmlwf: %e s, peak RSS %M KB" xmlwf "$file"
/usr/bin/time -o "$dir/xmlwf_r.time" -f "%e %M" xmlwf -r "$file"
read -r xmlwf_r xmlwf_kb <"$dir/xmlwf_r.time"
echo "xmlwf -r (plain reads): $xmlwf_r s, peak RSS $xmlwf_kb KB"
echo "== import (shown_s: read, checks, summary and query index, until the data is shown; x_xmlwf_r: shown_s / xmlwf -r;"
echo "   analysis_indexes_s: the background index build after it; import_s and x_xmlwf_r_all: both)"
env "$variable=$file" SORVEX_XMLWF_R_SECONDS="$xmlwf_r" /usr/bin/time -f "import: %e s (with start-up), peak RSS %M KB" "./build/bench/$benchmark"
