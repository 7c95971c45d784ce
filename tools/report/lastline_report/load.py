"""Streams files of JSON lines into a table of raw lines, `line String`, without parsing them.

Every line goes in as it stands: the body sent is CSV with each line one quoted field (its
quotes doubled), so a line holding anything at all, a broken one included, stays one row and
reaches the server byte for byte; the queries decide what is an event. Large inputs are cut
into pieces at line ends and sent over a few connections at once.
"""

import os
import sys
import threading
import time

PIECE_BYTES = 64 << 20
READ_BYTES = 4 << 20
# A "line" longer than this is not an event of ours; it is skipped and counted, not buffered.
MAX_LINE_BYTES = 16 << 20
SUFFIXES = ('.jsonl', '.ndjson')


class InputError(Exception):
    pass


def find_files(paths, log):
    """The files named, and the *.jsonl / *.ndjson files under the folders named, in a stable
    order. A path that does not exist is an InputError; an unreadable file is logged and left out."""
    found = []
    for p in paths:
        if os.path.isdir(p):
            for root, dirs, files in os.walk(p):
                dirs.sort()
                for name in sorted(files):
                    if name.endswith(SUFFIXES):
                        found.append(os.path.join(root, name))
        elif os.path.exists(p):
            found.append(p)
        else:
            raise InputError(f'no such file or folder: {p}')
    readable = []
    for f in found:
        if os.path.isfile(f) and os.access(f, os.R_OK):
            readable.append(f)
        else:
            log(f'cannot read {f}; it is left out')
    return readable


def _pieces(files):
    """(path, start, end) byte ranges of about PIECE_BYTES; a range owns the lines that begin in it."""
    out = []
    for f in files:
        size = os.path.getsize(f)
        start = 0
        while start < size:
            end = min(size, start + PIECE_BYTES)
            out.append((f, start, end))
            start = end
    return out


def _quote(lines):
    """CSV rows of one quoted field each, from complete lines (ending in a newline)."""
    if b'\r' in lines:
        lines = lines.replace(b'\r\n', b'\n')
    body = lines[:-1]
    return b'"' + body.replace(b'"', b'""').replace(b'\n', b'"\n"') + b'"\n'


class Progress:
    """One line on stderr while reading: updated in place on a terminal, every 10 % elsewhere."""

    def __init__(self, total, enabled=True):
        self.total = total
        self.done = 0
        self.lock = threading.Lock()
        self.enabled = enabled and total > 0
        self.tty = sys.stderr.isatty()
        self.started = time.monotonic()
        self.shown_at = 0.0
        self.shown_tenth = -1

    def add(self, n):
        with self.lock:
            self.done += n
            if not self.enabled:
                return
            now = time.monotonic()
            tenth = self.done * 10 // self.total
            if self.tty and now - self.shown_at >= 0.2:
                self.shown_at = now
                sys.stderr.write('\r' + self.text(now))
                sys.stderr.flush()
            elif not self.tty and tenth != self.shown_tenth and self.total >= (32 << 20):
                self.shown_tenth = tenth
                sys.stderr.write(self.text(now) + '\n')
                sys.stderr.flush()

    def text(self, now):
        mb = 1 << 20
        rate = self.done / mb / max(now - self.started, 1e-3)
        return (f'reading events: {self.done / mb:,.0f} of {self.total / mb:,.0f} MB '
                f'({min(100, 100 * self.done // self.total)} %), {rate:,.0f} MB/s')

    def finish(self):
        if self.enabled and self.tty:
            sys.stderr.write('\r' + self.text(time.monotonic()) + '\n')
            sys.stderr.flush()


class _Piece:
    def __init__(self, path, start, end, progress):
        self.path, self.start, self.end, self.progress = path, start, end, progress
        self.overlong = 0

    def body(self):
        """The piece's lines as CSV rows, a few MB at a time."""
        with open(self.path, 'rb') as f:
            pos = self.start
            if pos > 0:
                # The line under way at `start` belongs to the piece before.
                f.seek(pos - 1)
                if f.read(1) != b'\n':
                    pos += self._skip_line(f)
            reported = self.start
            carry = b''
            while pos < self.end:
                chunk = f.read(min(READ_BYTES, self.end - pos))
                if not chunk:
                    break
                pos += len(chunk)
                self.progress.add(min(pos, self.end) - reported)
                reported = min(pos, self.end)
                data = carry + chunk
                cut = data.rfind(b'\n') + 1
                carry = data[cut:]
                if cut:
                    yield _quote(data[:cut])
                if len(carry) > MAX_LINE_BYTES:
                    self.overlong += 1
                    pos += self._skip_line(f)
                    carry = b''
            self.progress.add(self.end - reported)
            # The last line began inside the piece: read on to its end.
            while carry:
                chunk = f.read(READ_BYTES)
                i = chunk.find(b'\n')
                if not chunk or i >= 0:
                    yield _quote(carry + (chunk[:i + 1] if chunk else b'\n'))
                    return
                carry += chunk
                if len(carry) > MAX_LINE_BYTES:
                    self.overlong += 1
                    self._skip_line(f)
                    return

    @staticmethod
    def _skip_line(f):
        """Reads past the next newline; returns the bytes read."""
        n = 0
        while True:
            chunk = f.read(READ_BYTES)
            if not chunk:
                return n
            i = chunk.find(b'\n')
            if i >= 0:
                f.seek(i + 1 - len(chunk), os.SEEK_CUR)
                return n + i + 1
            n += len(chunk)


def load(connection, table, files, streams=4, progress=True):
    """Sends every line of `files` into `table` (line String). Returns the number of lines
    skipped for being too long to be an event. Raises the first error a stream met."""
    pieces = _pieces(files)
    total = sum(os.path.getsize(f) for f in files)
    prog = Progress(total, enabled=progress)
    todo = list(reversed([_Piece(p, s, e, prog) for p, s, e in pieces]))
    lock = threading.Lock()
    errors = []
    done = []

    def work():
        while True:
            with lock:
                if not todo or errors:
                    return
                piece = todo.pop()
            try:
                connection.post(piece.body(), params=[('query', f'INSERT INTO {table} (line) FORMAT CSV')],
                                chunked=True, session=False)
                done.append(piece)
            except Exception as e:  # noqa: BLE001 - handed to the caller below
                with lock:
                    errors.append(e)
                return

    threads = [threading.Thread(target=work, daemon=True) for _ in range(max(1, min(streams, len(todo))))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    prog.finish()
    if errors:
        raise errors[0]
    return sum(p.overlong for p in done)
