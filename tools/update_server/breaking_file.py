"""A file of an FTP server whose reads fail after a number of bytes, shared by
the demo update server and the test FTP server.

Without fileno() pyftpdlib sends it with send() instead of sendfile(), so the
failure reaches the client as a transfer that breaks off."""

import errno


class BreakingFile:
    def __init__(self, inner, limit, reason="the transfer was broken off"):
        self._inner = inner
        self._left = limit
        self._reason = reason
        self.name = inner.name

    def read(self, size=-1):
        if self._left <= 0:
            raise OSError(errno.EIO, self._reason)
        data = self._inner.read(min(size if size >= 0 else self._left, self._left))
        self._left -= len(data)
        return data

    def seek(self, *args):
        return self._inner.seek(*args)

    def tell(self):
        return self._inner.tell()

    def close(self):
        self._inner.close()

    @property
    def closed(self):
        return self._inner.closed
