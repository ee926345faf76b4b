#!/usr/bin/env bash
# Generates a XAF 2.0 file of LINES transaction lines (default 1,000,000),
# then times expat alone (xmlwf, Debian package expat) and the import on it,
# with the peak resident memory of each. (A file of Banana's negative
# credits, `gen_xaf20 FILE LINES --negative-credits`, reads with the rule
# named in the report, so time it with the program itself.)
exec "$(dirname "$0")/import_vs_xmlwf.sh" gen_xaf20 xaf2_import_bench SORVEX_XAF2_FILE "${1:-1000000}"
