#!/usr/bin/env python3
"""Check the glyph stroke files 1.txt .. 115.txt of a word/1 folder.

Every file must be text that the controller's stroke parser reads without a
failure and that keeps the brush inside the arm's writing area:
  * ASCII only, LF line ends, the text begins with "m" and ends with one LF,
    no empty line, no tab;
  * every line is "m x y z" or "l x y z": one blank between tokens, no blank
    at the start or end of a line, numbers as -?digits[.digits] with at most
    two decimals; every stroke is a start line and at least one point line;
  * mapped to the arm (x' = 75 - x, y' = -295 - y) every point lies in
    x' -60..60 and y' -425..-305, and its z in 75.55..85.30 (the reference
    down height 85.30 minus a depth of 0, the surface, to 9.75, where the
    default brush lies flat);
  * consecutive points of a stroke lie at most 2 file units apart.
The folder holds no other file.  Prints one line per violation and a summary;
exits 1 when any file fails.

--self-test damages copies of a good file in the ways above and makes sure
each damage is reported.
"""

import argparse
import math
import os
import re
import shutil
import sys
import tempfile

GLYPH_COUNT = 115
WORK_SPACE_X = 150.0
WORK_SPACE_Y = -295.0
ARM_X = (-60.0, 60.0)
ARM_Y = (-425.0, -305.0)
Z_RANGE = (75.55, 85.30)
MAX_STEP = 2.0

NUM = r"-?\d+(?:\.\d{1,2})?"
LINE = re.compile(r"([ml]) (%s) (%s) (%s)\Z" % (NUM, NUM, NUM))


def parse_strokes(text):
    """Read a stroke file text the way the controller does.

    Cuts at every "m", splits each piece into lines and each line at single
    blanks; returns a list of strokes, each a list of (x, y, z) with z None
    where the line gives none.  Raises ValueError where the controller's
    parser would fail."""
    strokes = []
    for piece in text.split("m"):
        if not piece:
            continue
        points = []
        has_start = False
        lines = re.split(r"\r\n|\r|\n", piece)
        if lines[-1] == "":
            lines.pop()   # the line end that closes the piece
        for line in lines:
            tokens = line.replace("(", "").replace(")", "").split(" ")
            head, coords = tokens[0], tokens[1:]
            if head not in ("", "l"):
                continue
            if len(coords) < 2:
                raise ValueError("fewer than two coordinates in %r" % line)
            if head == "l" and len(coords) == 3 and coords[2] == "":
                coords = coords[:2]
            if len(coords) > 3:
                raise ValueError("more than three coordinates in %r" % line)
            vals = [float(c) for c in coords]   # ValueError for "" or junk
            points.append((vals[0], vals[1], vals[2] if len(vals) > 2 else None))
            has_start = has_start or head == ""
        if not has_start:
            raise ValueError("stroke without a start line")
        strokes.append(points)
    return strokes


def check_text(text):
    """Return a list of (line number, message) for one file's bytes."""
    try:
        text = text.decode("ascii")
    except UnicodeDecodeError as e:
        return [(0, "not ASCII (byte %d)" % e.start)]
    problems = []
    if "\r" in text:
        problems.append((0, "CR in the text: lines must end with LF only"))
    if not text.startswith("m"):
        problems.append((1, "the text does not begin with \"m\""))
    if not text.endswith("\n"):
        problems.append((0, "the text does not end with a line end"))
    elif text.endswith("\n\n"):
        problems.append((0, "empty line at the end of the text"))
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    prev = None
    points_in_stroke = 0
    for no, line in enumerate(lines, 1):
        m = LINE.match(line)
        if not m:
            if line == "":
                problems.append((no, "empty line"))
            else:
                problems.append((no, "not \"m x y z\" or \"l x y z\" with single "
                                     "blanks and at most two decimals: %r" % line))
            prev = None
            continue
        kind = m.group(1)
        x, y, z = (float(m.group(k)) for k in (2, 3, 4))
        if kind == "m":
            if no > 1 and points_in_stroke == 0:
                problems.append((no - 1, "stroke without point lines"))
            points_in_stroke = 0
            prev = None
        else:
            points_in_stroke += 1
        ax = WORK_SPACE_X / 2 - x
        ay = WORK_SPACE_Y - y
        if not (ARM_X[0] <= ax <= ARM_X[1] and ARM_Y[0] <= ay <= ARM_Y[1]):
            problems.append((no, "point (%s, %s) maps to arm (%g, %g), outside "
                                 "x %g..%g, y %g..%g" % (m.group(2), m.group(3),
                                 ax, ay, ARM_X[0], ARM_X[1], ARM_Y[0], ARM_Y[1])))
        if not (Z_RANGE[0] <= z <= Z_RANGE[1]):
            problems.append((no, "z %s outside %.2f..%.2f"
                                 % (m.group(4), Z_RANGE[0], Z_RANGE[1])))
        if prev is not None:
            gap = math.sqrt((x - prev[0]) ** 2 + (y - prev[1]) ** 2)
            if gap > MAX_STEP + 1e-9:
                problems.append((no, "%.3f units from the previous point "
                                     "(at most %g)" % (gap, MAX_STEP)))
        prev = (x, y)
    if lines and points_in_stroke == 0 and LINE.match(lines[-1]):
        problems.append((len(lines), "stroke without point lines"))
    if not problems:
        try:
            strokes = parse_strokes(text)
        except ValueError as e:
            problems.append((0, "the controller's parser fails: %s" % e))
        else:
            if sum(len(s) for s in strokes) != len(lines):
                problems.append((0, "the controller's parser reads %d points "
                                    "from %d lines" % (sum(len(s) for s in strokes),
                                                       len(lines))))
    return problems


