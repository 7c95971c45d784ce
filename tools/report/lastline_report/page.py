"""The report page: one HTML file with its charts as inline SVG, no script and nothing fetched.

Charts are bar charts drawn here; every bar has a tooltip (an SVG title) with its figures.
"""

import html
import math

INK = '#2B2D42'
PAPER = '#FFF8EC'
TEAL = '#4ECDC4'
GREEN = '#06D6A0'
CORAL = '#FF6B6B'
YELLOW = '#FFD166'
VIOLET = '#9B5DE5'
BLUE = '#3A86FF'
GRID = '#E6DCCB'


def _e(s):
    return html.escape(str(s), quote=True)


def _nice_step(top, ticks=4):
    if top <= 0:
        return 1
    raw = top / ticks
    mag = 10 ** math.floor(math.log10(raw))
    for m in (1, 2, 2.5, 5, 10):
        if m * mag >= raw:
            return m * mag
    return 10 * mag


def _fmt_int(v):
    return f'{v:,.0f}'


def _fmt_pct(v):
    return f'{100 * v:.0f} %'


def _fmt_1(v):
    return f'{v:,.1f}'


def bar_chart(labels, series, colors, names, y_fmt=_fmt_int, tips=None, width=1080, height=250,
              label_every=None, y_top=None, x_title=''):
    """Stacked bars, one per label; `series` are lists of numbers (None counts as 0), bottom
    first. `tips[i]` is the tooltip text of bar i."""
    left, right, top, bottom = 64, 12, 12, 40
    n = len(labels)
    totals = [sum((s[i] or 0) for s in series) for i in range(n)]
    peak = y_top if y_top is not None else max(totals, default=0)
    step = _nice_step(peak)
    y_max = max(step, math.ceil(peak / step - 1e-9) * step) if peak > 0 else step
    plot_w, plot_h = width - left - right, height - top - bottom
    slot = plot_w / max(n, 1)
    gap = 1 if slot > 3 else 0
    out = [f'<svg class="chart" viewBox="0 0 {width} {height}" width="{width}" height="{height}" role="img">']
    y = 0.0
    while y <= y_max + 1e-9:
        py = top + plot_h - plot_h * y / y_max
        out.append(f'<line x1="{left}" y1="{py:.1f}" x2="{width - right}" y2="{py:.1f}" stroke="{GRID}"/>')
        out.append(f'<text x="{left - 8}" y="{py + 4:.1f}" text-anchor="end" class="tick">{_e(y_fmt(y))}</text>')
        y += step
    for i in range(n):
        x = left + i * slot
        base = top + plot_h
        group = []
        for s, color in zip(series, colors):
            v = s[i] or 0
            if v <= 0:
                continue
            h = plot_h * min(v, y_max) / y_max
            base -= h
            group.append(f'<rect x="{x + gap / 2:.2f}" y="{base:.2f}" width="{max(slot - gap, 0.5):.2f}" '
                         f'height="{h:.2f}" fill="{color}"/>')
        tip = tips[i] if tips else f'{labels[i]}: {y_fmt(totals[i])}'
        # A full-height invisible bar carries the tooltip, so even an empty slot answers.
        group.append(f'<rect x="{x:.2f}" y="{top}" width="{slot:.2f}" height="{plot_h}" fill="transparent">'
                     f'<title>{_e(tip)}</title></rect>')
        out.append('<g>' + ''.join(group) + '</g>')
    every = label_every or max(1, math.ceil(n / 24))
    for i in range(n):
        if i % every == 0 and str(labels[i]):
            cx = left + (i + 0.5) * slot
            out.append(f'<text x="{cx:.1f}" y="{top + plot_h + 16}" text-anchor="middle" class="tick">'
                       f'{_e(labels[i])}</text>')
    out.append(f'<line x1="{left}" y1="{top + plot_h}" x2="{width - right}" y2="{top + plot_h}" stroke="{INK}"/>')
    if x_title:
        out.append(f'<text x="{left + plot_w / 2:.0f}" y="{height - 4}" text-anchor="middle" class="axis">'
                   f'{_e(x_title)}</text>')
    out.append('</svg>')
    legend = ''.join(f'<span class="key"><i style="background:{c}"></i>{_e(nm)}</span>'
                     for nm, c in zip(names, colors) if nm)
    return (f'<div class="legend">{legend}</div>' if legend else '') + ''.join(out)


def _cell(v, fmt):
    return '–' if v is None else fmt(v)


