#!/usr/bin/env python3
"""The stroke files put characters upright on paper.

Each stroke is carried into arm coordinates with the controller's mapping
(x' = 75 - x, y' = -295 - y) and compared with how the character is written:
horizontal strokes run left to right, which in the arm's frame is toward -x
(the writer at the base looks along -y, so -x is to the right); vertical
strokes run from the top, the far end, toward the base: toward +y.
"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools"))
from check_glyphs import WORK_SPACE_X, WORK_SPACE_Y, parse_strokes  # noqa: E402

WORD = os.path.join(ROOT, "data", "defaultcouplets", "word", "1")
# Glyph ids of the characters looked at, from the couplet table.
IDS = {"小": 1, "五": 8, "十": 10, "一": 18}


def to_arm(x, y):
    return WORK_SPACE_X / 2 - x, WORK_SPACE_Y - y


def arm_strokes(char):
    with open(os.path.join(WORD, "%d.txt" % IDS[char]), "rb") as f:
        strokes = parse_strokes(f.read().decode("ascii"))
    return [[to_arm(x, y) for x, y, _ in points] for points in strokes]


def mean_x(points):
    return sum(p[0] for p in points) / len(points)


class GlyphOrientation(unittest.TestCase):
    # character, stroke (from 1), axis along which it runs, direction in the arm's frame
    RUNS = [
        ("一", 1, "x", -1),   # the single horizontal: toward -x
        ("十", 1, "x", -1),   # its horizontal
        ("十", 2, "y", +1),   # its vertical: from the far end toward the base
        ("五", 1, "x", -1),   # the top horizontal
        ("小", 1, "y", +1),   # the vertical hook, downward
    ]

    def test_strokes_run_as_written(self):
        for char, number, axis, sign in self.RUNS:
            with self.subTest(char=char, stroke=number):
                points = arm_strokes(char)[number - 1]
                k = 0 if axis == "x" else 1
                other = 1 - k
                along = (points[-1][k] - points[0][k]) * sign
                across = abs(points[-1][other] - points[0][other])
                self.assertGreater(along, 40, points[:1] + points[-1:])
                self.assertLess(across, along / 3, points[:1] + points[-1:])

    def test_left_is_left_for_the_writer(self):
        # The left dot of 小 (its second stroke) lies left of the hook, that is
        # toward +x; the right dot toward -x.
        hook, left, right = arm_strokes("小")
        self.assertGreater(mean_x(left), mean_x(hook) + 10)
        self.assertLess(mean_x(right), mean_x(hook) - 10)

    def test_the_top_lies_at_the_far_end(self):
        # 十's horizontal crosses the vertical's upper half; 五's first stroke is
        # its top, farther along -y than all of its last stroke, the bottom line.
        horizontal, vertical = arm_strokes("十")
        crossing = sum(p[1] for p in horizontal) / len(horizontal)
        self.assertLess(crossing, (vertical[0][1] + vertical[-1][1]) / 2)
        five = arm_strokes("五")
        self.assertLess(max(p[1] for p in five[0]), min(p[1] for p in five[-1]))


if __name__ == "__main__":
    unittest.main()
