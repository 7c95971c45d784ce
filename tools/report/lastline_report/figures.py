"""The report's figures, asked of ClickHouse in SQL over a table of raw event lines.

The table holds one row per line (`line String`), as the collector's table does. A line is an
event when it is a JSON object with a "name" and an "install"; every other non-empty line is
malformed, skipped and counted. Events that carry the same "id" are one delivery seen twice
and count once; events without an id all count. Players are installs.

One pass over the raw lines makes a small temporary table of the events the figures need
(level starts and wins, hints, advert shows of the analytics target), with duplicates dropped;
the figures are read from it. Nothing is aggregated here: Python only shapes the answers.
"""

import re

LEVELS = 165
TOP_LOSING = 10

_IDENT = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)?$')


def check_table(name):
    """The table name, if it is a plain (database.)table identifier; ValueError otherwise."""
    if not _IDENT.match(name):
        raise ValueError(f'not a table name: {name!r} (letters, digits and _, optionally database.table)')
    return name


_VALID = ("substring(line, 1, 1) = '{' AND substring(line, length(line), 1) = '}' "
          "AND visitParamExtractString(line, 'name') != '' AND visitParamExtractString(line, 'install') != ''")

_TOTALS = """
SELECT count(), countIf(line = ''), countIf(line != '' AND NOT valid), countIf(valid AND id != ''),
       uniqExactIf(id, valid AND id != ''), uniqExactIf(install, valid),
       minIf(day, valid), maxIf(day, valid)
FROM (SELECT line, {valid} AS valid, visitParamExtractString(line, 'id') AS id,
             visitParamExtractString(line, 'install') AS install,
             substring(visitParamExtractString(line, 'time'), 1, 10) AS day
      FROM {table})
FORMAT TabSeparated
"""

_STAGE = """
CREATE TEMPORARY TABLE ev ENGINE = Memory AS
SELECT kind, level, install, session, play_time, measured, use_hint, draws, after_hint, refused, almost,
       network, ad_type
FROM (
    SELECT
        visitParamExtractString(line, 'name') AS name,
        visitParamExtractString(line, 'id') AS id,
        if(id = '', rowNumberInAllBlocks() + 1, 0) AS unnamed,
        cityHash64(visitParamExtractString(line, 'install')) AS install,
        cityHash64(visitParamExtractString(line, 'session')) AS session,
        multiIf(match(name, '^level_[0-9]+_start$'), 1,
                match(name, '^level_[0-9]+_complete$'), 2,
                match(name, '^use_hint_level_[0-9]+$'), 3,
                match(name, '^show_(Admob|Unity)_[A-Za-z]+_ads_at_'), 4, 0) AS kind,
        toUInt16OrZero(extract(name, '^(?:level_|use_hint_level_)([0-9]+)')) AS level,
        visitParamExtractFloat(line, 'play_time') AS play_time,
        toUInt8(visitParamHas(line, 'DrawTime')) AS measured,
        toUInt8(visitParamExtractFloat(line, 'IsUseHint') != 0 OR visitParamExtractBool(line, 'IsUseHint')) AS use_hint,
        visitParamExtractUInt(line, 'DrawTime') AS draws,
        visitParamExtractUInt(line, 'DrawAfterHintTime') AS after_hint,
        visitParamExtractUInt(line, 'RefusedStrokes') AS refused,
        visitParamExtractUInt(line, 'AlmostStrokes') AS almost,
        extract(name, '^show_([A-Za-z]+)_') AS network,
        extract(name, '^show_[A-Za-z]+_([A-Za-z]+)_') AS ad_type
    FROM {table}
    WHERE {valid} AND visitParamExtractString(line, 'target') = 'analytics'
)
WHERE kind != 0
LIMIT 1 BY id, unnamed
"""

# The median is the middle of the sorted play times (the mean of the two middle ones for an
# even count).
_PER_LEVEL = """
SELECT level, reached, completed, starts, completions,
       if(length(t) = 0, nan, (t[intDiv(length(t) + 1, 2)] + t[intDiv(length(t), 2) + 1]) / 2),
       hint_players, hints, n_measured, n_won_with_hint, s_draws, s_after_hint, s_refused, s_almost
FROM (
    SELECT level,
           uniqExactIf(install, kind = 1) AS reached,
           uniqExactIf(install, kind = 2) AS completed,
           countIf(kind = 1) AS starts,
           countIf(kind = 2) AS completions,
           arraySort(groupArrayIf(play_time, kind = 2)) AS t,
           uniqExactIf(install, kind = 3) AS hint_players,
           countIf(kind = 3) AS hints,
           countIf(kind = 2 AND measured = 1) AS n_measured,
           countIf(kind = 2 AND measured = 1 AND use_hint = 1) AS n_won_with_hint,
           sumIf(draws, kind = 2 AND measured = 1) AS s_draws,
           sumIf(after_hint, kind = 2 AND measured = 1) AS s_after_hint,
           sumIf(refused, kind = 2 AND measured = 1) AS s_refused,
           sumIf(almost, kind = 2 AND measured = 1) AS s_almost
    FROM ev WHERE level BETWEEN 1 AND {levels} AND kind IN (1, 2, 3)
    GROUP BY level)
ORDER BY level
FORMAT TabSeparated
"""

