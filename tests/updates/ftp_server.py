#!/usr/bin/python3
"""A real FTP server (pyftpdlib) for the update tests and the fetch benchmark.

Serves --root for one account on a free loopback port and prints the port on
its first line. Ends by itself when its standard input closes (the test that
started it died) or after --time-limit seconds. The password is read from the
environment variable FTP_TEST_PASSWORD.

--size-in-ascii  answers SIZE while the type is still ASCII, as many servers
                 do; without it pyftpdlib refuses SIZE before TYPE I.
--break NAME:N   the first retrieval of NAME breaks off after N bytes (426).
--commands FILE  appends every command verb received to FILE, one a line
                 (verbs only: never an argument, so never the password).

Hostile behaviour, for the tests of the client's bounds:
--echo-password      every refusal (5xx) ends with the password last sent.
--garble-pass N      PASS is answered by a line that is no reply: N letters, then
                     the password.
--size-lie NAME:N    SIZE of NAME answers N, whatever the file holds.
--drip NAME:SECONDS  retrievals of NAME send one byte every SECONDS.
--drip-greeting S    an endless multi-line greeting, one byte every S seconds.
--preliminary N      the greeting is preceded by N preliminary replies (120).
"""
import argparse
import os
import sys
import threading
import time

# No TLS here: pyftpdlib then skips pyOpenSSL, whose import is most of the
# server's start-up time, and every test starts servers of its own.
sys.modules["OpenSSL"] = None

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "tools", "update_server"))
from breaking_file import BreakingFile  # noqa: E402


class DrippingFile(BreakingFile):
    """A file that gives one byte per read, each after a pause."""

    def __init__(self, inner, pause):
        super().__init__(inner, float("inf"))
        self._pause = pause

    def read(self, size=-1):
        time.sleep(self._pause)
        return self._inner.read(1)


def rules(values, convert):
    table = {}
    for rule in values:
        name, _, value = rule.rpartition(":")
        table[name] = convert(value)
    return table


def make_handler(args):
    breaks = rules(args.breaks, int)
    drips = rules(args.drips, float)
    size_lies = rules(args.size_lies, int)

    class Filesystem(AbstractedFS):
        def open(self, filename, mode):
            inner = super().open(filename, mode)
            name = os.path.basename(filename)
            if "r" in mode and name in breaks:
                return BreakingFile(inner, breaks.pop(name), "broken off by the test server")
            if "r" in mode and name in drips:
                return DrippingFile(inner, drips[name])
            return inner

    class Handler(FTPHandler):
        abstracted_fs = Filesystem
        passive_ports = None
        last_password = ""
        # A refused login is answered after 0.1 s, not pyftpdlib's 3 s: the
        # pause is the server's own brake on guessing, far inside every
        # client time-out, and would only make each refused login slow.
        auth_failed_timeout = 0.1

        def handle(self):
            for _ in range(args.preliminary):
                self.push("120 ready in a moment\r\n")
            if args.drip_greeting:
                self.on_connect()
                self._drip(0)
                return
            super().handle()

        def _drip(self, sent):
            if self._closed:
                return
            line = "220-please wait\r\n"
            self.push(line[sent % len(line):][:1])
            self.ioloop.call_later(args.drip_greeting, self._drip, sent + 1)

        def ftp_PASS(self, line):
            self.last_password = line
            if args.garble_pass:
                self.push("x" * args.garble_pass + line + "\r\n")
                return
            return super().ftp_PASS(line)

        def respond(self, resp, logfun=None):
            if args.echo_password and resp.startswith("5"):
                resp += " (password: %s)" % self.last_password
            if logfun is None:
                return super().respond(resp)
            return super().respond(resp, logfun)

        def pre_process_command(self, line, cmd, arg):
            if args.commands:
                with open(args.commands, "a", encoding="ascii") as log:
                    log.write(cmd + "\n")
            return super().pre_process_command(line, cmd, arg)

        def ftp_SIZE(self, path):
            if os.path.basename(path) in size_lies:
                self.respond("213 %d" % size_lies[os.path.basename(path)])
                return
            if args.size_in_ascii and self._current_type == "a":
                self._current_type = "i"
                try:
                    return super().ftp_SIZE(path)
                finally:
                    self._current_type = "a"
            return super().ftp_SIZE(path)

    Handler.masquerade_address = args.masquerade
    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--size-in-ascii", action="store_true")
    parser.add_argument("--break", dest="breaks", action="append", default=[])
    parser.add_argument("--commands")
    parser.add_argument("--echo-password", action="store_true")
    parser.add_argument("--garble-pass", type=int, default=0)
    parser.add_argument("--size-lie", dest="size_lies", action="append", default=[])
    parser.add_argument("--drip", dest="drips", action="append", default=[])
    parser.add_argument("--drip-greeting", type=float, default=0)
    parser.add_argument("--preliminary", type=int, default=0)
    parser.add_argument("--masquerade", help="address announced in PASV replies")
    parser.add_argument("--time-limit", type=float, default=300)
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, os.environ.get("FTP_TEST_PASSWORD", ""), args.root, perm="elr")
    handler = make_handler(args)
    handler.authorizer = authorizer
    handler.banner = "test server ready"
    server = FTPServer(("127.0.0.1", 0), handler)

    # Stop with the test: when stdin closes, or at the time limit.
    def watch_stdin():
        while sys.stdin.buffer.read(4096):
            pass
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    limit = threading.Timer(args.time_limit, lambda: os._exit(0))
    limit.daemon = True
    limit.start()

    print(server.address[1], flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    import logging

    logging.basicConfig(level=logging.WARNING)
    main()
