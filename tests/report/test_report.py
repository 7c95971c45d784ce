"""lastline-report against answers known beforehand.

  test_report.py cli        the command line and the file reader (no server needed)
  test_report.py figures    simulated players and hand-made inputs through a private ClickHouse
  test_report.py collector  the game posting into a loopback ClickHouse, then --clickhouse

Paths come from the environment: LASTLINE_REPORT (the lastline-report script) and
LASTLINE_PLAYERS (the lastline-players program). Without clickhouse-server the last two exit
with 77, which CTest shows as skipped, after one line saying why.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

REPORT = os.environ.get('LASTLINE_REPORT', '')
PLAYERS = os.environ.get('LASTLINE_PLAYERS', '')
sys.path.insert(0, os.path.dirname(os.path.realpath(REPORT)))
from lastline_report import clickhouse, load  # noqa: E402

SKIP = 77
LEVEL_KEYS = ('reached', 'completed', 'completions', 'hint_players', 'won_with_hint', 'draws', 'refused',
              'almost', 'stopped', 'stopped_after_win')


def run_report(*args, check=True):
    p = subprocess.run([sys.executable, REPORT, '--quiet', *args], capture_output=True, text=True, timeout=300)
    if check and p.returncode != 0:
        raise AssertionError(f'lastline-report {" ".join(args)} failed ({p.returncode}): {p.stderr}')
    return p


def figures_of(out):
    with open(os.path.join(out, 'figures.json')) as f:
        return json.load(f)


def page_of(out):
    with open(os.path.join(out, 'index.html'), encoding='utf-8') as f:
        return f.read()


def simulate(out, players, seed, max_level, ads=None):
    args = [PLAYERS, '--players', str(players), '--seed', str(seed), '--max-level', str(max_level), '--out', out,
            '--quiet']
    if ads:
        args += ['--ads', ads]
    p = subprocess.run(args, capture_output=True, text=True, timeout=600)
    if p.returncode != 0:
        raise AssertionError(f'lastline-players failed: {p.stdout}{p.stderr}')
    with open(os.path.join(out, 'truth.json')) as f:
        return json.load(f)


class Temp(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='lastline-report-test-')

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def assertMatchesTruth(self, fig, truth):
        self.assertEqual(fig['players'], truth['players'])
        self.assertEqual(fig['sessions'], truth['sessions'])
        self.assertEqual(fig['sessions_per_install'], truth['sessions_per_install'])
        self.assertEqual(fig['ads']['total_shows'], truth['adverts_shown'])
        by_level = {lv['level']: lv for lv in fig['levels']}
        self.assertEqual(sorted(by_level), [lv['level'] for lv in truth['levels']])
        for want in truth['levels']:
            got = by_level[want['level']]
            for k in LEVEL_KEYS:
                self.assertEqual(got[k], want[k], f"level {want['level']}: {k}")


# --- the command line and the reader -------------------------------------------------------

class CommandLine(Temp):
    def test_usage_errors_exit_2_with_one_line(self):
        for args in ([], ['--out', self.dir], [self.dir, '--out', self.dir, '--clickhouse', 'http://127.0.0.1:1/'],
                     ['--clickhouse', 'http://127.0.0.1:1/', '--table', 'events; DROP TABLE x', '--out', self.dir]):
            with self.subTest(args=args):
                p = run_report(*args, check=False)
                self.assertEqual(p.returncode, 2)
                self.assertIn('lastline-report', p.stderr)

    def test_a_missing_input_is_named(self):
        p = run_report(self.path('nowhere'), '--out', self.path('out'), check=False)
        self.assertEqual(p.returncode, 2)
        self.assertIn('no such file or folder', p.stderr)
        self.assertFalse(os.path.exists(self.path('out', 'index.html')))

    def test_a_server_that_does_not_answer_is_an_error_not_a_report(self):
        p = run_report('--clickhouse', 'http://127.0.0.1:9/', '--out', self.path('out'), check=False)
        self.assertEqual(p.returncode, 1)
        self.assertIn('no answer from http://127.0.0.1:9/', p.stderr)

    def test_the_password_is_never_shown(self):
        conn = clickhouse.Connection('http://publisher:s3cret@127.0.0.1:9/')
        self.assertNotIn('s3cret', conn.shown())
        with self.assertRaises(clickhouse.ClickHouseError) as e:
            conn.query('SELECT 1')
        self.assertNotIn('s3cret', str(e.exception))


class Pieces(Temp):
    """Cut at any byte, the pieces together give every line once, whole and in order."""

    def lines_of(self, path, piece_bytes):
        saved = load.PIECE_BYTES, load.READ_BYTES
        load.PIECE_BYTES, load.READ_BYTES = piece_bytes, 7
        try:
            prog = load.Progress(os.path.getsize(path), enabled=False)
            rows = []
            for f, s, e in load._pieces([path]):
                body = b''.join(load._Piece(f, s, e, prog).body())
                rows += [r for r in self.csv_rows(body)]
            return rows
        finally:
            load.PIECE_BYTES, load.READ_BYTES = saved

    @staticmethod
    def csv_rows(body):
        # Each row is "..." with doubled quotes, ending in a newline.
        rows, i = [], 0
        while i < len(body):
            assert body[i:i + 1] == b'"', body[i:i + 20]
            j, out = i + 1, bytearray()
            while True:
                if body[j:j + 2] == b'""':
                    out += b'"'
                    j += 2
                elif body[j:j + 1] == b'"':
                    break
                else:
                    out += body[j:j + 1]
                    j += 1
            assert body[j + 1:j + 2] == b'\n'
            rows.append(bytes(out))
            i = j + 2
        return rows

    def test_every_cut_gives_every_line_once(self):
        lines = [b'{"a":"x"}', b'', b'"quoted" \x01 \t \\ end', b'{"b":' + b'y' * 40 + b'}', b'z', b'{"c":1}\r']
        for ending in (b'\n', b''):
            data = b'\n'.join(lines) + ending
            path = self.path('in.jsonl')
            with open(path, 'wb') as f:
                f.write(data)
            want = [l.rstrip(b'\r') for l in lines]
            for piece in range(1, len(data) + 2):
                with self.subTest(piece=piece, ending=ending):
                    self.assertEqual(self.lines_of(path, piece), want)

    def test_a_line_too_long_to_be_an_event_is_skipped_and_counted(self):
        path = self.path('long.jsonl')
        with open(path, 'wb') as f:
            f.write(b'{"a":1}\n' + b'x' * 100 + b'\n{"b":2}\n')
        saved = load.MAX_LINE_BYTES, load.READ_BYTES
        load.MAX_LINE_BYTES, load.READ_BYTES = 30, 16
        try:
            piece = load._Piece(path, 0, os.path.getsize(path), load.Progress(1, enabled=False))
            rows = self.csv_rows(b''.join(piece.body()))
        finally:
            load.MAX_LINE_BYTES, load.READ_BYTES = saved
        self.assertEqual(rows, [b'{"a":1}', b'{"b":2}'])
        self.assertEqual(piece.overlong, 1)

    def test_folders_are_read_for_event_files_all_the_way_down(self):
        os.makedirs(self.path('a', 'analytics'))
        for name in ('a/analytics/events.jsonl', 'a/analytics/events.1.jsonl', 'b.ndjson', 'notes.txt'):
            open(self.path(name), 'w').close()
        found = load.find_files([self.dir], lambda m: None)
        self.assertEqual([os.path.relpath(f, self.dir) for f in found],
                         ['b.ndjson', 'a/analytics/events.1.jsonl', 'a/analytics/events.jsonl'])


# --- figures on a private server -----------------------------------------------------------

def event(name, install, session, params=None, id=None, target='analytics'):
    e = {}
    if id:
        e['id'] = id
    e.update({'target': target, 'name': name, 'params': params or {}, 'time': '2027-01-02T10:00:00.0000000+00:00',
              'install': install, 'session': session})
    return json.dumps(e, separators=(',', ':'))


def won(play_time, refused=0, almost=0, hint=0, draws=None):
    return {'play_time': play_time, 'IsUseHint': hint, 'DrawTime': draws if draws is not None else refused + 1,
            'DrawAfterHintTime': 0, 'RefusedStrokes': refused, 'AlmostStrokes': almost}


class Figures(Temp):
    def test_simulated_players_are_counted_exactly(self):
        truth = simulate(self.path('events'), players=40, seed=7, max_level=30)
        self.assertGreater(truth['players'], 30)
        run_report(self.path('events'), '--out', self.path('out'))
        fig = figures_of(self.path('out'))
        self.assertMatchesTruth(fig, truth)
        self.assertEqual((fig['malformed'], fig['duplicates']), (0, 0))
        # Every event carries an id: the same files read twice are the same events.
        run_report(self.path('events'), self.path('events'), '--out', self.path('twice'))
        twice = figures_of(self.path('twice'))
        self.assertMatchesTruth(twice, truth)
        self.assertEqual(twice['duplicates'], fig['events'])
        page = page_of(self.path('out'))
        self.assertIn('<svg', page)
        for outside in ('src=', 'href=', '@import', 'url('):
            self.assertNotIn(outside, page)

    def test_duplicates_count_once_malformed_lines_are_skipped_and_counted(self):
        lines = [
            event('level_1_start', 'A', 'a1', id='a' * 32),
            event('level_1_complete', 'A', 'a1', won(10, refused=1, almost=1), id='b' * 32),
            event('level_2_start', 'A', 'a1', id='c' * 32),
            event('level_1_start', 'B', 'b1', id='d' * 32),
            event('level_1_complete', 'B', 'b1', won(30, refused=3), id='e' * 32),
            event('level_1_complete', 'B', 'b1', won(30, refused=3), id='e' * 32),  # delivered again
            event('level_2_start', 'B', 'b1', id='f' * 32),
            # Two wins of level 2 without ids: two events, not one delivered twice.
            event('level_2_complete', 'B', 'b2', won(5)),
            event('level_2_complete', 'B', 'b2', won(5)),
            event('level_1_start', 'C', 'c1'),
            event('level_1_start', 'C', 'c1'),
            event('level_1_start', 'C', 'c1', target='attribution'),  # not the analytics service
            event('show_Unity_Video_ads_at_HintButton', 'B', 'b1', id='1' * 32),
            event('show_Unity_Video_ads_at_HintButton', 'B', 'b1', id='1' * 32),
            event('show_MoreGame_Interstitial_ads_at_Home', 'B', 'b1'),  # the promotion, not a network
        ]
        malformed = ['garbage', '{"target":"analytics","name":"level_1_st', '[1,2]', '"quoted", "x"',
                     '{"name":"level_3_start","session":"s"}', '{"name":"","install":"Z"}', '{"a":"\x01\t"}', ' ']
        with open(self.path('one.jsonl'), 'w', encoding='utf-8', newline='') as f:
            f.write('\n'.join(lines[:8] + malformed[:4]) + '\n\n')
        with open(self.path('two.ndjson'), 'w', encoding='utf-8', newline='') as f:
            f.write('\r\n'.join(malformed[4:] + lines[8:]))  # Windows line ends, no last newline
        run_report(self.path('one.jsonl'), self.path('two.ndjson'), '--out', self.path('out'))
        fig = figures_of(self.path('out'))
        self.assertEqual(fig['malformed'], len(malformed))
        self.assertEqual(fig['blank_lines'], 1)
        self.assertEqual(fig['duplicates'], 2)
        self.assertEqual(fig['players'], 3)
        lv = {x['level']: x for x in fig['levels']}
        want1 = {'reached': 3, 'completed': 2, 'completions': 2, 'median_play_time': 20, 'refused': 4, 'almost': 1,
                 'stopped': 1, 'stopped_after_win': 0, 'starts': 4}
        want2 = {'reached': 2, 'completed': 1, 'completions': 2, 'median_play_time': 5, 'refused': 0,
                 'stopped': 2, 'stopped_after_win': 1}
        for level, want in ((1, want1), (2, want2)):
            for k, v in want.items():
                self.assertEqual(lv[level][k], v, f'level {level}: {k}')
        self.assertEqual(fig['losing_levels'], [2, 1])
        self.assertEqual(fig['ads']['shows'], [{'network': 'Unity', 'type': 'Video', 'shows': 1}])
        self.assertEqual(fig['sessions_per_install'], [[1, 2], [2, 1]])

    def test_an_empty_input_gives_an_empty_report(self):
        os.makedirs(self.path('empty'))
        open(self.path('nothing.jsonl'), 'w').close()
        for args in ([self.path('empty')], [self.path('nothing.jsonl')]):
            with self.subTest(args=args):
                shutil.rmtree(self.path('out'), ignore_errors=True)
                run_report(*args, '--out', self.path('out'))
                fig = figures_of(self.path('out'))
                self.assertEqual((fig['lines'], fig['events'], fig['players'], fig['levels']), (0, 0, 0, []))
                self.assertIn('No level events', page_of(self.path('out')))


# --- the collector into ClickHouse ---------------------------------------------------------

class Collector(Temp):
    def test_the_game_posts_into_clickhouse_and_the_report_reads_it_there(self):
        with clickhouse.Server(clickhouse.find_server()) as server:
            conn = server.connection
            # The table the README gives the publisher, and its collector address.
            conn.query('CREATE TABLE events (line String) ENGINE = MergeTree ORDER BY tuple()')
            with open(os.path.join(os.environ['LASTLINE_SETTINGS'], 'ads-simulated.json')) as f:
                ads = json.load(f)
            ads['analytics']['collectorUrl'] = (
                f'http://report:{conn_password(conn)}@{conn.host}:{conn.port}/'
                '?query=INSERT%20INTO%20events%20(line)%20FORMAT%20CSV&format_csv_delimiter=%01')
            with open(self.path('ads.json'), 'w') as f:
                json.dump(ads, f)
            truth = simulate(self.path('events'), players=6, seed=3, max_level=12, ads=self.path('ads.json'))
            self.assertFalse(os.path.exists(self.path('events', 'player-00001', 'analytics', 'events.jsonl')),
                             'the events went to the collector, not to files')
            url = f'http://report:{conn_password(conn)}@127.0.0.1:{conn.port}/'
            run_report('--clickhouse', url, '--out', self.path('out'))
            fig = figures_of(self.path('out'))
            self.assertMatchesTruth(fig, truth)
            self.assertNotIn(conn_password(conn), page_of(self.path('out')))


def conn_password(conn):
    import base64
    return base64.b64decode(conn.auth.split()[1]).decode().split(':', 1)[1]


if __name__ == '__main__':
    group = sys.argv.pop(1) if len(sys.argv) > 1 else 'cli'
    suites = {'cli': [CommandLine, Pieces], 'figures': [Figures], 'collector': [Collector]}[group]
    if group != 'cli' and not clickhouse.find_server():
        print('SKIP: clickhouse-server is not installed (scripts/setup-report.sh installs it)')
        sys.exit(SKIP)
    loader = unittest.TestLoader()
    result = unittest.TextTestRunner(verbosity=2).run(
        unittest.TestSuite(loader.loadTestsFromTestCase(s) for s in suites))
    sys.exit(0 if result.wasSuccessful() else 1)
