#!/usr/bin/env python3
"""Convert the stroke-order data into the controller's glyph store.

Reads the npm package hanzi-writer-data 2.0.1 (9,574 characters) and writes
one glyph store: for every character, its strokes in stroke order, each as
the points a stroke file gives it and, at every point, the width of the
stroke's outline there.  The controller's converter (glyphs/glyph_converter)
turns a stored character into stroke file text, taking each point's depth
from that width through the brush curve; the stroke files of the built-in
couplets are made by the same converter (tools/glyph_files).  Also copies
the data's licence ARPHICPL.TXT.

Geometry of the stored points:
  * one stroke per median of the source, in the source's stroke order;
  * the source's 1024-unit box (x 0..1024 to the right, y -124..900 upwards,
    900 being the top) is scaled by 120/1024 onto the square x 15..135,
    y 10..130 of the stroke file, keeping the source's directions (y up, the
    top of the character at y 130):
        x = 15 + sx * 120/1024,  y = 10 + (sy + 124) * 120/1024.
    The controller maps a file point to the arm as x' = 75 - x and
    y' = -295 - y, a half turn, so every point lands in x' -60..60,
    y' -425..-305, and seen from the writer's place at the arm's base
    (looking along -y: far is up, -x is right) every character stands
    upright and unmirrored;
  * each median has its corners rounded (a quadratic arc at every inner
    vertex, tighter at sharp turns so hooks stay hooks) and is carried on at
    both ends, along its direction, to where a round brush end of the local
    width meets the outline's end: a median stops short of the stroke's ends,
    of a pressed start as of the tip of a sweeping tail; it is then resampled
    at equal arc-length steps, consecutive points at most 2 file units apart;
  * every point is moved across the stroke to the middle of the outline
    there (the medians often run off centre), the moves smoothed over the
    point and its two neighbours on each side, and kept only where the point
    gains room; points are added where the moves set two more than 2 units
    apart;
  * x and y are kept to two decimals, as the stroke files print them;
  * the width is twice the distance from the point to the stroke's outline
    (the source's "strokes" SVG path): the widest disc about the point that
    stays inside the stroke, so the ink fills the stroke across and narrows
    where it narrows, to nothing at a tail's tip; in file units to three
    decimals.

Store layout (integers little-endian unless said otherwise):
    "RZGLYPH1", uint32 count, then count index entries sorted by code point
    (uint32 code point, uint32 offset of the record from the file's start,
    uint32 record size), then the records.  A record is a zlib block as Qt's
    qCompress writes it (uint32 big-endian size of the raw record, then the
    zlib stream) of the raw record: varint stroke count; per stroke varint
    point count, then per point x and y in hundredths of a file unit and the
    width in thousandths, the first point's three numbers as they are and
    every later one's as the zigzag varint difference to the point before.

The package comes from --source (a .tgz or an unpacked folder), else from
the cache folder, else from "npm pack"; a fetched or cached .tgz must have
the pinned SHA-512.  With --cache the finished store is kept there too, keyed
by CONVERTER_VERSION and the package, so a rebuild copies it instead of
converting again.  With --allow-absent a package that cannot be had is no
error: the store is then not written (an old one is removed) and the reason
printed; with --remember-failure FILE as well, the reason is kept in FILE and
later runs give up at once while it exists (delete it to try again).
"""

import argparse
import hashlib
import json
import math
import multiprocessing
import os
import re
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import zlib

PACKAGE = "hanzi-writer-data@2.0.1"
PACKAGE_FILE = "hanzi-writer-data-2.0.1.tgz"
PACKAGE_SHA512 = (
    "9db43033e31aaf21a8abba4130864b09dde516ad379d7b89bb092ed7ee946e32"
    "f9f2e53ef4e50b55c324a0dbcdb894a8215edfd5b6cf45f0f80ff2d06b94bbaa"
)
LICENCE = "ARPHICPL.TXT"
STORE_MAGIC = b"RZGLYPH1"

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
CENTRE_SMOOTH = 2         # points on each side in the average of the moves to the middle

XY_UNIT = 100             # stored x and y: hundredths of a file unit
WIDTH_UNIT = 1000         # stored width: thousandths of a file unit


class Unavailable(Exception):
    """The package cannot be had (no npm, no registry, a wrong digest)."""


# ---------------------------------------------------------------- source ---

