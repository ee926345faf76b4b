#!/usr/bin/env bash
# Generates a XAF 3.2 file of LINES transaction lines (default 1,000,000),
# then times expat alone (xmlwf, Debian package expat) and the import on it,
# with the peak resident memory of each.
exec "$(dirname "$0")/import_vs_xmlwf.sh" gen_xaf32 xaf3_import_bench SORVEX_XAF3_FILE "${1:-1000000}"
