#!/usr/bin/env python3
"""Makes the tone table of the characters from Unihan's kMandarin readings.

Reads Unihan_Readings.txt from Debian's unicode-data (/usr/share/unicode, as
Unihan.zip, Unihan_Readings.txt.bz2 or Unihan_Readings.txt) and writes one line
per character: its code point in hex and the tone digits of its readings in
order (1-4, 5 for the neutral tone), e.g. "957F 3".

    make_tones.py [--unihan FILE] --out FILE [--allow-absent]

With --allow-absent, missing Unihan data leaves the table absent (any old one
removed) and exits 0.
"""
import argparse
import bz2
import io
import os
import sys
import unicodedata
import zipfile

SEARCHED = [
    "/usr/share/unicode/Unihan.zip",
    "/usr/share/unicode/Unihan_Readings.txt.bz2",
    "/usr/share/unicode/Unihan_Readings.txt",
]

MARKS = {"\u0304": 1, "\u0301": 2, "\u030c": 3, "\u0300": 4}


def reading_tone(reading):
    """The tone of one pinyin reading: its mark, or 5 for none."""
    for ch in unicodedata.normalize("NFD", reading):
        if ch in MARKS:
            return MARKS[ch]
    return 5


def readings_text(path):
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as z:
            return z.read("Unihan_Readings.txt").decode("utf-8")
    if path.endswith(".bz2"):
        with bz2.open(path, "rt", encoding="utf-8") as f:
            return f.read()
    with io.open(path, encoding="utf-8") as f:
        return f.read()


def tone_lines(text):
    out = []
    for line in text.splitlines():
        if not line.startswith("U+"):
            continue
        fields = line.split("\t")
        if len(fields) != 3 or fields[1] != "kMandarin":
            continue
        tones = []
        for reading in fields[2].split():
            t = reading_tone(reading)
            if t not in tones:
                tones.append(t)
        out.append("%s %s" % (fields[0][2:], "".join(str(t) for t in tones)))
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--unihan")
    parser.add_argument("--out", required=True)
    parser.add_argument("--allow-absent", action="store_true")
    args = parser.parse_args()
    source = args.unihan or next((p for p in SEARCHED if os.path.exists(p)), None)
    if not source or not os.path.exists(source):
        if args.allow_absent:
            if os.path.exists(args.out):
                os.remove(args.out)
            print("make_tones: no Unihan data; the tone table is left out", file=sys.stderr)
            return 0
        print("make_tones: no Unihan data (install unicode-data)", file=sys.stderr)
        return 1
    lines = tone_lines(readings_text(source))
    if not lines:
        print("make_tones: %s holds no kMandarin readings" % source, file=sys.stderr)
        return 0 if args.allow_absent else 1
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    part = args.out + ".part"
    with io.open(part, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(part, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