# Where each player got to: the furthest level started, and whether they won it.
_FURTHEST = """
SELECT furthest, count(), countIf(has(won, furthest))
FROM (SELECT install, maxIf(level, kind = 1) AS furthest, groupUniqArrayIf(level, kind = 2) AS won
      FROM ev WHERE level BETWEEN 1 AND {levels} AND kind IN (1, 2) GROUP BY install)
WHERE furthest > 0
GROUP BY furthest ORDER BY furthest
FORMAT TabSeparated
"""

_SESSIONS = """
SELECT n, count() FROM (SELECT install, uniqExact(session) AS n FROM ev GROUP BY install)
GROUP BY n ORDER BY n
FORMAT TabSeparated
"""

_ADS = """
SELECT network, ad_type, count() FROM ev WHERE kind = 4 GROUP BY network, ad_type ORDER BY network, ad_type
FORMAT TabSeparated
"""

_ADS_PER_SESSION = """
SELECT c, count() FROM (SELECT session, countIf(kind = 4) AS c FROM ev GROUP BY session)
GROUP BY c ORDER BY c
FORMAT TabSeparated
"""


def _rows(text):
    return [line.split('\t') for line in text.split('\n') if line]


def _num(s):
    if s in ('nan', '-nan', 'inf', '-inf'):
        return None
    f = float(s)
    return int(f) if f.is_integer() and 'e' not in s and '.' not in s else f


def _share(a, b):
    return a / b if b else None


def compute(conn, table, skipped_long=0):
    """All figures as a plain dict (what figures.json holds and the page shows)."""
    table = check_table(table)
    t = _rows(conn.query(_TOTALS.format(table=table, valid=_VALID)))[0]
    lines, blank, malformed, with_id, distinct_ids, players = (int(x) for x in t[:6])
    valid = lines - blank - malformed
    first_day, last_day = t[6], t[7]
    duplicates = with_id - distinct_ids
    conn.query(_STAGE.format(table=table, valid=_VALID))

    levels = {}
    for r in _rows(conn.query(_PER_LEVEL.format(levels=LEVELS))):
        (level, reached, completed, starts, completions, median, hint_players, hints, measured, won_with_hint,
         draws, after_hint, refused, almost) = (_num(x) for x in r)
        levels[level] = {
            'level': level, 'reached': reached, 'completed': completed,
            'completion_share': _share(completed, reached),
            'starts': starts, 'completions': completions, 'median_play_time': median,
            'hint_players': hint_players, 'hint_share': _share(hint_players, reached), 'hints': hints,
            'measured_completions': measured, 'won_with_hint': won_with_hint,
            'won_with_hint_share': _share(won_with_hint, measured),
            'draws': draws, 'draws_after_hint': after_hint,
            'draws_per_completion': _share(draws, measured),
            'refused': refused, 'almost': almost,
            'refused_per_completion': _share(refused, measured),
            'almost_share': _share(almost, refused),
            'stopped': 0, 'stopped_after_win': 0,
        }
    for r in _rows(conn.query(_FURTHEST.format(levels=LEVELS))):
        top, count, won = (int(x) for x in r)
        if top in levels:
            levels[top]['stopped'] = count
            levels[top]['stopped_after_win'] = won
    per_level = [levels[k] for k in sorted(levels)]
    for lv in per_level:
        lv['stopped_share'] = _share(lv['stopped'], lv['reached'])
    # The last level's "stopped" are mostly players who finished the game: not a loss.
    losing = sorted((lv for lv in per_level if lv['level'] < LEVELS and lv['stopped'] > 0),
                    key=lambda lv: (-lv['stopped'], -(lv['stopped_share'] or 0), lv['level']))[:TOP_LOSING]

    sessions = [[int(n), int(c)] for n, c in _rows(conn.query(_SESSIONS))]
    session_count = sum(n * c for n, c in sessions)
    shows = [{'network': n, 'type': ty, 'shows': int(c)} for n, ty, c in _rows(conn.query(_ADS))]
    per_session = [[int(n), int(c)] for n, c in _rows(conn.query(_ADS_PER_SESSION))]
    total_shows = sum(s['shows'] for s in shows)
    return {
        'lines': lines,
        'blank_lines': blank,
        'malformed': malformed + skipped_long,
        'events': valid - duplicates,
        'duplicates': duplicates,
        'players': players,
        'sessions': session_count,
        'first_day': first_day if valid else None,
        'last_day': last_day if valid else None,
        'levels': per_level,
        'losing_levels': [lv['level'] for lv in losing],
        'sessions_per_install': sessions,
        'mean_sessions_per_install': _share(session_count, sum(c for _, c in sessions)),
        'ads': {
            'shows': shows,
            'total_shows': total_shows,
            'per_session': _share(total_shows, session_count) if shows else None,
            'shows_per_session': per_session if shows else [],
        },
    }
