#!/usr/bin/env python3
"""Suggestion quality against block size, with the other checkers alongside.

For each block size: compiles the main dictionary with orthova-mkdict, asks
SPELL_SUGGEST (20 suggestions, as the picker does) for every misspelling of
codespell's pairs through the suggest_quality driver, and times orthova-list
over a text. In the same run, aspell -a and hunspell -a (en_US) answer the
same misspellings word by word. Prints one table (markdown) and keeps every
rank file in the output directory.

Ranks are counted two ways: over all pairs, and over the pairs whose intended
word the checker's own dictionary holds (it cannot suggest a word it does
not know). Latency is the time of one answer: the SPELL_SUGGEST call for
Orthova, a round trip through the pipe for the others.

  bench/suggest/quality.py --build build-bench            # everything
  bench/suggest/quality.py --sizes 2048,4096 --sample 7   # every 7th pair

--build DIR is a build directory configured with -DORTHOVA_BENCH=ON
(configured and built here when it does not exist yet).
"""
import argparse
import glob
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import pairs as pairs_mod  # noqa: E402
from pipe_checker import run_pipe  # noqa: E402

SCOWL = "/usr/share/dict/scowl"


def scowl_files(selection, cap):
    """The scowl level files a selection file (disk/american.lists) names,
    each category up to the lower of its own level and cap, as the disk
    build takes them."""
    files = []
    with open(selection) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            category, level = line.split()[:2]
            level = min(int(level), cap)
            for lv in (10, 20, 35, 40, 50, 55, 60, 70, 80, 95):
                path = os.path.join(SCOWL, f"{category}.{lv}")
                if lv <= level and os.path.exists(path):
                    files.append(path)
    return files


def build(build_dir):
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DORTHOVA_BENCH=ON",
                        "-DORTHOVA_TESTS=OFF"], check=True)
    subprocess.run(["cmake", "--build", build_dir, "-j4", "--target",
                    "orthova-mkdict", "orthova-list", "suggest_quality"], check=True)
    return (os.path.join(build_dir, "tools", "orthova-mkdict"),
            os.path.join(build_dir, "tools", "orthova-list"),
            os.path.join(build_dir, "bench", "suggest", "suggest_quality"))


