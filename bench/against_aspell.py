#!/usr/bin/env python3
"""orthova-list against aspell, side by side in one run, on this machine.

Start-up (an empty input), the first answer over -a with each suggester (one
misspelled word: the banner, the lookup and its suggestions), 200 files of
about 8 KB checked one process each, one process over the whole text (words
per second), the ceiling program's words per second over the same text, and
the peak RSS of the whole-text runs. Each figure is the median of RUNS runs
taken in turn (orthova-list, aspell, orthova-list ...), each process started
directly (no shell) and timed from its start to its end, and given as the
ratio to aspell's.

usage: bench/against_aspell.py [--build DIR] [--text FILE] [--runs N] [--ceiling PROGRAM]
  --build    a build with orthova-list, orthova-mkdict and the program disk
             (default: build-bench)
  --text     the text (default: bench/make_plain_corpus.sh's)
  --runs     runs of each figure (default 11)
  --ceiling  the ceiling program (default: BUILD/bench/ceiling)
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))


def run(argv, stdin_path):
    """Wall seconds of one process, started directly, output thrown away."""
    with open(stdin_path, "rb") as stdin:
        start = time.perf_counter()
        child = subprocess.Popen(argv, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        child.wait()
        return time.perf_counter() - start


def peak_kb(argv, stdin_path):
    """Peak RSS (KB) of one process by /usr/bin/time (the forked child's own
    figure would count this script's memory before the exec)."""
    with open(stdin_path, "rb") as stdin:
        r = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdin=stdin, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True, check=False)
    return int(r.stderr.strip().splitlines()[-1])


def pair(name, a, b, runs):
    """a and b: functions running one measured unit; prints the medians and the ratio."""
    a()
    b()
    ta, tb = [], []
    for _ in range(runs):
        ta.append(a())
        tb.append(b())
    ma, mb = statistics.median(ta), statistics.median(tb)
    print(f"| {name} | {ma * 1000:.1f} ms | {mb * 1000:.1f} ms | {ma / mb:.2f} |")
    return ma, mb


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default=os.path.join(here, "..", "build-bench"))
    p.add_argument("--text")
    p.add_argument("--runs", type=int, default=11)
    p.add_argument("--ceiling")
    o = p.parse_args()
    tools = os.path.join(o.build, "tools")
    ceiling = o.ceiling or os.path.join(o.build, "bench", "ceiling")
    for tool in (os.path.join(tools, "orthova-list"), ceiling, shutil.which("aspell") or "aspell"):
        if not os.access(tool, os.X_OK):
            sys.exit(f"against_aspell.py: {tool} is missing")
    work = tempfile.mkdtemp()
    try:
        text = os.path.join(work, "text")
        if o.text:
            shutil.copy(o.text, text)
        else:
            subprocess.run([os.path.join(here, "make_plain_corpus.sh"), text], check=True, stderr=subprocess.DEVNULL)
        # A copy of the whole disk, its prebuilt files too: the engine makes
        # its user dictionary there.
        disk = os.path.join(work, "disk")
        shutil.copytree(os.path.join(o.build, "program-disk"), disk)
        for name in ("USERDICT.TXT", "PERSONAL.TXT"):
            if os.path.exists(os.path.join(disk, name)):
                os.remove(os.path.join(disk, name))
        empty = os.path.join(work, "empty")
        one = os.path.join(work, "one")
        open(empty, "wb").close()
        with open(one, "wb") as f:
            f.write(b"teh\n")
        # 200 files of about 8 KB, cut at line ends.
        with open(text, "rb") as f:
            lines = f.read().splitlines(keepends=True)
        files, piece = [], b""
        for line in lines:
            piece += line
            if len(piece) >= 8192:
                files.append(os.path.join(work, f"f{len(files):03}"))
                with open(files[-1], "wb") as f:
                    f.write(piece)
                piece = b""
                if len(files) == 200:
                    break
        words_file = os.path.join(work, "words")
        with open(words_file, "wb") as f:
            for flag in ("--dump-fast", "--dump"):
                f.write(subprocess.run([os.path.join(tools, "orthova-mkdict"), flag, disk],
                                       capture_output=True, check=True).stdout)
        with open(text, "rb") as f:
            words = len(f.read().split())

        L = [os.path.join(tools, "orthova-list"), "-d", disk]
        A = ["aspell", "--lang=en"]
        print("| measure | orthova-list | aspell | ratio |")
        print("|---|---|---|---|")
        pair("start-up, empty input", lambda: run(L, empty), lambda: run(A + ["list"], empty), o.runs)
        pair("first answer, -a classic", lambda: run(L + ["-a", "--suggestions", "classic"], one),
             lambda: run(A + ["-a"], one), o.runs)
        pair("first answer, -a extended", lambda: run(L + ["-a", "--suggestions", "extended"], one),
             lambda: run(A + ["-a"], one), o.runs)
        pair("200 files, one process each", lambda: sum(run(L + [f], empty) for f in files),
             lambda: sum(run(A + ["list"], f) for f in files), max(3, o.runs // 3))
        ma, mb = pair("the whole text, one process", lambda: run(L + [text], empty),
                      lambda: run(A + ["list"], text), o.runs)
        out = subprocess.run([ceiling, words_file, text], capture_output=True, text=True, check=True).stdout.strip()
        print()
        print(f"text: {words} words (split on white space); words/s: orthova-list {words / ma:,.0f}, "
              f"aspell {words / mb:,.0f} ({mb / ma:.2f} times aspell's)")
        print(f"ceiling (check loop alone): {out}")
        print(f"peak RSS over the whole text: aspell {peak_kb(A + ['list'], text)} KB; "
              f"orthova-list {peak_kb(L + [text], empty)} KB")
    finally:
        shutil.rmtree(work)


main()
