#!/usr/bin/env python3
"""Builds cpiindex.db (table CPIindex: ISO2, CPIscore, YEAR) from a TSV file."""
import os
import sqlite3
import sys


def main(source, target):
    rows = []
    with open(source, encoding="utf-8") as f:
        header = None
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if header is None:
                header = fields
                continue
            if len(fields) != 3:
                raise SystemExit(f"{source}: expected three columns: {line!r}")
            code, year, score = fields
            if len(code) != 2 or not code.isalpha():
                raise SystemExit(f"{source}: not a two-letter code: {code!r}")
            rows.append((code.upper(), int(score), int(year)))
    tmp = target + ".tmp"
    if os.path.exists(tmp):
        os.remove(tmp)
    con = sqlite3.connect(tmp)
    con.execute("CREATE TABLE CPIindex (ISO2 TEXT, CPIscore INTEGER, YEAR INTEGER)")
    con.executemany("INSERT INTO CPIindex VALUES (?, ?, ?)", rows)
    con.commit()
    con.close()
    os.replace(tmp, target)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
