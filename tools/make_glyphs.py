#!/usr/bin/env python3
"""Generate the glyph stroke files of the built-in couplets.

Reads the stroke-order data of the npm package hanzi-writer-data 2.0.1 and
writes one stroke file per glyph id (1 to 115) into
DIR/word/1/<id>.txt, plus the data's licence DIR/ARPHICPL.TXT.

Geometry of the written files:
  * one stroke per median of the source, in the source's stroke order; each
    stroke is an "m x y z" start line followed by "l x y z" point lines;
  * the source's 1024-unit box (x 0..1024 to the right, y -124..900 upwards,
    900 being the top) is scaled by 120/1024 onto the square x 15..135,
    y 10..130 of the file, keeping the source's directions (y up, the top
    of the character at y 130):
        x = 15 + sx * 120/1024,  y = 10 + (sy + 124) * 120/1024.
    The controller maps a file point to the arm as x' = 75 - x and
    y' = -295 - y, a half turn, so every point lands in x' -60..60,
    y' -425..-305, and seen from the writer's place at the arm's base
    (looking along -y: far is up, -x is right) every character stands
    upright and unmirrored;
  * each median has its corners rounded (a quadratic arc at every inner
    vertex, tighter at sharp turns so hooks stay hooks) and is resampled at
    equal arc-length steps, consecutive points at most 2 file units apart;
  * z = 85.30 - depth at every point, depth growing linearly from 1.5 to 5
    with the local half-width of the stroke (distance from the point to the
    stroke's outline, the source's "strokes" SVG path) between 8 and 40
    source units, smoothed along the stroke: wide parts are pressed deeper;
  * numbers carry at most two decimals; single blanks between tokens, LF line
    ends, no empty line, ASCII only, the text begins with "m" and ends with
    one LF.

Without --source the package is fetched with "npm pack" into a temporary
folder and checked against its pinned SHA-512.
"""

import argparse
import hashlib
import json
import math
import os
import re
import subprocess
import sys
import tarfile
import tempfile

PACKAGE = "hanzi-writer-data@2.0.1"
PACKAGE_SHA512 = (
    "9db43033e31aaf21a8abba4130864b09dde516ad379d7b89bb092ed7ee946e32"
    "f9f2e53ef4e50b55c324a0dbcdb894a8215edfd5b6cf45f0f80ff2d06b94bbaa"
)
LICENCE = "ARPHICPL.TXT"

# The couplets as the controller's couplet buttons list them: upper line,
# lower line, and the glyph id of every character in order.  A character
# that occurs in several couplets has one id throughout.
COUPLETS = [
    ("小黄城外芍药花", "五里十里生朝霞",
     [1, 2, 3, 4, 5, 6, 7], [8, 9, 10, 9, 11, 12, 13]),
    ("德为至宝一生用", "心作良田百世耕",
     [14, 15, 16, 17, 18, 11, 19], [20, 21, 22, 23, 24, 25, 26]),
    ("秋风萧瑟天气凉", "草木摇落露为霜",
     [27, 28, 29, 30, 31, 32, 33], [34, 35, 36, 37, 38, 15, 39]),
    ("红军不怕远征难", "万水千山只等闲",
     [40, 41, 42, 43, 44, 45, 46], [47, 48, 49, 50, 51, 52, 53]),
    ("赤橙黄绿青蓝紫", "谁持彩练当空舞",
     [54, 55, 2, 57, 58, 59, 60], [61, 62, 63, 64, 65, 66, 67]),
    ("天生我材必有用", "千金散尽还复来",
     [31, 11, 69, 70, 71, 72, 19], [49, 73, 74, 75, 76, 77, 78]),
    ("人生得意须尽欢", "莫使金樽空对月",
     [79, 11, 80, 81, 82, 75, 83], [84, 85, 73, 86, 66, 87, 88]),
    ("春花秋月何时了", "昔年往事知多少",
     [89, 7, 27, 88, 90, 91, 92], [93, 94, 95, 96, 97, 98, 99]),
    ("两只黄鹂鸣翠柳", "一行白鹭上青天",
     [100, 51, 2, 101, 102, 103, 104], [18, 105, 106, 107, 108, 58, 31]),
    ("滚滚长江东逝水", "浪花淘尽英雄",
     [109, 109, 110, 111, 112, 113, 48], [114, 7, 115, 75, 56, 68]),
]
GLYPH_COUNT = 115

