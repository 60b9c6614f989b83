#!/usr/bin/python3
"""A small update server for demonstrations: the version service and an FTP
server (pyftpdlib) on loopback, serving signed software packages that it
builds from a staged installation of the working tree.

  update_server.py --stage build/stage --work DIR [--installed 100] [--newest 103]
                   [--service-port 10086] [--ftp-port 0] [--user demo]
                   [--firmware-code N] [--firmware-bytes 12000]

For every version code from --installed + 1 to --newest it writes
update_1.0.N.zip (the programs and images of --stage, plus release_notes.txt
naming the version) into DIR/ftp/software/x64, and signs it with minisign
using a key pair it makes in DIR/keys, with the trusted comment
"file:<name> code:<code> kind:software" that the clients require. The FTP password is read from the environment
variable UPDATE_SERVER_PASSWORD and never printed.

With --firmware-code N it also writes the firmware package
arm_server_V1.0.1_N.zip into DIR/ftp/firmware, signed the same way (with
"kind:firmware"): the folder
vantor_armfile holding the image arm_7.bin (--firmware-bytes pseudo-random
bytes, the same for the same code); "arm_new_version" and
"arm_new_version_test" give its record.

To show a transfer that breaks off, create an empty file DIR/break-once/NAME:
the next retrieval of package NAME stops half-way (and the file is removed).

Once listening it prints, one a line: "service-port N", "ftp-port N",
"public-key RW..." and "ready". It ends when its standard input closes or on
SIGTERM.

The version service answers each request line on a connection, in order, for
as long as the connection stays open: the four software keywords give the
newest version's record, "calligraphy_version_N" after one of them the record
of the version N below the newest. Anything else closes the connection.
Records are GBK text, "*"-separated: code, package name, date, information,
package directory, version number, size.
"""
import argparse
import os
import random
import re
import shutil
import socketserver
import subprocess
import sys
import threading
import zipfile

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from breaking_file import BreakingFile  # noqa: E402

SOFTWARE_KEYWORDS = {
    "calligraphy_new_version_test",
    "calligraphy_new_version",
    "calligraphy_new_version_32_test",
    "calligraphy_new_version_32",
}
PACKAGE_DIRECTORY = "/software/x64"
FIRMWARE_KEYWORDS = {"arm_new_version_test", "arm_new_version"}
FIRMWARE_DIRECTORY = "/firmware"
FIRMWARE_IMAGE = "vantor_armfile/arm_7.bin"
# What a package carries from the staged installation. Never settings.ini
# (it holds the site's account and key) nor version_info/ (the updater
# records each version itself).
PACKAGE_PROGRAMS = ["Rozovoreziz", "update"]
PACKAGE_FOLDERS = ["image"]


def version_text(code):
    return "1.0.%d" % (code - 100)


def package_name(code):
    return "update_%s.zip" % version_text(code)


