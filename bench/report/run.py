#!/usr/bin/env python3
"""The report on many events, against one pass of a plain JSON-lines reader over the same files.

  bench/report/run.py BUILD [--work DIR] [--sizes 1000000,10000000] [--players 300]

Events come from simulated players through the headless game (BUILD/app/lastline-players); a
few hundred players are played once, then their lines are repeated as new players (every id,
install and session made new for each copy) up to each size. Prints, per size, the wall time
and the peak memory (the whole process tree: the report and its ClickHouse server) of the
report and of the reader measured in the same run, their ratio, and how the report grows
from the smallest size to the largest. The inputs are kept in --work for the next run.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import threading
import time

READER = r'''
import json, sys
events = bad = 0
for path in sys.argv[1:]:
    with open(path, 'rb') as f:
        for line in f:
            try:
                json.loads(line)
                events += 1
            except ValueError:
                bad += 1
print(events, bad)
'''


def tree_rss(pid):
    """Resident bytes of a process and all its descendants."""
    total, todo = 0, [pid]
    while todo:
        p = todo.pop()
        try:
            with open(f'/proc/{p}/status') as f:
                for line in f:
                    if line.startswith('VmRSS:'):
                        total += int(line.split()[1]) * 1024
            for task in os.listdir(f'/proc/{p}/task'):
                with open(f'/proc/{p}/task/{task}/children') as f:
                    todo += [int(c) for c in f.read().split()]
        except (OSError, ValueError):
            pass
    return total


def measure(cmd):
    """(wall seconds, peak tree RSS bytes, stdout) of one run."""
    start = time.monotonic()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    peak = [0]

    def sample():
        while p.poll() is None:
            peak[0] = max(peak[0], tree_rss(p.pid))
            time.sleep(0.1)

    t = threading.Thread(target=sample, daemon=True)
    t.start()
    out, err = p.communicate()
    wall = time.monotonic() - start
    t.join()
    if p.returncode != 0:
        sys.exit(f'{cmd[0]} failed: {err.decode(errors="replace")}')
    return wall, peak[0], out.decode()


def base_lines(build, work, players):
    base = os.path.join(work, f'base-{players}')
    if not os.path.exists(os.path.join(base, 'truth.json')):
        subprocess.run([os.path.join(build, 'app', 'lastline-players'), '--players', str(players), '--seed', '1',
                        '--out', base, '--quiet'], check=True)
    lines = []
    for root, _, files in sorted(os.walk(base)):
        for name in sorted(files):
            if name.endswith('.jsonl'):
                with open(os.path.join(root, name), 'rb') as f:
                    lines += f.read().splitlines(keepends=True)
    return b''.join(lines), len(lines)


_IDS = re.compile(rb'("(?:id|install|session)":")[0-9a-f]{6}')


def make_input(work, size, base, base_count):
    """A folder of files holding `size` events: copies of the base with fresh ids."""
    folder = os.path.join(work, f'events-{size}')
    done = os.path.join(folder, 'done')
    if os.path.exists(done):
        return folder
    os.makedirs(folder, exist_ok=True)
    written, copy, part = 0, 0, 0
    out = None
    while written < size:
        if out is None or out.tell() > (256 << 20):
            if out:
                out.close()
            part += 1
            out = open(os.path.join(folder, f'events-{part:03d}.jsonl'), 'wb')
        chunk = _IDS.sub(rb'\g<1>' + b'%06x' % copy, base)
        if written + base_count > size:
            chunk = b''.join(chunk.splitlines(keepends=True)[:size - written])
        out.write(chunk)
        written += min(base_count, size - written)
        copy += 1
    out.close()
    open(done, 'w').close()
    return folder


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('build')
    ap.add_argument('--work', default=None, help='where the inputs are kept (default BUILD/bench-report)')
    ap.add_argument('--sizes', default='1000000,10000000')
    ap.add_argument('--players', type=int, default=300)
    a = ap.parse_args()
    work = a.work or os.path.join(a.build, 'bench-report')
    os.makedirs(work, exist_ok=True)
    report = os.path.join(a.build, 'report', 'lastline-report')
    base, count = base_lines(a.build, work, a.players)
    sizes = [int(s) for s in a.sizes.split(',')]
    rows = []
    for size in sizes:
        folder = make_input(work, size, base, count)
        files = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith('.jsonl'))
        mb = sum(os.path.getsize(f) for f in files) / (1 << 20)
        r_wall, r_rss, r_out = measure([sys.executable, '-c', READER, *files])
        wall, rss, _ = measure([sys.executable, report, folder, '--out', os.path.join(work, f'out-{size}'),
                                '--quiet'])
        with open(os.path.join(work, f'out-{size}', 'figures.json')) as f:
            events = json.load(f)['events']
        rows.append({'events': size, 'mb': mb, 'reader_s': r_wall, 'reader_mb': r_rss / (1 << 20), 'report_s': wall,
                     'report_mb': rss / (1 << 20), 'report_events': events, 'reader_events': int(r_out.split()[0])})
        row = rows[-1]
        print(f"{size:>11,} events ({mb:,.0f} MB): report {wall:6.1f} s, {row['report_mb']:7.0f} MB peak | "
              f"reader {r_wall:6.1f} s, {row['reader_mb']:5.0f} MB | time {wall / r_wall:.2f}x the reader, "
              f"memory {rss / max(r_rss, 1):.0f}x", flush=True)
    if len(rows) > 1:
        first, last = rows[0], rows[-1]
        grow = last['events'] / first['events']
        print(f"from {first['events']:,} to {last['events']:,} events ({grow:.0f}x): report time "
              f"{last['report_s'] / first['report_s']:.1f}x, memory {last['report_mb'] / first['report_mb']:.1f}x; "
              f"reader time {last['reader_s'] / first['reader_s']:.1f}x")
    with open(os.path.join(work, 'results.json'), 'w') as f:
        json.dump(rows, f, indent=1)


if __name__ == '__main__':
    main()