# Source box and its place in the file's drawing space.
SRC_SIZE = 1024.0
SRC_TOP = 900.0
SRC_BOTTOM = SRC_TOP - SRC_SIZE   # -124
SCALE = 120.0 / SRC_SIZE
FILE_X0 = 15.0
FILE_Y0 = 10.0

MAX_STEP = 2.0            # largest allowed distance of consecutive points
STEP = 1.9                # resampling step, leaves room for rounding
CORNER_RADIUS = 60.0      # source units cut off each side of a vertex
CURVE_SAMPLES = 8         # samples per rounded corner and per outline curve

DOWN_HEIGHT = 85.30       # reference down height of file z values
DEPTH_MIN, DEPTH_MAX = 1.5, 5.0
HALF_WIDTH_MIN, HALF_WIDTH_MAX = 8.0, 40.0   # source units
WIDTH_SMOOTH = 3          # points on each side in the half-width average


def glyph_table():
    """Return {glyph id: character}, checking the table is consistent."""
    by_id = {}
    by_char = {}
    for upper, lower, upper_ids, lower_ids in COUPLETS:
        text = upper + lower
        ids = upper_ids + lower_ids
        if len(text) != len(ids):
            raise ValueError("couplet %s%s: %d characters, %d ids"
                             % (upper, lower, len(text), len(ids)))
        for ch, gid in zip(text, ids):
            if by_id.setdefault(gid, ch) != ch:
                raise ValueError("glyph %d stands for %s and %s"
                                 % (gid, by_id[gid], ch))
            if by_char.setdefault(ch, gid) != gid:
                raise ValueError("%s has ids %d and %d"
                                 % (ch, by_char[ch], gid))
    if sorted(by_id) != list(range(1, GLYPH_COUNT + 1)):
        raise ValueError("glyph ids are not exactly 1..%d" % GLYPH_COUNT)
    return by_id


# ---------------------------------------------------------------- source ---

class Source:
    """The package's files, from a .tgz or an unpacked package folder."""

    def __init__(self, path):
        self.path = path
        self.tar = tarfile.open(path, "r:gz") if os.path.isfile(path) else None

    def read(self, name):
        if self.tar is not None:
            member = self.tar.extractfile("package/" + name)
            if member is None:
                raise KeyError(name)
            return member.read()
        with open(os.path.join(self.path, name), "rb") as f:
            return f.read()

    def char(self, ch):
        return json.loads(self.read(ch + ".json").decode("utf-8"))


def fetch_package(workdir):
    """Fetch the package tarball with npm into workdir; return its path."""
    try:
        out = subprocess.run(["npm", "pack", "--silent", PACKAGE],
                             cwd=workdir, check=True, capture_output=True,
                             text=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        detail = getattr(e, "stderr", "") or str(e)
        raise SystemExit("cannot fetch %s with npm: %s" % (PACKAGE, detail))
    names = [line.strip() for line in out.splitlines() if line.strip()]
    path = os.path.join(workdir, names[-1])
    with open(path, "rb") as f:
        digest = hashlib.sha512(f.read()).hexdigest()
    if digest != PACKAGE_SHA512:
        raise SystemExit("%s: unexpected SHA-512 %s" % (path, digest))
    return path


# -------------------------------------------------------------- geometry ---

def dist(a, b):
    dx = a[0] - b[0]
    dy = a[1] - b[1]
    return math.sqrt(dx * dx + dy * dy)


def lerp(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)


def quad(p0, p1, p2, t):
    u = 1.0 - t
    return (u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0],
            u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1])


def cubic(p0, p1, p2, p3, t):
    u = 1.0 - t
    a, b, c, d = u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t
    return (a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0],
            a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1])