def build_package_body(stage, path):
    """The staged programs and images, the same in every version's package."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name in PACKAGE_PROGRAMS:
            source = os.path.join(stage, name)
            if os.path.isfile(source):
                archive.write(source, name)
        for folder in PACKAGE_FOLDERS:
            for root, _, files in os.walk(os.path.join(stage, folder)):
                for file_name in sorted(files):
                    source = os.path.join(root, file_name)
                    archive.write(source, os.path.relpath(source, stage))


def build_package(body, path, code):
    """A version's package: the body, compressed once for all versions, and
    release_notes.txt naming the version."""
    shutil.copyfile(body, path)
    with zipfile.ZipFile(path, "a", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("release_notes.txt", "Rozovoreziz %s\n" % version_text(code))


def minisign(*arguments):
    subprocess.run(["minisign", *arguments], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL)


def sign_package(secret_key, path, code, kind):
    """Signs a package so that the signature binds its name, version code and channel."""
    comment = "file:%s code:%d kind:%s" % (os.path.basename(path), code, kind)
    minisign("-S", "-s", secret_key, "-m", path, "-t", comment)


def make_firmware_package(root, secret_key, code, size):
    name = "arm_server_V1.0.1_%d.zip" % code
    directory = os.path.join(root, FIRMWARE_DIRECTORY.strip("/"))
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, name)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("vantor_armfile/", "")
        archive.writestr(FIRMWARE_IMAGE, random.Random(code).randbytes(size))
    sign_package(secret_key, path, code, "firmware")
    return "*".join([str(code), name, "2024-06-30", "演示固件 1.0.1", FIRMWARE_DIRECTORY,
                     "1.0.1", str(os.path.getsize(path))])


def make_packages(args):
    keys = os.path.join(args.work, "keys")
    os.makedirs(keys, exist_ok=True)
    public_key = os.path.join(keys, "minisign.pub")
    secret_key = os.path.join(keys, "minisign.key")
    minisign("-G", "-f", "-W", "-p", public_key, "-s", secret_key)
    root = os.path.join(args.work, "ftp")
    directory = os.path.join(root, PACKAGE_DIRECTORY.strip("/"))
    os.makedirs(directory, exist_ok=True)
    records = {}
    body = os.path.join(args.work, "package-body.zip")
    codes = range(args.installed + 1, args.newest + 1)
    if codes:
        build_package_body(args.stage, body)
    for code in codes:
        path = os.path.join(directory, package_name(code))
        build_package(body, path, code)
        sign_package(secret_key, path, code, "software")
        records[code] = "*".join([
            str(code), package_name(code), "2024-06-%02d" % (code - 100),
            "演示版本 %s" % version_text(code), PACKAGE_DIRECTORY, version_text(code),
            str(os.path.getsize(path)),
        ])
    if codes:
        os.remove(body)
    if args.firmware_code:
        records["firmware"] = make_firmware_package(root, secret_key, args.firmware_code,
                                                    args.firmware_bytes)
    with open(public_key, encoding="ascii") as key_file:
        key_line = key_file.read().splitlines()[1].strip()
    return root, records, key_line


def make_service(records, newest):
    chain = re.compile(r"calligraphy_version_([1-9][0-9]*)")

    class Handler(socketserver.StreamRequestHandler):
        def handle(self):
            asked_newest = False
            for raw in self.rfile:
                line = raw.decode("ascii", "replace").rstrip("\r\n")
                match = chain.fullmatch(line)
                if line in FIRMWARE_KEYWORDS and "firmware" in records:
                    self.wfile.write((records["firmware"] + "\r\n").encode("gbk"))
                    self.wfile.flush()
                    continue
                if line in SOFTWARE_KEYWORDS:
                    code = newest
                    asked_newest = True
                elif match and asked_newest:
                    code = newest - int(match.group(1))
                else:
                    return
                if code not in records:
                    return
                self.wfile.write((records[code] + "\r\n").encode("gbk"))
                self.wfile.flush()

    class Server(socketserver.ThreadingTCPServer):
        allow_reuse_address = True
        daemon_threads = True

    return Server, Handler


def make_ftp_handler(work):
    markers = os.path.join(work, "break-once")

    class Filesystem(AbstractedFS):
        def open(self, filename, mode):
            inner = super().open(filename, mode)
            marker = os.path.join(markers, os.path.basename(filename))
            if "r" in mode and os.path.exists(marker):
                os.remove(marker)
                return BreakingFile(inner, os.path.getsize(filename) // 2,
                                    "the demo server broke the transfer off")
            return inner

    class Handler(FTPHandler):
        abstracted_fs = Filesystem

        # The clients ask SIZE before TYPE I; answer it in ASCII mode too.
        def ftp_SIZE(self, path):
            current = self._current_type
            self._current_type = "i"
            try:
                return super().ftp_SIZE(path)
            finally:
                self._current_type = current

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--stage", required=True, help="staged installation to package")
    parser.add_argument("--work", required=True, help="folder for keys and packages")
    parser.add_argument("--installed", type=int, default=100)
    parser.add_argument("--newest", type=int, default=103)
    parser.add_argument("--service-port", type=int, default=10086)
    parser.add_argument("--ftp-port", type=int, default=0)
    parser.add_argument("--user", default="demo")
    parser.add_argument("--firmware-code", type=int, default=0)
    parser.add_argument("--firmware-bytes", type=int, default=12000)
    args = parser.parse_args()
    password = os.environ.get("UPDATE_SERVER_PASSWORD", "")
    if not password:
        sys.exit("UPDATE_SERVER_PASSWORD is not set")

    root, records, key_line = make_packages(args)
    server_class, handler = make_service(records, args.newest)
    service = server_class(("127.0.0.1", args.service_port), handler)
    threading.Thread(target=service.serve_forever, daemon=True).start()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, password, root, perm="elr")
    ftp_handler = make_ftp_handler(args.work)
    ftp_handler.authorizer = authorizer
    ftp_handler.banner = "update server ready"
    ftp = FTPServer(("127.0.0.1", args.ftp_port), ftp_handler)

    def watch_stdin():
        while sys.stdin.buffer.read(4096):
            pass
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    print("service-port %d" % service.server_address[1])
    print("ftp-port %d" % ftp.address[1])
    print("public-key %s" % key_line)
    print("ready", flush=True)
    ftp.serve_forever(handle_exit=True)


if __name__ == "__main__":
    import logging

    logging.basicConfig(level=logging.WARNING)
    main()
