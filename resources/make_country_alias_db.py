#!/usr/bin/env python3
"""Builds countryalias.sqlite: written forms of countries under their lookup
key, with the ISO 3166-1 alpha-2 code. The forms come from Debian's
iso-codes data (English names and their Dutch, German and French
translations, alpha-3 codes) and from our own list of usual variants."""
import json
import os
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_iso_db import translator, write_db  # noqa: E402

WHITE = " \t\r\n\v\f"
LANGUAGES = ("nl", "de", "fr")


def lookup_key(text):
    """The key the program computes for a written country: bytes outside
    ASCII become spaces, lower case, apostrophes and question marks go,
    '.', ',' and '-' become spaces, runs of spaces shrink, trimmed."""
    s = "".join(" " if b > 127 else chr(b) for b in text.encode("utf-8"))
    s = s.lower().strip(WHITE)
    s = s.replace("'", "")
    for c in ".,-":
        s = s.replace(c, " ")
    s = s.replace("?", "")
    while "  " in s:
        s = s.replace("  ", " ")
    return s.strip(WHITE)


def spellings(name):
    """The name, its inverted form ("Korea, Republic of" also as "Republic of
    Korea"), without a part in brackets, and written without accents."""
    forms = [name]
    if name.count(", ") == 1:
        head, tail = name.split(", ")
        forms.append(f"{tail} {head}")
    if "(" in name:
        forms.append(name.split("(")[0].strip())
    more = []
    for f in forms:
        umlauts = f.replace("ä", "ae").replace("ö", "oe").replace("ü", "ue").replace("Ä", "Ae") \
            .replace("Ö", "Oe").replace("Ü", "Ue").replace("ß", "ss")
        plain = "".join(c for c in unicodedata.normalize("NFKD", f.replace("ß", "ss"))
                        if not unicodedata.combining(c))
        more += [umlauts, plain]
    return forms + more


def read_variants(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            code, form = line.split("\t", 1)
            rows += [(s, code.strip().upper()) for s in spellings(form.strip())]
    return rows


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: make_country_alias_db.py ISO_JSON_DIR LOCALE_DIR VARIANTS OUTPUT")
    json_dir, locale_dir, variants, output = sys.argv[1:]
    with open(os.path.join(json_dir, "iso_3166-1.json"), encoding="utf-8") as f:
        countries = json.load(f)["3166-1"]
    translations = [translator(os.path.join(locale_dir, lang, "LC_MESSAGES", "iso_3166-1.mo"))
                    for lang in LANGUAGES]

    # Earlier sources win where two countries share a key: our own list first,
    # then the names of iso-codes, then alpha-3 codes.
    forms = read_variants(variants)
    for c in countries:
        for field in ("name", "common_name", "official_name"):
            if field in c:
                for tr in [lambda s: s] + translations:
                    forms += [(s, c["alpha_2"]) for s in spellings(tr(c[field]))]
    forms += [(c["alpha_3"], c["alpha_2"]) for c in countries]

    aliases = {}
    for form, code in forms:
        key = lookup_key(form)
        if key:
            aliases.setdefault(key, code)
    write_db(output,
             "CREATE TABLE countryalias (alias TEXT PRIMARY KEY, ISO2 TEXT NOT NULL)",
             "INSERT INTO countryalias VALUES (?, ?)",
             sorted(aliases.items()))


if __name__ == "__main__":
    main()
