#!/usr/bin/env python3
"""Builds the country and currency reference databases from Debian's
iso-codes data, with Dutch names where a translation exists."""
import gettext
import json
import os
import sqlite3
import sys


def translator(mo_path):
    try:
        with open(mo_path, "rb") as f:
            return gettext.GNUTranslations(f).gettext
    except OSError:
        print(f"make_iso_db: no translations in {mo_path}, English names used", file=sys.stderr)
        return lambda s: s


def write_db(target, create_sql, insert_sql, rows):
    tmp = target + ".tmp"
    if os.path.exists(tmp):
        os.remove(tmp)
    con = sqlite3.connect(tmp)
    con.execute(create_sql)
    con.executemany(insert_sql, rows)
    con.commit()
    con.close()
    os.replace(tmp, target)


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: make_iso_db.py ISO_JSON_DIR LOCALE_DIR COUNTRY_DB CURRENCY_DB")
    json_dir, locale_dir, country_db, currency_db = sys.argv[1:]

    with open(os.path.join(json_dir, "iso_3166-1.json"), encoding="utf-8") as f:
        countries = json.load(f)["3166-1"]
    nl = translator(os.path.join(locale_dir, "nl", "LC_MESSAGES", "iso_3166-1.mo"))
    # First column the name, second the code: the program reads them by position.
    write_db(country_db,
             'CREATE TABLE "ISO landen" (land TEXT, iso TEXT, iso3 TEXT, naamEN TEXT)',
             'INSERT INTO "ISO landen" VALUES (?, ?, ?, ?)',
             [(nl(c["name"]), c["alpha_2"], c["alpha_3"], c["name"]) for c in countries])

    with open(os.path.join(json_dir, "iso_4217.json"), encoding="utf-8") as f:
        currencies = json.load(f)["4217"]
    nl = translator(os.path.join(locale_dir, "nl", "LC_MESSAGES", "iso_4217.mo"))
    write_db(currency_db,
             "CREATE TABLE isovaluta (valuta TEXT, CURcode TEXT, naamEN TEXT)",
             "INSERT INTO isovaluta VALUES (?, ?, ?)",
             [(nl(c["name"]), c["alpha_3"], c["name"]) for c in currencies])


if __name__ == "__main__":
    main()
