#!/usr/bin/env python3
"""Orders the level pool (tools/ramp/pool.txt) into content/levels.txt.

The level tool measures every entry and gives its difficulty and target half-width at every
place (the target narrows with the place); the formulas live in the tool alone. Levels are
then placed one by one, each the entry whose difficulty is closest to a rising target, with an
easier one every tenth level from 25 on, never the same subject or kind of missing part as the
level before, and a subject's second drawing at least 40 levels after its first. The tool checks the result again when it builds the levels.

    tools/ramp/arrange.py --tool build/tools/lastline_levels [--pool F] [--out content/levels.txt]
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

LEVELS = 165


def read_pool(path):
    pool = []
    for line in open(path):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        words = line.split()
        params = dict(w.split('=', 1) for w in words[1:])
        at = int(params.pop('at', 0))
        line = ' '.join([words[0]] + [w for w in words[1:] if not w.startswith('at=')])
        pool.append({'subject': words[0], 'params': params, 'line': line, 'at': at})
    return pool


def source_line(n, entry):
    return f"{n} " + entry['line']


STATS = re.compile(r"^\s*(\d+) (\S+)\s+(\S+)\s+miss=\d+ len=\s*([\d.]+) turn=\s*([\d.]+) hw=\s*([\d.]+) "
                   r"measured=\s*([\d.]+) read=\s*(\d+)%")


def measure(tool, pool):
    """Line length at scale 1 and readability of every pool entry, and its target half-width
    and difficulty at every place."""
    out = {}
    for start in range(0, len(pool), LEVELS):
        chunk = pool[start:start + LEVELS]
        # A short last chunk is filled up with other entries (every level must be there).
        def picture(e):
            return (e['subject'], e['params'].get('miss'), e['params'].get('v'), e['params'].get('petals'))
        shown = {picture(e) for e in chunk}
        filler = []
        for e in pool:
            if picture(e) not in shown:
                filler.append(e)
                shown.add(picture(e))
        # Measured from level 70 on (scale 1), so the chunk fills 70.. first, then the rest.
        places = list(range(70, LEVELS + 1)) + list(range(1, 70))
        with tempfile.TemporaryDirectory() as tmp:
            lines = []
            where = {}
            for i in range(LEVELS):
                entry = chunk[i] if i < len(chunk) else filler[i - len(chunk)]
                n = places[i]
                lines.append(source_line(n, entry))
                if i < len(chunk):
                    where[n] = start + i
            os.makedirs(os.path.join(tmp, 'content'))
            with open(os.path.join(tmp, 'content', 'levels.txt'), 'w') as f:
                f.write('\n'.join(lines) + '\n')
            ramp = os.path.join(tmp, 'ramp.jsonl')
            run = subprocess.run([tool, '--content', os.path.join(tmp, 'content'), '--out',
                                  os.path.join(tmp, 'out'), '--stats', '--ramp', ramp], capture_output=True, text=True)
            for line in run.stdout.splitlines():
                m = STATS.match(line)
                if not m or int(m.group(1)) not in where:
                    continue
                n = int(m.group(1))
                out[where[n]] = {'length': float(m.group(4)), 'readability': float(m.group(8)) / 100}
            with open(ramp) as f:
                for line in f:
                    r = json.loads(line)
                    if r['level'] in where and where[r['level']] in out:
                        out[where[r['level']]].update(halfWidth=r['halfWidth'], difficulty=r['difficulty'])
    return {i: m for i, m in out.items() if 'difficulty' in m}


def difficulty(m, n, entry):
    """The difficulty of a measured entry at place n, as the level tool computes it."""
    return m['difficulty'][n - 1]


def target(n):
    """The difficulty level n aims at: a rise from about 2.5 to 10, easier every tenth from 25."""
    t = 2.4 + 7.8 * ((n - 1) / (LEVELS - 1)) ** 0.9
    return t - 1.0 if n > 20 and n % 10 == 5 else t


def cost(order, pool, measures):
    total = 0.0
    first_at = {}
    prev = None
    for n, i in enumerate(order, 1):
        e, m = pool[i], measures[i]
        d = difficulty(m, n, e)
        total += (d - target(n)) ** 2
        hw = m['halfWidth'][n - 1]
        if m['length'] * 100 < 2 * hw + 4:
            total += 1000
        if n <= 10 and (m['readability'] < 0.9 or d > 3.9):
            total += 1000
        if prev is not None:
            if pool[prev]['subject'] == e['subject']:
                total += 1000
            if pool[prev]['params'].get('kind') == e['params'].get('kind'):
                total += 1000
            step = d - difficulty(measures[prev], n - 1, pool[prev])
            if step > 1.8:
                total += 200 * (step - 1.8)
        for back in (2, 3):
            if n > back and pool[order[n - 1 - back]]['params'].get('kind') == e['params'].get('kind'):
                total += 10
        if e['subject'] in first_at and n - first_at[e['subject']] < 40:
            total += 1000
        first_at.setdefault(e['subject'], n)
        prev = i
    return total


def arrange(pool, measures):
    import random
    rng = random.Random(16)
    subjects = {}
    for i in measures:
        subjects.setdefault(pool[i]['subject'], []).append(i)
    # Every subject once, then second drawings, easiest first, up to the level count.
    chosen = [min(v, key=lambda i: difficulty(measures[i], 100, pool[i])) for v in subjects.values()]
    spare = sorted((i for v in subjects.values() for i in v if i not in chosen),
                   key=lambda i: difficulty(measures[i], 100, pool[i]))
    if len(chosen) > LEVELS:
        sys.exit(f"arrange.py: {len(chosen)} subjects for {LEVELS} levels")
    chosen += spare[:LEVELS - len(chosen)]
    spare = spare[LEVELS - len(chosen) + len(spare[:LEVELS - len(chosen)]):] if False else [i for i in spare if i not in chosen]
    order = sorted(chosen, key=lambda i: difficulty(measures[i], 100, pool[i]))
    for i in [i for i in chosen if pool[i]['at']]:
        order.remove(i)
        order.insert(pool[i]['at'] - 1, i)
    fixed = {pool[i]['at'] - 1 for i in chosen if pool[i]['at']}
    best = cur = cost(order, pool, measures)
    best_order = order[:]
    temp = 50.0
    for step in range(200000):
        new = order[:]
        new_spare = spare
        if spare and rng.random() < 0.1:
            # Trade a second drawing for a spare one.
            k = rng.randrange(LEVELS)
            if k in fixed:
                continue
            same = [j for j in new if pool[j]['subject'] == pool[new[k]]['subject']]
            if len(same) < 2:
                continue
            r = rng.randrange(len(spare))
            if sum(1 for j in new if pool[j]['subject'] == pool[spare[r]]['subject']) >= 2:
                continue
            new_spare = spare[:]
            new[k], new_spare[r] = new_spare[r], new[k]
        else:
            a, b = rng.randrange(LEVELS), rng.randrange(LEVELS)
            if rng.random() < 0.7:
                b = max(0, min(LEVELS - 1, a + rng.randint(-6, 6)))
            if a in fixed or b in fixed:
                continue
            new[a], new[b] = new[b], new[a]
        c = cost(new, pool, measures)
        if c < cur or rng.random() < pow(2.718, (cur - c) / temp):
            order, spare, cur = new, new_spare, c
            if c < best:
                best, best_order = c, order[:]
        temp = max(0.05, temp * 0.99995)
    print(f"arrange.py: cost {best:.1f}", file=sys.stderr)
    return best_order


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--tool', required=True)
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument('--pool', default=os.path.join(here, 'pool.txt'))
    ap.add_argument('--out', default=os.path.join(here, '..', '..', 'content', 'levels.txt'))
    args = ap.parse_args()
    pool = read_pool(args.pool)
    seen = set()
    for e in pool:
        if e['subject'] in seen:
            e['second'] = True
        seen.add(e['subject'])
    for e in pool:
        if 'second' in e:
            for f in pool:
                if f['subject'] == e['subject']:
                    f['paired'] = True
    measures = measure(args.tool, pool)
    missing = [pool[i]['line'] for i in range(len(pool)) if i not in measures]
    if missing:
        sys.exit("arrange.py: not measured: " + "; ".join(missing))
    placed = arrange(pool, measures)
    header = open(args.out).read().split('\n')
    keep = []
    for line in header:
        if not line.startswith('#'):
            break
        keep.append(line)
    with open(args.out, 'w') as f:
        f.write('\n'.join(keep) + '\n')
        for n, i in enumerate(placed, 1):
            f.write(source_line(n, pool[i]) + '\n')
    for n, i in enumerate(placed, 1):
        print(f"{n:3d} {difficulty(measures[i], n, pool[i]):5.1f} {pool[i]['line']}")


if __name__ == '__main__':
    main()