class Source:
    """The package's files, from a .tgz or an unpacked package folder."""

    def __init__(self, path):
        self.path = path

    def files(self):
        """Yield (name, bytes) of every file of the package, in one pass."""
        if os.path.isfile(self.path):
            with tarfile.open(self.path, "r:gz") as tar:
                for member in tar:
                    if member.isfile() and member.name.startswith("package/"):
                        yield member.name[len("package/"):], tar.extractfile(member).read()
            return
        for name in sorted(os.listdir(self.path)):
            full = os.path.join(self.path, name)
            if os.path.isfile(full):
                with open(full, "rb") as f:
                    yield name, f.read()


def sha512_of(path):
    digest = hashlib.sha512()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def fetch_package(folder):
    """The verified package tarball in folder, fetched with npm if missing."""
    path = os.path.join(folder, PACKAGE_FILE)
    if os.path.isfile(path) and sha512_of(path) == PACKAGE_SHA512:
        return path
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=folder) as tmp:
        try:
            subprocess.run(["npm", "pack", "--silent", "--fetch-retries=1",
                            "--fetch-timeout=30000", PACKAGE],
                           cwd=tmp, check=True, capture_output=True, text=True,
                           timeout=180)
        except (OSError, subprocess.SubprocessError) as e:
            detail = (getattr(e, "stderr", "") or str(e)).strip()
            raise Unavailable("cannot fetch %s with npm: %s" % (PACKAGE, detail))
        fetched = os.path.join(tmp, PACKAGE_FILE)
        if not os.path.isfile(fetched):
            raise Unavailable("npm pack wrote no %s" % PACKAGE_FILE)
        digest = sha512_of(fetched)
        if digest != PACKAGE_SHA512:
            raise Unavailable("%s: unexpected SHA-512 %s" % (PACKAGE_FILE, digest))
        os.replace(fetched, path)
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


def outline_edges(polys):
    """Every edge of the outline as (ax, ay, bx, by, dx, dy, squared length)."""
    edges = []
    for poly in polys:
        n = len(poly)
        for k in range(n):
            ax, ay = poly[k]
            bx, by = poly[(k + 1) % n]
            dx = bx - ax
            dy = by - ay
            edges.append((ax, ay, bx, by, dx, dy, dx * dx + dy * dy))
    return edges


def half_width(p, edges):
    """Distance from p to the outline, or 0 when p lies outside it: a probe
    along no direction, which meets no edge."""
    return probe(p, (0.0, 0.0), edges)[0]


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


def hundredths(v):
    """v in hundredths, rounded exactly as "%.2f" prints it."""
    return int(("%.2f" % v).replace(".", ""))


def probe(p, n, edges):
    """One pass over the outline from p: its distance to the outline (0 when p
    lies outside) and how far the outline lies from p along +n and along -n
    (None where no edge is met)."""
    px, py = p
    nx, ny = n
    best = math.inf
    inside = False
    ahead = behind = None
    for ax, ay, bx, by, dx, dy, ll in edges:
        if (ay > py) != (by > py):
            if px < ax + (py - ay) * (bx - ax) / (by - ay):
                inside = not inside
        t = 0.0 if ll == 0 else ((px - ax) * dx + (py - ay) * dy) / ll
        if t < 0.0:
            t = 0.0
        elif t > 1.0:
            t = 1.0
        ex = px - (ax + dx * t)
        ey = py - (ay + dy * t)
        d = ex * ex + ey * ey
        if d < best:
            best = d
        den = nx * dy - ny * dx
        if den != 0.0:
            wx = ax - px
            wy = ay - py
            u = (wx * ny - wy * nx) / den
            if 0.0 <= u <= 1.0:
                s = (wx * dy - wy * dx) / den
                if s > 0.0:
                    if ahead is None or s < ahead:
                        ahead = s
                elif s < 0.0:
                    if behind is None or -s < behind:
                        behind = -s
    return (math.sqrt(best) if inside else 0.0), ahead, behind


def direction(a, b):
    d = dist(a, b)
    return ((b[0] - a[0]) / d, (b[1] - a[1]) / d) if d > 0 else (1.0, 0.0)


def extend_ends(pts, edges):
    """Carry each end of the centre line on, along its direction, to where the
    brush's round end meets the outline's end: a median stops short of the
    stroke's ends, of a pressed start as of a sweeping tail's tip."""
    if len(pts) < 2 or dist(pts[0], pts[-1]) == 0:
        return pts
    out = list(pts)
    for end, inner in ((0, 1), (-1, -2)):
        p = out[end]
        t = direction(out[inner], p)
        hw, ahead, _ = probe(p, t, edges)
        if hw > 0 and ahead is not None and ahead > hw:
            q = (p[0] + t[0] * (ahead - hw), p[1] + t[1] * (ahead - hw))
            if end == 0:
                out.insert(0, q)
            else:
                out.append(q)
    return out


