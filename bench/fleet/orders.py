#!/usr/bin/env python3
"""The fleet benchmark's orders and their check against the armsim frame logs.

make WORK N: reference.csv (every character once), single.csv (4 orders) and
orders.csv (N orders). Every upper line begins with 福 and every lower line
with 寿, which no other place holds, so a line's path packets are found only
where a line begins.
check WORK ARMS: reads the frame logs and prints the figures, the headline last.
"""
import csv
import itertools
import os
import statistics
import sys

FIRST_UPPER, FIRST_LOWER = "福", "寿"
POOL = "春夏秋冬东南西北山水风云花月江河"


def make(work, n):
    pairs = list(itertools.permutations(POOL, 2))
    lines = ["".join(p) for p in pairs]
    needed = 2 * (n + 4)
    if needed > len(lines):
        sys.exit(f"at most {len(lines) // 2 - 4} orders")
    # Spread over the pool: line k and line k + half never share a start.
    chosen = lines[0:needed:1]

    def write(name, rows):
        with open(os.path.join(work, name), "w", newline="", encoding="utf-8") as f:
            w = csv.writer(f)
            w.writerow(["upper", "lower"])
            w.writerows(rows)

    write("reference.csv", [[FIRST_UPPER + POOL[:8], FIRST_LOWER + POOL[8:]]])
    orders = [[FIRST_UPPER + chosen[2 * i], FIRST_LOWER + chosen[2 * i + 1]]
              for i in range(n + 4)]
    write("single.csv", orders[:4])
    write("orders.csv", orders[4:])


def frames(path, anchor):
    """(time, bytes) of every frame the arm received, on the wall clock."""
    out = []
    if not os.path.exists(path):
        return out
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) < 2 or parts[1] == "BAD":
                continue
            out.append((anchor + float(parts[0]), tuple(int(b, 16) for b in parts[1:])))
    return out


def is_path(b):
    return len(b) > 5 and b[3] == 70 and b[4] == 4


def is_table_move(b):
    return len(b) > 7 and b[3] == 190 and b[5] == 136 and b[6] == 6 and b[4] != 2


def arm_frames(work, name):
    d = os.path.join(work, name)
    with open(os.path.join(d, "anchor")) as f:
        anchor = float(f.read())
    return frames(os.path.join(d, "frames.log"), anchor)


def submitted(path):
    """entry id -> (submit time s, upper, lower) from rozo-fleet's output."""
    out = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 4 and parts[2] == "/":
                out[parts[0]] = (int(parts[0].split("-")[0]) / 1000.0, parts[1], parts[3])
    return out


def find_all(seq, sub):
    hits, n = [], len(sub)
    first = sub[0]
    for i in range(len(seq) - n + 1):
        if seq[i] == first and seq[i:i + n] == sub:
            hits.append(i)
    return hits


def check(work, arms):
    ref = arm_frames(work, "ref")
    reference = open(os.path.join(work, "reference.csv"), encoding="utf-8").read().split("\n")[1]
    characters = reference.replace(",", "").strip()
    # Each character's path packets: from its table move to the next.
    glyph, current, k = {}, None, -1
    for _, b in ref:
        if is_table_move(b):
            k += 1
            if k >= len(characters):
                break
            current = glyph.setdefault(characters[k], [])
        elif is_path(b) and current is not None:
            current.append(b)
    if len(glyph) != len(characters) or not all(glyph.values()):
        sys.exit("fleet: the reference order was not written whole")

    def packets(line):
        return [p for c in line for p in glyph[c]]

    def written(names, orders):
        """entry id -> [(arm, first stroke time, end time)] of its complete writes."""
        done = {e: [] for e in orders}
        for name in names:
            fr = arm_frames(work, name)
            seq = [b for _, b in fr if is_path(b)]
            times = [t for t, b in fr if is_path(b)]
            line_start = glyph[FIRST_UPPER][0]
            for e, (_, upper, lower) in orders.items():
                # The upper line whole and the lower line right after it, whole,
                # then the next order's start or the log's end.
                up, low = packets(upper), packets(lower)
                whole = up + low
                for i in find_all(seq, whole):
                    end = i + len(whole)
                    if end == len(seq) or seq[end] == line_start:
                        done[e].append((name, times[i], times[end - 1]))
        return done

    single = submitted(os.path.join(work, "submitted-single.txt"))
    single_done = written(["ref"], single)
    if any(len(v) != 1 for v in single_done.values()):
        sys.exit("fleet: the single arm did not write its orders once each")
    start = min(s for s, _, _ in single.values())
    end = max(w[0][2] for w in single_done.values())
    single_rate = 2 * len(single) / (end - start) * 3600

    orders = submitted(os.path.join(work, "submitted.txt"))
    names = [f"arm-{i}" for i in range(1, arms + 1)]
    done = written(names, orders)
    once = sum(1 for v in done.values() if len(v) == 1)
    lost = sum(1 for v in done.values() if not v)
    twice = sum(1 for v in done.values() if len(v) > 1)
    waits = [done[e][0][1] - orders[e][0] for e in orders if done[e]]
    start = min(s for s, _, _ in orders.values())
    end = max(w[0][2] for w in done.values() if w)
    fleet_rate = 2 * (once + twice) / (end - start) * 3600
    per_arm = {}
    for v in done.values():
        for name, _, _ in v:
            per_arm[name] = per_arm.get(name, 0) + 1
    print("orders per arm: " + ", ".join(f"{n} {per_arm.get(n, 0)}" for n in names))
    print(f"one arm alone: {single_rate:.0f} sheets/hour ({len(single)} orders)")
    print(f"submit to first stroke: median {statistics.median(waits):.2f} s, "
          f"worst {max(waits):.2f} s")
    print(f"fleet: {fleet_rate:.0f} sheets/hour in {end - start:.1f} s, "
          f"{fleet_rate / (8 * single_rate):.2f} x 8 arms' {8 * single_rate:.0f}")
    print(f"fleet: {once} of {len(orders)} orders written complete exactly once, "
          f"{lost} lost, {twice} written twice; first stroke median "
          f"{statistics.median(waits):.2f} s, worst {max(waits):.2f} s; "
          f"{fleet_rate:.0f} sheets/hour = {fleet_rate / (8 * single_rate):.2f} x 8 x one arm")
    if once != len(orders):
        sys.exit(1)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]))
    else:
        check(sys.argv[2], int(sys.argv[3]))
