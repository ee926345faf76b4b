#!/usr/bin/env bash
# Generates an XAF 4.0 file of LINES transaction lines (default 1,000,000),
# then times expat alone (xmlwf) and the import on it, with the peak resident
# memory of each. PREFIX (optional) puts a namespace prefix on every name.
exec "$(dirname "$0")/import_vs_xmlwf.sh" gen_xaf40 xaf4_import_bench SORVEX_XAF40_FILE "${1:-1000000}" \
  ${2:+--prefix=$2}