def centre(pts, edges):
    """Each point moved across the stroke to the middle of the outline there
    (the median may run off centre), smoothed along the stroke, and its
    half-width: the distance to the outline, so that the brush's disc fills
    the stroke across without leaving it. A point is kept where the move
    would bring it no wider room."""
    offsets = []
    before = []
    for k, p in enumerate(pts):
        t = direction(pts[max(0, k - 1)], pts[min(len(pts) - 1, k + 1)])
        n = (-t[1], t[0])
        hw, ahead, behind = probe(p, n, edges)
        before.append(hw)
        if hw > 0 and ahead is not None and behind is not None:
            o = (ahead - behind) / 2
            offsets.append((n[0] * o, n[1] * o))
        else:
            offsets.append((0.0, 0.0))
    out = []
    for k, p in enumerate(pts):
        window = offsets[max(0, k - CENTRE_SMOOTH):k + CENTRE_SMOOTH + 1]
        q = (p[0] + sum(o[0] for o in window) / len(window),
             p[1] + sum(o[1] for o in window) / len(window))
        hw = half_width(q, edges)
        out.append((q, hw) if hw > before[k] else (p, before[k]))
    return out


def within_step(points):
    """Points added between two that the moves to the middle set too far apart."""
    out = [points[0]]
    for q, hw in points[1:]:
        p, hp = out[-1]
        n = int(math.ceil(dist(p, q) * SCALE / STEP))
        for j in range(1, n):
            out.append((lerp(p, q, j / n), hp + (hw - hp) * j / n))
        out.append((q, hw))
    return out


def stroke_points(median, outline):
    """One stroke as stored: [(x, y, width)] in hundredths, hundredths and
    thousandths of a file unit."""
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
    edges = outline_edges(outline_polygons(outline))
    pts = resample(extend_ends(round_corners(src), edges), STEP / SCALE)
    out = []
    for (sx, sy), hw in within_step(centre(pts, edges)):
        x = min(max(FILE_X0 + sx * SCALE, FILE_X0), FILE_X0 + SRC_SIZE * SCALE)
        y = min(max(FILE_Y0 + (sy - SRC_BOTTOM) * SCALE, FILE_Y0), FILE_Y0 + SRC_SIZE * SCALE)
        out.append((hundredths(x), hundredths(y), int(round(2 * hw * SCALE * WIDTH_UNIT))))
    return out


def glyph_strokes(data):
    medians = data["medians"]
    outlines = data["strokes"]
    if len(medians) != len(outlines) or not medians:
        raise ValueError("medians and outlines do not match")
    return [stroke_points(m, o) for m, o in zip(medians, outlines)]


# ----------------------------------------------------------------- store ---

def varint(n, out):
    while True:
        byte = n & 0x7F
        n >>= 7
        if n:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return


def zigzag(n):
    return (n << 1) if n >= 0 else ((-n << 1) - 1)


def encode_record(strokes):
    raw = bytearray()
    varint(len(strokes), raw)
    for points in strokes:
        varint(len(points), raw)
        prev = None
        for point in points:
            if prev is None:
                for v in point:
                    varint(v, raw)
            else:
                for v, w in zip(point, prev):
                    varint(zigzag(v - w), raw)
            prev = point
    return struct.pack(">I", len(raw)) + zlib.compress(bytes(raw), 9)


def convert_one(item):
    """(character, JSON bytes) -> (code point, record); runs in a worker."""
    ch, data = item
    try:
        return ord(ch), encode_record(glyph_strokes(json.loads(data)))
    except (ValueError, KeyError, TypeError, ZeroDivisionError) as e:
        raise ValueError("%s (U+%04X): %s" % (ch, ord(ch), e))


def read_package(source):
    """The characters of the package as [(character, JSON bytes)] and the licence."""
    chars = []
    licence = None
    for name, data in source.files():
        stem, ext = os.path.splitext(name)
        if name == LICENCE:
            licence = data
        elif ext == ".json" and len(stem) == 1:
            chars.append((stem, data))
    if licence is None:
        raise ValueError("the package holds no %s" % LICENCE)
    chars.sort(key=lambda item: ord(item[0]))
    return chars, licence


