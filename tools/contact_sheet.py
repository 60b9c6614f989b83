#!/usr/bin/env python3
"""Draw all glyph stroke files on one contact sheet (PNG).

Reads word/1/1.txt .. 115.txt as the controller reads them, carries every
point into the arm's frame with the controller's mapping (x' = 75 - x,
y' = -295 - y) and draws it as the writer sees the paper: from the arm's
base looking along -y, far side up, -x to the right.  The line width follows
the brush depth 85.30 - z as the simulated brush spreads (0.4 + 1.19 x
depth units, at most 12; no ink above the surface).  Strokes are coloured by their order, from red (first) to blue
(last), with the stroke's number at its start point; every cell is labelled
with the glyph id and its character.  The grey square is the writing area
x' -60..60, y' -425..-305.

Needs PIL and a CJK font (Debian: python3-pil, fonts-wqy-zenhei; run with
/usr/bin/python3 if another python3 comes first on PATH).
"""

import argparse
import colorsys
import os
import sys

from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_glyphs import GLYPH_COUNT, parse_strokes  # noqa: E402

FONT = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"
COLS = 12
PX = 1.5                   # pixels per unit
WORK_SPACE_X = 150.0       # the controller's mapping of a file point to the arm
WORK_SPACE_Y = -295.0
AREA_X = (-60.0, 60.0)     # the writing area in the arm's frame
AREA_Y = (-425.0, -305.0)
MARGIN = 8                 # pixels around the square inside a cell
LABEL = 26                 # label band above the square
CELL_W = int((AREA_X[1] - AREA_X[0]) * PX) + 2 * MARGIN
CELL_H = int((AREA_Y[1] - AREA_Y[0]) * PX) + 2 * MARGIN + LABEL
HEADER = 40
DEFAULT_DEPTH = 3.3        # depth of a point that gives no z
DOWN_HEIGHT = 85.30        # reference down height of file z values
BRUSH_TIP = 0.4            # width of the brush where it just touches
BRUSH_PER_DEPTH = 1.19     # its widening per unit of depth
BRUSH_FLAT = 12.0          # its width pressed flat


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


def writer_view(x, y):
    """A file point as the writer sees it: units right of and below the
    writing area's far left corner (arm x' 60, y' -425)."""
    ax = WORK_SPACE_X / 2 - x
    ay = WORK_SPACE_Y - y
    return AREA_X[1] - ax, ay - AREA_Y[0]


def stroke_colour(k, n):
    hue = 0.0 if n <= 1 else 0.66 * k / (n - 1)
    r, g, b = colorsys.hsv_to_rgb(hue, 0.9, 0.75)
    return (int(r * 255), int(g * 255), int(b * 255))


def draw_glyph(draw, ox, oy, strokes, small):
    def px(x, y):
        right, down = writer_view(x, y)
        return (ox + MARGIN + right * PX, oy + LABEL + MARGIN + down * PX)

    x0, y0 = ox + MARGIN, oy + LABEL + MARGIN
    x1 = x0 + (AREA_X[1] - AREA_X[0]) * PX
    y1 = y0 + (AREA_Y[1] - AREA_Y[0]) * PX
    draw.rectangle([x0, y0, x1, y1], outline=(200, 200, 200))
    mx, my = (x0 + x1) / 2, (y0 + y1) / 2
    for a, b in (((x0, my), (x1, my)), ((mx, y0), (mx, y1))):
        draw.line([a, b], fill=(232, 232, 232))
    for k, points in enumerate(strokes):
        colour = stroke_colour(k, len(strokes))
        prev = None
        for x, y, z in points:
            depth = DEFAULT_DEPTH if z is None else DOWN_HEIGHT - z
            w = min(BRUSH_TIP + BRUSH_PER_DEPTH * depth, BRUSH_FLAT) * PX if depth > 0 else 0
            p = px(x, y)
            if prev is not None:
                draw.line([prev, p], fill=colour, width=max(1, int(round(w))))
            draw.ellipse([p[0] - w / 2, p[1] - w / 2, p[0] + w / 2, p[1] + w / 2],
                         fill=colour)
            prev = p
    for k, points in enumerate(strokes):
        sx, sy = px(points[0][0], points[0][1])
        draw.text((sx + 3, sy - 13), str(k + 1), font=small, fill=(0, 0, 0))


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--word", default=os.path.join(
        here, "..", "data", "defaultcouplets", "word", "1"),
        help="folder of the stroke files (default: data/defaultcouplets/word/1)")
    ap.add_argument("--out", default=os.path.join(here, "..", "docs", "glyphs.png"),
                    help="PNG to write (default: docs/glyphs.png)")
    args = ap.parse_args(argv)

    table = glyph_table()
    rows = (GLYPH_COUNT + COLS - 1) // COLS
    img = Image.new("RGB", (COLS * CELL_W, HEADER + rows * CELL_H), "white")
    draw = ImageDraw.Draw(img)
    label = ImageFont.truetype(FONT, 20)
    small = ImageFont.truetype(FONT, 11)
    draw.text((10, 8), "Glyph stroke files 1-%d as the writer sees the paper "
              "(far side up, -x right); width = brush depth, colour = stroke "
              "order red to blue, number at each stroke's start" % GLYPH_COUNT,
              font=label, fill=(0, 0, 0))
    for gid in range(1, GLYPH_COUNT + 1):
        with open(os.path.join(args.word, "%d.txt" % gid), "rb") as f:
            strokes = parse_strokes(f.read().decode("ascii"))
        ox = ((gid - 1) % COLS) * CELL_W
        oy = HEADER + ((gid - 1) // COLS) * CELL_H
        npts = sum(len(s) for s in strokes)
        draw.text((ox + MARGIN, oy + 3), "%d %s" % (gid, table[gid]),
                  font=label, fill=(0, 0, 0))
        draw.text((ox + CELL_W - 92, oy + 9), "%d strokes %d pts"
                  % (len(strokes), npts), font=small, fill=(110, 110, 110))
        draw_glyph(draw, ox, oy, strokes, small)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    img.save(args.out, optimize=True)
    print("wrote %s (%dx%d)" % (args.out, img.size[0], img.size[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
