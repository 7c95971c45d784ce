"""Talking to ClickHouse over its HTTP interface, and the private server of the embedded mode.

A Server is one clickhouse-server process of our own: it listens on 127.0.0.1 only, on a free
port, with a data folder in a fresh temporary folder and one user whose password is made up
for this run. stop() ends that process (by its pid) and removes the folder.
"""

import base64
import hashlib
import http.client
import os
import secrets
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.parse
from xml.sax.saxutils import escape


class ClickHouseError(Exception):
    pass


class Connection:
    """HTTP requests to one ClickHouse server. Every request carries the same session id, so
    temporary tables live from one query to the next."""

    def __init__(self, url, user=None, password=None, timeout=3600):
        parts = urllib.parse.urlsplit(url)
        if parts.scheme not in ('http', 'https') or not parts.hostname:
            raise ClickHouseError('the ClickHouse address must be http:// or https:// with a host')
        self.scheme = parts.scheme
        self.host = parts.hostname
        self.port = parts.port or (8443 if parts.scheme == 'https' else 8123)
        self.path = parts.path or '/'
        # Settings given in the address (a database, say) ride along on every request.
        self.base_params = urllib.parse.parse_qsl(parts.query)
        user = user if user is not None else urllib.parse.unquote(parts.username or '')
        password = password if password is not None else urllib.parse.unquote(parts.password or '')
        self.auth = None
        if user:
            token = base64.b64encode(f'{user}:{password}'.encode()).decode()
            self.auth = 'Basic ' + token
        self.timeout = timeout
        self.session = 'lastline-report-' + secrets.token_hex(8)

    def shown(self):
        """The address without its user and password, for messages."""
        return f'{self.scheme}://{self.host}:{self.port}{self.path}'

    def _connect(self):
        cls = http.client.HTTPSConnection if self.scheme == 'https' else http.client.HTTPConnection
        return cls(self.host, self.port, timeout=self.timeout)

    def _target(self, params, session):
        all_params = self.base_params + ([('session_id', self.session)] if session else []) + list(params)
        return self.path + '?' + urllib.parse.urlencode(all_params)

    def post(self, body, params=(), chunked=False, session=True):
        """POSTs `body` (bytes, or an iterable of bytes with chunked=True); returns the answer's
        bytes or raises ClickHouseError with the server's message. A session serves one request
        at a time: requests sent side by side go without it."""
        conn = self._connect()
        headers = {'Content-Type': 'text/plain; charset=utf-8'}
        if self.auth:
            headers['Authorization'] = self.auth
        try:
            conn.request('POST', self._target(params, session), body=body, headers=headers, encode_chunked=chunked)
            resp = conn.getresponse()
            data = resp.read()
        except (OSError, http.client.HTTPException) as e:
            raise ClickHouseError(f'no answer from {self.shown()}: {e}') from None
        finally:
            conn.close()
        if resp.status != 200:
            message = data.decode('utf-8', 'replace').strip().split('\n')[0][:500]
            raise ClickHouseError(f'ClickHouse refused a request ({resp.status}): {message}')
        return data

    def query(self, sql):
        """Runs one statement; returns the answer as text."""
        return self.post(sql.encode()).decode('utf-8', 'replace')

    def ping(self):
        try:
            conn = self._connect()
            conn.request('GET', '/ping')
            ok = conn.getresponse().read().strip() == b'Ok.'
            conn.close()
            return ok
        except (OSError, http.client.HTTPException):
            return False


def find_server():
    """The clickhouse-server program: $LASTLINE_CLICKHOUSE, else on the PATH or in /usr/sbin."""
    named = os.environ.get('LASTLINE_CLICKHOUSE')
    if named:
        return named if os.access(named, os.X_OK) else None
    found = shutil.which('clickhouse-server')
    if found:
        return found
    for p in ('/usr/sbin/clickhouse-server', '/usr/bin/clickhouse-server'):
        if os.access(p, os.X_OK):
            return p
    return None


def _free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


_CONFIG = """<?xml version="1.0"?>
<yandex>
  <logger><level>warning</level><log>{folder}/server.log</log><errorlog>{folder}/error.log</errorlog></logger>
  <listen_host>127.0.0.1</listen_host>
  <http_port>{port}</http_port>
  <path>{folder}/data/</path>
  <tmp_path>{folder}/tmp/</tmp_path>
  <user_files_path>{folder}/user_files/</user_files_path>
  <format_schema_path>{folder}/format_schemas/</format_schema_path>
  <mark_cache_size>268435456</mark_cache_size>
  <uncompressed_cache_size>0</uncompressed_cache_size>
  <max_concurrent_queries>16</max_concurrent_queries>
  <users>
    <report>
      <password_sha256_hex>{password_hash}</password_sha256_hex>
      <networks><ip>127.0.0.1</ip></networks>
      <profile>default</profile>
      <quota>default</quota>
    </report>
  </users>
  <profiles><default><max_threads>{threads}</max_threads></default></profiles>
  <quotas><default></default></quotas>
</yandex>
"""


class Server:
    """A private clickhouse-server for one run. Use as a context manager."""

    def __init__(self, program, threads=None, start_timeout=60):
        self.program = program
        self.threads = threads or max(1, min(8, os.cpu_count() or 1))
        self.start_timeout = start_timeout
        self.folder = None
        self.process = None
        self.connection = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self.folder = tempfile.mkdtemp(prefix='lastline-report-')
        password = secrets.token_hex(16)
        last_error = ''
        for _ in range(3):  # another program may take the free port before the server does
            port = _free_port()
            config = os.path.join(self.folder, 'config.xml')
            with open(config, 'w') as f:
                f.write(_CONFIG.format(folder=escape(self.folder), port=port, threads=self.threads,
                                       password_hash=hashlib.sha256(password.encode()).hexdigest()))
            out = open(os.path.join(self.folder, 'console.log'), 'wb')
            self.process = subprocess.Popen([self.program, '--config-file=' + config], cwd=self.folder,
                                            stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                            start_new_session=True)
            out.close()
            self.connection = Connection(f'http://127.0.0.1:{port}/', user='report', password=password)
            deadline = time.monotonic() + self.start_timeout
            while time.monotonic() < deadline and self.process.poll() is None:
                if self.connection.ping():
                    return
                time.sleep(0.05)
            last_error = self._last_log_line()
            self._end_process()
        self.stop()
        raise ClickHouseError('the private ClickHouse server did not start' + (f': {last_error}' if last_error else ''))

    def _last_log_line(self):
        for name in ('error.log', 'console.log'):
            try:
                with open(os.path.join(self.folder, name), errors='replace') as f:
                    lines = [l.strip() for l in f if l.strip()]
                if lines:
                    return lines[-1][:300]
            except OSError:
                pass
        return ''

    def _end_process(self):
        p, self.process = self.process, None
        if p is None or p.poll() is not None:
            return
        p.terminate()
        try:
            p.wait(timeout=30)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()

    def stop(self):
        self._end_process()
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None