def build_store(chars, jobs):
    if jobs > 1:
        with multiprocessing.Pool(jobs) as pool:
            records = pool.map(convert_one, chars, chunksize=64)
    else:
        records = [convert_one(c) for c in chars]
    header = STORE_MAGIC + struct.pack("<I", len(records))
    offset = len(header) + 12 * len(records)
    index = bytearray()
    for code, record in records:
        index += struct.pack("<III", code, offset, len(record))
        offset += len(record)
    return header + bytes(index) + b"".join(r for _, r in records)


def write_atomically(path, data):
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=folder, prefix=".tmp-")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(tmp, 0o666 & ~umask)   # as an ordinary new file, not mkstemp's 0600
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


# Raise it whenever a change to this script changes the bytes of the store;
# edits that do not (comments, messages, options) keep the cached store.
CONVERTER_VERSION = 1


def cache_key():
    """What the store depends on: the converter's version and the package."""
    key = "%d:%s" % (CONVERTER_VERSION, PACKAGE_SHA512)
    return hashlib.sha256(key.encode()).hexdigest()[:16]


def default_jobs():
    try:
        return max(1, int(os.environ.get("ROZO_JOBS", "")))
    except ValueError:
        return os.cpu_count() or 1


# ------------------------------------------------------------------ main ---

def make(args):
    """Write the store and the licence; return a line saying what was done."""
    cached_store = cached_licence = None
    if args.cache:
        cached_store = os.path.join(args.cache, "glyphs-%s.bin" % cache_key())
        cached_licence = os.path.join(args.cache, LICENCE)
        if (not args.source and os.path.isfile(cached_store)
                and os.path.isfile(cached_licence)):
            with open(cached_store, "rb") as f:
                store = f.read()
            with open(cached_licence, "rb") as f:
                licence = f.read()
            write_atomically(args.store, store)
            write_atomically(args.licence, licence)
            return "copied the glyph store from %s" % cached_store
    if args.source:
        path = args.source
    else:
        path = fetch_package(args.cache or tempfile.mkdtemp(prefix="rozo-glyphs-"))
    started = time.monotonic()
    chars, licence = read_package(Source(path))
    store = build_store(chars, args.jobs)
    seconds = time.monotonic() - started
    if cached_store:
        write_atomically(cached_store, store)
        write_atomically(cached_licence, licence)
    write_atomically(args.store, store)
    write_atomically(args.licence, licence)
    return ("converted %d characters into %s (%d bytes) in %.1f s with %d jobs"
            % (len(chars), args.store, len(store), seconds, args.jobs))


def main(argv=None):
    ap = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--source", metavar="PKG",
                    help="the package as .tgz or unpacked folder "
                         "(default: the cache's or one fetched with npm)")
    ap.add_argument("--cache", metavar="DIR",
                    help="folder that keeps the fetched package and finished stores")
    ap.add_argument("--store", metavar="FILE", required=True,
                    help="the glyph store to write")
    ap.add_argument("--licence", metavar="FILE", required=True,
                    help="where the data's %s goes" % LICENCE)
    ap.add_argument("--jobs", type=int, default=default_jobs(),
                    help="worker processes of the conversion (default: "
                         "ROZO_JOBS or the number of cores)")
    ap.add_argument("--allow-absent", action="store_true",
                    help="a package that cannot be had is no error")
    ap.add_argument("--remember-failure", metavar="FILE",
                    help="with --allow-absent: keep the reason in FILE and "
                         "give up at once while it exists")
    args = ap.parse_args(argv)
    remembered = args.allow_absent and args.remember_failure
    if remembered and os.path.isfile(args.remember_failure):
        with open(args.remember_failure, encoding="utf-8") as f:
            reason = f.read().strip()
        print("glyph store not built, typed text cannot be written: %s "
              "(remembered from an earlier build; delete %s to try again)"
              % (reason, args.remember_failure))
        return 0
    try:
        print(make(args))
    except Unavailable as e:
        if not args.allow_absent:
            raise SystemExit(str(e))
        for path in (args.store, args.licence):
            if os.path.exists(path):
                os.remove(path)
        if remembered:
            write_atomically(args.remember_failure, (str(e) + "\n").encode())
        print("glyph store not built, typed text cannot be written: %s" % e)
    return 0


if __name__ == "__main__":
    sys.exit(main())