def outline_polygons(path):
    """Flatten an SVG path of absolute M/L/Q/C/Z commands into polygons."""
    tokens = re.findall(r"[A-Za-z]|-?\d+(?:\.\d+)?", path)
    polys = []
    cur = None
    i = 0

    def nums(n):
        nonlocal i
        vals = [float(t) for t in tokens[i:i + n]]
        if len(vals) != n or any(t.isalpha() for t in tokens[i:i + n]):
            raise ValueError("bad outline path: %s" % path)
        i += n
        return [(vals[k], vals[k + 1]) for k in range(0, n, 2)]

    while i < len(tokens):
        cmd = tokens[i]
        i += 1
        if cmd == "M":
            cur = nums(2)
            polys.append(cur)
        elif cmd == "L":
            cur.extend(nums(2))
        elif cmd == "Q":
            c1, p = nums(4)
            p0 = cur[-1]
            cur.extend(quad(p0, c1, p, k / CURVE_SAMPLES)
                       for k in range(1, CURVE_SAMPLES + 1))
        elif cmd == "C":
            c1, c2, p = nums(6)
            p0 = cur[-1]
            cur.extend(cubic(p0, c1, c2, p, k / CURVE_SAMPLES)
                       for k in range(1, CURVE_SAMPLES + 1))
        elif cmd == "Z":
            cur = None
        else:
            raise ValueError("unsupported path command %r" % cmd)
    return polys


def half_width(p, polys):
    """Distance from p to the outline, or 0 when p lies outside it."""
    best = float("inf")
    inside = False
    for poly in polys:
        n = len(poly)
        for k in range(n):
            a = poly[k]
            b = poly[(k + 1) % n]
            if (a[1] > p[1]) != (b[1] > p[1]):
                xc = a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1])
                if p[0] < xc:
                    inside = not inside
            dx = b[0] - a[0]
            dy = b[1] - a[1]
            ll = dx * dx + dy * dy
            t = 0.0 if ll == 0 else ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / ll
            t = min(1.0, max(0.0, t))
            best = min(best, dist(p, (a[0] + dx * t, a[1] + dy * t)))
    return best if inside else 0.0


def round_corners(pts):
    """Replace every inner vertex by a quadratic arc between two cut points.

    The cut is at most half of each neighbouring segment and shrinks with
    the sharpness of the turn, so straight runs stay straight and hooks keep
    their tip."""
    if len(pts) < 3:
        return list(pts)
    out = [pts[0]]
    for k in range(1, len(pts) - 1):
        a, v, b = pts[k - 1], pts[k], pts[k + 1]
        la, lb = dist(a, v), dist(v, b)
        cos_turn = ((v[0] - a[0]) * (b[0] - v[0])
                    + (v[1] - a[1]) * (b[1] - v[1])) / (la * lb)
        d = min(CORNER_RADIUS * (0.25 + 0.75 * max(cos_turn, 0.0)),
                0.5 * la, 0.5 * lb)
        ca = lerp(v, a, d / la)
        cb = lerp(v, b, d / lb)
        out.append(ca)
        out.extend(quad(ca, v, cb, j / CURVE_SAMPLES)
                   for j in range(1, CURVE_SAMPLES + 1))
    out.append(pts[-1])
    return out


def resample(pts, step):
    """Points at equal arc-length steps of at most `step`, ends included."""
    cum = [0.0]
    for k in range(1, len(pts)):
        cum.append(cum[-1] + dist(pts[k - 1], pts[k]))
    total = cum[-1]
    n = max(1, int(math.ceil(total / step)))
    out = []
    seg = 1
    for j in range(n + 1):
        s = total * j / n
        while seg < len(pts) - 1 and cum[seg] < s:
            seg += 1
        span = cum[seg] - cum[seg - 1]
        t = 0.0 if span == 0 else (s - cum[seg - 1]) / span
        out.append(lerp(pts[seg - 1], pts[seg], min(1.0, max(0.0, t))))
    out[-1] = pts[-1]
    return out


def depth_for(hw):
    t = (hw - HALF_WIDTH_MIN) / (HALF_WIDTH_MAX - HALF_WIDTH_MIN)
    return DEPTH_MIN + (DEPTH_MAX - DEPTH_MIN) * min(1.0, max(0.0, t))


def fmt(v):
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


