#!/usr/bin/env python3
"""Builds the RGS reference database (table RGScodes) from a CSV list of RGS
codes with their level, parent, sort key and descriptions.

Rows are stored depth first: every code is followed by all codes below it,
siblings in the order of their sort key, so a plain SELECT lists the chart
as a tree."""
import csv
import os
import sqlite3
import sys

CREATE = (
    'CREATE TABLE RGScodes (Referentiecode TEXT, Nivo INTEGER, "Omschrijving(verkort)" TEXT, '
    'Omschrijving TEXT, "D/C" TEXT)'
)
INSERT = 'INSERT INTO RGScodes VALUES (?, ?, ?, ?, ?)'


def depth_first(rows):
    children = {}
    roots = []
    codes = {r["referentiecode"] for r in rows}
    for position, r in enumerate(rows):
        parent = r["parent"]
        if parent and parent in codes:
            children.setdefault(parent, []).append((r["sortering"], position, r))
        else:
            roots.append(r)
    out = []
    stack = list(reversed(roots))
    while stack:
        r = stack.pop()
        out.append(r)
        below = sorted(children.get(r["referentiecode"], []), key=lambda t: (t[0], t[1]))
        stack.extend(t[2] for t in reversed(below))
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_rgs_db.py RGS_CSV TARGET_DB")
    source, target = sys.argv[1:]
    with open(source, encoding="utf-8", newline="") as f:
        rows = list(csv.DictReader(f))
    ordered = depth_first(rows)
    if len(ordered) != len(rows):
        sys.exit("make_rgs_db: the parent links of the code list form a cycle")
    tmp = target + ".tmp"
    if os.path.exists(tmp):
        os.remove(tmp)
    con = sqlite3.connect(tmp)
    con.execute(CREATE)
    con.executemany(
        INSERT,
        [
            (r["referentiecode"], int(r["nivo"]), r["omschrijving_kort"], r["omschrijving"], r["dc"])
            for r in ordered
        ],
    )
    # Built here so the program can attach the file read-only.
    con.execute("CREATE INDEX idx_rgs_nivo_ref ON RGScodes(Nivo, Referentiecode)")
    con.commit()
    con.close()
    os.replace(tmp, target)


if __name__ == "__main__":
    main()
