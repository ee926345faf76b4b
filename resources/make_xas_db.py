#!/usr/bin/env python3
"""Builds the payroll explanation database XASuitleg.sqlite from the payroll
element definitions (JSON: per element path a label, a definition and code
texts, Dutch and English) and a CSV list of payroll code values (element
path, code list type, code, Dutch description).

Tables: uitleg (Tag, Antwoord, Toelichting) with the element's own name as
Tag, one row per code and one row with Antwoord "**" that explains the
element as a whole (label, then definition); XASnat (Code, Omschrijving) and
CAOcdLIJST (CaoNR, CAOnm) for nationality and collective-agreement codes,
filled from the rows of the elements Nat and CAOCd when a source has any.
Code texts of the definitions take precedence over the CSV list; where a
tag stands under several paths, the first path that defines it wins."""
import csv
import json
import os
import sqlite3
import sys

SCHEMA = [
    "CREATE TABLE uitleg (Tag TEXT, Antwoord TEXT, Toelichting TEXT, UNIQUE (Tag, Antwoord))",
    "CREATE TABLE XASnat (Code TEXT PRIMARY KEY, Omschrijving TEXT)",
    "CREATE TABLE CAOcdLIJST (CaoNR TEXT PRIMARY KEY, CAOnm TEXT)",
]


def tag_of(path):
    return path.rstrip("/").rsplit("/", 1)[-1]


def dutch(entry, key):
    value = entry.get(key)
    if isinstance(value, dict):
        return (value.get("nl") or "").strip()
    return ""


def element_text(entry):
    label, definition = dutch(entry, "label"), dutch(entry, "definition")
    if label and definition:
        return f"{label}: {definition}"
    return label or definition


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make_xas_db.py CODELIST_CSV DEFINITIONS_JSON TARGET_DB")
    source, definitions, target = sys.argv[1:]
    with open(source, encoding="utf-8", newline="") as f:
        rows = list(csv.DictReader(f))
    with open(definitions, encoding="utf-8") as f:
        entries = json.load(f)["entries"]

    codes = {}  # (tag, code) -> text
    for r in rows:
        codes[(tag_of(r["element_path"]), r["code"])] = r["omschrijving"]
    whole = {}  # tag -> (has definition, text)
    for e in entries:
        tag = tag_of(e["path"])
        text = element_text(e)
        has_definition = bool(dutch(e, "definition"))
        if text and (tag not in whole or (has_definition and not whole[tag][0])):
            whole[tag] = (has_definition, text)
        for code, texts in (e.get("codes") or {}).items():
            nl = (texts.get("nl") or "").strip() if isinstance(texts, dict) else ""
            if nl:
                codes[(tag, code)] = nl

    tmp = target + ".tmp"
    if os.path.exists(tmp):
        os.remove(tmp)
    db = sqlite3.connect(tmp)
    for statement in SCHEMA:
        db.execute(statement)
    for (tag, code), text in sorted(codes.items()):
        if tag == "Nat":
            db.execute("INSERT OR REPLACE INTO XASnat VALUES (?, ?)", (code, text))
        elif tag == "CAOCd":
            db.execute("INSERT OR REPLACE INTO CAOcdLIJST VALUES (?, ?)", (code, text))
        else:
            db.execute("INSERT OR REPLACE INTO uitleg VALUES (?, ?, ?)", (tag, code, text))
    for tag, (_, text) in sorted(whole.items()):
        db.execute("INSERT OR REPLACE INTO uitleg VALUES (?, '**', ?)", (tag, text))
    db.commit()
    db.close()
    os.replace(tmp, target)


if __name__ == "__main__":
    main()
