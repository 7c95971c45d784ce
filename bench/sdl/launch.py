#!/usr/bin/env python3
"""Launch to first frame and peak memory of the window game against the bare SDL loop
(bench_sdl_launch), on the same display and renderer, in the same run.

  DISPLAY=:93 bench/sdl/launch.py BUILD_DIR [--runs N] [--renderer software|opengl|both]

Launch: from spawning the program to its "first frame shown" line on stderr (the game prints it
with --verbose), median of N runs. Peak memory: the largest resident set of the process,
over the launch alone and over a short play (the game: level 1 won, the next level shown; the
bare loop: the same number of frames). CPU: CPU-seconds (all threads) the window game spends in
10 s of level 1 with the tutorial hand moving, against the bare loop's 10 s at 60 frames a
second."""
import argparse, os, statistics, subprocess, sys, tempfile, time

def run(cmd, env, wait_line=b"first frame shown", timeout=60):
    t0 = time.monotonic()
    p = subprocess.Popen(cmd, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env)
    first = None
    for line in p.stderr:
        if first is None and wait_line in line:
            first = time.monotonic() - t0
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = status
    if first is None:
        sys.exit(f"no first frame from {cmd}")
    return first * 1000.0, usage.ru_maxrss / 1024.0  # ms, MiB

def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

def cpu_per_10s(cmd, env, settle=3.0):
    p = subprocess.Popen(cmd, stderr=subprocess.DEVNULL, stdout=subprocess.DEVNULL, env=env)
    time.sleep(settle)
    c0 = cpu_seconds(p.pid)
    time.sleep(10.0)
    c1 = cpu_seconds(p.pid)
    p.terminate()
    try:
        p.wait(timeout=10)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
    return c1 - c0

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--renderer", default="both")
    a = ap.parse_args()
    game = os.path.join(a.build, "app", "lastline")
    bare = os.path.join(a.build, "bench", "sdl", "bench_sdl_launch")
    here = os.path.dirname(os.path.abspath(__file__))
    play = os.path.join(here, "..", "..", "tests", "sdl", "screens.script")
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    kinds = ["software", "opengl"] if a.renderer == "both" else [a.renderer]
    with tempfile.TemporaryDirectory() as tmp:
        first = os.path.join(tmp, "first.script")
        with open(first, "w") as f:
            f.write("frames 1\nquit\n")
        for kind in kinds:
            g, b, gm, bm = [], [], [], []
            for i in range(a.runs):
                data = os.path.join(tmp, f"data-{kind}-{i}")
                ms, mib = run([game, "--verbose", "--renderer", kind, "--data", data, "--script", first], env)
                g.append(ms); gm.append(mib)
                ms, mib = run([bare, kind], env)
                b.append(ms); bm.append(mib)
            shots = os.path.join(tmp, "shots")
            _, play_mib = run([game, "--verbose", "--renderer", kind, "--data", os.path.join(tmp, "play-" + kind),
                               "--script", play, "--screenshots", shots], env)
            _, bare_play_mib = run([bare, kind, "600"], env)
            ads = os.path.join(a.build, "settings", "ads-failing.json")  # no advert over level 1
            game_cpu = cpu_per_10s([game, "--renderer", kind, "--ads", ads, "--data", os.path.join(tmp, "cpu-" + kind)], env)
            bare_cpu = cpu_per_10s([bare, kind, "100000"], env)
            gl, bl = statistics.median(g), statistics.median(b)
            print(f"{kind}: launch to first frame {gl:.0f} ms, bare loop {bl:.0f} ms, ratio {gl / bl:.2f}")
            print(f"{kind}: peak memory at first frame {statistics.median(gm):.0f} MiB, bare {statistics.median(bm):.0f} MiB, "
                  f"ratio {statistics.median(gm) / statistics.median(bm):.2f}")
            print(f"{kind}: level 1 for 10 s {game_cpu:.2f} CPU-s, bare loop {bare_cpu:.2f} CPU-s, "
                  f"ratio {game_cpu / bare_cpu:.2f}")
            print(f"{kind}: peak memory over a play {play_mib:.0f} MiB, bare loop over 600 frames {bare_play_mib:.0f} MiB, "
                  f"ratio {play_mib / bare_play_mib:.2f}")

if __name__ == "__main__":
    main()
