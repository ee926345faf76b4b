#!/usr/bin/env python3
"""Builds the payroll explanation database XASuitleg.sqlite from a CSV list of
payroll code values (element path, code list type, code, Dutch description).

Tables: uitleg (Tag, Antwoord, Toelichting) with the element's own name as
Tag; XASnat (Code, Omschrijving) and CAOcdLIJST (CaoNR, CAOnm) for
nationality and collective-agreement codes, filled from the rows of the
elements Nat and CAOCd when the list has any."""
import csv
import os
import sqlite3
import sys

SCHEMA = [
    "CREATE TABLE uitleg (Tag TEXT, Antwoord TEXT, Toelichting TEXT, UNIQUE (Tag, Antwoord))",
    "CREATE TABLE XASnat (Code TEXT PRIMARY KEY, Omschrijving TEXT)",
    "CREATE TABLE CAOcdLIJST (CaoNR TEXT PRIMARY KEY, CAOnm TEXT)",
]


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_xas_db.py CODELIST_CSV TARGET_DB")
    source, target = sys.argv[1:]
    with open(source, encoding="utf-8", newline="") as f:
        rows = list(csv.DictReader(f))
    tmp = target + ".tmp"
    if os.path.exists(tmp):
        os.remove(tmp)
    db = sqlite3.connect(tmp)
    for statement in SCHEMA:
        db.execute(statement)
    for r in rows:
        tag = r["element_path"].rstrip("/").rsplit("/", 1)[-1]
        code, text = r["code"], r["omschrijving"]
        if tag == "Nat":
            db.execute("INSERT OR REPLACE INTO XASnat VALUES (?, ?)", (code, text))
        elif tag == "CAOCd":
            db.execute("INSERT OR REPLACE INTO CAOcdLIJST VALUES (?, ?)", (code, text))
        else:
            db.execute("INSERT OR REPLACE INTO uitleg VALUES (?, ?, ?)", (tag, code, text))
    db.commit()
    db.close()
    os.replace(tmp, target)


if __name__ == "__main__":
    main()
