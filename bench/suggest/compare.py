#!/usr/bin/env python3
"""Both of Orthova's suggesters beside aspell and hunspell, in one run.

Over the shipped program disk (with its size-level file), for two sets of
misspelling pairs: codespell's (the tuning set) and lintian's list of
spelling corrections (a second source; also its pairs whose misspelling
codespell does not list). For each checker: the intended word's rank among
at most 20 suggestions, over all pairs and over the pairs whose intended
word the checker knows; the latency of one answer; then, once, the start-up
time on an empty input and the peak memory of a pipe session.

- Orthova classic: SPELL_SUGGEST in process (suggest_quality), as the
  interactive picker asks it.
- Orthova extended: orthova-list -a over a kept-open pipe, the same protocol
  and timing as the others (pipe_checker.py); its in-process time
  (suggest_quality --extended) is shown beside it.
- aspell -a and hunspell -a (en_US) over their pipes.

Latency: each answer timed --timing-runs times, the least kept; orthova-list
and aspell are asked each word in turn, so that the shared machine's busy
moments fall on both alike (hunspell, at tens of milliseconds a word, once,
four processes sharing the words).

  bench/suggest/compare.py --build build-bench            # everything, ~15 min
  bench/suggest/compare.py --sample 10 --no-hunspell      # a quick look

Writes the tables (markdown) to standard output and, in --out, one rank file
per set: misspelling, correction, then the rank by each checker.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import pairs as pairs_mod  # noqa: E402
from pipe_checker import run_pipe, run_pipes_interleaved  # noqa: E402
from quality import other_checker, rank_of, rates  # noqa: E402

LINTIAN = "/usr/share/lintian/data/spelling/corrections"
ASPELL = ["aspell", "-a", "-d", "en_US"]
HUNSPELL = ["hunspell", "-a", "-d", "en_US"]


def build(build_dir):
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DORTHOVA_BENCH=ON",
                        "-DORTHOVA_TESTS=OFF"], check=True, stdout=sys.stderr)
    subprocess.run(["cmake", "--build", build_dir, "-j4", "--target",
                    "orthova-list", "suggest_quality", "orthova_disk"], check=True, stdout=sys.stderr)
    return (os.path.join(build_dir, "tools", "orthova-list"),
            os.path.join(build_dir, "bench", "suggest", "suggest_quality"),
            os.path.join(build_dir, "program-disk"))


def lintian_pairs():
    """mistake||correction lines, both sides ASCII letters only."""
    out = []
    with open(LINTIAN, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("#") or "||" not in line:
                continue
            miss, corr = line.split("||", 1)
            if pairs_mod.LETTERS.match(miss) and pairs_mod.LETTERS.match(corr):
                out.append((miss, corr))
    return out


def driver_rows(driver, disk, pair_file, extended, timing_runs):
    """suggest_quality's rows: rank, known, in-candidates, seconds (least of
    timing_runs), flagged (the check finds the misspelling misspelled)."""
    flags = ["--extended"] if extended else []
    lines = subprocess.run([driver] + flags + [disk, pair_file], stdout=subprocess.PIPE,
                           text=True, check=True).stdout.splitlines()
    rows = []
    for line in lines:
        miss, corr, rank, known, flagged, window, ns, *_ = line.split()
        rows.append([int(rank), known == "1", window == "1", int(ns) / 1e9, flagged == "1"])
    for _ in range(timing_runs - 1):
        again = subprocess.run([driver, "--fast"] + flags + [disk, pair_file], stdout=subprocess.PIPE,
                               text=True, check=True).stdout.splitlines()
        for row, line in zip(rows, again):
            row[3] = min(row[3], int(line.split()[6]) / 1e9)
    return rows


def pipe_ranks(cmds, pairs, timing_runs):
    """Ranks and latencies of each command's pipe, the commands asked word by
    word in turn (run_pipes_interleaved); each time the least of timing_runs."""
    words = [m for m, _ in pairs]
    answers = run_pipes_interleaved(cmds, words)
    for _ in range(timing_runs - 1):
        again = run_pipes_interleaved(cmds, words)
        answers = [[(s, min(t, t2)) for (s, t), (_, t2) in zip(a, b)] for a, b in zip(answers, again)]
    return [([rank_of(s, c) for (s, _), (_, c) in zip(a, pairs)], [t for _, t in a]) for a in answers]


def startup_ms(cmd, runs=20):
    """Median wall time of the command on an empty input."""
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        times.append(time.perf_counter() - t0)
    return statistics.median(times) * 1000


def peak_kb(cmd, words):
    """Peak RSS (KB) of a pipe session answering words."""
    data = "".join("^" + w + "\n" for w in words)
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, input=data, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True, check=True)
    return int(r.stderr.strip().splitlines()[-1])


def ms(x):
    return f"{x * 1000:.3f}"


def breakdown(rows, pipe_ranks):
    """Where the extended suggester (over the pipe) loses the intended word."""
    cats = {"top 5": 0, "ranked 6 to 20": 0, "a candidate, ranked below 20": 0,
            "known, not a candidate (beyond the edit bound, sounds otherwise)": 0,
            "not in the dictionaries": 0, "the misspelling is a correct word": 0}
    for (_r, known, candidate, _t, flagged), rank in zip(rows, pipe_ranks):
        if 0 < rank <= 5:
            cats["top 5"] += 1
        elif rank > 5:
            cats["ranked 6 to 20"] += 1
        elif not flagged:
            cats["the misspelling is a correct word"] += 1
        elif not known:
            cats["not in the dictionaries"] += 1
        elif candidate:
            cats["a candidate, ranked below 20"] += 1
        else:
            cats["known, not a candidate (beyond the edit bound, sounds otherwise)"] += 1
    return cats


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    ap.add_argument("--sample", type=int, default=1, help="take every Nth pair")
    ap.add_argument("--out", default=None)
    ap.add_argument("--no-hunspell", action="store_true")
    ap.add_argument("--timing-runs", type=int, default=3)
    args = ap.parse_args()

    orthova_list, driver, shipped = build(args.build)
    out = args.out or tempfile.mkdtemp(prefix="orthova-compare-")
    os.makedirs(out, exist_ok=True)
    disk = os.path.join(out, "disk")
    shutil.rmtree(disk, ignore_errors=True)
    shutil.copytree(shipped, disk)
    if not os.path.exists(os.path.join(disk, "WORDLVL.BIN")):
        sys.exit("the program disk has no WORDLVL.BIN")
    extended_cmd = [orthova_list, "-a", "-d", disk]

    codespell = pairs_mod.read_pairs(pairs_mod.codespell_dictionary())
    lintian = lintian_pairs()
    codespell_misses = {m.lower() for m, _ in codespell}
    sets = [("codespell", codespell), ("lintian", lintian),
            ("lintian, not in codespell", [p for p in lintian if p[0].lower() not in codespell_misses])]

    checkers = ["Orthova classic (in process)", "Orthova extended (orthova-list -a)", "aspell -a (en_US)"]
    if not args.no_hunspell:
        checkers.append("hunspell -a (en_US)")
    summary = {}
    for set_name, all_pairs in sets:
        pairs = all_pairs[args.sample - 1::args.sample]
        tag = set_name.split(",")[0] + ("-only" if "," in set_name else "")
        pair_file = os.path.join(out, f"pairs-{tag}.txt")
        with open(pair_file, "w") as f:
            for m, c in pairs:
                f.write(f"{m} {c}\n")
        print(f"{set_name}: {len(pairs)} pairs", file=sys.stderr)
        results = {}
        classic = driver_rows(driver, disk, pair_file, False, args.timing_runs)
        results[checkers[0]] = ([r[0] for r in classic], [r[1] for r in classic], [r[3] for r in classic])
        inproc = driver_rows(driver, disk, pair_file, True, args.timing_runs)
        # orthova-list -a and aspell -a answer each word in turn: the same
        # moments of the shared machine for both.
        (ranks, times), (aspell_ranks, aspell_times) = pipe_ranks([extended_cmd, ASPELL], pairs,
                                                                   args.timing_runs)
        results[checkers[1]] = (ranks, [r[1] for r in inproc], times)
        results["in-process extended"] = ([r[0] for r in inproc], [r[1] for r in inproc], [r[3] for r in inproc])
        print("  orthova done", file=sys.stderr)
        aspell_known = [not s for s, _ in run_pipe(ASPELL, [c for _, c in pairs])]
        results[checkers[2]] = (aspell_ranks, aspell_known, aspell_times)
        print("  aspell done", file=sys.stderr)
        if not args.no_hunspell:
            r, k, t = other_checker(HUNSPELL, pairs, 4, 1)
            results[checkers[3]] = (r, k, t)
            print("  hunspell done", file=sys.stderr)
        summary[set_name] = (len(pairs), results, breakdown(inproc, ranks))
        with open(os.path.join(out, f"ranks-{tag}.tab"), "w") as f:
            f.write("misspelling correction " + " ".join(
                ["classic", "extended", "aspell"] + ([] if args.no_hunspell else ["hunspell"])) + "\n")
            for i, (m, c) in enumerate(pairs):
                f.write(f"{m} {c} " + " ".join(str(results[name][0][i]) for name in checkers) + "\n")

    for set_name, (n, results, cats) in summary.items():
        print(f"\n### {set_name}: {n} pairs\n")
        print("| Checker | top-1 | top-5 | top-20 | knows the word | top-1 known | top-5 known "
              "| top-20 known | median ms | 99 % ms | worst ms |")
        print("|---|---|---|---|---|---|---|---|---|---|---|")
        for name in checkers:
            ranks, known, times = results[name]
            a, kr = rates(ranks), rates(ranks, known)
            p99 = sorted(times)[int(len(times) * 0.99)]
            extra = ""
            if name == checkers[1]:
                inproc = results["in-process extended"][2]
                extra = f" (in process {ms(statistics.median(inproc))})"
            print(f"| {name} | {a[0]:.1%} | {a[1]:.1%} | {a[2]:.1%} | {sum(known) / n:.1%} | {kr[0]:.1%} "
                  f"| {kr[1]:.1%} | {kr[2]:.1%} | {ms(statistics.median(times))}{extra} | {ms(p99)} "
                  f"| {ms(max(times))} |")
        print("\nWhere the extended suggester's intended word goes (share of all pairs):\n")
        print("| " + " | ".join(cats) + " |")
        print("|" + "---|" * len(cats))
        print("| " + " | ".join(f"{v / n:.1%}" for v in cats.values()) + " |")

    words = [m for m, _ in codespell][:5000]
    print("\n### Start-up and memory\n")
    print("| Program | start-up on empty input, median ms | peak RSS, KB (5,000 codespell misspellings) |")
    print("|---|---|---|")
    programs = [("orthova-list -a (extended)", extended_cmd),
                ("orthova-list -a --suggestions classic", extended_cmd + ["--suggestions", "classic"]),
                ("aspell -a", ASPELL)]
    if not args.no_hunspell:
        programs.append(("hunspell -a", HUNSPELL))
    for name, cmd in programs:
        print(f"| {name} | {startup_ms(cmd):.1f} | {peak_kb(cmd, words):,} |")
    print(f"\nFiles in {out}", file=sys.stderr)


if __name__ == "__main__":
    main()