def stroke_lines(median, outline):
    """The "m"/"l" lines of one stroke."""
    src = []
    for x, y in median:
        if not (0 <= x <= SRC_SIZE and SRC_BOTTOM <= y <= SRC_TOP):
            raise ValueError("median point %s outside the source box"
                             % ((x, y),))
        p = (float(x), float(y))
        if not src or p != src[-1]:
            src.append(p)
    if len(src) == 1:
        src.append(src[0])
    pts = resample(round_corners(src), STEP / SCALE)
    polys = outline_polygons(outline)
    widths = [half_width(p, polys) for p in pts]
    lines = []
    for k, (sx, sy) in enumerate(pts):
        window = widths[max(0, k - WIDTH_SMOOTH):k + WIDTH_SMOOTH + 1]
        hw = sum(window) / len(window)
        x = FILE_X0 + sx * SCALE
        y = FILE_Y0 + (sy - SRC_BOTTOM) * SCALE
        z = DOWN_HEIGHT - depth_for(hw)
        lines.append("%s %s %s %s" % ("m" if k == 0 else "l",
                                      fmt(x), fmt(y), fmt(z)))
    return lines


def glyph_text(data):
    medians = data["medians"]
    outlines = data["strokes"]
    if len(medians) != len(outlines) or not medians:
        raise ValueError("medians and outlines do not match")
    lines = []
    for median, outline in zip(medians, outlines):
        lines.extend(stroke_lines(median, outline))
    return "\n".join(lines) + "\n"


# ------------------------------------------------------------------ main ---

def generate(source, outdir):
    """Write word/1/<id>.txt and the licence below outdir."""
    table = glyph_table()
    word = os.path.join(outdir, "word", "1")
    os.makedirs(word, exist_ok=True)
    for gid in sorted(table):
        text = glyph_text(source.char(table[gid]))
        with open(os.path.join(word, "%d.txt" % gid), "wb") as f:
            f.write(text.encode("ascii"))
    with open(os.path.join(outdir, LICENCE), "wb") as f:
        f.write(source.read(LICENCE))


def compare(expected_dir, actual_dir):
    """Return a list of differences between two generated trees."""
    problems = []
    exp_word = os.path.join(expected_dir, "word", "1")
    act_word = os.path.join(actual_dir, "word", "1")
    names = set(os.listdir(exp_word))
    have = set(os.listdir(act_word)) if os.path.isdir(act_word) else set()
    for name in sorted(have - names):
        problems.append("word/1/%s: not produced by the generator" % name)
    rel = ["word/1/" + n for n in sorted(names)] + [LICENCE]
    for r in rel:
        a = os.path.join(actual_dir, r)
        if not os.path.isfile(a):
            problems.append("%s: missing" % r)
            continue
        with open(os.path.join(expected_dir, r), "rb") as f:
            want = f.read()
        with open(a, "rb") as f:
            got = f.read()
        if want != got:
            problems.append("%s: differs from the regenerated file" % r)
    return problems


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.join(here, "..", "data", "defaultcouplets")
    ap = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--source", metavar="PKG",
                    help="the package as .tgz or unpacked folder "
                         "(default: fetch %s with npm)" % PACKAGE)
    ap.add_argument("--out", metavar="DIR", default=default_out,
                    help="folder that receives word/1/*.txt and %s "
                         "(default: data/defaultcouplets)" % LICENCE)
    ap.add_argument("--check", metavar="DIR",
                    help="regenerate into a temporary folder and compare "
                         "byte for byte with DIR (a defaultcouplets folder)")
    args = ap.parse_args(argv)

    with tempfile.TemporaryDirectory() as tmp:
        src_path = args.source or fetch_package(tmp)
        source = Source(src_path)
        if args.check:
            fresh = os.path.join(tmp, "fresh")
            generate(source, fresh)
            problems = compare(fresh, args.check)
            for p in problems:
                print("%s: %s" % (args.check, p))
            if problems:
                print("%d differences" % len(problems))
                return 1
            print("%d glyph files and %s reproduced byte for byte"
                  % (GLYPH_COUNT, LICENCE))
            return 0
        generate(source, args.out)
        print("wrote %d glyph files to %s"
              % (GLYPH_COUNT, os.path.normpath(os.path.join(args.out, "word", "1"))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
