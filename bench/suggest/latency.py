#!/usr/bin/env python3
"""Latency per misspelled word over a kept-open pipe (-a), in one run:
orthova-list -a against aspell -a and hunspell -a (en_US).

The words: 1,000 distinct misspellings of codespell's pairs (pairs.py),
every k-th pair in file order, lower case. Each checker is started once and
kept open; each word is sent as one line ("^WORD") and timed from the write
to the empty line that ends its answer. orthova-list and aspell: each word
three times, the least kept (a pause of this shared machine is not the
word's); hunspell, at some 40 ms a word, once. Only the words that the
checker finds misspelled (an "&" or "#" answer) count for it.

usage: bench/suggest/latency.py [--build DIR] [--disk DIR] [--words N] [--no-hunspell]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from pairs import codespell_dictionary, read_pairs  # noqa: E402
from pipe_checker import ask  # noqa: E402


def misspellings(n):
    pairs = read_pairs(codespell_dictionary())
    seen, words = set(), []
    for miss, _ in pairs:
        w = miss.lower()
        if w not in seen:
            seen.add(w)
            words.append(w)
    step = max(1, len(words) // n)
    return words[::step][:n]


def timed_answers(cmd, words, runs):
    """Per word: (least seconds of runs, whether it was found misspelled)."""
    proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            text=True, encoding="utf-8", errors="replace", bufsize=1)
    proc.stdout.readline()  # banner
    out = []
    for w in words:
        best, missed = None, False
        for _ in range(runs):
            lines, t = ask(proc, cmd[0], w)
            best = t if best is None else min(best, t)
            missed = any(a.startswith(("&", "#")) for a in lines)
        out.append((best, missed))
    proc.stdin.close()
    proc.wait()
    return out


def summary(name, results):
    ms = sorted(t * 1000 for t, missed in results if missed)
    if not ms:
        return f"| {name} | 0 | | | |"
    p99 = ms[min(len(ms) - 1, int(0.99 * len(ms)))]
    return f"| {name} | {len(ms)} | {statistics.median(ms):.3f} | {p99:.3f} | {ms[-1]:.3f} |"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(HERE, "..", "..", "build"))
    ap.add_argument("--disk", help="program disk (default: BUILD/program-disk)")
    ap.add_argument("--words", type=int, default=1000)
    ap.add_argument("--no-hunspell", action="store_true")
    args = ap.parse_args()
    disk = args.disk or os.path.join(args.build, "program-disk")
    words = misspellings(args.words)
    with tempfile.TemporaryDirectory() as work:
        # A copy of the disk: the user dictionary the engine makes lands there.
        for f in ("FASTDICT.IDX", "FASTDICT.HUF", "MAINDICT.IDX", "MAINDICT.HUF", "HUFFTREE.BIN"):
            shutil.copy(os.path.join(disk, f), work)
        rows = [summary("orthova-list -a", timed_answers(
            [os.path.join(args.build, "tools", "orthova-list"), "-a", "-d", work], words, 3))]
        rows.append(summary("aspell -a", timed_answers(["aspell", "-a", "-d", "en_US"], words, 3)))
        if not args.no_hunspell:
            rows.append(summary("hunspell -a", timed_answers(["hunspell", "-a", "-d", "en_US"], words, 1)))
    print(f"{len(words)} distinct codespell misspellings; ms per misspelled word, round trip of one line")
    print("| checker | misspelled | median ms | 99 % ms | worst ms |")
    print("|---|---|---|---|---|")
    for r in rows:
        print(r)


if __name__ == "__main__":
    main()
