#!/usr/bin/env python3
"""Writes src/tools/letter_fold_table.inc: for the letters of the Latin,
Greek and Cyrillic blocks, the canonical decomposition of the case-folded
letter, and the combining classes of the combining diacritical marks.
Run from the repository root; the output is committed."""
import unicodedata as u

RANGES = [(0xB5, 0xB5), (0xC0, 0x24F), (0x300, 0x36F), (0x370, 0x3FF), (0x400, 0x4FF), (0x1E00, 0x1EFF)]

out = ["// Written by scripts/make_letter_fold_table.py (Unicode %s); do not edit." % u.unidata_version,
       "// Letter -> its case-folded canonical decomposition (at most three code points).",
       "inline constexpr LetterFold kLetterFolds[] = {"]
for a, b in RANGES:
    for cp in range(a, b + 1):
        ch = chr(cp)
        if u.category(ch) == 'Cn':
            continue
        s = u.normalize('NFD', u.normalize('NFD', ch).casefold())
        if s == ch:
            continue
        assert len(s) <= 3
        to = ", ".join("0x%X" % ord(c) for c in s)
        out.append("    {0x%X, {%s}}," % (cp, to))
out.append("};")
out.append("// Canonical combining class of U+0300..U+036F.")
out.append("inline constexpr unsigned char kMarkClasses[] = {")
classes = [u.combining(chr(c)) for c in range(0x300, 0x370)]
for i in range(0, len(classes), 16):
    out.append("    " + ", ".join(str(c) for c in classes[i:i + 16]) + ",")
out.append("};")
open("src/tools/letter_fold_table.inc", "w").write("\n".join(out) + "\n")
