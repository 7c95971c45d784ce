#!/usr/bin/env python3
"""What a player's machine does first, for a reference build, this build and the bare SDL loop,
measured in one run (runs interleaved, so both builds meet the same machine load):

  DISPLAY=:124 bench/sdl/frontend.py BUILD [--old OLD_BUILD] [--runs 5] [--renderer both]

Each figure is given as min / median / max over the runs. OLD_BUILD is a build of another
revision in a folder of its own (git worktree add ../old <rev>; configure and build it there;
its bench/sdl/bench_window comes from this revision's WindowBench.cpp copied into it).

- mapped: shared objects mapped by `--version`, a headless run, a reminder command
  (`--notify-due` with nothing due), a headless autoplay and the window game at level 1
  (from /proc/PID/maps; bench_maps_at_exit.so lists them at exit)
- ld_ms: time the dynamic loader spends before main (LD_DEBUG=statistics, `--version`)
- launch_ms: spawn to "first frame shown" on stderr (bare loop: bench_sdl_launch)
- rss_start_mib: resident memory 3 s after the window game's launch, level 1 shown
- autoplay_peak_mib: peak resident memory of `--headless --autoplay` over all 165 levels
- frames: bench_window's states (level1, win, panel, bare) in the real window, every frame:
  busy p50/p99/worst, CPU per frame and CPU-seconds per 10 s; ratios to the bare loop
"""
import argparse, json, os, re, statistics, subprocess, sys, tempfile, time

STATES = ["level1", "win", "panel"]


def env_for(tmp, name):
    home = os.path.join(tmp, "home-" + name)
    os.makedirs(home, exist_ok=True)
    return dict(os.environ, SDL_AUDIODRIVER="dummy", HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                XDG_STATE_HOME=os.path.join(home, "state"))