def check_dir(folder, out=sys.stdout):
    """Check every glyph file of folder; return the number of failed files."""
    expected = ["%d.txt" % i for i in range(1, GLYPH_COUNT + 1)]
    passed = failed = 0
    try:
        present = set(os.listdir(folder))
    except OSError as e:
        print("%s: %s" % (folder, e), file=out)
        present = set()
    for name in sorted(present - set(expected)):
        print("%s: unexpected file in the glyph folder" %
              os.path.join(folder, name), file=out)
        failed += 1
    for name in expected:
        path = os.path.join(folder, name)
        if name not in present:
            print("%s: missing" % path, file=out)
            failed += 1
            continue
        with open(path, "rb") as f:
            problems = check_text(f.read())
        for no, msg in problems[:20]:
            print("%s:%d: %s" % (path, no, msg), file=out)
        if len(problems) > 20:
            print("%s: %d more problems" % (path, len(problems) - 20), file=out)
        if problems:
            failed += 1
        else:
            passed += 1
    print("%d passed, %d failed" % (passed, failed), file=out)
    return failed


def self_test(folder):
    """Damage copies of 1.txt and make sure every damage is caught."""
    with open(os.path.join(folder, "1.txt"), "rb") as f:
        good = f.read()
    first, rest = good.split(b"\n", 1)
    second, rest2 = rest.split(b"\n", 1)
    damages = {
        "blank at the end of a start line": first + b" \n" + rest,
        "blank at the end of a point line": first + b"\n" + second + b" \n" + rest2,
        "CR LF line ends": good.replace(b"\n", b"\r\n"),
        "two line ends at the end": good + b"\n",
        "no line end at the end": good[:-1],
        "empty line inside": first + b"\n\n" + rest,
        "double blank": first.replace(b" ", b"  ", 1) + b"\n" + rest,
        "text before the first m": b"x\n" + good,
        "three decimals": first + b"1\n" + rest,
        "point beyond the writing area": first + b"\nl 135.5 130 82\n" + rest,
        "z above the paper": first + b"\n" + second.rsplit(b" ", 1)[0] + b" 85.31\n" + rest2,
        "z deeper than flat": first + b"\n" + second.rsplit(b" ", 1)[0] + b" 75.5\n" + rest2,
        "gap above 2 units": good + b"m 20 20 82\nl 22.1 20 82\n",
        "stroke without point lines": good + b"m 20 20 82\n",
        "missing z": first + b"\n" + second.rsplit(b" ", 1)[0] + b"\n" + rest2,
        "not ASCII": good + "m 20 20 82\nl 20 21 82\u3000\n".encode("utf-8"),
    }
    failures = 0
    if check_text(good):
        print("self-test: the undamaged file is rejected")
        failures += 1
    for what, text in damages.items():
        if not check_text(text):
            print("self-test: not caught: %s" % what)
            failures += 1
    with tempfile.TemporaryDirectory() as tmp:
        for name in os.listdir(folder):
            shutil.copy(os.path.join(folder, name), tmp)
        os.remove(os.path.join(tmp, "57.txt"))
        with open(os.path.join(tmp, "notes.md"), "w") as f:
            f.write("x\n")
        with open(os.devnull, "w") as null:
            if check_dir(tmp, null) != 2:
                print("self-test: a missing or an extra file is not caught")
                failures += 1
    print("self-test: %d damages tried, %d not caught"
          % (len(damages) + 2, failures))
    return failures


def main(argv=None):
    ap = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("folder", help="the word/1 folder holding 1.txt .. %d.txt"
                    % GLYPH_COUNT)
    ap.add_argument("--self-test", action="store_true",
                    help="check that damaged copies of the files are rejected")
    args = ap.parse_args(argv)
    if args.self_test:
        return 1 if self_test(args.folder) else 0
    return 1 if check_dir(args.folder) else 0


if __name__ == "__main__":
    sys.exit(main())