def _level_rows(levels):
    rows = []
    for lv in levels:
        rows.append('<tr>' + ''.join(f'<td>{c}</td>' for c in (
            lv['level'], _fmt_int(lv['reached']), _cell(lv['completion_share'], _fmt_pct),
            _cell(lv['median_play_time'], _fmt_1), _cell(lv['hint_share'], _fmt_pct),
            _cell(lv['won_with_hint_share'], _fmt_pct), _cell(lv['draws_per_completion'], _fmt_1),
            _cell(lv['refused_per_completion'], _fmt_1), _cell(lv['almost_share'], _fmt_pct),
            _fmt_int(lv['stopped']), _cell(lv['stopped_share'], _fmt_pct),
            _fmt_int(lv['stopped'] - lv['stopped_after_win']))) + '</tr>')
    return ''.join(rows)


_HEAD = ('<tr><th>level</th><th>players reaching</th><th>completion</th><th>median play time (s)</th>'
         '<th>hint used</th><th>wins with hint</th><th>strokes per win</th><th>refused per win</th>'
         '<th>of them almost</th><th>stopped here</th><th>of those reaching</th><th>stopped unsolved</th></tr>')

_STYLE = f"""
body {{ background: {PAPER}; color: {INK}; font: 15px/1.45 system-ui, sans-serif; margin: 24px auto;
       max-width: 1120px; padding: 0 16px; }}
h1 {{ font-size: 26px; margin: 0 0 4px; }} h2 {{ font-size: 19px; margin: 28px 0 2px; }}
p.note {{ margin: 2px 0 8px; color: #5c5f73; }}
.facts {{ display: flex; flex-wrap: wrap; gap: 10px; margin: 14px 0; }}
.fact {{ background: #fff; border-radius: 10px; padding: 8px 14px; box-shadow: 0 1px 2px #0001; }}
.fact b {{ display: block; font-size: 22px; }}
svg.chart {{ background: #fff; border-radius: 10px; display: block; max-width: 100%; height: auto; }}
svg text.tick {{ font-size: 11px; fill: {INK}; }} svg text.axis {{ font-size: 12px; fill: #5c5f73; }}
.legend {{ margin: 4px 0; font-size: 13px; }} .key {{ margin-right: 16px; }}
.key i {{ display: inline-block; width: 12px; height: 12px; border-radius: 3px; margin-right: 5px;
          vertical-align: -1px; }}
table {{ border-collapse: collapse; background: #fff; border-radius: 10px; font-size: 13px; width: 100%; }}
th, td {{ padding: 5px 8px; text-align: right; border-bottom: 1px solid {GRID}; }}
th {{ background: #f3ead9; font-weight: 600; }}
.empty {{ background: #fff; border-radius: 10px; padding: 18px; }}
"""


