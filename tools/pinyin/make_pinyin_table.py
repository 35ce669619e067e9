#!/usr/bin/env python3
"""Writes the program's pinyin table from Unicode's Unihan database.

Usage:  make_pinyin_table.py Unihan_Readings.txt.bz2 OUT.inc

The readings of a character are taken from these fields of Unihan_Readings,
in this order, so that the most common reading comes first:

  kMandarin     the customary reading (its first value is the one used in the
                mainland);
  kHanyuPinlu   the readings found in a corpus of modern texts, most frequent
                first;
  kTGHZ2013     the readings of the 2013 table of standard characters;
  kXHC1983      the readings of the Modern Chinese Dictionary;
  kHanyuPinyin  the readings of the great dictionary, old ones included.

The three middle fields matter for the simplified characters: for most of
them kHanyuPinyin is empty (it describes the traditional forms), so without
them 长 would have no reading chang and 乐 none yue.

Tone marks are removed; ü is written v, which no other syllable uses, so a
search can tell it apart. A reading that only differs by its tone from an
earlier one is dropped, and at most MAX_READINGS readings are kept: beyond
the fourth, readings are those of classical texts (差 jie, 那 nuo), and every
one more only adds wrong matches.

The output is C++ included by src/core/PinyinTable.cpp:
  Syllables, SyllableStart      the syllables as text, "a" "ai" ... "zuo";
  SetStart, SetSyllables        the distinct lists of readings (a "set"),
                                each as syllable numbers, most common first;
  SetInitials, SetLetters       per set, bit i for the letter 'a' + i: the
                                first letters of its readings, and every
                                letter they contain (v also counts as u);
  PageBlock, BlockSet           character -> set + 1 (0: no reading), in two
                                levels of 256 characters.
"""

import bz2
import re
import sys
import unicodedata

MAX_READINGS = 4
FIELDS = ("kMandarin", "kHanyuPinlu", "kTGHZ2013", "kXHC1983", "kHanyuPinyin")
SYLLABLE = re.compile(r"[a-z]+")


def toneless(reading):
    """A reading without its tone mark, ü as v; None when it is no syllable."""
    out = []
    for ch in unicodedata.normalize("NFD", reading.lower()):
        if ch == "\u0308":  # the diaeresis of ü
            if not out or out[-1] != "u":
                return None
            out[-1] = "v"
        elif unicodedata.combining(ch):
            continue  # a tone mark, or the circumflex of ê
        else:
            out.append(ch)
    text = "".join(out)
    return text if SYLLABLE.fullmatch(text) else None


def values(field, value):
    """The readings of one field, in the field's own order of commonness."""
    if field == "kMandarin":
        return value.split()
    if field == "kHanyuPinlu":
        found = [(m.group(1), int(m.group(2))) for m in re.finditer(r"(\S+?)\((\d+)\)", value)]
        # Most frequent first; equal counts keep the field's order.
        return [r for r, _ in sorted(found, key=lambda pair: -pair[1])]
    readings = []
    for item in value.split():
        readings += item.split(":", 1)[1].split(",")
    return readings


def read_unihan(path):
    fields = {}
    with bz2.open(path, "rt", encoding="utf-8") as source:
        for line in source:
            if line.startswith("#") or not line.strip():
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            if field in FIELDS:
                fields.setdefault(int(code[2:], 16), {})[field] = value
    readings = {}
    for code, by_field in fields.items():
        kept = []
        for field in FIELDS:
            if field not in by_field:
                continue
            for reading in values(field, by_field[field]):
                syllable = toneless(reading)
                if syllable and syllable not in kept:
                    kept.append(syllable)
        if kept:
            readings[code] = kept[:MAX_READINGS]
    return readings


def mask(letters):
    bits = 0
    for ch in letters:
        bits |= 1 << (ord(ch) - ord("a"))
        if ch == "v":
            bits |= 1 << (ord("u") - ord("a"))
    return bits


def rows(numbers, per_line=16, width=0):
    numbers = list(numbers)
    lines = []
    for i in range(0, len(numbers), per_line):
        lines.append("    " + ", ".join(f"{n:{width}}" for n in numbers[i:i + per_line]) + ",")
    return "\n".join(lines)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("\n\n")[1])
    readings = read_unihan(sys.argv[1])

    syllables = sorted({s for lst in readings.values() for s in lst})
    number = {s: i for i, s in enumerate(syllables)}
    sets = sorted({tuple(number[s] for s in lst) for lst in readings.values()})
    set_number = {s: i for i, s in enumerate(sets)}

    pages = (max(readings) >> 8) + 1
    page_block = [0] * pages
    blocks = []
    for page in range(pages):
        block = [0] * 256
        for low in range(256):
            lst = readings.get((page << 8) | low)
            if lst:
                block[low] = set_number[tuple(number[s] for s in lst)] + 1
        if any(block):
            blocks.append(block)
            page_block[page] = len(blocks)  # 0 is the page without readings

    text, starts = "", []
    for s in syllables:
        starts.append(len(text))
        text += s
    starts.append(len(text))
    set_start, set_syllables = [], []
    for s in sets:
        set_start.append(len(set_syllables))
        set_syllables += s
    set_start.append(len(set_syllables))

    out = []
    out.append("// Generated by tools/pinyin/make_pinyin_table.py from Unihan_Readings; do not edit.")
    out.append(f"// {len(readings)} characters, {len(syllables)} syllables, {len(sets)} lists of readings.")
    out.append("")
    out.append(f"constexpr int ReadingsKept = {MAX_READINGS};")
    out.append(f'constexpr char Syllables[] = "{text}";')
    out.append(f"constexpr unsigned short SyllableStart[{len(starts)}] = {{")
    out.append(rows(starts))
    out.append("};")
    out.append(f"constexpr unsigned short SetStart[{len(set_start)}] = {{")
    out.append(rows(set_start))
    out.append("};")
    out.append(f"constexpr unsigned short SetSyllables[{len(set_syllables)}] = {{")
    out.append(rows(set_syllables))
    out.append("};")
    out.append(f"constexpr unsigned SetInitials[{len(sets)}] = {{")
    out.append(rows(mask(syllables[i][0] for i in s) for s in sets))
    out.append("};")
    out.append(f"constexpr unsigned SetLetters[{len(sets)}] = {{")
    out.append(rows(mask("".join(syllables[i] for i in s)) for s in sets))
    out.append("};")
    out.append(f"constexpr unsigned short PageBlock[{pages}] = {{")
    out.append(rows(page_block))
    out.append("};")
    out.append(f"constexpr unsigned short BlockSet[{len(blocks)}][256] = {{")
    for block in blocks:
        out.append("  {")
        out.append(rows(block))
        out.append("  },")
    out.append("};")
    with open(sys.argv[2], "w", encoding="ascii") as target:
        target.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
