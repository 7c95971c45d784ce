"""lastline-report: the publisher's page of where players stop, from the game's analytics events.

  lastline-report EVENTS... --out DIR           files or folders of JSON lines, on a private ClickHouse
  lastline-report --clickhouse URL --out DIR    the collector's table on a ClickHouse server

Writes DIR/index.html (the page) and DIR/figures.json (the same figures for programs).
Exit status: 0 done, 1 ClickHouse failed, 2 usage or input error.
"""

import argparse
import json
import os
import signal
import sys
import time

from . import clickhouse, figures, load, page


def _log(msg):
    sys.stderr.write(f'lastline-report: {msg}\n')
    sys.stderr.flush()


def _parse(argv):
    p = argparse.ArgumentParser(prog='lastline-report', description=__doc__.split('\n')[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter,
                                epilog='Folders are read for *.jsonl and *.ndjson files, all the way down.')
    p.add_argument('events', nargs='*', metavar='EVENTS', help='files or folders of JSON lines')
    p.add_argument('--out', required=True, metavar='DIR', help='where index.html and figures.json go')
    p.add_argument('--clickhouse', metavar='URL',
                   help='query this server instead (http://[user:password@]host:8123/); '
                        '$LASTLINE_CLICKHOUSE_PASSWORD also gives the password')
    p.add_argument('--table', default='events', help='the table of raw lines there (default: events)')
    p.add_argument('--streams', type=int, default=4, help='connections that load files at once (default 4)')
    p.add_argument('--quiet', action='store_true', help='no progress line')
    a = p.parse_args(argv)
    if a.clickhouse and a.events:
        p.error('give either EVENTS (read on a private server) or --clickhouse, not both')
    if not a.clickhouse and not a.events:
        p.error('give EVENTS, or --clickhouse URL')
    if not 1 <= a.streams <= 64:
        p.error('--streams takes 1 to 64')
    try:
        figures.check_table(a.table)
    except ValueError as e:
        p.error(str(e))
    return a


def _write(out, fig, source):
    os.makedirs(out, exist_ok=True)
    for name, text in (('figures.json', json.dumps(fig, indent=1) + '\n'), ('index.html', page.render(fig, source))):
        tmp = os.path.join(out, name + '.tmp')
        with open(tmp, 'w', encoding='utf-8') as f:
            f.write(text)
        os.replace(tmp, os.path.join(out, name))


def _embedded(a, started):
    try:
        files = load.find_files(a.events, _log)
    except load.InputError as e:
        _log(str(e))
        return 2
    program = clickhouse.find_server()
    if not program:
        _log('clickhouse-server is not installed (Debian: apt-get install clickhouse-server); '
             'or give --clickhouse URL')
        return 1
    size = sum(os.path.getsize(f) for f in files)
    with clickhouse.Server(program) as server:
        conn = server.connection
        conn.query('CREATE TABLE events (line String) ENGINE = MergeTree ORDER BY tuple()')
        overlong = load.load(conn, 'events', files, streams=a.streams, progress=not a.quiet) if files else 0
        loaded = time.monotonic()
        fig = figures.compute(conn, 'events', skipped_long=overlong)
    n = len(files)
    source = f'{n} file{"s" if n != 1 else ""}, {size / (1 << 20):,.1f} MB of events'
    _write(a.out, fig, source)
    if not a.quiet:
        _log(f'{fig["events"]:,} events of {fig["players"]:,} players; read in {loaded - started:.1f} s, '
             f'figures in {time.monotonic() - loaded:.1f} s; {fig["malformed"]:,} malformed lines skipped, '
             f'{fig["duplicates"]:,} duplicates counted once')
    return 0


def _remote(a):
    conn = clickhouse.Connection(a.clickhouse, password=os.environ.get('LASTLINE_CLICKHOUSE_PASSWORD'))
    fig = figures.compute(conn, a.table)
    _write(a.out, fig, f'table {a.table} on {conn.shown()}')
    if not a.quiet:
        _log(f'{fig["events"]:,} events of {fig["players"]:,} players from {conn.shown()}')
    return 0


def main(argv=None):
    a = _parse(sys.argv[1:] if argv is None else argv)
    # A signal ends the run through the normal path, so the private server is stopped.
    stopped_by = [signal.SIGINT]

    def stop(signum, _frame):
        stopped_by[0] = signum
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, stop)
    started = time.monotonic()
    try:
        return _remote(a) if a.clickhouse else _embedded(a, started)
    except clickhouse.ClickHouseError as e:
        _log(str(e))
        return 1
    except OSError as e:
        _log(f'{e.filename or ""}: {e.strerror or e}')
        return 2
    except KeyboardInterrupt:
        _log('stopped')
        return 128 + stopped_by[0]