def render(fig, source):
    """The whole page as text."""
    levels = fig['levels']
    by_level = {lv['level']: lv for lv in levels}
    body = [f'<h1>Last Line: where players stop</h1><p class="note">{_e(source)}</p>']
    facts = [('players (installs)', _fmt_int(fig['players'])), ('sessions', _fmt_int(fig['sessions'])),
             ('events', _fmt_int(fig['events'])), ('duplicates counted once', _fmt_int(fig['duplicates'])),
             ('malformed lines skipped', _fmt_int(fig['malformed']))]
    if fig['first_day']:
        facts.append(('days', f"{fig['first_day']} to {fig['last_day']}"))
    body.append('<div class="facts">' + ''.join(f'<div class="fact"><b>{_e(v)}</b>{_e(k)}</div>'
                                                for k, v in facts) + '</div>')
    if not levels:
        body.append('<div class="empty">No level events in this input: nothing to chart yet.</div>')
        return _page(body)

    last = max(by_level)
    nums = list(range(1, max(last, 10) + 1))
    get = lambda n, key: (by_level[n][key] if n in by_level else None)  # noqa: E731

    def tip(n):
        lv = by_level.get(n)
        if not lv:
            return f'level {n}: no players'
        return (f"level {n}: {lv['reached']:,} players reached, {lv['completed']:,} won it "
                f"({_cell(lv['completion_share'], _fmt_pct)}), median {_cell(lv['median_play_time'], _fmt_1)} s, "
                f"hint {_cell(lv['hint_share'], _fmt_pct)}, refused per win {_cell(lv['refused_per_completion'], _fmt_1)}, "
                f"stopped here {lv['stopped']:,}")

    tips = [tip(n) for n in nums]
    every = 5 if len(nums) <= 60 else 10
    labels = [n if (n == 1 or n % every == 0) else '' for n in nums]
    won = [get(n, 'completed') for n in nums]
    not_won = [(get(n, 'reached') or 0) - (get(n, 'completed') or 0) for n in nums]
    body.append('<h2>Players reaching each level</h2><p class="note">Installs that started the level; '
                'the green part also won it.</p>')
    body.append(bar_chart(labels, [won, not_won], [GREEN, TEAL], ['won the level', 'started, not won'],
                          tips=tips, label_every=1, x_title='level'))

    body.append('<h2>Completion share per level</h2><p class="note">Of the players reaching the level, '
                'those who won it.</p>')
    body.append(bar_chart(labels, [[get(n, 'completion_share') for n in nums]], [GREEN], [''], y_fmt=_fmt_pct,
                          tips=tips, label_every=1, y_top=1, x_title='level'))

    body.append('<h2>Median play time per level</h2><p class="note">Seconds from the level\'s start to '
                'its win, over every win.</p>')
    body.append(bar_chart(labels, [[get(n, 'median_play_time') for n in nums]], [BLUE], [''],
                          y_fmt=lambda v: f'{v:g} s', tips=tips, label_every=1, x_title='level'))

    body.append('<h2>Hint use per level</h2><p class="note">Of the players reaching the level, those who '
                'used its hint (level 1 shows it to everyone).</p>')
    body.append(bar_chart(labels, [[get(n, 'hint_share') for n in nums]], [VIOLET], [''], y_fmt=_fmt_pct,
                          tips=tips, label_every=1, y_top=1, x_title='level'))

    almost = [(get(n, 'almost') or 0) / get(n, 'measured_completions') if get(n, 'measured_completions') else None
              for n in nums]
    other = [((get(n, 'refused') or 0) - (get(n, 'almost') or 0)) / get(n, 'measured_completions')
             if get(n, 'measured_completions') else None for n in nums]
    body.append('<h2>Refused strokes per win</h2><p class="note">Strokes drawn and refused before the '
                'winning one, per win; "almost" ones stayed on the part and missed only in length.</p>')
    body.append(bar_chart(labels, [almost, other], [YELLOW, CORAL], ['almost', 'off the part'],
                          y_fmt=_fmt_1, tips=tips, label_every=1, x_title='level'))

    losing = [by_level[n] for n in fig['losing_levels']]
    body.append('<h2>Levels that lose the most players</h2><p class="note">Players whose furthest level it '
                'is; "unsolved": they never won it. The last level is left out (its players finished).</p>')
    if losing:
        body.append(f'<table>{_HEAD}{_level_rows(losing)}</table>')
    else:
        body.append('<div class="empty">No player stopped before the last level.</div>')

    sessions = fig['sessions_per_install']
    if sessions:
        cap = 12
        counts = {}
        for n, c in sessions:
            counts[min(n, cap)] = counts.get(min(n, cap), 0) + c
        xs = list(range(1, cap + 1))
        body.append(f'<h2>Sessions per install</h2><p class="note">Runs of the game per player; mean '
                    f'{_cell(fig["mean_sessions_per_install"], _fmt_1)}.</p>')
        body.append(bar_chart([str(x) if x < cap else f'{cap}+' for x in xs], [[counts.get(x, 0) for x in xs]],
                              [TEAL], [''], width=540, height=220, label_every=1, x_title='sessions',
                              tips=[f'{counts.get(x, 0):,} players with {x}{"+" if x == cap else ""} sessions'
                                    for x in xs]))
    ads = fig['ads']
    body.append('<h2>Adverts per session</h2>')
    if ads['shows']:
        body.append(f'<p class="note">Adverts shown by the ad networks: {ads["per_session"]:.2f} per session '
                    f'over {fig["sessions"]:,} sessions.</p>')
        names = [f"{s['network']} {s['type']}" for s in ads['shows']]
        per = [s['shows'] / fig['sessions'] if fig['sessions'] else 0 for s in ads['shows']]
        body.append(bar_chart(names, [per], [CORAL], [''], y_fmt=lambda v: f'{v:.2g}', width=540, height=220,
                              label_every=1, tips=[f'{nm}: {s["shows"]:,} shows, {p:.2f} per session'
                                                   for nm, s, p in zip(names, ads['shows'], per)]))
    else:
        body.append('<div class="empty">No advert was shown in these events (no ad network ran).</div>')

    body.append(f'<h2>Every level</h2><details><summary>{len(levels)} levels</summary>'
                f'<table>{_HEAD}{_level_rows(levels)}</table></details>')
    return _page(body)


def _page(body):
    return ('<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8">'
            '<meta name="viewport" content="width=device-width, initial-scale=1">'
            f'<title>Last Line: where players stop</title><style>{_STYLE}</style></head><body>'
            + '\n'.join(body) + '</body></html>\n')