def mapped(cmd, env, helper, out):
    e = dict(env, LD_PRELOAD=helper, LASTLINE_MAPS_OUT=out)
    subprocess.run(cmd, env=e, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    with open(out) as f:
        return len({l.strip() for l in f if l.strip()})


def mapped_live(cmd, env, settle=3.0):
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(settle)
    libs = set()
    with open(f"/proc/{p.pid}/maps") as f:
        for line in f:
            parts = line.split(None, 5)
            if len(parts) == 6 and ".so" in parts[5]:
                libs.add(parts[5].strip())
    rss = 0
    with open(f"/proc/{p.pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1]) / 1024.0
    stop(p)
    return len(libs), rss


def stop(p):
    p.terminate()
    try:
        p.wait(timeout=10)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()


def ld_ms(cmd, env):
    r = subprocess.run(cmd, env=dict(env, LD_DEBUG="statistics"), stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, timeout=60)
    m = re.search(rb"total startup time in dynamic loader:\s*([0-9.]+)\s*(\w+)", r.stderr)
    if not m:
        return float("nan")
    v = float(m.group(1))
    unit = m.group(2)
    if unit == b"cycles":  # glibc before 2.37 counts TSC cycles; the TSC runs at the nominal rate
        return v / tsc_hz() * 1000.0
    return v / 1e6 if unit == b"ns" else v


def tsc_hz():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name") and "@" in line:
                g = re.search(r"@\s*([0-9.]+)GHz", line)
                if g:
                    return float(g.group(1)) * 1e9
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("cpu MHz"):
                return float(line.split(":")[1]) * 1e6
    return 1e9


def launch_ms(cmd, env, wait_line=b"first frame shown"):
    t0 = time.monotonic()
    p = subprocess.Popen(cmd, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env)
    first = None
    for line in p.stderr:
        if first is None and wait_line in line:
            first = (time.monotonic() - t0) * 1000.0
    p.wait()
    return first if first is not None else float("nan")


def peak_mib(cmd, env):
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, _, usage = os.wait4(p.pid, 0)
    return usage.ru_maxrss / 1024.0


def frames(build, state, kind, env):
    exe = os.path.join(build, "bench", "sdl", "bench_window")
    r = subprocess.run([exe, state, kind], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
    for line in r.stdout.decode().splitlines():
        if line.startswith("{"):
            return json.loads(line)
    return None


def mmm(values):
    v = [x for x in values if x == x]
    if not v:
        return "n/a"
    return f"{min(v):.3g} / {statistics.median(v):.3g} / {max(v):.3g}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--old")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--renderer", default="both")
    ap.add_argument("--json", help="also write every measurement here")
    a = ap.parse_args()
    builds = {"new": a.build}
    if a.old:
        builds["old"] = a.old
    kinds = ["software", "opengl"] if a.renderer == "both" else [a.renderer]
    helper = os.path.join(a.build, "bench", "sdl", "bench_maps_at_exit.so")
    bare = os.path.join(a.build, "bench", "sdl", "bench_sdl_launch")
    rec = {}

    def add(key, value):
        rec.setdefault(key, []).append(value)

    with tempfile.TemporaryDirectory() as tmp:
        first = os.path.join(tmp, "first.script")
        with open(first, "w") as f:
            f.write("frames 1\nquit\n")
        for run in range(a.runs):
            for name, build in builds.items():
                game = os.path.join(build, "app", "lastline")
                env = env_for(tmp, f"{name}-{run}")
                data = os.path.join(tmp, f"data-{name}-{run}")
                out = os.path.join(tmp, "maps.txt")
                if run == 0:
                    add(f"mapped --version {name}", mapped([game, "--version"], env, helper, out))
                    add(f"mapped --headless {name}", mapped([game, "--headless", "--data", data], env, helper, out))
                    add(f"mapped --notify-due {name}", mapped([game, "--notify-due", "--data", data], env, helper, out))
                    add(f"mapped --autoplay {name}", mapped([game, "--headless", "--autoplay"], env, helper, out))
                add(f"ld_ms {name}", ld_ms([game, "--version"], env))
                add(f"autoplay_peak_mib {name}", peak_mib([game, "--headless", "--autoplay"], env))
                for kind in kinds:
                    add(f"launch_ms {kind} {name}", launch_ms(
                        [game, "--verbose", "--renderer", kind, "--data", data + "-l", "--script", first], env))
                    n, rss = mapped_live([game, "--renderer", kind, "--data", data + "-w"], env)
                    add(f"mapped window {kind} {name}", n)
                    add(f"rss_start_mib {kind} {name}", rss)
                    for state in STATES:
                        r = frames(build, state, kind, env)
                        if r:
                            for k in ("busy_p50_ms", "busy_p99_ms", "busy_worst_ms", "cpu_mean_ms", "cpu_p99_ms",
                                      "cpu_worst_ms", "cpu_s_per_10s"):
                                add(f"{state} {kind} {k} {name}", r[k])
            env = env_for(tmp, f"bare-{run}")
            for kind in kinds:
                add(f"launch_ms {kind} bare", launch_ms([bare, kind], env))
                _, rss = mapped_live([bare, kind, "100000"], env)
                add(f"rss_start_mib {kind} bare", rss)
                r = frames(a.build, "bare", kind, env)
                if r:
                    for k in ("busy_p50_ms", "busy_p99_ms", "busy_worst_ms", "cpu_mean_ms", "cpu_p99_ms",
                              "cpu_worst_ms", "cpu_s_per_10s"):
                        add(f"bare {kind} {k}", r[k])
            print(f"run {run + 1} of {a.runs} done", file=sys.stderr)

    # Ratios per run (same run, same machine state), then min/median/max of the ratios.
    def ratio(num, den):
        n, d = rec.get(num, []), rec.get(den, [])
        return [x / y for x, y in zip(n, d) if y]

    print("figure | min / median / max")
    for key in sorted(rec):
        print(f"{key} | {mmm(rec[key])}")
    print()
    print("ratio (same run) | min / median / max")
    ratios = [("ld_ms new / old", "ld_ms new", "ld_ms old"),
              ("autoplay_peak new / old", "autoplay_peak_mib new", "autoplay_peak_mib old")]
    for kind in kinds:
        ratios += [(f"launch {kind} new / bare", f"launch_ms {kind} new", f"launch_ms {kind} bare"),
                   (f"launch {kind} new / old", f"launch_ms {kind} new", f"launch_ms {kind} old"),
                   (f"launch {kind} old / bare", f"launch_ms {kind} old", f"launch_ms {kind} bare"),
                   (f"rss_start {kind} new / old", f"rss_start_mib {kind} new", f"rss_start_mib {kind} old")]
        for state in STATES:
            for k in ("busy_p50_ms", "busy_p99_ms", "busy_worst_ms", "cpu_mean_ms", "cpu_p99_ms", "cpu_s_per_10s"):
                for name in builds:
                    ratios.append((f"{state} {kind} {k} {name} / bare", f"{state} {kind} {k} {name}",
                                   f"bare {kind} {k}"))
                if "old" in builds:
                    ratios.append((f"{state} {kind} {k} new / old", f"{state} {kind} {k} new",
                                   f"{state} {kind} {k} old"))
    for label, num, den in ratios:
        r = ratio(num, den)
        if r:
            print(f"{label} | {mmm(r)}")
    if a.json:
        with open(a.json, "w") as f:
            json.dump(rec, f, indent=1)


if __name__ == "__main__":
    main()