def fortunes_text(path, min_words=1_000_000):
    """The fortunes package's text files joined, repeated to about
    min_words words."""
    texts = []
    for p in sorted(glob.glob("/usr/share/games/fortunes/*")):
        if os.path.isfile(p) and "." not in os.path.basename(p):
            with open(p, "rb") as f:
                texts.append(f.read())
    one = b"".join(texts)
    n = len(re.findall(rb"[A-Za-z']+", one)) or 1
    data = one * max(1, -(-min_words // n))
    with open(path, "wb") as f:
        f.write(data)
    return len(re.findall(rb"[A-Za-z']{2,}", data))


def rates(ranks, known=None):
    """top-1, top-5, top-20 over all ranks, or over those whose known flag
    is set."""
    rs = ranks if known is None else [r for r, k in zip(ranks, known) if k]
    n = len(rs) or 1
    return tuple(sum(1 for r in rs if 0 < r <= k) / n for k in (1, 5, 20))


def rank_of(suggestions, correction):
    low = [s.lower() for s in suggestions]
    c = correction.lower()
    return low.index(c) + 1 if c in low else 0


def run_orthova(driver, disk, pair_file, out_file, timing_runs):
    """The driver's rows; each time is the least of timing_runs runs, so that
    a pause of the machine does not count as the request's own."""
    with open(out_file, "w") as out:
        subprocess.run([driver, disk, pair_file], stdout=out, check=True)
    rows = []
    with open(out_file) as f:
        for line in f:
            miss, corr, rank, known, flagged, window, ns, cands, nbytes = line.split()
            rows.append([miss, corr, int(rank), known == "1", flagged == "1",
                         window == "1", int(ns) / 1e9, int(cands), int(nbytes)])
    for _ in range(timing_runs - 1):
        fast = subprocess.run([driver, "--fast", disk, pair_file], stdout=subprocess.PIPE,
                              text=True, check=True).stdout.splitlines()
        for row, line in zip(rows, fast):
            row[6] = min(row[6], int(line.split()[6]) / 1e9)
    return rows


def list_throughput(orthova_list, disk, text, words):
    best = None
    for _ in range(3):
        t0 = time.perf_counter()
        subprocess.run([orthova_list, "-d", disk, text], stdout=subprocess.DEVNULL, check=True)
        t = time.perf_counter() - t0
        best = t if best is None else min(best, t)
    return words / best


def parallel_pipe(cmd, words, jobs):
    """run_pipe over jobs processes, each taking an interleaved share."""
    if jobs <= 1:
        return run_pipe(cmd, words)
    from concurrent.futures import ThreadPoolExecutor
    with ThreadPoolExecutor(jobs) as ex:
        parts = list(ex.map(lambda j: run_pipe(cmd, words[j::jobs]), range(jobs)))
    out = [None] * len(words)
    for j, part in enumerate(parts):
        out[j::jobs] = part
    return out


def other_checker(cmd, pairs, jobs=1, timing_runs=1):
    answers = parallel_pipe(cmd, [m for m, _ in pairs], jobs)
    for _ in range(timing_runs - 1):
        again = parallel_pipe(cmd, [m for m, _ in pairs], jobs)
        answers = [(s, min(t, t2)) for (s, t), (_, t2) in zip(answers, again)]
    known = [not s for s, _ in parallel_pipe(cmd, [c for _, c in pairs], jobs)]
    ranks = [rank_of(s, c) for (s, _), (_, c) in zip(answers, pairs)]
    times = [t for _, t in answers]
    return ranks, known, times


def gap_breakdown(rows):
    """Where the intended word is lost, for one block size."""
    cats = {}
    for miss, corr, rank, known, _flagged, window, *_ in rows:
        m, c = miss.lower(), corr.lower()
        if 0 < rank <= 5:
            k = "top 5"
        elif rank > 5:
            k = "among the 20, ranked 6 to 20"
        elif not known:
            k = "intended word not in the main dictionary"
        elif m[0] != c[0]:
            k = "first letters differ (never a candidate)"
        elif abs(len(m) - len(c)) > 1:
            k = "lengths differ by 2 or more (never a candidate)"
        elif not window:
            k = "outside the three blocks"
        else:
            k = "in the blocks, not among the 20 nearest skeletons"
        cats[k] = cats.get(k, 0) + 1
    return cats


def ms(x):
    return f"{x * 1000:.3f}"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    ap.add_argument("--sizes", default="512,1024,2048,3072,4096,6144,8192,16384,32767")
    ap.add_argument("--sample", type=int, default=1, help="take every Nth pair")
    ap.add_argument("--selection", default=os.path.join(ROOT, "disk", "american.lists"),
                    help="the disk's word-list selection (default: the shipped one)")
    ap.add_argument("--words", nargs="*", help="main word lists instead of the selection's")
    ap.add_argument("--fast-level", type=int, default=20)
    ap.add_argument("--fast-block-size", type=int, default=512)
    ap.add_argument("--out", default=None, help="directory for dictionaries and rank files")
    ap.add_argument("--no-others", action="store_true", help="skip aspell and hunspell")
    ap.add_argument("--no-throughput", action="store_true")
    ap.add_argument("--timing-runs", type=int, default=3,
                    help="time each answer this often and keep the least (hunspell: once)")
    ap.add_argument("--programs", nargs=3, metavar=("MKDICT", "LIST", "DRIVER"),
                    help="use these programs instead of building them")
    args = ap.parse_args()

    mkdict, orthova_list, driver = args.programs or build(args.build)
    out = args.out or tempfile.mkdtemp(prefix="orthova-quality-")
    os.makedirs(out, exist_ok=True)

    all_pairs = pairs_mod.read_pairs(pairs_mod.codespell_dictionary())
    pairs = all_pairs[args.sample - 1::args.sample]
    pair_file = os.path.join(out, "pairs.txt")
    with open(pair_file, "w") as f:
        for m, c in pairs:
            f.write(f"{m} {c}\n")

    main_lists = args.words or scowl_files(args.selection, 95)
    fast_lists = scowl_files(args.selection, args.fast_level)

    text = os.path.join(out, "fortunes.txt")
    words = 0 if args.no_throughput else fortunes_text(text)

    print(f"{len(pairs)} pairs (of {len(all_pairs)}); {len(main_lists)} main lists",
          file=sys.stderr)
    results = []
    for size in [int(s) for s in args.sizes.split(",")]:
        disk = os.path.join(out, f"disk-{size}")
        os.makedirs(disk, exist_ok=True)
        cmd = [mkdict, "-q", "-b", str(size), "--fast-block-size", str(args.fast_block_size),
               "-o", disk]
        for f in fast_lists:
            cmd += ["-f", f]
        subprocess.run(cmd + main_lists, check=True)
        rows = run_orthova(driver, disk, pair_file, os.path.join(out, f"ranks-{size}.txt"),
                           args.timing_runs)
        ranks = [r[2] for r in rows]
        known = [r[3] for r in rows]
        times = [r[6] for r in rows]
        wps = None if args.no_throughput else list_throughput(orthova_list, disk, text, words)
        results.append((f"Orthova, blocks of {size}", ranks, known, times, wps,
                        gap_breakdown(rows), [r[7] for r in rows], [r[8] for r in rows]))
        print(f"  block size {size} done", file=sys.stderr)

    if not args.no_others:
        # hunspell takes tens of milliseconds a word: four processes share it.
        for name, cmd, jobs, runs in (
                ("aspell -a (en_US)", ["aspell", "-a", "-d", "en_US"], 1, args.timing_runs),
                ("hunspell -a (en_US)", ["hunspell", "-a", "-d", "en_US"], 4, 1)):
            ranks, known, times = other_checker(cmd, pairs, jobs, runs)
            results.append((name, ranks, known, times, None, None, None, None))
            print(f"  {name} done", file=sys.stderr)

    print(f"\nPairs: {len(pairs)}. Ranks of the intended word among at most 20 suggestions.\n")
    print("| Checker | top-1 | top-5 | top-20 | knows the word | top-1 known | top-5 known "
          "| top-20 known | median ms | 99% ms | worst ms | orthova-list words/s |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for name, ranks, known, times, wps, *_ in results:
        a = rates(ranks)
        k = rates(ranks, known)
        share = sum(known) / (len(known) or 1)
        p99 = sorted(times)[int(len(times) * 0.99)] if times else 0
        print(f"| {name} | {a[0]:.1%} | {a[1]:.1%} | {a[2]:.1%} | {share:.1%} | {k[0]:.1%} "
              f"| {k[1]:.1%} | {k[2]:.1%} | {ms(statistics.median(times))} | {ms(p99)} "
              f"| {ms(max(times))} | {'' if wps is None else f'{wps:,.0f}'} |")
    order = ["top 5", "among the 20, ranked 6 to 20",
             "in the blocks, not among the 20 nearest skeletons", "outside the three blocks",
             "lengths differ by 2 or more (never a candidate)",
             "first letters differ (never a candidate)", "intended word not in the main dictionary"]
    print("\nWhere the intended word goes (share of all pairs):\n")
    print("| Block size | " + " | ".join(order) + " |")
    print("|---|" + "---|" * len(order))
    for name, ranks, _known, _times, _wps, cats, *_ in results:
        if cats is None:
            continue
        n = len(ranks) or 1
        print(f"| {name.split()[-1]} | " + " | ".join(f"{cats.get(k, 0) / n:.1%}" for k in order) + " |")
    print("\nCandidates per request (the list the request builds on the heap):\n")
    print("| Block size | median candidates | most candidates | median KiB | most KiB |")
    print("|---|---|---|---|---|")
    for name, _r, _k, _t, _w, cats, cands, nbytes in results:
        if cats is None:
            continue
        print(f"| {name.split()[-1]} | {statistics.median(cands):.0f} | {max(cands)} "
              f"| {statistics.median(nbytes) / 1024:.1f} | {max(nbytes) / 1024:.1f} |")
    print(f"\nFiles in {out}", file=sys.stderr)


if __name__ == "__main__":
    main()
