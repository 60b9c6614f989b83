#!/usr/bin/env python3
"""A serial peer on a pseudo-terminal for the Win32 serial test; prints the
device path as its first line.

  pty_peer.py echo STALL  reads a 4-byte big-endian length, reads nothing for
                          STALL seconds, reads that many bytes and sends them
                          all back
  pty_peer.py deaf        never reads
Both run until killed.
"""
import os
import pty
import sys
import time
import tty


def read_exactly(fd, count):
    data = b""
    while len(data) < count:
        chunk = os.read(fd, count - len(data))
        if not chunk:
            raise EOFError("the line closed")
        data += chunk
    return data


def main():
    master, slave = pty.openpty()
    tty.setraw(slave)
    # The slave stays open here, so the line survives the program under
    # test closing and opening it again.
    print(os.ttyname(slave), flush=True)
    if sys.argv[1] == "echo":
        stall = float(sys.argv[2])
        length = int.from_bytes(read_exactly(master, 4), "big")
        time.sleep(stall)
        data = read_exactly(master, length)
        view = memoryview(data)
        while view:
            view = view[os.write(master, view):]
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    try:
        main()
    except (OSError, EOFError, KeyboardInterrupt):
        pass
