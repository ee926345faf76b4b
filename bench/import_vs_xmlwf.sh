#!/usr/bin/env bash
# Times expat alone (xmlwf, Debian package expat) and an import benchmark on
# the same generated file, with the peak resident memory of each:
#   bench/import_vs_xmlwf.sh GENERATOR BENCHMARK FILE_VARIABLE LINES [GENERATOR OPTIONS...]
# The file is generated once per size and options under $TMPDIR.
# `xmlwf -r` runs before and after the imports and the lower time counts, so
# a machine that grew busier meanwhile does not flatter the ratio. The import
# runs with one parser, then on 2, 4 and 8 of the CPUs this shell may use
# (the segment workers follow the CPUs the process may use); run it on quiet
# cores, and compare only figures measured under the same load.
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
cat "$file" >/dev/null  # every run starts from the page cache

xmlwf_r() {
  /usr/bin/time -o "$dir/xmlwf_r.time" -f "%e %M" xmlwf -r "$file"
  cat "$dir/xmlwf_r.time"
}
echo "== xmlwf"
/usr/bin/time -f "xmlwf: %e s, peak RSS %M KB" xmlwf "$file"
read -r before before_kb < <(xmlwf_r)
echo "xmlwf -r (plain reads), before the imports: $before s, peak RSS $before_kb KB"

# The CPUs this shell may use, in order.
mapfile -t cpus < <(python3 -c 'import os; print("\n".join(str(c) for c in sorted(os.sched_getaffinity(0))))')
runs=("one parser|SORVEX_XML_SEGMENT_WORKERS=0|")
for n in 2 4 8; do
  if [ "${#cpus[@]}" -ge "$n" ]; then
    list=$(IFS=,; echo "${cpus[*]:0:$n}")
    runs+=("$n CPUs|SORVEX_XML_SEGMENT_WORKERS=|$list")
  fi
done

echo "== import (shown_s: read, checks and summary, until the data is shown;"
echo "   analysis_indexes_s: the background index build after it, the journal index with it)"
declare -a names shown peaks
for run in "${runs[@]}"; do
  IFS='|' read -r name setting list <<<"$run"
  echo "-- $name"
  pin=()
  [ -n "$list" ] && pin=(taskset -c "$list")
  envs=("$variable=$file" "SORVEX_XMLWF_R_SECONDS=$before")
  [ "$setting" != "SORVEX_XML_SEGMENT_WORKERS=" ] && envs+=("$setting")
  unset_workers=()
  [ "$setting" = "SORVEX_XML_SEGMENT_WORKERS=" ] && unset_workers=(-u SORVEX_XML_SEGMENT_WORKERS)
  env "${unset_workers[@]}" "${envs[@]}" "${pin[@]}" /usr/bin/time -o "$dir/import.time" -f "%M" \
    "./build/bench/$benchmark" --benchmark_format=json --benchmark_out="$dir/import.json" \
    --benchmark_out_format=json >/dev/null
  s=$(python3 -c 'import json,sys; b=json.load(open(sys.argv[1]))["benchmarks"][0]; print(b["shown_s"])' "$dir/import.json")
  names+=("$name")
  shown+=("$s")
  peaks+=("$(cat "$dir/import.time")")
  echo "shown after $s s, peak RSS ${peaks[-1]} KB"
done

read -r after after_kb < <(xmlwf_r)
echo "xmlwf -r (plain reads), after the imports: $after s"
lower=$(python3 -c 'import sys; print(min(float(sys.argv[1]), float(sys.argv[2])))' "$before" "$after")
echo "== summary (x_xmlwf_r: shown / the lower xmlwf -r, $lower s)"
for i in "${!names[@]}"; do
  python3 -c 'import sys; print(f"{sys.argv[1]:>10}: shown after {float(sys.argv[2]):.2f} s = {float(sys.argv[2])/float(sys.argv[3]):.2f}x xmlwf -r, peak RSS {int(sys.argv[4])//1024} MB")' \
    "${names[$i]}" "${shown[$i]}" "$lower" "${peaks[$i]}"
done
