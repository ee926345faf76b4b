#!/usr/bin/env bash
# Peak memory and time of the XAF 3.2 import on the generated file and on
# three variants of it that are hard on the reader's memory: a Greek
# description on every line, one comment of about 119 MB of Greek text, and
# the same length of Latin-1 text in a comment of an ISO-8859-1 file.
#   bench/xaf3_text_memory.sh [LINES]
# The files are made once per size under $TMPDIR (about 2.2 GB for a million
# lines).
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-1000000}
dir=${TMPDIR:-/tmp}/sorvex-gen_xaf32
mkdir -p "$dir"
base=$dir/generated_${lines}.xaf
[ -f "$base" ] || ./build/bench/gen_xaf32 "$base" "$lines"
greek='Ελληνικό κείμενο για περιγραφή συναλλαγής με πολλούς χαρακτήρες'
[ -f "$dir/greek_text_${lines}.xaf" ] ||
  sed "s|<desc>[^<]*</desc>|<desc>$greek</desc>|" "$base" >"$dir/greek_text_${lines}.xaf"
python3 - "$base" "$dir" "$lines" <<'PY'
import os, sys
base, folder, lines = sys.argv[1:]
def with_comment(name, encoding, line):
    path = os.path.join(folder, f"{name}_{lines}.xaf")
    if os.path.exists(path):
        return
    with open(base, "rb") as src, open(path + ".new", "wb") as out:
        out.write(src.readline().replace(b"UTF-8", encoding))
        out.write(src.readline())
        out.write(b"  <!-- ")
        written = 0
        while written < 119_000_000:
            out.write(line)
            written += len(line)
        out.write(b"  -->\n")
        while chunk := src.read(1 << 24):
            out.write(chunk)
    os.rename(path + ".new", path)
with_comment("greek_comment", b"UTF-8", ("  " + "αβγδεζηθικλμνξοπρστυφχψω " * 8 + "\n").encode())
with_comment("latin1_comment", b"ISO-8859-1", ("  " + "été à l'école über " * 8 + "\n").encode("latin-1"))
PY
for name in generated greek_text greek_comment latin1_comment; do
  file=$dir/${name}_${lines}.xaf
  [ "$name" = generated ] && file=$base
  cat "$file" >/dev/null  # from the page cache
  SORVEX_IMPORT_NO_ANALYSIS=1 SORVEX_XAF3_FILE="$file" /usr/bin/time -o "$dir/memory.time" -f "%e %M" \
    ./build/bench/xaf3_import_bench >/dev/null 2>&1
  read -r seconds kb <"$dir/memory.time"
  printf '%-15s %6d MB file  %6.2f s  peak %4d MB\n' "$name" $(($(stat -c %s "$file") / 1000000)) "$seconds" $((kb / 1024))
done
