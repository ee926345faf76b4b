#!/usr/bin/env python3
"""Writes src/tools/privacy/letter_fold_table.inc: for every character whose
case-folded canonical decomposition differs from itself (Hangul syllables
aside: their decomposition is no matter of case), that decomposition, and
the canonical combining class of every mark that has one.
Run from the repository root; the output is committed."""
import unicodedata as u

out = ["// Written by scripts/make_letter_fold_table.py (Unicode %s); do not edit." % u.unidata_version,
       "// Character -> its case-folded canonical decomposition (at most four code points).",
       "inline constexpr LetterFold kLetterFolds[] = {"]
for cp in range(0xB5, 0x110000):
    if 0xAC00 <= cp <= 0xD7A3 or 0xD800 <= cp <= 0xDFFF:
        continue
    ch = chr(cp)
    if u.category(ch) == 'Cn':
        continue
    s = u.normalize('NFD', u.normalize('NFD', ch).casefold())
    if s == ch:
        continue
    assert len(s) <= 4
    to = ", ".join("0x%X" % ord(c) for c in s)
    out.append("    {0x%X, {%s}}," % (cp, to))
out.append("};")
out.append("// Canonical combining class of every mark whose class is not 0, by code point.")
out.append("inline constexpr MarkClassOf kMarkClasses[] = {")
marks = [(cp, u.combining(chr(cp))) for cp in range(0x110000) if not 0xD800 <= cp <= 0xDFFF and u.combining(chr(cp))]
for i in range(0, len(marks), 8):
    out.append("    " + " ".join("{0x%X, %d}," % m for m in marks[i:i + 8]))
out.append("};")
open("src/tools/privacy/letter_fold_table.inc", "w").write("\n".join(out) + "\n")
