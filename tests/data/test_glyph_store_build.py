#!/usr/bin/env python3
"""The glyph store's build step: its cache and an offline build.

The cached store is keyed by the converter's version and the package, not
by the script's text, and an offline build remembers that the package could
not be had, so the builds after it do not wait on the registry again.
"""

import os
import stat
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "tools", "make_glyphs.py")
sys.path.insert(0, os.path.dirname(SCRIPT))
import make_glyphs  # noqa: E402


class OfflineBuild(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        root = self.dir.name
        # An npm that counts its calls and fails as an offline one does.
        self.bin = os.path.join(root, "bin")
        os.mkdir(self.bin)
        self.calls = os.path.join(root, "npm-calls")
        npm = os.path.join(self.bin, "npm")
        with open(npm, "w") as f:
            f.write("#!/bin/sh\necho x >> '%s'\necho 'network unreachable' >&2\nexit 1\n"
                    % self.calls)
        os.chmod(npm, stat.S_IRWXU)
        self.marker = os.path.join(root, "build", "glyph-store-unavailable.txt")
        self.store = os.path.join(root, "build", "glyphs.bin")

    def run_build(self):
        env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ["PATH"])
        return subprocess.run(
            [sys.executable, SCRIPT, "--allow-absent",
             "--cache", os.path.join(self.dir.name, "cache"),
             "--store", self.store,
             "--licence", os.path.join(self.dir.name, "build", "ARPHICPL.TXT"),
             "--remember-failure", self.marker],
            env=env, capture_output=True, text=True, check=True).stdout

    def npm_calls(self):
        if not os.path.exists(self.calls):
            return 0
        with open(self.calls) as f:
            return len(f.readlines())

    def test_failure_is_remembered_until_the_marker_goes(self):
        first = self.run_build()
        self.assertIn("network unreachable", first)
        self.assertEqual(self.npm_calls(), 1)
        self.assertTrue(os.path.isfile(self.marker))
        self.assertFalse(os.path.exists(self.store))

        second = self.run_build()
        self.assertIn("remembered", second)
        self.assertIn("network unreachable", second)
        self.assertEqual(self.npm_calls(), 1, "the second build asked the registry again")

        os.remove(self.marker)
        self.run_build()
        self.assertEqual(self.npm_calls(), 2)


class CacheKey(unittest.TestCase):
    def test_key_follows_the_converter_version_not_the_text(self):
        key = make_glyphs.cache_key()
        self.assertEqual(key, make_glyphs.cache_key())
        saved = make_glyphs.CONVERTER_VERSION
        try:
            make_glyphs.CONVERTER_VERSION = saved + 1
            self.assertNotEqual(key, make_glyphs.cache_key())
        finally:
            make_glyphs.CONVERTER_VERSION = saved


if __name__ == "__main__":
    unittest.main()
