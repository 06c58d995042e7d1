#!/usr/bin/env python3
"""Writes the misspelling pairs used for suggestion quality: the pairs of
codespell's dictionary that have a single correction, both sides made only
of ASCII letters. One pair a line: misspelling, a space, correction."""
import glob
import re
import sys

LETTERS = re.compile(r"^[A-Za-z]+$")


def codespell_dictionary():
    found = sorted(glob.glob("/usr/lib/python3/dist-packages/codespell_lib/data/dictionary.txt"))
    if not found:
        sys.exit("codespell's dictionary.txt not found (apt-get install codespell)")
    return found[0]


def read_pairs(path):
    pairs = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if "->" not in line:
                continue
            miss, corr = line.split("->", 1)
            if LETTERS.match(miss) and LETTERS.match(corr):
                pairs.append((miss, corr))
    return pairs


if __name__ == "__main__":
    if len(sys.argv) > 2 or (len(sys.argv) == 2 and sys.argv[1].startswith("-")):
        # An option is never taken for the output file's name.
        print("usage: pairs.py [OUTPUT]  (standard output when OUTPUT is not given)",
              file=sys.stdout if sys.argv[1:] in (["-h"], ["--help"]) else sys.stderr)
        sys.exit(0 if sys.argv[1:] in (["-h"], ["--help"]) else 2)
    out = sys.stdout if len(sys.argv) < 2 else open(sys.argv[1], "w")
    for miss, corr in read_pairs(codespell_dictionary()):
        out.write(f"{miss} {corr}\n")
